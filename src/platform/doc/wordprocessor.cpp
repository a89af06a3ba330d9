#include "platform/doc/wordprocessor.h"

#include "platform/paths/systemtext.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QApplication>
#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <signal.h>
#include <unistd.h>

namespace qolva::doc {

namespace {

WordProcessor *g_installed = nullptr;

QString absolute(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

// A LibreOffice user profile that starts without a first-start dialog.
QString profileDir(const QString &key)
{
    return QDir::tempPath() + QStringLiteral("/qolva-office-%1/").arg(::getuid()) +
           QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// The settings every profile of ours carries. Besides the first-start
// questions, Writer saves a document in its own format (Office Open XML for
// our documents) without asking whether to keep it, so that what the user
// saves is always the working copy the program reads back.
const char *const kProfileItems[] = {
    R"(<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="FirstStartWizardCompleted" oor:op="fuse"><value>true</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="CrashReport" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="WarnAlienFormat" oor:op="fuse"><value>false</value></prop></item>)",
    // The interface speaks the program's language (with the language pack
    // installed): the user's choice of interface language, which LibreOffice
    // reads at every start (the setup locale it writes itself from that).
    R"(<item oor:path="/org.openoffice.Office.Linguistic/General"><prop oor:name="UILocale" oor:op="fuse"><value>zh-CN</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Setup/Office/Factories/org.openoffice.Setup:Factory['com.sun.star.text.TextDocument']"><prop oor:name="ooSetupFactoryDefaultFilter" oor:op="fuse"><value>MS Word 2007 XML</value></prop></item>)",
};

// Writes the profile's settings file, or adds to an existing one (a profile
// left by an earlier version, or one LibreOffice has written to) the settings
// it lacks.
void writeProfileSettings(const QString &xcu)
{
    QByteArray text;
    {
        QFile f(xcu);
        if (f.open(QIODevice::ReadOnly))
            text = f.readAll();
    }
    const QByteArray end = "</oor:items>";
    if (!text.contains(end))
        text = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
</oor:items>
)";
    QByteArray missing;
    for (const char *item : kProfileItems)
        if (!text.contains(item))
            missing += QByteArray(item) + '\n';
    if (missing.isEmpty())
        return;
    text.insert(text.lastIndexOf(end), missing);
    QSaveFile f(xcu);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(text);
        f.commit();
    }
}

QString prepareProfile(const QString &key)
{
    const QString dir = profileDir(key);
    const QString user = dir + QStringLiteral("/user");
    QDir().mkpath(user);
    writeProfileSettings(user + QStringLiteral("/registrymodifications.xcu"));
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded);
}

QString startFailedText(const QString &why)
{
    return QStringLiteral("无法启动文字处理程序LibreOffice：%1").arg(why);
}

// The start waits of documents opened for editing that have not ended yet;
// those still running when the program ends end with it.
QSet<StartWait *> &runningWaits()
{
    static QSet<StartWait *> waits = [] {
        qAddPostRoutine([] { qDeleteAll(std::exchange(runningWaits(), {})); });
        return QSet<StartWait *>();
    }();
    return waits;
}

class LibreOfficeSession : public WordProcessor {
public:
    bool openForEditing(const QString &path, QString *error) override
    {
        const QString file = absolute(path);
        QProcess p;
        if (!prepare(p, file, {}, error))
            return false;
        qint64 pid = 0;
        // Detached, so a document being edited outlives this program.
        if (!p.startDetached(&pid))
            return fail(error, startFailedText(paths::processErrorText(p)));
        Editing e;
        e.pid = pid;
        e.started.start();
        m_editing.insert(file, e);
        // The wait ends by itself and lives until then.
        auto *wait = new StartWait(file, pid);
        runningWaits().insert(wait);
        wait->onEnded([wait] {
            QTimer::singleShot(0, [wait] {
                if (runningWaits().remove(wait))
                    delete wait;
            });
        });
        return true;
    }

    bool preview(const QString &path, QWidget *window, QString *error) override
    {
        const QString file = absolute(path);
        QProcess p;
        if (!prepare(p, file, {QStringLiteral("--view")}, error))
            return false;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QPointer<QWidget> w(window);
        const bool wasEnabled = w ? w->isEnabled() : true;
        QEventLoop loop;
        bool failed = false;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) {
                failed = true;
                loop.quit();
            }
        });
        if (w)
            w->setEnabled(false);
        StartWait wait(file);
        p.start();
        if (!failed && p.state() != QProcess::NotRunning)
            loop.exec();
        wait.end();
        if (w)
            w->setEnabled(wasEnabled);
        if (failed)
            return fail(error, startFailedText(paths::processErrorText(p)));
        return true;
    }

    bool isOpen(const QString &path) const override
    {
        const QString file = absolute(path);
        const bool locked = QFileInfo::exists(lockFilePath(file));
        auto it = m_editing.find(file);
        if (it == m_editing.end())
            return locked;
        if (locked) {
            it->lockSeen = true;
            return true;
        }
        // Without a lock file our process counts only while it is still
        // loading the document: after File > Close the Start Center keeps
        // the process running with the document closed.
        const bool alive = it->pid > 0 && ::kill(pid_t(it->pid), 0) == 0;
        if (!alive) {
            m_editing.erase(it);
            return false;
        }
        return !it->lockSeen && it->started.elapsed() < kStartupMs;
    }

private:
    // Program and arguments for one document; each way of opening a document
    // has a profile of its own, so a view and an edit never meet.
    static bool prepare(QProcess &p, const QString &file, const QStringList &extra, QString *error)
    {
        const QString program = officeProgram();
        if (program.isEmpty())
            return fail(error, wordProcessorMissingText());
        p.setProgram(program);
        p.setArguments(QStringList{prepareProfile(extra.join(QLatin1Char(' ')) + file), QStringLiteral("--norestore"),
                                   QStringLiteral("--nologo")} +
                       extra + QStringList{file});
        return true;
    }
    static bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }
    // How long a started process counts as loading its document.
    static constexpr qint64 kStartupMs = StartWait::kStartupMs;
    struct Editing {
        qint64 pid = 0;
        QElapsedTimer started;
        bool lockSeen = false; // the document's lock file was seen
    };
    mutable QHash<QString, Editing> m_editing;
};

} // namespace

struct StartWait::Private {
    bool on = false;
    QPointer<QStatusBar> bar;
    QString lock;
    qint64 pid = 0;
    QElapsedTimer started;
    QFileSystemWatcher watch;
    QTimer check;
    QMetaObject::Connection state;
    std::function<void()> ended;
};

StartWait::StartWait(const QString &documentPath, qint64 pid) : d(std::make_unique<Private>())
{
    d->on = true;
    d->pid = pid;
    d->lock = lockFilePath(documentPath);
    d->started.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w); main && main->isVisible()) {
            d->bar = main->statusBar();
            d->bar->showMessage(text());
            break;
        }
    const auto endByItself = [this] {
        if (!waiting())
            return;
        end();
        if (d->ended)
            d->ended();
    };
    // The word processor's window took the activation from this program.
    d->state = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, [endByItself](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive)
            endByItself();
    });
    d->watch.addPath(QFileInfo(d->lock).absolutePath());
    QObject::connect(&d->watch, &QFileSystemWatcher::directoryChanged, [this, endByItself] {
        if (QFileInfo::exists(d->lock))
            endByItself();
    });
    d->check.setInterval(500);
    QObject::connect(&d->check, &QTimer::timeout, [this, endByItself] {
        const bool gone = d->pid > 0 && ::kill(pid_t(d->pid), 0) != 0;
        if (gone || d->started.elapsed() >= kStartupMs)
            endByItself();
    });
    d->check.start();
}

StartWait::~StartWait() { end(); }

bool StartWait::waiting() const { return d->on; }

void StartWait::onEnded(std::function<void()> f) { d->ended = std::move(f); }

void StartWait::end()
{
    if (!d->on)
        return;
    d->on = false;
    d->check.stop();
    QObject::disconnect(d->state);
    QApplication::restoreOverrideCursor();
    if (d->bar && d->bar->currentMessage() == text())
        d->bar->clearMessage();
}

QString StartWait::text() { return QStringLiteral("正在启动文字处理程序，请稍候……"); }

QString wordProcessorMissingText()
{
    return QStringLiteral("找不到文字处理程序：请安装 LibreOffice Writer（soffice）后再试。");
}

QString officeProgram()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

QString lockFilePath(const QString &documentPath)
{
    const QFileInfo info(absolute(documentPath));
    return info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
}

WordProcessor &wordProcessor()
{
    static LibreOfficeSession real;
    return g_installed ? *g_installed : real;
}

bool convertToPdf(const QStringList &documents, const QString &outDir, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString program = officeProgram();
    if (program.isEmpty())
        return fail(wordProcessorMissingText());
    QDir().mkpath(outDir);
    // A profile of its own for each conversion: two conversions running at
    // once must not share one.
    static QAtomicInt counter;
    const QString key = QStringLiteral("convert-%1-%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    struct RemoveProfile {
        QString dir;
        ~RemoveProfile() { QDir(dir).removeRecursively(); }
    } cleanup{profileDir(key)};
    QStringList args{prepareProfile(key), QStringLiteral("--headless"),
                     QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--convert-to"),
                     QStringLiteral("pdf"), QStringLiteral("--outdir"), absolute(outDir)};
    for (const QString &d : documents)
        args << absolute(d);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        return fail(startFailedText(paths::processErrorText(p)));
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return fail(startFailedText(QStringLiteral("转换超时。")));
    }
    // LibreOffice's own output is English: the reason is told in the user's words.
    const QString why = p.exitStatus() == QProcess::CrashExit ? paths::processErrorText(QProcess::Crashed)
                                                              : QStringLiteral("文字处理程序LibreOffice没有生成PDF文件");
    for (const QString &d : documents) {
        const QString pdf = absolute(outDir) + QLatin1Char('/') + QFileInfo(d).completeBaseName() + QStringLiteral(".pdf");
        if (!QFileInfo::exists(pdf))
            return fail(QStringLiteral("文档“%1”无法转换为PDF：%2").arg(QDir::toNativeSeparators(d), why));
    }
    return true;
}

namespace testing {

QString prepareOfficeProfile(const QString &key)
{
    prepareProfile(key);
    return profileDir(key) + QStringLiteral("/user/registrymodifications.xcu");
}

void setWordProcessor(WordProcessor *session) { g_installed = session; }

bool FakeWordProcessor::openForEditing(const QString &path, QString *error)
{
    calls.append({QStringLiteral("edit"), absolute(path), false});
    if (m_missing) {
        if (error)
            *error = wordProcessorMissingText();
        return false;
    }
    if (m_keepOpen)
        m_open.insert(absolute(path));
    return true;
}

bool FakeWordProcessor::preview(const QString &path, QWidget *window, QString *error)
{
    Call call{QStringLiteral("preview"), absolute(path), false};
    if (m_missing) {
        calls.append(call);
        if (error)
            *error = wordProcessorMissingText();
        return false;
    }
    // As the real session: the window may go while the document is shown.
    QPointer<QWidget> w(window);
    const bool wasEnabled = w ? w->isEnabled() : true;
    if (w)
        w->setEnabled(false);
    call.windowDisabled = w && !w->isEnabled();
    if (m_whileShown) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [this, &loop, call] {
            const auto step = m_whileShown;
            step(call);
            // What the step closed goes now, as it would in the real wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            loop.quit();
        });
        loop.exec();
    }
    if (w)
        w->setEnabled(wasEnabled);
    calls.append(call);
    return true;
}

bool FakeWordProcessor::isOpen(const QString &path) const { return m_open.contains(absolute(path)); }

void FakeWordProcessor::setOpen(const QString &path, bool open)
{
    if (open)
        m_open.insert(absolute(path));
    else
        m_open.remove(absolute(path));
}

} // namespace testing

} // namespace qolva::doc

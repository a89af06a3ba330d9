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

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qolva::doc {

namespace {

WordProcessor *g_installed = nullptr;

QString absolute(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The documents that previews of this program show now, each with the number
// of previews showing it, under the document's real path once it exists.
QHash<QString, int> &shownDocuments()
{
    static QHash<QString, int> shown;
    return shown;
}

QString shownKey(const QString &path)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
}

// A document counts as shown for the life of its preview.
class Showing {
public:
    explicit Showing(const QString &file) : m_key(shownKey(file)) { ++shownDocuments()[m_key]; }
    ~Showing()
    {
        auto it = shownDocuments().find(m_key);
        if (it != shownDocuments().end() && --it.value() <= 0)
            shownDocuments().erase(it);
    }
    Showing(const Showing &) = delete;
    Showing &operator=(const Showing &) = delete;

private:
    QString m_key;
};

// A preview in progress: its document counts as shown and its window is held
// disabled until it ends. Previews still running when the program ends are
// dropped with it, their ends not run (the windows they would touch go too).
struct PreviewRun {
    PreviewRun(const QString &file, QWidget *w, std::function<void()> f) : shown(file), window(w), ended(std::move(f)) {}
    Showing shown;
    QPointer<QWidget> window;
    std::function<void()> ended;
};

QHash<quint64, PreviewRun *> &runningPreviewRuns()
{
    static QHash<quint64, PreviewRun *> runs = [] {
        qAddPostRoutine([] { qDeleteAll(std::exchange(runningPreviewRuns(), {})); });
        return QHash<quint64, PreviewRun *>();
    }();
    return runs;
}

// Ends a preview once: its document is free, its window enabled again when
// no other preview holds it, and its end runs.
void endPreview(quint64 id)
{
    std::unique_ptr<PreviewRun> run(runningPreviewRuns().take(id));
    if (!run)
        return;
    const QPointer<QWidget> w = run->window;
    const std::function<void()> ended = std::exchange(run->ended, {});
    run.reset();
    if (w) {
        bool held = false;
        for (const PreviewRun *other : std::as_const(runningPreviewRuns()))
            held = held || other->window == w;
        if (!held)
            w->setEnabled(true);
    }
    if (ended)
        ended();
}

int g_checkMs = 300;
int g_checks = 0;

// One process as /proc names it: its id and the time it started (an id can
// be taken again by another process once the first has gone).
struct ProcessId {
    pid_t pid = 0;
    quint64 started = 0;
};

// The fields of /proc/<pid>/stat after the process's name: its state first,
// then its parent's id; empty when the process has gone.
QList<QByteArray> statFields(const QString &pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

// The start time of a live process (0 when it has gone or is a zombie).
quint64 startTimeOf(pid_t pid)
{
    const QList<QByteArray> fields = statFields(QString::number(pid));
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return 0;
    return fields[19].toULongLong();
}

bool alive(const ProcessId &p) { return p.pid > 0 && p.started != 0 && startTimeOf(p.pid) == p.started; }

// The direct children of a process, as the kernel lists them per thread.
QList<pid_t> childrenOf(pid_t pid)
{
    QList<pid_t> out;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(task + QLatin1Char('/') + t + QStringLiteral("/children"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &c : f.readAll().split(' '))
            if (const pid_t child = pid_t(c.trimmed().toLong()); child > 0)
                out << child;
    }
    return out;
}

// Every process's parent, from /proc/*/stat: for kernels that do not list
// children.
QMultiHash<pid_t, pid_t> childrenByParent()
{
    QMultiHash<pid_t, pid_t> out;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t pid = pid_t(name.toLong());
        const QList<QByteArray> fields = pid > 0 ? statFields(name) : QList<QByteArray>();
        if (fields.size() > 1)
            out.insert(pid_t(fields[1].toLong()), pid);
    }
    return out;
}

// The process and all its descendants.
QList<pid_t> processTree(pid_t root)
{
    QList<pid_t> tree{root};
    static const bool listed = QFileInfo::exists(QStringLiteral("/proc/self/task/%1/children").arg(::getpid()));
    const QMultiHash<pid_t, pid_t> byParent = listed ? QMultiHash<pid_t, pid_t>() : childrenByParent();
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += listed ? childrenOf(tree[i]) : byParent.values(tree[i]);
    return tree;
}

// Whether the process has the file (device and inode) open.
bool holdsFile(pid_t pid, dev_t dev, ino_t ino)
{
    const QByteArray fdDir = QStringLiteral("/proc/%1/fd").arg(pid).toLatin1();
    DIR *dir = ::opendir(fdDir.constData());
    if (!dir)
        return false;
    bool held = false;
    while (const dirent *e = ::readdir(dir)) {
        struct stat st;
        if (e->d_name[0] == '.' || ::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0)
            continue;
        if (S_ISREG(st.st_mode) && st.st_dev == dev && st.st_ino == ino) {
            held = true;
            break;
        }
    }
    ::closedir(dir);
    return held;
}

// Watches the word processor started to show a document: the document is
// shown while a process of the started tree (the started process and its
// descendants) holds its file open. The preview is over once the file has
// been seen open and is closed again, whether the process then ends or stays
// for its start screen, or once the started process has ended. Until the
// file is first seen open the word processor is still starting, however
// long that takes.
class ViewWatch {
public:
    ViewWatch(const ProcessId &process, const QString &file, std::function<void()> closed)
        : m_process(process), m_closed(std::move(closed)), m_wait(file, process.pid)
    {
        // The file as the word processor's descriptors show it; one that
        // cannot be looked at ends its preview only with the process.
        struct stat st;
        const QByteArray name = QFile::encodeName(file);
        m_known = ::stat(name.constData(), &st) == 0;
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        m_timer.setInterval(g_checkMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start();
    }
    // The watches still running, each ending itself; those left when the
    // program ends go with it.
    static QSet<ViewWatch *> &running()
    {
        static QSet<ViewWatch *> watches = [] {
            qAddPostRoutine([] { qDeleteAll(std::exchange(running(), {})); });
            return QSet<ViewWatch *>();
        }();
        return watches;
    }

private:
    void check()
    {
        ++g_checks;
        if (!alive(m_process))
            return over();
        bool open = false;
        if (m_known)
            for (const pid_t p : processTree(m_process.pid))
                if ((open = holdsFile(p, m_dev, m_ino)))
                    break;
        if (open) {
            m_seen = true;
            m_wait.end();
        } else if (m_seen) {
            over();
        }
    }
    void over()
    {
        m_timer.stop();
        m_wait.end();
        const auto closed = std::exchange(m_closed, {});
        // Not from inside the timer's own signal; one left when the program
        // ends goes with the others.
        QTimer::singleShot(0, qApp, [this] {
            if (running().remove(this))
                delete this;
        });
        if (closed)
            closed();
    }

    ProcessId m_process;
    std::function<void()> m_closed;
    StartWait m_wait;
    QTimer m_timer;
    bool m_known = false;
    bool m_seen = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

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
protected:
    bool startEditing(const QString &file, QString *error) override
    {
        QProcess p;
        if (!prepare(p, file, file, {}, error))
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

    bool showReadOnly(const QString &file, QWidget *, std::function<void()> closed, QString *error) override
    {
        // A profile no running LibreOffice of ours uses: a second start with
        // the profile of one still running would hand the document to that
        // one and end at once, and this preview could not see it.
        const QString base = QStringLiteral("--view ") + file;
        QString key = base;
        for (int n = 2; profileInUse(key); ++n)
            key = base + QStringLiteral(" #%1").arg(n);
        QProcess p;
        if (!prepare(p, file, key, {QStringLiteral("--view")}, error))
            return false;
        qint64 pid = 0;
        // Detached: the program never ends a LibreOffice the user looks at;
        // one still shown when the program ends stays on the screen.
        if (!p.startDetached(&pid))
            return fail(error, startFailedText(paths::processErrorText(p)));
        const ProcessId process{pid_t(pid), startTimeOf(pid_t(pid))};
        m_viewing.insert(key, process);
        ViewWatch::running().insert(new ViewWatch(process, file, std::move(closed)));
        return true;
    }

    bool heldOpen(const QString &file) const override
    {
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
    static bool prepare(QProcess &p, const QString &file, const QString &profile, const QStringList &extra,
                        QString *error)
    {
        const QString program = officeProgram();
        if (program.isEmpty())
            return fail(error, wordProcessorMissingText());
        p.setProgram(program);
        p.setArguments(QStringList{prepareProfile(profile), QStringLiteral("--norestore"), QStringLiteral("--nologo")} +
                       extra + QStringList{file});
        return true;
    }
    // Whether a LibreOffice runs with the profile: one we started, or one
    // that holds the profile's lock (left running by an earlier run).
    bool profileInUse(const QString &key)
    {
        auto it = m_viewing.find(key);
        if (it != m_viewing.end() && !alive(it.value()))
            m_viewing.erase(it);
        return m_viewing.contains(key) || QFileInfo::exists(profileDir(key) + QStringLiteral("/.lock"));
    }
    // How long a started process counts as loading its document.
    static constexpr qint64 kStartupMs = StartWait::kStartupMs;
    struct Editing {
        qint64 pid = 0;
        QElapsedTimer started;
        bool lockSeen = false; // the document's lock file was seen
    };
    mutable QHash<QString, Editing> m_editing;
    // The processes started for previews, by profile.
    QHash<QString, ProcessId> m_viewing;
};

} // namespace

bool WordProcessor::openForEditing(const QString &path, QString *error)
{
    if (isShown(path))
        return fail(error, stillShownText(path));
    return startEditing(absolute(path), error);
}

bool WordProcessor::preview(const QString &path, QWidget *window, QString *error, std::function<void()> ended)
{
    if (isShown(path)) {
        if (ended)
            ended();
        return fail(error, stillShownText(path));
    }
    static quint64 lastId = 0;
    const quint64 id = ++lastId;
    const QString file = absolute(path);
    runningPreviewRuns().insert(id, new PreviewRun(file, window, std::move(ended)));
    if (window)
        window->setEnabled(false);
    QString why;
    const bool started = showReadOnly(file, window, [id] { endPreview(id); }, &why);
    if (!started) {
        endPreview(id);
        return fail(error, why);
    }
    return true;
}

bool WordProcessor::isOpen(const QString &path) const { return isShown(path) || heldOpen(absolute(path)); }

bool isShown(const QString &path) { return shownDocuments().contains(shownKey(path)); }

QString stillShownText(const QString &path)
{
    return QStringLiteral("请先关闭正在显示的文档“%1”，然后再试。").arg(QDir::toNativeSeparators(absolute(path)));
}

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

void setPreviewCheckInterval(int ms) { g_checkMs = ms; }

int previewChecks() { return g_checks; }

int runningPreviews() { return int(runningPreviewRuns().size()); }

bool FakeWordProcessor::startEditing(const QString &file, QString *error)
{
    calls.append({QStringLiteral("edit"), file, false});
    if (m_missing)
        return fail(error, wordProcessorMissingText());
    if (m_keepOpen)
        m_open.insert(file);
    return true;
}

bool FakeWordProcessor::showReadOnly(const QString &file, QWidget *window, std::function<void()> closed,
                                     QString *error)
{
    // As the real session: the window may go while the document is shown.
    const QPointer<QWidget> w(window);
    Call call{QStringLiteral("preview"), file, w && !w->isEnabled()};
    // Recorded as asked, before what happens while it is shown.
    calls.append(call);
    if (m_missing)
        return fail(error, wordProcessorMissingText());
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
    closed();
    return true;
}

bool FakeWordProcessor::heldOpen(const QString &file) const { return m_open.contains(file); }

void FakeWordProcessor::setOpen(const QString &path, bool open)
{
    if (open)
        m_open.insert(absolute(path));
    else
        m_open.remove(absolute(path));
}

} // namespace testing

} // namespace qolva::doc

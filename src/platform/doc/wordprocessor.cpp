#include "platform/doc/wordprocessor.h"

#include "platform/doc/officeprocesses.h"
#include "platform/doc/officeprofiles.h"
#include "platform/doc/viewwatch.h"

#include "platform/paths/systemtext.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"

#include <QCoreApplication>
#include <QApplication>
#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace qolva::doc {

using namespace office;

namespace {

WordProcessor *g_installed = nullptr;

QString absolute(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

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
    PreviewRun(const QString &file, QWidget *w, std::function<void()> f)
        : shown(file), window(w), back(ui::wayBack(w)), ended(std::move(f))
    {
    }
    Showing shown;
    QPointer<QWidget> window;
    QList<QPointer<QWidget>> back; // where the user goes back to once the document is closed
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
// no other preview holds it, a reason the document could not be shown (why)
// is told over that window, and its end runs. A document that was shown and
// closed hands the user back to the window that asked for it (or, when that
// has gone, to the one that opened it), active and on top of the word
// processor's start screen.
void endPreview(quint64 id, const QString &why = {})
{
    std::unique_ptr<PreviewRun> run(runningPreviewRuns().take(id));
    if (!run)
        return;
    const QPointer<QWidget> w = run->window;
    const QList<QPointer<QWidget>> back = run->back;
    const std::function<void()> ended = std::exchange(run->ended, {});
    run.reset();
    if (w) {
        bool held = false;
        for (const PreviewRun *other : std::as_const(runningPreviewRuns()))
            held = held || other->window == w;
        if (!held)
            w->setEnabled(true);
    }
    if (!why.isEmpty())
        ui::msgBox(why, ui::kInfoTitle, ui::Icon::Exclamation, ui::Buttons::Ok, ui::Answer::Ok, w.data());
    if (ended)
        ended();
    if (why.isEmpty())
        ui::returnFromOutside(back);
}

// How many documents opened for editing were seen closed.
int g_closedEdits = 0;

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
    // How many documents opened for editing are not yet seen held by a lock.
    int loadingEdits() const
    {
        return int(std::count_if(m_editing.begin(), m_editing.end(), [](const auto &e) { return !e->lockSeen; }));
    }

protected:
    bool startEditing(const QString &file, QWidget *window, QString *error) override
    {
        QProcess p;
        QString profile;
        if (!prepare(p, file, kEditProfile, {}, &profile, error))
            return false;
        qint64 pid = 0;
        // Detached, so a document being edited outlives this program.
        if (!p.startDetached(&pid))
            return fail(error, startFailedText(paths::processErrorText(p)));
        auto e = std::make_shared<Editing>();
        e->pid = pid;
        e->file = file;
        e->profileArg = profile;
        e->back = ui::wayBack(window);
        e->started.start();
        watchLock(file, e);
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

    bool showReadOnly(const QString &file, QWidget *, std::function<void(const QString &)> closed,
                      QString *error) override
    {
        // Every preview has the one profile: a preview asked while our
        // LibreOffice runs is handed to it by the process started here,
        // which then ends.
        QProcess p;
        QString profile;
        if (!prepare(p, file, kPreviewProfile, {QStringLiteral("--view")}, &profile, error))
            return false;
        // Detached: the program never ends a LibreOffice the user looks at;
        // one still shown when the program ends stays on the screen.
        const auto start = [program = p.program(), arguments = p.arguments()]() -> pid_t {
            QProcess again;
            again.setProgram(program);
            again.setArguments(arguments);
            qint64 pid = 0;
            return again.startDetached(&pid) ? pid_t(pid) : 0;
        };
        qint64 pid = 0;
        if (!p.startDetached(&pid))
            return fail(error, startFailedText(paths::processErrorText(p)));
        ViewWatch::running().insert(new ViewWatch(pid_t(pid), file, profile, start, std::move(closed)));
        return true;
    }

    bool heldOpen(const QString &file) const override
    {
        const bool locked = lockHeld(file);
        auto it = m_editing.find(file);
        if (it == m_editing.end())
            return locked;
        Editing &e = **it;
        if (locked && !e.lockSeen)
            loaded(*it);
        // Without a lock that holds it our start counts only while it is
        // still loading the document: once LibreOffice has been seen to load
        // it, the document is closed when the lock has gone, even while
        // LibreOffice stays for its Start Center. A start that handed the
        // document to our LibreOffice already running has ended: that one
        // loads it.
        const bool loading = !e.lockSeen && e.started.elapsed() < kStartupMs &&
                             (processRuns(pid_t(e.pid)) || !officeProcesses(e.profileArg).isEmpty());
        if (!loading)
            m_editing.erase(it);
        return locked || loading;
    }

private:
    // Program and arguments for one document, with the profile's argument in
    // *profileArg.
    static bool prepare(QProcess &p, const QString &file, const QString &key, const QStringList &extra,
                        QString *profileArg, QString *error)
    {
        const QString program = officeProgram();
        if (program.isEmpty())
            return fail(error, wordProcessorMissingText());
        QString why;
        const QString dir = prepareProfile(key, &why);
        if (dir.isEmpty())
            return fail(error, startFailedText(why));
        *profileArg = profileArgument(dir);
        // A lock left by a LibreOffice of ours that was killed: nothing runs
        // with the profile, so the lock is stale and goes.
        if (officeProcesses(*profileArg).isEmpty())
            QFile::remove(dir + QStringLiteral("/.lock"));
        p.setProgram(program);
        p.setProcessEnvironment(officeEnvironment());
        p.setArguments(officeArguments(dir) + extra + QStringList{file});
        return true;
    }
    // How long a started process counts as loading its document.
    static constexpr qint64 kStartupMs = StartWait::kStartupMs;
    struct Editing {
        qint64 pid = 0;
        QString file;
        QString profileArg;
        QElapsedTimer started;
        bool lockSeen = false;    // LibreOffice was seen to have loaded the document
        bool lockPresent = false; // a lock was seen since the start
        QFileSystemWatcher watch;
        // Where the user goes back to once the document is closed; nothing
        // watches the close when empty.
        QList<QPointer<QWidget>> back;
        QTimer settle;
        int looks = 0; // looks since the lock went that found the file still held
    };
    static constexpr int kCloseLooks = 30;
    // The documents loaded whose close someone waits for, each kept until
    // then; those left when the program ends go with it.
    static QList<std::shared_ptr<Editing>> &awaitingClose()
    {
        static QList<std::shared_ptr<Editing>> edits = [] {
            qAddPostRoutine([] { awaitingClose().clear(); });
            return QList<std::shared_ptr<Editing>>();
        }();
        return edits;
    }
    // Watches the document's lock from the start until LibreOffice has
    // loaded the document: a LibreOffice that runs holds the lock, or a lock
    // seen has gone (LibreOffice takes up a lock its profile left as it is,
    // and removes it with the document). From then on the document is open
    // while its lock holds it, whenever the program asks.
    static void watchLock(const QString &file, const std::shared_ptr<Editing> &e)
    {
        const QString lock = lockFilePath(file);
        const auto look = [lock, file, w = std::weak_ptr<Editing>(e)] {
            const std::shared_ptr<Editing> e = w.lock();
            if (!e)
                return;
            if (e->lockSeen) {
                // Loaded, and watched on for its close.
                if (!QFileInfo::exists(lock))
                    e->settle.start();
                return;
            }
            if (QFileInfo::exists(lock)) {
                e->lockPresent = true;
                if (!e->watch.files().contains(lock))
                    e->watch.addPath(lock);
                if (lockHeld(file))
                    loaded(e);
            } else if (e->lockPresent) {
                loaded(e);
            }
        };
        e->watch.addPath(QFileInfo(lock).absolutePath());
        QObject::connect(&e->watch, &QFileSystemWatcher::directoryChanged, look);
        QObject::connect(&e->watch, &QFileSystemWatcher::fileChanged, look);
        e->settle.setSingleShot(true);
        e->settle.setInterval(g_settleMs);
        QObject::connect(&e->settle, &QTimer::timeout, [w = std::weak_ptr<Editing>(e)] {
            if (const std::shared_ptr<Editing> e = w.lock())
                closedYet(e);
        });
        look();
    }
    // LibreOffice has loaded the document: the watch ends, or, when someone
    // waits for the document's close, goes on for that.
    static void loaded(const std::shared_ptr<Editing> &e)
    {
        e->lockSeen = true;
        if (e->back.isEmpty()) {
            const QStringList watched = e->watch.files() + e->watch.directories();
            if (!watched.isEmpty())
                e->watch.removePaths(watched);
            return;
        }
        if (!awaitingClose().contains(e))
            awaitingClose() << e;
        if (!QFileInfo::exists(lockFilePath(e->file)))
            e->settle.start();
    }
    // Whether a LibreOffice of the profile has the file open.
    static bool heldByOffice(const QString &profileArg, const QString &file)
    {
        struct stat st;
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            return false;
        const QList<pid_t> processes = officeProcesses(profileArg);
        return std::any_of(processes.begin(), processes.end(),
                           [&st](pid_t p) { return holdsFile(p, st.st_dev, st.st_ino); });
    }
    // A moment after its lock went, the document is closed when no lock has
    // come back (LibreOffice writes its lock anew as it saves) and our
    // LibreOffice no longer has it open (it lets go of the file a moment
    // after the lock: looked at again a few times). The user is then back in
    // the window that asked for it, unless another document that window
    // asked for is still open.
    static void closedYet(const std::shared_ptr<Editing> &e)
    {
        if (QFileInfo::exists(lockFilePath(e->file))) {
            e->looks = 0;
            return;
        }
        if (heldByOffice(e->profileArg, e->file)) {
            if (++e->looks < kCloseLooks)
                e->settle.start();
            return;
        }
        awaitingClose().removeAll(e);
        ++g_closedEdits;
        const QStringList watched = e->watch.files() + e->watch.directories();
        if (!watched.isEmpty())
            e->watch.removePaths(watched);
        const auto askerOf = [](const Editing &edit) {
            for (const QPointer<QWidget> &w : edit.back)
                if (w)
                    return w.data();
            return static_cast<QWidget *>(nullptr);
        };
        QWidget *asker = askerOf(*e);
        for (const std::shared_ptr<Editing> &other : std::as_const(awaitingClose()))
            if (askerOf(*other) == asker && lockHeld(other->file))
                return;
        ui::returnFromOutside(e->back);
    }
    mutable QHash<QString, std::shared_ptr<Editing>> m_editing;
};

} // namespace

bool WordProcessor::openForEditing(const QString &path, QString *error, QWidget *window)
{
    if (isShown(path))
        return fail(error, stillShownText(path));
    return startEditing(absolute(path), window, error);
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
    const bool started = showReadOnly(file, window, [id](const QString &unshown) { endPreview(id, unshown); }, &why);
    if (!started) {
        endPreview(id);
        return fail(error, why);
    }
    return true;
}

bool WordProcessor::isOpen(const QString &path) const { return isShown(path) || heldOpen(absolute(path)); }

bool isShown(const QString &path) { return shownDocuments().contains(shownKey(path)); }

namespace {

// A field of a lock as it can be shown: a line of printable text, not too
// long (the lock file is anybody's).
QString shownField(const QString &field)
{
    constexpr qsizetype kMaxChars = 64;
    QString out;
    for (const QChar c : field)
        out += c.isPrint() ? c : QChar(u' ');
    out = out.simplified();
    return out.size() > kMaxChars ? out.left(kMaxChars) + QStringLiteral("…") : out;
}

} // namespace

QString heldByOtherText(const QString &path, const QString &what)
{
    const QStringList lock = othersLock(absolute(path));
    if (lock.isEmpty())
        return {};
    // LibreOffice names the user by the name given in its options (author)
    // and by the login; either may be empty.
    const QString author = shownField(lock[0]), login = shownField(lock[1]), host = shownField(lock[2]);
    QString user = author.isEmpty() ? login : author;
    if (!author.isEmpty() && !login.isEmpty() && author != login)
        user += QStringLiteral("（%1）").arg(login);
    QString who = user.isEmpty() ? QStringLiteral("其他用户") : QStringLiteral("用户“%1”").arg(user);
    if (!host.isEmpty())
        who = QStringLiteral("计算机“%1”上的").arg(host) + who;
    return QStringLiteral("%1“%2”正由%3在文字处理程序中打开，请等其关闭该文档后再试。")
        .arg(what.isEmpty() ? QStringLiteral("文件") : what, QDir::toNativeSeparators(absolute(path)), who);
}

QString heldOpenText(const QString &path, const QString &ownText, const QString &what)
{
    const QString other = heldByOtherText(path, what);
    return other.isEmpty() ? ownText : other;
}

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
        const bool gone = d->pid > 0 && !processRuns(pid_t(d->pid));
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

static LibreOfficeSession &libreOffice()
{
    static LibreOfficeSession real;
    return real;
}

WordProcessor &wordProcessor() { return g_installed ? *g_installed : libreOffice(); }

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
    // once must not share one. It goes afterwards; those left by a run of
    // the program that was killed go with the next conversion.
    static QAtomicInt counter;
    const QString key = kConvertPrefix + QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    QString why;
    const QString profile = prepareProfile(key, &why);
    if (profile.isEmpty())
        return fail(startFailedText(why));
    struct RemoveProfile {
        QString dir;
        ~RemoveProfile() { QDir(dir).removeRecursively(); }
    } cleanup{profile};
    const QDir root = QFileInfo(profile).absoluteDir();
    for (const QString &left : root.entryList({kConvertPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t owner = pid_t(left.mid(kConvertPrefix.size()).section(QLatin1Char('-'), 0, 0).toLong());
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH)
            QDir(root.filePath(left)).removeRecursively();
    }
    QStringList args = officeArguments(profile) + QStringList{QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                                              QStringLiteral("pdf"), QStringLiteral("--outdir"),
                                                              absolute(outDir)};
    for (const QString &d : documents)
        args << absolute(d);
    QProcess p;
    p.setProcessEnvironment(officeEnvironment());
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
    why = p.exitStatus() == QProcess::CrashExit ? paths::processErrorText(QProcess::Crashed)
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
    const QString dir = prepareProfile(key, nullptr);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/user/registrymodifications.xcu");
}

QString officeProfileRoot(QString *error) { return profileRoot(error); }

QString previewProfileArgument()
{
    const QString dir = profileDir(kPreviewProfile, nullptr);
    return dir.isEmpty() ? QString() : profileArgument(dir);
}

void setWordProcessor(WordProcessor *session) { g_installed = session; }

void setPreviewSettleTime(int ms) { g_settleMs = ms; }

void setPreviewResendTime(int ms) { g_resendMs = ms; }

int previewChecks() { return g_checks; }

int runningPreviews() { return int(runningPreviewRuns().size()); }

int loadingEdits() { return libreOffice().loadingEdits(); }

int closedEdits() { return g_closedEdits; }

int startingPreviews()
{
    const QSet<ViewWatch *> &watches = ViewWatch::running();
    return int(std::count_if(watches.begin(), watches.end(), [](const ViewWatch *w) { return w->starting(); }));
}

} // namespace testing

} // namespace qolva::doc

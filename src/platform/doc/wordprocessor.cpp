#include "platform/doc/wordprocessor.h"

#include "platform/paths/systemtext.h"
#include "platform/ui/messagebox.h"

#include <QCoreApplication>
#include <QDateTime>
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
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

#include <dirent.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
// no other preview holds it, a reason the document could not be shown (why)
// is told over that window, and its end runs.
void endPreview(quint64 id, const QString &why = {})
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
    if (!why.isEmpty())
        ui::msgBox(why, ui::kInfoTitle, ui::Icon::Exclamation, ui::Buttons::Ok, ui::Answer::Ok, w.data());
    if (ended)
        ended();
}

int g_settleMs = 100;
int g_checks = 0;

// ---- the folder of the program's LibreOffice profiles ----

// Whether the folder is a real folder (not a link) of the user's own that
// nobody else can write; with privateOnly, that nobody else can even enter.
bool ownFolder(const QByteArray &path, bool privateOnly)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & (privateOnly ? mode_t(S_IRWXG | S_IRWXO) : mode_t(S_IWGRP | S_IWOTH))) == 0;
}

// The first folder, from the deepest level up, under which others could
// replace what lies there: on the folder's real path each level belongs to
// the user or the administrator, and one that others may write is sticky (as
// /tmp), where nobody removes or renames what is not their own. Empty when
// there is none.
QByteArray unsafeLevel(const QByteArray &path)
{
    char real[PATH_MAX];
    if (!::realpath(path.constData(), real))
        return path;
    QList<QByteArray> levels{QByteArray("/")};
    for (const QByteArray &part : QByteArray(real).split('/'))
        if (!part.isEmpty())
            levels << (levels.last() == "/" ? QByteArray() : levels.last()) + '/' + part;
    for (auto it = levels.crbegin(); it != levels.crend(); ++it) {
        struct stat st;
        if (::stat(it->constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return *it;
        if (st.st_uid != 0 && st.st_uid != ::getuid())
            return *it;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return *it;
    }
    return {};
}

// Makes the folder (only the user may enter it) unless it exists, and
// checks it either way. When it fails, *fault (when given) names the folder
// at fault: the folder itself, or the one it could not be made in.
bool makeOwnFolder(const QByteArray &path, QByteArray *fault = nullptr)
{
    const bool made = ::mkdir(path.constData(), 0700) == 0;
    if (made || errno == EEXIST) {
        if (ownFolder(path, false))
            return true;
        if (fault)
            *fault = path;
        return false;
    }
    if (fault)
        *fault = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
    return false;
}

QString notOwnFolderText(const QByteArray &path)
{
    return QStringLiteral("存放其设置的文件夹“%1”不属于当前用户，或者其他用户可以修改它。")
        .arg(QDir::toNativeSeparators(QFile::decodeName(path)));
}

// Whether the user's runtime folder can hold the profiles: the user's own and
// private, on a path nobody else can change. One that cannot is never handed
// to LibreOffice either.
bool runtimeFolderUsable(const QByteArray &runtime)
{
    return runtime.startsWith('/') && ownFolder(runtime, true) && unsafeLevel(runtime).isEmpty();
}

// The folder that holds the program's LibreOffice profiles: in the user's
// runtime folder when it is the user's own and private, else in the user's
// cache folder. Every folder from there down is the user's own, no link, and
// nobody else may write it; what is not is never used, and *error names the
// folder at fault. The cache folder's missing levels are made only once the
// deepest level that exists has passed, each checked in turn: nothing is
// made inside a folder that fails.
QString profileRoot(QString *error)
{
    const auto refuse = [error](const QByteArray &fault) {
        fail(error, notOwnFolderText(fault));
        return QString();
    };
    QByteArray fault;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeFolderUsable(runtime)) {
        const QByteArray root = runtime + "/qolva-office";
        return makeOwnFolder(root, &fault) ? QFile::decodeName(root) : refuse(fault);
    }
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/'))
        cache = QFile::encodeName(QDir::homePath()) + "/.cache";
    while (cache.size() > 1 && cache.endsWith('/'))
        cache.chop(1);
    QByteArray existing = cache;
    QList<QByteArray> missing;
    struct stat st;
    while (::stat(existing.constData(), &st) != 0 && errno == ENOENT && existing.size() > 1) {
        const qsizetype slash = existing.lastIndexOf('/');
        missing.prepend(existing.mid(slash + 1));
        existing = existing.left(std::max<qsizetype>(slash, 1));
    }
    if (const QByteArray bad = unsafeLevel(existing); !bad.isEmpty())
        return refuse(bad);
    if (missing.isEmpty() && !ownFolder(cache, false))
        return refuse(cache);
    QByteArray at = existing == "/" ? QByteArray() : existing;
    for (const QByteArray &part : std::as_const(missing)) {
        if (part.isEmpty())
            continue;
        at += '/' + part;
        if (!makeOwnFolder(at, &fault))
            return refuse(fault);
    }
    for (const QByteArray &dir : {cache + "/qolva", cache + "/qolva/office"})
        if (!makeOwnFolder(dir, &fault))
            return refuse(fault);
    return QFile::decodeName(cache + "/qolva/office");
}

// The environment LibreOffice starts with: the program's own, without a
// runtime folder the program refused (LibreOffice would keep its settings'
// flags there).
QProcessEnvironment officeEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("XDG_RUNTIME_DIR")) && !runtimeFolderUsable(qgetenv("XDG_RUNTIME_DIR")))
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return env;
}

// The profiles: one for every preview, one for every document opened for
// editing (a view and an edit never meet), and one for each conversion to
// PDF, removed after it.
const QString kPreviewProfile = QStringLiteral("preview");
const QString kEditProfile = QStringLiteral("edit");
const QString kConvertPrefix = QStringLiteral("convert-");

// A LibreOffice user profile that starts without a first-start dialog.
QString profileDir(const QString &key, QString *error)
{
    const QString root = profileRoot(error);
    if (root.isEmpty())
        return {};
    const QString dir = root + QLatin1Char('/') + key;
    QByteArray fault;
    if (!makeOwnFolder(QFile::encodeName(dir), &fault)) {
        fail(error, notOwnFolderText(fault));
        return {};
    }
    return dir;
}

// The argument that gives LibreOffice the profile.
QString profileArgument(const QString &dir)
{
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded);
}

// Calls f with each of the user's processes and its arguments.
void forEachUserProcess(const std::function<void(pid_t, const QList<QByteArray> &)> &f)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return;
    while (const dirent *e = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/cmdline", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        QByteArray cmdline;
        const bool own = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid();
        if (own) {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0)
                cmdline.append(buf, n);
        }
        ::close(fd);
        if (own && !cmdline.isEmpty())
            f(pid_t(pid), cmdline.split('\0'));
    }
    ::closedir(proc);
}

// The user's processes that run LibreOffice with the profile (its argument):
// the program's own, whoever started them. A second start with the profile of
// one running hands its document to that one and ends.
QList<pid_t> officeProcesses(const QString &profileArg)
{
    QList<pid_t> out;
    const QByteArray wanted = profileArg.toUtf8();
    forEachUserProcess([&](pid_t pid, const QList<QByteArray> &args) {
        if (args.contains(wanted))
            out << pid;
    });
    return out;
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

// ---- LibreOffice's lock files ----

// The fields of a lock file's entry. LibreOffice writes one line,
// "<author>,<user>,<host>,<date>,<profile URL>;", with each ',', ';' and '\'
// inside a field escaped by a '\'. Empty when the entry is not whole.
QStringList lockEntry(const QByteArray &text)
{
    QStringList fields;
    QByteArray field;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            field += text[++i];
        } else if (c == ',' || c == ';') {
            fields << QString::fromUtf8(field);
            field.clear();
            if (c == ';')
                return fields.size() >= 5 ? fields : QStringList();
        } else {
            field += c;
        }
    }
    return {};
}

// Whether a host named in a lock file is this machine (LibreOffice may write
// its full name, or the short one).
bool thisHost(const QString &host)
{
    char buf[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return false;
    const QString own = QString::fromLocal8Bit(buf).toLower(), named = host.toLower();
    return !own.isEmpty() && (named == own || named.startsWith(own + QLatin1Char('.')) ||
                              own.startsWith(named + QLatin1Char('.')));
}

QString systemUserName()
{
    const passwd *pw = ::getpwuid(::getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// The fields of the process's status line after its name, from the state
// (field 3) on; empty when it cannot be read.
QList<QByteArray> processStat(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    const qsizetype name = stat.lastIndexOf(')');
    return name < 0 ? QList<QByteArray>() : stat.mid(name + 2).split(' ');
}

// Whether the process runs: one that has ended and waits for its parent to
// take its exit status (a zombie) does not.
bool processRuns(pid_t pid)
{
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return false;
    const QList<QByteArray> stat = processStat(pid);
    return stat.isEmpty() || stat.first() != "Z";
}

// How long ago the process started (ms); -1 when that cannot be told.
qint64 processAgeMs(pid_t pid)
{
    // The start is field 22: clock ticks after the boot.
    const QList<QByteArray> fields = processStat(pid);
    timespec now;
    if (fields.size() < 20 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const qint64 ticks = fields[19].toLongLong();
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// The folder a profile URL names.
QString profileFolder(const QString &url) { return QDir::cleanPath(QUrl(url).toLocalFile()); }

// The profile a process of the user's runs LibreOffice with: the one its
// arguments name, else, for LibreOffice by its program's name, the user's
// usual one. Empty for any other process.
QString officeProfileOf(const QList<QByteArray> &args)
{
    const QByteArray option = "-env:UserInstallation=";
    for (const QByteArray &arg : args)
        if (arg.startsWith(option))
            return profileFolder(QString::fromUtf8(arg.mid(option.size())));
    const QByteArray name = args.first().mid(args.first().lastIndexOf('/') + 1);
    if (name != "soffice.bin" && name != "soffice" && name != "oosplash" && name != "libreoffice")
        return {};
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/libreoffice/4"));
}

// Whether the document's lock file holds it: the LibreOffice that wrote it
// still runs. That one is known only on this machine and for the user's own
// lock: another user's or another machine's lock (a shared folder) holds it,
// and so does a lock that cannot be read or is not a whole entry. The user's
// own lock holds it while a LibreOffice with the profile it names runs that
// started before the lock was written, or while a LibreOffice has the
// document open. A lock left by a LibreOffice that ended holds nothing; a
// LibreOffice of that profile taking up the document again writes its own.
bool lockHeld(const QString &document)
{
    const QString lock = lockFilePath(document);
    struct stat st;
    if (::stat(QFile::encodeName(lock).constData(), &st) != 0)
        return errno != ENOENT;
    QFile f(lock);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QStringList entry = lockEntry(f.read(64 * 1024));
    if (entry.isEmpty() || entry[1] != systemUserName() || !thisHost(entry[2]))
        return true;
    const QString profile = profileFolder(entry[4]);
    // The lock's age on the wall clock; a process counts as its writer
    // within a margin for the clocks' grain.
    constexpr qint64 kMarginMs = 2000;
    const qint64 lockAge = QDateTime::currentMSecsSinceEpoch() - (qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    struct stat doc;
    const bool docKnown = ::stat(QFile::encodeName(document).constData(), &doc) == 0;
    bool held = false;
    forEachUserProcess([&](pid_t pid, const QList<QByteArray> &args) {
        if (held)
            return;
        const QString own = officeProfileOf(args);
        if (own.isEmpty())
            return;
        if (own == profile) {
            const qint64 age = processAgeMs(pid);
            held = age < 0 || age + kMarginMs >= lockAge;
        }
        held = held || (docKnown && holdsFile(pid, doc.st_dev, doc.st_ino));
    });
    return held;
}

// LibreOffice ended without opening the document it was started for: what
// the program knows, no guess at the cause.
QString endedUnshownText(const QString &file)
{
    return QStringLiteral("无法启动文字处理程序LibreOffice：它没有打开文档“%1”就结束了。")
        .arg(QDir::toNativeSeparators(file));
}

// How often a preview starts LibreOffice for its document at most: a
// document handed to a LibreOffice of ours that was still starting can be
// lost on the way (one that restarts itself during its first start closes
// the pipe it took it from), so it is handed over again, or shown by a new
// LibreOffice when that one has ended. A document handed over twice is shown
// once: LibreOffice brings the view it has to the front.
constexpr int kMaxStarts = 3;
// How long a handed-over document may take to appear once the LibreOffice
// it went to shows another preview's document (ms).
int g_resendMs = 3000;

// Watches a preview's document: it is shown while a LibreOffice of ours (one
// with the preview profile) holds its file open. The kernel reports each
// opening and closing of the file (inotify), and each end of a process
// watched (a pidfd); only then does the watch look who holds the file, so a
// shown document costs nothing. The preview is over once the file has been
// seen held and, looked at again a moment after a close, is held no more,
// whether the LibreOffice then ends or stays for its start screen. Until the
// file is first seen held LibreOffice is still starting, however long that
// takes. A started process that ends while another LibreOffice of ours
// runs has handed the document over to that one; one still starting may drop
// it: the document is handed over again when it has not appeared a moment
// after that LibreOffice shows another preview's document, or after the
// start wait, and started anew when the LibreOffice it went to ends without
// showing it (kMaxStarts in all). When the started process and every
// LibreOffice of ours have ended otherwise, the document was never shown:
// LibreOffice could not start.
class ViewWatch : public QObject {
public:
    using Ended = std::function<void(const QString &why)>;
    // Starts LibreOffice for the document again; its process id, or 0.
    using Start = std::function<pid_t()>;
    ViewWatch(pid_t started, const QString &file, const QString &profileArg, Start start, Ended ended)
        : m_file(file), m_profileArg(profileArg), m_start(std::move(start)), m_ended(std::move(ended)), m_wait(file)
    {
        m_resend.setSingleShot(true);
        QObject::connect(&m_resend, &QTimer::timeout, this, [this] {
            if (!m_seen && !m_done && !officeProcesses(m_profileArg).isEmpty())
                startAgain();
        });
        // The file as the word processor's descriptors show it; one that
        // cannot be looked at ends its preview only with LibreOffice.
        struct stat st;
        const QByteArray name = QFile::encodeName(file);
        m_known = ::stat(name.constData(), &st) == 0;
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        m_settle.setSingleShot(true);
        m_settle.setInterval(g_settleMs);
        QObject::connect(&m_settle, &QTimer::timeout, this, [this] { look(true); });
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify >= 0 &&
            ::inotify_add_watch(m_inotify, name.constData(), IN_OPEN | IN_CLOSE | IN_DELETE_SELF) >= 0) {
            m_events = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
            QObject::connect(m_events, &QSocketNotifier::activated, this, [this] {
                alignas(inotify_event) char buf[4096];
                while (::read(m_inotify, buf, sizeof buf) > 0) {
                }
                look(false);
            });
        } else {
            // Without the kernel's reports (no watch left for the user) the
            // watch looks now and then instead.
            auto *poll = new QTimer(this);
            QObject::connect(poll, &QTimer::timeout, this, [this] { look(false); });
            poll->start(1000);
        }
        m_othersAtStart = othersRun(started);
        watchProcess(started);
        look(false);
    }
    ~ViewWatch() override
    {
        delete m_events;
        if (m_inotify >= 0)
            ::close(m_inotify);
        for (auto it = m_pidfds.begin(); it != m_pidfds.end(); ++it) {
            delete it.value();
            ::close(it.key());
        }
    }
    // Whether the document has not yet been seen held.
    bool starting() const { return !m_seen && !m_done; }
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
    // Looks who holds the file. A look that finds it free is taken again a
    // moment later (settled): LibreOffice may close one descriptor of the
    // file while it opens the next, and a descriptor is listed a moment
    // after the kernel reports its opening.
    void look(bool settled)
    {
        if (m_done)
            return;
        ++g_checks;
        bool held = false;
        if (m_known)
            for (const pid_t p : officeProcesses(m_profileArg))
                if ((held = holdsFile(p, m_dev, m_ino)))
                    break;
        if (held) {
            if (!m_seen)
                for (ViewWatch *other : std::as_const(running()))
                    if (other != this)
                        other->otherShown(m_profileArg);
            m_seen = true;
            m_settle.stop();
            m_resend.stop();
            m_wait.end();
        } else if (!settled) {
            m_settle.start();
        } else if (m_seen) {
            over(QString());
        }
    }
    // Calls processEnded once the process has ended.
    void watchProcess(pid_t pid)
    {
        const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) {
            auto *n = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            m_pidfds.insert(fd, n);
            QObject::connect(n, &QSocketNotifier::activated, this, [this, fd] {
                delete m_pidfds.take(fd);
                ::close(fd);
                processEnded();
            });
            return;
        }
        if (errno == ESRCH) {
            ++m_polled;
            QTimer::singleShot(0, this, [this] {
                --m_polled;
                processEnded();
            });
            return;
        }
        // A kernel without pidfds: the process is looked at while the
        // document has not been seen.
        ++m_polled;
        auto *poll = new QTimer(this);
        QObject::connect(poll, &QTimer::timeout, this, [this, poll, pid] {
            if (processRuns(pid) && !m_seen)
                return;
            poll->deleteLater();
            --m_polled;
            processEnded();
        });
        poll->start(500);
    }
    void processEnded()
    {
        look(false);
        if (m_done || m_seen || !m_pidfds.isEmpty() || m_polled > 0)
            return;
        // The started process handed the document over to a LibreOffice of
        // ours and ended, or LibreOffice ended without showing it.
        for (const pid_t p : officeProcesses(m_profileArg))
            watchProcess(p);
        if (!m_pidfds.isEmpty() || m_polled > 0) {
            if (!m_handed) {
                m_handed = true;
                // A LibreOffice that already shows another preview's document
                // has started: what it was handed appears in a moment.
                bool started = false;
                for (const ViewWatch *other : std::as_const(running()))
                    started = started || (other != this && other->m_seen && !other->m_done &&
                                           other->m_profileArg == m_profileArg);
                m_resend.start(started ? g_resendMs : int(StartWait::kStartupMs));
            }
            return;
        }
        // The LibreOffice it was handed to (or may have been: one ran when it
        // was started) has ended without showing it.
        if ((m_handed || m_othersAtStart) && startAgain())
            return;
        over(endedUnshownText(m_file));
    }
    // Whether a LibreOffice of ours other than the process runs.
    bool othersRun(pid_t started) const
    {
        const QList<pid_t> all = officeProcesses(m_profileArg);
        return std::any_of(all.begin(), all.end(), [started](pid_t p) { return p != started; });
    }
    // Another preview's document is shown by a LibreOffice of the profile:
    // one this document was handed to has started, and shows it in a moment.
    void otherShown(const QString &profileArg)
    {
        if (profileArg != m_profileArg || !m_handed || m_seen || m_done)
            return;
        if (!m_resend.isActive() || m_resend.remainingTime() > g_resendMs)
            m_resend.start(g_resendMs);
    }
    bool startAgain()
    {
        if (m_starts >= kMaxStarts || !m_start)
            return false;
        const pid_t pid = m_start();
        if (pid <= 0)
            return false;
        ++m_starts;
        m_handed = false;
        m_othersAtStart = othersRun(pid);
        m_resend.stop();
        watchProcess(pid);
        return true;
    }
    void over(const QString &why)
    {
        m_done = true;
        m_settle.stop();
        m_wait.end();
        const auto ended = std::exchange(m_ended, {});
        // Not from inside a notifier's own signal; one left when the program
        // ends goes with the others.
        QTimer::singleShot(0, qApp, [this] {
            if (running().remove(this))
                delete this;
        });
        if (ended)
            ended(why);
    }

    QString m_file;
    QString m_profileArg;
    Start m_start;
    Ended m_ended;
    StartWait m_wait;
    QTimer m_settle;
    QTimer m_resend;
    int m_starts = 1;
    bool m_handed = false;
    bool m_othersAtStart = false;
    int m_inotify = -1;
    QSocketNotifier *m_events = nullptr;
    QHash<int, QSocketNotifier *> m_pidfds;
    int m_polled = 0;
    bool m_known = false;
    bool m_seen = false;
    bool m_done = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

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

// Prepares the profile and returns its folder; empty, with the reason in
// *error, when there is no folder of the user's own for it.
QString prepareProfile(const QString &key, QString *error)
{
    const QString dir = profileDir(key, error);
    if (dir.isEmpty())
        return {};
    const QByteArray user = QFile::encodeName(dir + QStringLiteral("/user"));
    QByteArray fault;
    if (!makeOwnFolder(user, &fault)) {
        fail(error, notOwnFolderText(fault));
        return {};
    }
    writeProfileSettings(QFile::decodeName(user) + QStringLiteral("/registrymodifications.xcu"));
    return dir;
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
    // How many documents opened for editing are not yet seen held by a lock.
    int loadingEdits() const
    {
        return int(std::count_if(m_editing.begin(), m_editing.end(), [](const auto &e) { return !e->lockSeen; }));
    }

protected:
    bool startEditing(const QString &file, QString *error) override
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
        e->profileArg = profile;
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
        e.lockSeen = e.lockSeen || locked;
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
        p.setArguments(QStringList{*profileArg, QStringLiteral("--norestore"), QStringLiteral("--nologo")} + extra +
                       QStringList{file});
        return true;
    }
    // How long a started process counts as loading its document.
    static constexpr qint64 kStartupMs = StartWait::kStartupMs;
    struct Editing {
        qint64 pid = 0;
        QString profileArg;
        QElapsedTimer started;
        bool lockSeen = false;    // LibreOffice was seen to have loaded the document
        bool lockPresent = false; // a lock was seen since the start
        QFileSystemWatcher watch;
    };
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
            if (!e || e->lockSeen)
                return;
            if (QFileInfo::exists(lock)) {
                e->lockPresent = true;
                if (!e->watch.files().contains(lock))
                    e->watch.addPath(lock);
                e->lockSeen = lockHeld(file);
            } else {
                e->lockSeen = e->lockPresent;
            }
            if (e->lockSeen) {
                const QStringList watched = e->watch.files() + e->watch.directories();
                e->watch.removePaths(watched);
            }
        };
        e->watch.addPath(QFileInfo(lock).absolutePath());
        QObject::connect(&e->watch, &QFileSystemWatcher::directoryChanged, look);
        QObject::connect(&e->watch, &QFileSystemWatcher::fileChanged, look);
        look();
    }
    mutable QHash<QString, std::shared_ptr<Editing>> m_editing;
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
    const bool started = showReadOnly(file, window, [id](const QString &unshown) { endPreview(id, unshown); }, &why);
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
    QStringList args{profileArgument(profile), QStringLiteral("--headless"),
                     QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--convert-to"),
                     QStringLiteral("pdf"), QStringLiteral("--outdir"), absolute(outDir)};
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

int startingPreviews()
{
    const QSet<ViewWatch *> &watches = ViewWatch::running();
    return int(std::count_if(watches.begin(), watches.end(), [](const ViewWatch *w) { return w->starting(); }));
}

bool FakeWordProcessor::startEditing(const QString &file, QString *error)
{
    calls.append({QStringLiteral("edit"), file, false});
    if (m_missing)
        return fail(error, wordProcessorMissingText());
    if (m_keepOpen)
        m_open.insert(file);
    return true;
}

bool FakeWordProcessor::showReadOnly(const QString &file, QWidget *window,
                                     std::function<void(const QString &)> closed, QString *error)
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
    closed(QString());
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

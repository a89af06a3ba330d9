#include "platform/doc/officeprocesses.h"

#include "platform/doc/wordprocessor.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <dirent.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qolva::doc::office {

namespace {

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

} // namespace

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

namespace {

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

} // namespace

// Whether the process runs: one that has ended and waits for its parent to
// take its exit status (a zombie) does not.
bool processRuns(pid_t pid)
{
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return false;
    const QList<QByteArray> stat = processStat(pid);
    return stat.isEmpty() || stat.first() != "Z";
}

namespace {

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

// Whether a lock's entry is the user's own on this machine.
bool ownLock(const QStringList &entry) { return entry[1] == systemUserName() && thisHost(entry[2]); }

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

} // namespace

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
    if (entry.isEmpty() || !ownLock(entry))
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

QStringList othersLock(const QString &document)
{
    QFile f(lockFilePath(document));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList entry = lockEntry(f.read(64 * 1024));
    return entry.isEmpty() || ownLock(entry) ? QStringList() : entry;
}

} // namespace qolva::doc::office

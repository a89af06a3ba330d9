#include "platform/db/companions.h"

#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qolva::db {

namespace {

QString native(const QString &p) { return QDir::toNativeSeparators(p); }

bool exists(const QString &path) { return QFileInfo::exists(path); }

// The name under which the program checks a copy of the file with what lies
// beside it; a kill during the check leaves it, and the start removes it.
QString checkCopyName(const QString &path)
{
    const QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".check");
}

void removeWithCompanions(const QString &path)
{
    QFile::remove(path);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Runs statements on a file through SQLite alone; false with SQLite's code
// in *code when one fails.
bool runOn(const QString &path, const char *sql, int *code = nullptr, QString *result = nullptr)
{
    sqlite3 *h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, 5000);
        sqlite3_stmt *st = nullptr;
        const char *tail = sql;
        while (rc == SQLITE_OK && tail && *tail) {
            rc = sqlite3_prepare_v2(h, tail, -1, &st, &tail);
            if (rc != SQLITE_OK || !st)
                break;
            const int step = sqlite3_step(st);
            if (step == SQLITE_ROW && result)
                *result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            else if (step != SQLITE_DONE && step != SQLITE_ROW)
                rc = step;
            sqlite3_finalize(st);
            st = nullptr;
        }
    }
    if (code)
        *code = rc;
    sqlite3_close(h);
    return rc == SQLITE_OK;
}

// Takes in what lies beside the file, as SQLite does when it first reads
// it (a hot journal rolled back, a write-ahead log read), and leaves the file
// in rollback-journal mode with nothing beside it.
const char *const kTakeIn = "SELECT count(*) FROM sqlite_master; PRAGMA journal_mode=DELETE";

// Takes the companions in on a copy of the file: true when the result passes
// the integrity check and holds the file's tables. Throws DbError when no
// copy can be made (the disk is full): nothing is decided then.
bool passesOnCopy(const QString &path, const QStringList &suffixes)
{
    const QString copy = checkCopyName(path);
    removeWithCompanions(copy);
    bool passed = false;
    try {
        copyFileBytes(path, copy);
        for (const QString &s : suffixes)
            copyFileBytes(path + s, copy + s);
        QString integrity;
        passed = runOn(copy, kTakeIn) && runOn(copy, "PRAGMA integrity_check", nullptr, &integrity)
                 && integrity == QLatin1String("ok");
        if (passed) {
            try {
                Connection c(copy, OpenFlags::Outside | OpenFlags::ReadOnly);
                checkCopyAsOwnFile(c, path);
            } catch (const DbError &) {
                passed = false;
            }
        }
    } catch (...) {
        removeWithCompanions(copy);
        throw;
    }
    removeWithCompanions(copy);
    return passed;
}

// Keeps a companion that is not taken in beside the file under a name that
// says what it is; returns that name.
QString keepAside(const QString &companion)
{
    const QString base = companion + QStringLiteral(".未采用");
    QString name = base;
    for (int n = 2; exists(name); ++n)
        name = base + QString::number(n);
    if (std::rename(QFile::encodeName(companion).constData(), QFile::encodeName(name).constData()) != 0)
        throw DbError(QStringLiteral("无法改名日志文件“%1”，请检查该文件夹是否可以写入。").arg(native(companion)));
    return name;
}

} // namespace

bool headerSaysWriteAheadLog(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(18))
        return false;
    const QByteArray b = f.read(2);
    return b.size() == 2 && b.at(0) == 2 && b.at(1) == 2;
}

bool heldByAnotherProgram(const QString &path)
{
    // The kernel's table of file locks: another process's lock on the file
    // (a write under way) or on the index of its write-ahead log (an open
    // connection in that mode). Read without opening either file, since
    // closing a descriptor of a file drops this process's own locks on it.
    struct Target {
        dev_t dev;
        ino_t ino;
    };
    QList<Target> targets;
    for (const QString &p : {path, path + QStringLiteral("-shm")}) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) == 0)
            targets.append({st.st_dev, st.st_ino});
    }
    std::ifstream locks("/proc/locks");
    const long self = long(::getpid());
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string id, kind, mode, rw, pid, where;
        in >> id >> kind;
        if (kind == "->") // a process waiting for a lock, not holding one
            continue;
        in >> mode >> rw >> pid >> where;
        unsigned major = 0, minor = 0;
        unsigned long long ino = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &ino) != 3)
            continue;
        if (pid == std::to_string(self))
            continue;
        for (const Target &t : std::as_const(targets))
            if (t.ino == ino && ::major(t.dev) == major && ::minor(t.dev) == minor)
                return true;
    }
    return false;
}

bool isReadOnlyFile(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::stat(p.constData(), &st) != 0)
        return false;
    // The permission bits count for every user alike, the administrator too.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(p.constData(), W_OK) != 0;
}

QString heldText(const QString &path)
{
    return QStringLiteral("文件“%1”正被其他程序使用，请关闭该程序后再试。").arg(native(path));
}

bool hasCompanion(const QString &path)
{
    return exists(path + QStringLiteral("-journal")) || exists(path + QStringLiteral("-wal"));
}

QString settleCompanions(const QString &path, bool readHeader)
{
    const QString journal = path + QStringLiteral("-journal");
    const QString wal = path + QStringLiteral("-wal");
    const QString shm = path + QStringLiteral("-shm");
    // Nothing beside the file: nothing to decide. A file in write-ahead-log
    // mode that nobody holds (that has no index beside it) leaves the mode
    // at its open, unless the caller asks for it now. The header is read
    // only then: closing a descriptor of the file would drop the locks this
    // process holds on it.
    const bool hasJournal = exists(journal);
    const bool hasWal = exists(wal);
    const bool beside = hasJournal || hasWal || exists(shm);
    if (!beside && !readHeader)
        return {};
    const bool walMode = headerSaysWriteAheadLog(path);
    if (!beside && !walMode)
        return {};
    if (isReadOnlyFile(path))
        return {}; // never changed; read as it is
    if (heldByAnotherProgram(path))
        throw DbError(heldText(path));

    QStringList notTaken; // the companions kept aside
    QStringList takeIn;   // their suffixes, to take in
    // A write-ahead log beside a file in rollback-journal mode never belongs
    // to it: the file left that mode, folding its own log in, before it
    // took the other.
    if (hasWal && !walMode)
        notTaken << wal;
    else if (hasWal)
        takeIn << QStringLiteral("-wal");
    if (hasJournal)
        takeIn << QStringLiteral("-journal");
    if (!takeIn.isEmpty() && !passesOnCopy(path, takeIn)) {
        for (const QString &s : std::as_const(takeIn))
            notTaken << path + s;
        takeIn.clear();
    }

    QStringList kept;
    for (const QString &c : std::as_const(notTaken)) {
        kept << QStringLiteral("“%1”改名为“%2”").arg(native(c), native(keepAside(c)));
        if (c == wal)
            QFile::remove(shm); // the log's index goes with it
    }
    // What is the file's own is taken in, and the file left in
    // rollback-journal mode; beside a companion kept aside and nothing to
    // take in, the file stays as it was.
    if (!takeIn.isEmpty() || (kept.isEmpty() && (walMode || (exists(shm) && !exists(wal))))) {
        int code = SQLITE_OK;
        if (!takeIn.isEmpty() || walMode) {
            if (!runOn(path, kTakeIn, &code)) {
                if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
                    throw DbError(heldText(path));
                throw DbError(QStringLiteral("无法读取数据库文件“%1”及其旁的日志文件，请检查该文件。").arg(native(path)));
            }
        }
        if (!exists(wal))
            QFile::remove(shm);
    }
    if (kept.isEmpty())
        return {};
    return QStringLiteral("文件“%1”旁的日志文件与该文件不符，未予采用，已将%2保留；文件“%1”未作改动。")
        .arg(native(path), kept.join(QStringLiteral("、")));
}

} // namespace qolva::db

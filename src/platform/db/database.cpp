#include "platform/db/database.h"

#include "platform/db/companions.h"
#include "platform/paths/systemtext.h"

#include <QAtomicInt>
#include <QMutex>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QThread>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QUrl>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QSqlResult>

#include <QCoreApplication>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <mutex>
#include <utility>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qolva::db {

namespace {
QAtomicInt g_counter;

constexpr int kBusyTimeoutMs = kLockWaitMs;

std::function<void(Connection &, const QString &, const QString &)> g_ownFileCheck;
std::function<void(const char *)> g_pointHook;
// Writes as an earlier build wrote them (tests only).
testing::EarlierWrites g_earlierWrites = testing::EarlierWrites::None;
bool writesWithoutMarks() { return g_earlierWrites == testing::EarlierWrites::WithoutMarks; }

void atPoint(const char *point)
{
    if (g_pointHook)
        g_pointHook(point);
}
QSet<QString> g_checkedFiles;
QMutex g_checkedMutex;

QString checkKey(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// The quick check, which reads every page, runs in the background once the
// rest of the check passed, for a file first opened by the first list, which
// shows beside it; see checkOwnFile.
thread_local bool t_deferQuickCheck = false;

// A running check's connection, so that it can be stopped from another thread.
class CheckRun {
public:
    // Sets the connection the check runs on (nullptr when it ended); false
    // when the check was stopped before it began.
    bool runOn(sqlite3 *h)
    {
        std::lock_guard lock(m_mutex);
        m_handle = h;
        return !m_stopped;
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        if (m_handle)
            sqlite3_interrupt(m_handle);
    }
    bool stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    std::mutex m_mutex;
    sqlite3 *m_handle = nullptr;
    bool m_stopped = false;
};

// What a background check found: the failure, empty when the file passed;
// held when another program held the file throughout the check's wait, so
// that it could not read it and found nothing either way.
struct CheckResult {
    QString failure;
    bool held = false;
};

struct PendingCheck {
    std::shared_future<CheckResult> result;
    std::shared_ptr<CheckRun> run;
};
// The checks still running, keyed like g_checkedFiles (under g_checkedMutex).
// A check still running when the program ends is stopped, not waited for.
struct PendingChecks : QHash<QString, PendingCheck> {
    ~PendingChecks()
    {
        for (const PendingCheck &c : std::as_const(*this))
            c.run->stop();
    }
} g_pendingChecks;
std::function<void(const QString &)> g_backgroundFailure;
std::function<void(bool)> g_checkWaitHook;
std::function<void(int, int)> g_lockWaitHook;
// How many waits for another program's lock this thread is in: the events
// that the program handles meanwhile start none of its own work.
thread_local int t_lockWaits = 0;

// How many NoLockWait scopes this thread is in: while in one, no lock is waited for.
thread_local int t_noLockWait = 0;

// Lets sliceMs go by in a wait for another program's lock that has lasted
// elapsedMs: the program keeps its windows answering meanwhile.
void passWaitingTime(int elapsedMs, int sliceMs)
{
    ++t_lockWaits;
    const auto over = qScopeGuard([] { --t_lockWaits; });
    if (g_lockWaitHook)
        g_lockWaitHook(elapsedMs, sliceMs);
    else
        QThread::msleep(static_cast<unsigned long>(sliceMs));
}

// SQLite's busy handler of every connection: another program's lock is
// waited for in slices, short ones first, up to kBusyTimeoutMs in all.
// count is the number of earlier calls for the same lock.
int waitForLock(void *, int count)
{
    static constexpr int kSlices[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSteps = int(std::size(kSlices));
    int elapsed = 0;
    for (int i = 0; i < std::min(count, kSteps); ++i)
        elapsed += kSlices[i];
    if (count > kSteps)
        elapsed += (count - kSteps) * kSlices[kSteps - 1];
    const int slice = std::min(kSlices[std::min(count, kSteps - 1)], kBusyTimeoutMs - elapsed);
    if (slice <= 0 || t_noLockWait > 0)
        return 0;
    passWaitingTime(elapsed, slice);
    return 1;
}

// A wait of this thread for an own file's check, shown by the program.
class CheckWait {
public:
    CheckWait()
    {
        if (g_checkWaitHook)
            g_checkWaitHook(true);
        atPoint("checking");
    }
    ~CheckWait()
    {
        if (g_checkWaitHook)
            g_checkWaitHook(false);
    }
    CheckWait(const CheckWait &) = delete;
    CheckWait &operator=(const CheckWait &) = delete;
};

QString damagedText(const QString &file)
{
    return QStringLiteral("文件“%1”已损坏，无法使用。").arg(QDir::toNativeSeparators(file));
}

// What may lie beside a database file and belongs to it: a rollback
// journal, or a write-ahead log with its index.
const char *const kCompanions[] = {"-journal", "-wal", "-shm"};

// The files this process has open through a Connection (or an attachment),
// keyed like g_checkedFiles: what lies beside such a file may be a journal
// of this process's own transaction under way.
QHash<QString, int> g_openHere;
QMutex g_openHereMutex;

void countOpen(const QString &path, int by)
{
    const QString key = checkKey(path);
    QMutexLocker lock(&g_openHereMutex);
    if ((g_openHere[key] += by) <= 0)
        g_openHere.remove(key);
}

bool openHere(const QString &path)
{
    const QString key = checkKey(path);
    QMutexLocker lock(&g_openHereMutex);
    return g_openHere.contains(key);
}

std::function<void(const QString &)> g_notice;

// The refusal e, followed by the note on the file's companions.
DbError withNote(const DbError &e, const QString &note)
{
    return note.isEmpty() ? e : e.retold(e.message() + note);
}

// A read-only own file is opened so that SQLite creates nothing beside it:
// as it stands (immutable), unless it is in write-ahead-log mode with its
// log beside it. A journal beside it was judged at its open: one that holds
// a write cut short refused the file.
QString readOnlyUri(const QString &path)
{
    QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                  + QStringLiteral("?mode=ro");
    if (!QFileInfo::exists(path + QStringLiteral("-wal")) || !headerSaysWriteAheadLog(path))
        uri += QStringLiteral("&immutable=1");
    return uri;
}

// Why a file failed its check: SQLITE_OK when the check ran and found the
// file wanting. Only that, or SQLite finding the file damaged, says
// damaged; a check that could not run says why.
QString checkFailureText(const QString &path, int code)
{
    switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return damagedText(path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return heldText(path);
    default:
        return QStringLiteral("无法检查文件“%1”：%2。").arg(QDir::toNativeSeparators(path), failureReason(code));
    }
}

// SQLite's quick check on a connection of its own: empty when the file
// passed, else why not. Only a check that ran and found the file wanting,
// or SQLite finding it damaged, says damaged; a check that could not run
// says why (the file held by another program, a failed read; *held then
// says the former). A check given up (giveUp true) or stopped fails: its
// caller passes that by.
QString quickCheckFile(const QString &path, CheckRun &run, const std::function<bool()> &giveUp = {},
                       bool *held = nullptr)
{
    sqlite3 *h = nullptr;
    // A file that may not be changed is read so that nothing is made beside it.
    const bool readOnly = isReadOnlyFile(path);
    const QByteArray name = readOnly ? readOnlyUri(path).toUtf8() : QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &h, SQLITE_OPEN_READONLY | (readOnly ? SQLITE_OPEN_URI : 0), nullptr);
    bool ok = false;
    if (rc == SQLITE_OK && !run.runOn(h))
        rc = SQLITE_INTERRUPT;
    if (rc == SQLITE_OK) {
        waitForLocks(h);
        if (giveUp)
            sqlite3_progress_handler(
                h, 10000, [](void *f) { return (*static_cast<const std::function<bool()> *>(f))() ? 1 : 0; },
                const_cast<std::function<bool()> *>(&giveUp));
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                ok = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK)
            rc = sqlite3_errcode(h);
    }
    run.runOn(nullptr);
    sqlite3_close(h);
    if (held)
        *held = !ok && ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED);
    return ok ? QString() : checkFailureText(path, rc);
}

// Tells a background check's failure on the application's thread, after
// any wait for another program's lock that it finds there: the message
// would start in the middle of the statement that waits.
void tellBackgroundFailure(QCoreApplication *app, const std::function<void()> &tell)
{
    QMetaObject::invokeMethod(
        app,
        [app, tell] {
            if (t_lockWaits > 0)
                tellBackgroundFailure(app, tell);
            else
                tell();
        },
        Qt::QueuedConnection);
}

void startBackgroundCheck(const QString &key)
{
    const auto handler = g_backgroundFailure;
    auto run = std::make_shared<CheckRun>();
    std::shared_future<CheckResult> result = std::async(std::launch::async, [key, handler, run] {
        // Beside the work the user waits for (the first list), the check
        // yields the processor to it: this thread alone runs at a lower
        // priority, for good (it could not be raised again). A window that
        // needs the result runs the check itself (takeBackgroundResult).
        setpriority(PRIO_PROCESS, 0, 10);
        atPoint("check");
        bool held = false;
        const QString failure = quickCheckFile(key, *run, {}, &held);
        QCoreApplication *app = QCoreApplication::instance();
        // Told only while nobody has taken this check's result (an open or a
        // write that took it reports the failure itself), so once per
        // failure; not when the file was replaced or checked anew meanwhile.
        // A file that another program held is no failure of the file: who
        // needs the result checks it again.
        if (!failure.isEmpty() && !held && !run->stopped() && handler && app)
            tellBackgroundFailure(app, [handler, failure, key, run] {
                {
                    QMutexLocker lock(&g_checkedMutex);
                    const auto it = g_pendingChecks.constFind(key);
                    if (it == g_pendingChecks.constEnd() || it->run != run)
                        return;
                }
                handler(failure);
            });
        atPoint("checked");
        return CheckResult{failure, held};
    }).share();
    QMutexLocker lock(&g_checkedMutex);
    g_pendingChecks.insert(key, {result, run});
}

bool isReady(const std::shared_future<CheckResult> &result)
{
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Takes the result of the background check of the file, when one is
// pending, waiting for it; throws DbError when it failed (the file is then
// checked afresh on its next open). A check still running is run again on
// this thread, at its priority, beside the background one; whichever ends
// first gives the result. One that could not read the file, which another
// program held, is run again on this thread.
void takeBackgroundResult(const QString &key)
{
    PendingCheck pending;
    {
        QMutexLocker lock(&g_checkedMutex);
        const auto it = g_pendingChecks.constFind(key);
        if (it == g_pendingChecks.constEnd())
            return;
        pending = *it;
    }
    // The background check's result, once it has one that says something.
    const auto found = [&pending] { return isReady(pending.result) && !pending.result.get().held; };
    QString failure;
    bool held = false;
    if (found()) {
        failure = pending.result.get().failure;
    } else {
        atPoint("wait");
        const CheckWait shown;
        CheckRun own;
        bool mineHeld = false;
        const QString mine = quickCheckFile(key, own, found, &mineHeld);
        if (found()) {
            failure = pending.result.get().failure;
        } else {
            pending.run->stop();
            failure = mine;
            held = mineHeld;
        }
    }
    {
        QMutexLocker lock(&g_checkedMutex);
        const auto it = g_pendingChecks.constFind(key);
        if (it != g_pendingChecks.constEnd() && it->run == pending.run) {
            g_pendingChecks.erase(it);
            if (!failure.isEmpty())
                g_checkedFiles.remove(key);
        }
    }
    // A check that another program kept from the file names the file held.
    if (held)
        throw DbError::fileHeld(key);
    if (!failure.isEmpty())
        throw DbError(failure);
}

// Drops the pending background checks of the given files, or of all; their
// workers are stopped and waited for outside the lock.
void dropPendingChecks(const QString &key = QString())
{
    QList<PendingCheck> ending;
    {
        QMutexLocker lock(&g_checkedMutex);
        if (key.isNull()) {
            ending = g_pendingChecks.values();
            g_pendingChecks.clear();
        } else if (g_pendingChecks.contains(key)) {
            ending.append(g_pendingChecks.take(key));
        }
    }
    for (const PendingCheck &c : ending) {
        c.run->stop();
        c.result.wait();
    }
}

// A file replaced as a whole is checked again when next opened.
void forgetCheckedFile(const QString &path)
{
    const QString key = checkKey(path);
    dropPendingChecks(key);
    QMutexLocker lock(&g_checkedMutex);
    g_checkedFiles.remove(key);
}

// Runs the own-file check once per file and run; a failing file stays
// unchecked. The first list (beside) gets the quick check of a file it opens
// first beside its reads, and reads while a check runs; every other open
// waits for the file's check, as a busy window. A journal or log kept aside
// at the open was told then: a failure found later is told alone.
void checkOwnFile(Connection &c, const QString &path, const QString &schema, bool beside)
{
    if (!g_ownFileCheck)
        return;
    const QString key = checkKey(path);
    // The first list reads beside a pending check, whatever its state: a
    // failure is told by the handler, once.
    if (!beside)
        takeBackgroundResult(key);
    {
        QMutexLocker lock(&g_checkedMutex);
        if (g_checkedFiles.contains(key))
            return;
    }
    if (beside) {
        t_deferQuickCheck = true;
        try {
            g_ownFileCheck(c, schema, path);
        } catch (...) {
            t_deferQuickCheck = false;
            throw;
        }
        t_deferQuickCheck = false;
    } else {
        const CheckWait shown;
        g_ownFileCheck(c, schema, path);
    }
    if (beside)
        startBackgroundCheck(key);
    QMutexLocker lock(&g_checkedMutex);
    g_checkedFiles.insert(key);
}

// A schema's name as an SQL identifier.
QString quotedName(const QString &schema)
{
    return QLatin1Char('"') + QString(schema).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString describe(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? failureReason(code) : QStringLiteral("数据库错误");
}

// SQLITE_FULL, as the driver reports its native code.
bool isFull(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == 13;
}

// Leaves a file of the connection (schema: main or an attached alias) in
// rollback-journal mode. A transaction across attached files is atomic only
// when every one of them keeps a rollback journal: a file in write-ahead-log
// mode commits on its own. SQLite reads a write-ahead log that belongs to the
// file (and passes over one that does not) when it opens the file; leaving
// the mode writes it into the file and removes it.
void keepRollbackJournal(const QSqlDatabase &db, const QString &schema, const QString &file)
{
    QSqlQuery q(db);
    // schema is main or one of our fixed aliases, never user text
    if (q.exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(schema)) && q.next()
        && q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
        return;
    const QSqlError e = q.lastError();
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    if (ok && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB))
        throw DbError(damagedText(file));
    if (ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED))
        throw DbError::fileHeld(file);
    const QString reason = e.isValid() ? describe(e) : QStringLiteral("无法使用回滚日志模式");
    throw DbError(QStringLiteral("数据库文件“%1”操作失败：%2").arg(QDir::toNativeSeparators(file), reason), isFull(e));
}
} // namespace

DbError::DbError(const QString &message, bool diskFull)
    : std::runtime_error(message.toStdString()), m_message(message), m_diskFull(diskFull)
{
}

DbError DbError::fileHeld(const QString &path)
{
    DbError e(heldText(path));
    e.m_held = true;
    return e;
}

DbError DbError::retold(const QString &message) const
{
    DbError e(message, m_diskFull);
    e.m_held = m_held;
    return e;
}

FileKind fileKind(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return FileKind::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Other;
    const QByteArray head = f.read(32);
    if (head.isEmpty())
        return FileKind::Empty;
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return FileKind::Sqlite;
    const QByteArray sig = head.mid(4, 15);
    if (sig == "Standard Jet DB" || sig == "Standard ACE DB")
        return FileKind::Jet;
    return FileKind::Other;
}

bool isJetFile(const QString &path) { return fileKind(path) == FileKind::Jet; }

QString failureReason(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被其他程序使用，请关闭该程序后再试");
    case SQLITE_READONLY:
        return QStringLiteral("文件是只读的，无法写入");
    case SQLITE_IOERR:
        return QStringLiteral("读写文件时出错");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("文件已损坏");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开文件");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问该文件的权限");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据不符合数据表的约束");
    case SQLITE_TOOBIG:
        return QStringLiteral("数据过长");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_INTERRUPT:
        return QStringLiteral("操作已中断");
    default:
        return QStringLiteral("数据库错误（错误码 %1）").arg(code);
    }
}

// Another program that writes the file keeps its journal beside it until it
// commits: the open waits for that, as a statement waits for a write lock,
// before what lies beside the file is judged.
static void waitWhileWritten(const QString &path)
{
    if (!QFileInfo::exists(path + QStringLiteral("-journal")))
        return;
    for (int count = 0; heldByAnotherProgram(path); ++count) {
        if (!waitForLock(nullptr, count))
            return;
    }
}

// What an open of a file learnt before SQLite read it.
struct Opening {
    // What was done with a journal or write-ahead log that lay beside an own
    // file and was not taken in: told after the open, or with its refusal.
    QString notice;
    // The file may not be changed: it is read as it is.
    bool readOnly = false;
};

// Settles a replacement of the file that a kill cut short, refuses a file
// that is no database, and settles what lies beside an own file, unless this
// process has it open.
static Opening checkOpenable(const QString &path, bool own)
{
    settleReplacement(path);
    const QString name = QDir::toNativeSeparators(path);
    switch (fileKind(path)) {
    case FileKind::Sqlite:
        break;
    case FileKind::Missing:
        throw DbError(QStringLiteral("找不到数据库文件：%1").arg(name));
    case FileKind::Jet:
        throw DbError(QStringLiteral("文件“%1”是 Access 数据库，本程序无法读取。").arg(name));
    case FileKind::Empty:
    case FileKind::Other:
        throw DbError(QStringLiteral("文件“%1”不是本程序的数据库文件或已损坏。").arg(name));
    }
    Opening o;
    if (!own)
        return o;
    o.readOnly = isReadOnlyFile(path);
    if (!openHere(path)) {
        if (!o.readOnly)
            waitWhileWritten(path);
        o.notice = settleCompanions(path);
    }
    return o;
}

Connection::Connection(const QString &path, OpenFlags flags)
    : m_path(path), m_name(QStringLiteral("qolva-job-%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
    const bool outside = flags & OpenFlags::Outside;
    const Opening opening = checkOpenable(path, !outside);
    const QString &note = opening.notice;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(opening.readOnly ? readOnlyUri(path) : path);
    // The wait for another program's lock is the program's own (waitForLocks).
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=0");
    // The program's own files are opened for writing, unless they may not
    // be changed: a read-only connection cannot roll back the journal that a
    // crash left behind, and every later step on the file would fail.
    if (opening.readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
    else if ((flags & OpenFlags::ReadOnly) && outside)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString err = describe(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(QStringLiteral("无法打开数据库文件“%1”：%2").arg(QDir::toNativeSeparators(path), err) + note);
    }
    db = QSqlDatabase();
    const auto closeUnused = [this] {
        {
            QSqlDatabase open = QSqlDatabase::database(m_name, false);
            open.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    };
    try {
        waitForLocks(sqliteHandle());
        if (outside) {
            tryExec(QStringLiteral("PRAGMA trusted_schema=OFF"));
        } else {
            sqlite3 *h = sqliteHandle();
            sqlite3_set_authorizer(h, &Connection::authorize, this);
            // A transaction's end: the next one changes page 1 anew.
            sqlite3_commit_hook(h, [](void *c) { static_cast<Connection *>(c)->m_touched.clear(); return 0; }, this);
            sqlite3_rollback_hook(h, [](void *c) { static_cast<Connection *>(c)->m_touched.clear(); }, this);
            if (!opening.readOnly)
                keepRollbackJournal(handle(), QStringLiteral("main"), path);
            const bool beside = (flags & OpenFlags::ReadOnly) && (flags & OpenFlags::BesideCheck);
            checkOwnFile(*this, path, QStringLiteral("main"), beside);
        }
        if (flags & OpenFlags::ReadOnly)
            exec(QStringLiteral("PRAGMA query_only=ON"));
    } catch (const DbError &e) {
        closeUnused();
        throw withNote(e, note);
    } catch (...) {
        closeUnused();
        throw;
    }
    countOpen(m_path, 1);
    if (!note.isEmpty() && g_notice)
        g_notice(note);
}

Connection::~Connection()
{
    for (const auto &a : std::as_const(m_attached))
        countOpen(a.second, -1);
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            if (db.driver()->hasFeature(QSqlDriver::Transactions))
                db.rollback(); // harmless when no transaction is open
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
    countOpen(m_path, -1);
}

QSqlDatabase Connection::handle() const { return QSqlDatabase::database(m_name, false); }

sqlite3 *Connection::sqliteHandle() const
{
    const QVariant h = handle().driver()->handle();
    sqlite3 *db = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(h.data())
                                                                        : nullptr;
    if (!db)
        throw DbError(QStringLiteral("数据库操作失败：连接没有打开。"));
    return db;
}

int Connection::authorize(void *connection, int action, const char *, const char *, const char *schema,
                          const char *)
{
    switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_OK;
    }
    auto *c = static_cast<Connection *>(connection);
    const QString name = schema ? QString::fromUtf8(schema) : QString();
    if (name.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
        return SQLITE_OK;
    // Only the files of this connection: SQLite passes other names here for
    // some actions (a dropped column's, for one).
    if (!name.isEmpty()) {
        bool known = name.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
        for (const auto &a : std::as_const(c->m_attached))
            known = known || a.first.compare(name, Qt::CaseInsensitive) == 0;
        if (known)
            c->m_writes.insert(name.toLower());
    }
    {
        QMutexLocker lock(&g_checkedMutex);
        if (g_pendingChecks.isEmpty())
            return SQLITE_OK;
    }
    // The written file; every file of the connection when SQLite names none.
    QStringList files;
    if (name.isEmpty())
        files = c->files();
    else if (name.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0)
        files << c->m_path;
    for (const auto &[alias, path] : std::as_const(c->m_attached))
        if (alias.compare(name, Qt::CaseInsensitive) == 0)
            files << path;
    try {
        for (const QString &f : std::as_const(files))
            takeBackgroundResult(checkKey(f));
    } catch (const DbError &e) {
        c->m_refusal = e;
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

DbError Connection::failure(const QSqlError &e, const QString &file)
{
    if (m_refusal)
        return *std::exchange(m_refusal, std::nullopt);
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    // Another program that kept its lock beyond the wait is told as at the
    // open of a file it holds, naming the file it holds.
    if (ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED))
        return DbError::fileHeld(heldFile(file, false));
    if (!file.isEmpty())
        return DbError(QStringLiteral("数据库文件“%1”操作失败：%2").arg(QDir::toNativeSeparators(file), describe(e)),
                       isFull(e));
    return DbError(QStringLiteral("数据库操作失败：%1").arg(describe(e)), isFull(e));
}

DbError Connection::failureOf(int sqliteCode)
{
    if (m_refusal)
        return *std::exchange(m_refusal, std::nullopt);
    const int code = sqliteCode & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return DbError::fileHeld(heldFile(QString(), false));
    return DbError(QStringLiteral("数据库操作失败：%1").arg(failureReason(sqliteCode)), code == SQLITE_FULL);
}

QSqlQuery Connection::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    // A refused write names its file itself; any other failure names the
    // file the statement is about.
    const auto failed = [&] {
        const QSqlError e = q.lastError();
        return failure(e, m_refusal ? QString() : fileAtFault(sql, binds, e));
    };
    m_writes.clear();
    if (!q.prepare(sql))
        throw failed();
    WriteAlone alone(*this, q);
    changePageOneFirst();
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw failed();
    alone.commit();
    return q;
}

QList<QPair<QString, QString>> Connection::schemaFiles() const
{
    return QList<QPair<QString, QString>>{{QStringLiteral("main"), m_path}} + m_attached;
}

bool Connection::writes(const QString &schema) const
{
    return sqlite3_txn_state(sqliteHandle(), schema.toUtf8().constData()) == SQLITE_TXN_WRITE;
}

QString Connection::heldFile(const QString &guess, bool atCommit)
{
    const QList<QPair<QString, QString>> files = schemaFiles();
    // This transaction holds the write lock of each file it writes: another
    // program's write lock keeps it from a file it is about to write or read
    // (a commit writes only files it holds).
    if (!atCommit) {
        if (!guess.isEmpty() && heldByAnotherProgram(guess))
            return guess;
        for (const auto &[schema, path] : std::as_const(files))
            if (!writes(schema) && heldByAnotherProgram(path))
                return path;
    }
    // Another program's reader keeps it from writing a file it holds, at the
    // commit or when changed pages no longer fit in memory.
    for (const auto &[schema, path] : std::as_const(files))
        if (writes(schema) && openByAnotherProgram(path))
            return path;
    // The other program let go meanwhile.
    return guess.isEmpty() ? m_path : guess;
}

DbError Connection::commitFailure(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    if (ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED))
        return DbError::fileHeld(heldFile(QString(), true));
    return failure(e, fileAtFault(QString(), {}, e));
}

QString Connection::fileOf(const QString &schema) const
{
    for (const auto &[alias, path] : m_attached)
        if (alias.compare(schema, Qt::CaseInsensitive) == 0)
            return path;
    return m_path;
}

void Connection::keepMarkedWrites()
{
    for (auto it = m_writes.begin(); it != m_writes.end();) {
        auto marked = m_marked.find(*it);
        if (marked == m_marked.end())
            marked = m_marked.insert(*it, carriesMarks(fileOf(*it)));
        it = *marked ? std::next(it) : m_writes.erase(it);
    }
}

void Connection::changePageOneFirst()
{
    if (m_writes.isEmpty())
        return;
    const QSet<QString> writes = std::exchange(m_writes, {});
    // Outside a transaction only with the writes of an earlier build, whose
    // statements committed alone.
    if (sqlite3_get_autocommit(sqliteHandle()))
        return;
    for (const QString &schema : writes) {
        if (m_touched.contains(schema))
            continue;
        // schema is an alias of this connection.
        const QString quoted = quotedName(schema);
        QSqlQuery q(handle());
        const auto run = [&](const QString &sql) {
            if (!q.exec(sql))
                throw failure(q.lastError(), fileOf(schema));
        };
        const auto value = [&](const char *field) {
            run(QStringLiteral("PRAGMA %1.%2").arg(quoted, QLatin1String(field)));
            const quint32 v = q.next() ? quint32(q.value(0).toLongLong()) : 0;
            q.finish();
            return v;
        };
        if (writesWithoutMarks()) {
            // An earlier build set the user version to what it was.
            run(QStringLiteral("PRAGMA %1.user_version = %2").arg(quoted).arg(qint32(value("user_version"))));
            m_touched.insert(schema);
            continue;
        }
        // Page 1 changes first, so that SQLite makes the journal and puts
        // page 1 into it before any other page; a write takes the file's
        // write lock at once, waiting for another program's as long as the
        // connection waits.
        run(QStringLiteral("PRAGMA %1.user_version = 0").arg(quoted));
        // The mark becomes the previous mark, and the mark one that fits it
        // and that the journal just made confirms (see markConfirmedBy).
        const quint32 mark = value("application_id");
        run(QStringLiteral("PRAGMA %1.user_version = %2").arg(quoted).arg(qint32(mark)));
        run(QStringLiteral("PRAGMA %1.application_id = %2").arg(quoted).arg(qint32(journalMark(schema, mark))));
        m_touched.insert(schema);
    }
}

void Connection::takeWriteLocks(const QStringList &schemas)
{
    QStringList order;
    for (const QString &schema : schemas)
        if (!order.contains(schema.toLower()))
            order << schema.toLower();
    std::sort(order.begin(), order.end(),
              [this](const QString &a, const QString &b) { return checkKey(fileOf(a)) < checkKey(fileOf(b)); });
    for (const QString &schema : std::as_const(order)) {
        if (m_touched.contains(schema))
            continue;
        m_writes = {schema};
        keepMarkedWrites();
        const bool marked = !m_writes.isEmpty();
        if (!marked || writesWithoutMarks()) {
            // A file without marks keeps every byte until the transaction
            // changes something in it: a write that changes no row takes the
            // write lock and changes no page (no journal, nothing to commit).
            // The schema table is the one table every file has.
            QSqlQuery q(handle());
            const bool taken = q.exec(QStringLiteral("PRAGMA writable_schema = ON"))
                               && q.exec(QStringLiteral("DELETE FROM %1.sqlite_master WHERE 0").arg(quotedName(schema)));
            const QSqlError e = q.lastError();
            QSqlQuery(handle()).exec(QStringLiteral("PRAGMA writable_schema = OFF"));
            if (!taken)
                throw failure(e, fileOf(schema));
            if (!marked)
                continue;
        }
        changePageOneFirst();
    }
    m_writes.clear();
}

quint32 Connection::journalMark(const QString &schema, quint32 previous)
{
    if (g_earlierWrites == testing::EarlierWrites::RandomMarks)
        return newMark(previous);
    sqlite3_file *journal = nullptr;
    uchar nonce[4];
    const QByteArray name = schema.toUtf8();
    if (sqlite3_file_control(sqliteHandle(), name.constData(), SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK
        && journal && journal->pMethods && journal->pMethods->xRead(journal, nonce, 4, 12) == SQLITE_OK) {
        const quint32 n = quint32(nonce[0]) << 24 | quint32(nonce[1]) << 16 | quint32(nonce[2]) << 8 | nonce[3];
        return g_earlierWrites == testing::EarlierWrites::WholeMarks ? earlierMarkConfirmedBy(n)
                                                                     : markConfirmedBy(previous, n);
    }
    // No journal on disk (SQLite keeps it in memory): a kill leaves none to
    // judge.
    return markConfirmedBy(previous, newMark(0));
}

Connection::WriteAlone::WriteAlone(Connection &c, const QSqlQuery &statement) : m_conn(c)
{
    // A statement that writes into one of the program's marked files
    // outside a transaction runs in one of its own, so that it too renews
    // the marks before anything else. The transaction takes only the files
    // the statement writes.
    // What SQLite tells the authorizer of a statement that only reads (a
    // table-valued pragma, for one) is no write: no marks are renewed for it.
    const QVariant h = statement.result() ? statement.result()->handle() : QVariant();
    auto *stmt = h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0 ? *static_cast<sqlite3_stmt *const *>(h.data())
                                                                            : nullptr;
    if (stmt && sqlite3_stmt_readonly(stmt))
        c.m_writes.clear();
    c.keepMarkedWrites();
    if (c.m_writes.isEmpty() || writesWithoutMarks() || !sqlite3_get_autocommit(c.sqliteHandle()))
        return;
    QSqlQuery q(c.handle());
    if (!q.exec(QStringLiteral("BEGIN")))
        throw c.failure(q.lastError(), c.fileAtFault(QString(), {}, q.lastError()));
    m_open = true;
}

Connection::WriteAlone::~WriteAlone()
{
    if (m_open)
        QSqlQuery(m_conn.handle()).exec(QStringLiteral("ROLLBACK"));
}

void Connection::WriteAlone::commit()
{
    if (!m_open)
        return;
    QSqlQuery q(m_conn.handle());
    if (!q.exec(QStringLiteral("COMMIT")))
        throw m_conn.commitFailure(q.lastError());
    m_open = false;
}

QString Connection::fileAtFault(const QString &sql, const QVariantList &binds, const QSqlError &e)
{
    static const QRegularExpression attach(QStringLiteral("^\\s*ATTACH\\b"), QRegularExpression::CaseInsensitiveOption);
    if (attach.match(sql).hasMatch() && !binds.isEmpty())
        return binds.first().toString();
    if (m_attached.isEmpty())
        return m_path;
    // SQLite found a damaged file: the one that fails its check.
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    if (ok && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)) {
        QStringList schemas;
        for (const auto &a : m_attached)
            schemas << a.first;
        schemas << QStringLiteral("main");
        for (const QString &schema : schemas) {
            QSqlQuery check(handle());
            if (!check.exec(QStringLiteral("PRAGMA %1.quick_check(1)").arg(schema)) || !check.next()
                || check.value(0).toString() != QLatin1String("ok"))
                return fileOf(schema);
        }
    }
    // Else the file the statement writes into.
    static const QRegularExpression target(
        QStringLiteral("^\\s*(?:(?:INSERT|REPLACE)(?:\\s+OR\\s+\\w+)?\\s+INTO|UPDATE(?:\\s+OR\\s+\\w+)?|DELETE\\s+FROM)\\s+(\\w+)\\."),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = target.match(sql);
    return m.hasMatch() ? fileOf(m.captured(1)) : m_path;
}

void Connection::execEach(const QString &sql, const QList<QVariantList> &rows)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    m_writes.clear();
    if (!q.prepare(sql))
        throw failure(q.lastError(), m_refusal ? QString() : fileAtFault(sql, {}, q.lastError()));
    WriteAlone alone(*this, q);
    changePageOneFirst();
    for (const QVariantList &binds : rows) {
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds.at(i));
        if (!q.exec())
            throw failure(q.lastError(), QString());
    }
    q.finish();
    alone.commit();
}

QVariant Connection::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = exec(sql, binds);
    if (q.next())
        return q.value(0);
    return {};
}

bool Connection::tryExec(const QString &sql)
{
    QSqlQuery q(handle());
    m_writes.clear();
    if (!q.prepare(sql))
        return false;
    try {
        WriteAlone alone(*this, q);
        changePageOneFirst();
        if (!q.exec())
            return false;
        alone.commit();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool Connection::tableExists(const QString &table, const QString &schema)
{
    // schema is one of our fixed aliases, never user text
    const QVariant n = scalar(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE").arg(schema),
                              {table});
    return n.toInt() > 0;
}

QStringList Connection::columns(const QString &table, const QString &schema)
{
    QStringList out;
    QSqlQuery q = exec(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {table, schema});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void Connection::attach(const QString &path, const QString &alias)
{
    const Opening opening = checkOpenable(path, true);
    const QString &note = opening.notice;
    try {
        exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias), {path});
    } catch (const DbError &e) {
        throw withNote(e, note);
    }
    m_attached.append({alias, path});
    m_marked.remove(alias.toLower());
    countOpen(path, 1);
    try {
        if (!opening.readOnly)
            keepRollbackJournal(handle(), alias, path);
        checkOwnFile(*this, path, alias, false);
    } catch (const DbError &e) {
        detach(alias);
        throw withNote(e, note);
    } catch (...) {
        detach(alias);
        throw;
    }
    if (!note.isEmpty() && g_notice)
        g_notice(note);
}

QStringList Connection::files() const
{
    QStringList out{m_path};
    for (const auto &a : m_attached)
        out << a.second;
    return out;
}

void Connection::detach(const QString &alias)
{
    tryExec(QStringLiteral("DETACH DATABASE %1").arg(alias));
    m_attached.removeIf([&alias](const QPair<QString, QString> &a) {
        if (a.first != alias)
            return false;
        countOpen(a.second, -1);
        return true;
    });
}

void Connection::validateTables(const QList<QPair<QString, QStringList>> &tables, const QString &schema,
                                const QString &fileName)
{
    const QString file = QDir::toNativeSeparators(fileName.isEmpty() ? m_path : fileName);
    if (!t_deferQuickCheck) {
        QSqlQuery q(handle());
        if (!q.exec(QStringLiteral("PRAGMA %1.quick_check").arg(schema)) || !q.next()) {
            bool ok = false;
            const int code = q.lastError().nativeErrorCode().toInt(&ok);
            if (ok && ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED))
                throw DbError::fileHeld(file);
            throw DbError(checkFailureText(file, ok ? code : SQLITE_CORRUPT), ok && (code & 0xff) == SQLITE_FULL);
        }
        if (q.value(0).toString() != QLatin1String("ok"))
            throw DbError(damagedText(file));
    }
    const QVariant extras = scalar(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type IN ('trigger','view')").arg(schema));
    if (extras.toInt() > 0)
        throw DbError(QStringLiteral("文件“%1”含有触发器或视图，不是本程序可以使用的数据文件。").arg(file));
    for (const auto &[table, cols] : tables) {
        if (!tableExists(table, schema))
            throw DbError(QStringLiteral("文件“%1”中缺少数据表 %2。").arg(file, table));
        const QStringList have = columns(table, schema);
        for (const QString &c : cols) {
            if (!have.contains(c, Qt::CaseInsensitive))
                throw DbError(QStringLiteral("文件“%1”的数据表 %2 中缺少字段 %3。").arg(file, table, c));
        }
    }
}

Transaction::Transaction(Connection &c, const QStringList &writes) : m_conn(c)
{
    // Nothing is written into a file whose check has not passed.
    for (const QString &f : m_conn.files())
        takeBackgroundResult(checkKey(f));
    // Each file joins the transaction as it is first read or written: one
    // only read is not part of the commit, and a write into one file of
    // several costs the commit of that file alone. A file the transaction
    // writes joins it by a write before anything reads it: SQLite waits for
    // another program's write lock only for a file this transaction has not
    // read (a reader that waited would keep that program from committing).
    m_conn.exec(QStringLiteral("BEGIN"));
    try {
        m_conn.takeWriteLocks(writes);
    } catch (...) {
        m_conn.tryExec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

Transaction::~Transaction()
{
    if (!m_done) {
        atPoint("rollback");
        m_conn.tryExec(QStringLiteral("ROLLBACK"));
    }
}

void Transaction::commit()
{
    atPoint("commit");
    QSqlQuery q(m_conn.handle());
    if (!q.exec(QStringLiteral("COMMIT")))
        throw m_conn.commitFailure(q.lastError());
    m_done = true;
    atPoint("committed");
}

void passPoint(const char *point) { atPoint(point); }

void removeLeftover(const QString &path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    atPoint("settle");
    QFile::remove(path);
}

namespace {

// Removes what a replacement of the target writes beside it, in the exact
// spelling it writes: ".<target's name>" followed by each suffix.
void removeBeside(const QString &target, const QStringList &suffixes)
{
    const QFileInfo ti(target);
    const QString prefix = ti.absolutePath() + QStringLiteral("/.") + ti.fileName();
    for (const QString &s : suffixes)
        removeLeftover(prefix + s);
}

// A failure of a replacement's writer, naming the file the user knows
// rather than the hidden working copy beside it.
DbError namingTarget(const DbError &e, const QString &tmp, const QString &target)
{
    QString text = e.message();
    text.replace(QDir::toNativeSeparators(tmp), QDir::toNativeSeparators(target));
    return e.retold(text);
}

// The temporary copy of replaceFile() and its journal.
const QStringList kTemporaryCopies = {QStringLiteral(".tmp"), QStringLiteral(".tmp-journal")};

} // namespace

void replaceFile(const QString &target, const std::function<void(const QString &tmpPath)> &writer)
{
    const QFileInfo ti(target);
    // The temporary file (and its journal) that a killed run left beside the
    // target goes first; only this process writes the program's targets.
    removeBeside(target, kTemporaryCopies);
    const QString tmp = ti.absolutePath() + QStringLiteral("/.") + ti.fileName() + kTemporaryCopies.first();
    try {
        writer(tmp);
    } catch (const DbError &e) {
        QFile::remove(tmp);
        throw namingTarget(e, tmp, target);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    atPoint("rename");
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(tmp);
        throw DbError(QStringLiteral("无法写入文件“%1”，请检查该文件是否为只读或磁盘空间是否已满。")
                          .arg(QDir::toNativeSeparators(target)));
    }
    forgetCheckedFile(target);
}

void copyFileOver(const QString &source, const QString &target)
{
    replaceFile(target, [&](const QString &tmp) {
        if (!QFile::copy(source, tmp))
            throw DbError(QStringLiteral("无法复制文件“%1”到“%2”。")
                              .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)));
        QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    });
}

namespace {

QString native(const QString &p) { return QDir::toNativeSeparators(p); }

// Flushes a written file to disk so that a rename after it never exposes an
// incomplete file after a crash.
void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The name under which a file that is being replaced as a whole waits, with
// its companions, while the new file takes its place.
QString asideName(const QString &target)
{
    const QFileInfo ti(target);
    return ti.absolutePath() + QStringLiteral("/.") + ti.fileName() + QStringLiteral(".old");
}

bool renameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// SQLite's lock bytes in a database file: the pending byte, the reserved
// byte and the shared bytes after them. A write lock on all of them is
// SQLite's exclusive lock, which no other writer or reader shares.
constexpr off_t kLockBytesAt = 0x40000000;
constexpr off_t kLockBytes = 2 + 510;

// The exclusive lock of a file that is about to be replaced as a whole,
// taken as a statement takes a write lock: waiting for another program's
// writer and reader as long as a connection waits, and kept until the new
// file stands in the old one's place, so that no other program's work goes
// into a file that is no longer there. The lock belongs to an open of its
// own, not to this process: no other open or close of the file here drops
// it, and a connection of this process to the file is waited for too. A
// file that may not be written is waited for without a lock (a reader of it
// takes none that would conflict).
class WholeFileHold {
public:
    explicit WholeFileHold(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        const bool writable = m_fd >= 0;
        if (!writable)
            m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        // Not there, or not readable: nobody's work can go into it here.
        if (m_fd < 0)
            return;
        for (int count = 0;; ++count) {
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = kLockBytesAt;
            lock.l_len = kLockBytes;
            bool held = false;
            if (writable) {
                held = ::fcntl(m_fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES);
            } else {
                held = ::fcntl(m_fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
            }
            // A file system without such locks has nobody to wait for.
            if (!held)
                return;
            if (!waitForLock(nullptr, count)) {
                ::close(std::exchange(m_fd, -1));
                throw DbError::fileHeld(path);
            }
        }
    }
    ~WholeFileHold()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WholeFileHold(const WholeFileHold &) = delete;
    WholeFileHold &operator=(const WholeFileHold &) = delete;

private:
    int m_fd = -1;
};

void settleReplacement(const QString &target)
{
    const QString aside = asideName(target);
    bool any = QFileInfo::exists(aside);
    for (const char *suffix : kCompanions)
        any = any || QFileInfo::exists(aside + QLatin1String(suffix));
    if (!any)
        return;
    // Each step can run again: a settling killed on the way is finished by
    // the next, which finds the old file still aside, or in place.
    if (QFileInfo::exists(target)) {
        // The new file is in place: what was set aside is of no use; the
        // old file goes last, so that its companions never outlive it.
        for (const char *suffix : kCompanions)
            removeLeftover(aside + QLatin1String(suffix));
        removeLeftover(aside);
        return;
    }
    // Killed before the new file arrived: the old file returns as it was,
    // its companions first, so that it never stands without them.
    for (const char *suffix : kCompanions) {
        if (QFileInfo::exists(aside + QLatin1String(suffix))) {
            atPoint("settle");
            renameFile(aside + QLatin1String(suffix), target + QLatin1String(suffix));
        }
    }
    if (QFileInfo::exists(aside)) {
        atPoint("settle");
        renameFile(aside, target);
    }
    // What came back beside it is decided on by the file's next open, or by
    // the start, as anything beside a file is (settleCompanions).
}

void settleLeftovers(const QString &target, bool replacedWhole)
{
    const QFileInfo ti(target);
    const QDir folder(ti.absolutePath());
    const QString prefix = QStringLiteral(".") + ti.fileName();
    QStringList leftovers{QStringLiteral(".check")};
    for (const char *suffix : kCompanions)
        leftovers << QStringLiteral(".check") + QLatin1String(suffix);
    // A commit across this file and the new file of a replacement (an
    // export writing its target) that a kill cut short leaves the new file
    // and its journal, which the super-journal beside this file names: the
    // new file never took its target's place, and both go. This file's own
    // journal is rolled back afterwards, and the super-journal goes with it.
    for (const SuperJournal &super : superJournalsBeside(target)) {
        for (const QString &journal : super.journals) {
            const QString name = QFileInfo(journal).fileName();
            const QString suffix = QStringLiteral(".new-journal");
            if (name.size() <= 1 + suffix.size() || !name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix))
                continue;
            const QString fresh = journal.chopped(int(std::strlen("-journal")));
            if (heldByAnotherProgram(fresh))
                continue;
            removeLeftover(journal);
            removeLeftover(fresh);
        }
    }
    if (!replacedWhole) {
        removeBeside(target, leftovers);
        return;
    }
    // While the file is missing its lookup cannot tell the letter case it
    // had; the name it was set aside under does, and the replacement wrote
    // its new file in that spelling too.
    QString spelt = target;
    if (!ti.exists()) {
        const QString aside = prefix + QStringLiteral(".old");
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name.size() == aside.size() && name.endsWith(QStringLiteral(".old"))
                && name.compare(aside, Qt::CaseInsensitive) == 0)
                spelt = folder.filePath(name.mid(1, ti.fileName().size()));
        }
    }
    settleReplacement(spelt);
    // The new file the replacement was writing, with its companions.
    leftovers << QStringLiteral(".new");
    for (const char *suffix : kCompanions)
        leftovers << QStringLiteral(".new") + QLatin1String(suffix);
    removeBeside(spelt, leftovers);
}

void copyFileBytes(const QString &source, const QString &target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw DbError(QStringLiteral("无法读取文件“%1”：%2").arg(native(source), paths::systemErrorText(errno)));
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        throw DbError(QStringLiteral("无法写入文件“%1”：%2").arg(native(target), paths::systemErrorText(err)),
                      err == ENOSPC);
    }
    char buf[1 << 16];
    int failure = 0;
    bool readFailed = false;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            readFailed = true;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                failure = errno;
                break;
            }
            done += w;
        }
        if (failure)
            break;
    }
    if (!failure && ::fsync(out) != 0)
        failure = errno;
    if (::close(out) != 0 && !failure)
        failure = errno;
    ::close(in);
    if (failure) {
        QFile::remove(target);
        if (readFailed)
            throw DbError(QStringLiteral("无法读取文件“%1”：%2").arg(native(source), paths::systemErrorText(failure)));
        throw DbError(QStringLiteral("无法写入文件“%1”：%2").arg(native(target), paths::systemErrorText(failure)),
                      failure == ENOSPC);
    }
}

namespace {

// The new file of a replacement of the target: one fixed name per target,
// so a copy left by a killed run is simply written over by the next one.
QString newFileOf(const QString &target)
{
    const QFileInfo ti(target);
    return ti.absolutePath() + QStringLiteral("/.") + ti.fileName() + QStringLiteral(".new");
}

void removeWithCompanions(const QString &file)
{
    QFile::remove(file);
    for (const char *suffix : kCompanions)
        QFile::remove(file + QLatin1String(suffix));
}

// Writes the target's new file by the writer, alone on disk: nothing lies
// beside it, and it carries the marks a new file of its folder carries.
// On failure nothing of it is left.
QString writeNewFile(const QString &target, const std::function<void(const QString &tmpPath)> &writer)
{
    const QString tmp = newFileOf(target);
    removeWithCompanions(tmp);
    try {
        writer(tmp);
        for (const char *suffix : kCompanions)
            QFile::remove(tmp + QLatin1String(suffix));
        // A copy of another file keeps none of its marks: one of the
        // program's own gets marks of its own, a file for elsewhere none
        // (either way the file is flushed to disk).
        if (writesWithoutMarks() || fileKind(tmp) != FileKind::Sqlite)
            syncFile(tmp);
        else if (carriesMarks(target))
            markNewFile(tmp);
        else
            clearMarks(tmp);
    } catch (const DbError &e) {
        removeWithCompanions(tmp);
        throw namingTarget(e, tmp, target);
    } catch (...) {
        removeWithCompanions(tmp);
        throw;
    }
    return tmp;
}

// Puts the target's new file in its place, the caller holding the
// target's lock.
void putNewFile(const QString &target)
{
    const QString tmp = newFileOf(target);
    atPoint("rename");
    // The old file goes aside with whatever lies beside it (a journal or
    // write-ahead log, maybe of another database copied there by hand), so
    // that nothing is ever replayed into the new file; a kill on the way is
    // settled by the next open (settleReplacement).
    const QString aside = asideName(target);
    const auto setAside = [&](const QString &from, const QString &to) {
        if (QFileInfo::exists(from) && !renameFile(from, to)) {
            const int err = errno;
            settleReplacement(target);
            QFile::remove(tmp);
            throw DbError(QStringLiteral("无法写入文件“%1”：%2").arg(native(from), paths::systemErrorText(err)));
        }
    };
    setAside(target, aside);
    for (const char *suffix : kCompanions)
        setAside(target + QLatin1String(suffix), aside + QLatin1String(suffix));
    atPoint("aside");
    if (!renameFile(tmp, target)) {
        const int err = errno;
        settleReplacement(target);
        QFile::remove(tmp);
        throw DbError(QStringLiteral("无法写入文件“%1”：%2").arg(native(target), paths::systemErrorText(err)),
                      err == ENOSPC);
    }
    syncFolder(QFileInfo(target).absolutePath());
    settleReplacement(target);
    forgetCheckedFile(target);
}

// The target's lock, for a replacement: a check of the old file still
// running here ends first.
std::unique_ptr<WholeFileHold> holdForReplacement(const QString &target)
{
    settleReplacement(target);
    forgetCheckedFile(target);
    return std::make_unique<WholeFileHold>(target);
}

} // namespace

void replaceWholeFile(const QString &target, const std::function<void(const QString &tmpPath)> &writer)
{
    // Replacing the file is a write of it: another program's work on the
    // old file is waited for, and none begins until the new file is in
    // place. Taken before anything is written, so that a refusal leaves
    // nothing done.
    const std::unique_ptr<WholeFileHold> hold = holdForReplacement(target);
    writeNewFile(target, writer);
    putNewFile(target);
}

QString stagedCopyOf(const QString &target) { return newFileOf(target); }

QString stageCopy(const QString &source, const QString &target)
{
    if (!QFileInfo::exists(source))
        throw DbError(QStringLiteral("找不到文件“%1”。").arg(native(source)));
    settleReplacement(target);
    return writeNewFile(target, [&](const QString &tmp) { copyFileBytes(source, tmp); });
}

void dropStagedCopy(const QString &target) { removeWithCompanions(newFileOf(target)); }

void putStagedCopy(const QString &target, const std::function<void(const QString &staged)> &job)
{
    if (!QFileInfo::exists(newFileOf(target)))
        throw DbError(QStringLiteral("找不到文件“%1”。").arg(native(target)));
    const std::unique_ptr<WholeFileHold> hold = holdForReplacement(target);
    try {
        job(newFileOf(target));
    } catch (const DbError &e) {
        // The file the user knows is the one the copy is for.
        throw namingTarget(e, newFileOf(target), target);
    }
    putNewFile(target);
}

void copyWholeFileOver(const QString &source, const QString &target)
{
    if (!QFileInfo::exists(source))
        throw DbError(QStringLiteral("找不到文件“%1”。").arg(native(source)));
    replaceWholeFile(target, [&](const QString &tmp) { copyFileBytes(source, tmp); });
}

void setOwnFileCheck(std::function<void(Connection &, const QString &schema, const QString &file)> check)
{
    g_ownFileCheck = std::move(check);
    forgetCheckedFiles();
}

void forgetCheckedFiles()
{
    dropPendingChecks();
    QMutexLocker lock(&g_checkedMutex);
    g_checkedFiles.clear();
}

void setNoticeHandler(std::function<void(const QString &message)> handler) { g_notice = std::move(handler); }

void setBackgroundCheckFailureHandler(std::function<void(const QString &message)> handler)
{
    g_backgroundFailure = std::move(handler);
}

void setCheckWaitHook(std::function<void(bool waiting)> hook) { g_checkWaitHook = std::move(hook); }

void waitForLocks(sqlite3 *handle) { sqlite3_busy_handler(handle, &waitForLock, nullptr); }

void setLockWaitHook(std::function<void(int elapsedMs, int sliceMs)> hook) { g_lockWaitHook = std::move(hook); }

NoLockWait::NoLockWait() { ++t_noLockWait; }
NoLockWait::~NoLockWait() { --t_noLockWait; }

namespace testing {
void setPointHook(std::function<void(const char *)> hook) { g_pointHook = std::move(hook); }
void setEarlierWrites(EarlierWrites writes) { g_earlierWrites = writes; }
EarlierWrites earlierWrites() { return g_earlierWrites; }
} // namespace testing

} // namespace qolva::db

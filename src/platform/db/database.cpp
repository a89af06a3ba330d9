#include "platform/db/database.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qolva::db {

namespace {
QAtomicInt g_counter;

QString describe(const QSqlError &e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    return t;
}

// SQLITE_FULL, as the driver reports its native code.
bool isFull(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == 13;
}
} // namespace

DbError::DbError(const QString &message, bool diskFull)
    : std::runtime_error(message.toStdString()), m_message(message), m_diskFull(diskFull)
{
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

static void checkOpenable(const QString &path)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (fileKind(path)) {
    case FileKind::Sqlite:
        return;
    case FileKind::Missing:
        throw DbError(QStringLiteral("找不到数据库文件：%1").arg(name));
    case FileKind::Jet:
        throw DbError(QStringLiteral("文件“%1”是 Access 数据库，本程序无法读取。").arg(name));
    case FileKind::Empty:
    case FileKind::Other:
        throw DbError(QStringLiteral("文件“%1”不是本程序的数据库文件或已损坏。").arg(name));
    }
}

Connection::Connection(const QString &path, OpenFlags flags)
    : m_path(path), m_name(QStringLiteral("qolva-job-%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
    checkOpenable(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (flags & OpenFlags::ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString err = describe(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(QStringLiteral("无法打开数据库文件“%1”：%2").arg(QDir::toNativeSeparators(path), err));
    }
    if (flags & OpenFlags::Outside)
        tryExec(QStringLiteral("PRAGMA trusted_schema=OFF"));
}

Connection::~Connection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            if (db.driver()->hasFeature(QSqlDriver::Transactions))
                db.rollback(); // harmless when no transaction is open
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::handle() const { return QSqlDatabase::database(m_name, false); }

QSqlQuery Connection::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("数据库操作失败：%1").arg(describe(q.lastError())));
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(QStringLiteral("数据库操作失败：%1").arg(describe(q.lastError())), isFull(q.lastError()));
    return q;
}

void Connection::execEach(const QString &sql, const QList<QVariantList> &rows)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("数据库操作失败：%1").arg(describe(q.lastError())));
    for (const QVariantList &binds : rows) {
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds.at(i));
        if (!q.exec())
            throw DbError(QStringLiteral("数据库操作失败：%1").arg(describe(q.lastError())), isFull(q.lastError()));
    }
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
    return q.exec(sql);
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
    checkOpenable(path);
    exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias), {path});
}

void Connection::detach(const QString &alias)
{
    tryExec(QStringLiteral("DETACH DATABASE %1").arg(alias));
}

void Connection::validateTables(const QList<QPair<QString, QStringList>> &tables, const QString &schema)
{
    const QString file = QDir::toNativeSeparators(m_path);
    try {
        const QString check = scalar(QStringLiteral("PRAGMA %1.quick_check").arg(schema)).toString();
        if (check != QLatin1String("ok"))
            throw DbError(QString());
    } catch (const DbError &) {
        throw DbError(QStringLiteral("文件“%1”已损坏，无法使用。").arg(file));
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

Transaction::Transaction(Connection &c) : m_conn(c)
{
    m_conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_done)
        m_conn.tryExec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit()
{
    m_conn.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

void replaceFile(const QString &target, const std::function<void(const QString &tmpPath)> &writer)
{
    const QFileInfo ti(target);
    const QString tmp = ti.absolutePath() + QStringLiteral("/.") + ti.fileName()
                        + QStringLiteral(".%1.tmp").arg(g_counter.fetchAndAddRelaxed(1));
    QFile::remove(tmp);
    try {
        writer(tmp);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(tmp);
        throw DbError(QStringLiteral("无法写入文件“%1”，请检查该文件是否为只读或磁盘空间是否已满。")
                          .arg(QDir::toNativeSeparators(target)));
    }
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

// A journal beside a database file, non-empty: SQLite would roll it back into
// whatever file next opens under that name.
bool hasJournal(const QString &db)
{
    const QFileInfo j(db + QStringLiteral("-journal"));
    return j.exists() && j.size() > 0;
}

// A journal whose header carries SQLite's magic number may be rolled back
// into the file beside it; one without (a run killed before the journal's
// first sync) never is.
bool journalIsHot(const QString &db)
{
    QFile j(db + QStringLiteral("-journal"));
    if (!j.open(QIODevice::ReadOnly))
        return true;
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    return j.read(8) == magic;
}

} // namespace

void copyFileBytes(const QString &source, const QString &target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw DbError(QStringLiteral("无法读取文件“%1”：%2").arg(native(source), QString::fromLocal8Bit(std::strerror(errno))));
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        throw DbError(QStringLiteral("无法写入文件“%1”：%2").arg(native(target), QString::fromLocal8Bit(std::strerror(err))),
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
            throw DbError(QStringLiteral("无法读取文件“%1”：%2").arg(native(source), QString::fromLocal8Bit(std::strerror(failure))));
        throw DbError(QStringLiteral("无法写入文件“%1”：%2").arg(native(target), QString::fromLocal8Bit(std::strerror(failure))),
                      failure == ENOSPC);
    }
}

void replaceWholeFile(const QString &target, const std::function<void(const QString &tmpPath)> &writer)
{
    const QFileInfo ti(target);
    const QString folder = ti.absolutePath();
    // One fixed name per target, so a copy left by a killed run is simply
    // written over by the next one.
    const QString tmp = folder + QStringLiteral("/.") + ti.fileName() + QStringLiteral(".new");
    for (const QString &f : {tmp, tmp + QStringLiteral("-journal"), tmp + QStringLiteral("-wal"), tmp + QStringLiteral("-shm")})
        QFile::remove(f);
    try {
        writer(tmp);
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(tmp + QLatin1String(suffix));
        syncFile(tmp);

        if (hasJournal(target)) {
            if (fileKind(target) == FileKind::Sqlite) {
                // Opening the old file rolls its hot journal back.
                {
                    Connection old(target);
                    old.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                }
                if (hasJournal(target) && journalIsHot(target))
                    throw DbError(QStringLiteral("数据库文件“%1”留有未完成的操作记录，无法替换，请检查该文件所在目录是否可写。")
                                      .arg(native(target)));
            }
        }
        // A write-ahead log beside the target (a copy of a WAL-mode file that a
        // killed run left open) would be read into the new file: checkpoint
        // it into the old file, then remove it with its index.
        if (QFileInfo::exists(target + QStringLiteral("-wal"))) {
            if (fileKind(target) == FileKind::Sqlite) {
                Connection old(target);
                old.tryExec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            }
            for (const char *suffix : {"-wal", "-shm"}) {
                const QString f = target + QLatin1String(suffix);
                if (!QFile::remove(f) && QFileInfo::exists(f))
                    throw DbError(QStringLiteral("无法删除文件“%1”。").arg(native(f)));
            }
        }
        // An empty journal, or one of a file that is no database, means nothing.
        QFile::remove(target + QStringLiteral("-journal"));
        if (QFileInfo::exists(target + QStringLiteral("-journal")))
            throw DbError(QStringLiteral("无法删除文件“%1”。").arg(native(target + QStringLiteral("-journal"))));
    } catch (...) {
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-journal"));
        throw;
    }
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        QFile::remove(tmp);
        throw DbError(QStringLiteral("无法写入文件“%1”：%2").arg(native(target), QString::fromLocal8Bit(std::strerror(err))),
                      err == ENOSPC);
    }
    syncFolder(folder);
}

void copyWholeFileOver(const QString &source, const QString &target)
{
    if (!QFileInfo::exists(source))
        throw DbError(QStringLiteral("找不到文件“%1”。").arg(native(source)));
    replaceWholeFile(target, [&](const QString &tmp) { copyFileBytes(source, tmp); });
}

} // namespace qolva::db

#pragma once
// Database access for one job at a time: a connection is opened for a job and
// closed at its end; every value travels as a bound parameter.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <stdexcept>

namespace qolva::db {

// A failed database step. what() carries a UTF-8 text fit to show the user.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, bool diskFull = false);
    QString message() const { return m_message; }
    // The step failed because the disk is full (SQLITE_FULL, or ENOSPC while
    // copying a file).
    bool diskFull() const { return m_diskFull; }

private:
    QString m_message;
    bool m_diskFull = false;
};

enum class FileKind { Missing, Empty, Sqlite, Jet, Other };

// What a file on disk holds, judged by its first bytes.
FileKind fileKind(const QString &path);

// True when the file is an Access (Jet or ACE) database.
bool isJetFile(const QString &path);

enum class OpenFlags {
    Own = 0,        // one of the program's own files
    Outside = 1,    // a file from outside: untrusted schema, checked before use
    ReadOnly = 2,
};
inline OpenFlags operator|(OpenFlags a, OpenFlags b) { return OpenFlags(int(a) | int(b)); }
inline bool operator&(OpenFlags a, OpenFlags b) { return (int(a) & int(b)) != 0; }

class Connection {
public:
    // Opens an existing database file; throws DbError naming the file when it
    // is missing, an Access file, or not a database.
    explicit Connection(const QString &path, OpenFlags flags = OpenFlags::Own);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &path() const { return m_path; }
    QSqlDatabase handle() const;

    // Runs one statement with bound values; throws DbError on failure. The
    // returned query is positioned before its first row (forward only).
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    // Runs one statement once per row of values, prepared once; throws
    // DbError at the first failure.
    void execEach(const QString &sql, const QList<QVariantList> &rows);
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});
    // Runs a statement that may fail harmlessly (dropping a table that is not there).
    bool tryExec(const QString &sql);

    bool tableExists(const QString &table, const QString &schema = QStringLiteral("main"));
    QStringList columns(const QString &table, const QString &schema = QStringLiteral("main"));

    // Attaches another database file under an alias (the path is bound, never
    // spliced). Must not be called inside a transaction.
    void attach(const QString &path, const QString &alias);
    void detach(const QString &alias);

    // Checks a file from outside: it must pass quick_check and hold each named
    // table as a plain table with at least the given columns. Throws DbError.
    void validateTables(const QList<QPair<QString, QStringList>> &tables,
                        const QString &schema = QStringLiteral("main"));

private:
    QString m_path;
    QString m_name;
};

// A transaction over one connection: rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Connection &c);
    ~Transaction();
    void commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

// Replaces a file as a whole: the writer fills a temporary file beside the
// target, which is renamed over the target only when the writer succeeds.
// Throws DbError when the writer throws or the rename fails; the target is
// then untouched.
void replaceFile(const QString &target, const std::function<void(const QString &tmpPath)> &writer);

// Copies a file over a target through a temporary file and rename.
void copyFileOver(const QString &source, const QString &target);

// Replaces a database file as a whole: the writer fills a new file beside
// the target; before the rename, a journal that a crash left beside the old
// file is rolled back into it (so it can never be applied to the new file) or,
// when the old file is no database, removed; the caller has closed every
// connection to the target. A hot journal that cannot be rolled back refuses
// the replacement. Throws DbError (diskFull() when the disk is full); the
// target is then untouched.
void replaceWholeFile(const QString &target, const std::function<void(const QString &tmpPath)> &writer);

// Copies a file over a database file through replaceWholeFile(): a missing
// source, a failed read or write and a full disk are reported.
void copyWholeFileOver(const QString &source, const QString &target);

// Copies a file byte for byte, flushed to disk; throws DbError (diskFull()
// on ENOSPC) and removes what it wrote.
void copyFileBytes(const QString &source, const QString &target);

} // namespace qolva::db

#pragma once
// Database access for one job at a time: a connection is opened for a job and
// closed at its end; every value travels as a bound parameter.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <stdexcept>

struct sqlite3;

namespace qolva::db {

// A failed database step. what() carries a UTF-8 text fit to show the user.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, bool diskFull = false);
    // The refusal of a step that another program kept from a file: its
    // message names the file.
    static DbError fileHeld(const QString &path);
    QString message() const { return m_message; }
    // The step failed because the disk is full (SQLITE_FULL, or ENOSPC while
    // copying a file).
    bool diskFull() const { return m_diskFull; }
    // The step failed because another program held a file beyond the wait.
    bool held() const { return m_held; }
    // The same failure told with another text (naming the file the user
    // knows, or with a note added).
    DbError retold(const QString &message) const;

private:
    QString m_message;
    bool m_diskFull = false;
    bool m_held = false;
};

enum class FileKind { Missing, Empty, Sqlite, Jet, Other };

// What a file on disk holds, judged by its first bytes.
FileKind fileKind(const QString &path);

// True when the file is an Access (Jet or ACE) database.
bool isJetFile(const QString &path);

// Why a step failed, in the user's words, from SQLite's result code; no
// message shows SQLite's own text.
QString failureReason(int sqliteCode);

enum class OpenFlags {
    Own = 0,        // one of the program's own files
    Outside = 1,    // a file from outside: untrusted schema, checked before use
    // Only reads. A file from outside is opened read-only; one of the
    // program's own files is still opened for writing, so that SQLite can roll
    // back a journal left by a crash, and refuses writes of this connection.
    ReadOnly = 2,
    // With ReadOnly, on one of the program's own files: the connection reads
    // while the file's quick check, when this is the run's first open of the
    // file, runs in the background. Only the main window's first list reads
    // so, to show at once; every other open of an own file waits for the
    // file's check and is refused when the check failed.
    BesideCheck = 4,
};
inline OpenFlags operator|(OpenFlags a, OpenFlags b) { return OpenFlags(int(a) | int(b)); }
inline bool operator&(OpenFlags a, OpenFlags b) { return (int(a) & int(b)) != 0; }

class Connection {
public:
    // Opens an existing database file; throws DbError naming the file when it
    // is missing, an Access file, or not a database. One of the program's own
    // files is left in rollback-journal mode, which a transaction across
    // attached files needs to be atomic, after SQLite took in the
    // write-ahead log that belongs to it; it is checked on the run's first
    // open of it; a refusal also names the journal or write-ahead log that
    // lay beside the file.
    explicit Connection(const QString &path, OpenFlags flags = OpenFlags::Own);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &path() const { return m_path; }
    QSqlDatabase handle() const;
    // SQLite's own handle of the open connection; throws DbError when none.
    sqlite3 *sqliteHandle() const;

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
    // spliced), which takes part in this connection's transactions: it is left
    // in rollback-journal mode and checked as an own file. Must not be called
    // inside a transaction.
    void attach(const QString &path, const QString &alias);
    void detach(const QString &alias);

    // Checks a file from outside: it must pass quick_check and hold each named
    // table as a plain table with at least the given columns, and no trigger
    // or view. Throws DbError naming the file (file, else the connection's).
    void validateTables(const QList<QPair<QString, QStringList>> &tables,
                        const QString &schema = QStringLiteral("main"), const QString &file = {});

    // The files this connection works on: its own and the attached ones.
    QStringList files() const;

    // The error of a statement of this connection that failed in SQLite
    // with the given result code, told as exec() tells it: another
    // program's lock kept beyond the wait names the file it holds.
    DbError failureOf(int sqliteCode);

private:
    // The file a failed statement is about, so that its message names it: the
    // file being attached; with attached files, the one that fails its check
    // when SQLite found a damaged file, else the one the statement writes
    // into; else the connection's own.
    QString fileAtFault(const QString &sql, const QVariantList &binds, const QSqlError &e);
    // Called by SQLite while it prepares a statement: a statement that
    // writes into a file waits for the file's pending check, and is refused
    // when the check failed.
    static int authorize(void *connection, int action, const char *, const char *, const char *schema,
                         const char *);
    // The error of a failed statement: the refused write's reason, if any;
    // another program's lock kept beyond the wait, naming the file it holds;
    // else SQLite's, naming file when one is given.
    DbError failure(const QSqlError &e, const QString &file);
    // The error of a failed commit.
    DbError commitFailure(const QSqlError &e);
    // The file that another program keeps a statement (or, atCommit, the
    // commit) of this connection from, found by the locks it holds; guess
    // (else the connection's own file) when it let go meanwhile.
    QString heldFile(const QString &guess, bool atCommit);

    // Inside a transaction, renews the marks on page 1 of each file that
    // the statement just prepared writes into, before anything else of that
    // file: so the file's journal, should the write be cut short, holds the
    // image of page 1 whose mark the file keeps as its previous one, by
    // which it is told apart from a journal of any other file.
    void changePageOneFirst();
    // The mark a write into the schema's file gives it, once its journal is
    // made: the one the journal's first header confirms.
    quint32 journalMark(const QString &schema, quint32 previous);
    // Leaves in m_writes only the schemas whose files carry marks.
    void keepMarkedWrites();
    // Each schema of the connection (main, the attached aliases) with its file.
    QList<QPair<QString, QString>> schemaFiles() const;
    // The transaction holds the schema's file for writing.
    bool writes(const QString &schema) const;
    // The file of a schema of this connection (main for an unknown one).
    QString fileOf(const QString &schema) const;
    // Inside a transaction that has not yet touched them, takes the write
    // lock of each schema's file, in the order of their paths, each by its
    // first statement in the transaction: the marks' renewal for a marked
    // file, else a change of page 1 undone at once. Throws DbError naming
    // the file whose lock another program kept.
    void takeWriteLocks(const QStringList &schemas);
    friend class Transaction;

    // The transaction of its own that a statement writing into a file
    // outside a transaction runs in; rolled back unless committed.
    class WriteAlone {
    public:
        WriteAlone(Connection &c, const QSqlQuery &statement);
        ~WriteAlone();
        WriteAlone(const WriteAlone &) = delete;
        WriteAlone &operator=(const WriteAlone &) = delete;
        void commit();

    private:
        Connection &m_conn;
        bool m_open = false;
    };

    QString m_path;
    QString m_name;
    QList<QPair<QString, QString>> m_attached; // alias, path
    std::optional<DbError> m_refusal; // why the last statement was refused
    QSet<QString> m_writes;  // the schemas the statement prepared last writes
    QSet<QString> m_touched; // the schemas whose page 1 this transaction changed
    QHash<QString, bool> m_marked; // whether a schema's file carries marks
};

// The check of the program's own database files: run by the first
// Connection (or attach) of a run that opens a file without OpenFlags::Outside,
// keyed by the file's canonical path. It throws DbError naming the file when
// the file is not fit for use; the file is then checked again on its next
// open, as is a file replaced by replaceFile() or replaceWholeFile(). Without
// a check installed nothing is checked.
// file: the file the connection's schema holds.
void setOwnFileCheck(std::function<void(Connection &, const QString &schema, const QString &file)> check);
// Forgets which files were checked in this run (a replaced file is new).
void forgetCheckedFiles();
// An own file first opened with OpenFlags::BesideCheck (the first list) has
// its quick check (which reads the whole file) run in the background after
// the rest of the check passed, so the list shows at once. Every other open
// of the file, and every statement that writes into it, waits for the
// result; a failure refuses it, naming the file.
// The handler is told of a failure on the main thread as soon as it is
// known, unless an open or a write took that check's failure first. The
// first list's opens never take a failure: they read beside it, and the
// handler tells it once.
void setBackgroundCheckFailureHandler(std::function<void(const QString &message)> handler);
// Called on the thread that waits for an own file's check, true before the
// wait and false after it: the run's first check of a file, or a background
// check still running, which the waiting side then runs itself at its own
// priority (the background one yields to everything else). The program
// shows a busy cursor meanwhile.
void setCheckWaitHook(std::function<void(bool waiting)> hook);

// How long, in all, a statement waits for another program's lock.
inline constexpr int kLockWaitMs = 5000;
// Every connection waits for another program's lock in one way, up to
// kLockWaitMs in all: SQLite's busy handler of the handle lets the time
// go by in short slices, each passed to the hook of setLockWaitHook() (or
// slept through without one), until the lock is free or the bound is
// reached. Connection installs it on its handle; a handle opened otherwise
// gets it here.
void waitForLocks(sqlite3 *handle);
// While one lives, the connections of its thread wait for no other
// program's lock: a statement or open that meets one fails at once, held()
// naming the file. For what a job does after its outcome was told, which
// waits for nothing (it is done once the file is free).
class NoLockWait {
public:
    NoLockWait();
    ~NoLockWait();
    NoLockWait(const NoLockWait &) = delete;
    NoLockWait &operator=(const NoLockWait &) = delete;
};
// Called on the waiting thread for each slice of a wait for another
// program's lock (a statement's, or an open's while another program writes
// the file), elapsedMs into the wait: it lets sliceMs go by. The program
// keeps its windows answering meanwhile and shows a busy cursor.
void setLockWaitHook(std::function<void(int elapsedMs, int sliceMs)> hook);

// A transaction over one connection: rolled back unless committed.
// writes names every file the transaction may write, by its schema ("main"
// or an attached alias): each takes its write lock before the transaction
// reads anything, waiting for another program's as long as the connection
// waits (a file already read could not wait for it). A named file without
// marks that the transaction does not change stays byte for byte and costs
// no sync; its lock still needs the commit to wait for another program's
// readers of it. Files not named are only read and take no part in the
// commit. A commit that another program's reader kept waiting beyond the
// wait throws DbError naming the file read.
class Transaction {
public:
    Transaction(Connection &c, const QStringList &writes);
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
// the target, which takes the target's name once the old file and whatever
// lies beside it (a journal, a write-ahead log and its index, whichever
// database they came from) are set aside, so nothing is ever replayed into
// the new file; the caller has closed every connection to the target.
// The replacement is a write of the target: before the writer runs it takes
// the target's exclusive lock, waiting for another program's writer or
// reader as a statement waits, and keeps it until the new file is in place;
// held beyond the wait, DbError names the target (heldText).
// Throws DbError (diskFull() when the disk is full); the target is then
// untouched.
void replaceWholeFile(const QString &target, const std::function<void(const QString &tmpPath)> &writer);

// A copy of a file from outside that a job stages for one of the
// program's files (the staging file) and works from: it lies under the name
// replaceWholeFile() gives its new file, and takes the file's place only
// when the job that works from it is done (putStagedCopy), so that a job
// refused on the way has replaced nothing; a kill leaves what the start
// removes. stageCopy() reports what copyWholeFileOver() does and answers
// where the copy lies (stagedCopyOf()).
QString stageCopy(const QString &source, const QString &target);
QString stagedCopyOf(const QString &target);
// Removes the staged copy of target, when a job ends without it.
void dropStagedCopy(const QString &target);
// Runs the job on the staged copy of target, holding the target's lock,
// taken first as replaceWholeFile() takes it (held beyond the wait, DbError
// names the target and nothing runs); once the job is done, the copy takes
// the target's place. A job that throws leaves the target as it was.
void putStagedCopy(const QString &target, const std::function<void(const QString &staged)> &job);

// Settles a replacement by replaceWholeFile() that a kill interrupted: when
// the new file is in place, what was set aside goes; when it is not, the old
// file returns with its companions. Every open and replacement of a database
// file does this first.
void settleReplacement(const QString &target);

// Settles, for a start before anything reads the folder, what a killed run
// left beside one of the program's own database files, in the exact
// spelling it writes: the copy that a decision on its companions was
// checking goes, and for a file replaced as a whole by replaceWholeFile(),
// settleReplacement() runs, also for the name set aside in another letter
// case, and the new file it was writing goes, each with its companions.
// The new file of a replacement elsewhere (an export's target) that a
// super-journal beside the file names, with its journal, goes too: a
// commit across both files was cut short, so it never took its place.
// Only the process that holds the program folder may call it: another
// one's replacement would lose its copy.
void settleLeftovers(const QString &target, bool replacedWhole);

// Decides on what lies beside one of the program's own database files
// before SQLite reads the file, which would replay a journal or log of any
// database into it, by what each companion holds. What holds nothing (an
// empty or zeroed journal, a log without a commit, an index without its log,
// a super-journal that no journal it lists is left of) is removed. A journal
// whose page size or image of page 1 does not fit the file, and a log beside
// a file in rollback-journal mode or of another page size, are kept beside
// the file under a name that says so, and the returned notice says which
// (empty when nothing was kept aside). What is the file's own (the journal of
// a write cut short, the log of a file in write-ahead-log mode) is taken in
// in place, as SQLite does, whatever else is wrong with the file, leaving
// the file in rollback-journal mode with nothing beside it. Nothing of
// another program that holds the file is touched: DbError names it. A
// read-only file is left as it is; DbError says so when a write of it was
// cut short. With readHeader (when this process has no connection to the
// file), a file in write-ahead-log mode leaves it even with nothing beside it.
QString settleCompanions(const QString &path, bool readHeader = false);

// Told of a journal or write-ahead log that an open kept aside (the notice
// of settleCompanions), when the open itself succeeds; a refusal carries it.
void setNoticeHandler(std::function<void(const QString &message)> handler);

// Copies a file over a database file through replaceWholeFile(): a missing
// source, a failed read or write and a full disk are reported.
void copyWholeFileOver(const QString &source, const QString &target);

// Copies a file byte for byte, flushed to disk; throws DbError (diskFull()
// on ENOSPC) and removes what it wrote.
void copyFileBytes(const QString &source, const QString &target);

namespace testing {
// Called at fixed points of every job, so that a test can end the process
// there as a crash would: "commit" before a transaction's COMMIT,
// "committed" after it, "rollback" before the ROLLBACK of one that was not
// committed, "rename" before a replaced file's temporary file is renamed over
// it, "aside" once the file that replaceWholeFile() replaces is set aside,
// before the new file takes its name, "settle" before each removal or
// rename by which the start settles what a killed run left
// (settleReplacement(), settleLeftovers(), settleCompanions(),
// removeLeftover()), and the points that jobs pass through passPoint(); and
// so that a test can hold a background check: "check" (on the checking
// thread) before the check reads the file, "wait" before a write waits for a
// check still running, "checking" on the waiting thread as the check it
// waits for begins (the first check of a file, or its own run of a
// background check still running), "checked" (on the checking thread) once
// a background check ended and its failure, if any, was passed on to the
// handler.
void setPointHook(std::function<void(const char *point)> hook);
// Writes as an earlier build wrote them, for what its crashes leave.
enum class EarlierWrites {
    None,         // this build's own
    WithoutMarks, // the build before the marks on page 1: no marks renewed
                  // (the user version set to itself, inside transactions
                  // only), none given to new files
    RandomMarks,  // the release that renewed the marks at random, in every
                  // file it wrote, and gave every copy marks of its own
    WholeMarks,   // the release before this one: the whole mark made from
                  // the journal's number, only in the program's data folder
};
void setEarlierWrites(EarlierWrites writes);
EarlierWrites earlierWrites();
} // namespace testing

// A fixed point of a job of its own (the award export's "document" after
// each document took its name), for the hook of testing::setPointHook.
void passPoint(const char *point);

// Removes a file that a killed run left, when it is there, passing the
// point "settle" first.
void removeLeftover(const QString &path);

} // namespace qolva::db

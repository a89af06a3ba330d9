#pragma once
// What lies beside a database file and may belong to it: a rollback journal
// left by a write that never finished, the super-journal of a write across
// several files, or a write-ahead log. SQLite keeps no mark of the file in
// them, so it would replay a journal or log of any database with the same
// page size into whatever file it finds beside it. These are the facts the
// open of one of the program's own files decides on before SQLite reads it,
// all taken from the bytes of the file and its companions.

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace qolva::db {

// Bytes 18 and 19 of the file's header say write-ahead log.
bool headerSaysWriteAheadLog(const QString &path);

// A file as the kernel's lock table names it: its inode and every device
// number the file's file system may be given there (stat() gives a btrfs
// subvolume's own, the lock table the file system's).
struct LockTarget {
    unsigned long long inode = 0;
    QList<dev_t> devices;
    // Any lock on it counts, a reader's too (the index of a write-ahead
    // log: every connection in that mode holds one); else only a write lock
    // (a writer's: reserved, pending or exclusive).
    bool anyLock = false;
};

// Whether the lock table (the text of /proc/locks) holds a lock of another
// process than self on one of the targets.
bool lockTableHolds(const QByteArray &procLocks, long self, const QList<LockTarget> &targets);

// Another process writes the file (holds a write lock on it) or has it open
// in write-ahead-log mode (holds a lock on its index). A reader of a file in
// rollback-journal mode holds it not.
bool heldByAnotherProgram(const QString &path);

// Another process reads or writes the file now: it holds a lock on it, a
// reader's too (which keeps a commit from writing the file).
bool openByAnotherProgram(const QString &path);

// The file may not be changed: no write permission for anybody, or the
// system refuses writes to it.
bool isReadOnlyFile(const QString &path);

// The refusal for a file that another program holds.
QString heldText(const QString &path);

// Page 1 of each of the program's files carries two marks: one of the
// state the file is in and one of the state before it. Every write of the
// program renews them before it changes anything else (the mark becomes the
// previous mark, a new random one the mark), so the image of page 1 in a
// journal of a write cut short carries the mark that the file beside it
// keeps as its previous one; a file the program makes or copies gets marks
// of its own. A journal of another file, even one made from the same blank
// file with the same change counter, carries another mark.

// A new mark, never zero (an unmarked file's) nor unlike.
quint32 newMark(quint32 unlike);

// The mark a write gives the file it writes, made from the mark before it
// and from the random number SQLite puts into the first header of the
// write's journal (its bytes 12 to 15) before any page: so the journal
// beside the file confirms the file's mark, and a journal of any other
// write, of this file's copy too, does not. Its upper part fits the mark
// before it, which tells a mark of this build from the random marks that an
// earlier release gave (see isMarkOfThisBuild). Never zero.
quint32 markConfirmedBy(quint32 previousMark, quint32 journalNonce);
// The mark the release before this one gave from a journal's number: the
// whole mark made from it, fitting no mark before it.
quint32 earlierMarkConfirmedBy(quint32 journalNonce);
// Whether a mark that follows previousMark is one that this build's writes
// give (markConfirmedBy); a random mark fits by chance once in 65,536.
bool isMarkOfThisBuild(quint32 previousMark, quint32 mark);

// Whether the file is one of the program's own that carry marks: a file of
// the marked folder, the program's data folder. Every other file (the award
// programs' databases, files written for other sites or for the user)
// keeps the header fields it has. With no folder set, every file.
bool carriesMarks(const QString &path);
// Sets the folder whose files carry marks (found without regard to letter
// case when it exists).
void setMarkedFolder(const QString &folder);

// Takes the marks out of a copy of one of the program's files that is made
// for elsewhere (nobody has it open): the header fields are left as a
// file the program never marked has them.
void clearMarks(const QString &path);

// Gives a database file that nobody has open marks of its own, as a new
// file: a copy keeps no mark of the file it was copied from. Throws DbError
// naming the file when it cannot be written.
void markNewFile(const QString &path);

// What a rollback journal holds, judged against the file beside it.
enum class JournalVerdict {
    Nothing, // SQLite would not take it in: empty, zeroed, no journal, or
             // the journal of a write across files that was committed
    Own,     // a write of this file that never finished: rolled back in place
    Foreign, // its page size or its image of page 1 does not fit the file
};
JournalVerdict judgeJournal(const QString &file, const QString &journal);

// What a write-ahead log holds: whether a transaction was committed into it,
// and its page size.
struct LogFacts {
    bool holdsCommit = false;
    quint32 pageSize = 0;
};
LogFacts readLog(const QString &log);

// A super-journal beside a file (named "<file>-mj…" by SQLite), which a
// commit across several files writes, and the journals it lists.
struct SuperJournal {
    QString path;
    QStringList journals;
};
QList<SuperJournal> superJournalsBeside(const QString &path);

// The super-journals beside the file that no journal they list still
// exists for: SQLite never removes them.
QStringList deadSuperJournals(const QString &path);

} // namespace qolva::db

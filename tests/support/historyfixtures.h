#pragma once
// Small project fixtures over the seven project tables, and file images that
// tell whether a database changed.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qolva::test {

// A project complete in its required fields, with a summary, a detail row of
// its type, one unit, `persons` persons and one intellectual-property item.
void addFullProject(const QString &dbPath, const QString &name, const QString &unit, const QString &year,
                    int persons = 2, bool basicTheory = false);

// The rows of a project table with the given year (all rows when year is
// null), every column but the row id, sorted: equal images mean equal rows.
QStringList tableImage(const QString &dbPath, const QString &table, const QString &year = QString());

// Every table's definition and rows: equal dumps mean equal content.
QString dumpOf(const QString &dbPath);
// The same of the file read as it stands (immutable), past the program's
// check of its own files: a file with a damaged index dumps too, and
// whatever lies beside the file plays no part.
QString dumpAlone(const QString &dbPath);

QByteArray fileBytes(const QString &path);
// A database file's bytes but the header fields that a copy of it made by
// the program gets anew: its change counter and its marks. Equal for a
// file and the program's copy of it.
QByteArray bytesButMarks(const QString &path);

// What lies beside a database file, sorted: its companions (journal,
// write-ahead log, super-journals, what was kept aside) and whatever a
// replacement of it left, in any letter case.
QStringList besideFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// A journal beside the file that SQLite must roll back before the file can
// be read (its header says so): a kill after a transaction's pages reached
// the database file leaves one.
bool hotJournal(const QString &dbPath);

// Plants a journal beside dbPath that SQLite would roll back into whatever
// file next opens under that name: taken from a transaction on a copy of it.
void plantHotJournal(const QString &dbPath);

// Plants the hot journal of another, smaller database with another page size
// beside dbPath (as a user copying folders by hand can leave one): rolled
// back into the file, it would truncate and damage it.
void plantForeignHotJournal(const QString &dbPath);

// Leaves the file as another program using it in write-ahead-log mode leaves
// it when its folder is copied meanwhile: the header says write-ahead log,
// and the statements' changes stand only in the "-wal" beside the file.
void leaveWriteAheadLog(const QString &dbPath, const QStringList &statements);

// Plants beside dbPath the write-ahead log that the statements leave on a
// copy of `from` (a database of another program when empty): a log of
// another file, which SQLite would replay all the same.
void plantOtherWriteAheadLog(const QString &dbPath, const QString &from, const QStringList &statements);

// Plants beside dbPath the hot journal of a killed writer of a copy of
// `from` (see plantHotJournal), whose image of page 1 carries dbPath's
// change counter: the counters alone cannot tell the two files apart.
// dbPath is not written; a copy of `from` ahead of it throws.
void plantOtherHotJournal(const QString &dbPath, const QString &from);

// A database file's change counter.
quint32 counterOf(const QString &dbPath);
// One more commit of a file of the program's data folder, changing no row:
// the program renews the marks on page 1 of such a file at every write.
void commitOnce(const QString &dbPath);
// Brings the file's change counter up to the given one.
void commitUpTo(const QString &dbPath, quint32 counter);

// The integrity check of the file alone, read as it stands (immutable):
// whatever lies beside it plays no part.
QString integrityAlone(const QString &dbPath);

// Bytes 18 and 19 of a database file's header: 1, 1 for a rollback journal,
// 2, 2 for a write-ahead log.
QByteArray journalModeBytes(const QString &dbPath);

// Plants a trigger that aborts every insert into the table.
void plantAbortTrigger(const QString &dbPath, const QString &table);

} // namespace qolva::test

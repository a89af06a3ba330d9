#pragma once
// The history database's yearly jobs over whole files and connections: the
// archive of the current year, loading a year from another file, clearing a
// year, the backup, the restore and the initialisation of the current-year
// database. No widget is involved; questions are asked by the callers.

#include <QString>
#include <QStringList>

#include <optional>

namespace qolva::db {
class Connection;
}

namespace qolva::exchange {

// True when the database's JCSJB holds at least one row. Throws DbError.
bool hasProjects(const QString &dbPath);

// Number of JCSJB rows of a year in a database. Throws DbError.
int yearCount(const QString &dbPath, const QString &year);

// The distinct non-Null years of a database's JCSJB, as the grouped query
// returns them. Throws DbError.
QStringList historyYears(const QString &dbPath);

// Stamps the year into DJ_RQ of every row of the seven project tables of the
// current-year database and appends all rows to the history database; with
// replace, the history rows of that year go first. One transaction over both
// files: on failure neither changes. Throws DbError naming the failed step.
void archiveYear(const QString &currentDb, const QString &historyDb, const QString &year, bool replace);

// Refuses an Access file: throws DbError with the layer's message naming it.
void refuseAccessFile(const QString &path);

// Checks the staging copy of a file from outside as a source of years (a
// database passing quick_check, plain tables, the seven project tables with
// their key columns and DJ_RQ, JCSJB with rows and none without a year) and
// answers its years; nothing when the file cannot serve. Throws DbError for an
// Access file.
std::optional<QStringList> stagedYears(const QString &stagingDb);

// Loads the rows of one year of the seven project tables, each table's rows
// chosen by its own DJ_RQ, from the staging copy into the history database;
// with replace, the history rows of that year go first. One transaction.
// Throws DbError naming the failed step.
void loadYear(const QString &stagingDb, const QString &historyDb, const QString &year, bool replace);

// Deletes a year from the seven project tables in one transaction. Throws DbError.
void clearYear(const QString &historyDb, const QString &year);

// Writes a consistent copy of the history database over target (temporary
// file and rename; an existing target stays until the copy is complete).
// Throws DbError.
void backupHistory(const QString &historyDb, const QString &target);

// True when a staged file can become the history database: a database passing
// quick_check, plain tables, the seven project tables with their columns and
// the fourteen code tables. Throws DbError for an Access file.
bool isRestorableFile(const QString &stagingDb);

// Replaces the history database by a copy of the staged file in rollback
// journal mode. Throws DbError; the history database is then unchanged.
void restoreHistory(const QString &stagingDb, const QString &historyDb);

// Replaces the current-year database by the blank one after checking that
// the blank file holds the project and code tables. Throws DbError naming the
// file; the current-year database is then unchanged.
void initialiseCurrentYear(const QString &blankDb, const QString &currentDb);

} // namespace qolva::exchange

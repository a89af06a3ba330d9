#pragma once
// Import of an exchange file into the current-year database: the chosen
// file is staged and checked before anything is written; its projects are
// appended, replace stored ones, or (for a file of several earlier years)
// one year of them becomes the new current-year database.

#include <QList>
#include <QString>
#include <QStringList>

namespace qolva::exchange {

// Copies the chosen file beside the staging file (db::stageCopy), where the
// import works from it and whence it takes the staging file's place once
// the import is done. A missing file, a permission failure and every other
// failure are reported; answers true when the copy is there.
bool stageImportFile(const QString &source);

// Checks the staging copy as a file from outside (SQLite, quick check, no
// triggers or views, the seven tables with their key, year and mark
// columns, every project named) and answers the distinct years of its main
// table in ascending order (a Null year as ""). Messages name sourceName
// (the file the user chose). Throws DbError.
QStringList validateStagedFile(const QString &staging, const QString &sourceName);

enum class ImportKind { Empty, CurrentYear, MultiYear };
// No year: empty; one year, or several with "当年": the current-year
// import; several without "当年": the multi-year import.
ImportKind classifyYears(const QStringList &years);

// An incoming main row whose name is already stored.
struct IncomingDuplicate {
    QString regNo; // XH_CGDJH
    QString award; // BZHU2
    QString name;  // MC_XMZ
    QString unit;  // MC_DW
};
// Throws DbError.
QList<IncomingDuplicate> findDuplicates(const QString &currentDb, const QString &staging);

// Appends every incoming row of the seven tables (columns matched by name,
// DC_BJ and DRSC_BJ 0) in one transaction. Throws DbError; nothing is
// appended then.
void appendImport(const QString &currentDb, const QString &staging);

// The user's decision on one listed duplicate.
struct ReplaceChoice {
    QString name;
    QString unit;
    bool replace = false; // ticked: the incoming project replaces the stored one of that name and unit
};
// In one transaction: the stored projects of the ticked keys are removed
// from the seven tables, the incoming projects of unticked keys dropped,
// and every other incoming row appended. Throws DbError; the current-year
// database is then unchanged.
void replaceImport(const QString &currentDb, const QString &staging, const QList<ReplaceChoice> &choices);

// Builds a copy of the blank current-year database holding the incoming
// rows of the seven tables whose own DJ_RQ is year, and puts it over the
// current-year database as a whole. Throws DbError; the current-year
// database is then unchanged.
void importYear(const QString &currentDb, const QString &blankDb, const QString &staging, const QString &year);

} // namespace qolva::exchange

#pragma once
// The exchange export: the projects highlighted in the main list (or every
// project) are marked, checked for their required fields, confirmed and
// written into a new exchange file; the marks are cleared however it ends.

#include "app/projectrecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QWidget;

namespace qolva::db {
class Connection;
}

namespace qolva::exchange {

// The 46 columns of JCSJB an exchange file receives.
const QStringList &exchangeMainColumns();

// The columns of a project table that an exchange file receives from a
// stored row: JCSJB its 46, XMJJ name, unit, year and summary, the other
// five tables every column.
QStringList exchangeColumns(const QString &table);

// Writes a copy of the blank exchange file to target holding, for each of
// the seven project tables, the rows of sourceDb that satisfy condition (a
// fixed SQL condition with '?' placeholders for binds, applied to each
// table). One transaction; beforeReplace, when given, runs once it is
// committed, before the new file takes the target's place; the target is
// replaced only when everything succeeded. Throws DbError (diskFull() on a
// full disk); the target is then unchanged.
void writeExchangeFile(const QString &sourceDb, const QString &condition, const QVariantList &binds,
                       const QString &target, const std::function<void()> &beforeReplace = {});

// Clears every DC_BJ mark of the seven project tables.
void clearAllExportMarks(db::Connection &conn);

// Clears, in one transaction, the DC_BJ marks of the seven tables of the
// current-year database that a job which did not end left. Marks there
// belong only to the export or numbering that is running; a job that marks
// other tables marks the main table with them and clears them all at once,
// so a main table without marks means that no job left any.
// Throws DbError.
void clearLeftoverMarks(const QString &currentDb);

// Marks the projects with DC_BJ in the seven tables (every project when all
// is set) after clearing every mark, in one transaction. Answers the number
// of main rows that count for the confirmation: every stored main row when
// all is set, else the number of keys given.
int markForExport(db::Connection &conn, const QList<ProjectKey> &keys, bool all);

enum class ExportCommand { Menu, Popup };

// The whole export command over the current-year database: mark, check,
// confirm, choose the target, write, unmark. incomplete receives the
// required-field check's verdict. Reports every outcome itself.
void runExchangeExport(const QString &currentDb, ExportCommand command, const QList<ProjectKey> &highlighted,
                       bool selectAll, bool &incomplete, QWidget *parent = nullptr);

// Shows the outcome of a failed export: the full-disk notice when
// diskFullText is given and the disk is full, otherwise what failed.
void reportExportFailure(const std::exception &e, const QString &diskFullText);

namespace testing {
// Called on the writing connection after the new file is attached as "dc"
// (a test may limit its size there).
void setWriteHook(std::function<void(db::Connection &)> hook);
} // namespace testing

} // namespace qolva::exchange

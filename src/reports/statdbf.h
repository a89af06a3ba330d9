#pragma once
// The national statistics data file: a dBase III table, text in GBK, whose
// rows are the rows of both statistics forms.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace qolva::db {
class Connection;
}

namespace qolva::reports {

// The file's fields, in order: the row code BH, the total HJ and the six
// unit-nature columns.
QStringList statisticsDbfFields();

// One form row: the values in the order of statisticsDbfFields().
using StatRow = QVariantList;

// The rows of the scratch table `temp`, in stored order.
std::vector<StatRow> readFormRows(db::Connection &conn);

// Both forms' rows from the current-year database, form 1 first. The scratch
// table is made inside a transaction that is rolled back, so the database is
// left as it was. Throws db::DbError.
std::vector<StatRow> nationalStatisticsRows(db::Connection &conn);

// Writes a fresh dBase III file (code page 936) holding the rows. The target
// is replaced only when the whole file has been written. Throws db::DbError.
void writeStatisticsDbf(const QString &target, const std::vector<StatRow> &rows);

} // namespace qolva::reports

#pragma once
// The table definitions that the blank files are generated from, available at
// run time: scratch tables are created from them and column lists are taken
// from them, so a column is named once.

#include <QString>
#include <QStringList>

namespace qolva::schema {

// The CREATE TABLE statement of a table of the blank files, with the table
// renamed to newName (and placed in the attached database alias when given).
// Throws std::invalid_argument for a table that is not defined.
QString createTableSql(const QString &table, const QString &newName = {}, const QString &alias = {});

// The columns of a table in their defined order.
QStringList columnsOf(const QString &table);

// The seven project tables, in the order they are deleted, exported and imported.
const QStringList &projectTables();

// The fourteen code tables, DJCG_CODE_ZD_01 … DJCG_CODE_ZD_14.
const QStringList &codeTables();

// The key columns of a project table: name and applying unit.
QPair<QString, QString> keyColumns(const QString &table);

} // namespace qolva::schema

#pragma once
// Choice lists filled from the code tables.

#include <QString>
#include <QStringList>

#include "platform/db/database.h"

class QComboBox;

namespace qolva {

// The display texts of a code table ordered by code. The table name must be
// one of DJCG_CODE_ZD_01 … DJCG_CODE_ZD_14. Throws DbError. open: how the
// file is opened; the first list of a run adds OpenFlags::BesideCheck.
QStringList codeTexts(const QString &dbPath, const QString &table, db::OpenFlags open = db::OpenFlags::ReadOnly);

// Appends the display texts of a code table to the box (not cleared first).
void FillComboFromCode(QComboBox *box, const QString &table, db::OpenFlags open = db::OpenFlags::ReadOnly);

// The evaluation modes that apply to an achievement type.
QStringList evalModesFor(const QStringList &all, const QString &category);
// Clears the box and fills it with the code table's entries for the type.
void FillEvalCombo(QComboBox *box, const QString &table, const QString &category);

// True for the names DJCG_CODE_ZD_01 … DJCG_CODE_ZD_14.
bool isCodeTableName(const QString &table);

} // namespace qolva

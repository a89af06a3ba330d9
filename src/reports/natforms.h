#pragma once
// The two national statistics forms: the scratch table `temp` in the
// current-year database, made from the form templates and filled by unit
// nature.

#include <QString>
#include <QStringList>

namespace qolva::db {
class Connection;
}

namespace qolva::reports {

// The refusal of a sum that cannot be represented.
inline const QString kSumOutOfRangeText = QStringLiteral("统计数值超出了可以表示的范围，没有生成任何文件。");

// The six unit natures in column order (code table 02 by ID).
QStringList UnitNatures(db::Connection &conn);

// Make `temp` from DJ_GFKJB1 / DJ_GFKJB2 and fill its rows. `temp` must not
// exist; the caller drops it when done. Throws db::DbError.
void BuildNationalTable1(db::Connection &conn);
void BuildNationalTable2(db::Connection &conn);

} // namespace qolva::reports

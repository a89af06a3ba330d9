#include "reports/stattables.h"

#include "platform/doc/document.h"
#include "reports/stattally.h"

#include <initializer_list>

namespace qolva::reports {

namespace {

// A block of tally rows and where it lands in the document.
struct Block {
    int firstRow;
    int lastRow;
    int table;
    int rowShift;      // document row = tally row + rowShift
    int columnShift;   // document column = tally column + columnShift
};

void writeBlocks(doc::Document &d, const StatTable &t, std::initializer_list<Block> blocks)
{
    for (const Block &b : blocks) {
        doc::Table &table = d.table(b.table);
        for (int row = b.firstRow; row <= b.lastRow; ++row)
            for (int c = 1; c <= 7; ++c)
                table.cell(row + b.rowShift, c + b.columnShift).setText(statCellText(t.at(row, c)));
    }
}

} // namespace

QString statCellText(double value)
{
    if (value == 0)
        return QStringLiteral("0");   // also a negative zero
    return QString::number(value, 'g', 15);
}

void writeAchievementTables(doc::Document &d, const StatTable &t)
{
    writeBlocks(d, t, {{1, 23, 1, 3, 3}, {25, 59, 2, -21, 3}, {60, 68, 3, -56, 3}, {69, 85, 3, -56, 4}});
}

void writeAppliedTables(doc::Document &d, const StatTable &t)
{
    writeBlocks(d, t, {{1, 23, 1, 3, 3}, {24, 43, 2, -20, 3}, {44, 69, 3, -40, 3}});
}

} // namespace qolva::reports

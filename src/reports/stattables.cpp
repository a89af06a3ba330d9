#include "reports/stattables.h"

#include "platform/doc/document.h"
#include "reports/stattally.h"

#include <cmath>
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
    if (!std::isfinite(value))
        return QString::number(value);
    // Plain digits, never an exponent: whole values as they are, others
    // with at most 15 significant digits.
    if (value == std::trunc(value))
        return QString::number(value, 'f', 0);
    const int before = std::abs(value) < 1 ? 1 : int(std::floor(std::log10(std::abs(value)))) + 1;
    QString text = QString::number(value, 'f', qMax(0, 15 - before));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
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

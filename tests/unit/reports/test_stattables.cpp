/*
 * Checks how a statistic value becomes cell text and where tally values land in Word tables.
 * tablesXml builds bare tables of chosen sizes, and test::writeDocx wraps them into a document.
 * writeAchievementTables or writeAppliedTables then map StatTable rows and columns onto cells
 * spread over three tables.
 */
#include <gtest/gtest.h>

#include "../doc/docfixtures.h"
#include "platform/doc/document.h"
#include "reports/stattables.h"
#include "reports/stattally.h"

#include <QTemporaryDir>

using namespace qolva;

namespace {

// Three tables of the given rows and columns, every cell empty.
QByteArray tablesXml(std::initializer_list<std::pair<int, int>> shapes)
{
    QByteArray xml;
    for (const auto &[rows, columns] : shapes) {
        xml += "<w:tbl>";
        for (int r = 0; r < rows; ++r) {
            xml += "<w:tr>";
            for (int c = 0; c < columns; ++c)
                xml += "<w:tc><w:p/></w:tc>";
            xml += "</w:tr>";
        }
        // An empty paragraph after each table keeps it apart from the next table.
        xml += "</w:tbl><w:p/>";
    }
    return xml;
}

} // namespace

TEST(StatTables, CellText)
{
    // -0.0 must print as 0 with no sign. 0.1 + 0.2 must print as 0.3 rather than with every binary
    // digit.
    const std::pair<double, const char *> cases[] = {
        {0, "0"}, {-0.0, "0"}, {7, "7"}, {-3, "-3"}, {12.5, "12.5"}, {1234567, "1234567"}, {0.1 + 0.2, "0.3"},
        // sums beyond 32 bits and from 1e15 on stay in plain digits
        {7000000000.0, "7000000000"}, {1e15, "1000000000000000"}, {-2.5e16, "-25000000000000000"},
        {1234567890123.5, "1234567890123.5"}};
    for (const auto &[v, text] : cases)
        EXPECT_EQ(reports::statCellText(v), QString::fromLatin1(text)) << v;
}

TEST(StatTables, CellMaps)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.docx"));
    // The sizes match the cells the achievement map writes into: 26x10, 38x10 and 29x11.
    test::writeDocx(path, tablesXml({{26, 10}, {38, 10}, {29, 11}}));
    reports::StatTable t;
    // Row 1, column 1 lands at (4,4) and row 23, column 7 at (26,10), so table 1 is offset by
    // three rows and three columns. Row 25 starts table 2 at its fourth row.
    t.add(1, 1, 5);
    t.add(23, 7, 2);
    t.add(25, 2, 3);
    t.add(60, 3, 12.5);
    t.add(85, 7, 9);
    doc::Document d = doc::Document::open(path);
    reports::writeAchievementTables(d, t);
    EXPECT_EQ(d.table(1).cell(4, 4).text(), QStringLiteral("5"));
    EXPECT_EQ(d.table(1).cell(26, 10).text(), QStringLiteral("2"));
    // A mapped cell that was never added to is written as 0.
    EXPECT_EQ(d.table(1).cell(5, 5).text(), QStringLiteral("0"));
    EXPECT_EQ(d.table(1).cell(3, 4).text(), QString());   // headings untouched
    EXPECT_EQ(d.table(1).cell(4, 3).text(), QString());
    EXPECT_EQ(d.table(2).cell(4, 5).text(), QStringLiteral("3"));
    // Row 60 opens table 3 with the usual three-column offset, while row 85 sits one column
    // further right, at column 11.
    EXPECT_EQ(d.table(3).cell(4, 6).text(), QStringLiteral("12.5"));
    EXPECT_EQ(d.table(3).cell(29, 11).text(), QStringLiteral("9"));
    EXPECT_EQ(d.table(3).cell(13, 4).text(), QString());   // members start a column further right

    const QString applied = dir.filePath(QStringLiteral("b.docx"));
    test::writeDocx(applied, tablesXml({{26, 10}, {23, 10}, {29, 10}}));
    reports::StatTable u;
    u.add(24, 1, 4);
    // In the applied map row 24 opens table 2 at (4,4), and row 69 ends table 3 at (29,10).
    u.add(69, 7, -2);
    doc::Document e = doc::Document::open(applied);
    reports::writeAppliedTables(e, u);
    EXPECT_EQ(e.table(2).cell(4, 4).text(), QStringLiteral("4"));
    EXPECT_EQ(e.table(3).cell(29, 10).text(), QStringLiteral("-2"));
    // Cells never added to still read 0, here the last cell of table 1.
    EXPECT_EQ(e.table(1).cell(26, 10).text(), QStringLiteral("0"));
}

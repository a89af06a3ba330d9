/*
 * Checks the custom report from captions to a Word table. GetFieldName and chosenFields turn
 * captions into catalogue columns. readReportRows then reads those columns from JCSJB, optionally
 * under a condition with bound values. writeReportDocument writes the rows into a table built from
 * the program folder's template, which the test opens again and inspects cell by cell.
 */
#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "reports/customreport.h"

#include <QTemporaryDir>

using namespace qolva;
using namespace qolva::reports;

namespace {

// Each pair is a caption and the column it should map to. Surrounding spaces around a caption are
// expected to be ignored. A trailing tab, half-width brackets or an empty caption are expected to
// give an empty name.
const char *const kCases[][2] = {
    {"成果登记号", "XH_CGDJH"}, {"项目名称", "MC_XMZ"},   {"  主管单位（部门）  ", "ZG_BM"},
    {"年度", "DJ_RQ"},          {"技术评价方式", "JS_PJ"}, {"所属高新技术类别", "JS_LB"},
    {"项目名称\t", ""},         {"主管单位(部门)", ""},    {"", ""},
};

} // namespace

TEST(CustomReport, FieldNamesComeFromTheCatalogue)
{
    // The catalogue size is pinned at 23 because the document check below expects 24 cells per
    // row: one serial column and one column per field.
    ASSERT_EQ(reportFieldCatalog().size(), 23);
    for (const auto &c : kCases)
        EXPECT_EQ(GetFieldName(QString::fromUtf8(c[0])), QString::fromLatin1(c[1])) << c[0];
    // A caption the catalogue does not know takes no column.
    const QList<ReportField> fields = chosenFields({QStringLiteral("年度"), QStringLiteral("别的"), QStringLiteral("项目名称")});
    // Known captions keep the order they were asked in, so 年度 comes out before 项目名称 and the
    // unknown caption between them leaves no gap.
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0].column, QStringLiteral("DJ_RQ"));
    EXPECT_EQ(fields[1].column, QStringLiteral("MC_XMZ"));
}

// Values come as stored: amounts beyond 32 bits in plain digits, long and
// odd texts whole, Null as an empty text; the condition's values are bound.
TEST(CustomReport, RowsAsStoredUnderTheBoundCondition)
{
    // The folder stays alive for the whole test because the template path further down is taken
    // from it.
    test::ProgramFolder folder;
    // Ten thousand copies of one character, long enough to show that a text is neither cut on
    // reading nor cut on writing.
    const QString longText(10000, QChar(0x6587));
    {
        // The block closes this connection before the report functions open their own from
        // gConnString.
        db::Connection c(gConnString);
        const QString sql = QStringLiteral("INSERT INTO JCSJB (MC_XMZ,MC_DW,DJ_RQ,XM_ZTZ,XM_CK,DWS) VALUES (?,?,?,?,?,?)");
        c.exec(sql, {QStringLiteral("O'Neil's 项目"), QStringLiteral("甲所"), QStringLiteral("当年"),
                     QStringLiteral("98765432109"), QVariant(), longText});
        c.exec(sql, {QStringLiteral("50%_\\项目"), QStringLiteral("乙所"), QStringLiteral("当年"), QStringLiteral("12.5"),
                     QStringLiteral("0"), QStringLiteral("a\tb\nc")});
        // The third project's DJ_RQ differs from the other two, so only the unconditioned reads
        // return it.
        c.exec(sql, {QStringLiteral("别的"), QStringLiteral("丙所"), QStringLiteral("2019"), QVariant(), QVariant(), QVariant()});
    }
    const QList<ReportField> fields =
        chosenFields({QStringLiteral("项目名称"), QStringLiteral("项目总投资"), QStringLiteral("出口创汇"),
                      QStringLiteral("主要完成单位")});
    // The condition text holds a placeholder and its value goes in the bind list, so two of the
    // three rows match.
    const auto rows = readReportRows(gConnString, fields, QStringLiteral(" where DJ_RQ=? "), {QStringLiteral("当年")});
    ASSERT_EQ(rows.size(), 2u);
    // The Null XM_CK is expected as an empty QString, and the 11-digit amount keeps every digit.
    EXPECT_EQ(rows[0], QStringList({QStringLiteral("O'Neil's 项目"), QStringLiteral("98765432109"), QString(), longText}));
    EXPECT_EQ(rows[1], QStringList({QStringLiteral("50%_\\项目"), QStringLiteral("12.5"), QStringLiteral("0"),
                                    QStringLiteral("a\tb\nc")}));
    EXPECT_EQ(readReportRows(gConnString, fields, QString(), {}).size(), 3u);
    // The quoted value is bound as data, so it matches no project name instead of widening the
    // query.
    EXPECT_TRUE(readReportRows(gConnString, fields, QStringLiteral(" where MC_XMZ=?"), {QStringLiteral("x' OR '1'='1")}).empty());

    // Every field at once: one serial column and 23 value columns.
    QList<ReportField> all = reportFieldCatalog();
    const auto allRows = readReportRows(gConnString, all, QString(), {});
    ASSERT_EQ(allRows.size(), 3u);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("r.docx"));
    writeReportDocument(folder.path(QStringLiteral("templete/bbSAMPLE.docx")), out, all, allRows);
    doc::Document d = doc::Document::open(out);
    EXPECT_FALSE(d.isTemplate());
    doc::Table &t = d.table(1);
    // Row 1 is a single cell, row 2 holds the 24 headings, and rows 3 to 5 hold the three projects
    // in insertion order.
    ASSERT_EQ(t.rowCount(), 5);
    EXPECT_EQ(t.cellCount(1), 1);
    for (int r = 2; r <= 5; ++r)
        EXPECT_EQ(t.cellCount(r), 24) << r;
    EXPECT_EQ(t.cell(2, 24).text(), QStringLiteral("技术评价方式"));
    // Column 9 holds DWS, so the first project's long text appears there, and the second project's
    // tab and newline survive in row 4.
    EXPECT_EQ(t.cell(3, 9).text(), longText);
    EXPECT_EQ(t.cell(4, 1).text(), QStringLiteral("2"));
    EXPECT_EQ(t.cell(4, 9).text(), QStringLiteral("a\tb\nc"));
}

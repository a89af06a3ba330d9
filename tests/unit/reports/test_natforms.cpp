/*
 * Checks BuildNationalTable1 and BuildNationalTable2. Each build fills a table named temp with one
 * row per form code, holding a total HJ and six unit-nature columns. Each test inserts projects
 * into JCSJB through project(), runs a build, and reads temp back with formRows into a map keyed
 * by code. A test that runs both builds drops temp between them, because each build writes that
 * same table.
 */
#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/globals.h"
#include "platform/db/database.h"
#include "reports/natforms.h"

#include <QSqlQuery>
#include <QVariant>

#include <map>

using namespace qolva;

namespace {

using Values = std::array<long long, 7>;   // HJ and the six natures

// Reads every temp row into a map from its BH code to the seven amounts as whole numbers. If a
// code repeats, the later row replaces the earlier one.
std::map<QString, Values> formRows(db::Connection &c)
{
    std::map<QString, Values> rows;
    QSqlQuery q = c.exec(QStringLiteral("SELECT BH, HJ, DLKYJG, DZYX, QY, KYZZQY, YLJG, QT FROM main.\"temp\""));
    while (q.next()) {
        Values v{};
        for (int i = 0; i < 7; ++i)
            v[size_t(i)] = q.value(i + 1).toLongLong();
        rows[q.value(0).toString()] = v;
    }
    return rows;
}

// Inserts a JCSJB row with the given name, a fixed unit and the given nature, plus any extra
// column/value pairs. Column names are spliced into the SQL, while every value is bound.
void project(db::Connection &c, const char *name, const char *nature, std::initializer_list<std::pair<const char *, QVariant>> more)
{
    QString cols = QStringLiteral("MC_XMZ, MC_DW, XZ_DW"), marks = QStringLiteral("?,?,?");
    QVariantList binds{QString::fromUtf8(name), QStringLiteral("单位"), QString::fromUtf8(nature)};
    for (const auto &[col, value] : more) {
        cols += QStringLiteral(", ") + QLatin1String(col);
        marks += QStringLiteral(",?");
        binds << value;
    }
    c.exec(QStringLiteral("INSERT INTO JCSJB (%1) VALUES (%2)").arg(cols, marks), binds);
}

} // namespace

TEST(NationalForms, EmptyProjectTableWritesZeros)
{
    test::ProgramFolder folder;
    db::Connection c(gConnString);
    // With no projects the build still has to produce all 21 form rows, each one all zero.
    reports::BuildNationalTable1(c);
    const auto rows = formRows(c);
    EXPECT_EQ(rows.size(), 21u);
    for (const auto &[code, v] : rows)
        EXPECT_EQ(v, Values{}) << code.toStdString();
    // The stored template rows in DJ_GFKJB1 must keep a zero total; the build writes its figures
    // to temp only.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM DJ_GFKJB1 WHERE HJ <> 0")).toInt(), 0);
}

TEST(NationalForms, FormOneByNature)
{
    test::ProgramFolder folder;
    db::Connection c(gConnString);
    // The six natures match the six nature columns of the form.
    const QStringList natures = reports::UnitNatures(c);
    ASSERT_EQ(natures.size(), 6);
    // Only project 一 gets the first evaluation and type codes, and the CJB011 and ClB01 rows are
    // expected to count it alone.
    const QString evaluation = c.scalar(QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_10 ORDER BY ID")).toString();
    const QString type = c.scalar(QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_01 ORDER BY ID")).toString();
    project(c, "一", "独立科研机构", {{"XM_ZTZ", 2.5}, {"RW_LY", QStringLiteral("国家计划")}, {"JS_PJ", evaluation}, {"CG_LX", type}});
    project(c, "二", "大专院校", {{"XM_ZTZ", 3.5}, {"RW_LY", QStringLiteral("国家计划")}});
    // A nature outside the list still counts in CJB01's total, which is 3 against 1 and 1 in the
    // nature columns. Its 100, however, appears in neither CTZ01 nor CLY01.
    project(c, "三", "无此性质", {{"XM_ZTZ", 100}, {"RW_LY", QStringLiteral("国家计划")}});
    reports::BuildNationalTable1(c);
    const auto rows = formRows(c);
    EXPECT_EQ(rows.at(QStringLiteral("CJB01")), (Values{3, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(rows.at(QStringLiteral("CJB011")), (Values{1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rows.at(QStringLiteral("ClB01")), (Values{1, 1, 0, 0, 0, 0, 0}));
    // The nature columns show 2.5 as 2 and 3.5 as 4, and HJ holds their sum of 6.
    EXPECT_EQ(rows.at(QStringLiteral("CTZ01")), (Values{6, 2, 4, 0, 0, 0, 0}));
    EXPECT_EQ(rows.at(QStringLiteral("CTZ011")), (Values{6, 2, 4, 0, 0, 0, 0}));
    EXPECT_EQ(rows.at(QStringLiteral("CLY01")), (Values{2, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(rows.at(QStringLiteral("CLY02")), Values{});
}

TEST(NationalForms, FormTwoFlagsAndAmounts)
{
    test::ProgramFolder folder;
    db::Connection c(gConnString);
    // The CHECK flags and the text amounts decide which rows of form two count project 一.
    project(c, "一", "企业", {{"CHECK1_0", 1}, {"CHECK1_10", 1}, {"CHECK2_3", 1}, {"XM_NZZ", QStringLiteral("5")}});
    project(c, "二", "其他", {{"XM_NJY", QStringLiteral("0")}, {"YY_QK", QStringLiteral("未应用")}});
    reports::BuildNationalTable2(c);
    const auto rows = formRows(c);
    // A missing code gives a vector starting with -1, so the comparison fails cleanly instead of
    // at() throwing.
    const auto at = [&](const char *code) {
        const auto it = rows.find(QString::fromLatin1(code));
        return it == rows.end() ? Values{-1} : it->second;
    };
    EXPECT_EQ(at("CSS01"), (Values{1, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(at("CSS011"), (Values{1, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(at("CSS02"), Values{});
    EXPECT_EQ(at("CYY025"), (Values{1, 0, 0, 1, 0, 0, 0}));
    // CHY14 counts both projects: 一 under the enterprise column and 二 under the last column, for
    // 其他.
    EXPECT_EQ(at("CHY14"), (Values{2, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(at("CJD01"), (Values{1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(at("CXY01"), (Values{1, 0, 0, 1, 0, 0, 0}));
}

// Amounts are read as the tallies read them: "1,5" is no number and counts
// as 0 in the sums and in the test for a positive amount.
TEST(NationalForms, AmountsReadLikeTheTallies)
{
    test::ProgramFolder folder;
    db::Connection c(gConnString);
    // Only 二's "2.5" reads as a number for XM_ZTZ, so CTZ01 expects 2 in HJ and in the enterprise
    // column. "1,5" and "abc" both add 0.
    project(c, "一", "企业", {{"XM_ZTZ", QStringLiteral("1,5")}, {"XM_NZZ", QStringLiteral("1,5")}});
    project(c, "二", "企业", {{"XM_ZTZ", QStringLiteral("2.5")}, {"XM_CK", QStringLiteral(" 3")}});
    project(c, "三", "企业", {{"XM_ZTZ", QStringLiteral("abc")}, {"XM_ZLS", QStringLiteral("-1")}});
    reports::BuildNationalTable1(c);
    EXPECT_EQ(formRows(c).at(QStringLiteral("CTZ01")), (Values{2, 0, 0, 2, 0, 0, 0}));
    // Drops temp so that the second build starts from nothing.
    c.exec(QStringLiteral("DROP TABLE main.\"temp\""));
    reports::BuildNationalTable2(c);
    const auto rows = formRows(c);
    EXPECT_EQ(rows.at(QStringLiteral("CXY01")), (Values{1, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(rows.at(QStringLiteral("CXY02")), (Values{2, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(rows.at(QStringLiteral("CXY04")), (Values{3, 0, 0, 3, 0, 0, 0}));
}

// A template row coded in capitals is filled by the code built in lower case.
TEST(NationalForms, RowCodesMatchWithoutRegardToCase)
{
    test::ProgramFolder folder;
    db::Connection c(gConnString);
    // Recodes the template row so that its code differs only in case from the code the build
    // produces.
    c.exec(QStringLiteral("UPDATE DJ_GFKJB1 SET BH = 'CLB01' WHERE BH = 'ClB01'"));
    ASSERT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM DJ_GFKJB1 WHERE BH = 'CLB01'")).toInt(), 1);
    const QString type = c.scalar(QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_01 ORDER BY ID")).toString();
    project(c, "一", "企业", {{"CG_LX", type}});
    reports::BuildNationalTable1(c);
    EXPECT_EQ(formRows(c).at(QStringLiteral("CLB01")), (Values{1, 0, 0, 1, 0, 0, 0}));
}

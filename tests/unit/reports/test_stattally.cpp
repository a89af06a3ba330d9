/*
 * Checks the three tally functions that count projects into a StatTable, together with
 * natureColumns and roundedCount. Fixture gives each test a program folder and a fixed today,
 * inserts projects through test::insertProject, and inserts detail, member and property rows
 * through insertRow. Each tally reads through the connection it is given and adds into the table
 * it is passed. Results are compared on columns 1 to 7: column 1 is the total and columns 2 to 7
 * hold the unit natures.
 */
#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "reports/stattally.h"

#include <QDate>
#include <QStringList>

#include <initializer_list>
#include <utility>

using namespace qolva;
using reports::StatTable;

namespace {

using Fields = std::initializer_list<std::pair<const char *, const char *>>;

// Builds an INSERT from name/value pairs. A null value pointer binds SQL Null, and the table and
// column names are spliced in as given.
void insertRow(db::Connection &c, const char *table, Fields fields)
{
    QStringList names, marks;
    QVariantList binds;
    for (const auto &[name, value] : fields) {
        names << QString::fromLatin1(name);
        marks << QStringLiteral("?");
        binds << (value ? QVariant(QString::fromUtf8(value)) : QVariant());
    }
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(QLatin1String(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
           binds);
}

struct Fixture {
    test::ProgramFolder folder;
    // Fixing today makes the age rows depend on a known year. The destructor clears the fixed date
    // with a null date.
    Fixture() { setFixedToday(QDate(2026, 6, 1)); }
    ~Fixture() { setFixedToday(QDate()); }

    void project(const char *name, const char *unit, const char *type)
    {
        test::insertProject(gConnString, QString::fromUtf8(name), QString::fromUtf8(unit), QString::fromUtf8(type));
    }
    // Each call opens its own short-lived connection, so nothing stays open while a tally runs.
    void row(const char *table, Fields fields)
    {
        db::Connection c(gConnString);
        insertRow(c, table, fields);
    }
    // A fresh table per run means the result holds only that one tally's counts.
    StatTable run(void (*tally)(db::Connection &, StatTable &))
    {
        StatTable t;
        db::Connection c(gConnString);
        tally(c, t);
        return t;
    }
};

// Columns 1-7 of one row.
std::array<double, 7> columnsOf(const StatTable &t, int row)
{
    std::array<double, 7> v{};
    for (int c = 1; c <= 7; ++c)
        v[size_t(c - 1)] = t.at(row, c);
    return v;
}

using Cols = std::array<double, 7>;

struct RowExpect {
    int row;
    Cols cols;
};

// Only the listed rows are checked, and each failure reports its row number.
void expectRows(const StatTable &t, std::initializer_list<RowExpect> expected)
{
    for (const RowExpect &e : expected)
        EXPECT_EQ(columnsOf(t, e.row), e.cols) << "row " << e.row;
}

} // namespace

TEST(StatTally, NatureColumns)
{
    struct Case {
        const char *nature;
        const char *sub;
        std::vector<int> columns;
    } cases[] = {
        {"独立科研机构", "科研机构转制型企业", {2}},
        {"大专院校", "", {3}},
        {"企业", "科研机构转制型企业", {4, 5}},
        {"企业", "非科研机构转制型企业", {4}},
        {"企业", "", {4}},
        {"医疗机构", "", {6}},
        {"其他", "", {7}},
        {"企业 ", "科研机构转制型企业", {}},
        {"科研机构转制型企业", "", {}},
        {"", "", {}},
    };
    for (const Case &c : cases) {
        // natureColumns returns a fixed array plus a count, and only the first count entries are
        // compared. A converted enterprise counts in columns 4 and 5. The sub-type alone, or a
        // nature with a trailing space, gives no column.
        const auto n = reports::natureColumns(QString::fromUtf8(c.nature), QString::fromUtf8(c.sub));
        std::vector<int> got(n.columns.begin(), n.columns.begin() + n.count);
        EXPECT_EQ(got, c.columns) << c.nature << "/" << c.sub;
    }
}

TEST(StatTally, RoundedCountTakesHalvesToEven)
{
    // Halves go to the even neighbour, so 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes -2. Empty
    // or non-numeric text gives 0.
    const std::pair<const char *, long long> cases[] = {{"2.5", 2}, {"3.5", 4}, {"12.5", 12}, {"13.5", 14},
                                                        {"-2.5", -2}, {"", 0}, {"abc", 0}, {"7", 7}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(reports::roundedCount(QString::fromUtf8(text)), expected) << text;
}

TEST(StatTally, BasicTheoryProjects)
{
    Fixture f;
    // First: enterprise converted from a research institute, two members.
    f.project("甲'项目", "单位A", "基础理论");
    // The quote in 甲'项目 shows that names reach the query as data.
    f.row("zDetailInfo1", {{"MC_XMZ", "甲'项目"}, {"MC_DW", "单位A"}, {"pingjiafangshi", "定型"},
                           {"guanjianci1", "3"}, {"guanjianci2", "2"}, {"famingzhuanlishu", "2.5"},
                           {"chengguoleixing", "基础理论"}, {"ketilaiyuan1", "国家科技计划"},
                           {"ketilaiyuan2", "星火计划"}, {"jingfeitouruzongji", "12.5"},
                           {"danweishuxing1", "企业"}, {"danweishuxing3", "科研机构转制型企业"}});
    // A second detail record of the same project never counts.
    f.row("zDetailInfo1", {{"MC_XMZ", "甲'项目"}, {"MC_DW", "单位A"}, {"pingjiafangshi", "鉴定"},
                           {"danweishuxing1", "大专院校"}});
    // Row 17 expects 2 for 甲, so the member filed under 单位B is expected to be left out.
    f.row("zGroupMember", {{"xiangmumingcheng", "甲'项目"}, {"shenqingdanweimingcheng", "单位A"},
                           {"education", "本科"}, {"birthdate", "1991.01.01"}, {"jishuzhicheng", "中科院院士"}});
    f.row("zGroupMember", {{"xiangmumingcheng", "甲'项目"}, {"shenqingdanweimingcheng", "单位A"},
                           {"education", "博士研究生"}, {"birthdate", "1990.05.05"}, {"jishuzhicheng", "正高"}});
    // A member of another unit's project of the same name.
    f.row("zGroupMember", {{"xiangmumingcheng", "甲'项目"}, {"shenqingdanweimingcheng", "单位B"},
                           {"education", "本科"}, {"birthdate", "1990"}});
    // Second: no detail record.
    f.project("乙项目", "单位A", "软科学");
    // Third: soft science at a university, topic source outside the national plans.
    f.project("丙项目", "单位A", "软科学");
    // 丙 is a university project, so its counts land in column 3. Its 部门计划 source keeps it out of
    // row 28, which counts 甲's 国家科技计划. Row 35 also expects 甲 alone, although both projects name
    // 星火计划.
    f.row("zDetailInfo1", {{"MC_XMZ", "丙项目"}, {"MC_DW", "单位A"}, {"pingjiafangshi", "标准审查"},
                           {"ketilaiyuan1", "部门计划"}, {"ketilaiyuan2", "星火计划"},
                           {"chengguoleixing", "软科学"}, {"danweishuxing1", "大专院校"}});
    // A birth year after the fixed year is expected in row 79, under 丙's university column.
    f.row("zGroupMember", {{"xiangmumingcheng", "丙项目"}, {"shenqingdanweimingcheng", "单位A"},
                           {"birthdate", "2030"}, {"education", "其他 "}});
    // Not selected: applied technology.
    f.project("丁项目", "单位A", "应用技术");
    f.row("zDetailInfo1", {{"MC_XMZ", "丁项目"}, {"MC_DW", "单位A"}, {"danweishuxing1", "其他"}});

    // 乙 has no detail record and 丁 is applied technology, so row 1 expects only 甲, in columns 4
    // and 5, and 丙, in column 3.
    const StatTable t = f.run(reports::TallyBasicTheoryProjects);
    expectRows(t, {
        {1, {2, 0, 1, 1, 1, 0, 0}},
        {2, {0, 0, 0, 0, 0, 0, 0}},
        {3, {1, 0, 0, 1, 1, 0, 0}},
        {9, {1, 0, 1, 0, 0, 0, 0}},
        {11, {5, 0, 0, 5, 5, 0, 0}},
        {12, {2, 0, 0, 2, 2, 0, 0}},
        {17, {2, 0, 0, 2, 2, 0, 0}},
        {26, {1, 0, 0, 1, 1, 0, 0}},
        {27, {1, 0, 1, 0, 0, 0, 0}},
        {28, {1, 0, 0, 1, 1, 0, 0}},
        {35, {1, 0, 0, 1, 1, 0, 0}},
        {51, {1, 0, 1, 0, 0, 0, 0}},
        {60, {12.5, 0, 0, 12.5, 12.5, 0, 0}},
        {69, {1, 0, 0, 1, 1, 0, 0}},
        {71, {1, 0, 0, 1, 1, 0, 0}},
        {74, {0, 0, 0, 0, 0, 0, 0}},
        {75, {1, 0, 0, 1, 1, 0, 0}},   // 35
        {76, {1, 0, 0, 1, 1, 0, 0}},   // 36
        {79, {1, 0, 1, 0, 0, 0, 0}},   // born after this year
        {80, {1, 0, 0, 1, 1, 0, 0}},
        {81, {1, 0, 0, 1, 1, 0, 0}},
    });
    // These rows must stay all zero for this data, so a count placed in the wrong row shows up
    // here.
    for (int row : {4, 6, 10, 18, 23, 24})
        EXPECT_EQ(columnsOf(t, row), Cols{}) << "row " << row;
}

TEST(StatTally, AppliedTechProjectsAddItemsAndStandards)
{
    Fixture f;
    f.project("应用甲", "单位A", "应用技术");
    // Rows 19 to 23 take the five amounts from danweiwangzhi to danweilianxiren (1, 2, 0, 3, 4),
    // and row 18 holds their sum of 10. yishoulishu 3 and yishouquanshu 2 give row 11's 5.
    f.row("zDetailInfo2", {{"MC_XMZ", "应用甲"}, {"MC_DW", "单位A"}, {"pingjiafangshi", "定型"},
                           {"yishoulishu", "3"}, {"yishouquanshu", "2"}, {"ruanjianzhuzuoquandengjihao", "1"},
                           {"ruanjianzhuzuoquanmingcheng", "0"}, {"danweiwangzhi", "1"},
                           {"diyiwanchengdanweimingcheng", "2"}, {"lianxirenmail", "0"}, {"lianxirendianhua", "3"},
                           {"danweilianxiren", "4"}, {"chengguoleixing", "基础理论"},
                           {"danweishuxing1", "企业"}, {"danweishuxing3", "科研机构转制型企业"}});
    for (const char *kind : {"发明专利", "发明专利", "软件著作权登记", "", "商标"})
        f.row("zZhishichanquan", {{"xiangmumingcheng", "应用甲"}, {"shenqingdanweimingcheng", "单位A"},
                                  {"zhuanlileixing", kind}});
    // Birth year 1961 gives the age of 65 that row 78 counts.
    f.row("zGroupMember", {{"xiangmumingcheng", "应用甲"}, {"shenqingdanweimingcheng", "单位A"},
                           {"education", "本科"}, {"jishuzhicheng", "中级"}, {"birthdate", "1961"}});
    f.project("应用乙", "单位A", "应用技术");   // no detail record
    f.project("应用丙", "单位B", "应用技术");
    // 应用丙's nature "企业 " matches no nature column, yet row 1 expects it in the total of 2. Its
    // "abc" adds nothing to row 11.
    f.row("zDetailInfo2", {{"MC_XMZ", "应用丙"}, {"MC_DW", "单位B"}, {"yishoulishu", "abc"},
                           {"danweishuxing1", "企业 "}});

    const StatTable t = f.run(reports::TallyAppliedTechProjects);
    expectRows(t, {
        {1, {2, 0, 0, 1, 1, 0, 0}},
        {3, {1, 0, 0, 1, 1, 0, 0}},
        {11, {5, 0, 0, 5, 5, 0, 0}},
        {12, {3, 0, 0, 3, 3, 0, 0}},
        {15, {1, 0, 0, 1, 1, 0, 0}},
        {16, {0, 0, 0, 0, 0, 0, 0}},
        {17, {2, 0, 0, 2, 2, 0, 0}},
        {18, {10, 0, 0, 10, 10, 0, 0}},
        {19, {1, 0, 0, 1, 1, 0, 0}},
        {20, {2, 0, 0, 2, 2, 0, 0}},
        {21, {0, 0, 0, 0, 0, 0, 0}},
        {22, {3, 0, 0, 3, 3, 0, 0}},
        {23, {4, 0, 0, 4, 4, 0, 0}},
        {26, {1, 0, 0, 1, 1, 0, 0}},
        {71, {1, 0, 0, 1, 1, 0, 0}},
        {78, {1, 0, 0, 1, 1, 0, 0}},   // 65
        {83, {1, 0, 0, 1, 1, 0, 0}},
    });
}

TEST(StatTally, AppliedTechUse)
{
    Fixture f;
    struct Project {
        const char *name;
        const char *nature;
        const char *status;
        const char *reason;
        const char *conversion;
        const char *field;
        const char *income;
    } projects[] = {
        {"一", "其他", "应用后停用", "资金问题", "自我转化", "航天", "12.5"},
        {"二", "其他", "未应用", "资金问题", "未转化", "航天 ", "13.5"},
        {"三", "医疗机构", "产业化应用", "资金问题", "", "电子信息", "0"},
        {"四", "", "试用", "技术问题", nullptr, "核", "-2.5"},
    };
    for (const Project &p : projects) {
        f.project(p.name, "单位", "应用技术");
        // A null conversion binds SQL Null. 四's empty nature leaves it only in the total, as row
        // 6's 4 against the 1 and 2 in the nature columns shows.
        f.row("zDetailInfo2", {{"MC_XMZ", p.name}, {"MC_DW", "单位"}, {"danweishuxing1", p.nature},
                               {"yingyongzhuangtai", p.status}, {"weiyingyonghuotingyongyuanyin", p.reason},
                               {"zhuanhuafangshi1", p.conversion}, {"suoshugaoxinjishulingyu", p.field},
                               {"jinglirun", p.income}, {"chengguoshuiping", "国内领先"}});
    }
    // Row 62 adds each rounded income: 12 + 14 + 0 - 2 = 24 in the total. Column 7, for the two 其他
    // projects, gets 12 + 14 = 26, which exceeds the total because 四's -2 has no nature column.
    const StatTable t = f.run(reports::TallyAppliedTechUse);
    expectRows(t, {
        {6, {4, 0, 0, 0, 0, 1, 2}},
        {13, {1, 0, 0, 0, 0, 0, 0}},
        {14, {1, 0, 0, 0, 0, 0, 1}},
        {44, {1, 0, 0, 0, 0, 1, 0}},
        {46, {1, 0, 0, 0, 0, 0, 0}},
        {47, {1, 0, 0, 0, 0, 0, 1}},
        {48, {1, 0, 0, 0, 0, 0, 1}},
        {53, {1, 0, 0, 0, 0, 0, 1}},
        {54, {1, 0, 0, 0, 0, 0, 1}},
        {55, {0, 0, 0, 0, 0, 0, 0}},
        {59, {2, 0, 0, 0, 0, 0, 2}},
        {60, {1, 0, 0, 0, 0, 0, 1}},
        {62, {24, 0, 0, 0, 0, 0, 26}},
        {23, {0, 0, 0, 0, 0, 0, 0}},
    });
}

TEST(StatTally, NoSelectedProjectLeavesTableAsItWas)
{
    Fixture f;
    // A project with an empty name and one with an empty unit are expected to be passed over by
    // every tally.
    f.project("", "单位", "基础理论");
    f.project("空单位", "", "应用技术");
    StatTable t;
    // A value set beforehand must survive all three tallies, showing that they add to the table
    // and clear nothing.
    t.add(4, 1, 7);
    db::Connection c(gConnString);
    reports::TallyBasicTheoryProjects(c, t);
    reports::TallyAppliedTechProjects(c, t);
    reports::TallyAppliedTechUse(c, t);
    // Every cell, column 0 included, is checked, so a stray count anywhere fails the test.
    for (int r = 0; r < StatTable::Rows; ++r)
        for (int col = 0; col < StatTable::Columns; ++col)
            EXPECT_EQ(t.at(r, col), r == 4 && col == 1 ? 7.0 : 0.0);
}

// The windows' spellings of a topic source and a programme count in the rows
// that name them, as the older spellings do; "1,5" is no number and adds 0.
TEST(StatTally, BothSpellingsOfASourceCountAndAmountsReadLeniently)
{
    Fixture f;
    const struct {
        const char *name, *source, *programme, *type;
    } projects[] = {
        {"甲", "民间基金", "", "基础理论"},
        {"乙", "民间资金", "", "应用技术"},
        {"丙", "国家科技计划", "农业科技成果转化资金", "基础理论"},
        {"丁", "国家科技计划", "农业科技成果转化基金", "应用技术"},
    };
    for (const auto &p : projects) {
        f.project(p.name, "单位", p.type);
        // Basic-theory projects keep their detail in zDetailInfo1 and applied ones in
        // zDetailInfo2, and the count column is named differently in each.
        const bool applied = QByteArray(p.type) == "应用技术";
        f.row(applied ? "zDetailInfo2" : "zDetailInfo1",
              {{"MC_XMZ", p.name}, {"MC_DW", "单位"}, {"ketilaiyuan1", p.source}, {"ketilaiyuan2", p.programme},
               {"jingfeitouruzongji", "1,5"}, {applied ? "yishoulishu" : "guanjianci1", "1,5"},
               {"danweishuxing1", "其他"}});
    }
    // Both tallies add into the one table, so row 1 holds all four projects, each under column 7
    // for 其他.
    StatTable t;
    {
        db::Connection c(gConnString);
        reports::TallyBasicTheoryProjects(c, t);
        reports::TallyAppliedTechProjects(c, t);
    }
    // Row 46 expects both 民间基金 and 民间资金, row 55 both 农业科技成果转化资金 and 农业科技成果转化基金, and row 28 the two
    // 国家科技计划 projects.
    expectRows(t, {
        {1, {4, 0, 0, 0, 0, 0, 4}},
        {11, {0, 0, 0, 0, 0, 0, 0}},
        {28, {2, 0, 0, 0, 0, 0, 2}},
        {46, {2, 0, 0, 0, 0, 0, 2}},
        {55, {2, 0, 0, 0, 0, 0, 2}},
        {60, {0, 0, 0, 0, 0, 0, 0}},
    });
}

/*
 * Tests for the program folder, its blank database files, the code lists, the input-check services
 * and the project list. Each test first builds a test::ProgramFolder and reads or writes its files
 * through db::Connection. The layout helper reads every table's columns from any file, so the
 * blank files can be compared with the current-year file. Other tests insert rows and then check
 * what the list and code functions read back. Some tests also set the globals gListSql and
 * gSelIndex, or register a main list with setMainProjectList.
 */
#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/codelists.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/inputcheck.h"
#include "app/projectlist.h"
#include "app/schema.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace qolva;

namespace {
// Layout of every table of a database file: name -> column name and type.
QMap<QString, QStringList> layout(const QString &path)
{
    QMap<QString, QStringList> out;
    db::Connection c(path);
    QStringList tables;
    {
        // The table names are read in their own block, so that query ends before the per-table
        // queries run on the same connection.
        QSqlQuery q = c.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
        while (q.next())
            tables << q.value(0).toString();
    }
    for (const QString &t : tables) {
        QSqlQuery q = c.exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {t});
        while (q.next())
            out[t] << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    }
    return out;
}
} // namespace

TEST(BlankFiles, ProjectTablesAreIdenticalInEveryFile)
{
    test::ProgramFolder folder;
    const auto current = layout(currentYearDbPath());
    // Checking the count and the names at positions 0 and 44 pins the column order of JCSJB, not
    // just which columns it has.
    ASSERT_EQ(current.value(QStringLiteral("JCSJB")).size(), 51);
    EXPECT_TRUE(current.value(QStringLiteral("JCSJB")).first().startsWith(QStringLiteral("XH_CGDJH")));
    EXPECT_TRUE(current.value(QStringLiteral("JCSJB")).at(44).startsWith(QStringLiteral("BZHU2")));
    EXPECT_TRUE(current.value(QStringLiteral("zDetailInfo1")).last().startsWith(QStringLiteral("famingzhuanlishu")));
    // Each project table must match in every other file, with the same names and types in the same
    // order; a table missing from a file yields an empty list from QMap::value and fails.
    for (const QString &file : {historyDbPath(), stagingDbPath(), blankExchangeDbPath(), blankCurrentDbPath()}) {
        const auto other = layout(file);
        for (const QString &t : schema::projectTables())
            EXPECT_EQ(other.value(t), current.value(t)) << qPrintable(file) << " " << qPrintable(t);
    }
    // The run-time column lists are the generated files' columns.
    db::Connection c(currentYearDbPath());
    // The column lists built into schema must equal what the file itself reports.
    for (const QString &t : schema::projectTables())
        EXPECT_EQ(schema::columnsOf(t), c.columns(t)) << qPrintable(t);
}

TEST(BlankFiles, PositionRulesHoldForTheStandardCodes)
{
    test::ProgramFolder folder;
    // The code texts come back in stored order, so positions 0 and 4 are fixed values.
    const QStringList secrecy = codeTexts(currentYearDbPath(), QStringLiteral("DJCG_CODE_ZD_07"));
    ASSERT_GE(secrecy.size(), 5);
    EXPECT_EQ(secrecy.at(0), QStringLiteral("绝密"));
    EXPECT_EQ(secrecy.at(4), QStringLiteral("公开"));
    // QStringList::value returns an empty string past the end, so a short list fails the
    // comparison instead of crashing.
    EXPECT_EQ(codeTexts(currentYearDbPath(), QStringLiteral("DJCG_CODE_ZD_04")).value(2), QStringLiteral("民用"));
    EXPECT_EQ(codeTexts(currentYearDbPath(), QStringLiteral("DJCG_CODE_ZD_01")),
              QStringList({QStringLiteral("应用技术"), QStringLiteral("基础理论"), QStringLiteral("软科学")}));
}

TEST(ProgramFolder, ResolvesNamesWithoutRegardToCase)
{
    test::ProgramFolder folder;
    // Backslashes are turned into slashes, and the lower-case names on disk are found from
    // mixed-case input.
    const QString lssj = paths::resolve(QStringLiteral("qolvadata\\LSSJ.mdb"));
    EXPECT_EQ(lssj, folder.root() + QStringLiteral("/qolvadata/lssj.mdb"));
    EXPECT_EQ(paths::resolve(QStringLiteral("Templete\\tempqolva")), folder.root() + QStringLiteral("/templete/tempqolva"));
    EXPECT_EQ(paths::resolve(QStringLiteral("temp\\new.docx")), folder.root() + QStringLiteral("/temp/new.docx"));
    // An exact match wins over another spelling of the same name.
    QFile(folder.root() + QStringLiteral("/qolvadata/LSSJ.mdb")).open(QIODevice::WriteOnly);
    EXPECT_EQ(paths::resolve(QStringLiteral("qolvadata/LSSJ.mdb")), folder.root() + QStringLiteral("/qolvadata/LSSJ.mdb"));
}

TEST(ProgramFolder, LaterStartRestoresTemplatesButNeverDatabases)
{
    test::ProgramFolder folder;
    const QString db = currentYearDbPath();
    test::insertProject(db, QStringLiteral("项目"), QStringLiteral("单位"));
    const QString lib = paths::resolve(QStringLiteral("templete/tempqolva/djcode.run"));
    ASSERT_TRUE(QFile::remove(lib));
    ASSERT_TRUE(QFile::remove(historyDbPath()));
    // The folder already exists, so newFolder is false. The removed template is copied back, while
    // the removed database is only reported, by its lower-case relative path.
    const paths::PopulateReport r = paths::populate();
    EXPECT_FALSE(r.newFolder);
    EXPECT_TRUE(QFile::exists(lib));
    EXPECT_FALSE(QFile::exists(historyDbPath()));
    EXPECT_TRUE(r.missingDatabases.contains(QStringLiteral("qolvadata/lssj.mdb")));
    EXPECT_EQ(test::countRows(db, QStringLiteral("SELECT * FROM JCSJB")), 1) << "the user's data stay";
}

TEST(InputCheck, ServicesReadTheSiblingCodeDatabase)
{
    test::ProgramFolder folder;
    IllChar ill;
    CodeLimit limit;
    // Without the sibling file nothing is refused, and no other program
    // holds it.
    bool held = true;
    EXPECT_FALSE(ill.initialize({}, &held));
    EXPECT_FALSE(held);
    held = true;
    EXPECT_FALSE(limit.initialize({}, &held));
    EXPECT_FALSE(held);
    EXPECT_EQ(ill.findChar(QStringLiteral("39")), -1);
    EXPECT_EQ(limit.FindCodeLimit(QStringLiteral("主管部门代码"), QStringLiteral("任何")), QString());

    // Creates the sibling code database that initialize reads by default.
    folder.addSiblings();
    {
        db::Connection c(siblingCodeDbPath());
        // The four rows give indices 0 to 3 in insertion order: NULL at 0, ' 39 ' at 1, '34' at 2,
        // a tab then 9 at 3. findChar returns that index.
        c.exec(QStringLiteral("INSERT INTO KJCG_CODE_ZD_26 (Code_Mean) VALUES (NULL), (' 39 '), ('34'), ('\t9')"));
        // Two rows share the type 主管部门代码 and the name 甲部门, so the lookup below shows that the
        // first one, 第一条, is returned.
        c.exec(QStringLiteral("INSERT INTO CodeLimit (Type, Code, CodeName, Res) VALUES (?,?,?,?), (?,?,?,?), (?,?,?,?)"),
               {QStringLiteral("主管部门代码"), QStringLiteral("1"), QStringLiteral("甲部门"), QStringLiteral("第一条"),
                QStringLiteral("主管部门代码"), QStringLiteral("2"), QStringLiteral("甲部门"), QStringLiteral("第二条"),
                QStringLiteral("其他代码"), QStringLiteral("3"), QStringLiteral("乙部门"), QStringLiteral("别的")});
    }
    EXPECT_TRUE(ill.initialize());
    EXPECT_TRUE(limit.initialize());
    EXPECT_EQ(ill.count(), 4);
    EXPECT_EQ(ill.findChar(QStringLiteral("39")), 1);
    EXPECT_EQ(ill.findChar(QStringLiteral("34")), 2);
    EXPECT_EQ(ill.findChar(QStringLiteral("40")), -1);
    EXPECT_EQ(ill.findChar(QStringLiteral(" 34 ")), 2) << "blanks around the code are removed";
    EXPECT_EQ(ill.findChar(QStringLiteral("9")), -1) << "only blanks are removed, not a tab";
    EXPECT_EQ(ill.findChar(QString()), -1) << "an entry read from a null column refuses nothing";
    EXPECT_EQ(limit.FindCodeLimit(QStringLiteral("主管部门代码"), QStringLiteral("甲部门")), QStringLiteral("第一条"));
    EXPECT_EQ(limit.FindCodeLimit(QStringLiteral("主管部门代码"), QStringLiteral("乙部门")), QString())
        << "listed only under another type";
}

TEST(CodeLists, EvaluationModesDependOnTheType)
{
    const QStringList all = {QStringLiteral("鉴定"), QStringLiteral("评审"), QStringLiteral("行业准入"),
                             QStringLiteral("评估"), QStringLiteral("结题")};
    // Only the modes allowed for the type are kept, in the order of the input list.
    EXPECT_EQ(evalModesFor(all, QStringLiteral("应用技术")),
              QStringList({QStringLiteral("鉴定"), QStringLiteral("行业准入"), QStringLiteral("评估")}));
    for (const QString &t : {QStringLiteral("软科学"), QStringLiteral("基础理论")})
        EXPECT_EQ(evalModesFor(all, t), QStringList({QStringLiteral("鉴定"), QStringLiteral("评审"), QStringLiteral("结题")}));
    // An unknown type gets no modes at all.
    EXPECT_TRUE(evalModesFor(all, QStringLiteral("其他")).isEmpty());
}

TEST(CodeLists, FillingAddsWithoutChoosing)
{
    test::ProgramFolder folder;
    QComboBox box;
    int handled = 0;
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++handled; });
    box.addItem(QStringLiteral("全部"));
    // The item added above made it current, so the index is cleared and the counter reset before
    // filling.
    box.setCurrentIndex(-1);
    handled = 0;
    FillComboFromCode(&box, QStringLiteral("DJCG_CODE_ZD_01"));
    FillComboFromCode(&box, QStringLiteral("DJCG_CODE_ZD_01"));
    // One item plus three codes, added twice: 1 + 3 + 3 = 7.
    EXPECT_EQ(box.count(), 7) << "called twice, every entry listed twice";
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(handled, 0);
    // A table name that is not a plain code table is refused with an exception instead of being
    // queried.
    EXPECT_THROW(FillComboFromCode(&box, QStringLiteral("JCSJB; DROP TABLE JCSJB")), std::invalid_argument);
}

TEST(ProjectList, FillsRowsAndCountsTheMainList)
{
    test::ProgramFolder folder;
    const QString db = currentYearDbPath();
    // The apostrophes check that list queries bind the name instead of quoting it into the SQL.
    test::insertProject(db, QStringLiteral("O'Neil's 项目"), QStringLiteral("单位A"));
    test::insertProject(db, QStringLiteral("第二项"), QStringLiteral("单位B"), QStringLiteral("软科学"));
    {
        db::Connection c(db);
        // Marks the second project as checked, gives it a registration number and clears its
        // persons column.
        c.exec(QStringLiteral("UPDATE JCSJB SET DC_BJ=1, XH_CGDJH='2020HTK001', RYS=NULL WHERE MC_DW=?"), {QStringLiteral("单位B")});
    }
    ProjectListView main, other;
    QLabel count;
    // Registers the list and the label, so filling this list writes its row count into the label.
    setMainProjectList(&main, &count);
    FillProjectList(&main);
    ASSERT_EQ(main.count(), 2);
    EXPECT_EQ(count.text(), QStringLiteral("2"));
    const ProjectListRow &b = main.listModel()->row(1);
    EXPECT_EQ(b.regNo, QStringLiteral("2020HTK001"));
    EXPECT_EQ(b.persons, QString());
    EXPECT_TRUE(b.checked);
    EXPECT_FALSE(main.listModel()->row(0).checked);
    // After filling, the first row is selected.
    EXPECT_EQ(main.selectedRows(), QList<int>({0}));

    // Another list filled with a query that finds nothing: the count stays the main list's.
    gListSql = {QStringLiteral("MC_XMZ=?"), {QStringLiteral("x' OR '1'='1")}, {}};
    FillProjectList(&other);
    EXPECT_EQ(other.count(), 0);
    EXPECT_TRUE(other.selectedRows().isEmpty());
    EXPECT_EQ(count.text(), QStringLiteral("2"));
    gListSql = {QStringLiteral("MC_XMZ=?"), {QStringLiteral("O'Neil's 项目")}, {}};
    FillProjectList(&other);
    EXPECT_EQ(other.count(), 1);
    // main and count are destroyed when the test ends, so the registration is cleared first.
    setMainProjectList(nullptr, nullptr);
}

TEST(ProjectList, RowRewrittenFromTheEditWindowKeepsYearAndMark)
{
    test::ProgramFolder folder;
    test::insertProject(currentYearDbPath(), QStringLiteral("旧名"), QStringLiteral("单位"));
    {
        db::Connection c(currentYearDbPath());
        // Every row is marked checked, to show below that rewriting a row leaves its mark alone.
        c.exec(QStringLiteral("UPDATE JCSJB SET DC_BJ=1"));
    }
    ProjectListView list;
    FillProjectList(&list);
    QWidget form;
    // The form owns the line edits it is given; the list reads each field by its object name.
    auto edit = [&](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, &form);
        e->setObjectName(QString::fromLatin1(name));
    };
    edit("Text1", QStringLiteral("2020HTK002"));
    edit("Text3", QStringLiteral("新名"));
    edit("Text4", QStringLiteral("新单位"));
    edit("Text10", QStringLiteral("张三、李四"));
    auto combo = [&](const char *name, const QString &text) {
        auto *c = new QComboBox(&form);
        c->setObjectName(QString::fromLatin1(name));
        c->addItem(text);
    };
    combo("Combo10", QStringLiteral("发明奖"));
    combo("Combo4", QStringLiteral("软科学"));
    combo("Combo11", QStringLiteral("教育部"));
    // gSelIndex is 1 here, and the row rewritten is row 0.
    gSelIndex = 1;
    UpdateListRowFromForm(&form, &list);
    const ProjectListRow &r = list.listModel()->row(0);
    EXPECT_EQ(r.regNo, QStringLiteral("2020HTK002"));
    EXPECT_EQ(r.award, QStringLiteral("发明奖"));
    EXPECT_EQ(r.name, QStringLiteral("新名"));
    EXPECT_EQ(r.unit, QStringLiteral("新单位"));
    EXPECT_EQ(r.type, QStringLiteral("软科学"));
    EXPECT_EQ(r.persons, QStringLiteral("张三、李四"));
    EXPECT_EQ(r.department, QStringLiteral("教育部"));
    // Year and checked mark have no field on the form, so the row keeps its earlier values for
    // both.
    EXPECT_EQ(r.year, QStringLiteral("当年"));
    EXPECT_TRUE(r.checked);
}

/*
 * Exercises the three project saves, saveFromEntry, saveFromEdit and saveCopy, against a test
 * program folder and checks both the SaveReport each returns and the rows left in the seven
 * project tables. The Saving fixture clears the recorded message boxes before each test and builds
 * minimal records. Results are read back through raw SQL on places.database or through
 * loadProject, so a test can compare what a save wrote with what the window would load again. One
 * EntrySaveState is reused across repeated entry saves of the same record, and later entry saves
 * in a test go through that state, as the rename and repeat-save tests show.
 */
#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/datafiles.h"
#include "app/schema.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/ui/messagebox.h"
#include "project_form/loader.h"
#include "project_form/savers.h"
#include "project_form/writers.h"

#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace qolva;
using namespace qolva::project_form;

namespace {

// True when the bytes are a word-processor document whose main part is typed
// as a document (not as a template).
bool isDocumentBytes(const QByteArray &bytes)
{
    // The bytes go to a real file because doc::Document::open takes a path; the temporary folder
    // and the file are removed when dir goes out of scope. A failed open or a short write counts
    // as "not a document".
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("summary.docx"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    try {
        // A DocError from bytes that do not parse becomes false, so the calling EXPECT reports its
        // own message instead of the test ending on an exception.
        return !doc::Document::open(path).isTemplate();
    } catch (const doc::DocError &) {
        return false;
    }
}

class Saving : public ::testing::Test {
protected:
    // ui::testing keeps every message box shown since the last clear, so clearing here is what
    // makes checks like size()==1 or isEmpty() exact for each test.
    void SetUp() override { ui::testing::clearMessages(); }

    // Sets only the main-table values these tests depend on. The name and unit are stored exactly
    // as passed, so callers can give padded text and check the trimming. DJ_RQXX is a fixed
    // registration date, and the type defaults to kTypeApplied.
    static ProjectRecord record(const QString &name, const QString &unit, const QString &type = kTypeApplied)
    {
        ProjectRecord r;
        r.main.set(QStringLiteral("MC_XMZ"), name);
        r.main.set(QStringLiteral("MC_DW"), unit);
        r.main.set(QStringLiteral("CG_LX"), type);
        r.main.set(QStringLiteral("DJ_RQXX"), QStringLiteral("2020.10.29"));
        return r;
    }

    // The database every save in these tests writes to, because places is passed to each save
    // call.
    QString db() const { return places.database; }

    // Rows of the project in each of the seven tables.
    QList<int> rowsOf(const ProjectKey &k, const QString &dbPath = {}) const
    {
        // Gives one count per table in schema::projectTables() order, so expectations like
        // {1,1,1,0,0,0,0} are positional. Each table's key column names come from
        // schema::keyColumns because they differ from table to table. An empty dbPath means the
        // fixture database.
        QList<int> out;
        for (const QString &t : schema::projectTables()) {
            const auto [n, u] = schema::keyColumns(t);
            out << test::countRows(dbPath.isEmpty() ? db() : dbPath,
                                   QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND %3=?").arg(t, n, u), {k.name, k.unit});
        }
        return out;
    }
    // Total rows in the seven tables.
    int allRows() const
    {
        // Counts rows of every project regardless of key; the tests use it to prove that a refused
        // or failing save added or removed nothing.
        int n = 0;
        for (const QString &t : schema::projectTables())
            n += test::countRows(db(), QStringLiteral("SELECT 1 FROM %1").arg(t));
        return n;
    }
    QVariant mainValue(const ProjectKey &k, const QString &column) const
    {
        // The column name is spliced into the SQL text, so it must be a real JCSJB column; the key
        // values are bound.
        db::Connection c(db());
        return c.scalar(QStringLiteral("SELECT %1 FROM JCSJB WHERE MC_XMZ=? AND MC_DW=?").arg(column), {k.name, k.unit});
    }

    static PersonRow person(int i)
    {
        // Values differ by index so stored rows can be matched back to their position. The unit
        // text carries an apostrophe to exercise quoting. The date pads i to two digits, e.g. i=3
        // gives 1970.01.03.
        return {QStringLiteral("张%1").arg(i), QStringLiteral("男"), QStringLiteral("1970.01.%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("研究员"), QStringLiteral("博士"), QStringLiteral("否"), QStringLiteral("单位'%1").arg(i),
                QStringLiteral("贡献%1").arg(i)};
    }
    static UnitRow unit(int i)
    {
        // Per-index values as in person(), so reordering or loss of a cooperating unit row is
        // detectable.
        return {QStringLiteral("协作单位%1").arg(i), QStringLiteral("地址%1").arg(i), QStringLiteral("1000%1").arg(i),
                QStringLiteral("联系人%1").arg(i), QStringLiteral("010-%1").arg(i)};
    }

    test::ProgramFolder folder;
    // Passed to every save; its database field is the one db() and the helpers above query.
    SavePlaces places;
};

// The trimmed key that most tests save under; the apostrophe in the name checks that keys are
// bound or quoted correctly in SQL.
const ProjectKey kKey{QStringLiteral("测试'项目"), QStringLiteral("单位A")};

TEST_F(Saving, FirstEntrySaveStoresTrimmedKeyAndValueForms)
{
    EntrySaveState state;
    // Padded name and unit plus an empty type: the save must trim the key and treat the empty type
    // as the basic-theory type.
    ProjectRecord r = record(QStringLiteral("  测试'项目 "), QStringLiteral(" 单位A"), QString());
    const SaveReport res = saveFromEntry(state, r, places);
    ASSERT_EQ(res.outcome, SaveOutcome::Saved);
    EXPECT_TRUE(ui::testing::messages().isEmpty());
    EXPECT_EQ(res.key, kKey);
    EXPECT_TRUE(state.savedOnce);

    db::Connection c(db());
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM JCSJB"));
    ASSERT_TRUE(q.next());
    const QSqlRecord row = q.record();
    EXPECT_EQ(row.value("MC_XMZ").toString(), kKey.name);
    EXPECT_EQ(row.value("MC_DW").toString(), kKey.unit);
    // A first entry save tags the row with the current-year value in DJ_RQ, keeps the given
    // DJ_RQXX, and stores a single space in BZHU2.
    EXPECT_EQ(row.value("DJ_RQ").toString(), QStringLiteral("当年"));
    EXPECT_EQ(row.value("DJ_RQXX").toString(), QStringLiteral("2020.10.29"));
    EXPECT_EQ(row.value("BZHU2").toString(), QStringLiteral(" "));
    // typeof() is checked so that the text "0" would fail: empty amount boxes must be stored as
    // the integer 0.
    for (const char *amount : {"XM_ZTZ", "XM_NZZ", "XM_NJY", "XM_ZLS", "XM_CK"}) {
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT typeof(%1) || ':' || %1 FROM JCSJB").arg(QLatin1String(amount))).toString(),
                  QStringLiteral("integer:0"))
            << amount;
    }
    // Every flag column, found by its CHECK prefix or _BJ suffix, defaults to 0 on a first save.
    for (int i = 0; i < row.count(); ++i) {
        const QString name = row.fieldName(i);
        if (name.startsWith(QLatin1String("CHECK")) || name.endsWith(QLatin1String("_BJ"))) {
            EXPECT_EQ(row.value(i).toInt(), 0) << qPrintable(name);
        }
    }
    EXPECT_FALSE(row.value("XM_BMNX").isNull()) << "an empty box stores the empty text";
    // Exactly one main row was written.
    EXPECT_FALSE(q.next());
    q = c.exec(QStringLiteral("SELECT MC_XMZ, MC_DW, DJ_RQ, JS_SM FROM XMJJ"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), kKey.name);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("当年"));
    // No summary was given, so the XMJJ row must hold a blank summary that opens as a document,
    // not as a template.
    EXPECT_TRUE(isDocumentBytes(q.value(3).toByteArray())) << "the blank summary is stored as a document";
    // an empty type takes the basic-theory record, as the entry window does
    EXPECT_EQ(rowsOf(kKey), (QList<int>{1, 1, 1, 0, 0, 0, 0}));
}

TEST_F(Saving, RefusalsSayExactlyWhyAndWriteNothing)
{
    // The existing project is the target of the two duplicate cases; its rows are part of the
    // before count.
    test::insertProject(db(), QStringLiteral("已有项目"), QStringLiteral("单位B"));
    struct Case {
        const char *what;
        ProjectRecord rec;
        QString text;
    };
    // The duplicate cases show that the key is trimmed before the existence check, and that a unit
    // differing only in letter case ("单位b" against "单位B") still counts as the same project.
    const Case cases[] = {
        {"blank name", record(QStringLiteral("   "), QStringLiteral("单位B")),
         QStringLiteral("项目名称和申请登记单位为必须填写项目，请检查是否填写！")},
        {"empty unit", record(QStringLiteral("新项目"), QString()),
         QStringLiteral("项目名称和申请登记单位为必须填写项目，请检查是否填写！")},
        {"duplicate", record(QStringLiteral(" 已有项目 "), QStringLiteral("单位B")), QStringLiteral("项目“已有项目”已经存在！")},
        {"duplicate in other case", record(QStringLiteral("已有项目"), QStringLiteral("单位b")),
         QStringLiteral("项目“已有项目”已经存在！")},
    };
    const int before = allRows();
    for (const Case &c : cases) {
        ui::testing::clearMessages();
        EntrySaveState state;
        // A fresh state per case, so savedOnce staying false shows that a refusal does not mark
        // the record as saved.
        EXPECT_EQ(saveFromEntry(state, c.rec, places).outcome, SaveOutcome::Refused) << c.what;
        ASSERT_EQ(ui::testing::messages().size(), 1) << c.what;
        EXPECT_EQ(ui::testing::messages().at(0).text, c.text) << c.what;
        EXPECT_EQ(ui::testing::messages().at(0).title, QStringLiteral("信息提示")) << c.what;
        EXPECT_EQ(ui::testing::messages().at(0).icon, ui::Icon::Information) << c.what;
        EXPECT_FALSE(state.savedOnce) << c.what;
        EXPECT_EQ(allRows(), before) << c.what;
    }
}

// Amounts and counts that do not read as numbers are stored as typed by all
// three saves; the window reports them when their box is left.
TEST_F(Saving, TextsThatAreNotNumbersAreStoredAsTyped)
{
    struct Value {
        const char *table;
        const char *column;
        QString text;
    };
    const QList<Value> values = {
        {"JCSJB", "XM_CK", QStringLiteral("1,5")},
        {"JCSJB", "XM_NZZ", QStringLiteral("12a")},
        {"JCSJB", "XM_ZTZ", QStringLiteral("1.2.3")},
        {"zDetailInfo2", "guojiatouru", QStringLiteral("1.2.3")},
        {"zDetailInfo2", "hezuozhuanhuashouru", QStringLiteral("abc")},
        {"zDetailInfo2", "yizhuanranggeshu", QStringLiteral("两个")},
        {"zDetailInfo2", "danweiwangzhi", QStringLiteral("两")},
    };
    // Columns of JCSJB go into the main record and every other column into the applied-detail
    // record; the record is taken by value, so each save gets its own copy.
    const auto withValues = [&](ProjectRecord r) {
        for (const Value &v : values)
            (QLatin1String(v.table) == QLatin1String("JCSJB") ? r.main : r.appliedDetail)
                .set(QString::fromLatin1(v.column), v.text);
        return r;
    };
    // Reads the raw stored value, so its QVariant type shows whether the save converted the text.
    const auto stored = [&](const ProjectKey &k, const Value &v) {
        db::Connection c(db());
        return c.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE MC_XMZ=? AND MC_DW=?")
                            .arg(QLatin1String(v.column), QLatin1String(v.table)),
                        {k.name, k.unit});
    };
    const ProjectKey editedKey{QStringLiteral("已存项目"), kKey.unit};
    EntrySaveState edited;
    // The edit save needs an existing project, so one is saved first under editedKey.
    ASSERT_EQ(saveFromEntry(edited, record(editedKey.name, editedKey.unit), places).outcome, SaveOutcome::Saved);
    const ProjectKey copyKey{QStringLiteral("复制项目"), kKey.unit};

    struct Save {
        const char *what;
        ProjectKey key;
        std::function<SaveReport()> run;
    };
    EntrySaveState entry;
    // Each save runs the same values; the copy is given an empty old number because the source
    // number is not at issue here.
    const Save saves[] = {
        {"entry", kKey, [&] { return saveFromEntry(entry, withValues(record(kKey.name, kKey.unit)), places); }},
        {"edit", editedKey,
         [&] { return saveFromEdit(editedKey, QString(), withValues(record(editedKey.name, editedKey.unit)), places); }},
        {"copy", copyKey, [&] { return saveCopy(QString(), withValues(record(copyKey.name, copyKey.unit)), places); }},
    };
    for (const Save &s : saves) {
        ui::testing::clearMessages();
        ASSERT_EQ(s.run().outcome, SaveOutcome::Saved) << s.what;
        EXPECT_TRUE(ui::testing::messages().isEmpty()) << s.what;
        for (const Value &v : values) {
            const QVariant got = stored(s.key, v);
            // A QString type proves the text was not turned into a number, e.g. "1,5" is not
            // stored as 1 or 1.5.
            EXPECT_EQ(got.typeId(), QMetaType::QString) << s.what << " " << v.column;
            EXPECT_EQ(got.toString(), v.text) << s.what << " " << v.column;
        }
        const auto loaded = loadProject(db(), s.key);
        ASSERT_TRUE(loaded) << s.what;
        // Loading returns the typed text unchanged, so the window shows what was entered.
        EXPECT_EQ(loaded->main.value(QStringLiteral("XM_CK")), QStringLiteral("1,5")) << s.what;
        EXPECT_EQ(loaded->appliedDetail.value(QStringLiteral("guojiatouru")), QStringLiteral("1.2.3")) << s.what;
    }
}

TEST_F(Saving, EarlierYearsQuestion)
{
    const QString history = historyDbPath();
    // The history database holds kKey under a past year and a second project only under the
    // current-year tag.
    test::insertProject(history, kKey.name, kKey.unit, kTypeApplied, QStringLiteral("2019"));
    test::insertProject(history, QStringLiteral("只在当年"), kKey.unit, kTypeApplied, QStringLiteral("当年"));

    EntrySaveState state;
    // Answering No to the question refuses the save and writes nothing in the current-year
    // database.
    ui::testing::setNextAnswer(ui::Answer::No);
    EXPECT_EQ(saveFromEntry(state, record(kKey.name, kKey.unit), places).outcome, SaveOutcome::Refused);
    ASSERT_EQ(ui::testing::messages().size(), 1);
    const auto &m = ui::testing::messages().at(0);
    EXPECT_EQ(m.text, QStringLiteral("该项目已经在历年数据库中存在，是否重新登记？"));
    EXPECT_EQ(m.title, QStringLiteral("信息提示"));
    // The question has no icon, Yes and No buttons, and No as the default answer.
    EXPECT_EQ(m.icon, ui::Icon::None);
    EXPECT_EQ(m.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(m.defaultAnswer, ui::Answer::No);
    EXPECT_EQ(rowsOf(kKey), (QList<int>{0, 0, 0, 0, 0, 0, 0}));

    ui::testing::setNextAnswer(ui::Answer::Yes);
    // The same state saved again with Yes is stored and marked in LNCZ_BJ.
    EXPECT_EQ(saveFromEntry(state, record(kKey.name, kKey.unit), places).outcome, SaveOutcome::Saved);
    EXPECT_EQ(mainValue(kKey, QStringLiteral("LNCZ_BJ")).toInt(), 1);

    // The edit window keeps the mark when the key is unchanged and asks nothing.
    ui::testing::clearMessages();
    // An edit save with an unchanged key asks no question and leaves LNCZ_BJ as it was.
    EXPECT_EQ(saveFromEdit(kKey, QString(), record(kKey.name, kKey.unit), places).outcome, SaveOutcome::Saved);
    EXPECT_TRUE(ui::testing::messages().isEmpty());
    EXPECT_EQ(mainValue(kKey, QStringLiteral("LNCZ_BJ")).toInt(), 1);

    // A project held there only under the current-year tag raises no question.
    EntrySaveState other;
    // Only a past-year entry in the history database raises the question.
    EXPECT_EQ(saveFromEntry(other, record(QStringLiteral("只在当年"), kKey.unit), places).outcome, SaveOutcome::Saved);
    EXPECT_TRUE(ui::testing::messages().isEmpty());
}

TEST_F(Saving, RenameMovesEveryRowToTheNewKey)
{
    EntrySaveState state;
    ProjectRecord r = record(kKey.name, kKey.unit);
    r.units = {unit(1)};
    r.persons = {person(1), person(2)};
    // One IP item, so all seven tables have rows for the rename to move.
    r.iprItems = {{QStringLiteral("已授权"), QStringLiteral("发明专利"), QStringLiteral("ZL1"), QStringLiteral("专利一")}};
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);
    // a basic-theory record left from an earlier type travels with the project too
    {
        db::Connection c(db());
        // A basic-theory detail row the applied save would not write, added directly so the rename
        // must move it too.
        c.exec(QStringLiteral("INSERT INTO zDetailInfo1 (MC_XMZ, MC_DW) VALUES (?,?)"), {kKey.name, kKey.unit});
    }
    // The 2 counts the two persons; every other table holds one row for the project.
    const QList<int> all{1, 1, 1, 1, 1, 2, 1};
    ASSERT_EQ(rowsOf(kKey), all);

    // entry window, later save under a new name
    const ProjectKey renamed{QStringLiteral("新名称"), kKey.unit};
    r.main.set(QStringLiteral("MC_XMZ"), renamed.name);
    // Saving the same state under a new name renames the stored project: the old key keeps no
    // rows.
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);
    EXPECT_EQ(rowsOf(kKey), (QList<int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rowsOf(renamed), all);

    // edit window, a rename that changes only letter case is allowed
    const ProjectKey cased{renamed.name, QStringLiteral("单位a")};
    r.main.set(QStringLiteral("MC_DW"), cased.unit);
    // A rename that changes only letter case is not refused as a duplicate of itself and shows no
    // message.
    EXPECT_EQ(saveFromEdit(renamed, QString(), r, places).outcome, SaveOutcome::Saved);
    EXPECT_TRUE(ui::testing::messages().isEmpty());
    // COLLATE BINARY makes the comparison case-sensitive, so the count proves the new case was
    // actually written to the list rows.
    EXPECT_EQ(test::countRows(db(), QStringLiteral("SELECT 1 FROM zGroupMember WHERE shenqingdanweimingcheng = ? COLLATE BINARY"),
                              {cased.unit}),
              2);
    EXPECT_EQ(test::countRows(db(), QStringLiteral("SELECT 1 FROM XMJJ WHERE MC_DW = ? COLLATE BINARY"), {cased.unit}), 1);

    // edit window, a new key held by another project is refused
    test::insertProject(db(), QStringLiteral("别的项目"), cased.unit);
    ProjectRecord clash = r;
    clash.main.set(QStringLiteral("MC_XMZ"), QStringLiteral("别的项目"));
    // Renaming onto a key held by another project is refused, and the project's rows stay under
    // their current key.
    EXPECT_EQ(saveFromEdit(cased, QString(), clash, places).outcome, SaveOutcome::Refused);
    EXPECT_EQ(ui::testing::messages().last().text,
              QStringLiteral("项目“别的项目”已经存在，请察看项目名称或者申请登记单位是否填写正确！"));
    EXPECT_EQ(rowsOf(cased), all);

    // a key stored with blanks around it (from another program's file) is
    // stored trimmed, and every row of the project goes with it
    const ProjectKey padded{QStringLiteral(" ") + cased.name + QStringLiteral(" "), cased.unit};
    {
        db::Connection c(db());
        // Pads the stored name in every table to mimic a key written with blanks around it.
        for (const QString &t : schema::projectTables()) {
            const auto [n, u] = schema::keyColumns(t);
            c.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=? AND %3=?").arg(t, n, u),
                   {padded.name, cased.name, cased.unit});
        }
    }
    ASSERT_EQ(rowsOf(padded), all);
    // The edit save is given the padded stored key; it must find those rows and move all of them
    // to the trimmed key.
    EXPECT_EQ(saveFromEdit(padded, QString(), r, places).outcome, SaveOutcome::Saved);
    EXPECT_EQ(rowsOf(padded), (QList<int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rowsOf(cased), all);
}

TEST_F(Saving, EditSaveKeepsYearTagAndRefusesATakenNumber)
{
    test::insertProject(db(), QStringLiteral("他人项目"), QStringLiteral("单位C"));
    {
        db::Connection c(db());
        // Only 他人项目 exists at this point, so only it takes the number.
        c.exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH='2020HTK001'"));
    }
    EntrySaveState state;
    ProjectRecord r = record(kKey.name, kKey.unit);
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);

    // The padded number is matched after trimming. clearNumber in the report asks the window to
    // empty the number box.
    r.main.set(QStringLiteral("XH_CGDJH"), QStringLiteral(" 2020HTK001 "));
    const SaveReport refused = saveFromEdit(kKey, QString(), r, places);
    EXPECT_EQ(refused.outcome, SaveOutcome::Refused);
    EXPECT_TRUE(refused.clearNumber);
    EXPECT_EQ(ui::testing::messages().last().text, QStringLiteral("成果登记号“2020HTK001“已经存在，不允许重复登记！"));

    r.main.set(QStringLiteral("XH_CGDJH"), QStringLiteral(" 2020HTK002 "));
    // A new registration date does not change the year tag: DJ_RQ stays the current-year value in
    // both JCSJB and XMJJ.
    r.main.set(QStringLiteral("DJ_RQXX"), QStringLiteral("2019.03.01"));
    r.summary = QByteArray("edited summary");
    ASSERT_EQ(saveFromEdit(kKey, QString(), r, places).outcome, SaveOutcome::Saved);
    EXPECT_EQ(mainValue(kKey, QStringLiteral("XH_CGDJH")).toString(), QStringLiteral("2020HTK002"));
    EXPECT_EQ(mainValue(kKey, QStringLiteral("DJ_RQ")).toString(), QStringLiteral("当年"));
    EXPECT_EQ(mainValue(kKey, QStringLiteral("DJ_RQXX")).toString(), QStringLiteral("2019.03.01"));
    db::Connection c(db());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT DJ_RQ FROM XMJJ WHERE MC_XMZ=?"), {kKey.name}).toString(), QStringLiteral("当年"));
    // Summary bytes given to the save replace JS_SM as they are, without being checked as a
    // document.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT JS_SM FROM XMJJ WHERE MC_XMZ=?"), {kKey.name}).toByteArray(),
              QByteArray("edited summary"));
}

TEST_F(Saving, SavingAProjectThatIsGoneFailsAndWritesNothing)
{
    EntrySaveState state;
    ProjectRecord r = record(kKey.name, kKey.unit);
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);
    {
        db::Connection c(db());
        // After the first save all rows are gone, but the state still records a saved project.
        for (const QString &t : schema::projectTables())
            c.exec(QStringLiteral("DELETE FROM %1").arg(t));
    }
    r.persons = {person(1)};
    r.summary = QByteArray("x");
    // Both saves throw DbError for the missing project, and allRows()==0 shows that the persons
    // and summary were not inserted on the way.
    EXPECT_THROW(saveFromEntry(state, r, places), db::DbError);
    EXPECT_THROW(saveFromEdit(kKey, QString(), r, places), db::DbError);
    EXPECT_EQ(allRows(), 0);
}

TEST_F(Saving, CopyIsANewProjectOfItsRegistrationYear)
{
    EntrySaveState state;
    ProjectRecord source = record(kKey.name, kKey.unit);
    source.main.set(QStringLiteral("XH_CGDJH"), QStringLiteral("2020HTK001"));
    source.persons = {person(1), person(2)};
    source.units = {unit(1)};
    source.appliedDetail.set(QStringLiteral("pingjiadanwei"), QStringLiteral("评价单位甲"));
    source.summary = QByteArray("source summary");
    ASSERT_EQ(saveFromEntry(state, source, places).outcome, SaveOutcome::Saved);
    // The copy starts from the record as loaded, as the copy window would have it.
    const auto stored = loadProject(db(), kKey);
    ASSERT_TRUE(stored);

    // The window empties the number; an unchanged key is refused.
    ProjectRecord copy = *stored;
    // The copy window empties the number; the source number is passed separately as the old
    // number.
    copy.main.set(QStringLiteral("XH_CGDJH"), QString());
    // With the key unchanged the copy would collide with its source, so it is refused with this
    // message.
    EXPECT_EQ(saveCopy(QStringLiteral("2020HTK001"), copy, places).outcome, SaveOutcome::Refused);
    EXPECT_EQ(ui::testing::messages().last().text,
              QStringLiteral("项目“测试'项目”已经存在，请修改项目名称或申请登记单位后再保存！"));

    const ProjectKey copyKey{QStringLiteral("复制项目"), kKey.unit};
    // The padded name is trimmed to copyKey, and the new date decides the copy's year tag.
    copy.main.set(QStringLiteral("MC_XMZ"), QStringLiteral(" 复制项目 "));
    copy.main.set(QStringLiteral("DJ_RQXX"), QStringLiteral("2021.02.03"));
    copy.persons.removeLast();
    ASSERT_EQ(saveCopy(QStringLiteral("2020HTK001"), copy, places).outcome, SaveOutcome::Saved);
    // The year tag is taken from DJ_RQXX, e.g. 2021.02.03 gives 2021, rather than the current-year
    // value.
    EXPECT_EQ(mainValue(copyKey, QStringLiteral("DJ_RQ")).toString(), QStringLiteral("2021"));
    EXPECT_EQ(mainValue(copyKey, QStringLiteral("XH_CGDJH")).toString(), QString());
    // One person after removeLast and no IP items, since the source had none.
    EXPECT_EQ(rowsOf(copyKey), (QList<int>{1, 1, 0, 1, 1, 1, 0}));
    db::Connection c(db());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT DJ_RQ FROM XMJJ WHERE MC_XMZ=?"), {copyKey.name}).toString(),
              QStringLiteral("2021"));
    // loadProject leaves summary empty (as SaveThenLoadGivesTheSameRecord shows), so the copy
    // stores the blank document, not the source bytes.
    EXPECT_TRUE(isDocumentBytes(c.scalar(QStringLiteral("SELECT JS_SM FROM XMJJ WHERE MC_XMZ=?"), {copyKey.name}).toByteArray()));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT pingjiadanwei FROM zDetailInfo2 WHERE MC_XMZ=?"), {copyKey.name}).toString(),
              QStringLiteral("评价单位甲"));

    // the source is untouched
    EXPECT_EQ(rowsOf(kKey), (QList<int>{1, 1, 0, 1, 1, 2, 0}));
    auto after = loadProject(db(), kKey);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *stored);
}

TEST_F(Saving, SavingTwiceWritesTheSameRowsInListOrder)
{
    EntrySaveState state;
    ProjectRecord r = record(kKey.name, kKey.unit);
    // Twelve persons, and the units in reverse order, so list order and stored order numbers can
    // be told apart.
    for (int i = 1; i <= 12; ++i)
        r.persons << person(i);
    r.units = {unit(2), unit(1)};
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);
    // Dumps every column of every table as text in rowid order, so a comparison catches both
    // changed values and rows written in another order.
    auto dump = [&] {
        QStringList out;
        db::Connection c(db());
        for (const QString &t : schema::projectTables()) {
            const QStringList cols = schema::columnsOf(t);
            QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(','), t));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < cols.size(); ++i)
                    row << q.value(i).toString();
                out << t + QLatin1Char(':') + row.join(QLatin1Char('|'));
            }
        }
        return out;
    };
    const QStringList first = dump();
    // One row each for main, XMJJ and the applied detail, plus 2 units and 12 persons.
    ASSERT_EQ(first.size(), 1 + 1 + 1 + 2 + 12);
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);
    // A second entry save and an edit save both rewrite the project with identical rows in the
    // same order.
    EXPECT_EQ(dump(), first);
    EXPECT_EQ(saveFromEdit(kKey, QString(), r, places).outcome, SaveOutcome::Saved);
    EXPECT_EQ(dump(), first);

    db::Connection c(db());
    QSqlQuery q = c.exec(QStringLiteral("SELECT name, xuhao FROM zGroupMember ORDER BY xuhao"));
    for (int i = 1; i <= 12; ++i) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), person(i).name);
        EXPECT_EQ(q.value(1).toInt(), i);
    }
    // The unit listed first, unit(2), is stored with xuhao 1: numbers follow list position, not
    // the unit's own index.
    EXPECT_EQ(test::countRows(db(), QStringLiteral("SELECT 1 FROM zCompany WHERE name=? AND xuhao=1"), {unit(2).name}), 1);
}

TEST_F(Saving, ListRowsKeepTheirOrderNumbers)
{
    // Numbers as loaded rows carry them: gaps and repeats are written back;
    // a row without a usable number is stored under its position, not dropped.
    const struct {
        const char *order;
        int stored;
    } cases[] = {{"1", 1}, {"3", 3}, {"", 3}, {"0", 4}, {"-2", 5}, {"x", 6}, {" 9 ", 9}, {"3", 3}};
    EntrySaveState state;
    ProjectRecord r = record(kKey.name, kKey.unit);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        r.persons << person(i + 1);
        r.persons.last().order = QString::fromLatin1(cases[i].order);
    }
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);
    db::Connection c(db());
    // rowid order is insert order, so each row is compared with the person at the same list
    // position.
    QSqlQuery q = c.exec(QStringLiteral("SELECT name, xuhao FROM zGroupMember ORDER BY rowid"));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        ASSERT_TRUE(q.next()) << i;
        EXPECT_EQ(q.value(0).toString(), person(i + 1).name);
        EXPECT_EQ(q.value(1).toInt(), cases[i].stored) << cases[i].order;
    }
    EXPECT_FALSE(q.next());
}

TEST_F(Saving, AFailureInTheLastTableLeavesNothingOfTheProject)
{
    {
        db::Connection c(db());
        // Without the last project table the save fails on its final step.
        c.exec(QStringLiteral("DROP TABLE zZhishichanquan"));
    }
    EntrySaveState state;
    ProjectRecord r = record(kKey.name, kKey.unit);
    r.persons = {person(1)};
    r.units = {unit(1)};
    EXPECT_THROW(saveFromEntry(state, r, places), db::DbError);
    // The failed save does not mark the record as saved, and the first six tables are left empty:
    // the whole save is undone.
    EXPECT_FALSE(state.savedOnce);
    for (int i = 0; i < 6; ++i) {
        const QString t = schema::projectTables().at(i);
        EXPECT_EQ(test::countRows(db(), QStringLiteral("SELECT 1 FROM %1").arg(t)), 0) << qPrintable(t);
    }
}

TEST_F(Saving, SaveThenLoadGivesTheSameRecord)
{
    EntrySaveState state;
    ProjectRecord r = record(kKey.name, kKey.unit);
    const Table &m = mainTable();
    // Fills every main column by its form: padded text with an apostrophe, amounts with a
    // fraction, and checks alternating 1 and 0.
    for (int i = 0; i < m.size(); ++i) {
        const Column &col = m.column(i);
        switch (col.form) {
        case Form::Text: r.main.setAt(i, QStringLiteral(" 值'%1 ").arg(i)); break;
        case Form::Amount:
        case Form::AmountHidden: r.main.setAt(i, QStringLiteral("%1.5").arg(i)); break;
        case Form::Check: r.main.setAt(i, i % 2 ? QStringLiteral("1") : QStringLiteral("0")); break;
        default: break;
        }
    }
    // These three are set after the loop so the generic values above do not decide type, award and
    // year tag.
    r.main.set(QStringLiteral("CG_LX"), kTypeApplied);
    r.main.set(QStringLiteral("BZHU2"), QStringLiteral("发明奖"));
    r.main.set(QStringLiteral("DJ_RQ"), QStringLiteral("当年"));
    const Table &d = appliedDetailTable();
    for (int i = 0; i < d.size(); ++i) {
        const Form f = d.column(i).form;
        if (f == Form::Text)
            r.appliedDetail.setAt(i, QStringLiteral("明细 %1'").arg(i));
        else if (isNumberForm(f))
            r.appliedDetail.setAt(i, QString::number(i));
        else if (f == Form::Date)
            r.appliedDetail.setAt(i, QStringLiteral("2019.05.01"));
    }
    for (int i = 1; i <= 11; ++i)
        r.persons << person(i);
    r.units = {unit(1), unit(2)};
    r.iprItems = {{QStringLiteral("已受理"), QStringLiteral("发明专利"), QStringLiteral("ZL2"), QStringLiteral("专利'二")}};
    r.summary = QByteArray("summary");
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);

    auto loaded = loadProject(db(), kKey);
    ASSERT_TRUE(loaded);
    // Only the applied detail is reported as stored, and the loaded record carries no summary
    // bytes.
    EXPECT_TRUE(loaded->appliedDetailStored);
    EXPECT_FALSE(loaded->basicDetailStored);
    EXPECT_FALSE(loaded->summary);
    ProjectRecord expected = r;
    // Rows entered without a number are stored, and load, under their positions.
    for (int i = 0; i < expected.persons.size(); ++i)
        expected.persons[i].order = QString::number(i + 1);
    for (int i = 0; i < expected.units.size(); ++i)
        expected.units[i].order = QString::number(i + 1);
    expected.iprItems[0].order = QStringLiteral("1");
    expected.main.set(QStringLiteral("MC_XMZ"), kKey.name);
    // loadProject does not return the summary, so the expected record drops it too.
    expected.summary.reset();
    expected.appliedDetailStored = true;
    EXPECT_EQ(loaded->main, expected.main);
    EXPECT_EQ(loaded->appliedDetail, expected.appliedDetail);
    EXPECT_EQ(*loaded, expected);

    // Amount zero forms as the window shows them.
    r.main.set(QStringLiteral("XM_ZTZ"), QString());
    r.main.set(QStringLiteral("XM_CK"), QStringLiteral(" "));
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);
    loaded = loadProject(db(), kKey);
    EXPECT_EQ(loaded->main.value(QStringLiteral("XM_ZTZ")), QStringLiteral("0"));
    EXPECT_EQ(loaded->main.value(QStringLiteral("XM_CK")), QString());
}

TEST_F(Saving, BasicTheoryRecordKeepsContactAndInventionCount)
{
    EntrySaveState state;
    // A soft type stores a basic-theory detail row rather than an applied one.
    ProjectRecord r = record(kKey.name, kKey.unit, kTypeSoft);
    r.basicDetail.set(QStringLiteral("zhongtufenlei2"), QStringLiteral("转让联系人甲"));
    r.basicDetail.set(QStringLiteral("famingzhuanlishu"), QStringLiteral("4"));
    r.main.set(QStringLiteral("ZG_BM"), QStringLiteral("国家国防科技工业局"));
    r.iprItems = {{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")}};
    ASSERT_EQ(saveFromEntry(state, r, places).outcome, SaveOutcome::Saved);
    db::Connection c(db());
    QSqlQuery q = c.exec(QStringLiteral(
        "SELECT zhongtufenlei2, famingzhuanlishu, guanjianci1, chengguoleixing, shangjizhuguandanwei FROM zDetailInfo1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("转让联系人甲"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("4"));
    // The save fills guanjianci1 with "0", the type into chengguoleixing and the main ZG_BM into
    // shangjizhuguandanwei.
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("0"));
    EXPECT_EQ(q.value(3).toString(), kTypeSoft);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("国家国防科技工业局"));
    // The IP item in the record is not written for this type.
    EXPECT_EQ(test::countRows(db(), QStringLiteral("SELECT 1 FROM zZhishichanquan")), 0) << "basic theory stores no IP items";
}

TEST_F(Saving, TypeSwitchRemovesOnlyTheStoredProjectsOtherDetail)
{
    test::insertProject(db(), kKey.name, kKey.unit);
    test::insertProject(db(), QStringLiteral("其他"), kKey.unit);
    {
        db::Connection c(db());
        for (const QString &n : {kKey.name, QStringLiteral("其他")})
            c.exec(QStringLiteral("INSERT INTO zDetailInfo1 (MC_XMZ, MC_DW) VALUES (?,?)"), {n, kKey.unit});
    }
    EXPECT_TRUE(hasDetailRow(db(), kKey, DetailKind::Basic));
    EXPECT_FALSE(hasDetailRow(db(), kKey, DetailKind::Applied));
    // Removal is limited to the given key: the other project's basic detail row remains.
    removeDetailRow(db(), kKey, DetailKind::Basic);
    EXPECT_FALSE(hasDetailRow(db(), kKey, DetailKind::Basic));
    EXPECT_TRUE(hasDetailRow(db(), {QStringLiteral("其他"), kKey.unit}, DetailKind::Basic));
}

} // namespace

TEST_F(Saving, BlankSummaryRemovedFromTheFolderIsTakenFromTheInstalledFiles)
{
    const QString inFolder = folder.path(QStringLiteral("templete/tempqolva/sample.dotx"));
    QFile f(inFolder);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray installed = f.readAll();
    f.close();
    ASSERT_FALSE(installed.isEmpty());
    // With the blank template gone from the folder, blankSummaryBytes must still produce bytes
    // that open as a document.
    ASSERT_TRUE(QFile::remove(inFolder));
    EXPECT_TRUE(isDocumentBytes(blankSummaryBytes(inFolder)));
}

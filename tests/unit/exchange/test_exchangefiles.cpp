// Exchange files: export of highlighted projects and of a history year,
// staging and checking an imported file, appending, replacing and the
// multi-year import.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/schema.h"
#include "exchange/exchangeexport.h"
#include "exchange/historyyearexport.h"
#include "exchange/importexchange.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace qolva;
using namespace qolva::exchange;

namespace {

const QString kOneil = QStringLiteral("O'Neil 的 '测试'");
const QString kOneilUnit = QStringLiteral("单位 'B'");

// A complete project in all seven tables: required fields filled, a summary,
// a detail row, one unit, `persons` persons and one IP item.
void addProject(const QString &dbPath, const QString &name, const QString &unit, const QString &year = QStringLiteral("当年"),
                int persons = 1)
{
    db::Connection c(dbPath);
    // The first thirteen columns each get their own name plus a fixed suffix, so none is empty.
    // The export's completeness check needs every one of them filled. The eight columns appended
    // next carry the key and the fixed detail values that later checks match, such as DJ_RQXX and
    // BZHU2.
    QStringList cols{QStringLiteral("XZ_DW"), QStringLiteral("DZ_DW"), QStringLiteral("LXR_DW"), QStringLiteral("DH_DW"),
                     QStringLiteral("RYS"),   QStringLiteral("DWS"),   QStringLiteral("CG_MJ"),  QStringLiteral("RW_LY"),
                     QStringLiteral("CG_SP"), QStringLiteral("YY_QK"), QStringLiteral("YY_FW"),  QStringLiteral("ZR_FW"),
                     QStringLiteral("ZG_BM")};
    QVariantList values;
    for (const QString &col : cols)
        values << col + QStringLiteral("值");
    // cols and values grow in the same order, so the placeholder list and the bind list stay
    // aligned: 13 + 8 = 21 columns, 21 "?" marks and 21 values.
    cols << QStringLiteral("MC_XMZ") << QStringLiteral("MC_DW") << QStringLiteral("DJ_RQ") << QStringLiteral("CG_LX")
         << QStringLiteral("DJ_RQXX") << QStringLiteral("BZHU2") << QStringLiteral("XM_ZTZ") << QStringLiteral("CHECK1_3");
    values << name << unit << year << QStringLiteral("应用技术") << QStringLiteral("2020.10.29") << QStringLiteral("进步奖")
           << QStringLiteral("98765432109") << 1;
    // The "?" list is built from cols.size(), so a column added to both lists needs no other
    // change here.
    c.exec(QStringLiteral("INSERT INTO JCSJB (%1) VALUES (%2)")
               .arg(cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','))),
           values);
    // The summary is stored as a byte array, not text; the export check later compares it against
    // the source blob.
    c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ, MC_DW, DJ_RQ, JS_SM) VALUES (?,?,?,?)"),
           {name, unit, year, QByteArrayLiteral("PK\x03\x04 summary")});
    c.exec(QStringLiteral("INSERT INTO zDetailInfo2 (MC_XMZ, MC_DW, DJ_RQ, chengguoleixing) VALUES (?,?,?,?)"),
           {name, unit, year, QStringLiteral("应用技术")});
    c.exec(QStringLiteral("INSERT INTO zCompany (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao, DJ_RQ) VALUES (?,?,?,1,?)"),
           {QStringLiteral("协作单位"), name, unit, year});
    // Persons are numbered from 1 in xuhao, so persons=2 writes rows with xuhao 1 and 2. The
    // history test later moves the xuhao=2 row to another year.
    for (int p = 1; p <= persons; ++p)
        c.exec(QStringLiteral("INSERT INTO zGroupMember (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao, DJ_RQ) VALUES (?,?,?,?,?)"),
               {QStringLiteral("人员%1").arg(p), name, unit, p, year});
    c.exec(QStringLiteral("INSERT INTO zZhishichanquan (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao, DJ_RQ) VALUES (?,?,?,1,?)"),
           {QStringLiteral("专利"), name, unit, year});
}

// Counts rows matching a WHERE clause that is pasted into the SQL text. The default "1" counts
// every row, and binds fill any "?" in the clause. Each call opens its own connection.
int count(const QString &dbPath, const QString &table, const QString &where = QStringLiteral("1"), const QVariantList &binds = {})
{
    db::Connection c(dbPath);
    return c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where), binds).toInt();
}

// Adds up, over every project table, the rows still holding a DC_BJ or DRSC_BJ mark. The tests
// expect 0 after each export and import, whatever its ending.
int marksLeft(const QString &dbPath)
{
    int n = 0;
    for (const QString &t : schema::projectTables())
        n += count(dbPath, t, QStringLiteral("DC_BJ<>0 OR DRSC_BJ<>0"));
    return n;
}

// Every row of every table, in stored order: the content of a database.
QStringList dump(const QString &dbPath)
{
    db::Connection c(dbPath);
    QStringList out;
    // Schema rows come first (type, name and SQL, sorted by name), so an added trigger or a
    // changed table also shows as a difference. The rows of each table follow in rowid order,
    // which lets two dumps be compared on content alone.
    QSqlQuery tables = c.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    QStringList names;
    while (tables.next()) {
        out << tables.value(0).toString() + tables.value(1).toString() + tables.value(2).toString();
        if (tables.value(0).toString() == QLatin1String("table"))
            names << tables.value(1).toString();
    }
    for (const QString &t : names) {
        // The table name is pasted into the SQL, hence the double quotes around it.
        QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
        while (q.next()) {
            QStringList row{t};
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array, so a comparison fails instead of
    // throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList texts()
{
    QStringList out;
    // Only the message texts are kept; they are joined into assertion output so a failure shows
    // what appeared.
    for (const auto &m : ui::testing::messages())
        out << m.text;
    return out;
}

QStringList tempTables(const QString &dbPath)
{
    db::Connection c(dbPath);
    // Lists tables whose names start with "temp". LIKE ignores ASCII case, so "Temp" names match
    // too. Imports must leave none of these behind.
    QSqlQuery q = c.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'temp%'"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void addTrigger(const QString &dbPath, const QString &table)
{
    db::Connection c(dbPath);
    // Creates a BEFORE INSERT trigger that aborts every insert into the table. It forces a failure
    // partway through a multi-table write, so a test can check that nothing is left half done.
    c.exec(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, '写入被拒绝'); END").arg(table));
}

// The current-year database of the fixture: two complete projects, one with
// a quote in name and unit and two stored rows under one key, and a third
// with a stale mark on every row.
struct ExportFixture : ::testing::Test {
    // Members are initialised in declaration order, so pf is constructed before db takes its value
    // from currentYearDbPath().
    test::ProgramFolder pf;
    QTemporaryDir out;
    QString db = currentYearDbPath();
    QString target = out.filePath(QStringLiteral("交换.mdb"));
    // runExchangeExport sets this out-parameter. The tests expect true only when the
    // incomplete-data message is the ending.
    bool incomplete = false;

    void SetUp() override
    {
        // After SetUp, JCSJB holds four rows: 甲项目 once, the quoted key twice and 丙项目 once.
        addProject(db, QStringLiteral("甲项目"), QStringLiteral("单位A"));
        addProject(db, kOneil, kOneilUnit);
        {
            db::Connection c(db);
            // Only four columns are copied, so the new row's other required columns are NULL. The
            // UPDATE below fills exactly those columns, because every row addProject wrote already
            // has DZ_DW set.
            c.exec(QStringLiteral("INSERT INTO JCSJB (MC_XMZ, MC_DW, DJ_RQ, XZ_DW) SELECT MC_XMZ, MC_DW, DJ_RQ, XZ_DW FROM JCSJB WHERE MC_XMZ=?"),
                   {kOneil});
            c.exec(QStringLiteral("UPDATE JCSJB SET DZ_DW='x', LXR_DW='x', DH_DW='x', RYS='x', DWS='x', CG_MJ='x', RW_LY='x', "
                                  "CG_SP='x', YY_QK='x', YY_FW='x', ZR_FW='x', ZG_BM='x' WHERE DZ_DW IS NULL"));
        }
        addProject(db, QStringLiteral("丙项目"), QStringLiteral("单位C"));
        db::Connection c(db);
        // This sets the stale mark: DC_BJ=1 on every 丙项目 row of every table, matched through each
        // table's first key column, which holds the project name.
        for (const QString &t : schema::projectTables())
            c.exec(QStringLiteral("UPDATE %1 SET DC_BJ=1 WHERE %2='丙项目'").arg(t, schema::keyColumns(t).first));
        // Messages raised during SetUp are dropped, so each test sees only its own.
        ui::testing::clearMessages();
    }

    void run(ExportCommand command, const QList<ProjectKey> &keys, bool all = false)
    {
        runExchangeExport(db, command, keys, all, incomplete);
    }
};

const QList<ProjectKey> kTwo = {{QStringLiteral("甲项目"), QStringLiteral("单位A")}, {kOneil, kOneilUnit}};

} // namespace

TEST_F(ExportFixture, WritesTheHighlightedProjectsWithAllTheirRowsAndLeavesNoMark)
{
    // Yes answers the export question, and the save dialog then returns target.
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::queueFileName(target);
    run(ExportCommand::Menu, kTwo);

    const auto &m = ui::testing::messages();
    // Exactly two messages are expected: the question and the completion note. The streamed texts
    // show what appeared instead.
    ASSERT_EQ(m.size(), 2) << texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m[0].text, QStringLiteral("确定要导出所选的2个项目吗"));
    EXPECT_EQ(m[0].title, QStringLiteral("导出项目"));
    EXPECT_EQ(m[0].icon, ui::Icon::None);
    EXPECT_EQ(m[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(m[0].defaultAnswer, ui::Answer::No);
    EXPECT_EQ(m[1].text, QStringLiteral("导出完成！    "));
    EXPECT_EQ(m[1].icon, ui::Icon::Information);
    const auto &d = ui::testing::dialogCalls().last();
    EXPECT_EQ(d.kind, QStringLiteral("save"));
    EXPECT_EQ(d.filter, QStringLiteral("All Files (*.*);;data files (*.mdb);;Text Files(*.txt);;Batch Files (*.bat)"));
    EXPECT_EQ(d.selectedFilter, QStringLiteral("data files (*.mdb)"));
    // The dialog offers the four filters, preselects the data-file filter and starts at temp.mdb
    // in the home folder.
    EXPECT_EQ(d.dir, QDir::home().filePath(QStringLiteral("temp.mdb")));

    // Both stored rows of the quoted key, nothing of the stale-marked project.
    EXPECT_EQ(count(target, QStringLiteral("JCSJB")), 3);
    // 丙项目 is not highlighted, so none of its rows may reach the file even though it carries
    // DC_BJ=1.
    for (const QString &t : schema::projectTables())
        EXPECT_EQ(count(target, t, schema::keyColumns(t).first + QStringLiteral("='丙项目'")), 0) << t.toStdString();
    // There is one person each for 甲项目 and the quoted key; the duplicated main row does not double
    // the list-table rows.
    EXPECT_EQ(count(target, QStringLiteral("zGroupMember")), 2);
    EXPECT_EQ(count(target, QStringLiteral("zZhishichanquan"), QStringLiteral("xiangmumingcheng=?"), {kOneil}), 1);
    // The 46 columns as stored; the main rows' and summaries' marks are the blank file's.
    {
        db::Connection c(target);
        // With the source attached as src, one EXCEPT query compares the 46 exchange columns. A
        // result of 0 means every written row matches some source row on all of them.
        c.attach(db, QStringLiteral("src"));
        const QString cols = exchangeMainColumns().join(QLatin1Char(','));
        EXPECT_EQ(exchangeMainColumns().size(), 46);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM (SELECT %1 FROM main.JCSJB EXCEPT SELECT %1 FROM src.JCSJB)").arg(cols)).toInt(), 0);
        // Expected 2: the copied quoted-key row got only the four copied columns and the 'x' fill,
        // so it lacks DJ_RQXX and BZHU2. Only 甲项目 and the first quoted-key row carry these values.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM main.JCSJB WHERE DJ_RQXX='2020.10.29' AND BZHU2='进步奖'")).toInt(), 2);
        // Both summaries match the source blob, because addProject writes the same bytes for every
        // project.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM main.XMJJ WHERE JS_SM=(SELECT JS_SM FROM src.XMJJ LIMIT 1)")).toInt(), 2);
    }
    // JCSJB and XMJJ rows carry no marks, while the four list tables must carry DC_BJ=1 on every
    // row.
    EXPECT_EQ(count(target, QStringLiteral("JCSJB"), QStringLiteral("DC_BJ<>0 OR SB_BJ<>0 OR DRSC_BJ<>0")), 0);
    EXPECT_EQ(count(target, QStringLiteral("XMJJ"), QStringLiteral("DC_BJ<>0")), 0);
    for (const QString &t : {QStringLiteral("zDetailInfo2"), QStringLiteral("zCompany"), QStringLiteral("zGroupMember"), QStringLiteral("zZhishichanquan")})
        EXPECT_EQ(count(target, t, QStringLiteral("DC_BJ<>1")), 0) << t.toStdString();
    // The source ends with no marks at all, including the stale ones on 丙项目.
    EXPECT_EQ(marksLeft(db), 0);
    EXPECT_FALSE(incomplete);
}

// The exchange file is for other sites: it carries none of the marks the
// program keeps on page 1 of its own files. The export writes into that file
// alone: the current-year file it reads takes no part in the commit.
TEST_F(ExportFixture, TheExchangeFileAloneIsWrittenAndCarriesNoMarks)
{
    // If the hook never sees a commit, the value stays at -1 and the later check fails.
    int currentState = -1;
    db::Connection *writing = nullptr;
    // The write hook hands over the connection that writes the exchange file. At the "commit"
    // point, sqlite3_txn_state on that connection's main schema must be SQLITE_TXN_READ, meaning
    // main was only read. std::exchange clears writing, so only the first commit is measured.
    exchange::testing::setWriteHook([&](db::Connection &c) { writing = &c; });
    db::testing::setPointHook([&](const char *point) {
        if (writing && qstrcmp(point, "commit") == 0)
            currentState = sqlite3_txn_state(std::exchange(writing, nullptr)->sqliteHandle(), "main");
    });
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::queueFileName(target);
    run(ExportCommand::Menu, kTwo);
    // Both hooks are reset here; otherwise they would outlive this test.
    exchange::testing::setWriteHook({});
    db::testing::setPointHook({});

    EXPECT_EQ(count(target, QStringLiteral("JCSJB")), 3);
    EXPECT_EQ(currentState, SQLITE_TXN_READ);
    // The first 100 bytes are the SQLite file header. Offsets 60 and 68 hold the user version and
    // the application ID. Both must be zero in the exchange file, while the current-year file
    // keeps a nonzero application ID.
    const QByteArray header = bytes(target).left(100);
    EXPECT_EQ(header.mid(60, 4), QByteArray(4, '\0'));
    EXPECT_EQ(header.mid(68, 4), QByteArray(4, '\0'));
    EXPECT_NE(bytes(db).mid(68, 4), QByteArray(4, '\0'));
}

TEST_F(ExportFixture, EveryEndingLeavesNoMarkAndNoFile)
{
    struct Case {
        const char *what;
        ExportCommand command;
        QList<ProjectKey> keys;
        // answers is what gets queued; dialogCancelled queues an empty name; lastMessage is the
        // expected final text.
        QList<ui::Answer> answers; // to the questions, in order
        bool dialogCancelled;
        QString lastMessage;
    };
    // The text names the two fields spoiled below, the phone field and the supervising-department
    // field.
    const QString incompleteText = QStringLiteral("项目“丙项目”数据不完整,字段“电话” “主管部门” 数据未完成，不允许导出！");
    const QList<Case> cases = {
        {"nothing highlighted", ExportCommand::Menu, {}, {}, false,
         QStringLiteral("选中的项目数为零，请选中要导出的项目后再执行此操作")},
        {"incomplete, menu", ExportCommand::Menu, {{QStringLiteral("丙项目"), QStringLiteral("单位C")}}, {}, false, incompleteText},
        {"incomplete, popup", ExportCommand::Popup, {{QStringLiteral("丙项目"), QStringLiteral("单位C")}}, {}, false, incompleteText},
        {"No to the question", ExportCommand::Popup, kTwo, {ui::Answer::No}, false, QStringLiteral("确定要导出所选的2个项目吗？")},
        {"dialog cancelled", ExportCommand::Menu, kTwo, {ui::Answer::Yes}, true, QStringLiteral("确定要导出所选的2个项目吗")},
    };
    {
        db::Connection c(db);
        // A NULL in DH_DW and an empty string in ZG_BM both count as missing, so 丙项目 fails the
        // completeness check on two fields.
        c.exec(QStringLiteral("UPDATE JCSJB SET DH_DW=NULL, ZG_BM='' WHERE MC_XMZ='丙项目'"));
    }
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from cleared messages; its answers are queued in order.
        ui::testing::clearMessages();
        for (ui::Answer a : k.answers)
            ui::testing::setNextAnswer(a);
        if (k.dialogCancelled)
            ui::testing::queueFileName(QString());
        // Dialog calls accumulate across cases, so the count before the run is the base. Only the
        // cancelled case adds one; every other ending stops before the dialog.
        const qsizetype dialogs = ui::testing::dialogCalls().size();
        run(k.command, k.keys);
        ASSERT_FALSE(ui::testing::messages().isEmpty());
        EXPECT_EQ(ui::testing::messages().last().text, k.lastMessage);
        // The title shows where the run stopped: cases with no queued answer end at an information
        // message, and the others end at the export question.
        EXPECT_EQ(ui::testing::messages().last().title,
                  k.answers.isEmpty() ? QStringLiteral("信息提示") : QStringLiteral("导出项目"));
        EXPECT_EQ(ui::testing::dialogCalls().size(), dialogs + (k.dialogCancelled ? 1 : 0));
        EXPECT_EQ(incomplete, k.lastMessage == incompleteText);
        // Every case, even the first one with nothing highlighted, leaves no marks, so SetUp's
        // stale marks are gone too.
        EXPECT_EQ(marksLeft(db), 0);
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(ExportFixture, SelectAllWritesEveryProjectAndCountsWhatIsWritten)
{
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::queueFileName(target);
    // all=true makes the single highlighted key irrelevant.
    run(ExportCommand::Popup, {kTwo.first()}, true);
    ASSERT_EQ(ui::testing::messages().size(), 2);
    // The number in the question counts JCSJB rows written: 甲项目 1 + quoted key 2 + 丙项目 1 = 4,
    // across three projects. This popup question also defaults to Yes, unlike the menu question's
    // No.
    EXPECT_EQ(ui::testing::messages()[0].text, QStringLiteral("确定要导出所选的4个项目吗？"));
    EXPECT_EQ(ui::testing::messages()[0].defaultAnswer, ui::Answer::Yes);
    EXPECT_EQ(count(target, QStringLiteral("JCSJB")), 4);
    // Three persons, one per project; the duplicated main row adds none.
    EXPECT_EQ(count(target, QStringLiteral("zGroupMember")), 3);
    EXPECT_EQ(marksLeft(db), 0);
}

TEST_F(ExportFixture, OverwriteQuestionAndRefusedTargets)
{
    // An old exchange file holding the third project.
    ui::testing::queueFileName(target);
    // No answer is queued before this run. The check below only needs a file holding 丙项目.
    run(ExportCommand::Popup, {{QStringLiteral("丙项目"), QStringLiteral("单位C")}});
    ASSERT_EQ(count(target, QStringLiteral("JCSJB"), QStringLiteral("MC_XMZ='丙项目'")), 1);
    // The old bytes are kept to prove the refused and cancelled runs below leave the file
    // untouched.
    const QByteArray old = bytes(target);

    // No shows the dialog again; a cancel then ends silently.
    ui::testing::clearMessages();
    // The two queued answers are Yes to the export question and No to the overwrite question. The
    // dialog then returns target first and an empty name second.
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::setNextAnswer(ui::Answer::No);
    ui::testing::queueFileName(target);
    ui::testing::queueFileName(QString());
    run(ExportCommand::Menu, kTwo);
    // Two messages: the export question and the overwrite question. The cancel adds none.
    ASSERT_EQ(ui::testing::messages().size(), 2);
    const auto &q = ui::testing::messages()[1];
    EXPECT_EQ(q.text, QStringLiteral("文件“") + target + QStringLiteral("”已经存在，是否覆盖"));
    EXPECT_EQ(q.title, QStringLiteral("信息提示"));
    EXPECT_EQ(q.icon, ui::Icon::None);
    EXPECT_EQ(q.defaultAnswer, ui::Answer::No);
    EXPECT_EQ(bytes(target), old);

    // The program's own files are refused before any question and stay as they were.
    QFile::remove(pf.path(QStringLiteral("templete/tempqolva/djcode.run")));
    {
        QFile f(pf.root() + QStringLiteral("/templete/tempqolva/djcode.run"));
        // djcode.run is written only when it is missing, so the refusal loop always has a real
        // file to compare before and after.
        ASSERT_TRUE(f.exists() || (f.open(QIODevice::WriteOnly) && f.write("code") == 4));
    }
    // key.dat is likewise created only if absent.
    if (!QFile::exists(pf.root() + QStringLiteral("/key.dat"))) {
        QFile f(pf.root() + QStringLiteral("/key.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("key");
    }
    // The last entry spells the template folder with a capital T, while the file above was made
    // under "templete". The refusal is expected for that spelling as well.
    for (const QString &own : {QStringLiteral("qolvadata/temp.mdb"), QStringLiteral("qolvadata/LSSJ.MDB"),
                               QStringLiteral("key.dat"), QStringLiteral("Templete/tempqolva/djcode.run")}) {
        SCOPED_TRACE(own.toStdString());
        // path is the plain join offered to the export; pf.path(own) is used to read the file for
        // the before-and-after comparison.
        const QString path = pf.root() + QLatin1Char('/') + own;
        const QByteArray before = bytes(pf.path(own));
        ui::testing::clearMessages();
        ui::testing::setNextAnswer(ui::Answer::Yes);
        // The own file is offered first and refused, then the dialog is cancelled. That gives two
        // messages, the question and the refusal, and no overwrite question.
        ui::testing::queueFileName(path);
        ui::testing::queueFileName(QString());
        run(ExportCommand::Menu, kTwo);
        ASSERT_EQ(ui::testing::messages().size(), 2);
        EXPECT_EQ(ui::testing::messages()[1].text, ownFileRefusalText(path));
        EXPECT_EQ(bytes(pf.path(own)), before);
    }

    // Yes: the old file's rows are gone.
    ui::testing::setNextAnswer(ui::Answer::Yes);
    // Two Yes answers: one to the export question and one to the overwrite question.
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::queueFileName(target);
    run(ExportCommand::Menu, kTwo);
    // 丙项目's row is gone, so overwriting replaces the old file instead of adding to it. The 3 rows
    // are the two highlighted projects.
    EXPECT_EQ(count(target, QStringLiteral("JCSJB"), QStringLiteral("MC_XMZ='丙项目'")), 0);
    EXPECT_EQ(count(target, QStringLiteral("JCSJB")), 3);
    EXPECT_EQ(marksLeft(db), 0);
}

TEST_F(ExportFixture, FailuresLeaveNoTargetOrTheOldOne)
{
    // A folder that cannot be written (a file stands where the folder
    // should be; permissions would not stop the superuser).
    const QString notFolder = out.filePath(QStringLiteral("不是目录"));
    {
        // An empty regular file at notFolder means the path notFolder/x.mdb cannot be created.
        QFile f(notFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::queueFileName(notFolder + QStringLiteral("/x.mdb"));
    run(ExportCommand::Menu, kTwo);
    EXPECT_TRUE(ui::testing::messages().last().text.startsWith(QStringLiteral("导出失败：")));
    EXPECT_EQ(ui::testing::messages().last().icon, ui::Icon::Critical);
    EXPECT_EQ(marksLeft(db), 0);
    // It is removed so the directory count later sees only target.
    QFile::remove(notFolder);

    // A blank exchange file that refuses the person rows: the old target stays.
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // target holds bytes that are not a database; a failed export must leave them exactly as
        // they are.
        f.write("old target");
    }
    // The export's new file is expected to start from the blank exchange template, as exchangeFile
    // below does. With the trigger there, the first person insert aborts after the main rows are
    // written.
    addTrigger(blankExchangeDbPath(), QStringLiteral("zGroupMember"));
    ui::testing::clearMessages();
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::queueFileName(target);
    run(ExportCommand::Menu, kTwo);
    // Told in the user's words, not SQLite's.
    EXPECT_TRUE(ui::testing::messages().last().text.endsWith(QStringLiteral("操作失败：数据不符合数据表的约束")))
        << ui::testing::messages().last().text.toStdString();
    EXPECT_EQ(bytes(target), QByteArray("old target"));
    // Exactly one file, hidden ones included, remains in out: the old target. No temporary or
    // journal file is left behind.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(marksLeft(db), 0);
    {
        db::Connection c(blankExchangeDbPath());
        // The trigger is dropped so the template works again for the full-disk step.
        c.exec(QStringLiteral("DROP TRIGGER fail_zGroupMember"));
    }

    // A full disk: the new file cannot grow to take the summaries.
    {
        db::Connection c(db);
        // Each summary becomes a 200,000-byte random blob, so writing the summaries must add pages
        // to the new file.
        c.exec(QStringLiteral("UPDATE XMJJ SET JS_SM=randomblob(200000)"));
    }
    // On the writing connection the new file is attached as dc. Capping its max_page_count at its
    // current page count makes any growth fail, as on a full disk.
    exchange::testing::setWriteHook([](db::Connection &c) {
        const int pages = c.scalar(QStringLiteral("PRAGMA dc.page_count")).toInt();
        c.scalar(QStringLiteral("PRAGMA dc.max_page_count=%1").arg(pages));
    });
    ui::testing::clearMessages();
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::queueFileName(target);
    run(ExportCommand::Menu, kTwo);
    exchange::testing::setWriteHook({});
    const auto &full = ui::testing::messages().last();
    // A full disk gets its own message with the Exclamation icon, and the old target still stays.
    EXPECT_EQ(full.text, QStringLiteral("磁盘空间不足，请检查    "));
    EXPECT_EQ(full.icon, ui::Icon::Exclamation);
    EXPECT_EQ(full.title, QStringLiteral("信息提示"));
    EXPECT_EQ(bytes(target), QByteArray("old target"));
    EXPECT_EQ(marksLeft(db), 0);
}

TEST(HistoryYearExport, WritesEachTablesRowsOfThatYearOnly)
{
    test::ProgramFolder pf;
    QTemporaryDir out;
    const QString hist = historyDbPath();
    // 旧项目 (2019) gets two persons, 更旧 is 2018, and 又一个 (2019) has a quote in its unit.
    addProject(hist, QStringLiteral("旧项目"), QStringLiteral("单位A"), QStringLiteral("2019"), 2);
    addProject(hist, QStringLiteral("更旧"), QStringLiteral("单位B"), QStringLiteral("2018"));
    addProject(hist, QStringLiteral("又一个"), QStringLiteral("单位'C"), QStringLiteral("2019"));
    {
        db::Connection c(hist);
        // Person 2 of 旧项目 moves to 2018 while its project stays 2019. This checks that each table
        // is filtered by its own DJ_RQ.
        c.exec(QStringLiteral("UPDATE zGroupMember SET DJ_RQ='2018' WHERE xiangmumingcheng='旧项目' AND xuhao=2"));
    }
    const QString target = out.filePath(QStringLiteral("2019.mdb"));
    exportHistoryYear(hist, QStringLiteral("2019"), target);
    // IFNULL makes a NULL DJ_RQ count as wrong. Without it, NULL<>'2019' is NULL and the row would
    // not be counted.
    for (const QString &t : schema::projectTables())
        EXPECT_EQ(count(target, t, QStringLiteral("IFNULL(DJ_RQ,'')<>'2019'")), 0) << t.toStdString();
    // 2 = 旧项目 + 又一个. zGroupMember 2 = 旧项目's remaining person + 又一个's one person.
    EXPECT_EQ(count(target, QStringLiteral("JCSJB")), 2);
    EXPECT_EQ(count(target, QStringLiteral("JCSJB"), QStringLiteral("DJ_RQXX='2020.10.29' AND BZHU2='进步奖'")), 2);
    EXPECT_EQ(count(target, QStringLiteral("zGroupMember")), 2);
    EXPECT_EQ(count(target, QStringLiteral("zGroupMember"), QStringLiteral("xiangmumingcheng='旧项目'")), 1);
}

// ---- import ----

namespace {

// An exchange file made from the blank one, its projects given by (name, unit, year).
QString exchangeFile(const QString &folder, const QString &name, const QList<QStringList> &projects, int persons = 1)
{
    const QString path = folder + QLatin1Char('/') + name;
    // Any earlier file of that name is removed, so each call starts from the blank template. A
    // project given without a year gets 当年.
    QFile::remove(path);
    db::copyFileBytes(blankExchangeDbPath(), path);
    for (const QStringList &p : projects)
        addProject(path, p.at(0), p.at(1), p.value(2, QStringLiteral("当年")), persons);
    db::Connection c(path);
    // The four list tables get DC_BJ=1 on every row, as the export check above expects of a
    // written file. JCSJB and XMJJ stay unmarked, and imports must clear these marks.
    for (const QString &t : schema::projectTables())
        if (t != QLatin1String("JCSJB") && t != QLatin1String("XMJJ"))
            c.exec(QStringLiteral("UPDATE %1 SET DC_BJ=1").arg(t));
    return path;
}

// The quoted project arrived whole: main row, summary, applied-technology
// detail, unit, two persons, IP item.
void expectQuotedProject(const QString &db)
{
    for (const QString &t : schema::projectTables()) {
        // The counts assume the file was made with persons=2. That gives 2 person rows and 0 in
        // zDetailInfo1, since addProject writes only zDetailInfo2; every other table has 1.
        const int expected = t == QLatin1String("zGroupMember") ? 2 : t == QLatin1String("zDetailInfo1") ? 0 : 1;
        EXPECT_EQ(count(db, t, schema::keyColumns(t).first + QStringLiteral("=?"), {kOneil}), expected) << t.toStdString();
    }
}

} // namespace

TEST(ImportExchange, YearsDecideThePath)
{
    struct Case {
        QStringList years;
        ImportKind kind;
    };
    // A single year, whatever it is, gives CurrentYear. A list holding 当年 next to another year
    // gives CurrentYear as well. Two plain years give MultiYear, and no year gives Empty.
    const QList<Case> cases = {
        {{}, ImportKind::Empty},
        {{QStringLiteral("2019")}, ImportKind::CurrentYear},
        {{QStringLiteral("当年")}, ImportKind::CurrentYear},
        {{QStringLiteral("2018"), QStringLiteral("当年")}, ImportKind::CurrentYear},
        {{QStringLiteral("2017"), QStringLiteral("2018")}, ImportKind::MultiYear},
    };
    for (const Case &k : cases)
        EXPECT_EQ(classifyYears(k.years), k.kind) << k.years.join(QLatin1Char(',')).toStdString();
}

namespace {
// Where the import's copy of the chosen file lies until the import is done.
QString stagedCopy() { return db::stagedCopyOf(stagingDbPath()); }
} // namespace

TEST(ImportExchange, StagingCheckRefusesUnfitFiles)
{
    test::ProgramFolder pf;
    QTemporaryDir out;
    // The good file holds one 2018 project and one 当年 project.
    const QString good = exchangeFile(out.path(), QStringLiteral("good.mdb"), {{QStringLiteral("甲"), QStringLiteral("A"), QStringLiteral("2018")}, {QStringLiteral("乙"), QStringLiteral("B")}});
    ASSERT_TRUE(stageImportFile(good));
    // validateStagedFile returns the file's years, here 2018 followed by 当年.
    EXPECT_EQ(validateStagedFile(stagedCopy(), good), (QStringList{QStringLiteral("2018"), QStringLiteral("当年")}));

    struct Case {
        const char *what;
        std::function<void(const QString &)> spoil;
        QString expected; // a part of the message besides the file's name
    };
    const QList<Case> cases = {
        {"a list table without its unit column",
         [](const QString &p) {
             db::Connection c(p);
             // The index goes first, because SQLite refuses to drop a column an index uses.
             c.exec(QStringLiteral("DROP INDEX zCompany_key"));
             c.exec(QStringLiteral("ALTER TABLE zCompany DROP COLUMN shenqingdanweimingcheng"));
         },
         QStringLiteral("zCompany 中缺少字段 shenqingdanweimingcheng")},
        {"a trigger", [](const QString &p) { addTrigger(p, QStringLiteral("JCSJB")); }, QStringLiteral("触发器")},
        {"a view",
         [](const QString &p) {
             db::Connection c(p);
             c.exec(QStringLiteral("CREATE VIEW v AS SELECT * FROM JCSJB"));
         },
         QStringLiteral("视图")},
        {"a project without a name",
         [](const QString &p) {
             db::Connection c(p);
             c.exec(QStringLiteral("UPDATE JCSJB SET MC_XMZ='' WHERE MC_XMZ='乙'"));
         },
         QStringLiteral("项目名称为空")},
        {"an Access file",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             // The whole file is replaced by a Jet-style signature padded with zero bytes. The
             // refusal must name Access.
             f.write(QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(200, '\0'));
         },
         QStringLiteral("Access")},
        {"a damaged file",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             // Overwriting the first bytes breaks the SQLite header, so the file no longer opens
             // as a database.
             f.seek(0);
             f.write("garbage garbage garbage");
         },
         QStringLiteral("不是本程序的数据库文件")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh bad.mdb is made for each case, since exchangeFile removes the one spoiled
        // before.
        const QString file = exchangeFile(out.path(), QStringLiteral("bad.mdb"), {{QStringLiteral("甲"), QStringLiteral("A")}, {QStringLiteral("乙"), QStringLiteral("B")}});
        k.spoil(file);
        // Staging accepts every spoiled file; only validateStagedFile refuses them, by throwing
        // db::DbError.
        ASSERT_TRUE(stageImportFile(file));
        try {
            validateStagedFile(stagedCopy(), file);
            ADD_FAILURE() << "accepted";
        } catch (const db::DbError &e) {
            // The message must name the chosen file in native separators and contain the case's
            // part.
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(file))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(k.expected)) << e.message().toStdString();
        }
    }
}

TEST(ImportExchange, StagingReportsAMissingFileAndIgnoresAStaleJournal)
{
    test::ProgramFolder pf;
    QTemporaryDir out;
    ui::testing::clearMessages();
    // A missing file returns false after one information message.
    EXPECT_FALSE(stageImportFile(out.filePath(QStringLiteral("没有.mdb"))));
    ASSERT_EQ(ui::testing::messages().size(), 1);
    EXPECT_EQ(ui::testing::messages()[0].text, QStringLiteral("该文件不存在！"));
    EXPECT_EQ(ui::testing::messages()[0].title, QStringLiteral("信息提示!"));
    EXPECT_EQ(ui::testing::messages()[0].icon, ui::Icon::Information);

    // A journal a killed run left beside the staging copy: made from a real
    // transaction on the old copy, so applying it would damage the new one.
    const QString staging = stagingDbPath();
    addProject(staging, QStringLiteral("旧的"), QStringLiteral("A"));
    {
        db::Connection c(staging);
        // This first blob update is committed on its own. It makes the data large enough that the
        // update inside the transaction must spill.
        c.exec(QStringLiteral("UPDATE XMJJ SET JS_SM=randomblob(300000)"));
        // A small cache makes the change spill into the file: the journal is
        // then synced with a valid header, as when a run is killed there.
        c.exec(QStringLiteral("PRAGMA cache_size=2"));
        // With a two-page cache the changed pages reach the file, and the journal copied while the
        // transaction is open is a valid hot journal for that state.
        db::Transaction t(c, {QStringLiteral("main")});
        c.exec(QStringLiteral("UPDATE XMJJ SET JS_SM=randomblob(300000)"));
        c.exec(QStringLiteral("DELETE FROM JCSJB"));
        ASSERT_TRUE(QFile::copy(staging + QStringLiteral("-journal"), out.filePath(QStringLiteral("hot"))));
    }
    // Put back beside the staging file, the journal recreates what a killed run leaves there.
    ASSERT_TRUE(QFile::copy(out.filePath(QStringLiteral("hot")), staging + QStringLiteral("-journal")));
    const QString file = exchangeFile(out.path(), QStringLiteral("new.mdb"), {{QStringLiteral("新的"), QStringLiteral("B")}});
    ASSERT_TRUE(stageImportFile(file)) << texts().join(QLatin1Char('\n')).toStdString();
    // The staged copy equals the chosen file apart from marks, so the stale journal was not
    // replayed onto it.
    EXPECT_EQ(test::bytesButMarks(stagedCopy()), test::bytesButMarks(file));
    // The copy takes the staging copy's place once the import is done; the
    // journal goes aside with the old copy.
    db::putStagedCopy(staging, [](const QString &) {});
    // The stale journal must be gone once the copy is in place.
    EXPECT_FALSE(QFile::exists(staging + QStringLiteral("-journal")));
    EXPECT_EQ(test::bytesButMarks(staging), test::bytesButMarks(file));
    // The copy in place validates and holds only 当年.
    EXPECT_EQ(validateStagedFile(staging, file), QStringList{QStringLiteral("当年")});
}

TEST(ImportExchange, AppendBringsAllSevenTablesWithoutMarks)
{
    test::ProgramFolder pf;
    QTemporaryDir out;
    const QString db = currentYearDbPath();
    // The database holds 已有; the file holds the quoted key and 旧年 (2018), with two persons each.
    addProject(db, QStringLiteral("已有"), QStringLiteral("A"));
    const QString file = exchangeFile(out.path(), QStringLiteral("in.mdb"),
                                      {{kOneil, kOneilUnit}, {QStringLiteral("旧年"), QStringLiteral("B"), QStringLiteral("2018")}}, 2);
    ASSERT_TRUE(stageImportFile(file));
    // No incoming key or name matches a stored one, so there are no duplicates.
    EXPECT_TRUE(findDuplicates(db, stagedCopy()).isEmpty());

    // A failing table leaves every table as it was.
    addTrigger(db, QStringLiteral("zGroupMember"));
    // The trigger makes appendImport throw on the person rows. An unchanged dump shows that all
    // tables are written in one transaction.
    const QStringList before = dump(db);
    EXPECT_THROW(appendImport(db, stagedCopy()), db::DbError);
    EXPECT_EQ(dump(db), before);
    {
        db::Connection c(db);
        c.exec(QStringLiteral("DROP TRIGGER fail_zGroupMember"));
    }

    appendImport(db, stagedCopy());
    // 3 = 已有 + two incoming. zGroupMember 5 = 1 stored + 2×2 incoming.
    EXPECT_EQ(count(db, QStringLiteral("JCSJB")), 3);
    EXPECT_EQ(count(db, QStringLiteral("zGroupMember")), 5);
    expectQuotedProject(db);
    // The incoming 2018 year is kept as it is, not rewritten to the current year.
    EXPECT_EQ(count(db, QStringLiteral("JCSJB"), QStringLiteral("DJ_RQ='2018' AND MC_XMZ='旧年'")), 1);
    EXPECT_EQ(marksLeft(db), 0);
    // Any temp tables used by the import must be gone afterwards.
    EXPECT_TRUE(tempTables(db).isEmpty());
}

TEST(ImportExchange, ReplaceGivesTheFiveOutcomesOrNothing)
{
    test::ProgramFolder pf;
    QTemporaryDir out;
    const QString db = currentYearDbPath();
    addProject(db, kOneil, kOneilUnit, QStringLiteral("当年"), 3);     // same key, ticked
    addProject(db, QStringLiteral("留下"), QStringLiteral("A"), QStringLiteral("当年"), 3); // same key, unticked
    addProject(db, QStringLiteral("同名甲"), QStringLiteral("A"));     // name stored, other unit, ticked
    addProject(db, QStringLiteral("同名乙"), QStringLiteral("A"));     // name stored, other unit, unticked
    const QString file = exchangeFile(out.path(), QStringLiteral("in.mdb"),
                                      {{kOneil, kOneilUnit}, {QStringLiteral("留下"), QStringLiteral("A")},
                                       {QStringLiteral("同名甲"), QStringLiteral("B")}, {QStringLiteral("同名乙"), QStringLiteral("B")},
                                       {QStringLiteral("新项目"), QStringLiteral("C")}},
                                      2);
    ASSERT_TRUE(stageImportFile(file));
    // Four duplicates: a stored project counts if it has the same key or the same name under
    // another unit. 新项目 has neither.
    const QList<IncomingDuplicate> dups = findDuplicates(db, stagedCopy());
    ASSERT_EQ(dups.size(), 4);
    EXPECT_EQ(dups[0].name, kOneil);
    EXPECT_EQ(dups[0].unit, kOneilUnit);
    // The award shown is the BZHU2 value addProject wrote.
    EXPECT_EQ(dups[0].award, QStringLiteral("进步奖"));
    // There is one choice per duplicate: name, incoming unit and whether it is ticked.
    const QList<ReplaceChoice> choices = {{kOneil, kOneilUnit, true}, {QStringLiteral("留下"), QStringLiteral("A"), false},
                                          {QStringLiteral("同名甲"), QStringLiteral("B"), true},
                                          {QStringLiteral("同名乙"), QStringLiteral("B"), false}};

    // A failure after the deletions: nothing changes.
    addTrigger(db, QStringLiteral("zGroupMember"));
    const QStringList before = dump(db);
    // The trigger fails the person inserts after the stored rows are deleted; an unchanged dump
    // shows that the deletions were undone too.
    EXPECT_THROW(replaceImport(db, stagedCopy(), choices), db::DbError);
    EXPECT_EQ(dump(db), before);
    {
        db::Connection c(db);
        c.exec(QStringLiteral("DROP TRIGGER fail_zGroupMember"));
    }

    replaceImport(db, stagedCopy(), choices);
    const auto persons = [&](const QString &name, const QString &unit) {
        return count(db, QStringLiteral("zGroupMember"), QStringLiteral("xiangmumingcheng=? AND shenqingdanweimingcheng=?"), {name, unit});
    };
    EXPECT_EQ(count(db, QStringLiteral("JCSJB"), QStringLiteral("MC_XMZ=?"), {kOneil}), 1);
    // A ticked same-key project swaps its stored main row and 3 persons for the incoming row and 2
    // persons.
    EXPECT_EQ(persons(kOneil, kOneilUnit), 2);   // the incoming 2 replace the stored 3
    EXPECT_EQ(persons(QStringLiteral("留下"), QStringLiteral("A")), 3);
    EXPECT_EQ(count(db, QStringLiteral("JCSJB"), QStringLiteral("MC_XMZ='留下'")), 1);
    // A ticked same-name project arrives under unit B next to the stored unit A, giving 2 rows and
    // 2 B persons.
    EXPECT_EQ(count(db, QStringLiteral("JCSJB"), QStringLiteral("MC_XMZ='同名甲'")), 2);
    EXPECT_EQ(persons(QStringLiteral("同名甲"), QStringLiteral("B")), 2);
    EXPECT_EQ(count(db, QStringLiteral("JCSJB"), QStringLiteral("MC_XMZ='同名乙'")), 1);
    // An unticked same-name project is not imported, so it has no B persons.
    EXPECT_EQ(persons(QStringLiteral("同名乙"), QStringLiteral("B")), 0);
    EXPECT_EQ(count(db, QStringLiteral("zZhishichanquan"), QStringLiteral("xiangmumingcheng='新项目'")), 1);
    // 6 = quoted key 1 + 留下 1 + 同名甲 2 + 同名乙 1 + 新项目 1.
    EXPECT_EQ(count(db, QStringLiteral("JCSJB")), 6);
    EXPECT_EQ(marksLeft(db), 0);
    EXPECT_TRUE(tempTables(db).isEmpty());
}

TEST(ImportExchange, YearImportReplacesTheCurrentDatabaseWithOneYear)
{
    test::ProgramFolder pf;
    QTemporaryDir out;
    const QString db = currentYearDbPath();
    // 本年 must not survive: the year import replaces the whole current database.
    addProject(db, QStringLiteral("本年"), QStringLiteral("A"));
    const QString file = exchangeFile(out.path(), QStringLiteral("years.mdb"),
                                      {{QStringLiteral("一七"), QStringLiteral("A"), QStringLiteral("2017")},
                                       {QStringLiteral("一八"), QStringLiteral("A"), QStringLiteral("2018")},
                                       {kOneil, kOneilUnit, QStringLiteral("2018")}},
                                      2);
    ASSERT_TRUE(stageImportFile(file));

    // A failure before the rename leaves the current database as it was.
    const QByteArray old = bytes(db);
    // The trigger sits in the blank current database that importYear builds from. The failure
    // therefore comes before the result takes db's place, and db's bytes stay identical.
    addTrigger(blankCurrentDbPath(), QStringLiteral("zGroupMember"));
    EXPECT_THROW(importYear(db, blankCurrentDbPath(), stagedCopy(), QStringLiteral("2018")), db::DbError);
    EXPECT_EQ(bytes(db), old);
    {
        db::Connection c(blankCurrentDbPath());
        c.exec(QStringLiteral("DROP TRIGGER fail_zGroupMember"));
    }

    importYear(db, blankCurrentDbPath(), stagedCopy(), QStringLiteral("2018"));
    // After importing 2018, every table holds only 2018 rows: JCSJB has 一八 and the quoted key, the
    // code table matches the blank one, and no journal remains.
    for (const QString &t : schema::projectTables()) {
        EXPECT_EQ(count(db, t, QStringLiteral("DJ_RQ<>'2018'")), 0) << t.toStdString();
    }
    expectQuotedProject(db);
    EXPECT_EQ(count(db, QStringLiteral("JCSJB")), 2);
    EXPECT_EQ(marksLeft(db), 0);
    EXPECT_EQ(count(db, QStringLiteral("DJCG_CODE_ZD_14")), count(blankCurrentDbPath(), QStringLiteral("DJCG_CODE_ZD_14")));
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-journal")));

    // Importing 2017 from the same staged copy leaves 1 row and 2 persons; the 2018 rows are gone,
    // so each year import starts again from the blank.
    importYear(db, blankCurrentDbPath(), stagedCopy(), QStringLiteral("2017"));
    EXPECT_EQ(count(db, QStringLiteral("JCSJB")), 1);
    EXPECT_EQ(count(db, QStringLiteral("JCSJB"), QStringLiteral("MC_XMZ='一七'")), 1);
    EXPECT_EQ(count(db, QStringLiteral("zGroupMember")), 2);
}

TEST(ImportExchange, YearImportRollsBackAKilledChangeOfTheBlankDatabase)
{
    test::ProgramFolder pf;
    QTemporaryDir out;
    const QString db = currentYearDbPath();
    const QString blank = blankCurrentDbPath();
    const QString file = exchangeFile(out.path(), QStringLiteral("years.mdb"),
                                      {{QStringLiteral("一七"), QStringLiteral("A"), QStringLiteral("2017")},
                                       {QStringLiteral("一八"), QStringLiteral("A"), QStringLiteral("2018")}},
                                      2);
    ASSERT_TRUE(stageImportFile(file));
    // The code table must be non-empty, or deleting it would change nothing to detect.
    const int codes = count(blank, QStringLiteral("DJCG_CODE_ZD_14"));
    ASSERT_GT(codes, 0);

    // The blank database as a code-table change killed before its commit
    // leaves it: changed pages already in the file, the journal beside it.
    {
        db::Connection c(blank);
        // A two-page cache forces changed pages into the file before any commit.
        c.exec(QStringLiteral("PRAGMA cache_size=2"));
        db::Transaction t(c, {QStringLiteral("main")});
        c.exec(QStringLiteral("DELETE FROM DJCG_CODE_ZD_14"));
        c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ, MC_DW, JS_SM) VALUES ('crash', 'crash', randomblob(300000))"));
        // Both copies are taken while the transaction is open: the file with uncommitted pages,
        // and its journal.
        ASSERT_TRUE(QFile::copy(blank, out.filePath(QStringLiteral("killed"))));
        ASSERT_TRUE(QFile::copy(blank + QStringLiteral("-journal"), out.filePath(QStringLiteral("hot"))));
    }
    // The blank database is replaced by that killed state, with the hot journal beside it.
    ASSERT_TRUE(QFile::remove(blank));
    ASSERT_TRUE(QFile::copy(out.filePath(QStringLiteral("killed")), blank));
    ASSERT_TRUE(QFile::copy(out.filePath(QStringLiteral("hot")), blank + QStringLiteral("-journal")));

    // importYear is expected to roll the journal back before copying: all codes are back, there is
    // no crash row and only 一八 is present. The blank database itself is restored and its journal
    // is gone.
    importYear(db, blank, stagedCopy(), QStringLiteral("2018"));
    EXPECT_EQ(count(db, QStringLiteral("DJCG_CODE_ZD_14")), codes);
    EXPECT_EQ(count(db, QStringLiteral("XMJJ"), QStringLiteral("MC_XMZ='crash'")), 0);
    EXPECT_EQ(count(db, QStringLiteral("JCSJB")), 1);
    EXPECT_EQ(count(blank, QStringLiteral("DJCG_CODE_ZD_14")), codes);
    EXPECT_FALSE(QFile::exists(blank + QStringLiteral("-journal")));
}

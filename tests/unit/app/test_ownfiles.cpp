// The program's own databases are checked when a run first opens them: a
// damaged, foreign or planted file is refused with one message naming it,
// before any statement of a job runs on it.
#include <gtest/gtest.h>

#include "support/historyfixtures.h"
#include "support/testsupport.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "exchange/earlieryearsexport.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <future>

using namespace qolva;

namespace {

// Runs statements on a file directly, past the program's checks.
void plant(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plant"));
        raw.setDatabaseName(path);
        ASSERT_TRUE(raw.open());
        for (const QString &sql : statements) {
            QSqlQuery q(raw);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        }
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plant"));
}

// The refusal of opening a file, or an empty text when it opened.
QString refusal(const QString &path)
{
    try {
        db::Connection c(path);
        return {};
    } catch (const db::DbError &e) {
        return e.message();
    }
}

} // namespace

TEST(OwnFiles, DamagedOrForeignFilesAreRefusedNamingTheFile)
{
    struct Case {
        const char *what;
        QStringList statements;
        bool truncate = false;
    };
    const Case cases[] = {
        {"foreign schema", {QStringLiteral("DROP TABLE JCSJB"), QStringLiteral("CREATE TABLE JCSJB (a, b)")}},
        {"missing column", {QStringLiteral("ALTER TABLE JCSJB DROP COLUMN BZHU2")}},
        {"missing table", {QStringLiteral("DROP TABLE zCompany")}},
        {"trigger", {QStringLiteral("CREATE TRIGGER t AFTER UPDATE ON JCSJB BEGIN DELETE FROM zCompany; END")}},
        {"recursive view",
         {QStringLiteral("CREATE VIEW endless AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n")}},
        {"truncated", {}, true},
    };
    for (const Case &c : cases) {
        test::ProgramFolder folder;
        const QString file = currentYearDbPath();
        test::insertProject(file, QStringLiteral("P"), QStringLiteral("U"));
        db::forgetCheckedFiles();
        plant(file, c.statements);
        if (c.truncate) {
            QFile f(file);
            ASSERT_TRUE(f.resize(f.size() / 2));
        }
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        const QString message = refusal(file);
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file))) << c.what << ": " << message.toStdString();
        // Refused again on the next open, and the file is left as it is.
        EXPECT_FALSE(refusal(file).isEmpty()) << c.what;
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes) << c.what;
    }
}

// A journal or write-ahead log found beside a file at a later open. The
// file's own is taken in, whatever else is wrong with the file: a damaged
// file is then refused alone. Another file's is kept aside under a name that
// says so and named once, in a message of its own.
TEST(OwnFiles, AnOwnLogIsTakenInAndAnotherFilesJournalKeptAsideAndNamedOnce)
{
    struct Case {
        const char *suffix;
        bool own;
        std::function<void(const QString &)> plant;
    };
    const Case cases[] = {
        // The file's own log, and the file itself damaged.
        {"-wal", true,
         [](const QString &file) {
             test::damageRootPage(file, QStringLiteral("XMJJ"));
             test::leaveWriteAheadLog(file, {QStringLiteral("INSERT INTO JCSJB (MC_XMZ, MC_DW) VALUES ('Q', 'U')")});
         }},
        // A sound file beside the journal of another database.
        {"-journal", false, [](const QString &file) { test::plantForeignHotJournal(file); }},
    };
    for (const Case &c : cases) {
        test::ProgramFolder folder;
        const QString file = currentYearDbPath();
        test::insertProject(file, QStringLiteral("P"), QStringLiteral("U"));
        c.plant(file);
        const QByteArray bytes = test::fileBytes(file);
        db::forgetCheckedFiles();
        ui::testing::clearMessages();
        const QString name = QDir::toNativeSeparators(file);
        const QString kept = name + QLatin1String(c.suffix) + QStringLiteral(".未采用");
        const QString notice = QStringLiteral("文件“%1”旁的日志文件与该文件不符，未予采用，已将“%1%2”改名为“%3”保留；文件“%1”未作改动。")
                                   .arg(name, QLatin1String(c.suffix), kept);
        const QString message = refusal(file);
        EXPECT_EQ(QFileInfo::exists(kept), !c.own) << c.suffix;
        EXPECT_FALSE(QFileInfo::exists(file + QLatin1String(c.suffix))) << c.suffix;
        if (c.own) {
            // Taken in, then refused for the damage alone, once per open.
            EXPECT_EQ(message, QStringLiteral("文件“%1”已损坏，无法使用。").arg(name)) << message.toStdString();
            EXPECT_TRUE(ui::testing::messages().isEmpty());
            EXPECT_EQ(test::journalModeBytes(file), QByteArray("\x01\x01", 2));
            EXPECT_EQ(refusal(file), QStringLiteral("文件“%1”已损坏，无法使用。").arg(name));
        } else {
            EXPECT_EQ(message, QString()) << message.toStdString();
            ASSERT_EQ(ui::testing::messages().size(), 1);
            EXPECT_EQ(ui::testing::messages().first().text, notice);
            EXPECT_EQ(test::fileBytes(file), bytes);
            EXPECT_EQ(test::countRows(file, QStringLiteral("SELECT 1 FROM JCSJB")), 1);
        }
    }
}

TEST(OwnFiles, SoundFilesOpenAndOthersAreNotChecked)
{
    test::ProgramFolder folder;
    folder.addSiblings();
    for (const QString &f : {currentYearDbPath(), historyDbPath(), stagingDbPath(), blankExchangeDbPath(),
                             blankCurrentDbPath(), siblingCodeDbPath(), siblingProjectDbPath(true)})
        EXPECT_EQ(refusal(f), QString()) << f.toStdString();
    // A file of the user's is no file of the program's: nothing to check.
    QTemporaryDir dir;
    const QString mine = dir.filePath(QStringLiteral("mine.mdb"));
    plant(mine, {QStringLiteral("CREATE TABLE x (a)")});
    EXPECT_EQ(refusal(mine), QString());
}

// A trigger planted in the history database never runs: the export is
// refused before it marks anything, and no file is written.
TEST(OwnFiles, PlantedTriggerOfTheHistoryDatabaseNeverRuns)
{
    test::ProgramFolder folder;
    const QString history = historyDbPath();
    test::insertProject(history, QStringLiteral("P"), QStringLiteral("U"), QStringLiteral("应用技术"), QStringLiteral("2019"));
    test::insertProject(history, QStringLiteral("Q"), QStringLiteral("U"), QStringLiteral("应用技术"), QStringLiteral("2019"));
    db::forgetCheckedFiles();
    plant(history, {QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON JCSJB BEGIN DELETE FROM XMJJ; END")});
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.mdb"));
    try {
        exportEarlierYearProjects(history, {{QStringLiteral("P"), QStringLiteral("U"), QStringLiteral("2019")}}, target);
        ADD_FAILURE() << "the export must be refused";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(history))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(target));
    plant(history, {QStringLiteral("DROP TRIGGER wipe")});
    db::forgetCheckedFiles();
    EXPECT_EQ(test::countRows(history, QStringLiteral("SELECT 1 FROM XMJJ")), 2);
    EXPECT_EQ(test::countRows(history, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0")), 0);
}

// Every open of an own file but the first list's checks the whole file
// before anything reads it, whatever the file's size: a file damaged where
// only the quick check looks is refused at the open, naming it, and the
// refusal is told once.
TEST(OwnFiles, OpensOtherThanTheFirstListCheckTheWholeFileBeforeTheyRead)
{
    test::ProgramFolder folder;
    const QString file = currentYearDbPath();
    test::insertProject(file, QStringLiteral("P"), QStringLiteral("U"));
    // Damage the pages of the main table only: the file's layout still reads.
    test::damageRootPage(file, QStringLiteral("JCSJB"));
    const std::pair<const char *, std::function<void()>> opens[] = {
        {"a writing open", [&] { db::Connection c(file); }},
        {"a read-only open", [&] { db::Connection c(file, db::OpenFlags::ReadOnly); }},
        {"an attach", [&] {
             db::Connection c(stagingDbPath());
             c.attach(file, QStringLiteral("cur"));
         }},
    };
    for (const auto &[what, open] : opens) {
        db::forgetCheckedFiles();
        QCoreApplication::processEvents();
        ui::testing::clearMessages();
        try {
            open();
            ADD_FAILURE() << what << ": a damaged file opened";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("文件“%1”已损坏，无法使用。").arg(QDir::toNativeSeparators(file)))
                << what;
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui::testing::messages().isEmpty()) << what;
        // Checked afresh, and refused again, on the next open.
        EXPECT_THROW(db::Connection again(file), db::DbError) << what;
    }
}

// The first list of a run reads beside the file's quick check, whatever the
// file's size. A file damaged where the list does not read still lists; no
// other read, transaction or single statement goes ahead on it before its
// check failed, each refused naming the file; a failure nobody ran into is
// told once, naming the file.
TEST(OwnFiles, FirstListReadsBesideTheCheckAndNothingIsWrittenIntoADamagedFile)
{
    // The check is held until a write waits for it.
    struct HeldCheck {
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        int waits = 0;
        HeldCheck()
        {
            db::testing::setPointHook([this](const char *point) {
                if (std::strcmp(point, "check") == 0) {
                    open.wait();
                } else if (std::strcmp(point, "wait") == 0 && waits++ == 0) {
                    gate.set_value();
                }
            });
        }
        ~HeldCheck()
        {
            if (waits == 0)
                gate.set_value();
            db::forgetCheckedFiles();
            db::testing::setPointHook(nullptr);
        }
    };

    test::ProgramFolder folder;
    const QString file = currentYearDbPath();
    test::insertProject(file, QStringLiteral("P"), QStringLiteral("U"));
    const db::OpenFlags firstList = db::OpenFlags::ReadOnly | db::OpenFlags::BesideCheck;
    // A sound file: the list reads while the check is held; a write then
    // waits for the check and goes ahead.
    {
        HeldCheck held;
        db::forgetCheckedFiles();
        EXPECT_EQ(readProjectRows(file, ProjectListQuery::all(), firstList).size(), 1);
        db::Connection c(file);
        c.exec(QStringLiteral("UPDATE JCSJB SET BZHU2='x'"));
        EXPECT_EQ(held.waits, 1);
    }

    // Damage the summary table's pages only: the layout and the list still read.
    test::damageRootPage(file, QStringLiteral("XMJJ"));
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // Every other use of the file waits for the check and is refused.
    const std::pair<const char *, std::function<void()>> others[] = {
        {"a read",
         [&] {
             db::Connection c(file, db::OpenFlags::ReadOnly);
             c.scalar(QStringLiteral("SELECT count(*) FROM JCSJB"));
         }},
        {"a transaction",
         [&] {
             db::Connection c(file);
             db::Transaction t(c, {QStringLiteral("main")});
             c.exec(QStringLiteral("UPDATE JCSJB SET BZHU2='z'"));
             t.commit();
         }},
        {"a single statement",
         [&] {
             db::Connection c(file);
             c.exec(QStringLiteral("UPDATE JCSJB SET BZHU2='z'"));
         }},
        {"a statement over an attached file",
         [&] {
             db::Connection c(stagingDbPath());
             c.attach(file, QStringLiteral("cur"));
             c.exec(QStringLiteral("DELETE FROM cur.JCSJB"));
         }},
    };
    for (const auto &[what, use] : others) {
        HeldCheck held;
        db::forgetCheckedFiles();
        QCoreApplication::processEvents();
        ui::testing::clearMessages();
        EXPECT_EQ(readProjectRows(file, ProjectListQuery::all(), firstList).size(), 1) << what;
        try {
            use();
            ADD_FAILURE() << what << ": went ahead on a damaged file";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(file))) << what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(held.waits, 1) << what << ": did not wait for the check";
        // Reported by the refusal, not a second time.
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui::testing::messages().isEmpty()) << what;
    }
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);

    // Nobody writes: the failure is told once, naming the file.
    db::forgetCheckedFiles();
    QCoreApplication::processEvents();
    ui::testing::clearMessages();
    readProjectRows(file, ProjectListQuery::all(), firstList);
    EXPECT_TRUE(QTest::qWaitFor([] { return !ui::testing::messages().isEmpty(); }, qolva::test::kEventWaitMs));
    ASSERT_EQ(ui::testing::messages().size(), 1);
    EXPECT_TRUE(ui::testing::messages().first().text.contains(QDir::toNativeSeparators(file)));
    // And the file is checked afresh, and refused, on its next open.
    EXPECT_THROW(db::Connection again(file), db::DbError);
}

// The history database's yearly jobs over files: archive, load, clear,
// backup, restore and initialisation.
#include <gtest/gtest.h>

#include "app/datafiles.h"
#include "app/schema.h"
#include "exchange/historydb.h"
#include "platform/db/database.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Readable failures for texts and dumps.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

using namespace qolva;
using namespace qolva::exchange;
using namespace qolva::test;

namespace {

// Years are kept as text, matching how the fixtures stamp DJ_RQ and how the queries bind it.
const QString k2018 = QStringLiteral("2018");
const QString k2019 = QStringLiteral("2019");
const QString k2020 = QStringLiteral("2020");

// Counts the rows of one table whose DJ_RQ equals the given year. The year is bound as a
// parameter, but the table name is spliced in with arg, so only known table names belong here.
int count(const QString &db, const QString &table, const QString &year)
{
    return countRows(db, QStringLiteral("SELECT 1 FROM %1 WHERE DJ_RQ = ?").arg(table), {year});
}

// A file from outside: a copy of the blank history database holding 2018 and 2019.
QString yearsFile(const ProgramFolder &pf)
{
    // QFile::copy keeps the source's permissions and fails if the target already exists, so the
    // copy is made owner-writable before the fixtures add rows to it.
    const QString f = pf.root() + QStringLiteral("/years.mdb");
    QFile::copy(historyDbPath(), f);
    QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    // Two projects fall in 2018 and one in 2019. The apostrophe in the first project name means
    // any step that pasted names into SQL text would break on this file.
    addFullProject(f, QStringLiteral("甲'项目"), QStringLiteral("一所"), k2018, 3);
    addFullProject(f, QStringLiteral("乙项目"), QStringLiteral("二所"), k2018, 1, true);
    addFullProject(f, QStringLiteral("丙项目"), QStringLiteral("三所"), k2019);
    return f;
}

} // namespace

// Archiving with replace set to false must stamp every current-year row with the year and append
// exactly those rows to the history, leaving the older years as they were.
TEST(HistoryArchive, NewYearStampsAndAppendsAllSevenTables)
{
    ProgramFolder pf;
    const QString cur = currentYearDbPath();
    const QString hist = historyDbPath();
    addFullProject(cur, QStringLiteral("项目A"), QStringLiteral("单位A"), QStringLiteral("当年"), 2);
    addFullProject(cur, QStringLiteral("项目B"), QStringLiteral("单位B"), QStringLiteral("当年"), 3, true);
    addFullProject(hist, QStringLiteral("旧项目"), QStringLiteral("单位A"), k2019);
    // A snapshot of 2019 taken before the archive, to show that appending 2020 does not touch an
    // older year.
    const QStringList old2019 = tableImage(hist, QStringLiteral("zGroupMember"), k2019);

    archiveYear(cur, hist, k2020, false);

    for (const QString &t : schema::projectTables()) {
        SCOPED_TRACE(t.toStdString());
        // The whole table, unfiltered. Because it equals the rows filtered by 2020, every row must
        // now carry that year.
        const QStringList rows = tableImage(cur, t);
        // Guards against a pass with nothing in it: an empty table would make both comparisons
        // equal trivially.
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(tableImage(cur, t, k2020), rows) << "every current row carries the year";
        EXPECT_EQ(tableImage(hist, t, k2020), rows) << "the history gained exactly these rows";
    }
    EXPECT_EQ(tableImage(hist, QStringLiteral("zGroupMember"), k2019), old2019);
}

TEST(HistoryArchive, AgainReplacesTheYearInAllSevenTables)
{
    ProgramFolder pf;
    const QString cur = currentYearDbPath();
    const QString hist = historyDbPath();
    addFullProject(cur, QStringLiteral("项目A"), QStringLiteral("单位A"), QStringLiteral("当年"), 2);
    addFullProject(cur, QStringLiteral("项目B"), QStringLiteral("单位B"), QStringLiteral("当年"), 3, true);
    // The first archive creates 2020 in the history. The second one, with replace set to true,
    // must swap it for the changed current contents.
    archiveYear(cur, hist, k2020, false);
    // Since then: a new project (with its detail row) and changed persons.
    addFullProject(cur, QStringLiteral("项目C"), QStringLiteral("单位C"), QStringLiteral("当年"), 1, true);
    {
        db::Connection c(cur);
        // Replacing a member changes zGroupMember. A plain append would leave the old member in
        // the history next to the new one.
        c.exec(QStringLiteral("DELETE FROM zGroupMember WHERE xiangmumingcheng = '项目A'"));
        c.exec(QStringLiteral("INSERT INTO zGroupMember (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao, DJ_RQ) "
                              "VALUES ('新人', '项目A', '单位A', 1, '当年')"));
    }
    // Two projects were archived, so the history holds a count of 2 for 2020 before the
    // replacement.
    ASSERT_EQ(yearCount(hist, k2020), 2);

    archiveYear(cur, hist, k2020, true);

    for (const QString &t : schema::projectTables()) {
        SCOPED_TRACE(t.toStdString());
        // Equality with the full current table shows that no 2020 row from the first archive
        // survives.
        EXPECT_EQ(tableImage(hist, t, k2020), tableImage(cur, t));
        EXPECT_EQ(tableImage(cur, t, k2020), tableImage(cur, t));
    }
    // The trailing true flag gave projects B and C a detail row each. An append on top of the
    // first archive would leave three detail rows for 2020, not two.
    EXPECT_EQ(count(hist, QStringLiteral("zDetailInfo1"), k2020), 2);
}

TEST(HistoryArchive, FailureLeavesBothFilesUnchanged)
{
    ProgramFolder pf;
    const QString cur = currentYearDbPath();
    const QString hist = historyDbPath();
    addFullProject(cur, QStringLiteral("项目A"), QStringLiteral("单位A"), QStringLiteral("当年"));
    addFullProject(hist, QStringLiteral("旧项目"), QStringLiteral("单位A"), k2020);
    // The trigger makes writes to the history's zGroupMember fail partway through, possibly after
    // other tables were written. Equal dumps afterwards show that both files are rolled back
    // together.
    plantAbortTrigger(hist, QStringLiteral("zGroupMember"));
    // Both the append path and the replace path must be all-or-nothing.
    for (bool replace : {false, true}) {
        const QString curBefore = dumpOf(cur);
        const QString histBefore = dumpOf(hist);
        try {
            archiveYear(cur, hist, k2020, replace);
            FAIL() << "the planted trigger must stop the archive";
        } catch (const db::DbError &e) {
            // The error has to name the table whose write failed.
            EXPECT_TRUE(e.message().contains(QStringLiteral("zGroupMember"))) << e.what();
        }
        EXPECT_EQ(dumpOf(cur), curBefore);
        EXPECT_EQ(dumpOf(hist), histBefore);
    }
}

TEST(HistoryLoad, StagedFileOffersItsYearsAndLoadsAllSevenTables)
{
    ProgramFolder pf;
    const QString hist = historyDbPath();
    const QString staging = stagingDbPath();
    // Raw bytes of the current-year file, to prove that loading never touches it.
    const QByteArray current = fileBytes(currentYearDbPath());
    addFullProject(hist, QStringLiteral("旧项目"), QStringLiteral("单位A"), k2019);
    // The chosen file is copied whole over the staging path, and the years are read only from that
    // copy.
    db::copyWholeFileOver(yearsFile(pf), staging);

    EXPECT_EQ(stagedYears(staging), (QStringList{k2018, k2019}));

    // 2018 is not yet in the history, so it is loaded with replace set to false.
    loadYear(staging, hist, k2018, false);
    for (const QString &t : schema::projectTables()) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_FALSE(tableImage(hist, t, k2018).isEmpty());
        EXPECT_EQ(tableImage(hist, t, k2018), tableImage(staging, t, k2018));
    }

    // Replacing a present year: the history's rows of that year become the file's.
    const QStringList otherYear = tableImage(hist, QStringLiteral("zGroupMember"), k2018);
    {
        db::Connection c(staging);
        // The staged 2019 rows now differ from anything in the history. Deleting the zCompany rows
        // also checks that a table left empty in the file ends up empty in the history.
        c.exec(QStringLiteral("UPDATE zGroupMember SET name = 'changed' WHERE DJ_RQ = '2019'"));
        c.exec(QStringLiteral("DELETE FROM zCompany WHERE DJ_RQ = '2019'"));
    }
    // A 2019 project that exists only in the history must disappear when the year is replaced.
    addFullProject(hist, QStringLiteral("多余"), QStringLiteral("单位X"), k2019);
    loadYear(staging, hist, k2019, true);
    for (const QString &t : schema::projectTables()) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(tableImage(hist, t, k2019), tableImage(staging, t, k2019));
    }
    EXPECT_EQ(tableImage(hist, QStringLiteral("zGroupMember"), k2018), otherYear);
    EXPECT_EQ(fileBytes(currentYearDbPath()), current);
}

// Every spoiled copy makes stagedYears return no value. A file that starts with the header text
// below makes it throw instead.
TEST(HistoryLoad, UnusableFilesAreRefused)
{
    ProgramFolder pf;
    const QString staging = stagingDbPath();
    struct Case {
        const char *what;
        std::function<void(const QString &)> spoil;
    };
    // The ways a staged file is spoiled: not a database at all, no JCSJB rows, an aborting
    // trigger, a NULL year, or a missing project table.
    const Case cases[] = {
        {"text file", [](const QString &f) { writeFile(f, "year;name\n2018;x\n"); }},
        {"empty JCSJB", [](const QString &f) { db::Connection(f).exec(QStringLiteral("DELETE FROM JCSJB")); }},
        {"trigger", [](const QString &f) { plantAbortTrigger(f, QStringLiteral("XMJJ")); }},
        {"Null year", [](const QString &f) { db::Connection(f).exec(QStringLiteral("UPDATE JCSJB SET DJ_RQ = NULL WHERE rowid = 1")); }},
        {"missing table", [](const QString &f) { db::Connection(f).exec(QStringLiteral("DROP TABLE zZhishichanquan")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file for each case, so the spoilings never pile up.
        const QString f = yearsFile(pf);
        c.spoil(f);
        db::copyWholeFileOver(f, staging);
        EXPECT_FALSE(stagedYears(staging).has_value());
        // Removed so that the next yearsFile call can copy to the same path again.
        QFile::remove(f);
    }
    // A file with this header text is not refused quietly. stagedYears throws, and the message
    // must mention Access and the staging path in native form.
    writeFile(staging, QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(100, '\0'));
    try {
        stagedYears(staging);
        FAIL();
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Access"))) << e.what();
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(staging))) << e.what();
    }
}

// A hot journal left beside the staging path must not be rolled back into the newly copied file.
// copyWholeFileOver must delete it, and the copy must then match the source exactly.
TEST(HistoryLoad, StaleJournalOfTheStagingFileIsNotApplied)
{
    ProgramFolder pf;
    const QString staging = stagingDbPath();
    addFullProject(staging, QStringLiteral("旧"), QStringLiteral("旧"), k2020);
    plantHotJournal(staging);
    const QString source = yearsFile(pf);
    db::copyWholeFileOver(source, staging);
    EXPECT_FALSE(QFileInfo::exists(staging + QStringLiteral("-journal")));
    db::Connection c(staging);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(dumpOf(staging), dumpOf(source));
}

TEST(HistoryLoad, StaleWriteAheadLogOfTheStagingFileIsNotApplied)
{
    ProgramFolder pf;
    const QString staging = stagingDbPath();
    // A killed run left the staging copy of a WAL-mode file open: its log stays.
    const QString earlier = yearsFile(pf);
    db::copyWholeFileOver(earlier, staging);
    // The staging file keeps an unapplied log that would rewrite every year to 1999 if it were
    // replayed.
    leaveWriteAheadLog(staging, {QStringLiteral("UPDATE JCSJB SET DJ_RQ = '1999'")});

    const QString chosen = pf.root() + QStringLiteral("/chosen.mdb");
    // The same content under another path stands for the file picked on the next run.
    ASSERT_TRUE(QFile::rename(earlier, chosen));
    db::copyWholeFileOver(chosen, staging);
    // Replaying the stale log would report 1999 here instead of the file's own years.
    EXPECT_EQ(stagedYears(staging), (QStringList{k2018, k2019}));
    EXPECT_EQ(dumpOf(staging), dumpOf(chosen));
}

TEST(HistoryClear, RemovesOneYearFromAllSevenTables)
{
    ProgramFolder pf;
    const QString hist = historyDbPath();
    addFullProject(hist, QStringLiteral("甲"), QStringLiteral("一所"), k2018);
    addFullProject(hist, QStringLiteral("乙"), QStringLiteral("二所"), k2019);
    // One project gets an empty-string year, and the JCSJB row below gets no year at all.
    addFullProject(hist, QStringLiteral("丙"), QStringLiteral("三所"), QString(""));
    {
        db::Connection c(hist);
        c.exec(QStringLiteral("INSERT INTO JCSJB (MC_XMZ, MC_DW) VALUES ('无年度', 'x')"));
    }
    // Both the empty and the missing year come out as a single empty entry, listed ahead of 2018.
    EXPECT_EQ(historyYears(hist), (QStringList{QString(), k2018, k2019}));
    QStringList keep;
    for (const QString &t : schema::projectTables())
        keep << tableImage(hist, t, k2019);
    const QByteArray current = fileBytes(currentYearDbPath());

    // Only 2018 is cleared. The 2019 images and the current-year bytes must stay as they were.
    clearYear(hist, k2018);

    QStringList after;
    for (const QString &t : schema::projectTables()) {
        EXPECT_EQ(count(hist, t, k2018), 0) << t.toStdString();
        after << tableImage(hist, t, k2019);
    }
    EXPECT_EQ(after, keep);
    EXPECT_EQ(fileBytes(currentYearDbPath()), current);
}

// A backup must overwrite an existing target with the same content, in rollback-journal mode. When
// the write fails, the previous backup must survive byte for byte.
TEST(HistoryBackup, WritesTheSameContentAndKeepsTheTargetOnFailure)
{
    ProgramFolder pf;
    const QString hist = historyDbPath();
    addFullProject(hist, QStringLiteral("甲"), QStringLiteral("一所"), k2018);
    const QString target = pf.root() + QStringLiteral("/备份.mdb");
    // The target exists beforehand and is not a database, so the backup has to replace it
    // outright.
    writeFile(target, "old backup");
    backupHistory(hist, target);
    EXPECT_EQ(dumpOf(target), dumpOf(hist));
    {
        db::Connection c(target);
        // Delete journal mode means the backup keeps no WAL file beside it.
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    }

    // The temporary file cannot be written: the existing backup stays.
    const QByteArray before = fileBytes(target);
    // A directory, with a subdirectory inside, sits at the dot-prefixed .new path beside the
    // target. The backup cannot write its temporary file there, so it fails before the target is
    // replaced.
    ASSERT_TRUE(QDir().mkpath(pf.root() + QStringLiteral("/.备份.mdb.new/sub")));
    // New content, so a backup that succeeded would change the target's bytes.
    addFullProject(hist, QStringLiteral("乙"), QStringLiteral("二所"), k2019);
    EXPECT_THROW(backupHistory(hist, target), db::DbError);
    EXPECT_EQ(fileBytes(target), before);
}

TEST(HistoryRestore, OnlyACompleteProgramDatabaseIsRestorable)
{
    ProgramFolder pf;
    const QString staging = stagingDbPath();
    struct Case {
        const char *what;
        std::function<QString()> make;
        bool ok;
    };
    const QString dir = pf.root();
    // Only a full copy of the history database passes. Plain text, the blank exchange file and a
    // file with an aborting trigger on JCSJB are refused.
    const Case cases[] = {
        {"backup", [&] { return yearsFile(pf); }, true},
        {"text file", [&] { writeFile(dir + QStringLiteral("/t.mdb"), "just text"); return dir + QStringLiteral("/t.mdb"); }, false},
        {"exchange file", [&] { return blankExchangeDbPath(); }, false},
        {"trigger",
         [&] {
             const QString f = yearsFile(pf);
             plantAbortTrigger(f, QStringLiteral("JCSJB"));
             return f;
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString f = c.make();
        db::copyWholeFileOver(f, staging);
        EXPECT_EQ(isRestorableFile(staging), c.ok);
        // Only files made in the test folder are removed; the exchange file's path is left alone.
        if (f.startsWith(dir))
            QFile::remove(f);
    }
    // A file with this header text makes isRestorableFile throw instead of returning false.
    writeFile(staging, QByteArray(4, '\0') + "Standard ACE DB" + QByteArray(100, '\0'));
    EXPECT_THROW(isRestorableFile(staging), db::DbError);
}

TEST(HistoryRestore, ReplacesTheHistoryInRollbackJournalMode)
{
    ProgramFolder pf;
    const QString hist = historyDbPath();
    const QString staging = stagingDbPath();
    const QString backup = yearsFile(pf);
    {
        db::Connection c(backup);
        // The backup is switched to WAL, so the restore has to turn the history back to
        // rollback-journal mode.
        ASSERT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
    }
    // In the SQLite header, byte 18 is the write version, and 2 marks WAL.
    ASSERT_EQ(fileBytes(backup).at(18), 2) << "the header says WAL";
    addFullProject(hist, QStringLiteral("现有"), QStringLiteral("单位"), k2020);
    // The restore must clear this hot journal, or it would be rolled back over the restored
    // content.
    plantHotJournal(hist);

    db::copyWholeFileOver(backup, staging);
    ASSERT_TRUE(isRestorableFile(staging));
    restoreHistory(staging, hist);

    EXPECT_FALSE(QFileInfo::exists(hist + QStringLiteral("-journal")));
    EXPECT_EQ(dumpOf(hist), dumpOf(backup));
    // The staging copy itself is left unchanged by the restore.
    EXPECT_EQ(dumpOf(staging), dumpOf(backup));
    db::Connection c(hist);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
}

TEST(HistoryInitialise, ReplacesTheCurrentYearOrNamesTheBrokenBlankFile)
{
    ProgramFolder pf;
    const QString cur = currentYearDbPath();
    const QString bak = blankCurrentDbPath();
    addFullProject(cur, QStringLiteral("项目A"), QStringLiteral("单位A"), QStringLiteral("当年"));
    const QByteArray before = fileBytes(cur);

    const QString moved = bak + QStringLiteral(".away");
    // With the blank file moved away, initialising must fail with the missing path in native form.
    ASSERT_TRUE(QFile::rename(bak, moved));
    try {
        initialiseCurrentYear(bak, cur);
        FAIL();
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(bak))) << e.what();
    }
    // Garbage at the blank path also fails. Across both failures the current-year file stays byte
    // for byte.
    writeFile(bak, "broken");
    EXPECT_THROW(initialiseCurrentYear(bak, cur), db::DbError);
    EXPECT_EQ(fileBytes(cur), before);
    QFile::remove(bak);
    // The blank file goes back so the successful run below can copy it.
    ASSERT_TRUE(QFile::rename(moved, bak));

    plantHotJournal(cur);
    initialiseCurrentYear(bak, cur);
    EXPECT_FALSE(QFileInfo::exists(cur + QStringLiteral("-journal")));
    EXPECT_EQ(dumpOf(cur), dumpOf(bak));
    db::Connection c(cur);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // The blank file has no JCSJB rows, so the freshly initialised current year starts empty.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM JCSJB")).toInt(), 0);
}

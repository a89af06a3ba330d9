// A process killed (SIGKILL) in the middle of a job, then a new run on the
// same program folder: nothing of the job is half there, every database
// passes its integrity check, and the ordinary work goes on.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <functional>

#include "admin/adminpassword.h"
#include "admin/regnumbers.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "app/schema.h"
#include "app/projectrecords.h"
#include "exchange/awardexport.h"
#include "exchange/earlieryearsexport.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "project_form/columns.h"
#include "project_form/savers.h"
#include "reports/statdbf.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

using namespace qolva;
using test::hotJournal;
using test::killJobAt;

namespace {

const QByteArray kOldTarget("the target as it was before the job");

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A project with one row in each of the seven tables.
void insertWholeProject(const QString &dbPath, const QString &name, const QString &year)
{
    test::insertProject(dbPath, name, QStringLiteral("U"), QStringLiteral("应用技术"), year);
    db::Connection c(dbPath);
    for (const QString &t : schema::projectTables()) {
        if (t == QLatin1String("JCSJB") || t == QLatin1String("XMJJ"))
            continue;
        const auto [n, u] = schema::keyColumns(t);
        c.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(t, n, u), {name, QStringLiteral("U")});
    }
}

// Rows of the project in each of the seven tables.
QList<int> rowsOf(const QString &dbPath, const QString &name)
{
    QList<int> out;
    for (const QString &t : schema::projectTables()) {
        const auto [n, u] = schema::keyColumns(t);
        out << test::countRows(dbPath, QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND %3='U'").arg(t, n, u), {name});
    }
    return out;
}

// Rows of the seven project tables of a database: those of the year, or all.
int rowsOfYear(const QString &dbPath, const QString &year = QString())
{
    int n = 0;
    for (const QString &t : schema::projectTables())
        n += year.isNull() ? test::countRows(dbPath, QStringLiteral("SELECT 1 FROM %1").arg(t))
                           : test::countRows(dbPath, QStringLiteral("SELECT 1 FROM %1 WHERE DJ_RQ = ?").arg(t), {year});
    return n;
}

QStringList leftoversBeside(const QString &target)
{
    const QFileInfo ti(target);
    return QDir(ti.absolutePath())
        .entryList({QStringLiteral(".") + ti.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

QString awardFolder(bool invention)
{
    return paths::resolve(invention ? QStringLiteral("PEXU\\NonceData\\xm_doc") : QStringLiteral("NonceData\\xm_doc"));
}

// The award documents of a program: "<number>_02.doc" and the temporary
// ones an export writes first.
QStringList awardDocuments(bool invention)
{
    return QDir(awardFolder(invention)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Every project row of an award program's database has its document, which
// opens as a document.
void everyAwardRowHasItsDocument(bool invention)
{
    const QStringList docs = awardDocuments(invention);
    db::Connection c(siblingProjectDbPath(invention));
    QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QSqlQuery q = c.exec(QStringLiteral("SELECT XH_CGDJH FROM KJCG_DATA_XMJB"));
    while (q.next()) {
        const QString name = q.value(0).toString() + QStringLiteral("_02.doc");
        QVERIFY2(docs.contains(name), qPrintable(name));
        try {
            doc::Document::open(awardFolder(invention) + QLatin1Char('/') + name);
        } catch (const doc::DocError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }
}


// Marks left in the seven project tables of a database.
int marksLeft(const QString &dbPath)
{
    int n = 0;
    for (const QString &t : schema::projectTables())
        n += test::countRows(dbPath, QStringLiteral("SELECT 1 FROM %1 WHERE DC_BJ<>0").arg(t));
    return n;
}

// What lies beside any file under a folder: journals, logs, super-journals,
// the copies a replacement or a check writes, and what a job records for the
// start after a kill (".qolva-…"); the path of each below the folder.
QStringList companionsUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder,
                    {QStringLiteral("*-journal"), QStringLiteral("*-wal"), QStringLiteral("*-shm"),
                     QStringLiteral("*-mj*"), QStringLiteral(".*.new*"), QStringLiteral(".*.old*"),
                     QStringLiteral(".*.check*"), QStringLiteral(".*.tmp*"), QStringLiteral(".qolva-*")},
                    QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Fills the fields the export's check requires.
void completeProjects(const QString &dbPath)
{
    db::Connection(dbPath).exec(QStringLiteral(
        "UPDATE JCSJB SET XZ_DW='x', DZ_DW='x', LXR_DW='x', DH_DW='x', RYS='x', DWS='x', CG_MJ='x', RW_LY='x', "
        "CG_SP='x', YY_QK='x', YY_FW='x', ZR_FW='x', ZG_BM='x'"));
}

} // namespace

class TestCrashRecovery : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> m_folder;
    int m_restarts = 0;

    // What every restart must allow, whatever job was killed.
    void restartWorks()
    {
        db::forgetCheckedFiles();
        // The earlier-years query runs.
        try {
            readProjectRows(historyDbPath(), ProjectListQuery::all());
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        // A new project saves.
        project_form::ProjectRecord r;
        r.main.set(QStringLiteral("MC_XMZ"), QStringLiteral("新项目%1").arg(++m_restarts));
        r.main.set(QStringLiteral("MC_DW"), QStringLiteral("新单位"));
        r.main.set(QStringLiteral("CG_LX"), project_form::kTypeApplied);
        r.main.set(QStringLiteral("DJ_RQXX"), QStringLiteral("2020.10.29"));
        project_form::EntrySaveState state;
        try {
            QCOMPARE(project_form::saveFromEntry(state, r).outcome, project_form::SaveOutcome::Saved);
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        // Every database file is sound.
        QDirIterator it(paths::resolve(QStringLiteral("qolvadata")), {QStringLiteral("*.mdb")}, QDir::Files);
        while (it.hasNext()) {
            const QString f = it.next();
            db::Connection c(f);
            QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        }
    }

    // The program folder for the exports: the award programs with their
    // document folders, the projects complete and numbered, and the target
    // holding its old bytes in a folder of its own; the target.
    QString prepareExports(const QString &job)
    {
        m_folder->addSiblings();
        for (bool invention : {false, true}) {
            if (!QDir().mkpath(awardFolder(invention)))
                return {};
        }
        const QString current = currentYearDbPath();
        completeProjects(current);
        // Numbers and the target's name with ', %, _ and \.
        db::Connection(current).exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = MC_XMZ || '''%_2020', "
                                                    "BZHU2 = CASE MC_XMZ WHEN 'Q1' THEN '发明奖' ELSE '' END"));
        const QString target = exportTarget(job);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return {};
        writeFile(target, kOldTarget);
        return target;
    }

    // The file the job writes, in a folder of its own.
    QString exportTarget(const QString &job) const
    {
        return m_folder->root() + QStringLiteral("/导出")
               + (job == QLatin1String("keepreport") ? QStringLiteral("/QOLVA查询信息自动报表输出.docx")
                                                     : QStringLiteral("/o'u%t_\\.mdb"));
    }

    // What a start after the job killed must have left: nothing beside any
    // file of the program folder (the databases, the award documents, the
    // summary's working copies, a job's record) or the target, checked
    // before anything here opens a database, whose open would settle what
    // lies beside it; the target whole, its old bytes or the new file (the
    // password file as it was); no mark left, and the ticks of the earlier
    // years kept unless the job's commit cleared them (ticked); the award
    // export's rows and documents all there or none.
    void exportLeftNothing(const QString &job, const QString &target, bool written, bool ticked = true)
    {
        QCOMPARE(companionsUnder(m_folder->root()), QStringList());
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QFileInfo(target).fileName()});
        const QString current = currentYearDbPath();
        QCOMPARE(marksLeft(current), 0);
        // The earlier-years list's ticks are the user's.
        QCOMPARE(test::countRows(historyDbPath(), QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ=2")), ticked ? 1 : 0);
        if (!written)
            QCOMPARE(contents(target), kOldTarget);
        else if (job == QLatin1String("codeexport"))
            QCOMPARE(test::countRows(target, QStringLiteral("SELECT 1 FROM SysOpn")), 1);
        else // the exchange export's two projects, the backup's one
            QCOMPARE(test::countRows(target, QStringLiteral("SELECT 1 FROM JCSJB")), job == QLatin1String("backup") ? 1 : 2);
        if (job == QLatin1String("password"))
            QVERIFY(admin::checkPassword(admin::AdminPasswordFile(), QStringLiteral(QOLVA_INITIAL_PASSWORD)));
        everyAwardRowHasItsDocument(false);
        everyAwardRowHasItsDocument(true);
        for (bool invention : {false, true}) {
            QStringList withRows;
            db::Connection c(siblingProjectDbPath(invention));
            QSqlQuery q = c.exec(QStringLiteral("SELECT XH_CGDJH || '_02.doc' FROM KJCG_DATA_XMJB ORDER BY 1"));
            while (q.next())
                withRows << q.value(0).toString();
            QCOMPARE(awardDocuments(invention), withRows);
        }
        const int awarded = test::countRows(siblingProjectDbPath(false), QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB"))
                            + test::countRows(siblingProjectDbPath(true), QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB"));
        QCOMPARE(test::countRows(current, QStringLiteral("SELECT 1 FROM JCSJB WHERE SB_BJ <> 0")), awarded);
    }

    // The file a replacing job is given: an exchange file of two earlier
    // years, or a backup of the history database (restore); its bytes.
    QString chosenPath() const { return m_folder->root() + QStringLiteral("/选中.mdb"); }
    QByteArray prepareChosen(const QString &job)
    {
        const QString chosen = chosenPath();
        writeFile(chosen, contents(job == QLatin1String("restore") ? blankCurrentDbPath() : blankExchangeDbPath()));
        for (const char *year : {"2017", "2018"})
            insertWholeProject(chosen, QStringLiteral("选中项目%1").arg(QLatin1String(year)), QString::fromLatin1(year));
        return contents(chosen);
    }

    // What a start after a replacing job killed must have left: nothing
    // beside any file, the chosen file as it was, every file whole.
    void replacementLeftNothing(const QByteArray &chosenBytes)
    {
        QCOMPARE(companionsUnder(m_folder->root()), QStringList());
        QCOMPARE(contents(chosenPath()), chosenBytes);
        for (const QString &f : {currentYearDbPath(), historyDbPath(), stagingDbPath()})
            QCOMPARE(test::integrityAlone(f), QStringLiteral("ok"));
    }

    // For each removal and rename of the start's settling in turn, and each
    // deletion of SQLite's as it rolls a journal back: a new program folder,
    // the job killed (killJob: false when it did not die where it should),
    // the start killed at that step, then one more start, and what that
    // must have left (check). Ends once a start passes every step; the start
    // had something to settle, and was killed doing so.
    void killEachStepOfTheStart(const std::function<bool()> &killJob, const std::function<void()> &check)
    {
        for (const char *startPoint : {"settle", "unlink"}) {
            for (int k = 1;; ++k) {
                const QByteArray where = QByteArray(startPoint) + ' ' + QByteArray::number(k);
                QVERIFY2(k <= 40, where.constData());
                cleanup();
                init();
                QVERIFY2(killJob(), where.constData());
                const int start = test::runJobUntil(QStringLiteral("start"), startPoint, k);
                QVERIFY2(start == test::kKilledAtPoint || start == 3, where.constData());
                QCOMPARE(test::startAndExit(), 0);
                check();
                if (QTest::currentTestFailed())
                    QFAIL(where.constData());
                if (start == 3) {
                    if (qstrcmp(startPoint, "settle") == 0)
                        QVERIFY(k > 1);
                    break;
                }
            }
        }
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<test::ProgramFolder>();
        insertWholeProject(currentYearDbPath(), QStringLiteral("P1"), QStringLiteral("当年"));
        insertWholeProject(currentYearDbPath(), QStringLiteral("Q1"), QStringLiteral("当年"));
        insertWholeProject(historyDbPath(), QStringLiteral("P1"), QStringLiteral("2019"));
        db::Connection(currentYearDbPath()).exec(QStringLiteral("UPDATE JCSJB SET XM_ZTZ = 5"));
        // P1 is larger than SQLite's page cache, so that a job changing its
        // rows writes into the database file before it commits.
        const QString large(3 * 1024 * 1024, QLatin1Char('x'));
        db::Connection(currentYearDbPath()).exec(QStringLiteral("UPDATE JCSJB SET JS_SM = ? WHERE MC_XMZ = 'P1'"), {large});
        // Its tick in the earlier-years list is stored as 2 (any value but 0
        // ticks), so that the export's mark rewrites the whole record.
        db::Connection(historyDbPath()).exec(QStringLiteral("UPDATE JCSJB SET JS_SM = ?, DC_BJ = 2 WHERE MC_XMZ = 'P1'"),
                                             {large});
    }
    void cleanup() { m_folder.reset(); }

    void killedEarlierYearsExport()
    {
        const QString target = m_folder->root() + QStringLiteral("/out.mdb");
        writeFile(target, kOldTarget);
        QVERIFY(killJobAt(QStringLiteral("export"), "commit", 1, target));
        QVERIFY(hotJournal(historyDbPath()));

        restartWorks();
        QCOMPARE(contents(target), kOldTarget);
        QCOMPARE(test::countRows(historyDbPath(), QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ=2")), 1);
        QCOMPARE(rowsOf(historyDbPath(), QStringLiteral("P1")), (QList<int>{1, 1, 1, 1, 1, 1, 1}));

        // The next export of the same target leaves nothing of the killed one.
        QVERIFY(!leftoversBeside(target).isEmpty());
        exportEarlierYearProjects(historyDbPath(), {{QStringLiteral("P1"), QStringLiteral("U"), QStringLiteral("2019")}},
                                  target);
        QCOMPARE(leftoversBeside(target), QStringList());
        QCOMPARE(test::countRows(target, QStringLiteral("SELECT 1 FROM JCSJB")), 1);
        QCOMPARE(test::countRows(historyDbPath(), QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0")), 0);
    }

    // The current year held in a write-ahead log that another program left
    // beside it, then a start, then the archive into the history database
    // killed at each step of its commit across the two files: either both
    // files have the archived year or neither has it.
    void killedArchiveAfterAWriteAheadLogIsAllOrNothing_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("n");
        QTest::newRow("before the commit") << QByteArray("commit") << 1;
        QTest::newRow("first deletion of the commit") << QByteArray("unlink") << 1;
        QTest::newRow("second deletion of the commit") << QByteArray("unlink") << 2;
        QTest::newRow("third deletion of the commit") << QByteArray("unlink") << 3;
    }
    void killedArchiveAfterAWriteAheadLogIsAllOrNothing()
    {
        QFETCH(QByteArray, point);
        QFETCH(int, n);
        const QString current = currentYearDbPath();
        const QString history = historyDbPath();
        test::leaveWriteAheadLog(current, {QStringLiteral("UPDATE JCSJB SET LXR_DW = '日志中的联系人'")});
        QCOMPARE(test::startAndExit(), 0);
        const int all = rowsOfYear(current);

        QVERIFY(killJobAt(QStringLiteral("archive"), point.constData(), n));
        QCOMPARE(test::startAndExit(), 0);
        // The start alone, with no history command, leaves each file whole
        // on its own, in rollback-journal mode, with nothing beside it.
        const QStringList beside = QDir(QFileInfo(current).absolutePath())
                                       .entryList({QStringLiteral("*-journal"), QStringLiteral("*-wal"),
                                                   QStringLiteral("*-shm"), QStringLiteral("*-mj*")},
                                                  QDir::Files | QDir::Hidden);
        QCOMPARE(beside, QStringList());
        for (const QString &f : {current, history}) {
            QCOMPARE(test::journalModeBytes(f), QByteArray("\x01\x01", 2));
            QCOMPARE(test::integrityAlone(f), QStringLiteral("ok"));
        }
        restartWorks();
        const int stamped = rowsOfYear(current, QStringLiteral("2022"));
        QCOMPARE(rowsOfYear(history, QStringLiteral("2022")), stamped);
        QVERIFY2(stamped == 0 || stamped == all, qPrintable(QString::number(stamped)));
        QCOMPARE(test::countRows(current, QStringLiteral("SELECT 1 FROM JCSJB WHERE LXR_DW = '日志中的联系人'")), 2);
    }

    void killedDelete()
    {
        QVERIFY(killJobAt(QStringLiteral("delete"), "commit", 1));
        restartWorks();
        QCOMPARE(rowsOf(currentYearDbPath(), QStringLiteral("P1")), (QList<int>{1, 1, 1, 1, 1, 1, 1}));
    }

    // Killed while numbering P1, in the commit that marks, numbers and
    // clears it: no mark outlives it, and the next run numbers only the
    // project it is given.
    void killedNumbering()
    {
        QVERIFY(killJobAt(QStringLiteral("number"), "commit", 1));
        QVERIFY(hotJournal(currentYearDbPath()));
        restartWorks();
        const QString numbers = QStringLiteral("SELECT 1 FROM JCSJB WHERE IFNULL(XH_CGDJH,'')<>''");
        QCOMPARE(test::countRows(currentYearDbPath(), numbers), 0);
        QCOMPARE(test::countRows(currentYearDbPath(), QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0")), 0);

        db::Connection c(currentYearDbPath());
        const qint64 q = c.scalar(QStringLiteral("SELECT rowid FROM JCSJB WHERE MC_XMZ='Q1'")).toLongLong();
        admin::gRegNoPrefix = QStringLiteral("2020ABC");
        QCOMPARE(admin::issueNumbers(currentYearDbPath(), admin::IssueScope::Marked, QString(), 1, {q}),
                 QStringList{QStringLiteral("2020ABC001")});
        QCOMPARE(c.scalar(QStringLiteral("SELECT IFNULL(XH_CGDJH,'') || ':' || DC_BJ FROM JCSJB WHERE MC_XMZ='P1'")).toString(),
                 QStringLiteral(":0"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT XH_CGDJH FROM JCSJB WHERE MC_XMZ='Q1'")).toString(),
                 QStringLiteral("2020ABC001"));
    }

    // Killed while the statistics scratch table is in the database, and
    // while the finished file waits to be renamed over the target.
    void killedStatisticsDataFile()
    {
        const QString target = m_folder->root() + QStringLiteral("/stat.dbf");
        writeFile(target, kOldTarget);
        QVERIFY(killJobAt(QStringLiteral("statfile"), "rollback", 1, target));
        QVERIFY(QFileInfo::exists(currentYearDbPath() + QStringLiteral("-journal")));
        restartWorks();
        QVERIFY(!db::Connection(currentYearDbPath()).tableExists(QStringLiteral("temp")));
        QCOMPARE(contents(target), kOldTarget);

        QVERIFY(killJobAt(QStringLiteral("statfile"), "rename", 1, target));
        restartWorks();
        QCOMPARE(contents(target), kOldTarget);
        QVERIFY(!leftoversBeside(target).isEmpty());
        std::vector<reports::StatRow> rows;
        {
            db::Connection c(currentYearDbPath());
            rows = reports::nationalStatisticsRows(c);
        }
        reports::writeStatisticsDbf(target, rows);
        QCOMPARE(leftoversBeside(target), QStringList());
        QVERIFY(contents(target) != kOldTarget);
    }

    // The exchange export and the award export killed at points where their
    // marks are set (a question up, the target's dialog answered, the write
    // and its commit, the documents, the rows' commit, the marks' clearing),
    // then a start: no mark in any of the seven tables, nothing beside the
    // target, the current-year database or the award databases, no
    // temporary document, and the work goes on.
    void killedExportsLeaveNothingAfterTheStart_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("written"); // the target holds the new file
        const QString data = QStringLiteral("dataexport");
        QTest::newRow("export: marks before their commit") << data << QByteArray("commit") << 1 << false;
        QTest::newRow("export: the question up") << data << QByteArray("message") << 1 << false;
        QTest::newRow("export: the overwrite question up") << data << QByteArray("message") << 2 << false;
        QTest::newRow("export: the write in its commit") << data << QByteArray("dbwrite:.o'u%t_\\.mdb.new") << 1 << false;
        QTest::newRow("export: the write committed") << data << QByteArray("committed") << 2 << false;
        QTest::newRow("export: the new file before its rename") << data << QByteArray("rename") << 1 << false;
        // The marks go before the new file takes the target's place.
        QTest::newRow("export: the marks' clearing") << data << QByteArray("commit") << 3 << false;
        QTest::newRow("export: the notice of the end up") << data << QByteArray("message") << 3 << true;
        const QString award = QStringLiteral("award");
        QTest::newRow("award: marks committed") << award << QByteArray("committed") << 1 << false;
        QTest::newRow("award: first summary copy before its rename") << award << QByteArray("rename") << 1 << false;
        QTest::newRow("award: first document made, second summary copy before its rename")
            << award << QByteArray("rename") << 2 << false;
        QTest::newRow("award: first document in place") << award << QByteArray("document") << 1 << false;
        QTest::newRow("award: rows before their commit") << award << QByteArray("commit") << 2 << false;
        QTest::newRow("award: rows in their commit") << award << QByteArray("dbwrite:plomvexdb.mdb") << 1 << false;
        // The first deletion is the marks' journal; then the rows' commit
        // across three files deletes its super-journal and the journals.
        for (int n : {2, 3, 4, 5})
            QTest::addRow("award: the rows' commit, deletion %d", n - 1) << award << QByteArray("unlink") << n << false;
        QTest::newRow("award: the notice of the end up") << award << QByteArray("message") << 1 << false;
        QTest::newRow("numbering: in its commit") << QStringLiteral("number") << QByteArray("commit") << 1 << false;
        // The earlier-years window's export commits the history file (its
        // marks) with the new file: killed before the super-journal goes.
        QTest::newRow("earlier-years export: in its commit")
            << QStringLiteral("export") << QByteArray("unlink") << 1 << false;
        // The builds before the target records left no record: the
        // super-journal beside the history file names the new file's journal.
        QTest::newRow("earlier-years export of a build without target records: in its commit")
            << QStringLiteral("unrecordedexport") << QByteArray("unlink") << 1 << false;
        const QString backup = QStringLiteral("backup");
        QTest::newRow("backup: the overwrite question up") << backup << QByteArray("message") << 1 << false;
        QTest::newRow("backup: the new file before its rename") << backup << QByteArray("rename") << 1 << false;
        QTest::newRow("backup: the notice of the end up") << backup << QByteArray("message") << 2 << true;
        const QString codes = QStringLiteral("codeexport");
        QTest::newRow("code export: before its commit") << codes << QByteArray("commit") << 1 << false;
        QTest::newRow("code export: in its commit") << codes << QByteArray("dbwrite:.o'u%t_\\.mdb.new") << 1 << false;
        QTest::newRow("code export: committed") << codes << QByteArray("committed") << 1 << false;
        QTest::newRow("code export: the new file before its rename") << codes << QByteArray("rename") << 1 << false;
        QTest::newRow("code export: the notice of the end up") << codes << QByteArray("message") << 1 << true;
        QTest::newRow("statistics data file: before its rename")
            << QStringLiteral("statfile") << QByteArray("rename") << 1 << false;
        QTest::newRow("kept custom report: before its rename")
            << QStringLiteral("keepreport") << QByteArray("rename") << 1 << false;
        QTest::newRow("password: before its rename") << QStringLiteral("password") << QByteArray("rename") << 1 << false;
    }
    void killedExportsLeaveNothingAfterTheStart()
    {
        QFETCH(QString, job);
        QFETCH(QByteArray, point);
        QFETCH(int, n);
        QFETCH(bool, written);
        const QString target = prepareExports(job);
        QVERIFY(!target.isEmpty());
        QVERIFY(killJobAt(job, point.constData(), n, target));
        QCOMPARE(test::startAndExit(), 0);
        exportLeftNothing(job, target, written);
        if (QTest::currentTestFailed())
            return;
        restartWorks();
    }

    // Each job that records what it writes, killed while its record lies in
    // the program folder, then the start killed at each of its removals and
    // renames in turn (and at each deletion of its rollbacks), each time
    // followed by one more start: the target is whole, the old file or the
    // new one, with nothing beside it, no award document lies without its
    // rows, and no record is left.
    void startKilledWhileItSettles_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("written"); // the target holds the new file
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("ticked"); // the earlier-years list's ticks stay
        const QString target = QStringLiteral(".qolva-target");
        const QString placed = QStringLiteral(".qolva-award-placed");
        const QString data = QStringLiteral("dataexport");
        QTest::newRow("export: the new file before its rename") << data << QByteArray("rename") << 1 << false << target << true;
        QTest::newRow("export: the old file set aside") << data << QByteArray("aside") << 1 << false << target << true;
        QTest::newRow("export: the new file in place, the old one still aside")
            << data << QByteArray("settle") << 1 << true << target << true;
        // The earlier-years export's commit clears the ticks of the list.
        QTest::newRow("earlier-years export: the old file set aside")
            << QStringLiteral("export") << QByteArray("aside") << 1 << false << target << false;
        QTest::newRow("earlier-years export: in its commit")
            << QStringLiteral("export") << QByteArray("unlink") << 1 << false << target << true;
        const QString backup = QStringLiteral("backup");
        QTest::newRow("backup: the old file set aside") << backup << QByteArray("aside") << 1 << false << target << true;
        QTest::newRow("backup: the new file in place, the old one still aside")
            << backup << QByteArray("settle") << 1 << true << target << true;
        QTest::newRow("code export: the old file set aside")
            << QStringLiteral("codeexport") << QByteArray("aside") << 1 << false << target << true;
        QTest::newRow("statistics data file: before its rename")
            << QStringLiteral("statfile") << QByteArray("rename") << 1 << false << target << true;
        QTest::newRow("kept custom report: before its rename")
            << QStringLiteral("keepreport") << QByteArray("rename") << 1 << false << target << true;
        // The password file is written in the program folder, the target
        // left as it was.
        QTest::newRow("password: before its rename")
            << QStringLiteral("password") << QByteArray("rename") << 1 << false << target << true;
        const QString award = QStringLiteral("award");
        QTest::newRow("award: first document in place") << award << QByteArray("document") << 1 << false << placed << true;
        QTest::newRow("award: both documents in place") << award << QByteArray("document") << 2 << false << placed << true;
        QTest::newRow("award: rows before their commit") << award << QByteArray("commit") << 2 << false << placed << true;
    }
    void startKilledWhileItSettles()
    {
        QFETCH(QString, job);
        QFETCH(QByteArray, point);
        QFETCH(int, n);
        QFETCH(bool, written);
        QFETCH(QString, record);
        QFETCH(bool, ticked);
        killEachStepOfTheStart(
            [&] {
                const QString target = prepareExports(job);
                return !target.isEmpty() && killJobAt(job, point.constData(), n, target)
                       && QFileInfo::exists(m_folder->root() + QLatin1Char('/') + record);
            },
            [&] { exportLeftNothing(job, exportTarget(job), written, ticked); });
        restartWorks();
    }

    // The jobs that replace one of the program's files as a whole, killed
    // with the chosen file's copy staged, with their new file whole before
    // it takes its place, and as the copy takes the staging file's place:
    // one start leaves nothing beside any file, every file whole, and the
    // work goes on.
    void killedReplacementsLeaveNothingAfterTheStart_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("n");
        const QString year = QStringLiteral("importyear");
        QTest::newRow("year import: its rows before their commit") << year << QByteArray("commit") << 1;
        QTest::newRow("year import: the new current year before its rename") << year << QByteArray("rename") << 1;
        QTest::newRow("year import: the copy before it takes the staging file's place") << year << QByteArray("rename") << 2;
        const QString import = QStringLiteral("import");
        QTest::newRow("import: its rows before their commit") << import << QByteArray("commit") << 1;
        QTest::newRow("import: the copy before it takes the staging file's place") << import << QByteArray("rename") << 1;
        const QString restore = QStringLiteral("restore");
        QTest::newRow("restore: its question up") << restore << QByteArray("message") << 1;
        QTest::newRow("restore: the new history file before its rename") << restore << QByteArray("rename") << 1;
        QTest::newRow("restore: the copy before it takes the staging file's place") << restore << QByteArray("rename") << 2;
        QTest::newRow("initialisation: the new current year before its rename")
            << QStringLiteral("initialise") << QByteArray("rename") << 1;
    }
    void killedReplacementsLeaveNothingAfterTheStart()
    {
        QFETCH(QString, job);
        QFETCH(QByteArray, point);
        QFETCH(int, n);
        const QByteArray chosenBytes = prepareChosen(job);
        QVERIFY(killJobAt(job, point.constData(), n, chosenPath()));
        QCOMPARE(test::startAndExit(), 0);
        replacementLeftNothing(chosenBytes);
        if (QTest::currentTestFailed())
            return;
        restartWorks();
    }

    // The same jobs killed once the file they replace is set aside, and
    // once the new one is in place with the old one still aside, then the
    // start killed at each step of its settling: one more start leaves
    // every file whole with nothing beside it.
    void startKilledWhileItSettlesAReplacement_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("n");
        QTest::newRow("year import: the current year set aside") << QStringLiteral("importyear") << QByteArray("aside") << 1;
        QTest::newRow("year import: the staging file set aside") << QStringLiteral("importyear") << QByteArray("aside") << 2;
        QTest::newRow("restore: the history file set aside") << QStringLiteral("restore") << QByteArray("aside") << 1;
        QTest::newRow("initialisation: the current year set aside")
            << QStringLiteral("initialise") << QByteArray("aside") << 1;
    }
    void startKilledWhileItSettlesAReplacement()
    {
        QFETCH(QString, job);
        QFETCH(QByteArray, point);
        QFETCH(int, n);
        QByteArray chosenBytes;
        killEachStepOfTheStart(
            [&] {
                chosenBytes = prepareChosen(job);
                return killJobAt(job, point.constData(), n, chosenPath());
            },
            [&] { replacementLeftNothing(chosenBytes); });
        restartWorks();
    }

    // An award export killed while it renames its first summary copy, then
    // the earlier-years window's export killed in its commit: what each left
    // goes at one start, and the work goes on.
    void oneStartAfterAKilledAwardAndEarlierYearsExport()
    {
        m_folder->addSiblings();
        for (bool invention : {false, true})
            QVERIFY(QDir().mkpath(awardFolder(invention)));
        db::Connection(currentYearDbPath()).exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = MC_XMZ || '2020'"));
        const QString target = m_folder->root() + QStringLiteral("/out.mdb");
        writeFile(target, kOldTarget);
        QVERIFY(killJobAt(QStringLiteral("award"), "rename", 1));
        QVERIFY(killJobAt(QStringLiteral("export"), "unlink", 1, target));
        const QStringList left = companionsUnder(m_folder->root());
        QVERIFY2(left.contains(QStringLiteral("templete/tempqolva/.sample_prn0.docx.tmp")), qPrintable(left.join(' ')));
        QVERIFY2(!left.filter(QRegularExpression(QStringLiteral("^qolvadata/lssj\\.mdb-mj"))).isEmpty(),
                 qPrintable(left.join(' ')));

        QCOMPARE(test::startAndExit(), 0);
        QCOMPARE(companionsUnder(m_folder->root()), QStringList());
        QCOMPARE(contents(target), kOldTarget);
        QCOMPARE(marksLeft(currentYearDbPath()), 0);
        QCOMPARE(test::countRows(historyDbPath(), QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ=2")), 1);
        restartWorks();
    }

    // The earlier-years export killed once the super-journal of its commit
    // was written, before the journals named it (SQLite writes them in that
    // order): the start rolls the history file back, and with the new file's
    // journal gone nothing names the super-journal; it goes too.
    void superJournalNamedByNoJournalGoesAtTheStart()
    {
        const QString target = m_folder->root() + QStringLiteral("/out.mdb");
        writeFile(target, kOldTarget);
        QVERIFY(killJobAt(QStringLiteral("export"), "commit", 1, target));
        const QString history = historyDbPath();
        QVERIFY(hotJournal(history));
        const QFileInfo ti(target);
        writeFile(history + QStringLiteral("-mj0A1B2C3D"),
                  QFile::encodeName(history + QStringLiteral("-journal")) + '\0'
                      + QFile::encodeName(ti.absolutePath() + QStringLiteral("/.out.mdb.new-journal")) + '\0');

        QCOMPARE(test::startAndExit(), 0);
        QCOMPARE(companionsUnder(m_folder->root()), QStringList());
        QCOMPARE(contents(target), kOldTarget);
        QCOMPARE(test::countRows(history, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ=2")), 1);
        restartWorks();
    }

    // A start after a kill that came while a new file took the target's
    // place: the target is back as it was and nothing lies beside it; the
    // marks of the current year go, in every table, the ticks of the earlier
    // years stay; of the summary's working copies, the temporary files that
    // their writing leaves go by their exact names, and nothing else. A start
    // with nothing left writes nothing.
    void startSettlesWhatAKilledExportLeft()
    {
        const QString current = currentYearDbPath();
        const QByteArray untouched = contents(current);
        QCOMPARE(test::startAndExit(), 0);
        QCOMPARE(contents(current), untouched);

        db::Connection(current).exec(QStringLiteral("UPDATE JCSJB SET DC_BJ=1 WHERE MC_XMZ='Q1'"));
        db::Connection(current).exec(QStringLiteral("UPDATE zCompany SET DC_BJ=1"));
        const QString folder = m_folder->root() + QStringLiteral("/导出");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/out.mdb");
        writeFile(folder + QStringLiteral("/.out.mdb.old"), kOldTarget);
        writeFile(folder + QStringLiteral("/.out.mdb.new"), "the new file, whole");
        writeFile(folder + QStringLiteral("/.out.mdb.new-journal"), "its journal");
        writeFile(m_folder->root() + QStringLiteral("/.qolva-target"), target.toUtf8() + '\n');
        const QString copies = paths::resolve(QStringLiteral("templete\\tempqolva"));
        const QStringList written = {QStringLiteral(".sample.docx.tmp"), QStringLiteral(".sample_prn.docx.tmp"),
                                     QStringLiteral(".sample_prn0.docx.tmp"), QStringLiteral(".sample_prn12.docx.tmp"),
                                     QStringLiteral(".Sample_Prn3.DOCX.tmp")};
        const QStringList others = {QStringLiteral(".sample_prn01.docx.tmp"), QStringLiteral(".sample_prnx.docx.tmp"),
                                    QStringLiteral(".sample_prn-1.docx.tmp"), QStringLiteral(".sample_prn0.docx.TMP"),
                                    QStringLiteral(".sample_prn0.doc.tmp"), QStringLiteral("sample_prn0.docx.tmp"),
                                    QStringLiteral(".sample.dotx.tmp")};
        for (const QString &name : written + others)
            writeFile(copies + QLatin1Char('/') + name, "a copy cut short");

        QCOMPARE(test::startAndExit(), 0);
        for (const QString &name : written)
            QVERIFY2(!QFileInfo::exists(copies + QLatin1Char('/') + name), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(QFileInfo::exists(copies + QLatin1Char('/') + name), qPrintable(name));
        QCOMPARE(marksLeft(current), 0);
        QCOMPARE(test::countRows(historyDbPath(), QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ=2")), 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("out.mdb")});
        QCOMPARE(contents(target), kOldTarget);
        QVERIFY(!QFileInfo::exists(m_folder->root() + QStringLiteral("/.qolva-target")));
        restartWorks();
    }

    // The award export killed at each of its steps: marking the projects,
    // making the documents, putting them in place, committing the rows.
    void killedAwardExport_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("committed");
        QTest::newRow("marks, before their commit") << QByteArray("commit") << 1 << false;
        QTest::newRow("marks committed") << QByteArray("committed") << 1 << false;
        QTest::newRow("first working copy") << QByteArray("rename") << 1 << false;
        QTest::newRow("second working copy") << QByteArray("rename") << 2 << false;
        QTest::newRow("first document in place") << QByteArray("document") << 1 << false;
        QTest::newRow("both documents in place") << QByteArray("document") << 2 << false;
        QTest::newRow("rows before their commit") << QByteArray("commit") << 2 << false;
        QTest::newRow("rows committed") << QByteArray("committed") << 2 << true;
    }
    void killedAwardExport()
    {
        QFETCH(QByteArray, point);
        QFETCH(int, n);
        QFETCH(bool, committed);
        m_folder->addSiblings();
        for (const char *folder : {"/NonceData/xm_doc", "/PEXU/NonceData/xm_doc"})
            QVERIFY(QDir().mkpath(m_folder->root() + QLatin1String(folder)));
        {
            db::Connection c(currentYearDbPath());
            c.exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = MC_XMZ || '2020', "
                                  "BZHU2 = CASE MC_XMZ WHEN 'Q1' THEN '发明奖' ELSE '' END"));
        }
        QVERIFY(killJobAt(QStringLiteral("award"), point.constData(), n));
        restartWorks();
        everyAwardRowHasItsDocument(false);
        everyAwardRowHasItsDocument(true);
        const QString exported = QStringLiteral("SELECT 1 FROM JCSJB WHERE SB_BJ <> 0");
        QCOMPARE(test::countRows(currentYearDbPath(), exported), committed ? 2 : 0);
        for (bool invention : {false, true})
            QCOMPARE(test::countRows(siblingProjectDbPath(invention), QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB")),
                     committed ? 1 : 0);

        // The next export: done when the killed one was not, refused when it
        // was; either way no temporary document is left.
        ui::testing::clearMessages();
        const exchange::AwardExportResult again =
            exchange::exportToAwardDatabases({{QStringLiteral("P1"), QStringLiteral("U")}, {QStringLiteral("Q1"), QStringLiteral("U")}},
                                             [](const QString &) {});
        QCOMPARE(again.committed, !committed);
        if (!committed)
            QCOMPARE(ui::testing::messages().last().text,
                     QStringLiteral("共有 1 个项目导出到VESKAR数据库，1 个项目导出到NOLDRI数据库！"));
        QCOMPARE(awardDocuments(false), QStringList{QStringLiteral("P12020_02.doc")});
        QCOMPARE(awardDocuments(true), QStringList{QStringLiteral("Q12020_02.doc")});
        everyAwardRowHasItsDocument(false);
        everyAwardRowHasItsDocument(true);
        QCOMPARE(test::countRows(currentYearDbPath(), exported), 2);
    }
};

QTEST_MAIN(TestCrashRecovery)
#include "test_crashrecovery.moc"

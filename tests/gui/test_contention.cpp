// Every writing job while another program (the sqlite3 shell) holds the write
// lock of the file it writes: a short hold is waited for and the job does its
// work; a hold longer than the connection waits ends the job with one message
// naming the held file, and nothing written anywhere.
#include "admin/codelibrary.h"
#include "admin/codetables.h"
#include "admin/codetablewindows.h"
#include "admin/numberingwindows.h"
#include "admin/regnumbers.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/inputcheck.h"
#include "app/projectlist.h"
#include "exchange/archive.h"
#include "exchange/awardexport.h"
#include "exchange/exchangeexport.h"
#include "exchange/importwindows.h"
#include "main/frm_zhu.h"
#include "main/resultlists.h"
#include "platform/db/companions.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "support/checkwatch.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace qolva;

namespace {

constexpr int kWaitMs = test::kEventWaitMs;

// One job run on a program folder of its own, with the file another program
// holds meanwhile.
struct Run {
    QString job;
    std::unique_ptr<test::ProgramFolder> folder;
    QString held;   // the file the other program holds
    QString target; // the job's file argument, when it has one
    QMap<QString, QByteArray> before;
    std::unique_ptr<QProcess> holder;
    std::unique_ptr<QProcess> process;
};

// What the folder holds: each database by its content (its rows; a header
// renewed by the program is no change), every other file by its bytes.
QMap<QString, QByteArray> contentOf(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out.insert(QDir(root).relativeFilePath(f),
                   db::fileKind(f) == db::FileKind::Sqlite ? test::dumpAlone(f).toUtf8() : test::fileBytes(f));
    }
    return out;
}

// Starts the sqlite3 shell on the file with the statements, which open a
// transaction that holds it: a read (another program with the file open for
// reading), its write lock, with a write or without, or an exclusive lock
// (its commit under way); false when it does not get there.
bool startShell(Run &r, const QByteArray &statements)
{
    r.holder = std::make_unique<QProcess>();
    r.holder->setProcessChannelMode(QProcess::MergedChannels);
    r.holder->start(QStringLiteral("sqlite3"), {r.held});
    if (!r.holder->waitForStarted(kWaitMs))
        return false;
    // A program of its own writes at once, where the shell's output waits in
    // its buffer.
    r.holder->write(statements + "\n.shell echo HELD\n");
    QByteArray out;
    while (!(out += r.holder->readAll()).contains("HELD")) {
        if (!r.holder->waitForReadyRead(kWaitMs))
            return false;
    }
    return true;
}

constexpr char kRead[] = "BEGIN;\nSELECT count(*) FROM sqlite_master;";
constexpr char kWrite[] = "BEGIN IMMEDIATE;\nCREATE TABLE contention_holder (x);";
// Every reader kept out too, the journal beside the file.
constexpr char kExclusiveWrite[] = "BEGIN EXCLUSIVE;\nCREATE TABLE contention_holder (x);";

// The shell holds the file's write lock (with a write, its journal lies
// beside the file); false when it does not get the lock.
bool startHolder(Run &r, bool withWrite)
{
    return startShell(r, withWrite ? kWrite : "BEGIN IMMEDIATE;")
           && withWrite == QFileInfo::exists(r.held + QStringLiteral("-journal"));
}

// The holder gives its lock back (its change rolled back, or committed with
// commit) and ends.
void endHolder(Run &r, const QByteArray &first = {}, bool commit = false)
{
    r.holder->write(first + (commit ? "COMMIT;\n.quit\n" : "ROLLBACK;\n.quit\n"));
    // Written now: nothing else runs this process's writes meanwhile.
    r.holder->waitForBytesWritten(kWaitMs);
    r.holder->closeWriteChannel();
}

// Starts the job in a process of its own, on the run's folder and target;
// the job's name is the first word of the run's.
void startJob(Run &r)
{
    r.process = std::make_unique<QProcess>();
    QStringList args{r.folder->root(), r.job.section(QLatin1Char(' '), 0, 0), QStringLiteral("none"),
                     QStringLiteral("1")};
    if (!r.target.isEmpty())
        args << r.target;
    r.process->start(QStringLiteral(QOLVA_CRASHJOB), args);
}

// What the job told: the messages it showed, and the failure it ended with.
QStringList toldLines(Run &r)
{
    const QString all = QString::fromUtf8(r.process->readAllStandardOutput() + r.process->readAllStandardError());
    return all.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Asks the window thread from outside, as the desktop asks a window
// whether it still answers: a thread posts a question to an object of the
// window thread and waits for its answer, then asks again, until stopped.
// Each answer notes when it came, how long it took, whether the busy cursor
// showed, and has the list drawn anew.
class Asker : public QObject {
public:
    struct Answer {
        qint64 at = 0;    // ms on the clock
        qint64 took = 0;  // ms from the question
        bool busy = false;
    };

    Asker(const QElapsedTimer &clock, QWidget *drawn) : m_clock(clock), m_drawn(drawn)
    {
        m_drawn->installEventFilter(this);
    }
    ~Asker() override { stop(); }

    void start()
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const qint64 asked = m_clock.elapsed();
                m_asked = asked;
                QCoreApplication::postEvent(this, new QEvent(kQuestion));
                // Answered, or asked to stop.
                while (!m_answered.tryAcquire(1, 50))
                    if (m_stop)
                        return;
            }
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    QList<Answer> answers()
    {
        QMutexLocker lock(&m_mutex);
        return m_answers;
    }
    QList<qint64> paints()
    {
        QMutexLocker lock(&m_mutex);
        return m_paints;
    }
    // Runs once on the window thread, at the first question answered under
    // the busy cursor (the user acting while the program waits).
    void whenBusy(std::function<void()> run) { m_whenBusy = std::move(run); }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != kQuestion)
            return QObject::event(e);
        const QCursor *cursor = QGuiApplication::overrideCursor();
        {
            QMutexLocker lock(&m_mutex);
            const qint64 now = m_clock.elapsed();
            m_answers.append({now, now - m_asked, cursor && cursor->shape() == Qt::WaitCursor});
        }
        m_drawn->update();
        if (cursor && cursor->shape() == Qt::WaitCursor && m_whenBusy)
            std::exchange(m_whenBusy, {})();
        m_answered.release();
        return true;
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_drawn && e->type() == QEvent::Paint) {
            QMutexLocker lock(&m_mutex);
            m_paints.append(m_clock.elapsed());
        }
        return QObject::eventFilter(watched, e);
    }

private:
    static constexpr QEvent::Type kQuestion = QEvent::Type(QEvent::User + 49);
    const QElapsedTimer &m_clock;
    QWidget *m_drawn;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_asked = 0;
    QSemaphore m_answered;
    QMutex m_mutex;
    QList<Answer> m_answers;
    QList<qint64> m_paints;
    std::function<void()> m_whenBusy;
};

// The jobs run here, in this process, so that another program can take a
// lock while one of their boxes shows; beforeCommand runs once the window
// is there, before its command.

// 历年数据查重 ▸ 导出 of the earlier-years list: P1 of 2019 highlighted, Q1
// of 2018 ticked, into a new file.
// afterCommand runs once the command has returned, while the list is there.
void exportFromTheEarlierYearsList(const Run &r, const std::function<void()> &beforeCommand = {},
                                   const std::function<void(frm_lsll &)> &afterCommand = {})
{
    gConnString = historyDbPath();
    gListSql = ProjectListQuery::all();
    const auto back = qScopeGuard([] { gConnString = currentYearDbPath(); });
    frm_lsll list;
    FillProjectList(list.ListView1);
    for (int row = 0; row < list.ListView1->count(); ++row)
        if (list.ListView1->listModel()->row(row).name == QLatin1String("P1"))
            list.ListView1->selectRow(row);
    ui::testing::queueFileName(r.target);
    if (beforeCommand)
        beforeCommand();
    list.Command3->click();
    if (afterCommand)
        afterCommand(list);
}

void exportToTheAwardDatabases(const exchange::ProgressText &progress = [](const QString &) {})
{
    exchange::exportToAwardDatabases({{QStringLiteral("P1"), QStringLiteral("U")}, {QStringLiteral("Q1"), QStringLiteral("U")}},
                                     progress);
}

// A command of the main window over both projects: 导出到国防奖申报数据库,
// 删除 (answered yes) or 本年度项目归档 (of the year 2022).
void runFromTheMainWindow(const QString &job, const std::function<void()> &beforeCommand)
{
    frm_zhu *w = mainWindow();
    const auto gone = qScopeGuard([] {
        if (QWidget *archive = exchange::archiveWindow())
            delete archive;
        delete mainWindow();
    });
    w->Form_Load();
    w->ListView1->selectAllRows();
    if (job == QLatin1String("archive")) {
        w->findChild<QAction *>(QStringLiteral("dj_sjgd"))->trigger();
        exchange::frm_gdnd *archive = exchange::archiveWindow();
        QVERIFY(archive);
        archive->CmbDate->setCurrentText(QStringLiteral("2022"));
        beforeCommand();
        archive->Command1->click();
        return;
    }
    beforeCommand();
    if (job == QLatin1String("delete")) {
        ui::testing::setNextAnswer(ui::Answer::Yes);
        w->dj_sccmd_Click();
    } else {
        w->findChild<QAction *>(QStringLiteral("dj_dcdsb"))->trigger();
    }
}

// 生成选中无号项目的登记号 of the numbering list, both projects
// highlighted, confirmed in the numbering window.
void numberTheChosenProjects(const std::function<void()> &beforeCommand)
{
    gListSql = ProjectListQuery::all();
    admin::gIndustryCode = QStringLiteral("ABC");
    admin::frm_djhview list(nullptr); // the year asked: this year

    list.refill();
    list.ListView1->selectAllRows();
    beforeCommand();
    list.Command1->click();
    auto *w = qobject_cast<admin::IssueWindow *>(list.issueWindow());
    QVERIFY(w);
    w->Text1->setText(QStringLiteral("1"));
    w->okButton->click();
}

int marksIn(const QString &dbPath)
{
    int n = 0;
    for (const char *table : {"JCSJB", "XMJJ"})
        n += test::countRows(dbPath, QStringLiteral("SELECT 1 FROM %1 WHERE DC_BJ <> 0").arg(QLatin1String(table)));
    return n;
}

QStringList toldTexts()
{
    QStringList told;
    for (const ui::testing::Message &m : ui::testing::messages())
        told << m.text;
    return told;
}

// What a job told, its questions to go on aside.
QStringList toldOutcomes()
{
    QStringList told;
    for (const ui::testing::Message &m : ui::testing::messages())
        if (m.buttons != ui::Buttons::YesNo)
            told << m.text;
    return told;
}

// Ends the holder of a row that failed before it ended it.
void endHolderLeft(Run &r)
{
    if (r.holder && r.holder->state() != QProcess::NotRunning) {
        endHolder(r);
        r.holder->waitForFinished(kWaitMs);
    }
}

} // namespace

class TestContention : public QObject {
    Q_OBJECT

    std::vector<Run> m_runs;

    // A program folder for the job, with two projects of the current year
    // (numbered, complete) and one of 2019 in the history database.
    Run &addRun(const QString &job)
    {
        Run r;
        r.job = job;
        r.folder = std::make_unique<test::ProgramFolder>();
        r.folder->addSiblings();
        for (bool invention : {false, true})
            QDir().mkpath(paths::resolve(invention ? QStringLiteral("PEXU\\NonceData\\xm_doc")
                                                   : QStringLiteral("NonceData\\xm_doc")));
        for (const char *name : {"P1", "Q1"})
            test::addFullProject(currentYearDbPath(), QString::fromLatin1(name), QStringLiteral("U"), QStringLiteral("当年"));
        test::addFullProject(historyDbPath(), QStringLiteral("P1"), QStringLiteral("U"), QStringLiteral("2019"));
        // Unnumbered for the numbering list, which numbers what it shows so.
        db::Connection(currentYearDbPath())
            .exec(job == QLatin1String("number") ? QStringLiteral("UPDATE JCSJB SET XH_CGDJH = NULL")
                                                 : QStringLiteral("UPDATE JCSJB SET XH_CGDJH = 'R' || rowid"));
        // No summary: the award export's documents need none.
        db::Connection(currentYearDbPath()).exec(QStringLiteral("UPDATE XMJJ SET JS_SM = NULL"));
        r.held = currentYearDbPath();
        const QString root = r.folder->root();
        if (job == QLatin1String("archive")) {
            r.held = historyDbPath();
        } else if (job == QLatin1String("award")) {
            r.held = siblingProjectDbPath(false);
        } else if (job == QLatin1String("dataexport")) {
            r.target = root + QStringLiteral("/导出.mdb");
            test::writeFile(r.target, "the file the export replaces");
        } else if (job == QLatin1String("import")) {
            r.target = root + QStringLiteral("/交换数据.mdb");
            test::writeFile(r.target, test::fileBytes(blankExchangeDbPath()));
            test::addFullProject(r.target, QStringLiteral("新项目"), QStringLiteral("外单位"), QStringLiteral("当年"));
        } else if (job == QLatin1String("loadyear")) {
            r.held = historyDbPath();
            r.target = root + QStringLiteral("/历年数据.mdb");
            test::writeFile(r.target, test::fileBytes(blankCurrentDbPath()));
            test::addFullProject(r.target, QStringLiteral("往年项目"), QStringLiteral("U"), QStringLiteral("2018"));
        } else if (job == QLatin1String("codeimport")) {
            r.target = root + QStringLiteral("/代码库.mdb");
            admin::writeCodeLibrary(r.target);
        } else if (job == QLatin1String("importyear")) {
            r.target = root + QStringLiteral("/多年数据.mdb");
            test::writeFile(r.target, test::fileBytes(blankExchangeDbPath()));
            for (const char *year : {"2017", "2018"})
                test::addFullProject(r.target, QStringLiteral("往年项目"), QStringLiteral("U"), QString::fromLatin1(year));
        } else if (job == QLatin1String("restore")) {
            r.held = historyDbPath();
            r.target = root + QStringLiteral("/备份.mdb");
            test::writeFile(r.target, test::fileBytes(blankCurrentDbPath()));
            test::addFullProject(r.target, QStringLiteral("备份项目"), QStringLiteral("U"), QStringLiteral("2018"));
        } else if (job == QLatin1String("export") || job == QLatin1String("backup")
                   || job == QLatin1String("codeexport")) {
            // An exchange file of another day, which the job replaces.
            r.target = root + QStringLiteral("/目标.mdb");
            test::writeFile(r.target, test::fileBytes(blankExchangeDbPath()));
            test::addFullProject(r.target, QStringLiteral("旧项目"), QStringLiteral("U"), QStringLiteral("2000"));
            r.held = r.target;
        } else if (job == QLatin1String("historyexport")) {
            // A second project, ticked in the earlier-years list.
            r.held = historyDbPath();
            r.target = root + QStringLiteral("/历年导出.mdb");
            test::addFullProject(historyDbPath(), QStringLiteral("Q1"), QStringLiteral("U"), QStringLiteral("2018"));
            db::Connection(historyDbPath()).exec(QStringLiteral("UPDATE JCSJB SET DC_BJ = 1 WHERE MC_XMZ = 'Q1'"));
        }
        db::forgetCheckedFiles();
        r.before = contentOf(root);
        m_runs.push_back(std::move(r));
        return m_runs.back();
    }

    // The current-year file of a window folder, with two projects.
    static Run windowRun()
    {
        for (const char *name : {"P1", "Q1"})
            test::insertProject(currentYearDbPath(), QString::fromLatin1(name), QStringLiteral("U"));
        db::forgetCheckedFiles();
        Run r;
        r.held = currentYearDbPath();
        return r;
    }

    // The main window with the run's projects listed, shown and drawn, the
    // first highlighted; null when it is not drawn.
    static frm_zhu *shownMainWindow()
    {
        frm_zhu *w = mainWindow();
        w->Form_Load();
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        w->ListView1->selectRow(0);
        return w;
    }

    // Runs every job side by side, each in a process and a folder of its
    // own, while its holder holds: a short hold ends by itself 1 s later,
    // while the job waits, a long one once the job has given up; either
    // with work, then committed or rolled back. Every holder has ended after.
    void runWhileHeld(bool beyondTheWait, const QByteArray &work = {}, bool commit = false)
    {
        for (Run &r : m_runs) {
            if (!beyondTheWait)
                endHolder(r, ".shell sleep 1\n" + work, commit);
            startJob(r);
        }
        for (Run &r : m_runs) {
            QVERIFY2(r.process->waitForFinished(kWaitMs), qPrintable(r.job));
            if (beyondTheWait)
                endHolder(r, work, commit);
        }
        for (Run &r : m_runs)
            QVERIFY2(r.holder->waitForFinished(kWaitMs), qPrintable(r.job));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("the sqlite3 shell is not installed");
    }
    void cleanup()
    {
        m_runs.clear();
        ui::testing::setWhileShown({});
    }

    void everyWritingJobWaitsForAnotherProgramsLock_data()
    {
        QTest::addColumn<bool>("withWrite");
        QTest::addColumn<bool>("beyondTheWait");
        // Without a write the other program holds the lock alone: the job's
        // transaction, which may read the file first, waits for it. With a
        // write its journal lies beside the file too: the job's open waits.
        QTest::newRow("held 1 s") << false << false;
        QTest::newRow("held 1 s with a write") << true << false;
        QTest::newRow("held beyond the wait") << false << true;
        QTest::newRow("held beyond the wait with a write") << true << true;
    }
    void everyWritingJobWaitsForAnotherProgramsLock()
    {
        QFETCH(bool, withWrite);
        QFETCH(bool, beyondTheWait);
        // The jobs run side by side, each in a process and a folder of its own.
        for (const char *job : {"number", "import", "save", "delete", "archive", "award", "dataexport", "loadyear",
                                "codeimport"})
            addRun(QString::fromLatin1(job));
        for (Run &r : m_runs)
            QVERIFY2(startHolder(r, withWrite), qPrintable(r.job));
        runWhileHeld(beyondTheWait);
        if (QTest::currentTestFailed())
            return;
        for (Run &r : m_runs) {
            const QStringList told = toldLines(r);
            const QString why = r.job + QLatin1Char('\n') + told.join(QLatin1Char('\n'));
            const QStringList held = told.filter(QStringLiteral("正被其他程序使用"));
            const QMap<QString, QByteArray> after = contentOf(r.folder->root());
            if (!beyondTheWait) {
                // Done, and the held file holds its work.
                const QString heldFile = QDir(r.folder->root()).relativeFilePath(r.job == QLatin1String("dataexport") ? r.target : r.held);
                QVERIFY2(r.process->exitCode() == 3 && held.isEmpty(), qPrintable(why));
                QVERIFY2(after.value(heldFile) != r.before.value(heldFile), qPrintable(why));
                continue;
            }
            // One message, naming the held file; nothing reported done.
            QVERIFY2(held.size() == 1 && held.first().contains(db::heldText(r.held)), qPrintable(why));
            QVERIFY2(told.filter(QStringLiteral("完成")).isEmpty(), qPrintable(why));
            // Nothing written: every database holds what it held (the
            // staging file too: the import works from the incoming file's
            // copy beside it), no mark left, no file changed, made or left
            // beside another; but the working copies that every run of the
            // award export makes anew before it writes (its copies of the
            // summary template).
            const auto workingCopy = [&](const QString &file) {
                return r.job == QLatin1String("award") && file.startsWith(QStringLiteral("templete/tempqolva/sample_prn"));
            };
            QStringList made;
            for (const QString &file : after.keys())
                if (!r.before.contains(file) && !workingCopy(file))
                    made << file;
            QVERIFY2(made.isEmpty(), qPrintable(why + QLatin1Char('\n') + made.join(QLatin1Char(' '))));
            for (auto it = r.before.constBegin(); it != r.before.constEnd(); ++it)
                QVERIFY2(it.value() == after.value(it.key()) || workingCopy(it.key()), qPrintable(r.job + QLatin1Char(' ') + it.key()));
        }
    }

    // Another program reads a second file that the job writes, in a
    // transaction of its own: the job's commit waits for the reader. A read
    // of 1 s ends and the job does its work; a read beyond the wait ends the
    // job with one message naming the file read, and nothing written.
    void anOpenReadOfASecondFileIsNamed_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("read"); // the file read, in the program folder
        QTest::addColumn<bool>("beyondTheWait");
        const struct {
            const char *job;
            const char *read;
        } cases[] = {
            {"archive", "qolvadata/lssj.mdb"},
            {"award", "NonceData/plomvexdb.mdb"},
            {"codechange", "PEXU/NonceData/CODEdata.mdb"},
            {"codechange", "qolvadata/lssj.mdb"},
            {"codeimport", "qolvadata/lssj.mdb"},
        };
        for (const auto &c : cases)
            for (bool beyond : {false, true})
                QTest::addRow("%s reading %s %s", c.job, c.read, beyond ? "beyond the wait" : "1 s")
                    << QString::fromLatin1(c.job) << QString::fromLatin1(c.read) << beyond;
    }
    void anOpenReadOfASecondFileIsNamed()
    {
        QFETCH(QString, job);
        QFETCH(QString, read);
        QFETCH(bool, beyondTheWait);
        Run &r = addRun(job);
        r.held = paths::resolve(read);
        QVERIFY(QFileInfo::exists(r.held));
        QVERIFY(startShell(r, kRead));
        if (!beyondTheWait)
            endHolder(r, ".shell sleep 1\n");
        startJob(r);
        QVERIFY(r.process->waitForFinished(kWaitMs));
        if (beyondTheWait)
            endHolder(r);
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        const QStringList told = toldLines(r);
        const QString why = r.job + QLatin1Char('\n') + told.join(QLatin1Char('\n'));
        const QStringList held = told.filter(QStringLiteral("正被其他程序使用"));
        const QMap<QString, QByteArray> after = contentOf(r.folder->root());
        if (!beyondTheWait) {
            QVERIFY2(r.process->exitCode() == 3 && held.isEmpty(), qPrintable(why));
            // The file read holds the work (the code library brings what the
            // files held).
            if (job != QLatin1String("codeimport"))
                QVERIFY2(after.value(read) != r.before.value(read), qPrintable(why));
            return;
        }
        QVERIFY2(held.size() == 1 && held.first().contains(db::heldText(r.held)), qPrintable(why));
        QVERIFY2(told.filter(QStringLiteral("完成")).isEmpty(), qPrintable(why));
        for (auto it = r.before.constBegin(); it != r.before.constEnd(); ++it)
            QVERIFY2(it.value() == after.value(it.key())
                         || (job == QLatin1String("award") && it.key().startsWith(QStringLiteral("templete/tempqolva/sample_prn"))),
                     qPrintable(why + QLatin1Char(' ') + it.key()));
    }

    // Duplicates imported while another program holds the write lock of the
    // current year, or of the staging file that the chosen file's copy
    // replaces: held 1 s, the import waits and is done; beyond the wait, one
    // message naming the held file (not the chosen exchange file), and
    // nothing written.
    void duplicatesImportedUnderALock_data()
    {
        QTest::addColumn<bool>("staging");
        QTest::addColumn<bool>("beyondTheWait");
        QTest::newRow("current year held 1 s") << false << false;
        QTest::newRow("current year held beyond the wait") << false << true;
        QTest::newRow("staging file held 1 s") << true << false;
        QTest::newRow("staging file held beyond the wait") << true << true;
    }
    void duplicatesImportedUnderALock()
    {
        QFETCH(bool, staging);
        QFETCH(bool, beyondTheWait);
        Run &r = addRun(QStringLiteral("import"));
        r.held = staging ? stagingDbPath() : currentYearDbPath();
        test::addFullProject(r.target, QStringLiteral("P1"), QStringLiteral("U"), QStringLiteral("当年"));
        r.before = contentOf(r.folder->root());
        const auto closeWindows = qScopeGuard([] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frm_drxm"))
                    w->close();
        });
        ui::testing::clearMessages();
        ui::testing::queueFileName(r.target);
        exchange::runImportCommand(nullptr);
        auto *window = test::topLevel<exchange::frm_drxm>(QStringLiteral("frm_drxm"));
        QVERIFY(window);
        QCOMPARE(window->ListView1->topLevelItemCount(), 1);
        QVERIFY(ui::testing::messages().isEmpty());
        QVERIFY(startHolder(r, false));
        if (!beyondTheWait)
            endHolder(r, ".shell sleep 1\n");
        window->dj_quanx->click();
        window->dr_qd->click();
        if (beyondTheWait)
            endHolder(r);
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        QStringList told;
        for (const ui::testing::Message &m : ui::testing::messages())
            told << m.text;
        QCOMPARE(told.size(), 1);
        const QMap<QString, QByteArray> after = contentOf(r.folder->root());
        const QString current = QDir(r.folder->root()).relativeFilePath(currentYearDbPath());
        if (!beyondTheWait) {
            QCOMPARE(told.first(), QStringLiteral("项目导入完成！  "));
            QVERIFY(after.value(current) != r.before.value(current));
            return;
        }
        QVERIFY2(told.first().contains(db::heldText(r.held)), qPrintable(told.first()));
        QVERIFY(!told.first().contains(QFileInfo(r.target).fileName()));
        // The staging file too: the import works from the chosen file's copy
        // beside it.
        for (auto it = r.before.constBegin(); it != r.before.constEnd(); ++it)
            QVERIFY2(it.value() == after.value(it.key()), qPrintable(it.key()));
    }

    // Another program holds a file exclusively beyond the wait while the code
    // library is exported from the current year, or while a chosen library
    // is judged: one message naming the held file, none that calls a file
    // wrong, and nothing written.
    void codeLibraryJobsNameAFileHeldExclusively_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("export") << false;
        QTest::newRow("import") << true;
    }
    void codeLibraryJobsNameAFileHeldExclusively()
    {
        QFETCH(bool, import);
        Run &r = addRun(QStringLiteral("codeimport"));
        if (!import) {
            r.held = currentYearDbPath();
            QFile::remove(r.target);
            r.before = contentOf(r.folder->root());
        } else {
            r.held = r.target;
        }
        QVERIFY(startShell(r, "BEGIN EXCLUSIVE;"));
        ui::testing::clearMessages();
        ui::testing::queueFileName(r.target);
        if (import) {
            ui::testing::setNextAnswer(ui::Answer::Yes);
            admin::importCodeLibraryCommand(nullptr);
        } else {
            admin::exportCodeLibraryCommand(nullptr);
        }
        endHolder(r);
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        QStringList told;
        for (const ui::testing::Message &m : ui::testing::messages())
            told << m.text;
        QCOMPARE(told.size(), import ? 2 : 1); // the import's question first
        QVERIFY2(told.last().contains(db::heldText(r.held)), qPrintable(told.last()));
        QCOMPARE(contentOf(r.folder->root()), r.before);
    }

    // Every job that replaces a database file as a whole, while another
    // program reads the file (and then writes it) or writes it: a short hold
    // is waited for, the other program's commit lands, and the new file
    // takes its place; a hold longer than the wait ends the job with one
    // message naming the file, the other program's commit lands in the
    // file, which stays, and nothing else is written.
    void everyReplacementWaitsForAnotherProgram_data()
    {
        QTest::addColumn<bool>("writer");
        QTest::addColumn<bool>("beyondTheWait");
        QTest::newRow("read 1 s") << false << false;
        QTest::newRow("written 1 s") << true << false;
        QTest::newRow("read beyond the wait") << false << true;
        QTest::newRow("written beyond the wait") << true << true;
    }
    void everyReplacementWaitsForAnotherProgram()
    {
        QFETCH(bool, writer);
        QFETCH(bool, beyondTheWait);
        // The job, and the file another program holds: the current year
        // (initialised, or made of one year of a file of several), the
        // history database (restored), the staging copy, the chosen target.
        const QList<QPair<const char *, const char *>> jobs = {
            {"initialise", "current"}, {"importyear", "current"}, {"importyear", "staging"},
            {"restore", "history"},    {"restore", "staging"},    {"import", "staging"},    {"loadyear", "staging"},
            {"dataexport", "target"},  {"export", "target"},      {"backup", "target"},
            {"codeexport", "target"}};
        for (const auto &[job, held] : jobs) {
            Run &r = addRun(QString::fromLatin1(job));
            if (r.job == QLatin1String("dataexport")) {
                test::writeFile(r.target, test::fileBytes(blankExchangeDbPath()));
                test::addFullProject(r.target, QStringLiteral("旧项目"), QStringLiteral("U"), QStringLiteral("2000"));
                r.before = contentOf(r.folder->root());
            }
            const QString role = QString::fromLatin1(held);
            r.held = role == QLatin1String("current")   ? currentYearDbPath()
                     : role == QLatin1String("history") ? historyDbPath()
                     : role == QLatin1String("staging") ? stagingDbPath()
                                                        : r.target;
            r.job += QLatin1Char(' ') + role;
        }
        for (Run &r : m_runs)
            QVERIFY2(startShell(r, writer ? kWrite : kRead), qPrintable(r.job));
        // A reader writes once it has read: its write goes into the file it
        // read, which must still be there.
        const QByteArray work = writer ? QByteArray() : QByteArray("CREATE TABLE contention_holder (x);\n");
        runWhileHeld(beyondTheWait, work, true);
        if (QTest::currentTestFailed())
            return;
        for (Run &r : m_runs) {
            // The other program's work went as it asked: no error.
            const QByteArray holderSaid = r.holder->readAll();
            QVERIFY2(!holderSaid.contains("rror"), qPrintable(r.job + QLatin1Char('\n') + QString::fromUtf8(holderSaid)));
            const QStringList told = toldLines(r);
            const QString why = r.job + QLatin1Char('\n') + told.join(QLatin1Char('\n'));
            const QStringList held = told.filter(QStringLiteral("正被其他程序使用"));
            // The year's import, which runs without its window, ends with
            // its failure (4).
            QVERIFY2(r.process->exitCode() == 3 || (beyondTheWait && r.process->exitCode() == 4), qPrintable(why));
            const QString heldFile = QDir(r.folder->root()).relativeFilePath(r.held);
            const QMap<QString, QByteArray> after = contentOf(r.folder->root());
            if (!beyondTheWait) {
                // Done: the held file is the new one.
                QVERIFY2(held.isEmpty() && told.filter(QStringLiteral("错误")).isEmpty(), qPrintable(why));
                QVERIFY2(after.value(heldFile) != r.before.value(heldFile), qPrintable(why));
                QVERIFY2(!after.value(heldFile).contains("contention_holder"), qPrintable(why));
                continue;
            }
            QVERIFY2(held.size() == 1 && held.first().contains(db::heldText(r.held)), qPrintable(why));
            QVERIFY2(told.filter(QStringLiteral("完成")).isEmpty() && told.filter(QStringLiteral("成功")).isEmpty(),
                     qPrintable(why));
            // The held file stays, with the other program's work in it;
            // nothing else changed, nothing made or left beside a file.
            QVERIFY2(after.value(heldFile).contains("contention_holder"), qPrintable(why));
            QStringList lines = QString::fromUtf8(after.value(heldFile)).split(QLatin1Char('\n'));
            lines.removeIf([](const QString &l) { return l.contains(QStringLiteral("contention_holder")); });
            QVERIFY2(lines.join(QLatin1Char('\n')).toUtf8() == r.before.value(heldFile), qPrintable(why));
            QStringList changed;
            for (auto it = after.constBegin(); it != after.constEnd(); ++it)
                if (it.key() != heldFile && r.before.value(it.key()) != it.value())
                    changed << it.key();
            for (const QString &file : r.before.keys())
                if (!after.contains(file))
                    changed << file;
            QVERIFY2(changed.isEmpty(), qPrintable(why + QLatin1Char('\n') + changed.join(QLatin1Char(' '))));
        }
    }

    // Another program takes the current year's write lock while the
    // exchange export asks its question, after the marks were set, and keeps
    // it beyond one wait: the export tells one failure naming the file,
    // leaves the target as it was, and its marks go once the lock does
    // (the export has returned by then: it waits for nothing after its
    // failure).
    void exportWhoseMarksCannotGoAtOnceTellsOneFailure()
    {
        Run &r = addRun(QStringLiteral("dataexport"));
        bool taken = false;
        ui::testing::setWhileShown([&](const ui::testing::Message &m) {
            if (taken || !m.text.startsWith(QStringLiteral("确定要导出")))
                return;
            taken = true;
            QVERIFY(startHolder(r, false));
            // Longer than one wait, shorter than two.
            endHolder(r, ".shell sleep 8\n");
        });
        const auto stop = qScopeGuard([] { ui::testing::setWhileShown({}); });
        ui::testing::clearMessages();
        ui::testing::setNextAnswer(ui::Answer::Yes);
        ui::testing::setNextAnswer(ui::Answer::Yes);
        ui::testing::queueFileName(r.target);
        bool incomplete = false;
        exchange::runExchangeExport(currentYearDbPath(), exchange::ExportCommand::Menu,
                                    {{QStringLiteral("P1"), QStringLiteral("U")}, {QStringLiteral("Q1"), QStringLiteral("U")}},
                                    false, incomplete);
        QVERIFY(taken);
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        QStringList told;
        for (const ui::testing::Message &m : ui::testing::messages())
            told << m.text;
        QCOMPARE(told.filter(QStringLiteral("正被其他程序使用")).size(), 1);
        QVERIFY(told.last().contains(db::heldText(currentYearDbPath())));
        QVERIFY2(told.filter(QStringLiteral("完成")).isEmpty(), qPrintable(told.join(QLatin1Char('\n'))));
        QCOMPARE(test::fileBytes(r.target), QByteArray("the file the export replaces"));
        // Gone without a second wait, once the lock has.
        QTRY_COMPARE_WITH_TIMEOUT(contentOf(r.folder->root()), r.before, kWaitMs);
    }

    // The main window's delete waits for another program that holds the
    // current year's write lock (a statement's wait; with the other
    // program's journal beside the file, the open's). Asked from outside
    // all along, the window answers at once and is drawn anew; the busy
    // cursor shows within 1 s and goes after; a timer and a socket notifier
    // due meanwhile go off only once the job is over. A hold of 1 s is
    // waited out and the project deleted; one of 8 s ends the job with one
    // message naming the file, the project kept.
    void windowAnswersWhileItWaitsForALock_data()
    {
        QTest::addColumn<bool>("withWrite");
        QTest::addColumn<int>("holdSeconds");
        QTest::newRow("statement, held 1 s") << false << 1;
        QTest::newRow("statement, held 8 s") << false << 8;
        QTest::newRow("open beside a journal, held 8 s") << true << 8;
    }
    void windowAnswersWhileItWaitsForALock()
    {
        QFETCH(bool, withWrite);
        QFETCH(int, holdSeconds);
        test::WindowFolder windows;
        Run r = windowRun();
        frm_zhu *w = mainWindow();
        w->Form_Load();
        w->show();
        QCOMPARE(w->ListView1->count(), 2);
        w->ListView1->selectRow(0);
        const int before = test::countRows(currentYearDbPath(), QStringLiteral("SELECT * FROM JCSJB"));

        QElapsedTimer clock;
        clock.start();
        bool inJob = false;
        qint64 timerAt = -1;
        qint64 notifierAt = -1;
        bool startedInJob = false;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [&] {
            timerAt = clock.elapsed();
            startedInJob = startedInJob || inJob;
        });
        int pipe[2];
        QVERIFY(::pipe(pipe) == 0);
        const auto closePipe = qScopeGuard([&pipe] {
            ::close(pipe[0]);
            ::close(pipe[1]);
        });
        QSocketNotifier notifier(pipe[0], QSocketNotifier::Read);
        connect(&notifier, &QSocketNotifier::activated, this, [&] {
            notifier.setEnabled(false);
            notifierAt = clock.elapsed();
            startedInJob = startedInJob || inJob;
        });

        QVERIFY(startHolder(r, withWrite));
        endHolder(r, QStringLiteral(".shell sleep %1\n").arg(holdSeconds).toUtf8());
        Asker asker(clock, w->ListView1->viewport());
        asker.start();
        ui::testing::clearMessages();
        ui::testing::setNextAnswer(ui::Answer::Yes);
        inJob = true;
        const qint64 jobStart = clock.elapsed();
        timer.start(300);
        QVERIFY(::write(pipe[1], "x", 1) == 1);
        w->findChild<QPushButton *>(QStringLiteral("dj_sccmd"))->click();
        const qint64 jobEnd = clock.elapsed();
        inJob = false;
        asker.stop();
        QVERIFY(r.holder->waitForFinished(kWaitMs));

        const QList<Asker::Answer> answers = asker.answers();
        qint64 firstBusy = -1;
        qint64 longest = 0;
        int during = 0;
        for (const Asker::Answer &a : answers) {
            if (a.at < jobStart || a.at > jobEnd)
                continue;
            ++during;
            longest = std::max(longest, a.took);
            if (a.busy && firstBusy < 0)
                firstBusy = a.at;
            // Once shown, the busy cursor stays while the job waits.
            if (firstBusy >= 0 && a.at < jobEnd - 300)
                QVERIFY2(a.busy, qPrintable(QString::number(a.at - jobStart)));
        }
        QVERIFY2(firstBusy >= 0 && firstBusy - jobStart <= 1000, qPrintable(QString::number(firstBusy - jobStart)));
        QVERIFY2(during >= 10, qPrintable(QString::number(during)));
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        int drawn = 0;
        for (qint64 at : asker.paints())
            drawn += at > firstBusy && at < jobEnd ? 1 : 0;
        QVERIFY(drawn > 0);
        // What was due meanwhile goes off afterwards; the cursor is back.
        QTRY_VERIFY_WITH_TIMEOUT(timerAt >= 0 && notifierAt >= 0, kWaitMs);
        QVERIFY(!startedInJob);
        QVERIFY(timerAt >= jobEnd && notifierAt >= jobEnd);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::overrideCursor() == nullptr, kWaitMs);

        const QStringList told = test::messageTexts();
        const int after = test::countRows(currentYearDbPath(), QStringLiteral("SELECT * FROM JCSJB"));
        if (holdSeconds * 1000 < db::kLockWaitMs) {
            QVERIFY2(told.filter(QStringLiteral("正被其他程序使用")).isEmpty(), qPrintable(told.join(QLatin1Char('\n'))));
            QCOMPARE(after, before - 1);
        } else {
            const QStringList held = told.filter(QStringLiteral("正被其他程序使用"));
            QVERIFY2(held.size() == 1 && held.first().contains(db::heldText(currentYearDbPath())),
                     qPrintable(told.join(QLatin1Char('\n'))));
            QCOMPARE(after, before);
        }
    }

    // The user acts while the main window's delete waits for another
    // program's lock, held beyond the wait: clicks 删除, types into a field
    // of another window, or asks to close the main window. None of it is
    // acted on, while the job waits or after it: one question, one message
    // naming the file, the window open; the window is drawn meanwhile. Once
    // the job is over, the same input works again (queued behind whatever
    // was left, it shows that nothing was).
    void inputMadeWhileItWaitsIsDropped_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("click on 删除") << QStringLiteral("click");
        QTest::newRow("keys typed into a field") << QStringLiteral("keys");
        QTest::newRow("close request to the main window") << QStringLiteral("close");
    }
    void inputMadeWhileItWaitsIsDropped()
    {
        QFETCH(QString, input);
        test::WindowFolder windows;
        Run r = windowRun();
        frm_zhu *w = shownMainWindow();
        QVERIFY(w);
        auto *remove = w->findChild<QPushButton *>(QStringLiteral("dj_sccmd"));
        QLineEdit field;
        field.show();
        field.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&field));

        QElapsedTimer clock;
        clock.start();
        QVERIFY(startHolder(r, false));
        endHolder(r, ".shell sleep 8\n");
        Asker asker(clock, w->ListView1->viewport());
        qint64 madeAt = -1;
        asker.whenBusy([&] {
            madeAt = clock.elapsed();
            if (input == QLatin1String("click"))
                test::queueClick(remove);
            else if (input == QLatin1String("keys"))
                test::queueTyping(&field, QStringLiteral("ab"));
            else
                test::queueCloseRequest(w);
        });
        ui::testing::clearMessages();
        ui::testing::setNextAnswer(ui::Answer::Yes);
        asker.start();
        remove->click();
        const qint64 jobEnd = clock.elapsed();
        asker.stop();
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        QVERIFY(madeAt >= 0);
        int drawn = 0;
        for (qint64 at : asker.paints())
            drawn += at > madeAt && at < jobEnd ? 1 : 0;
        QVERIFY(drawn > 0);
        const QString question = QStringLiteral("确定要删除“P1”项目吗");
        const QStringList told = test::messageTexts();
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.first(), question);
        QVERIFY2(told.last().contains(db::heldText(currentYearDbPath())), qPrintable(told.last()));

        // Afterwards: a click on 删除 (answered no), a key, then the field's
        // close box.
        ui::testing::setNextAnswer(ui::Answer::No);
        test::queueClick(remove);
        test::queueTyping(&field, QStringLiteral("c"));
        QTRY_VERIFY_WITH_TIMEOUT(field.text().endsWith(QLatin1Char('c')), kWaitMs);
        QVERIFY(w->isVisible());
        QCOMPARE(field.text(), QStringLiteral("c"));
        QCOMPARE(test::messageTexts(), told + QStringList{question});
        QCOMPARE(test::countRows(currentYearDbPath(), QStringLiteral("SELECT * FROM JCSJB")), 2);
        test::queueCloseRequest(&field);
        QTRY_VERIFY_WITH_TIMEOUT(!field.isVisible(), kWaitMs);
        QVERIFY(w->isVisible());
    }

    // A box that something handled during the wait brings up runs its own
    // loop within the wait: it takes the user's input as any box does (its
    // button, clicked, closes it), and the job goes on afterwards.
    void aBoxBroughtUpWhileItWaitsTakesInput()
    {
        test::WindowFolder windows;
        Run r = windowRun();
        frm_zhu *w = shownMainWindow();
        QVERIFY(w);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(startHolder(r, false));
        endHolder(r, ".shell sleep 1\n");
        Asker asker(clock, w->ListView1->viewport());
        QDialog box;
        auto *ok = new QPushButton(QStringLiteral("确定"), &box);
        connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        int result = -1;
        QSemaphore closed;
        std::thread giveUp;
        asker.whenBusy([&] {
            QMetaObject::invokeMethod(ok, [ok] { test::queueClick(ok); }, Qt::QueuedConnection);
            // A box that takes no input is closed from outside in the end.
            giveUp = std::thread([&] {
                if (!closed.tryAcquire(1, kWaitMs))
                    QMetaObject::invokeMethod(&box, &QDialog::reject, Qt::QueuedConnection);
            });
            result = box.exec();
            closed.release();
        });
        ui::testing::clearMessages();
        ui::testing::setNextAnswer(ui::Answer::Yes);
        asker.start();
        w->findChild<QPushButton *>(QStringLiteral("dj_sccmd"))->click();
        asker.stop();
        if (giveUp.joinable())
            giveUp.join();
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(test::messageTexts(), QStringList{QStringLiteral("确定要删除“P1”项目吗")});
        QCOMPARE(test::countRows(currentYearDbPath(), QStringLiteral("SELECT * FROM JCSJB")), 1);
    }

    // A start while another program holds the current-year file exclusively
    // for 40 s, with its journal beside it: the window comes at once with an
    // empty list, the hold is told once, and the projects are listed once
    // the lock has gone, without a restart.
    void startUnderALongLockListsTheProjectsOnceItGoes()
    {
        test::WindowFolder windows;
        Run r = windowRun();
        QVERIFY(startShell(r, kExclusiveWrite));
        endHolder(r, ".shell sleep 40\n");
        ui::testing::clearMessages();
        bool heldWhenShown = false;
        int listedWhenShown = -1;
        QStringList toldWhenShown;
        int listed = -1;
        QCOMPARE(test::startAndExit([&] {
                     heldWhenShown = r.holder->state() == QProcess::Running;
                     listedWhenShown = mainProjectList()->count();
                     toldWhenShown = test::messageTexts();
                     QTRY_VERIFY_WITH_TIMEOUT(mainProjectList()->count() > 0, 4 * kWaitMs);
                     listed = mainProjectList()->count();
                 }),
                 0);
        QVERIFY(r.holder->state() == QProcess::NotRunning || r.holder->waitForFinished(kWaitMs));
        QVERIFY(heldWhenShown);
        QCOMPARE(listedWhenShown, 0);
        QCOMPARE(toldWhenShown, QStringList());
        QCOMPARE(listed, 2);
        QCOMPARE(test::messageTexts(), QStringList{db::heldText(currentYearDbPath())});
    }

    // A start while another program holds the award program's code database
    // exclusively: the window comes at once, without waiting for it; a hold
    // that lasts as long as a statement waits is told once, naming it, a
    // shorter one not; once the lock has gone the input checks read from it
    // are in force as on a start without the hold: a forbidden key is
    // refused, a refused code choice told.
    void startUnderALockOfTheCodeFileChecksOnceItGoes_data()
    {
        QTest::addColumn<int>("holdSeconds");
        QTest::newRow("held 14 s") << 14;
        QTest::newRow("held 3 s") << 3;
    }
    void startUnderALockOfTheCodeFileChecksOnceItGoes()
    {
        QFETCH(int, holdSeconds);
        test::WindowFolder windows;
        windows.addSiblings();
        {
            db::Connection c(siblingCodeDbPath());
            c.exec(QStringLiteral("INSERT INTO KJCG_CODE_ZD_26 (code_name, Code_Mean) VALUES ('x', '39')"));
            c.exec(QStringLiteral("INSERT INTO CodeLimit (Type, Code, CodeName, Res) VALUES (?,?,?,?)"),
                   {QStringLiteral("主管部门代码"), QStringLiteral("A13"), QStringLiteral("工业和信息化部"),
                    QStringLiteral("该部门不在受理范围内！")});
        }
        Run r = windowRun();
        r.held = siblingCodeDbPath();
        QVERIFY(startShell(r, kExclusiveWrite));
        endHolder(r, QByteArrayLiteral(".shell sleep ") + QByteArray::number(holdSeconds) + '\n');
        ui::testing::clearMessages();
        QElapsedTimer clock;
        qint64 shownAfter = -1;
        bool heldWhenShown = false;
        QStringList toldWhenShown;
        QStringList toldMeanwhile;
        QString typed;
        QStringList refusals;
        int chosen = 0;
        clock.start();
        QCOMPARE(test::startAndExit([&] {
                     shownAfter = clock.elapsed();
                     heldWhenShown = r.holder->state() == QProcess::Running;
                     toldWhenShown = test::messageTexts();
                     QTRY_VERIFY_WITH_TIMEOUT(r.holder->state() == QProcess::NotRunning, 4 * kWaitMs);
                     QTRY_VERIFY(gIllCha.count() > 0 && gCodeLimit.count() > 0);
                     toldMeanwhile = test::messageTexts();
                     ui::testing::clearMessages();
                     project_form::ProjectWindow *w = project_form::frm_tj();
                     QTest::keyClicks(w->Text3, QStringLiteral("a'b"));
                     typed = w->Text3->text();
                     w->Combo11->setCurrentIndex(w->Combo11->findText(QStringLiteral("工业和信息化部")));
                     chosen = w->Combo11->currentIndex();
                     refusals = test::messageTexts();
                     test::closeProjectWindows();
                 }),
                 0);
        QVERIFY2(shownAfter >= 0 && shownAfter < db::kLockWaitMs, qPrintable(QString::number(shownAfter)));
        QVERIFY(heldWhenShown);
        QCOMPARE(toldWhenShown, QStringList());
        if (holdSeconds * 1000 > db::kLockWaitMs)
            QCOMPARE(toldMeanwhile, QStringList{db::heldText(siblingCodeDbPath())});
        else
            QCOMPARE(toldMeanwhile, QStringList());
        QCOMPARE(typed, QStringLiteral("ab"));
        QCOMPARE(chosen, -1);
        QCOMPARE(refusals, (QStringList{kIllegalCharText, QStringLiteral("该部门不在受理范围内！")}));
    }

    // The quick check beside the first list, when another program takes the
    // file exclusively before it reads: it waits as long as any statement,
    // then gives no verdict (the file is not damaged, and nothing is told).
    // Once the lock has gone the next write checks the file itself and
    // succeeds.
    void backgroundCheckUnderALockTellsNothing()
    {
        test::WindowFolder windows;
        Run r = windowRun();
        test::CheckWatch watch(true);
        db::forgetCheckedFiles();
        ui::testing::clearMessages();
        db::Connection(currentYearDbPath(), db::OpenFlags::ReadOnly | db::OpenFlags::BesideCheck);
        QVERIFY(startShell(r, kExclusiveWrite));
        watch.hold(false);
        QTRY_VERIFY_WITH_TIMEOUT(watch.settled(), kWaitMs);
        QCoreApplication::processEvents();
        endHolder(r);
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        QCOMPARE(test::messageTexts(), QStringList());
        db::Connection(currentYearDbPath()).exec(QStringLiteral("UPDATE JCSJB SET CG_LX = ? WHERE MC_XMZ = ?"),
                                                 {QStringLiteral("软科学"), QStringLiteral("P1")});
        QCOMPARE(test::countRows(currentYearDbPath(), QStringLiteral("SELECT * FROM JCSJB WHERE CG_LX = ?"),
                                 {QStringLiteral("软科学")}),
                 1);
        QCOMPARE(test::messageTexts(), QStringList());
    }

    // Another program takes the write lock of the file a job has written
    // while the job's box tells its outcome (done, or a project that lacks a
    // field), and keeps it until the job has returned: the job wrote all
    // before it told, its marks went with its work, and nothing more is
    // written or told.
    void lockTakenWhileTheOutcomeShows_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("outcome"); // the box's title or the start of its text
        QTest::newRow("历年数据查重 ▸ 导出 done") << QStringLiteral("historyexport") << QStringLiteral("导出完成！    ");
        QTest::newRow("award export done") << QStringLiteral("award") << QStringLiteral("导出完成");
        QTest::newRow("数据导出 of an incomplete project") << QStringLiteral("dataexport") << QStringLiteral("项目“P1”数据不完整");
    }
    void lockTakenWhileTheOutcomeShows()
    {
        QFETCH(QString, job);
        QFETCH(QString, outcome);
        Run &r = addRun(job);
        r.held = job == QLatin1String("historyexport") ? historyDbPath() : currentYearDbPath();
        if (job == QLatin1String("dataexport"))
            db::Connection(r.held).exec(QStringLiteral("UPDATE JCSJB SET DH_DW = NULL WHERE MC_XMZ = 'P1'"));
        bool taken = false;
        ui::testing::setWhileShown([&](const ui::testing::Message &m) {
            if (taken || (!m.text.startsWith(outcome) && m.title != outcome))
                return;
            taken = true;
            QVERIFY(startHolder(r, false));
        });
        const auto stop = qScopeGuard([] { ui::testing::setWhileShown({}); });
        ui::testing::clearMessages();
        if (job == QLatin1String("award")) {
            exportToTheAwardDatabases();
        } else if (job == QLatin1String("dataexport")) {
            bool incomplete = false;
            exchange::runExchangeExport(currentYearDbPath(), exchange::ExportCommand::Menu,
                                        {{QStringLiteral("P1"), QStringLiteral("U")}}, false, incomplete);
        } else {
            exportFromTheEarlierYearsList(r);
        }
        QVERIFY(taken);
        endHolder(r);
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        QVERIFY2(ui::testing::messages().size() == 1, qPrintable(toldTexts().join(QLatin1Char('\n'))));
        QCOMPARE(marksIn(r.held), 0);
        if (job == QLatin1String("award")) {
            QCOMPARE(test::countRows(r.held, QStringLiteral("SELECT 1 FROM JCSJB WHERE SB_BJ <> 0")), 2);
        } else if (job == QLatin1String("historyexport")) {
            QCOMPARE(test::countRows(r.target, QStringLiteral("SELECT 1 FROM JCSJB")), 2);
            QCOMPARE(test::countRows(r.target, QStringLiteral("SELECT 1 FROM XMJJ")), 1);
        } else {
            QCOMPARE(test::fileBytes(r.target), QByteArray("the file the export replaces"));
        }
    }

    // Another program takes the write lock of the current year while a
    // job's success box shows, and adds a project (or a code) before it
    // commits, once the job has returned: the job told its one outcome and
    // returns within 1 s of the box, telling nothing more, and the list it
    // shows is read once the lock has gone, with what the other program
    // added.
    void lockAfterASuccessOnlyDelaysTheList_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("outcome"); // the box's title or the start of its text
        // The other program's work under way, its journal beside the file:
        // its write lock, or every reader kept out too.
        QTest::addColumn<QByteArray>("hold");
        // The user chooses another type in the filter as soon as the file
        // is free: the list shows what was chosen last.
        QTest::addColumn<bool>("refiltered");
        for (const auto &[how, hold] : {std::pair{"write lock", kWrite}, std::pair{"exclusive", kExclusiveWrite}}) {
            QTest::addRow("本年度项目归档, %s", how) << QStringLiteral("archive") << QStringLiteral("2022年数据归档完成！")
                                                  << QByteArray(hold) << false;
            QTest::addRow("导出到国防奖申报数据库, %s", how) << QStringLiteral("award") << QStringLiteral("导出完成")
                                                          << QByteArray(hold) << false;
            QTest::addRow("代码维护 添加, %s", how) << QStringLiteral("codeadd") << QStringLiteral("添加成功！")
                                                 << QByteArray(hold) << false;
            QTest::addRow("代码维护 修改, %s", how) << QStringLiteral("codemodify") << QStringLiteral("修改成功")
                                                 << QByteArray(hold) << false;
        }
        QTest::addRow("本年度项目归档, exclusive, another type chosen once the file is free")
            << QStringLiteral("archive") << QStringLiteral("2022年数据归档完成！") << QByteArray(kExclusiveWrite) << true;
        QTest::addRow("导出到国防奖申报数据库, exclusive, another type chosen once the file is free")
            << QStringLiteral("award") << QStringLiteral("导出完成") << QByteArray(kExclusiveWrite) << true;
    }
    void lockAfterASuccessOnlyDelaysTheList()
    {
        QFETCH(QString, job);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, hold);
        QFETCH(bool, refiltered);
        Run &r = addRun(job);
        r.held = currentYearDbPath();
        const bool codes = job.startsWith(QLatin1String("code"));
        const QString codeTable = admin::maintainedTables().at(0).table;
        QElapsedTimer clock;
        clock.start();
        qint64 answered = -1;
        ui::testing::setWhileShown([&](const ui::testing::Message &m) {
            if (answered >= 0 || (!m.text.startsWith(outcome) && m.title != outcome))
                return;
            QVERIFY(startShell(r, hold) && QFileInfo::exists(r.held + QStringLiteral("-journal")));
            answered = clock.elapsed();
        });
        const auto stop = qScopeGuard([&r] {
            ui::testing::setWhileShown({});
            endHolderLeft(r);
        });
        frm_zhu *w = mainWindow();
        const auto gone = qScopeGuard([] {
            if (QWidget *archive = exchange::archiveWindow())
                delete archive;
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->objectName().startsWith(QLatin1String("frm_dm")))
                    delete t;
            delete mainWindow();
        });
        w->Form_Load();
        QCOMPARE(w->ListView1->count(), 2);
        admin::frm_dmwh *codeWindow = nullptr;
        if (codes) {
            codeWindow = admin::openCodeMaintenance(w);
            codeWindow->List1->setCurrentRow(0);
            QVERIFY(codeWindow->ListView1->topLevelItemCount() > 0);
        }
        ui::testing::clearMessages();
        if (job == QLatin1String("archive")) {
            w->findChild<QAction *>(QStringLiteral("dj_sjgd"))->trigger();
            exchange::frm_gdnd *archive = exchange::archiveWindow();
            QVERIFY(archive);
            archive->CmbDate->setCurrentText(QStringLiteral("2022"));
            archive->Command1->click();
        } else if (job == QLatin1String("award")) {
            w->ListView1->selectAllRows();
            w->findChild<QAction *>(QStringLiteral("dj_dcdsb"))->trigger();
        } else if (job == QLatin1String("codeadd")) {
            codeWindow->cmmtj->click();
            auto *add = test::topLevel<admin::frm_dmtj>(QStringLiteral("frm_dmtj"));
            QVERIFY(add);
            add->txtCode->setText(QStringLiteral("Z8"));
            add->txtCon->setText(QStringLiteral("新加的内容"));
            add->Command1->click();
        } else {
            QTreeWidgetItem *first = codeWindow->ListView1->topLevelItem(0);
            codeWindow->ListView1->setCurrentItem(first);
            first->setSelected(true);
            emit codeWindow->ListView1->itemDoubleClicked(first, 0);
            auto *modify = test::topLevel<admin::frm_dmxg>(QStringLiteral("frm_dmxg"));
            QVERIFY(modify);
            modify->txtCon->setText(QStringLiteral("改过的内容"));
            modify->Command1->click();
        }
        const qint64 returned = clock.elapsed();
        QVERIFY2(answered >= 0, qPrintable(toldTexts().join(QLatin1Char('\n'))));
        QVERIFY2(returned - answered < 1000, qPrintable(QString::number(returned - answered)));
        const QStringList told = toldOutcomes();
        QVERIFY2(told.size() == 1, qPrintable(told.join(QLatin1Char('\n'))));
        // Meanwhile the code list shows the entries it had.
        if (codes)
            QVERIFY(codeWindow->ListView1->topLevelItemCount() > 0);
        // The other program adds its own before it lets go.
        endHolder(r,
                  codes ? QStringLiteral("INSERT INTO %1 (code, exp) VALUES ('Z9', '别的程序加的');\n").arg(codeTable).toUtf8()
                        : QByteArray("INSERT INTO JCSJB SELECT * FROM JCSJB WHERE MC_XMZ = 'P1';\n"
                                     "UPDATE JCSJB SET MC_XMZ = 'R1' WHERE rowid = last_insert_rowid();\n"),
                  true);
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        if (refiltered) {
            // Before the list left for later is read: no event has been
            // handled since the other program ended.
            w->Combo1->setCurrentText(QStringLiteral("基础理论"));
            w->Combo1_Click();
            QCOMPARE(w->ListView1->count(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(w->ListView1->findChildren<QTimer *>(QStringLiteral("onceFree:list")).isEmpty(), kWaitMs);
            QCOMPARE(w->ListView1->count(), 0);
            QCOMPARE(w->Label4->text(), QStringLiteral("0"));
        } else if (codes) {
            const auto listed = [codeWindow] {
                QStringList out;
                for (int i = 0; i < codeWindow->ListView1->topLevelItemCount(); ++i)
                    out << codeWindow->ListView1->topLevelItem(i)->text(0) + QLatin1Char(' ')
                               + codeWindow->ListView1->topLevelItem(i)->text(1);
                return out;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(listed().contains(QStringLiteral("Z9 别的程序加的")), qPrintable(listed().join(QLatin1Char(','))), kWaitMs);
            if (job == QLatin1String("codeadd"))
                QVERIFY(listed().contains(QStringLiteral("Z8 新加的内容")));
            else
                QVERIFY(listed().filter(QStringLiteral("改过的内容")).size() == 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(w->ListView1->count(), 3, kWaitMs);
            QCOMPARE(w->Label4->text(), QStringLiteral("3"));
            for (int row = 0; row < w->ListView1->count(); ++row)
                QVERIFY(!w->ListView1->listModel()->rows().checked(row));
        }
        QCOMPARE(toldOutcomes(), told);
    }

    // Another program reads (or writes) the file whose write ends a job,
    // from before that write until after the job has returned: the job
    // tells one failure naming the file and returns within 1 s of it, with
    // no second wait for its marks; they go once the file is free.
    void failureUnderAnotherProgramsHoldTellsOneOutcome_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QByteArray>("hold");
        for (const auto &[how, hold] : {std::pair{"read", QByteArray(kRead)}, std::pair{"written", QByteArray("BEGIN IMMEDIATE;")}}) {
            QTest::addRow("数据导出, %s", how) << QStringLiteral("dataexport") << hold;
            QTest::addRow("历年数据查重 ▸ 导出, %s", how) << QStringLiteral("historyexport") << hold;
            QTest::addRow("导出到国防奖申报数据库, %s", how) << QStringLiteral("award") << hold;
        }
    }
    void failureUnderAnotherProgramsHoldTellsOneOutcome()
    {
        QFETCH(QString, job);
        QFETCH(QByteArray, hold);
        Run &r = addRun(job);
        r.held = job == QLatin1String("historyexport") ? historyDbPath() : currentYearDbPath();
        QElapsedTimer clock;
        clock.start();
        bool taken = false;
        const auto take = [&] {
            if (taken)
                return;
            taken = true;
            QVERIFY(startShell(r, hold));
        };
        qint64 answered = -1;
        ui::testing::setWhileShown([&](const ui::testing::Message &m) {
            if (job == QLatin1String("dataexport") && m.text.startsWith(QStringLiteral("确定要导出")))
                take();
            if (m.icon == ui::Icon::Critical && answered < 0)
                answered = clock.elapsed();
        });
        const auto stop = qScopeGuard([&r] {
            ui::testing::setWhileShown({});
            endHolderLeft(r);
        });
        ui::testing::clearMessages();
        if (job == QLatin1String("dataexport")) {
            ui::testing::setNextAnswer(ui::Answer::Yes);
            ui::testing::setNextAnswer(ui::Answer::Yes);
            ui::testing::queueFileName(r.target);
            bool incomplete = false;
            exchange::runExchangeExport(currentYearDbPath(), exchange::ExportCommand::Menu,
                                        {{QStringLiteral("P1"), QStringLiteral("U")}, {QStringLiteral("Q1"), QStringLiteral("U")}},
                                        false, incomplete);
        }
        qint64 returned = -1;
        // The hold goes once the job has returned.
        const auto returnedWhileHeld = [&] {
            returned = clock.elapsed();
            QVERIFY(r.holder && r.holder->state() != QProcess::NotRunning);
            endHolder(r);
            QVERIFY(r.holder->waitForFinished(kWaitMs));
        };
        if (job == QLatin1String("historyexport")) {
            exportFromTheEarlierYearsList(r, take, [&](frm_lsll &list) {
                returnedWhileHeld();
                const auto ticked = [&list] {
                    int n = 0;
                    for (int row = 0; row < list.ListView1->count(); ++row)
                        n += list.ListView1->listModel()->rows().checked(row) ? 1 : 0;
                    return n;
                };
                QTRY_COMPARE_WITH_TIMEOUT(ticked(), 0, kWaitMs);
            });
        } else if (job == QLatin1String("award")) {
            exportToTheAwardDatabases([&](const QString &text) {
                if (text.startsWith(QStringLiteral("正在导出项目  ")))
                    take();
            });
        }
        if (returned < 0)
            returnedWhileHeld();
        QVERIFY(taken);
        QVERIFY2(answered >= 0, qPrintable(toldTexts().join(QLatin1Char('\n'))));
        QVERIFY2(returned - answered < 1000, qPrintable(QString::number(returned - answered)));
        const QStringList told = toldOutcomes();
        QVERIFY2(told.size() == 1 && told.first().contains(db::heldText(r.held)), qPrintable(told.join(QLatin1Char('\n'))));
        QTRY_COMPARE_WITH_TIMEOUT(marksIn(r.held), 0, kWaitMs);
        if (!r.target.isEmpty() && job == QLatin1String("dataexport"))
            QCOMPARE(test::fileBytes(r.target), QByteArray("the file the export replaces"));
        QCOMPARE(toldOutcomes(), told);
    }

    // Another program holds the file a job writes from before the job
    // writes until after it has given up: one message, naming the file,
    // and nothing written anywhere (no mark left, no number, no target);
    // the marks of the numbering live only in its own transaction.
    void jobUnderALongLockTellsOneFailure_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<bool>("withWrite"); // the other program's journal lies beside the file
        for (bool withWrite : {false, true}) {
            const char *how = withWrite ? ", with a write" : "";
            QTest::addRow("历年数据查重 ▸ 导出%s", how) << QStringLiteral("historyexport") << withWrite;
            QTest::addRow("生成选中无号项目的登记号%s", how) << QStringLiteral("number") << withWrite;
            QTest::addRow("导出到国防奖申报数据库%s", how) << QStringLiteral("award") << withWrite;
            QTest::addRow("删除%s", how) << QStringLiteral("delete") << withWrite;
            QTest::addRow("本年度项目归档%s", how) << QStringLiteral("archive") << withWrite;
        }
    }
    void jobUnderALongLockTellsOneFailure()
    {
        QFETCH(QString, job);
        QFETCH(bool, withWrite);
        Run &r = addRun(job);
        r.held = job == QLatin1String("historyexport") ? historyDbPath() : currentYearDbPath();
        bool taken = false;
        const auto takeTheLock = [&] {
            taken = startHolder(r, withWrite);
            ui::testing::clearMessages();
        };
        if (job == QLatin1String("number"))
            numberTheChosenProjects(takeTheLock);
        else if (job == QLatin1String("historyexport"))
            exportFromTheEarlierYearsList(r, takeTheLock);
        else
            runFromTheMainWindow(job, takeTheLock);
        QVERIFY(taken);
        endHolder(r);
        QVERIFY(r.holder->waitForFinished(kWaitMs));
        const QStringList told = toldOutcomes();
        QVERIFY2(told.size() == 1 && told.first().contains(db::heldText(r.held)), qPrintable(told.join(QLatin1Char('\n'))));
        QCOMPARE(contentOf(r.folder->root()), r.before);
    }

    // The award export's rows cannot be written while another program holds
    // the current year, taken after the projects were marked: the failure
    // is told at once, without a second wait for the marks (the other
    // program gives its lock back only once the failure is told), and the
    // marks go afterwards; nothing else is written.
    void awardExportTellsItsFailureBeforeItsMarksGo()
    {
        Run &r = addRun(QStringLiteral("award"));
        r.held = currentYearDbPath();
        bool taken = false;
        const auto takeTheLock = [&](const QString &text) {
            if (taken || !text.startsWith(QStringLiteral("正在导出项目  ")))
                return;
            taken = true;
            QVERIFY(startHolder(r, false));
        };
        ui::testing::setWhileShown([&](const ui::testing::Message &m) {
            if (m.icon == ui::Icon::Critical && r.holder && r.holder->state() != QProcess::NotRunning) {
                endHolder(r);
                QVERIFY(r.holder->waitForFinished(kWaitMs));
            }
        });
        const auto stop = qScopeGuard([] { ui::testing::setWhileShown({}); });
        ui::testing::clearMessages();
        exportToTheAwardDatabases(takeTheLock);
        QVERIFY(taken);
        // Given back while the failure was told.
        QVERIFY2(r.holder->state() == QProcess::NotRunning, qPrintable(toldTexts().join(QLatin1Char('\n'))));
        const QStringList told = toldTexts();
        QVERIFY2(told.size() == 1 && told.first().contains(db::heldText(r.held)), qPrintable(told.join(QLatin1Char('\n'))));
        const QMap<QString, QByteArray> after = contentOf(r.folder->root());
        for (const QString &file : {currentYearDbPath(), siblingProjectDbPath(false), siblingProjectDbPath(true)}) {
            const QString key = QDir(r.folder->root()).relativeFilePath(file);
            QVERIFY2(after.value(key) == r.before.value(key), qPrintable(key));
        }
    }
};

QTEST_MAIN(TestContention)
#include "test_contention.moc"

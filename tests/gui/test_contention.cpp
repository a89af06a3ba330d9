// Every writing job while another program (the sqlite3 shell) holds the write
// lock of the file it writes: a short hold is waited for and the job does its
// work; a hold longer than the connection waits ends the job with one message
// naming the held file, and nothing written anywhere.
#include "admin/codelibrary.h"
#include "app/datafiles.h"
#include "exchange/exchangeexport.h"
#include "platform/db/companions.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <vector>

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
    QString stagingCopy;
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

// Starts the sqlite3 shell on the file with a transaction that holds its
// write lock (with a write, its journal lies beside the file); false when it
// does not get the lock.
bool startHolder(Run &r, bool withWrite)
{
    r.holder = std::make_unique<QProcess>();
    r.holder->setProcessChannelMode(QProcess::MergedChannels);
    r.holder->start(QStringLiteral("sqlite3"), {r.held});
    if (!r.holder->waitForStarted(kWaitMs))
        return false;
    QByteArray begin("BEGIN IMMEDIATE;\n");
    if (withWrite)
        begin += "CREATE TABLE contention_holder (x);\n";
    // A program of its own writes at once, where the shell's output waits in
    // its buffer.
    r.holder->write(begin + ".shell echo HELD\n");
    QByteArray out;
    while (!(out += r.holder->readAll()).contains("HELD")) {
        if (!r.holder->waitForReadyRead(kWaitMs))
            return false;
    }
    return withWrite == QFileInfo::exists(r.held + QStringLiteral("-journal"));
}

// The holder gives its lock back (its change rolled back) and ends.
void endHolder(Run &r, const QByteArray &first = {})
{
    r.holder->write(first + "ROLLBACK;\n.quit\n");
    // Written now: nothing else runs this process's writes meanwhile.
    r.holder->waitForBytesWritten(kWaitMs);
    r.holder->closeWriteChannel();
}

// What the job told: the messages it showed, and the failure it ended with.
QStringList toldLines(Run &r)
{
    const QString all = QString::fromUtf8(r.process->readAllStandardOutput() + r.process->readAllStandardError());
    return all.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
        db::Connection(currentYearDbPath()).exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = 'R' || rowid"));
        // No summary: the award export's documents need none.
        db::Connection(currentYearDbPath()).exec(QStringLiteral("UPDATE XMJJ SET JS_SM = NULL"));
        r.held = currentYearDbPath();
        r.stagingCopy = stagingDbPath();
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
        }
        db::forgetCheckedFiles();
        r.before = contentOf(root);
        m_runs.push_back(std::move(r));
        return m_runs.back();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("the sqlite3 shell is not installed");
    }
    void cleanup() { m_runs.clear(); }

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
        for (Run &r : m_runs) {
            // A short hold ends by itself, while the job waits.
            if (!beyondTheWait)
                endHolder(r, ".shell sleep 1\n");
            r.process = std::make_unique<QProcess>();
            QStringList args{r.folder->root(), r.job, QStringLiteral("none"), QStringLiteral("1")};
            if (!r.target.isEmpty())
                args << r.target;
            r.process->start(QStringLiteral(QOLVA_CRASHJOB), args);
        }
        for (Run &r : m_runs) {
            QVERIFY2(r.process->waitForFinished(kWaitMs), qPrintable(r.job));
            // A long hold ends once the job has given up.
            if (beyondTheWait)
                endHolder(r);
        }
        for (Run &r : m_runs) {
            QVERIFY2(r.holder->waitForFinished(kWaitMs), qPrintable(r.job));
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
            // Nothing written: every database holds what it held, no mark
            // left, no file changed, made or left beside another; but the
            // working copies that every run of the job makes anew before it
            // writes (the import's copy of the incoming file, the award
            // export's copies of the summary template).
            const QString staging = QDir(r.folder->root()).relativeFilePath(r.stagingCopy);
            const auto workingCopy = [&](const QString &file) {
                return (r.job == QLatin1String("import") && file == staging)
                       || (r.job == QLatin1String("award") && file.startsWith(QStringLiteral("templete/tempqolva/sample_prn")));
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

    // Another program takes the current year's write lock while the
    // exchange export asks its question, after the marks were set, and keeps
    // it beyond one wait: the export tells one failure naming the file,
    // leaves the target as it was, and its marks go once the lock does.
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
        QCOMPARE(contentOf(r.folder->root()), r.before);
    }
};

QTEST_MAIN(TestContention)
#include "test_contention.moc"

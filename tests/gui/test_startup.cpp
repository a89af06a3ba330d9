// Start-up as a user meets it: the real program, started twice on one
// program folder.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "support/testsupport.h"

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

class TestStartup : public QObject {
    Q_OBJECT

    static QProcess *start(const QString &home, QObject *parent, const QString &runtimeFolder = {})
    {
        auto *p = new QProcess(parent);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!runtimeFolder.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QOLVA_ECHO_MESSAGES"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(QOLVA_BIN), {QStringLiteral("--home"), home});
        return p;
    }

private Q_SLOTS:
    void secondCopyIsRefusedUntilTheFirstDies()
    {
        QTemporaryDir home;
        // Its programs end with the row, passed or not, before their folder goes.
        QObject row;
        QProcess *first = start(home.path(), &row);
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY(QFileInfo::exists(home.path() + QStringLiteral("/qolvadata/QOLVA1.mdb")));
        QTRY_VERIFY(QFileInfo::exists(home.path() + QStringLiteral("/.qolva.lock")));

        QProcess *second = start(home.path(), &row);
        QVERIFY(second->waitForFinished(qolva::test::kEventWaitMs));
        QCOMPARE(second->exitCode(), 1);
        const QString err = QString::fromUtf8(second->readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("MESSAGE 3 信息提示|QOLVA的一个副本正在运行中，请从任务管理器中结束进程后再运行本程序")),
                 qPrintable(err));
        QCOMPARE(first->state(), QProcess::Running);

        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(qolva::test::kEventWaitMs));

        QProcess *third = start(home.path(), &row);
        QVERIFY(third->waitForStarted());
        QVERIFY2(!third->waitForFinished(2000), "a start after a crash must succeed");
        const QString err3 = QString::fromUtf8(third->readAllStandardError());
        QVERIFY2(!err3.contains(QStringLiteral("MESSAGE")), qPrintable(err3));
        third->kill();
        third->waitForFinished(qolva::test::kEventWaitMs);
    }

    void missingCurrentYearDatabaseIsNamedAndNotReplaced()
    {
        QTemporaryDir home;
        // Its programs end with the row, passed or not, before their folder goes.
        QObject row;
        QProcess *first = start(home.path(), &row);
        QTRY_VERIFY(QFileInfo::exists(home.path() + QStringLiteral("/qolvadata/QOLVA1.mdb")));
        first->kill();
        first->waitForFinished(qolva::test::kEventWaitMs);
        QVERIFY(QFile::remove(home.path() + QStringLiteral("/qolvadata/QOLVA1.mdb")));

        QProcess *again = start(home.path(), &row);
        QVERIFY(again->waitForStarted());
        QByteArray err;
        QTRY_VERIFY((err += again->readAllStandardError()).contains("QOLVA1.mdb"));
        QVERIFY(again->state() == QProcess::Running);
        QVERIFY2(!QFileInfo::exists(home.path() + QStringLiteral("/qolvadata/QOLVA1.mdb")),
                 "a missing database is never replaced by a blank one");
        again->kill();
        again->waitForFinished(qolva::test::kEventWaitMs);
    }

    // A program folder that cannot be written is named as such, not taken
    // for a second copy.
    void unwritableProgramFolderIsNamed()
    {
        const QString folder = QStringLiteral("/sys/kernel");
        QFile probe(folder + QStringLiteral("/.qolva-probe"));
        if (!QFileInfo(folder).isDir() || probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("no folder that cannot be written");
        }
        QObject row;
        QProcess *p = start(folder, &row);
        QVERIFY(p->waitForFinished(qolva::test::kEventWaitMs));
        QCOMPARE(p->exitCode(), 1);
        const QString err = QString::fromUtf8(p->readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("MESSAGE 3 信息提示|程序文件夹“/sys/kernel”无法写入")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("副本正在运行")), qPrintable(err));
    }

    // The runtime folder (XDG_RUNTIME_DIR) names a folder still to be made
    // inside another account's folder that everyone may write: the program
    // starts without it and nothing is made there, by the toolkit either.
    void missingRuntimeFolderInAnotherAccountsFolderIsNotMade()
    {
        QTemporaryDir home, above;
        const QString foreign = above.filePath(QStringLiteral("foreign"));
        QVERIFY(QDir().mkpath(foreign));
        QVERIFY(::chmod(QFile::encodeName(foreign).constData(), 0777) == 0);
        // Another owner where the test may give one.
        if (::getuid() == 0)
            QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0);
        const QString runtime = foreign + QStringLiteral("/run");
        QProcess *p = start(home.path(), this, runtime);
        const auto end = qScopeGuard([p] {
            p->kill();
            p->waitForFinished(qolva::test::kEventWaitMs);
        });
        QTRY_VERIFY(QFileInfo::exists(home.path() + QStringLiteral("/.qolva.lock")));
        QCOMPARE(p->state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(runtime));
        QVERIFY(QDir(foreign).isEmpty());
        QVERIFY2(!p->readAllStandardError().contains("MESSAGE"), "the start is not held up");
    }

    // A kill leaves the lock file behind; on a disk without a byte free no
    // new one can take its place. Only a copy that runs is reported as one.
    void startAfterAKillOnAFullDisk()
    {
        qolva::test::SmallTempDisk disk("64m");
        if (!disk.mounted())
            QSKIP("mounting a small file system needs the administrator");
        QTemporaryDir home;
        // Its programs end with the row, passed or not, before their folder goes.
        QObject row;
        const QString lock = home.path() + QStringLiteral("/.qolva.lock");
        QProcess *first = start(home.path(), &row);
        QTRY_VERIFY(QFileInfo::exists(home.path() + QStringLiteral("/qolvadata/QOLVA1.mdb")));
        QTRY_VERIFY(QFileInfo::exists(lock));
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(qolva::test::kEventWaitMs));
        QVERIFY(QFileInfo::exists(lock));
        disk.fill();

        QProcess *again = start(home.path(), &row);
        QVERIFY(again->waitForStarted());
        QVERIFY2(!again->waitForFinished(3000), again->readAllStandardError().constData());
        QVERIFY(!QString::fromUtf8(again->readAllStandardError()).contains(QStringLiteral("副本正在运行")));

        // The copy that now runs keeps every other one out, room or not.
        for (bool room : {false, true}) {
            if (room)
                disk.makeRoom();
            QProcess *other = start(home.path(), &row);
            QVERIFY(other->waitForFinished(qolva::test::kEventWaitMs));
            QCOMPARE(other->exitCode(), 1);
            QVERIFY(QString::fromUtf8(other->readAllStandardError())
                        .contains(QStringLiteral("MESSAGE 3 信息提示|QOLVA的一个副本正在运行中，请从任务管理器中结束进程后再运行本程序")));
        }
        QCOMPARE(again->state(), QProcess::Running);
        ::kill(pid_t(again->processId()), SIGKILL);
        QVERIFY(again->waitForFinished(qolva::test::kEventWaitMs));
        // With room again, the next start takes the lock over as usual.
        QProcess *next = start(home.path(), &row);
        QVERIFY(next->waitForStarted());
        QVERIFY2(!next->waitForFinished(2000), next->readAllStandardError().constData());
        QVERIFY(!QString::fromUtf8(next->readAllStandardError()).contains(QStringLiteral("MESSAGE")));
        next->kill();
        next->waitForFinished(qolva::test::kEventWaitMs);
    }

    // A current-year database with a planted trigger is named at start, and
    // the trigger never runs.
    void damagedCurrentYearDatabaseIsNamedAtStart()
    {
        QTemporaryDir home;
        // Its programs end with the row, passed or not, before their folder goes.
        QObject row;
        QProcess *first = start(home.path(), &row);
        const QString db = home.path() + QStringLiteral("/qolvadata/QOLVA1.mdb");
        QTRY_VERIFY(QFileInfo::exists(db));
        QTRY_VERIFY(QFileInfo::exists(home.path() + QStringLiteral("/.qolva.lock")));
        first->kill();
        first->waitForFinished(qolva::test::kEventWaitMs);
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plant"));
            raw.setDatabaseName(db);
            QVERIFY(raw.open());
            QSqlQuery(raw).exec(QStringLiteral("CREATE TRIGGER t AFTER INSERT ON DJ_GFKJB1 BEGIN DELETE FROM JCSJB; END"));
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plant"));

        QProcess *again = start(home.path(), &row);
        QVERIFY(again->waitForStarted());
        QByteArray err;
        QTRY_VERIFY((err += again->readAllStandardError()).contains("QOLVA1.mdb"));
        QVERIFY2(QString::fromUtf8(err).contains(QStringLiteral("MESSAGE")), err.constData());
        QVERIFY(again->state() == QProcess::Running);
        again->kill();
        again->waitForFinished(qolva::test::kEventWaitMs);
    }

    // A current-year database damaged where the list does not read: the
    // start goes on and the damage is named once the check beside the list
    // has found it.
    void pageDamagedCurrentYearDatabaseIsNamedBesideTheList()
    {
        QTemporaryDir home;
        // Its programs end with the row, passed or not, before their folder goes.
        QObject row;
        QProcess *first = start(home.path(), &row);
        const QString db = home.path() + QStringLiteral("/qolvadata/QOLVA1.mdb");
        QTRY_VERIFY(QFileInfo::exists(db));
        QTRY_VERIFY(QFileInfo::exists(home.path() + QStringLiteral("/.qolva.lock")));
        first->kill();
        first->waitForFinished(qolva::test::kEventWaitMs);
        int root = 0;
        int pageSize = 0;
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plant"));
            raw.setDatabaseName(db);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO JCSJB (MC_XMZ, MC_DW) VALUES ('P', 'U')")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ, MC_DW) VALUES ('P', 'U')")));
            QVERIFY(q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'XMJJ'")) && q.next());
            root = q.value(0).toInt();
            QVERIFY(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
            pageSize = q.value(0).toInt();
            q.finish();
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plant"));
        {
            QFile f(db);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(qint64(root - 1) * pageSize));
            f.write(QByteArray(pageSize, '\x7f'));
        }

        QProcess *again = start(home.path(), &row);
        QVERIFY(again->waitForStarted());
        QByteArray err;
        QTRY_VERIFY((err += again->readAllStandardError()).contains("QOLVA1.mdb"));
        QVERIFY2(QString::fromUtf8(err).contains(QStringLiteral("已损坏")), err.constData());
        QVERIFY(again->state() == QProcess::Running);
        again->kill();
        again->waitForFinished(qolva::test::kEventWaitMs);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"

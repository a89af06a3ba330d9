// The real start-up, then 退出: what the start waits for, and what it makes
// of a program folder that another program or a killed run left behind.
#include "app/datafiles.h"
#include "app/projectlist.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

using namespace qolva;
using namespace qolva::test;
namespace msg = qolva::ui::testing;

namespace {

// Bytes this process has written so far, into any file (/proc/self/io).
qint64 bytesWrittenSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = io.readLine(); !line.isEmpty(); line = io.readLine())
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

class TestStartFolder : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFolder> folder;

private Q_SLOTS:
    void init() { folder = std::make_unique<WindowFolder>(); }
    void cleanup() { folder.reset(); }

    // A folder copied while another program had the current-year database
    // open in write-ahead-log mode: the start reads what the log holds and
    // leaves the file whole in rollback-journal mode, the log gone.
    void writeAheadLogIsTakenInAndTheFileKeepsARollbackJournal()
    {
        const QString current = currentYearDbPath();
        insertProject(current, QStringLiteral("P"), QStringLiteral("U"));
        leaveWriteAheadLog(current, {QStringLiteral("INSERT INTO JCSJB (MC_XMZ, MC_DW) VALUES ('日志中的项目', 'U')")});
        db::forgetCheckedFiles();
        msg::clearMessages();

        int listed = -1;
        QCOMPARE(startAndExit([&] { listed = mainProjectList()->count(); }), 0);
        QCOMPARE(listed, 2);
        QCOMPARE(msg::messages().size(), 0);
        QCOMPARE(journalModeBytes(current), QByteArray("\x01\x01", 2));
        QCOMPARE(besideFile(current), QStringList());
        db::Connection c(current);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM JCSJB WHERE MC_XMZ = '日志中的项目'")).toInt(), 1);
    }

    // The start shows its first list while the current-year database's
    // quick check is held: nothing of the start waits for that check.
    void firstListShowsWhileTheCheckRuns()
    {
        insertProject(currentYearDbPath(), QStringLiteral("P"), QStringLiteral("U"));
        std::promise<void> gate;
        const std::shared_future<void> released = gate.get_future().share();
        std::once_flag release;
        std::atomic<bool> waited = false;
        db::testing::setPointHook([&](const char *point) {
            if (std::strcmp(point, "check") == 0) {
                released.wait();
            } else if (std::strcmp(point, "wait") == 0) {
                waited = true;
                std::call_once(release, [&] { gate.set_value(); });
            }
        });
        // A check held goes on, and the hook goes, with the row.
        const auto end = qScopeGuard([&] {
            std::call_once(release, [&] { gate.set_value(); });
            db::forgetCheckedFiles();
            db::testing::setPointHook(nullptr);
        });
        db::forgetCheckedFiles();
        int listed = -1;
        QCOMPARE(startAndExit([&] {
                     listed = mainProjectList()->count();
                     std::call_once(release, [&] { gate.set_value(); });
                 }),
                 0);
        db::forgetCheckedFiles();
        db::testing::setPointHook(nullptr);
        QVERIFY(!waited);
        QCOMPARE(listed, 1);
    }

    // A journal or write-ahead log beside the current-year and the history
    // database, as a backup copied back by hand beside what a crash left
    // can put there: the start takes in what is the file's own, and keeps
    // aside, with one message, what is not; the file is then unchanged.
    void companionsAreDecidedAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("companion");
        QTest::addColumn<bool>("own");
        for (const char *file : {"QOLVA1.mdb", "lssj.mdb"}) {
            QTest::addRow("%s, log of another database", file) << QString::fromLatin1(file) << QStringLiteral("-wal") << false;
            QTest::addRow("%s, log of a copy of it", file) << QString::fromLatin1(file) << QStringLiteral("-wal") << false;
            QTest::addRow("%s, journal of another file", file) << QString::fromLatin1(file) << QStringLiteral("-journal") << false;
            QTest::addRow("%s, its own log", file) << QString::fromLatin1(file) << QStringLiteral("-wal") << true;
            QTest::addRow("%s, its own journal", file) << QString::fromLatin1(file) << QStringLiteral("-journal") << true;
            QTest::addRow("%s, write-ahead-log mode alone", file) << QString::fromLatin1(file) << QString() << true;
        }
    }
    void companionsAreDecidedAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, companion);
        QFETCH(bool, own);
        const bool current = file == QLatin1String("QOLVA1.mdb");
        const QString target = current ? currentYearDbPath() : historyDbPath();
        const QString other = current ? historyDbPath() : currentYearDbPath();
        addFullProject(target, QStringLiteral("项目"), QStringLiteral("一所"), current ? QStringLiteral("当年") : QStringLiteral("2019"));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QByteArray before = fileBytes(target);
        const QString contentBefore = dumpOf(target);
        const QString update = QStringLiteral("UPDATE JCSJB SET DZ_DW = '日志中的地址'");
        if (companion.isEmpty())
            db::Connection(target, db::OpenFlags::Outside).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        else if (own && companion == QLatin1String("-wal"))
            leaveWriteAheadLog(target, {update});
        else if (own)
            plantHotJournal(target);
        else if (tag.endsWith(QLatin1String("another database")))
            plantOtherWriteAheadLog(target, QString(), {QStringLiteral("INSERT INTO notes (body) VALUES ('x')")});
        else if (tag.endsWith(QLatin1String("a copy of it")))
            plantOtherWriteAheadLog(target, target, {update, QStringLiteral("CREATE TABLE foreign_t (a)")});
        else
            plantOtherHotJournal(target, other);
        const QByteArray planted = fileBytes(target + companion);
        QVERIFY(companion.isEmpty() ? journalModeBytes(target) == QByteArray("\x02\x02", 2) : !planted.isEmpty());
        db::forgetCheckedFiles();
        msg::clearMessages();

        QStringList besideAtStart{QStringLiteral("<not looked at>")};
        QCOMPARE(startAndExit([&] { besideAtStart = besideFile(target); }), 0);
        const QString name = QFileInfo(target).fileName();
        QCOMPARE(journalModeBytes(target), QByteArray("\x01\x01", 2));
        QCOMPARE(integrityAlone(target), QStringLiteral("ok"));
        if (own) {
            QCOMPARE(msg::messages().size(), 0);
            QCOMPARE(besideAtStart, QStringList());
            QCOMPARE(besideFile(target), QStringList());
            if (companion.isEmpty())
                QCOMPARE(dumpOf(target), contentBefore);
            else if (companion == QLatin1String("-wal"))
                QCOMPARE(countRows(target, QStringLiteral("SELECT 1 FROM JCSJB WHERE DZ_DW = '日志中的地址'")), 1);
            else
                QCOMPARE(dumpOf(target), contentBefore);
            return;
        }
        // Kept aside under a name that says so, the file as it was.
        const QString kept = name + companion + QStringLiteral(".未采用");
        QCOMPARE(besideAtStart, QStringList{kept});
        QCOMPARE(besideFile(target), QStringList{kept});
        QCOMPARE(fileBytes(target), before);
        QCOMPARE(fileBytes(QFileInfo(target).absolutePath() + QLatin1Char('/') + kept), planted);
        QCOMPARE(msg::messages().size(), 1);
        const QString text = msg::messages().first().text;
        QVERIFY2(text.contains(QDir::toNativeSeparators(target + companion)) && text.contains(kept), qPrintable(text));
    }

    // Another program (the sqlite3 tool) holds the current-year database
    // open in write-ahead-log mode: the window comes with an empty list, the
    // start says so, plainly and once, and changes nothing. The same file read-only, with nobody holding
    // it, is listed as it stands.
    void fileHeldByAnotherProgramOrReadOnly()
    {
        const QString current = currentYearDbPath();
        insertProject(current, QStringLiteral("P"), QStringLiteral("U"));
        insertProject(current, QStringLiteral("Q"), QStringLiteral("U"));
        QProcess holder;
        holder.start(QStringLiteral("sqlite3"), {current});
        QVERIFY(holder.waitForStarted());
        holder.write("PRAGMA journal_mode=WAL;\nSELECT 'held', count(*) FROM JCSJB;\n");
        while (!holder.readAllStandardOutput().contains("held"))
            QVERIFY(holder.waitForReadyRead(kEventWaitMs));
        QVERIFY(QFileInfo::exists(current + QStringLiteral("-shm")));
        const QByteArray before = fileBytes(current);
        const QByteArray log = fileBytes(current + QStringLiteral("-wal"));
        db::forgetCheckedFiles();
        msg::clearMessages();

        int listed = -1;
        QCOMPARE(startAndExit([&] {
                     listed = mainProjectList()->count();
                     // Told once the hold lasts as long as a statement waits.
                     QTRY_VERIFY_WITH_TIMEOUT(!msg::messages().isEmpty(), 60000);
                 }),
                 0);
        QCOMPARE(listed, 0);
        QStringList texts;
        for (const auto &m : msg::messages())
            texts << m.text;
        QCOMPARE(texts, QStringList{QStringLiteral("文件“%1”正被其他程序使用，请关闭该程序后再试。")
                                        .arg(QDir::toNativeSeparators(current))});
        QCOMPARE(fileBytes(current), before);
        QCOMPARE(fileBytes(current + QStringLiteral("-wal")), log);
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(kEventWaitMs));
        QCOMPARE(journalModeBytes(current), QByteArray("\x02\x02", 2));
        QCOMPARE(besideFile(current), QStringList());

        // Read-only, in write-ahead-log mode, nothing beside it.
        QVERIFY(QFile::setPermissions(current, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray readOnly = fileBytes(current);
        db::forgetCheckedFiles();
        msg::clearMessages();
        QStringList besideWhileRunning{QStringLiteral("<not looked at>")};
        QCOMPARE(startAndExit([&] {
                     listed = mainProjectList()->count();
                     besideWhileRunning = besideFile(current);
                 }),
                 0);
        QFile::setPermissions(current, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QCOMPARE(listed, 2);
        QCOMPARE(msg::messages().size(), 0);
        QCOMPARE(besideWhileRunning, QStringList());
        QCOMPARE(besideFile(current), QStringList());
        QCOMPARE(fileBytes(current), readOnly);
    }

    // What holds nothing, beside the current-year or the history database,
    // as a killed run or a copied folder can leave it: an empty journal, a
    // journal whose header is zeroed (its writer never reached the file),
    // an empty write-ahead log, a super-journal naming no journal that
    // exists; and an empty journal beside a file that another program (the
    // sqlite3 tool) reads in a transaction, which is no hold on it. The
    // start removes each quietly and copies no file: the list shows, no
    // message, the file unchanged, and the whole start writes a few
    // kilobytes where the file holds megabytes.
    void leftoversGoQuietlyAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("leftover");
        for (const char *file : {"QOLVA1.mdb", "lssj.mdb"})
            for (const char *leftover : {"empty journal", "zeroed journal", "empty log", "super-journal",
                                          "older super-journal", "empty journal, read"})
                QTest::addRow("%s, %s", file, leftover) << QString::fromLatin1(file) << QString::fromLatin1(leftover);
    }
    void leftoversGoQuietlyAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, leftover);
        const bool current = file == QLatin1String("QOLVA1.mdb");
        const QString target = current ? currentYearDbPath() : historyDbPath();
        insertProject(currentYearDbPath(), QStringLiteral("P"), QStringLiteral("U"));
        insertProject(currentYearDbPath(), QStringLiteral("Q"), QStringLiteral("U"));
        addFullProject(target, QStringLiteral("项目"), QStringLiteral("一所"), current ? QStringLiteral("当年") : QStringLiteral("2019"));
        // Large enough that a copy of it shows in what the start writes.
        db::Connection(target).exec(QStringLiteral("UPDATE XMJJ SET JS_SM = zeroblob(4194304)"));
        if (leftover == QLatin1String("zeroed journal")) {
            plantHotJournal(target);
            QByteArray journal = fileBytes(target + QStringLiteral("-journal"));
            journal.replace(0, 28, QByteArray(28, '\0'));
            writeFile(target + QStringLiteral("-journal"), journal);
        } else if (leftover == QLatin1String("empty log")) {
            writeFile(target + QStringLiteral("-wal"), {});
        } else if (leftover.endsWith(QLatin1String("super-journal"))) {
            // Named as SQLite names them now, or as earlier versions did.
            const QString gone = QFileInfo(target).absolutePath() + QStringLiteral("/gone.mdb-journal");
            writeFile(target + (leftover.startsWith(QLatin1String("older")) ? QStringLiteral("-mj0A1B2C3D")
                                                                           : QStringLiteral("-mj1234569AB")),
                      gone.toUtf8() + '\0');
        } else {
            writeFile(target + QStringLiteral("-journal"), {});
        }
        QProcess reader;
        if (leftover.endsWith(QLatin1String("read"))) {
            reader.start(QStringLiteral("sqlite3"), {target});
            QVERIFY(reader.waitForStarted());
            reader.write("BEGIN;\nSELECT 'held', count(*) FROM JCSJB;\n");
            while (!reader.readAllStandardOutput().contains("held"))
                QVERIFY(reader.waitForReadyRead(kEventWaitMs));
        }
        const QByteArray before = fileBytes(target);
        db::forgetCheckedFiles();
        msg::clearMessages();

        int listed = -1;
        QStringList besideAtStart{QStringLiteral("<not looked at>")};
        qint64 written = bytesWrittenSoFar();
        QCOMPARE(startAndExit([&] {
                     written = bytesWrittenSoFar() - written;
                     listed = mainProjectList()->count();
                     besideAtStart = besideFile(target);
                 }),
                 0);
        if (reader.state() != QProcess::NotRunning) {
            reader.closeWriteChannel();
            QVERIFY(reader.waitForFinished(kEventWaitMs));
        }
        QCOMPARE(listed, current ? 3 : 2);
        QCOMPARE(msg::messages().size(), 0);
        QVERIFY2(written >= 0 && written < 64 * 1024, qPrintable(QStringLiteral("%1 bytes written").arg(written)));
        QCOMPARE(besideAtStart, QStringList());
        QCOMPARE(besideFile(target), QStringList());
        QCOMPARE(fileBytes(target), before);
    }

    // Files that look like the program's leftovers but are not in the
    // spelling its replacements write survive the start; the program's own
    // leftover beside them goes.
    void startLeavesFilesItNeverWrote()
    {
        folder->addSiblings();
        const QStringList others = {
            QStringLiteral("qolvadata/.bak.mdb.new"),          QStringLiteral("qolvadata/.lssj.mdb.2024 backup.tmp"),
            QStringLiteral("qolvadata/.lssj.mdb.old backup"),  QStringLiteral("qolvadata/.LSSJ.MDB.new"),
            QStringLiteral("qolvadata/.QOLVA1.mdb.new2"),      QStringLiteral("qolvadata/.temp.mdb.1.tmp"),
            QStringLiteral("qolvadata/.QOLVA1.mdb.tmp"),       QStringLiteral("NonceData/.CODEdata.mdb.new"),
            QStringLiteral("PEXU/NonceData/.plomvexdb.mdb.old"),
        };
        for (const QString &f : others)
            writeFile(folder->root() + QLatin1Char('/') + f, f.toUtf8());
        const QString ownLeftover = folder->root() + QStringLiteral("/qolvadata/.lssj.mdb.new");
        writeFile(ownLeftover, "a copy the killed run was writing");
        msg::clearMessages();

        QCOMPARE(startAndExit(), 0);
        for (const QString &f : others)
            QCOMPARE(fileBytes(folder->root() + QLatin1Char('/') + f), f.toUtf8());
        QVERIFY(!QFileInfo::exists(ownLeftover));
        QCOMPARE(msg::messages().size(), 0);
    }

    // A whole-file replacement cut short by a kill, in each of its states:
    // the start settles it before anything reads the folder, so the file
    // is whole and alone at once, without any command that uses it.
    void replacementCutShortIsSettledAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("state");
        for (const char *file : {"qolvadata\\lssj.mdb", "qolvadata\\temp1.mdb"}) {
            for (const char *state : {"set aside", "set aside with its journal", "new in place", "new being written"})
                QTest::addRow("%s, %s", file, state) << QString::fromLatin1(file) << QString::fromLatin1(state);
        }
        // The file spelt otherwise than the program looks it up.
        QTest::addRow("LSSJ.mdb, set aside") << QStringLiteral("qolvadata\\LSSJ.mdb") << QStringLiteral("set aside");
    }
    void replacementCutShortIsSettledAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, state);
        // The file under the row's spelling.
        const QString blank = folder->path(file);
        const QString target = QFileInfo(blank).absolutePath() + QLatin1Char('/') + file.section(QLatin1Char('\\'), -1);
        if (target != blank)
            QVERIFY(QFile::rename(blank, target));
        const QFileInfo ti(target);
        const QString prefix = ti.absolutePath() + QStringLiteral("/.") + ti.fileName();
        addFullProject(target, QStringLiteral("旧项目"), QStringLiteral("一所"), QStringLiteral("2019"));
        const QByteArray before = fileBytes(target);
        addFullProject(target, QStringLiteral("新项目"), QStringLiteral("二所"), QStringLiteral("2020"));
        const QByteArray replacement = fileBytes(target);
        const QByteArray partial = replacement.left(replacement.size() / 2);
        QByteArray whole;
        if (state == QLatin1String("set aside")) {
            // Between the two renames: the old file aside, the new one ready.
            writeFile(prefix + QStringLiteral(".old"), before);
            writeFile(prefix + QStringLiteral(".new"), replacement);
            QVERIFY(QFile::remove(target));
            whole = before;
        } else if (state == QLatin1String("set aside with its journal")) {
            // The same, the old file having had a hot journal beside it: the
            // journal went aside with it and comes back to be rolled back.
            writeFile(target, before);
            plantHotJournal(target);
            QVERIFY(QFile::rename(target, prefix + QStringLiteral(".old")));
            QVERIFY(QFile::rename(target + QStringLiteral("-journal"), prefix + QStringLiteral(".old-journal")));
            writeFile(prefix + QStringLiteral(".new"), replacement);
            whole = before;
        } else if (state == QLatin1String("new in place")) {
            // After them: the new file in place beside a stale old one and a
            // partial copy of a later replacement.
            writeFile(target, replacement);
            writeFile(prefix + QStringLiteral(".old"), before);
            writeFile(prefix + QStringLiteral(".new"), partial);
            writeFile(prefix + QStringLiteral(".new-journal"), partial);
            whole = replacement;
        } else {
            // Before them: the new file half written.
            writeFile(target, before);
            writeFile(prefix + QStringLiteral(".new"), partial);
            whole = before;
        }
        db::forgetCheckedFiles();
        msg::clearMessages();

        QByteArray atStart;
        QStringList besideAtStart{QStringLiteral("<not looked at>")};
        QCOMPARE(startAndExit([&] {
                     atStart = fileBytes(target);
                     besideAtStart = besideFile(target);
                 }),
                 0);
        QCOMPARE(atStart, whole);
        QCOMPARE(besideAtStart, QStringList());
        QCOMPARE(msg::messages().size(), 0);
        db::Connection c(target);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
};

QTEST_MAIN(TestStartFolder)
#include "test_startfolder.moc"

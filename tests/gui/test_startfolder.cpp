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

// What lies beside a database file: its companions and whatever a
// replacement of it left, in any letter case.
QStringList besideFile(const QString &path)
{
    const QFileInfo fi(path);
    QStringList out = QDir(fi.absolutePath())
                          .entryList({QStringLiteral(".") + fi.fileName() + QStringLiteral(".*"),
                                      fi.fileName() + QStringLiteral("-*")},
                                     QDir::Files | QDir::Hidden | QDir::System);
    out.sort();
    return out;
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

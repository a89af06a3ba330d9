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
};

QTEST_MAIN(TestStartFolder)
#include "test_startfolder.moc"

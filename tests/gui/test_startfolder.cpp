// The real start-up, then 退出: what the start waits for, and what it makes
// of a program folder that another program or a killed run left behind.
#include "app/datafiles.h"
#include "app/projectlist.h"
#include "platform/db/database.h"
#include "support/testsupport.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

using namespace qolva;
using namespace qolva::test;

class TestStartFolder : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFolder> folder;

private Q_SLOTS:
    void init() { folder = std::make_unique<WindowFolder>(); }
    void cleanup() { folder.reset(); }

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

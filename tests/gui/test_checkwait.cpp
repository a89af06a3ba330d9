// The check of the program's own files as a user meets it at start and at
// the first commands: a damaged current-year file is named once per start,
// and a window that has to wait for a check waits with a busy cursor on a
// check that runs at the program's normal priority.
#include "app/datafiles.h"
#include "app/projectlist.h"
#include "main/frm_djcx.h"
#include "main/frm_zhu.h"
#include "main/resultlists.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "support/checkwatch.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QDir>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace qolva;
using namespace qolva::test;
namespace msg = qolva::ui::testing;

class TestCheckWait : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFolder> folder;

private Q_SLOTS:
    void init() { folder = std::make_unique<WindowFolder>(); }
    void cleanup() { folder.reset(); }

    // A current-year file damaged in an index that only the quick check
    // reads: each start lists beside the check and names the file once,
    // whether the check ends while the start still opens the file or after
    // the window shows.
    void damagedCurrentYearFileIsNamedOncePerStart()
    {
        const QString current = currentYearDbPath();
        insertProject(current, QStringLiteral("P"), QStringLiteral("U"));
        damageRootPage(current, QStringLiteral("zZhishichanquan_key"));
        const QString damaged = QStringLiteral("文件“%1”已损坏，无法使用。").arg(QDir::toNativeSeparators(current));
        // A message's box runs the events that wait meanwhile.
        msg::setWhileShown([](const msg::Message &) { QCoreApplication::processEvents(); });
        const auto boxesDone = qScopeGuard([] { msg::setWhileShown({}); });
        for (int start = 1; start <= 4; ++start) {
            const bool heldUntilShown = start > 2;
            CheckWatch watch(heldUntilShown);
            db::forgetCheckedFiles();
            msg::clearMessages();
            int listed = -1;
            QCOMPARE(startAndExit([&] {
                         listed = mainProjectList()->count();
                         watch.hold(false);
                         QVERIFY(QTest::qWaitFor([&] { return watch.settled(); }, kEventWaitMs));
                         QCoreApplication::processEvents();
                     }),
                     0);
            QStringList texts;
            for (const auto &m : msg::messages())
                texts << m.text;
            QCOMPARE(texts, QStringList{damaged});
            QCOMPARE(listed, 1);
        }
    }

    // A window's first command that waits for a check: on the current-year
    // file's background check still running (a filter pick), or on the
    // first check of the history file (an earlier-years query). The window
    // shows a busy cursor while it waits, the check it waits for runs at
    // the program's normal priority, while the background check of the
    // first list still yields to everything else; the cursor is back once
    // the command is done.
    void waitingWindowShowsABusyCursorOnACheckAtNormalPriority_data()
    {
        QTest::addColumn<bool>("earlierYears");
        QTest::newRow("filter pick") << false;
        QTest::newRow("earlier-years query") << true;
    }
    void waitingWindowShowsABusyCursorOnACheckAtNormalPriority()
    {
        QFETCH(bool, earlierYears);
        insertProject(currentYearDbPath(), QStringLiteral("P"), QStringLiteral("U"));
        insertProject(historyDbPath(), QStringLiteral("旧项目"), QStringLiteral("U"), QStringLiteral("应用技术"),
                      QStringLiteral("2019"));
        const int normal = CheckWatch::niceOfThisThread();
        CheckWatch watch(true);
        db::forgetCheckedFiles();
        msg::clearMessages();
        QList<CheckWatch::Waited> waited;
        bool restored = false;
        QCOMPARE(startAndExit([&] {
                     frm_zhu *w = mainWindow();
                     if (earlierYears) {
                         // The current-year file's check is out of the way first.
                         watch.hold(false);
                         db::Connection{currentYearDbPath()};
                         watch.takeWaited();
                         showQueryWindow(true);
                         queryWindow()->CmdOK->click();
                         waited = watch.takeWaited();
                         if (frm_lsll *list = earlierYearResultList())
                             list->close();
                         queryWindow()->close();
                     } else {
                         const int pick = w->Combo1->findText(QStringLiteral("应用技术"));
                         QVERIFY(pick > 0);
                         w->Combo1->setCurrentIndex(pick);
                         emit w->Combo1->activated(pick);
                         waited = watch.takeWaited();
                         QCOMPARE(mainProjectList()->count(), 1);
                     }
                     restored = QGuiApplication::overrideCursor() == nullptr;
                 }),
                 0);
        QVERIFY(!waited.isEmpty());
        for (const CheckWatch::Waited &c : std::as_const(waited)) {
            QVERIFY(c.windowThread);
            QVERIFY(c.busy);
            QCOMPARE(c.nice, normal);
        }
        QVERIFY(restored);
        if (!earlierYears && normal < 10)
            QCOMPARE(watch.backgroundNice(), 10);
        QCOMPARE(msg::messages().size(), 0);
    }
};

QTEST_MAIN(TestCheckWait)
#include "test_checkwait.moc"

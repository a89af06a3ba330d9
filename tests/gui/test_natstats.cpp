/*
 * Drives the national statistics commands of the frm_zhu main window through its actions and
 * checks what they produce. It looks at messages recorded by the message-box testing hooks, calls
 * logged by a FakeWordProcessor, the table cells of the generated documents and the written export
 * file. Each test starts from a new test::ProgramFolder made in init. cleanup unhooks the word
 * processor, clears the fixed date and deletes the main window before dropping the folder, so no
 * window or hook reaches the next test. The run helper loads the form and clears recorded messages
 * before firing the dj_sbgj command, either by its handler or through its action.
 */
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/fakewordprocessor.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qolva;
namespace msg = qolva::ui::testing;

class TestNationalStatistics : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> folder;

    // Through the menu item when it is enabled (a project in the list).
    void run(bool throughMenu = false)
    {
        frm_zhu *w = mainWindow();
        w->Form_Load();
        auto *a = w->findChild<QAction *>(QStringLiteral("dj_sbgj"));
        QVERIFY(a);
        // Messages are cleared after Form_Load so callers see only what the command itself
        // reports.
        msg::clearMessages();
        if (throughMenu) {
            // A failed QVERIFY here returns only from run, not from the calling test, though
            // QtTest still records the failure.
            QVERIFY(a->isEnabled());
            a->trigger();
        } else {
            // Calls the click handler directly, so the action's enabled state is never consulted.
            w->dj_sbgj_Click();
        }
    }

private slots:
    void init()
    {
        folder = std::make_unique<test::ProgramFolder>();
    }
    void cleanup()
    {
        // Unhooked first, because tests point it at a FakeWordProcessor on their own stack, which
        // is already destroyed by the time cleanup runs.
        doc::testing::setWordProcessor(nullptr);
        // Passes an invalid QDate, as blankFormShowsThisYear does right after its command, to undo
        // any fixed date.
        setFixedToday(QDate());
        // Checked first so cleanup deletes a window only when the test has one.
        if (mainWindowExists())
            delete mainWindow();
        folder.reset();
    }

    void tablesCommandFillsBothDocuments()
    {
        doc::testing::FakeWordProcessor word;
        doc::testing::setWordProcessor(&word);
        test::insertProject(gConnString, QStringLiteral("项目"), QStringLiteral("单位"));
        {
            db::Connection c(gConnString);
            // One detail row for the same project and unit, with the unit attribute the table
            // counts as university and a net profit stored as the text 12.5. The applied table
            // must show 12, because 12.5 rounds half to even and 12 is even.
            c.exec(QStringLiteral("INSERT INTO zDetailInfo2 (MC_XMZ, MC_DW, danweishuxing1, jinglirun) VALUES (?,?,?,?)"),
                   {QStringLiteral("项目"), QStringLiteral("单位"), QStringLiteral("大专院校"), QStringLiteral("12.5")});
        }
        frm_zhu *w = mainWindow();
        w->Form_Load();
        auto *a = w->findChild<QAction *>(QStringLiteral("kjbtongjibiao"));
        QVERIFY(a);
        msg::clearMessages();
        a->trigger();
        // The first run reports nothing and leaves Label5 empty.
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(w->Label5->text(), QString());
        const QString achievement = folder->path(QStringLiteral("templete/tempqolva/chengguotongjibiao.docx"));
        const QString applied = folder->path(QStringLiteral("templete/tempqolva/yingyongchengguotongjibiao.docx"));
        // Exactly two edit calls, the achievement table first and then the applied table, compared
        // by file name only.
        QCOMPARE(word.calls.size(), 2);
        QCOMPARE(word.calls.at(0).kind, QStringLiteral("edit"));
        QCOMPARE(QFileInfo(word.calls.at(0).path).fileName(), QFileInfo(achievement).fileName());
        QCOMPARE(word.calls.at(1).kind, QStringLiteral("edit"));
        QCOMPARE(QFileInfo(word.calls.at(1).path).fileName(), QFileInfo(applied).fileName());
        // The command has returned while both documents are still open.
        QVERIFY(word.isOpen(applied) && word.isOpen(achievement));
        QVERIFY(w->isEnabled());
        {
            // Both files are read back from disk while the FakeWordProcessor still reports them
            // open.
            doc::Document d = doc::Document::open(achievement);
            QCOMPARE(d.table(1).cell(4, 4).text(), QStringLiteral("1"));   // one project, column 1
            QCOMPARE(d.table(1).cell(4, 6).text(), QStringLiteral("1"));   // university
            QCOMPARE(d.table(3).cell(29, 11).text(), QStringLiteral("0"));
            doc::Document e = doc::Document::open(applied);
            QCOMPARE(e.table(3).cell(22, 4).text(), QStringLiteral("12"));   // net profit, half to even
        }

        // A second run while the documents are open is refused, nothing rewritten.
        const QByteArray before = [&] {
            // Snapshot of the achievement file's bytes, so the refused run can be shown to write
            // nothing.
            QFile f(achievement);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Only the applied document is marked closed. The achievement one stays open, and the
        // expected refusal names it with native separators.
        word.setOpen(applied, false);
        a->trigger();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().first().text,
                 QStringLiteral("文件“%1”处于打开中，请先关闭该文件再生成报表！").arg(QDir::toNativeSeparators(achievement)));
        QCOMPARE(msg::messages().first().title, QStringLiteral("信息提示"));
        // No new word processor call: the refusal comes before either document is edited.
        QCOMPARE(word.calls.size(), 2);
        QFile f(achievement);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(w->Label5->text(), QString());
    }

    // Both tables open in the word processor, which has the focus: once
    // the first is closed there the second is still open and the user stays
    // with it; once both are, the main window is active again, restored
    // when it was minimised meanwhile.
    void mainWindowIsBackOnceBothTablesAreClosed_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("main window shown") << false;
        QTest::newRow("main window minimised") << true;
    }
    void mainWindowIsBackOnceBothTablesAreClosed()
    {
        QFETCH(bool, minimised);
        test::FakeOffice office;
        test::insertProject(gConnString, QStringLiteral("项目"), QStringLiteral("单位"));
        frm_zhu *w = mainWindow();
        w->Form_Load();
        w->show();
        w->findChild<QAction *>(QStringLiteral("kjbtongjibiao"))->trigger();
        QTRY_VERIFY(office.runs().size() == 2 && office.runs()[0].open && office.runs()[1].open);
        QTRY_COMPARE(doc::testing::loadingEdits(), 0);
        QVERIFY(msg::messages().isEmpty());
        if (minimised) {
            w->showMinimized();
            QTRY_VERIFY(w->isMinimized());
        }
        test::dropActiveWindow();
        QVERIFY(!QApplication::activeWindow());
        const int closed = doc::testing::closedEdits();

        office.close(office.runs()[0]);
        QTRY_COMPARE(doc::testing::closedEdits(), closed + 1);
        QVERIFY(!QApplication::activeWindow());
        QCOMPARE(w->isMinimized(), minimised);
        office.close(office.runs()[1]);
        QTRY_COMPARE(QApplication::activeWindow(), w);
        QVERIFY(!w->isMinimized());
        QCOMPARE(doc::testing::closedEdits(), closed + 2);
    }

    void blankFormShowsThisYear()
    {
        doc::testing::FakeWordProcessor word;
        doc::testing::setWordProcessor(&word);
        // Fixes today's date, so the year the form shows comes from it and not from the machine
        // clock.
        setFixedToday(QDate(2031, 3, 4));
        frm_zhu *w = mainWindow();
        w->Form_Load();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        // Focus is put on Combo1 first, so the later check proves focus moves to ListView1 instead
        // of going back where it was.
        w->Combo1->setFocus(Qt::MouseFocusReason);
        msg::clearMessages();
        w->findChild<QAction *>(QStringLiteral("dj_qgb1"))->trigger();
        // Cleared straight after the command; cleanup clears it again anyway.
        setFixedToday(QDate());
        // The project list has the focus again once the form is closed.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->ListView1));
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(w->Label5->text(), QString());
        QCOMPARE(word.calls.size(), 1);
        QCOMPARE(word.calls.at(0).kind, QStringLiteral("preview"));
        // The preview ran with the window disabled, yet the window is enabled again once trigger
        // returns.
        QVERIFY(word.calls.at(0).windowDisabled);
        QVERIFY(w->isEnabled());
        doc::Document d = doc::Document::open(word.calls.at(0).path);
        // Both tables carry the fixed date's year in row 7, column 2.
        QCOMPARE(d.table(1).cell(7, 2).text(), QStringLiteral("2031"));
        QCOMPARE(d.table(2).cell(7, 2).text(), QStringLiteral("2031"));
    }

    void emptyDatabaseOnlyTellsSo()
    {
        // Goes through the handler, because with no project in the list the menu item is not
        // enabled.
        run();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().first().text, QStringLiteral("数据库中没有相应数据"));
        QCOMPARE(msg::messages().first().title, QStringLiteral("信息提示"));
    }

    void writesChosenFileAndReplacesExisting()
    {
        test::insertProject(gConnString, QStringLiteral("项目"), QStringLiteral("单位"));
        QTemporaryDir out;
        // The target has no extension and already holds three bytes, so a size over 100 shows it
        // was replaced rather than kept.
        const QString target = out.filePath(QStringLiteral("上报"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // Queues the name the next file dialog returns.
        ui::testing::queueFileName(target);
        run(true);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().first().text, QStringLiteral("上报国家统计数据文件生成成功！"));
        // gFileName is left holding the chosen path.
        QCOMPARE(gFileName, target);
        QVERIFY(QFileInfo(target).size() > 100);
    }

    void cancelWritesNothing()
    {
        test::insertProject(gConnString, QStringLiteral("项目"), QStringLiteral("单位"));
        // A prior value shows that cancelling clears gFileName instead of leaving it as it was.
        gFileName = QStringLiteral("earlier");
        // An empty queued name is a cancelled dialog.
        ui::testing::queueFileName(QString());
        // Lists the root's files before the run, so any file written there would show up in the
        // comparison.
        const QStringList before = QDir(folder->root()).entryList(QDir::Files);
        run();
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(gFileName, QString());
        QCOMPARE(QDir(folder->root()).entryList(QDir::Files), before);
    }

    void refusesProgramDataFile()
    {
        test::insertProject(gConnString, QStringLiteral("项目"), QStringLiteral("单位"));
        // gConnString is used as a file path here: the database file is read whole before and
        // after the run.
        const QByteArray before = [] {
            QFile f(gConnString);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // Choosing the database file itself as the target must be refused with ownFileRefusalText
        // and leave its bytes unchanged.
        ui::testing::queueFileName(gConnString);
        run();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().first().text, ownFileRefusalText(gConnString));
        QFile f(gConnString);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

// Creates the QApplication the widgets need and runs each private slot as a test, with init and
// cleanup around each one.
QTEST_MAIN(TestNationalStatistics)
#include "test_natstats.moc"

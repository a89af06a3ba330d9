// The entry and edit windows: load, tabs, scope rules, type switch, mirrors,
// exit and change detection.
#include <QtTest>

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/lockedcombo.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWheelEvent>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;
namespace msg = qolva::ui::testing;

namespace {

// Reads the literal's bytes as UTF-8, so the Chinese texts compared below match the window's texts
// only while this source is saved in UTF-8.
QString S(const char *s) { return QString::fromUtf8(s); }

// Returns the header caption of each column in column order, so a whole header row can be compared
// against one QStringList; a tree with no columns gives an empty list.
QStringList headers(QTreeWidget *lv)
{
    QStringList out;
    for (int i = 0; i < lv->columnCount(); ++i)
        out << lv->headerItem()->text(i);
    return out;
}

} // namespace

// QtTest runs each private slot as a test, calling init before and cleanup after every test and
// every data row, so each one starts with a fresh pf and no alarm hook.
class TestProjectWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> pf;

private slots:
    void init()
    {
        // The previous folder was released in cleanup, so no test sees another's folder.
        pf = std::make_unique<test::WindowFolder>();
    }

    void cleanup()
    {
        // The hook is static, and a failing QCOMPARE returns from the test before
        // summaryPageNeedsNameAndUnit clears it, so it is cleared here to keep it from answering
        // notices in later tests.
        frm_alarm::testHook = nullptr;
        pf.reset();
    }

    // A project window closed (as the main window's exit closes it) while
    // the message of its focused field's leave rule is open: the rule ends on
    // the window, which is deleted only afterwards, and the command that ran
    // the rule does nothing more.
    void windowClosedUnderItsLeaveMessage_data()
    {
        // entry picks the entry window opened through the type chooser or the edit window opened
        // from the main window; command is the objectName of the button clicked, looked up with
        // findChild.
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("command");
        QTest::newRow("entry window, 退出") << true << QStringLiteral("Command3");
        QTest::newRow("edit window, 保存") << false << QStringLiteral("Command1");
    }
    void windowClosedUnderItsLeaveMessage()
    {
        QFETCH(bool, entry);
        QFETCH(QString, command);
        // The stored project lets the edit window load it, and the final zDetailInfo2 count then
        // shows that neither the exit nor the save wrote detail rows.
        test::insertProject(gConnString, S("项目"), S("单位"), S("应用技术"));
        if (entry) {
            showEntryWindow(S("应用技术"));
        } else {
            gSelName = S("项目");
            gSelUnit = S("单位");
            showEditWindow(EditOpener::MainWindow);
        }
        // QPointer turns null once the deferred delete runs, so the test can tell when the window
        // is gone instead of keeping a dangling pointer.
        QPointer<ProjectWindow> w = entry ? entryWindow() : editWindow();
        // Qt only delivers focus changes to widgets of the active window, so the box would never
        // get focus without this wait.
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        w->Text3->setText(S("项目"));
        w->Text4->setText(S("单位"));
        // The third page is shown first because Qt gives no focus to a widget on a hidden page.
        w->SSTab1->setCurrentIndex(2);
        QLineEdit *box = w->edit(QStringLiteral("txtShengjitouru_1"));
        box->setFocus(Qt::MouseFocusReason);
        // Text that is not a number, so the box's leave rule must show exactly one message.
        box->setText(QStringLiteral("1.2.3"));
        // The second addend of the sum checked below: the expected total 3.2 is what 2 plus 1.2
        // gives.
        w->edit(QStringLiteral("txtDijitouru_1"))->setText(QStringLiteral("2"));

        bool aliveWhileOpen = false;
        // Runs while the message is open. It removes itself first so any later message is not
        // handled again, then closes every project window and flushes deferred deletes, so w being
        // still alive proves the window is not deleted while its rule is running.
        msg::setWhileShown([&](const msg::Message &) {
            msg::setWhileShown(nullptr);
            QVERIFY(closeProjectWindows());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveWhileOpen = !w.isNull();
        });
        // click() moves no focus, so the leave rule of the focused box is run by the command
        // itself, and the handler fires inside that call.
        w->findChild<QPushButton *>(command)->click();
        // Cleared again in case no message came, so the handler cannot fire later.
        msg::setWhileShown(nullptr);

        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("输入的不是合法的数字"));
        QVERIFY(aliveWhileOpen);
        // Alive and hidden after the click returns: the close took effect, the deletion is still
        // pending.
        QVERIFY(w);
        QVERIFY(!w->isVisible());
        // the rule's sums after its message ran on the window
        QCOMPARE(w->edit(QStringLiteral("txtHeji_1"))->text(), QStringLiteral("3.2"));
        // a closed window runs no rule of its fields
        msg::clearMessages();
        // A focus-out sent by hand to the closed window's box must no longer reach its leave rule.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
        QVERIFY(msg::messages().isEmpty());
        // Now that nothing is running on the window, the deferred deletion goes through and the
        // pointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM zDetailInfo2")), 0);
    }

    void entryWindowThroughTypeChooser()
    {
        // Opening with a type goes through the type chooser. The window then has four pages, and
        // the second page is hidden for this type.
        showEntryWindow(S("应用技术"));
        ProjectWindow *w = entryWindow();
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("frm_tj"));
        QCOMPARE(w->windowTitle(), S("QOLVA2020版"));
        QCOMPARE(w->SSTab1->count(), 4);
        // The second and third pages share one caption; which one is visible depends on the chosen
        // type.
        const QStringList tabs = {S("基本情况1"), S("基本情况2"), S("基本情况2"), S("项目简介（限600字）")};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w->SSTab1->tabText(i), tabs.at(i));
        QVERIFY(w->SSTab1->isTabVisible(0));
        QVERIFY(!w->SSTab1->isTabVisible(1));
        QVERIFY(w->SSTab1->isTabVisible(2));
        QVERIFY(w->SSTab1->isTabVisible(3));
        QCOMPARE(w->SSTab1->currentIndex(), 0);
        QVERIFY(!w->Text1->isEnabled());
        QVERIFY(w->Text2->isHidden());
        QVERIFY(w->Combo3->isHidden() && w->Combo4->isHidden());
        QCOMPARE(w->Text1->toolTip(), S("该项由“主管部门”填写"));

        // No list but the type list has a choice; the type switch filled Combo6.
        for (QComboBox *c : w->findChildren<QComboBox *>()) {
            // Combo4 holds the type, the only list allowed a choice right after opening.
            if (c == w->Combo4)
                QCOMPARE(c->currentText(), S("应用技术"));
            else
                QVERIFY2(c->currentIndex() == -1, qPrintable(c->objectName()));
        }
        QVERIFY(w->Combo6->count() > 0);
        QCOMPARE(w->Combo6->findText(S("结题")), -1);
        // The award list is filled with exactly two items in this order.
        QCOMPARE(w->Combo10->count(), 2);
        QCOMPARE(w->Combo10->itemText(0), S("进步奖"));
        QCOMPARE(w->Combo10->itemText(1), S("发明奖"));
        QCOMPARE(w->combo(QStringLiteral("cbo2suoshugaoxinjishulingyu"))->count(), 9);
        QCOMPARE(w->combo(QStringLiteral("txtXuekefenlei1"))->count(), 10);
        QCOMPARE(w->combo(QStringLiteral("txtXuekefenlei2"))->count(), 0);
        QVERIFY(w->control(QStringLiteral("Label60_130"))->isHidden());
        QVERIFY(w->control(QStringLiteral("cboKetilaiyuan2"))->isHidden());
        QVERIFY(!w->control(QStringLiteral("txtYanjiuxingshi2"))->isEnabled());

        const QStringList units = {S("排序"), S("单位名称"), S("通讯地址"), S("邮政编码"), S("联系人"), S("联系电话")};
        const QStringList persons = {S("排序"),     S("姓名"),         S("性别"),
                                     S("出生年份"), S("技术职称"),     S("文化程度"),
                                     S("是否留学归国"), S("工作单位"), S("对成果创造性贡献")};
        // Both the unit and the person lists exist twice and must carry the same headers.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(headers(w->lvHezuowanchengqingkuang[i]), units);
            QCOMPARE(headers(w->lvWanchengrenqingkuang[i]), persons);
        }
        QCOMPARE(headers(w->lvZhishichanquanqingkuang),
                 QStringList({S("排序"), S("知识产权状况"), S("类型"), S("专利号"), S("专利名称")}));
        QCOMPARE(w->DTPicker1->date(), today());

        // The snapshot was taken before the type was chosen.
        QCOMPARE(w->EntrySnapshot.size(), 43);
        QCOMPARE(w->EntrySnapshot.at(25), dateText(today()));
        QCOMPARE(w->EntrySnapshot.at(19), QString());
        QCOMPARE(w->EntrySnapshot.at(27), QStringLiteral("0"));
        QVERIFY(msg::messages().isEmpty());
    }

    // When the code database cannot be read, every code list fails the same
    // way: the message names that failure once, in the user's words.
    void unreadableCodeDatabaseToldOnce()
    {
        // With the database file gone, every read of a code list fails.
        QFile::remove(gConnString);
        // The message shows the path in the platform's native form, so the search below uses the
        // same form.
        const QString shown = QDir::toNativeSeparators(gConnString);
        ProjectWindow *w = frm_tj();
        QVERIFY(w);
        QCOMPARE(w->Combo1->count(), 0);
        // One message for all lists, not one per failing list.
        QCOMPARE(msg::messages().size(), 1);
        const QStringList lines = msg::messages().at(0).text.split(QLatin1Char('\n'));
        // Two lines: the fixed caption, then the path.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), S("读取代码表失败，部分选择列表为空："));
        QVERIFY2(lines.at(1).contains(shown), qPrintable(lines.at(1)));
        // Once the path is removed, no Latin letter may remain on the second line, so no English
        // error text reaches the user.
        QVERIFY2(!QString(lines.at(1)).remove(shown).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(lines.at(1)));
    }

    // A closing project window gives the main window back: the entry window
    // puts the focus on the list, an edit window with changes shows the
    // main window again.
    void closingGivesTheMainWindowBack_data()
    {
        // shown and listFocused describe the main window after the project window closes.
        QTest::addColumn<bool>("entry");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("listFocused");
        QTest::newRow("entry") << true << false << false << true;
        QTest::newRow("edit, unchanged") << false << false << false << false;
        QTest::newRow("edit, changed") << false << true << true << false;
    }

    void closingGivesTheMainWindowBack()
    {
        QFETCH(bool, entry);
        QFETCH(bool, changed);
        QFETCH(bool, shown);
        QFETCH(bool, listFocused);
        test::insertProject(gConnString, S("项目甲"), S("单位乙"));
        gSelName = S("项目甲");
        gSelUnit = S("单位乙");
        frm_zhu *m = mainWindow();
        // Focus starts on Combo1, so finding it on ListView1 afterwards proves that closing moved
        // it.
        m->Combo1->setFocus();
        QCOMPARE(m->focusWidget(), m->Combo1);
        // The main window is hidden first, so any visibility afterwards must come from closing the
        // project window.
        m->hide();
        if (entry) {
            // The entry case disables the main window itself before opening. In the edit case the
            // opening disables it, and the check below covers both paths.
            m->setEnabled(false);
            showEntryWindow(QString());
        } else {
            showEditWindow(EditOpener::MainWindow);
        }
        ProjectWindow *w = entry ? entryWindow() : editWindow();
        QVERIFY(w && w->isVisible());
        QVERIFY(!m->isEnabled());
        if (changed)
            w->Text5->setText(w->Text5->text() + S("路"));

        QVERIFY(w->close());
        QVERIFY(m->isEnabled());
        QCOMPARE(m->isVisible(), shown);
        QCOMPARE(m->focusWidget() == m->ListView1, listFocused);
        // The main window was built through mainWindow() and is deleted here so it does not
        // outlive the test.
        delete m;
    }

    void scopeRefusals_data()
    {
        QTest::addColumn<bool>("entry");
        // list is the objectName of a combo; position is the index chosen; an empty message means
        // the choice is accepted.
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("message");
        QTest::newRow("top secret") << true << "Combo2" << 0 << S("绝密项目不允许登记，请按规定程序降密后再进行登记");
        // The edit window's text ends with a full-width exclamation mark where the entry window's
        // does not, so each window's text is checked separately.
        QTest::newRow("top secret, edit") << false << "Combo2" << 0
                                          << S("绝密项目不允许登记，请按规定程序降密后再进行登记！");
        QTest::newRow("public") << true << "Combo2" << 4 << S("公开项目不在登记范围内，不予登记！");
        QTest::newRow("civil") << true << "Combo9" << 2 << S("民用项目不在登记范围内，不予登记！");
        QTest::newRow("civil, edit") << false << "Combo9" << 2 << S("民用项目不在登记范围内，不予登记！");
        QTest::newRow("secret accepted") << true << "Combo2" << 1 << QString();
        QTest::newRow("military accepted") << true << "Combo9" << 0 << QString();
    }

    void scopeRefusals()
    {
        QFETCH(bool, entry);
        QFETCH(QString, list);
        QFETCH(int, position);
        QFETCH(QString, message);
        ProjectWindow *w = entry ? frm_tj() : frm_xg();
        QComboBox *c = w->combo(list);
        // Choosing from code, outside loading, still runs the scope rules.
        c->setCurrentIndex(position);
        if (message.isEmpty()) {
            QVERIFY(msg::messages().isEmpty());
            QCOMPARE(c->currentIndex(), position);
            return;
        }
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, message);
        QCOMPARE(msg::messages().at(0).title, S("信息提示"));
        QCOMPARE(msg::messages().at(0).icon, ui::Icon::Information);
        // A refused choice leaves the list with no item and no text.
        QCOMPARE(c->currentIndex(), -1);
        QCOMPARE(c->currentText(), QString());
    }

    void scopeRulesSilentWhileLoading()
    {
        ProjectWindow *w = frm_xg();
        // While IsLoading is set, the same choices that are refused above pass without a message
        // and are kept.
        w->IsLoading = true;
        w->Combo2->setCurrentIndex(0);
        w->Combo9->setCurrentIndex(2);
        w->IsLoading = false;
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(w->Combo2->currentIndex(), 0);
        QCOMPARE(w->Combo9->currentIndex(), 2);
    }

    void departmentCodeLimit()
    {
        // The extra files must exist before the code database they add can be written and read.
        pf->addSiblings();
        {
            // The connection lives only inside this block, so it is gone before initialize reads
            // the same file.
            db::Connection c(siblingCodeDbPath());
            c.exec(QStringLiteral("INSERT INTO CodeLimit (Type, Code, CodeName, Res) VALUES (?,?,?,?)"),
                   {S("主管部门代码"), QStringLiteral("A13"), S("工业和信息化部"), S("该部门不在受理范围内！")});
        }
        // initialize reads CodeLimit, so it must run after the insert for the new limit to count.
        QVERIFY(mainWindow()->mCodeLimit.initialize());
        ProjectWindow *w = frm_tj();
        // Choosing the limited department shows the row's Res text as the message and clears the
        // list.
        w->Combo11->setCurrentIndex(w->Combo11->findText(S("工业和信息化部")));
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("该部门不在受理范围内！"));
        QCOMPARE(w->Combo11->currentIndex(), -1);
        // Another department passes silently: the message count stays at one.
        w->Combo11->setCurrentIndex(0);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(w->Combo11->currentIndex(), 0);
        delete mainWindow();
    }

    void typeSwitchTouchesOnlyTheWindowsOwnProject()
    {
        test::insertProject(gConnString, S("项目甲"), S("单位乙"), S("基础理论"));
        // Counts this project's rows in the first detail table; a stored type switch must remove
        // them only when answered Yes.
        const QString countSql = QStringLiteral("SELECT 1 FROM zDetailInfo1 WHERE MC_XMZ=? AND MC_DW=?");
        {
            db::Connection c(gConnString);
            c.exec(QStringLiteral("INSERT INTO zDetailInfo1 (MC_XMZ, MC_DW) VALUES (?,?)"), {S("项目甲"), S("单位乙")});
        }
        // Typing another project's key in a new window deletes and asks nothing.
        ProjectWindow *w = frm_tj();
        w->Text3->setText(S("项目甲"));
        // The padded unit matches the stored one after trimming, yet nothing is asked or deleted:
        // only the key given by setStoredKey marks the project as the window's own.
        w->Text4->setText(S(" 单位乙 "));
        ui::chooseText(w->Combo4, S("应用技术"));
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(test::countRows(gConnString, countSql, {S("项目甲"), S("单位乙")}), 1);

        // The window's own stored project: the question, No keeps the row and clears the type.
        ui::chooseText(w->Combo4, S("基础理论"));
        w->setStoredKey(S("项目甲"), S("单位乙"));
        msg::setNextAnswer(ui::Answer::No);
        ui::chooseText(w->Combo4, S("应用技术"));
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("是否清空基础理论或软科学数据？"));
        // The question defaults to No.
        QCOMPARE(msg::messages().at(0).defaultAnswer, ui::Answer::No);
        // No keeps the row, clears the type, hides both type pages and empties Combo6.
        QCOMPARE(w->Combo4->currentIndex(), -1);
        QVERIFY(!w->SSTab1->isTabVisible(1) && !w->SSTab1->isTabVisible(2));
        QCOMPARE(w->Combo6->count(), 0);
        QCOMPARE(test::countRows(gConnString, countSql, {S("项目甲"), S("单位乙")}), 1);

        // Yes deletes it at once.
        msg::setNextAnswer(ui::Answer::Yes);
        // The same switch answered Yes deletes the row and fills the type's page and Combo6.
        ui::chooseText(w->Combo4, S("应用技术"));
        QCOMPARE(test::countRows(gConnString, countSql, {S("项目甲"), S("单位乙")}), 0);
        QVERIFY(w->SSTab1->isTabVisible(2));
        QVERIFY(w->Combo6->count() > 0);
    }

    void editWindowTypeSwitchNeedsNameAndUnit()
    {
        ProjectWindow *w = frm_xg();
        // With name and unit still empty, the edit window refuses any type and clears the choice.
        ui::chooseText(w->Combo4, S("软科学"));
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("请先填写项目名称和申请单位信息！"));
        QCOMPARE(w->Combo4->currentIndex(), -1);
    }

    void mirrorsAndUnitNature()
    {
        ProjectWindow *w = frm_tj();
        // Combo5 is copied into the same-named list on both detail pages; Combo8 only into the
        // cbo2 one.
        ui::chooseText(w->Combo5, S("国内领先"));
        QCOMPARE(w->combo(QStringLiteral("cboChengguoshuiping"))->currentText(), S("国内领先"));
        QCOMPARE(w->combo(QStringLiteral("cbo2Chengguoshuiping"))->currentText(), S("国内领先"));
        ui::chooseText(w->Combo8, S("不转让"));
        QCOMPARE(w->combo(QStringLiteral("cbo2Zhuanrangyixiangyufanwei"))->currentText(), S("不转让"));

        // This nature sets the first and third nature lists on both pages and locks them. Locked
        // is not disabled: they stay enabled.
        ui::chooseText(w->Combo1, S("科研机构转制企业"));
        for (const char *p : {"cbo", "cbo2"}) {
            QComboBox *first = w->combo(QString::fromLatin1(p) + QStringLiteral("Danweishuxing1"));
            QComboBox *third = w->combo(QString::fromLatin1(p) + QStringLiteral("Danweishuxing3"));
            QCOMPARE(first->currentText(), S("企业"));
            QCOMPARE(third->currentText(), S("科研机构转制型企业"));
            QVERIFY(ui::isLocked(first) && ui::isLocked(third));
            QVERIFY(first->isEnabled() && third->isEnabled());
        }
        // Locked: the user's keys and wheel change nothing; code still can.
        QComboBox *locked = w->combo(QStringLiteral("cbo2Danweishuxing3"));
        // A down key and one wheel notch of -120 sent straight to the combo stand in for the user;
        // neither may change the item.
        QTest::keyClick(locked, Qt::Key_Down);
        QWheelEvent wheel(QPointF(5, 5), locked->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(locked, &wheel);
        QCOMPARE(locked->currentText(), S("科研机构转制型企业"));
        // A choice made from code passes the lock: index 1 gives the other nature.
        locked->setCurrentIndex(1);
        QCOMPARE(locked->currentText(), S("非科研机构转制型企业"));
        // Restored before the next nature is chosen, so nothing set by hand is left over.
        locked->setCurrentIndex(0);
        // A nature without a third-list value unlocks the third list but keeps the first locked.
        ui::chooseText(w->Combo1, S("大专院校"));
        QCOMPARE(w->combo(QStringLiteral("cboDanweishuxing1"))->currentText(), S("大专院校"));
        QVERIFY(!ui::isLocked(w->combo(QStringLiteral("cbo2Danweishuxing3"))));
        QVERIFY(ui::isLocked(w->combo(QStringLiteral("cbo2Danweishuxing1"))));
        QVERIFY(msg::messages().isEmpty());
    }

    // The unit nature chosen on the basic page opens the free-text box of
    // both detail pages; typing must not go into a box the user cannot see.
    void unitNatureOtherLeavesTheFocusOnTheBasicPage()
    {
        showEntryWindow(S("应用技术"));
        ProjectWindow *w = entryWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        // Combo1 is focused through the mouse before the choice, so the check after it shows the
        // focus did not move.
        w->Combo1->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), w->Combo1);
        ui::chooseText(w->Combo1, S("其他"));
        QVERIFY(!w->edit(QStringLiteral("txt2Danweishuxing4"))->isHidden());
        QVERIFY(!w->edit(QStringLiteral("txtDanweishuxing4"))->isHidden());
        QCOMPARE(QApplication::focusWidget(), w->Combo1);
        // On its own page a revealed box still takes the focus.
        w->SSTab1->setCurrentIndex(2);
        ui::chooseText(w->combo(QStringLiteral("cbo2Yanjiuxingshi1")), S("其他"));
        QCOMPARE(QApplication::focusWidget(), w->control(QStringLiteral("txt2Yanjiuxingshi2")));
    }

    void applicationStateAndItsLeaveRule()
    {
        ProjectWindow *w = frm_tj();
        // This state enables every box of Check2; one is ticked so clearing it can be seen later.
        ui::chooseText(w->Combo7, S("未应用"));
        for (QCheckBox *b : w->Check2)
            QVERIFY(b->isEnabled());
        w->Check2[1]->setChecked(true);

        // Activation or a popup moving the focus does not run the leave rule.
        QComboBox *state = w->combo(QStringLiteral("cbo2yingyongzhuangtai"));
        // A focus-out caused by window activation leaves the mirrored state unset.
        QFocusEvent activation(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(w->Combo7, &activation);
        QCOMPARE(state->currentIndex(), -1);
        // A focus-out by Tab copies the state into the mirror.
        QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w->Combo7, &tab);
        QCOMPARE(state->currentText(), S("未应用"));

        // The other state disables and unticks every box of Check2.
        ui::chooseText(w->Combo7, S("已应用"));
        for (QCheckBox *b : w->Check2)
            QVERIFY(!b->isEnabled() && !b->isChecked());
        // After this mouse focus-out the mirror is empty rather than still holding the earlier
        // state.
        QFocusEvent mouse(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(w->Combo7, &mouse);
        QCOMPARE(state->currentIndex(), -1);
    }

    void exitAsksAndNotesIncompleteness()
    {
        showEntryWindow(S("应用技术"));
        QPointer<ProjectWindow> w = entryWindow();
        // Answers No to the save question, which is also its default.
        msg::setNextAnswer(ui::Answer::No);
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        // Two messages in order: the save question, then the notice that the project is
        // incomplete.
        QCOMPARE(msg::messages().size(), 2);
        QCOMPARE(msg::messages().at(0).text, S("是否保存已填写信息？"));
        QCOMPARE(msg::messages().at(0).defaultAnswer, ui::Answer::No);
        QCOMPARE(msg::messages().at(0).buttons, ui::Buttons::YesNo);
        QCOMPARE(msg::messages().at(1).text, S("已为您退出，但您的项目信息没有填写完整"));
        QCOMPARE(msg::messages().at(1).title, S("温馨提示"));
        QVERIFY(!entryWindowOpen());
        // The exit closed the window and left its deletion pending; flushing it nulls the pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());

        // The next opening loads afresh.
        ProjectWindow *again = frm_tj();
        QCOMPARE(again->Combo4->currentIndex(), -1);
        QVERIFY(!again->SSTab1->isTabVisible(2));
    }

    void changeDetection_data()
    {
        // changed is the ChangedFlag value expected, one or zero.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changed");
        QTest::newRow("opened through the type chooser") << S("应用技术") << QString() << QString() << QString() << 1;
        QTest::newRow("opened without a type") << QString() << QString() << QString() << QString() << 0;
        QTest::newRow("a blank added to the address") << QString() << "Text5" << "abc" << "abc " << 1;
        // Blanks around name or unit count as no change; a blank added to the address or a changed
        // letter case does count.
        QTest::newRow("blanks around the name") << QString() << "Text3" << S("项目") << S("  项目 ") << 0;
        QTest::newRow("blanks around the unit") << QString() << "Text4" << S("单位") << S(" 单位") << 0;
        QTest::newRow("a letter of the name") << QString() << "Text3" << "ab" << "aB" << 1;
    }

    void changeDetection()
    {
        QFETCH(QString, type);
        QFETCH(QString, box);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, changed);
        // An empty type opens the window without the type chooser.
        showEntryWindow(type);
        ProjectWindow *w = entryWindow();
        if (!box.isEmpty()) {
            w->edit(box)->setText(before);
            // The snapshot is retaken after before is set, so the edit from before to after is the
            // only difference.
            w->TakeSnapshot();
            w->edit(box)->setText(after);
        }
        // gRegDate is matched to the picker so the date itself is not taken as a change.
        gRegDate = w->DTPicker1->date();
        w->DetectChanges();
        QCOMPARE(w->ChangedFlag, changed);
    }

    void dateChangeCountsInTheEntryWindowOnly()
    {
        ProjectWindow *entry = frm_tj();
        // The picker is moved three days back while gRegDate follows it, yet the entry window
        // still counts a change.
        entry->DTPicker1->setDate(today().addDays(-3));
        gRegDate = entry->DTPicker1->date();
        entry->DetectChanges();
        QCOMPARE(entry->ChangedFlag, 1);

        ProjectWindow *edit = frm_xg();
        // The same date move in the edit window counts as no change.
        edit->DTPicker1->setDate(today().addDays(-3));
        edit->DetectChanges();
        QCOMPARE(edit->ChangedFlag, 0);
    }

    void summaryPageNeedsNameAndUnit()
    {
        ProjectWindow *w = frm_tj();
        // The summary page with no name or unit shows a message and disables dj_bjxmjj.
        w->SSTab1->setCurrentIndex(3);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("编辑项目简介之前必须填写项目名称和申请登记单位！"));
        QVERIFY(!w->dj_bjxmjj->isEnabled());

        // With both filled, the notice is shown once; ticked, it stays away.
        gSkipWordNotice = false;
        int notices = 0;
        // Stands in for the user: counts each notice, ticks its box and confirms with Command1.
        frm_alarm::testHook = [&](frm_alarm &a) {
            ++notices;
            QCOMPARE(a.Check1->text(), S("以后不要提醒我"));
            a.Check1->setChecked(true);
            a.Command1->click();
        };
        // Leaves the summary page first, since QTabWidget emits nothing when the current index is
        // set again.
        w->SSTab1->setCurrentIndex(0);
        w->Text3->setText(S("项目"));
        w->Text4->setText(S("单位"));
        w->SSTab1->setCurrentIndex(3);
        QVERIFY(w->dj_bjxmjj->isEnabled());
        w->SSTab1->setCurrentIndex(0);
        // A second visit after ticking shows no notice, so the count stays at one.
        w->SSTab1->setCurrentIndex(3);
        frm_alarm::testHook = nullptr;
        QCOMPARE(notices, 1);
        QVERIFY(gSkipWordNotice);
    }

    void fieldValuesRoundTrip()
    {
        ProjectWindow *w = frm_tj();
        // The apostrophe checks that the text survives being read and applied unchanged.
        w->Text3->setText(S("项目'名"));
        ui::chooseText(w->Combo5, S("国内先进"));
        w->Check1[4]->setChecked(true);
        const QMap<QString, QString> values = w->fieldValues();
        QCOMPARE(values.value(QStringLiteral("Text3")), S("项目'名"));
        QCOMPARE(values.value(QStringLiteral("cbo2Chengguoshuiping")), S("国内先进"));
        // Check boxes of an array are keyed by name, underscore and index, and a ticked box reads
        // as "1".
        QCOMPARE(values.value(QStringLiteral("Check1_4")), QStringLiteral("1"));
        QCOMPARE(values.value(QStringLiteral("DTPicker1")), QStringLiteral("2020.06.15"));
        QVERIFY(values.contains(QStringLiteral("txtZongji_1")));
        // The first window is closed before frm_tj builds a new one.
        test::closeProjectWindows();

        ProjectWindow *fresh = frm_tj();
        // Applying the map to a new window and reading it back must give the same map.
        fresh->applyFieldValues(values);
        QCOMPARE(fresh->fieldValues(), values);
    }

    // The archive number box and its caption are never shown: not in the
    // entry window, not in any of the edit window's modes. The box still
    // carries the stored value.
    void archiveNumberNeverShown_data()
    {
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("mode");
        // The opener is carried as an int and cast back to EditOpener.
        QTest::addColumn<int>("opener");
        QTest::newRow("entry window") << true << QString() << 0;
        QTest::newRow("edit") << false << QStringLiteral("0") << int(EditOpener::MainWindow);
        QTest::newRow("copy and add") << false << QStringLiteral("1") << int(EditOpener::MainWindow);
        QTest::newRow("edit from the result list") << false << QStringLiteral("0")
                                                    << int(EditOpener::CurrentYearResults);
        QTest::newRow("view from the earlier-years list") << false << QStringLiteral("0")
                                                           << int(EditOpener::EarlierYearResults);
    }
    void archiveNumberNeverShown()
    {
        QFETCH(bool, entry);
        QFETCH(QString, mode);
        QFETCH(int, opener);
        const QString current = gConnString;
        // The earlier-years view reads the history database with a past year; every other case
        // reads the current database with the current-year value.
        const bool earlier = opener == int(EditOpener::EarlierYearResults);
        const QString db = earlier ? historyDbPath() : current;
        const QString year = earlier ? QStringLiteral("2019") : S("当年");
        test::insertProject(db, S("项目"), S("单位"), S("应用技术"), year);
        {
            db::Connection c(db);
            // Gives the stored archive number a value, so the hidden box's loaded text can be
            // checked.
            c.exec(QStringLiteral("UPDATE JCSJB SET JC_DAH=?"), {S("甲所、乙所")});
        }
        ProjectWindow *w = nullptr;
        if (entry) {
            showEntryWindow(S("应用技术"));
            w = entryWindow();
        } else {
            // The edit window loads from gConnString, so it is pointed at the chosen database and
            // restored at the end.
            gConnString = db;
            gSelYear = year;
            gSelName = S("项目");
            gSelUnit = S("单位");
            gEditMode = mode;
            showEditWindow(EditOpener(opener));
            w = editWindow();
        }
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->SSTab1->currentIndex(), 0);
        // Text16 on the first page is visible to the window, so the invisibility of Text2 comes
        // from the box itself, not from its page.
        QVERIFY(w->Text16->isVisibleTo(w));
        QVERIFY(!w->Text2->isVisibleTo(w));
        int captions = 0;
        for (const QLabel *l : w->findChildren<QLabel *>()) {
            // A label counts as the caption if its buddy is the box or its text contains the
            // caption; exactly one must match, and it is hidden.
            if (l->buddy() == w->Text2 || l->text().contains(S("基层档案号"))) {
                ++captions;
                QVERIFY(!l->isVisibleTo(w));
            }
        }
        QCOMPARE(captions, 1);
        if (!entry)
            QCOMPARE(w->Text2->text(), S("甲所、乙所"));
        test::closeProjectWindows();
        gConnString = current;
    }

    // Not a check: QOLVA_SHOT=<folder> writes pictures of the pages for a look.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("QOLVA_SHOT");
        // Skipped unless the variable names a folder.
        if (folder.isEmpty())
            QSKIP("QOLVA_SHOT not set");
        showEntryWindow(S("应用技术"));
        ProjectWindow *w = entryWindow();
        for (int tab : {0, 2, 3}) {
            w->SSTab1->setCurrentIndex(tab);
            // Moving to the summary page shows a message, so messages are cleared before each
            // picture.
            msg::clearMessages();
            // Lets pending layout and paint work finish before grab.
            QCoreApplication::processEvents();
            w->grab().save(QStringLiteral("%1/entry_tab%2.png").arg(folder).arg(tab));
        }
        w->SSTab1->setCurrentIndex(2);
        // The scroll bar set to its maximum shows the bottom of the third page.
        w->VScroll3->setValue(w->VScroll3->maximum());
        QCoreApplication::processEvents();
        w->grab().save(QStringLiteral("%1/entry_tab2_bottom.png").arg(folder));
        test::closeProjectWindows();
        // The second page shows only for this type, so a new window is opened with it.
        showEntryWindow(S("软科学"));
        entryWindow()->SSTab1->setCurrentIndex(1);
        QCoreApplication::processEvents();
        entryWindow()->grab().save(QStringLiteral("%1/entry_tab1.png").arg(folder));
        entryWindow()->VScroll2->setValue(entryWindow()->VScroll2->maximum());
        QCoreApplication::processEvents();
        entryWindow()->grab().save(QStringLiteral("%1/entry_tab1_bottom.png").arg(folder));
    }
};

// QTEST_MAIN builds the application and runs every slot; the class is declared in this file with
// Q_OBJECT, so its moc output is included at the end.
QTEST_MAIN(TestProjectWindow)
#include "test_projectwindow.moc"

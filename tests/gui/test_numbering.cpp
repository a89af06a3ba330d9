// Registration numbering by competent department, and the administrator
// login and password change.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "admin/adminpassword.h"
#include "admin/numberingwindows.h"
#include "admin/passwordwindows.h"
#include "admin/regnumbers.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

using namespace qolva;
using qolva::test::topLevel;
using namespace qolva::admin;
using qolva::test::insertProject;

namespace {

// kGfk is the department numbered in most tests. Projects of kZbf hold numbers with the same GFK
// identifier, which numbering for kGfk must step over.
const QString kGfk = QStringLiteral("国家国防科技工业局");   // GFK
const QString kZbf = QStringLiteral("中央军委装备发展部"); // ZBF

// Inserts a project, then sets its department and stored number in JCSJB. A null QVariant leaves
// the number NULL, which the tests tell apart from an empty string.
void addProject(const QString &name, const QString &unit, const QString &dept, const QVariant &number)
{
    insertProject(gConnString, name, unit);
    db::Connection c(gConnString);
    c.exec(QStringLiteral("UPDATE JCSJB SET ZG_BM = ?, XH_CGDJH = ? WHERE MC_XMZ = ? AND MC_DW = ?"),
           {dept, number, name, unit});
}

// Looks the number up by project name only, so names must be unique within a test. A NULL number
// comes back as an empty string.
QString numberOf(const QString &name)
{
    db::Connection c(gConnString);
    return c.scalar(QStringLiteral("SELECT XH_CGDJH FROM JCSJB WHERE MC_XMZ = ?"), {name}).toString();
}

// Counts projects carrying DC_BJ = 1, the mark numbering sets on its projects; every test expects
// none left afterwards.
int marks() { return test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ = 1")); }

// Texts of all recorded messages in order, so whole message lists can be compared at once.
QStringList texts()
{
    QStringList out;
    for (const auto &m : ui::testing::messages())
        out << m.text;
    return out;
}

// Opens the chooser, picks the department and confirms with the given year answer.
frm_djhview *openList(QWidget *owner, const QString &dept, const QString &year = QStringLiteral("2020"))
{
    frm_zgbmxz *chooser = openNumbering(owner);
    ui::chooseText(chooser->zgbmcom, dept);
    // Queued before the click, because the year prompt is shown during the click.
    ui::testing::queueInput(year);
    chooser->dj_fdjhqdcmd->click();
    // Null when the chooser refused, for example for a department with no records.
    return chooser->numberingList();
}

// Selects whole rows whose project name is in names, after clearing the old selection. Names not
// in the list are ignored.
void highlight(ProjectListView *list, const QStringList &names)
{
    list->selectionModel()->clearSelection();
    for (int r = 0; r < list->count(); ++r)
        if (names.contains(list->listModel()->row(r).name))
            list->selectionModel()->select(list->listModel()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test starts with no recorded messages and makes its own ProgramFolder.
    void init() { ui::testing::clearMessages(); }

    void chooserOffersDepartmentsAndRefuses()
    {
        test::ProgramFolder folder;
        QWidget owner;
        frm_zgbmxz *chooser = openNumbering(&owner);
        // Opening the chooser disables its owner until it is cancelled, which is checked at the
        // end.
        QVERIFY(!owner.isEnabled());
        // In numbering mode only dj_fdjhqdcmd is visible, and no department is preselected.
        QVERIFY(chooser->dj_fdjhqdcmd->isVisible() && !chooser->dj_zgbmqdcmd->isVisible());
        QCOMPARE(chooser->zgbmcom->currentIndex(), -1);
        QStringList items;
        for (int i = 0; i < chooser->zgbmcom->count(); ++i)
            items << chooser->zgbmcom->itemText(i);
        QCOMPARE(items.first(), kGfk);
        // Certain entries are excluded from the department list.
        QVERIFY(!items.contains(QStringLiteral("中国航空工业第一集团公司")));
        QVERIFY(!items.contains(QStringLiteral("中国航空工业第二集团公司")));

        // Confirming with no department chosen gives the choose-a-department message and keeps the
        // chooser open.
        chooser->dj_fdjhqdcmd->click();
        QCOMPARE(texts(), QStringList{QStringLiteral("登记号按主管部门自动分配，请选择主管部门！")});

        {
            db::Connection c(gConnString);
            // Gives kZbf the identifier ZB in the code table, which the chooser rejects as empty
            // or wrong.
            c.exec(QStringLiteral("UPDATE DJCG_CODE_ZD_14 SET Code_Comment = 'ZB' WHERE exp = ?"), {kZbf});
        }
        // 甲's tail A01 is not a number and 乙's number is a single blank; both are reported as
        // illegal.
        addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, QStringLiteral("2020GFKA01"));
        addProject(QStringLiteral("乙"), QStringLiteral("二厂"), QStringLiteral("教育部"), QStringLiteral(" "));
        struct Case {
            QString dept;
            QString text;
            ui::Icon icon;
        } cases[] = {
            {kZbf, QStringLiteral("主管部门“中央军委装备发展部”的行业标识为空或者有误，不能自动生成登记号！"),
             ui::Icon::Exclamation},
            {kGfk, QStringLiteral("存在非法登记号“2020GFKA01”，请检查更正！"), ui::Icon::Information},
            {QStringLiteral("教育部"), QStringLiteral("存在非法登记号“ ”，请检查更正！"), ui::Icon::Information},
            {QStringLiteral("中国科学院"), QStringLiteral("库中没有主管部门为“中国科学院”的记录！"),
             ui::Icon::Information},
        };
        // Each refusal shows one message with its own icon and the common title, opens no list,
        // and leaves the chooser up for another try.
        for (const Case &c : cases) {
            ui::testing::clearMessages();
            ui::chooseText(chooser->zgbmcom, c.dept);
            chooser->dj_fdjhqdcmd->click();
            QCOMPARE(texts(), QStringList{c.text});
            QCOMPARE(ui::testing::messages().first().icon, c.icon);
            QCOMPARE(ui::testing::messages().first().title, QStringLiteral("信息提示"));
            QVERIFY(!chooser->numberingList());
            QVERIFY(chooser->isVisible());
        }
        // Set before cancelling: the cancel must leave gListSql equal to the same all-projects
        // query.
        gLastSql = ProjectListQuery::all();
        chooser->dj_fdjhqxcmd->click();
        QVERIFY(owner.isEnabled());
        QCOMPARE(gListSql, ProjectListQuery::all());
    }

    // Any stored tail that reads as a number is legal; the highest as text
    // wins, and the start is its value plus one. A tail with a blank in it is
    // lower as text than any serial of digits.
    void startFollowsTheHighestTailReadAsANumber()
    {
        const struct {
            QString number;
            QString start;
        } cases[] = {
            {QStringLiteral("2026GFK 12"), QStringLiteral("001")},
            {QStringLiteral("2026GFK012"), QStringLiteral("013")},
            {QStringLiteral("2026GFK9.5"), QStringLiteral("011")},
            {QStringLiteral("2026GFK1E2"), QStringLiteral("101")},
            {QStringLiteral("2026GFK999"), QStringLiteral("1000")},
        };
        // Worked cases: 012 gives 013, 1E2 reads as 100 and gives 101, and 999 gives 1000, growing
        // past three digits rather than wrapping. A blank in the tail gives 001.
        for (const auto &c : cases) {
            // A new ProgramFolder for each case keeps earlier cases' numbers out of the table.
            test::ProgramFolder folder;
            ui::testing::clearMessages();
            addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, c.number);
            addProject(QStringLiteral("乙"), QStringLiteral("二厂"), kGfk, QVariant());
            QWidget owner;
            frm_djhview *list = openList(&owner, kGfk, QStringLiteral("2026"));
            // On failure the recorded messages are printed, joined by '|'.
            QVERIFY2(list && list->isVisible(), qPrintable(texts().join(QLatin1Char('|'))));
            QVERIFY(texts().isEmpty());
            // gRegSerial already holds the start once the list opens; the issue window's Text1
            // must show the same value.
            QCOMPARE(gRegSerial, c.start);
            list->dj_scdjhcmd->click();
            auto *w = qobject_cast<IssueWindow *>(list->issueWindow());
            QVERIFY(w);
            QCOMPARE(w->Text1->text(), c.start);
            w->cancelButton->click();
            // dj_scdjhtcmd closes the list before this case's folder goes out of scope.
            list->dj_scdjhtcmd->click();
        }
    }

    void allUnnumberedProjectsOfTheDepartment()
    {
        test::ProgramFolder folder;
        // Four kGfk projects: two numbered 001 and 010, one NULL and one empty string, so both
        // count as unnumbered. 戊 belongs to kZbf and stays unnumbered.
        addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, QStringLiteral("2020GFK001"));
        addProject(QStringLiteral("乙"), QStringLiteral("二厂"), kGfk, QStringLiteral("2020GFK010"));
        addProject(QStringLiteral("丙"), QStringLiteral("丁厂"), kGfk, QVariant());
        addProject(QStringLiteral("丁"), QStringLiteral("丙厂"), kGfk, QStringLiteral(""));
        addProject(QStringLiteral("戊"), QStringLiteral("三厂"), kZbf, QVariant());
        // Taken by another department with the same identifier: never issued twice.
        addProject(QStringLiteral("己"), QStringLiteral("四厂"), kZbf, QStringLiteral("2020GFK012"));

        QWidget owner;
        frm_djhview *list = openList(&owner, kGfk, QStringLiteral("2020"));
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->Label5->text(), QStringLiteral("2020"));
        // Label3 counts all four kGfk projects, numbered or not. The start 011 is one past the
        // highest tail, 010.
        QCOMPARE(list->Label3->text(), QStringLiteral("4"));
        QCOMPARE(gSelName, kGfk);
        QCOMPARE(gRegSerial, QStringLiteral("011"));

        list->dj_scdjhcmd->click();
        auto *w = qobject_cast<IssueWindow *>(list->issueWindow());
        // The batch command opens the unmarked window, frm_scts. Command1, for highlighted rows,
        // opens the marked frm_zdsc.
        QVERIFY(w && !w->marked());
        QCOMPARE(w->objectName(), QStringLiteral("frm_scts"));
        QCOMPARE(w->startLabel->text(), QStringLiteral("下一批登记号将从2020GFK"));
        QCOMPARE(w->Text1->text(), QStringLiteral("011"));
        QCOMPARE(w->Label2->text(), QStringLiteral("开始"));
        // The list stays disabled while the issue window is open and is enabled again when it
        // closes.
        QVERIFY(!list->isEnabled());
        w->okButton->click();
        QVERIFY(list->isEnabled());
        // By applying unit (丁厂 sorts before 丙厂); 012 is stepped over.
        QCOMPARE(numberOf(QStringLiteral("丙")), QStringLiteral("2020GFK011"));
        // Worked: 丙 gets 011, 012 is held by 己, so 丁 gets 013 and the next serial becomes 014.
        QCOMPARE(numberOf(QStringLiteral("丁")), QStringLiteral("2020GFK013"));
        QCOMPARE(numberOf(QStringLiteral("甲")), QStringLiteral("2020GFK001"));
        QCOMPARE(numberOf(QStringLiteral("戊")), QString());
        QCOMPARE(gRegSerial, QStringLiteral("014"));
        QCOMPARE(list->ListView1->count(), 4);
        // The list comes sorted by number; the first click on that header reverses it.
        QCOMPARE(list->ListView1->listModel()->row(0).regNo, QStringLiteral("2020GFK001"));
        // Emitting sectionClicked directly sorts as a click on header section 0 would.
        Q_EMIT list->ListView1->header()->sectionClicked(0);
        QCOMPARE(list->ListView1->listModel()->row(0).regNo, QStringLiteral("2020GFK013"));

        ui::testing::clearMessages();
        // A second batch finds nothing left to number and shows the all-numbered message.
        list->dj_scdjhcmd->click();
        QCOMPARE(texts(), QStringList{QStringLiteral("库中主管部门为“国家国防科技工业局”的记录均有登记号！")});
        list->dj_scdjhtcmd->click();
        QVERIFY(owner.isEnabled());
    }

    void highlightedProjectsAndTheStartBox()
    {
        test::ProgramFolder folder;
        addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, QVariant());
        addProject(QStringLiteral("乙"), QStringLiteral("二厂"), kGfk, QVariant());
        addProject(QStringLiteral("丙"), QStringLiteral("三厂"), kGfk, QStringLiteral("2020GFK007"));
        addProject(QStringLiteral("丁"), QStringLiteral("四厂"), kZbf, QStringLiteral("2031GFK008"));
        addProject(QStringLiteral("戊"), QStringLiteral("五厂"), kGfk, QVariant());

        QWidget owner;
        frm_djhview *list = openList(&owner, kGfk, QStringLiteral("2031"));
        QCOMPARE(list->Label5->text(), QStringLiteral("2031"));
        // 008 is 丙's tail 007 plus one. 丁's 008 belongs to kZbf and does not raise the start, yet
        // it is stepped over when numbers are issued.
        QCOMPARE(gRegSerial, QStringLiteral("008"));

        // Only numbered rows highlighted: refused, and no mark is left.
        highlight(list->ListView1, {QStringLiteral("丙")});
        list->Command1->click();
        QCOMPARE(texts(), QStringList{QStringLiteral("没有选中项目，或者选中项目已有登记号！")});
        // The refusal comes before any project is marked, and no issue window opens.
        QCOMPARE(marks(), 0);
        QVERIFY(!list->issueWindow());

        // Cancelled: nothing numbered, no mark left.
        highlight(list->ListView1, {QStringLiteral("甲"), QStringLiteral("丙")});
        list->Command1->click();
        auto *w = qobject_cast<IssueWindow *>(list->issueWindow());
        // Command1 opens the marked variant, frm_zdsc.
        QVERIFY(w && w->marked());
        QCOMPARE(w->objectName(), QStringLiteral("frm_zdsc"));
        QCOMPARE(w->startLabel->text(), QStringLiteral("下一个登记号将从2031GFK"));
        // The numbering marks its projects in its own transaction: none yet.
        QCOMPARE(marks(), 0);
        w->cancelButton->click();
        QCOMPARE(marks(), 0);
        QCOMPARE(numberOf(QStringLiteral("甲")), QString());
        QVERIFY(list->isEnabled());

        // A start that is not a whole number is refused and the window stays.
        highlight(list->ListView1, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        list->Command1->click();
        w = qobject_cast<IssueWindow *>(list->issueWindow());
        // An empty, non-numeric or negative start each gives exactly one message, and the window
        // stays open.
        for (const QString &bad : {QStringLiteral(""), QStringLiteral("x1"), QStringLiteral("-3")}) {
            ui::testing::clearMessages();
            w->Text1->setText(bad);
            w->okButton->click();
            QCOMPARE(texts().size(), 1);
            QVERIFY(w->isVisible());
        }
        // 8 is taken in another department: stepped over.
        w->Text1->setText(QStringLiteral("7"));
        w->okButton->click();
        // Worked: start 7 gives 甲 2031GFK007; 008 is held by 丁, so 乙 gets 009. 丙 keeps its 2020
        // number, and 戊, not highlighted, stays empty. The next serial is 010.
        QCOMPARE(numberOf(QStringLiteral("甲")), QStringLiteral("2031GFK007"));
        QCOMPARE(numberOf(QStringLiteral("乙")), QStringLiteral("2031GFK009"));
        QCOMPARE(numberOf(QStringLiteral("丙")), QStringLiteral("2020GFK007"));
        QCOMPARE(numberOf(QStringLiteral("戊")), QString());
        // A successful run clears its marks as well.
        QCOMPARE(marks(), 0);
        QCOMPARE(gRegSerial, QStringLiteral("010"));
        list->close();
    }

    // Each window a numbering command opens is active and kept above the
    // window it opens over (its transient), which it disables (the grey
    // list): a window manager cannot put it underneath. Each one closed
    // hands the user back to that window, active again.
    void windowsOpenOnTopAndHandBack()
    {
        test::ProgramFolder folder;
        addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, QVariant());
        addProject(QStringLiteral("乙"), QStringLiteral("二厂"), kGfk, QVariant());
        QWidget owner;
        owner.show();
        // QTRY waits until the window manager has activated the owner, so the later activation
        // checks start from a known window.
        QTRY_COMPARE(QApplication::activeWindow(), &owner);
        frm_djhview *list = openList(&owner, kGfk, QStringLiteral("2020"));
        QVERIFY(list && list->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), list);
        QVERIFY(!owner.isEnabled());
        // The list is transient for the owner's window, as each issue window is later for the
        // list's.
        QCOMPARE(list->windowHandle()->transientParent(), owner.windowHandle());

        // The same checks for the highlighted-rows command and the batch command. The batch one
        // numbers every unnumbered project regardless of the selection.
        for (QPushButton *command : {list->Command1, list->dj_scdjhcmd}) {
            highlight(list->ListView1, {QStringLiteral("甲")});
            command->click();
            auto *w = qobject_cast<IssueWindow *>(list->issueWindow());
            QVERIFY2(w, qPrintable(command->objectName()));
            QTRY_COMPARE(QApplication::activeWindow(), w);
            // A dialog: the hint goes out to the window manager for dialogs.
            QCOMPARE(w->windowType(), Qt::Dialog);
            QCOMPARE(w->windowHandle()->transientParent(), list->windowHandle());
            QVERIFY(!list->isEnabled());
            // The user was elsewhere meanwhile (another program's window).
            test::dropActiveWindow();
            w->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), w);
            // Cancelling must enable the list again and make it the active window.
            w->cancelButton->click();
            QVERIFY(list->isEnabled());
            QTRY_COMPARE(QApplication::activeWindow(), list);
        }
        list->close();
        QVERIFY(owner.isEnabled());
        // Closing the list enables the owner and makes it active again.
        QTRY_COMPARE(QApplication::activeWindow(), &owner);
        QCOMPARE(marks(), 0);
    }

    void serialPastNineHundredNinetyNine()
    {
        test::ProgramFolder folder;
        addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, QStringLiteral("2020GFK998"));
        addProject(QStringLiteral("乙"), QStringLiteral("二厂"), kGfk, QVariant());
        addProject(QStringLiteral("丙"), QStringLiteral("三厂"), kGfk, QVariant());
        // issueNumbers is called directly, without the windows, so gRegNoPrefix is set by hand
        // first.
        gRegNoPrefix = QStringLiteral("2020GFK");
        // Worked: from 998, which 甲 holds, 乙 and 丙 get 999 and 1000, and the next serial is 1001,
        // with no cap at three digits.
        const QStringList issued = issueNumbers(gConnString, IssueScope::Department, kGfk, 998);
        QCOMPARE(issued, (QStringList{QStringLiteral("2020GFK999"), QStringLiteral("2020GFK1000")}));
        QCOMPARE(gRegSerial, QStringLiteral("1001"));
    }

    void aFailedRunWritesNothing()
    {
        test::ProgramFolder folder;
        addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, QVariant());
        addProject(QStringLiteral("乙"), QStringLiteral("二厂"), kGfk, QVariant());
        {
            db::Connection c(gConnString);
            // The trigger aborts any update that stores a number ending in 002. Starting at 001,
            // 甲's update succeeds and 乙's fails.
            c.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF XH_CGDJH ON JCSJB "
                                  "WHEN NEW.XH_CGDJH LIKE '%002' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        QWidget owner;
        frm_djhview *list = openList(&owner, kGfk);
        highlight(list->ListView1, {QStringLiteral("甲"), QStringLiteral("乙")});
        list->Command1->click();
        auto *w = qobject_cast<IssueWindow *>(list->issueWindow());
        QVERIFY(w);
        ui::testing::clearMessages();
        w->okButton->click();
        QCOMPARE(ui::testing::messages().size(), 1);
        QVERIFY(texts().first().startsWith(QStringLiteral("生成登记号失败")));
        QCOMPARE(ui::testing::messages().first().icon, ui::Icon::Critical);
        // Neither project keeps a number, so 甲's update was undone along with 乙's. No mark is left
        // and the serial stays at 001.
        QCOMPARE(numberOf(QStringLiteral("甲")), QString());
        QCOMPARE(numberOf(QStringLiteral("乙")), QString());
        QCOMPARE(marks(), 0);
        QCOMPARE(gRegSerial, QStringLiteral("001"));
        QVERIFY(list->isEnabled());
        list->close();
    }

    void yearPromptDefaults()
    {
        test::ProgramFolder folder;
        addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, QVariant());
        QWidget owner;
        // The same default is expected whether the prompt is cancelled (ok false) or accepted
        // empty.
        const QString y = defaultRegYear(today());
        for (bool ok : {false, true}) {
            frm_zgbmxz *chooser = openNumbering(&owner);
            ui::chooseText(chooser->zgbmcom, kGfk);
            ui::testing::queueInput(QString(), ok);
            chooser->dj_fdjhqdcmd->click();
            QCOMPARE(chooser->numberingList()->Label5->text(), y);
            const auto &call = ui::testing::dialogCalls().last();
            QCOMPARE(call.title, QStringLiteral("修改成果登记年度提示！"));
            // The prompt text is checked through the recorded call's filter field; it must begin
            // by quoting the default year.
            QVERIFY(call.filter.startsWith(QStringLiteral("    目前（") + y + QStringLiteral(" ）是系统默认年度")));
            chooser->numberingList()->close();
        }
    }

    // Only a four-digit year is taken; anything else is refused and asked again.
    void yearPromptTakesFourDigitsOnly()
    {
        test::ProgramFolder folder;
        addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, QVariant());
        QWidget owner;
        frm_zgbmxz *chooser = openNumbering(&owner);
        ui::chooseText(chooser->zgbmcom, kGfk);
        const int before = int(ui::testing::dialogCalls().size());
        // Three bad answers are queued and then 2026. The prompt is shown four times, and each
        // refusal quotes the default year as its example.
        for (const QString &answer : {QStringLiteral("abcd"), QStringLiteral("20"), QStringLiteral("../x"),
                                      QStringLiteral("2026")})
            ui::testing::queueInput(answer);
        chooser->dj_fdjhqdcmd->click();
        QCOMPARE(int(ui::testing::dialogCalls().size()) - before, 4);
        QCOMPARE(chooser->numberingList()->Label5->text(), QStringLiteral("2026"));
        QCOMPARE(gRegYear, QStringLiteral("2026"));
        const QString refusal = QStringLiteral("成果登记年度须为4位数字（如%1），请重新输入！").arg(defaultRegYear(today()));
        QCOMPARE(texts(), (QStringList{refusal, refusal, refusal}));
        chooser->numberingList()->close();
    }

    // The chooser closed by its close box, or deleted, while the year box of
    // the list it opens is shown (acted on from the box's seam, or from a
    // timer inside the box's own modal loop): the list goes unshown, nothing
    // touches the chooser afterwards, nothing is numbered or marked, after a
    // close the owner is usable again, and the command works anew.
    void chooserGoesWhileTheYearBoxIsShown_data()
    {
        QTest::addColumn<bool>("modalLoop");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("seam, closed") << false << false;
        QTest::newRow("seam, deleted") << false << true;
        QTest::newRow("modal loop, closed") << true << false;
        QTest::newRow("modal loop, deleted") << true << true;
    }
    void chooserGoesWhileTheYearBoxIsShown()
    {
        QFETCH(bool, modalLoop);
        QFETCH(bool, deleted);
        test::ProgramFolder folder;
        addProject(QStringLiteral("甲"), QStringLiteral("一厂"), kGfk, QVariant());
        QWidget owner;
        owner.show();
        // The QPointer shows whether the chooser was destroyed. opened keeps the raw address, to
        // compare with the box's owner after the chooser is gone.
        QPointer<frm_zgbmxz> chooser = openNumbering(&owner);
        frm_zgbmxz *const opened = chooser;
        ui::chooseText(chooser->zgbmcom, kGfk);

        int runs = 0;
        QWidget *boxWindow = nullptr;
        // Runs while the year box is shown. It records the box's owner window and removes the
        // chooser, either by delete or by close.
        const auto takeChooser = [&](QWidget *window) {
            ++runs;
            boxWindow = window;
            if (deleted) {
                delete chooser.data();
            } else {
                chooser->close();
                // Flushes deferred deletes so any deleteLater from the close takes effect while
                // the box is still up.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        };
        // Puts dialogs back into scripted mode on every exit from this test, so a failure cannot
        // leave later tests with real dialogs.
        const auto scripted = qScopeGuard([] { ui::testing::setDialogsScripted(true); });
        if (modalLoop) {
            // With scripting off a real QInputDialog runs its own modal loop. The zero-delay timer
            // fires inside that loop and finds the box as the active modal widget.
            ui::testing::setDialogsScripted(false);
            QTimer::singleShot(0, &owner, [&] {
                auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
                QVERIFY(box);
                takeChooser(box->parentWidget());
            });
        } else {
            // In seam mode the answer is queued, and the hook runs while the input counts as
            // shown, getting the box's owner in call.owner.
            ui::testing::queueInput(QStringLiteral("2026"));
            ui::testing::setWhileInputShown([&](const ui::testing::DialogCall &call) { takeChooser(call.owner); });
        }
        chooser->dj_fdjhqdcmd->click();
        // Removed right after the click so later prompts in this test do not run it.
        ui::testing::setWhileInputShown(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(runs, 1);
        // The box was owned by the chooser itself.
        QCOMPARE(boxWindow, static_cast<QWidget *>(opened));
        QVERIFY(chooser.isNull());
        QVERIFY(!topLevel<frm_djhview>(QStringLiteral("frm_djhview")));
        QVERIFY(!topLevel<frm_zgbmxz>(QStringLiteral("frm_zgbmxz")));
        QVERIFY(texts().isEmpty());
        QCOMPARE(numberOf(QStringLiteral("甲")), QString());
        QCOMPARE(marks(), 0);
        // After a delete the owner's state is not checked. It is enabled by hand so the second
        // attempt starts from a usable owner.
        if (!deleted)
            QVERIFY(owner.isEnabled());
        owner.setEnabled(true);

        ui::testing::setDialogsScripted(true);
        frm_djhview *list = openList(&owner, kGfk, QStringLiteral("2026"));
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->Label5->text(), QStringLiteral("2026"));
        list->close();
        QVERIFY(owner.isEnabled());
    }

    void adminLogin()
    {
        test::ProgramFolder folder;
        QVERIFY(QFile::remove(AdminPasswordFile())); // a folder without a password file
        QWidget owner;
        frm_admin *login = openAdminLogin(&owner, 0);
        QVERIFY(!owner.isEnabled());
        login->txtPassword->setText(QStringLiteral("x"));
        // With no password file, any entry gives the missing-password error, and the login stays
        // up.
        login->Command1->click();
        QCOMPARE(texts(), QStringList{kPasswordMissingText});
        QCOMPARE(ui::testing::messages().first().title, QStringLiteral("错误"));
        QVERIFY(login->isVisible());

        storePassword(AdminPasswordFile(), QStringLiteral("Admin9"));
        QFile f(AdminPasswordFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The stored file must not contain the password as plain text.
        QVERIFY(!f.readAll().contains("Admin9"));

        ui::testing::clearMessages();
        login->txtPassword->setText(QStringLiteral("admin9"));
        // Differs from the stored password only in case and is refused. Return in the field acts
        // as the button, and the field is emptied.
        QTest::keyClick(login->txtPassword, Qt::Key_Return);
        QCOMPARE(texts(), QStringList{QStringLiteral("你输入密码错误,请重新输入！")});
        QCOMPARE(ui::testing::messages().first().title, QStringLiteral("密码错误"));
        QCOMPARE(ui::testing::messages().first().icon, ui::Icon::Exclamation);
        QCOMPARE(login->txtPassword->text(), QString());

        int opened = 0;
        // Mode 0 calls gOpenCodeMaintenance after a good password; the lambda counts the calls.
        // The owner stays disabled afterwards.
        gOpenCodeMaintenance = [&] { ++opened; };
        login->txtPassword->setText(QStringLiteral("Admin9"));
        login->Command1->click();
        QCOMPARE(opened, 1);
        QVERIFY(!owner.isEnabled());
        gOpenCodeMaintenance = nullptr;

        // Export mode: the login is hidden while the export runs, then the owner is back.
        owner.setEnabled(true);
        login = openAdminLogin(&owner, 1);
        bool hiddenDuringExport = false;
        // Mode 1 calls gExportCodeLibrary. The lambda checks that no frm_admin top-level window
        // exists at that moment.
        gExportCodeLibrary = [&] { hiddenDuringExport = !topLevel<frm_admin>(QStringLiteral("frm_admin")); };
        login->txtPassword->setText(QStringLiteral("Admin9"));
        login->Command1->click();
        QVERIFY(hiddenDuringExport);
        QVERIFY(owner.isEnabled());
        gExportCodeLibrary = nullptr;
    }

    void changePassword()
    {
        test::ProgramFolder folder;
        storePassword(AdminPasswordFile(), QStringLiteral("old"));
        QWidget owner;
        frm_xgmm *w = openChangePassword(&owner);
        QVERIFY(!owner.isEnabled());

        w->Text1->setText(QStringLiteral("old"));
        w->Text2->setText(QStringLiteral("new1"));
        w->Text3->setText(QStringLiteral("new2"));
        w->Command1->click();
        QCOMPARE(texts(), QStringList{QStringLiteral("两次输入的密码不匹配，请重新输入密码！")});
        QCOMPARE(ui::testing::messages().first().title, QStringLiteral("错误"));
        // On a mismatch the old-password field keeps its text and both new fields are emptied.
        QCOMPARE(w->Text1->text(), QStringLiteral("old"));
        QVERIFY(w->Text2->text().isEmpty() && w->Text3->text().isEmpty());

        ui::testing::clearMessages();
        w->Text1->setText(QStringLiteral("OLD"));
        w->Text2->setText(QString());
        w->Text3->setText(QString());
        w->Command1->click();
        // OLD differs only in case and is refused; the stored password is still old.
        QCOMPARE(texts(), QStringList{QStringLiteral("你输入旧密码错误,请重新输入！")});
        QCOMPARE(ui::testing::messages().first().title, QStringLiteral("密码错误"));
        QVERIFY(w->Text1->text().isEmpty());
        QVERIFY(checkPassword(AdminPasswordFile(), QStringLiteral("old")));

        // An empty new password is accepted.
        ui::testing::clearMessages();
        w->Text1->setText(QStringLiteral("old"));
        // With both new fields empty, the change succeeds and the owner is enabled again.
        w->Command1->click();
        QCOMPARE(texts(), QStringList{QStringLiteral("修改密码成功！")});
        QCOMPARE(ui::testing::messages().first().title, QStringLiteral("完成"));
        QVERIFY(owner.isEnabled());
        QVERIFY(checkPassword(AdminPasswordFile(), QString()));
        QVERIFY(!checkPassword(AdminPasswordFile(), QStringLiteral("old")));
    }
};

// Creates the QApplication and runs each private slot as a test, with init before each one.
QTEST_MAIN(TestNumbering)
#include "test_numbering.moc"

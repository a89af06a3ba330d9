// The query window, its two result lists and the export from the
// earlier-years list, driven by control names.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_djcx.h"
#include "main/frm_zhu.h"
#include "main/resultlists.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

using namespace qolva;
using qolva::test::countRows;
using qolva::test::insertProject;

namespace {

QString lastMessage()
{
    const auto &m = ui::testing::messages();
    return m.isEmpty() ? QString() : m.last().text;
}

// Objects scheduled with deleteLater, such as windows closed by the code under test, are destroyed
// only when their DeferredDelete events run. Sending those events now lets checks like
// QVERIFY(!queryWindow()) see the closure in the same step.
void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Chooses a field, an operator and a value, picks the connector and adds.
void addCondition(frm_djcx *w, const QString &field, const QString &op, const QString &value, bool orJoin = false)
{
    if (w->Combo1->currentText() != field)
        ui::chooseText(w->Combo1, field);
    ui::chooseText(w->Combo2, op);
    // The value is set as edit text, so free text such as "abc" for an amount reaches the add
    // handler exactly as typed, even when it is not one of the combo's items.
    w->Combo3->setEditText(value);
    (orJoin ? w->optOr : w->optAnd)->setChecked(true);
    // The click runs the window's own validation, which either appends a display line and an SQL
    // piece or records a message and adds nothing.
    w->cmdAdd->click();
}

// Returns the item texts in row order. Used both for the visible condition lines and for the
// parallel lstSource SQL pieces.
QStringList lines(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

QStringList comboItems(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Scans the model rows linearly and returns the first row whose name matches. When a year is
// given, the year must match too. Returns -1 when no row matches. The year matters in the
// earlier-years list, where one name can appear once per year, e.g. 甲项目 in 2018 and 2019.
int rowOf(ProjectListView *list, const QString &name, const QString &year = {})
{
    for (int r = 0; r < list->count(); ++r) {
        const ProjectListRow &row = list->listModel()->row(r);
        if (row.name == name && (year.isEmpty() || row.year == year))
            return r;
    }
    return -1;
}

void highlight(ProjectListView *list, const QList<int> &rows)
{
    // The existing selection is cleared first, so the given rows become the whole selection. An
    // empty list leaves nothing highlighted, which is how the export refusal is reached.
    list->selectionModel()->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->listModel()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Ticks a row's box as the user's click does.
void tick(ProjectListView *list, int row, bool on)
{
    list->listModel()->setData(list->listModel()->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

int marks(const QString &db)
{
    // Sums the rows flagged for export (DC_BJ non-zero) in both JCSJB and XMJJ of the given
    // database. A result of 0 means every mark is gone.
    return countRows(db, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0"))
           + countRows(db, QStringLiteral("SELECT 1 FROM XMJJ WHERE DC_BJ<>0"));
}

// Opens the earlier-years list over every project of the history database.
frm_lsll *openEarlierYearList()
{
    // With no condition added, OK queries every project. The returned pointer is null when nothing
    // was found.
    showQueryWindow(true);
    queryWindow()->CmdOK->click();
    return earlierYearResultList();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Returns true only when the file opened and every byte was written. Targets are pre-filled
    // this way so overwrite and preservation can be checked by content.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void closeAll()
{
    // The query window is closed only if one is open; the deferred-delete flush then destroys
    // whatever the close scheduled.
    if (frm_djcx *w = queryWindow())
        w->close();
    deleteClosedWindows();
}

} // namespace

// QTest calls init before and cleanup after each private slot, so every test below starts with no
// open windows and a fresh program folder.
class TestQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> m_folder;

private Q_SLOTS:
    // Each test gets its own test::ProgramFolder, whose databases start from the folder's state
    // and are filled through insertProject.
    void init() { m_folder = std::make_unique<test::ProgramFolder>(); }
    // Windows close while their program folder still exists.
    void cleanup()
    {
        closeAll();
        m_folder.reset();
    }

    void displayLinesPiecesAndResults()
    {
        const QString cur = currentYearDbPath();
        // The three projects get amounts of 50, 250 and 300. So ">100" matches 导航 and 通信, ">280"
        // matches only 通信, and "like abc" matches only the first.
        insertProject(cur, QStringLiteral("abc 雷达"), QStringLiteral("甲所"));
        insertProject(cur, QStringLiteral("导航"), QStringLiteral("乙所"));
        insertProject(cur, QStringLiteral("通信"), QStringLiteral("丙所"));
        {
            db::Connection c(cur);
            c.exec(QStringLiteral("UPDATE JCSJB SET XM_ZTZ=? WHERE MC_DW=?"), {50, QStringLiteral("甲所")});
            c.exec(QStringLiteral("UPDATE JCSJB SET XM_ZTZ=? WHERE MC_DW=?"), {250, QStringLiteral("乙所")});
            c.exec(QStringLiteral("UPDATE JCSJB SET XM_ZTZ=? WHERE MC_DW=?"), {300, QStringLiteral("丙所")});
        }
        showQueryWindow(false);
        frm_djcx *w = queryWindow();
        QVERIFY(w);
        QCOMPARE(w->Label1->text(), QStringLiteral("当年数据查询"));
        // Before any condition exists, adding and both connectors are disabled; the first line
        // carries no connector.
        QVERIFY(!w->cmdAdd->isEnabled());
        QVERIFY(!w->optAnd->isEnabled() && !w->optOr->isEnabled());

        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("包含(like)"), QStringLiteral("abc"));
        QVERIFY(w->optAnd->isEnabled() && w->optOr->isEnabled());
        addCondition(w, QStringLiteral("项目总投资"), QStringLiteral("大于(>)"), QStringLiteral("100"));
        addCondition(w, QStringLiteral("项目总投资"), QStringLiteral("大于(>)"), QStringLiteral("280"), true);
        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("等于(=)"), QStringLiteral("导航"), true);
        // Pins the rendering: the first line has no connector, later lines are prefixed with a
        // spaced connector, and values appear either in corner quotes or bare, exactly as listed.
        QCOMPARE(lines(w->lstExpressions),
                 QStringList({QStringLiteral("项目名称  包含  “abc”"),
                              QStringLiteral(" AND 项目总投资  大于(>)  100"),
                              QStringLiteral(" or 项目总投资  大于(>)  “280”"),
                              QStringLiteral(" OR 项目名称  等于(=)  “导航”")}));
        QCOMPARE(w->lblExpCount->text(), QStringLiteral("已设置了 4  个条件"));
        QVERIFY(ui::testing::messages().isEmpty());

        // A first condition on an amount shows its value quoted; "like" on an
        // amount compares the bare number.
        w->cmdCleanUp->click();
        QCOMPARE(w->lstExpressions->count(), 0);
        QVERIFY(w->optOr->isEnabled());
        addCondition(w, QStringLiteral("项目总投资"), QStringLiteral("等于(=)"), QStringLiteral("250"));
        addCondition(w, QStringLiteral("项目总投资"), QStringLiteral("包含(like)"), QStringLiteral("300"), true);
        QCOMPARE(lines(w->lstExpressions), QStringList({QStringLiteral("项目总投资  等于(=)  “250”"),
                                                        QStringLiteral(" or 项目总投资  包含  “300”")}));
        // (=250) or (like 300) matches 导航 (250) and 通信 (300), so the count label reads 2.
        w->CmdOK->click();
        frm_dnll *list = currentYearResultList();
        QVERIFY(list);
        QCOMPARE(list->Label3->text(), QStringLiteral("2"));
        QVERIFY(rowOf(list->ListView1, QStringLiteral("导航")) >= 0);
        QVERIFY(rowOf(list->ListView1, QStringLiteral("通信")) >= 0);
        // The query window stays disabled while its result list is open. The list's back button
        // enables it again.
        QVERIFY(!w->isEnabled());
        list->dj_dncxbackcmd->click();
        QVERIFY(w->isEnabled());
        // The stored report condition holds only placeholders; the LIKE part carries ESCAPE '\\',
        // and the values travel separately as binds.
        QCOMPARE(gReportWhere, QStringLiteral(" where XM_ZTZ=? or XM_ZTZ LIKE ? ESCAPE '\\'"));

        // AND binds tighter than OR, as the lines read: (abc AND >100) OR =导航 → only 导航.
        w->cmdCleanUp->click();
        // Trace: abc 雷达 passes "like abc" but has 50, so it fails ">100". 导航 passes "=导航". 通信
        // fails both sides. One row remains.
        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("包含(like)"), QStringLiteral("abc"));
        addCondition(w, QStringLiteral("项目总投资"), QStringLiteral("大于(>)"), QStringLiteral("100"));
        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("等于(=)"), QStringLiteral("导航"), true);
        w->CmdOK->click();
        list = currentYearResultList();
        QVERIFY(list);
        QCOMPARE(list->ListView1->count(), 1);
        QCOMPARE(list->ListView1->listModel()->row(0).name, QStringLiteral("导航"));

        // Several highlighted rows cannot be edited at once.
        list->dj_dncxbackcmd->click();
        w->cmdCleanUp->click();
        // With every condition cleared, OK lists all three projects, and selectAllRows highlights
        // them before edit is tried.
        w->CmdOK->click();
        list = currentYearResultList();
        list->ListView1->selectAllRows();
        list->dj_cxbjcmd->click();
        QCOMPARE(lastMessage(), QStringLiteral("不允许一次编辑多条记录,请您逐条编辑！"));
        // This button closes the result list and the query window together, so after the flush no
        // query window is found.
        list->dj_dncxtcmd->click();
        deleteClosedWindows();
        QVERIFY(!queryWindow());
    }

    void refusals()
    {
        showQueryWindow(false);
        frm_djcx *w = queryWindow();

        // A code-table field offers only "等于(=)", not chosen.
        ui::chooseText(w->Combo1, QStringLiteral("成果类型"));
        QCOMPARE(comboItems(w->Combo2), QStringList{QStringLiteral("等于(=)")});
        // The single operator is offered but not selected, so an add without choosing it reaches
        // the operator check.
        QCOMPARE(w->Combo2->currentIndex(), -1);
        QVERIFY(comboItems(w->Combo3).contains(QStringLiteral("应用技术")));

        struct Case {
            QString op, value, message;
        };
        // Trace of the order of checks. Case 1 (value, no operator) gives the operator message.
        // Case 2 (neither) gives the value message, so the value is checked first. Case 3
        // (operator, no value) gives the value message too.
        const QList<Case> cases{
            {{}, QStringLiteral("应用技术"), QStringLiteral("运算关系值不能为空,请重新设置。")},
            {{}, {}, QStringLiteral("条件值不能为空,请重新设置。")},
            {QStringLiteral("等于(=)"), {}, QStringLiteral("条件值不能为空,请重新设置。")},
        };
        for (const Case &c : cases) {
            ui::testing::clearMessages();
            // findText on an empty string finds no item and returns -1, so an empty op leaves no
            // operator chosen.
            w->Combo2->setCurrentIndex(w->Combo2->findText(c.op));
            w->Combo3->setEditText(c.value);
            w->cmdAdd->click();
            // Each refusal records exactly one critical message with the shown title, and no line
            // is added.
            QCOMPARE(ui::testing::messages().size(), 1);
            QCOMPARE(lastMessage(), c.message);
            QCOMPARE(ui::testing::messages().last().title, QStringLiteral("信息提示"));
            QCOMPARE(ui::testing::messages().last().icon, ui::Icon::Critical);
            QCOMPARE(w->lstExpressions->count(), 0);
        }

        // Choosing a text field again offers all seven operators, none chosen.
        ui::chooseText(w->Combo1, QStringLiteral("项目名称"));
        QCOMPARE(w->Combo2->count(), 7);
        QCOMPARE(w->Combo2->currentIndex(), -1);
        // A text field offers no preset values, so Combo3 is left empty for typing.
        QCOMPARE(w->Combo3->count(), 0);

        // An amount that is no number is refused.
        ui::testing::clearMessages();
        addCondition(w, QStringLiteral("项目总投资"), QStringLiteral("大于(>)"), QStringLiteral("abc"));
        QCOMPARE(ui::testing::messages().size(), 1);
        QCOMPARE(ui::testing::messages().last().icon, ui::Icon::Critical);
        QCOMPARE(w->lstExpressions->count(), 0);
        // A refused condition adds to neither list, so lstExpressions and lstSource keep one entry
        // per condition, row for row.
        QCOMPARE(w->lstSource->count(), 0);

        // Removing lines.
        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("等于(=)"), QStringLiteral("一"));
        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("等于(=)"), QStringLiteral("二"));
        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("等于(=)"), QStringLiteral("三"), true);
        // Tabbing into the list picks no line.
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        w->lstExpressions->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->lstExpressions->currentRow(), -1);
        // Removing a condition needs a current line; tabbing in picked none, so the remove is
        // refused and all three lines stay.
        w->dj_cxqccmd->click();
        QCOMPARE(lastMessage(), QStringLiteral("请选择要清除的条件"));
        QCOMPARE(w->lstExpressions->count(), 3);
        w->lstExpressions->clearSelection();
        w->lstExpressions->setCurrentRow(-1);
        w->dj_cxqccmd->click();
        QCOMPARE(lastMessage(), QStringLiteral("请选择要清除的条件"));
        // Row 0 cannot be removed alone, since the line after it would then lead with a connector.
        // The refusal uses an information icon, not a critical one.
        w->lstExpressions->setCurrentRow(0);
        w->dj_cxqccmd->click();
        QCOMPARE(lastMessage(), QStringLiteral("不能清除第一条件，如要清除，请选择清空所有条件"));
        QCOMPARE(ui::testing::messages().last().icon, ui::Icon::Information);
        QCOMPARE(w->lstExpressions->count(), 3);
        w->lstExpressions->setCurrentRow(1);
        w->dj_cxqccmd->click();
        QCOMPARE(lines(w->lstExpressions),
                 QStringList({QStringLiteral("项目名称  等于(=)  “一”"), QStringLiteral(" OR 项目名称  等于(=)  “三”")}));
        QCOMPARE(lines(w->lstSource), QStringList({QStringLiteral("MC_XMZ=?"), QStringLiteral(" OR MC_XMZ=?")}));

        // No hit in the current year.
        ui::testing::clearMessages();
        // The current-year database has no such projects, so OK reports no data, opens no list and
        // keeps the lines. The binds hold the values in line order, outside the SQL text.
        w->CmdOK->click();
        QCOMPARE(lastMessage(), QStringLiteral("没有查到符合条件的数据！"));
        QVERIFY(!currentYearResultList());
        QCOMPARE(w->lstExpressions->count(), 2);
        QCOMPARE(gListSql.binds, QVariantList({QStringLiteral("一"), QStringLiteral("三")}));
    }

    void apostropheValueQueriesExactly()
    {
        const QString cur = currentYearDbPath();
        const QString tricky = QStringLiteral("O'Neil's 项目");
        insertProject(cur, tricky, QStringLiteral("甲所"));
        insertProject(cur, QStringLiteral("O"), QStringLiteral("乙所"));
        showQueryWindow(false);
        frm_djcx *w = queryWindow();
        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("等于(=)"), tricky);
        QCOMPARE(lines(w->lstExpressions), QStringList{QStringLiteral("项目名称  等于(=)  “O'Neil's 项目”")});
        w->CmdOK->click();
        frm_dnll *list = currentYearResultList();
        QVERIFY2(list, qPrintable(lastMessage()));
        QCOMPARE(list->ListView1->count(), 1);
        QCOMPARE(list->ListView1->listModel()->row(0).name, tricky);
        // The name is bound as a parameter, so the condition text is the same placeholder form as
        // for any other name.
        QCOMPARE(gReportWhere, QStringLiteral(" where MC_XMZ=?"));
        QCOMPARE(gReportBinds, QVariantList{tricky});
        list->dj_dncxbackcmd->click();

        w->cmdCleanUp->click();
        // LIKE with an apostrophe in the value also matches exactly the one project.
        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("包含(like)"), QStringLiteral("Neil's"));
        w->CmdOK->click();
        QVERIFY(currentYearResultList());
        QCOMPARE(currentYearResultList()->ListView1->count(), 1);
    }

    void earlierYearsReadTheHistoryDatabaseWhileTheirListIsOpen()
    {
        const QString cur = currentYearDbPath();
        const QString hist = historyDbPath();
        insertProject(cur, QStringLiteral("当年项目"), QStringLiteral("甲所"));
        // A known filter is stored in gListSql so the test can check it is restored after leaving
        // earlier-years mode.
        const ProjectListQuery before{QStringLiteral("CG_LX=?"), {QStringLiteral("应用技术")}, {}};
        gListSql = before;

        // Without any project in the history database.
        showQueryWindow(true);
        frm_djcx *w = queryWindow();
        QCOMPARE(w->Label1->text(), QStringLiteral("历年数据查重"));
        // Opening in history mode points gConnString at the history database until that mode ends.
        QCOMPARE(gConnString, hist);
        w->CmdOK->click();
        // The history database is empty here. Running with no condition and running with a
        // condition give different messages, whose exact trailing spaces are pinned.
        QCOMPARE(lastMessage(), QStringLiteral("没有查到符合条件的数据 "));
        addCondition(w, QStringLiteral("项目名称"), QStringLiteral("等于(=)"), QStringLiteral("当年项目"));
        w->CmdOK->click();
        QCOMPARE(lastMessage(), QStringLiteral("没有查到符合条件的数据!  "));
        w->dj_cxqxcmd->click();
        deleteClosedWindows();
        QCOMPARE(gConnString, cur);
        QCOMPARE(gListSql, before);

        // The history database now holds three rows: 甲项目 for 2018 and 2019, and 乙项目 for 2019.
        insertProject(hist, QStringLiteral("甲项目"), QStringLiteral("甲所"), QStringLiteral("应用技术"), QStringLiteral("2018"));
        insertProject(hist, QStringLiteral("甲项目"), QStringLiteral("甲所"), QStringLiteral("应用技术"), QStringLiteral("2019"));
        insertProject(hist, QStringLiteral("乙项目"), QStringLiteral("乙所"), QStringLiteral("软科学"), QStringLiteral("2019"));
        const QStringList years{QStringLiteral("2018"), QStringLiteral("2019")};

        frm_zhu *main = mainWindow();
        showQueryWindow(true);
        w = queryWindow();
        QVERIFY(!main->isEnabled());
        ui::chooseText(w->Combo1, QStringLiteral("年度"));
        // In history mode the year field offers the years found in that database: 2018 and 2019.
        QCOMPARE(comboItems(w->Combo3), years);
        w->CmdOK->click();
        frm_lsll *list = earlierYearResultList();
        QVERIFY(list);
        QCOMPARE(list->Label1->text(), QStringLiteral("3"));

        // Ticking marks the project's main records of every year, at once.
        const int row = rowOf(list->ListView1, QStringLiteral("甲项目"), QStringLiteral("2018"));
        // Ticking the 2018 row marks both of the project's JCSJB rows, 2018 and 2019, but none in
        // XMJJ.
        tick(list->ListView1, row, true);
        QCOMPARE(countRows(hist, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0")), 2);
        QCOMPARE(countRows(hist, QStringLiteral("SELECT 1 FROM XMJJ WHERE DC_BJ<>0")), 0);
        tick(list->ListView1, row, false);
        QCOMPARE(marks(hist), 0);
        // Refresh clears marks of rows that are not listed too, and keeps the count.
        {
            db::Connection c(hist);
            c.exec(QStringLiteral("UPDATE JCSJB SET DC_BJ=1"));
        }
        // The label is forced to 7 so the check after refresh shows that refresh does not recount
        // the rows.
        list->Label1->setText(QStringLiteral("7"));
        list->dj_lnsxcmd->click();
        QCOMPARE(marks(hist), 0);
        QCOMPARE(list->Label1->text(), QStringLiteral("7"));

        // Back from the list: the current year is read again until the next run.
        list->dj_lntccmd->click();
        deleteClosedWindows();
        QVERIFY(!earlierYearResultList());
        QVERIFY(w->isEnabled());
        QCOMPARE(gConnString, cur);
        // Choosing another field and then the year again refills the value combo, now read from
        // the current-year connection.
        ui::chooseText(w->Combo1, QStringLiteral("项目名称"));
        ui::chooseText(w->Combo1, QStringLiteral("年度"));
        QCOMPARE(comboItems(w->Combo3), QStringList{QStringLiteral("当年")});

        // The close box does the same; the next run reads the history again.
        w->CmdOK->click();
        // A new run switches back to the history database, and its list shows all three rows.
        QCOMPARE(gConnString, hist);
        list = earlierYearResultList();
        QVERIFY(list);
        QCOMPARE(list->ListView1->count(), 3);
        list->close();
        deleteClosedWindows();
        QCOMPARE(gConnString, cur);

        // Run again, then leave by the list's exit: both windows close.
        w->CmdOK->click();
        list = earlierYearResultList();
        QVERIFY(list);
        list->dj_lnjscmd->click();
        deleteClosedWindows();
        // The list's exit closes the query window as well.
        QVERIFY(!queryWindow());
        QCOMPARE(gConnString, cur);
        QCOMPARE(gListSql, before);
        // The main list shows the current year again, with its filter.
        QVERIFY(main->isEnabled());
        // After leaving, the main list is read again from the current year and shows its one
        // project.
        QCOMPARE(main->ListView1->count(), 1);
        QCOMPARE(main->ListView1->listModel()->row(0).name, QStringLiteral("当年项目"));
    }

    void exportCarriesHighlightedAndTickedProjectsOnly()
    {
        const QString hist = historyDbPath();
        const QString a = QStringLiteral("甲'项目");
        insertProject(hist, a, QStringLiteral("甲所"), QStringLiteral("应用技术"), QStringLiteral("2018"));
        insertProject(hist, a, QStringLiteral("甲所"), QStringLiteral("应用技术"), QStringLiteral("2019"));
        insertProject(hist, QStringLiteral("乙项目"), QStringLiteral("乙所"), QStringLiteral("软科学"), QStringLiteral("2019"));
        insertProject(hist, QStringLiteral("丙项目"), QStringLiteral("丙所"), QStringLiteral("软科学"), QStringLiteral("2017"));
        insertProject(hist, QStringLiteral("丙项目"), QStringLiteral("丙所"), QStringLiteral("软科学"), QStringLiteral("2018"));
        {
            db::Connection c(hist);
            c.exec(QStringLiteral("UPDATE JCSJB SET DJ_RQXX='2018.05.01', BZHU2='一等奖', JS_LB='电子信息'"));
        }
        frm_lsll *list = openEarlierYearList();
        QVERIFY(list);
        ProjectListView *lv = list->ListView1;

        // Nothing highlighted: refused, ticks stay.
        tick(lv, rowOf(lv, QStringLiteral("丙项目"), QStringLiteral("2017")), true);
        highlight(lv, {});
        list->Command3->click();
        QCOMPARE(lastMessage(), QStringLiteral("选中的项目数为零，请选中要导出的项目后再执行此操作"));
        QCOMPARE(countRows(hist, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0")), 2);

        // An existing target: "No" asks again, "Yes" replaces it.
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("it's out.mdb"));
        QVERIFY(writeFile(target, "old"));
        highlight(lv, {rowOf(lv, a, QStringLiteral("2018")), rowOf(lv, a, QStringLiteral("2019"))});
        ui::testing::clearMessages();
        // Two file names and two answers are queued. The first pick exists and is answered No,
        // which asks for a file again. The second pick exists and is answered Yes. That gives 3
        // messages: two overwrite questions and the completion message.
        ui::testing::queueFileName(target);
        ui::testing::queueFileName(target);
        ui::testing::setNextAnswer(ui::Answer::No);
        ui::testing::setNextAnswer(ui::Answer::Yes);
        list->Command3->click();
        const auto &msgs = ui::testing::messages();
        QCOMPARE(msgs.size(), 3);
        QCOMPARE(msgs.at(0).text, QStringLiteral("文件“") + target + QStringLiteral("”已经存在，是否覆盖"));
        QCOMPARE(msgs.at(0).title, QStringLiteral("信息提示"));
        QCOMPARE(msgs.at(0).icon, ui::Icon::None);
        QCOMPARE(msgs.at(0).buttons, ui::Buttons::YesNo);
        QCOMPARE(msgs.at(0).defaultAnswer, ui::Answer::No);
        QCOMPARE(msgs.at(2).text, QStringLiteral("导出完成！    "));
        QCOMPARE(gFileName, QString());

        // Highlighted 甲'项目 carries its JCSJB and XMJJ rows for both years. Ticked 丙项目 carries only
        // its 2 JCSJB rows. 乙项目 is not exported. So JCSJB totals 4 and XMJJ totals 2.
        QCOMPARE(countRows(target, QStringLiteral("SELECT 1 FROM JCSJB WHERE MC_XMZ=?"), {a}), 2);
        QCOMPARE(countRows(target, QStringLiteral("SELECT 1 FROM XMJJ WHERE MC_XMZ=?"), {a}), 2);
        QCOMPARE(countRows(target, QStringLiteral("SELECT 1 FROM JCSJB WHERE MC_XMZ=?"), {QStringLiteral("丙项目")}), 2);
        QCOMPARE(countRows(target, QStringLiteral("SELECT 1 FROM JCSJB")), 4);
        QCOMPARE(countRows(target, QStringLiteral("SELECT 1 FROM XMJJ")), 2);
        QCOMPARE(countRows(target, QStringLiteral("SELECT 1 FROM JCSJB WHERE DJ_RQXX IS NULL AND BZHU2 IS NULL "
                                                  "AND JS_LB IS NULL AND DC_BJ=0")),
                 4);
        // These tables exist in the target but receive no rows.
        for (const char *t : {"zDetailInfo1", "zDetailInfo2", "zCompany", "zGroupMember", "zZhishichanquan"})
            QCOMPARE(countRows(target, QStringLiteral("SELECT 1 FROM %1").arg(QLatin1String(t))), 0);
        // After export no marks remain in the history database, and the target folder holds only
        // the one file.
        QCOMPARE(marks(hist), 0);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void failedExportLeavesTheTargetAlone()
    {
        const QString hist = historyDbPath();
        insertProject(hist, QStringLiteral("甲项目"), QStringLiteral("甲所"), QStringLiteral("应用技术"), QStringLiteral("2018"));
        insertProject(hist, QStringLiteral("乙项目"), QStringLiteral("乙所"), QStringLiteral("应用技术"), QStringLiteral("2018"));
        frm_lsll *list = openEarlierYearList();
        QVERIFY(list);
        ProjectListView *lv = list->ListView1;
        // One project is ticked and the other highlighted, so both selection kinds feed the
        // export.
        tick(lv, rowOf(lv, QStringLiteral("乙项目")), true);
        highlight(lv, {rowOf(lv, QStringLiteral("甲项目"))});

        // The program's own files are refused as targets; a cancel ends quietly.
        ui::testing::clearMessages();
        // The history database itself is offered first and refused with a critical message naming
        // its native path. The empty name that follows cancels without further messages, and no
        // marks remain afterwards.
        ui::testing::queueFileName(hist);
        ui::testing::queueFileName(QString());
        list->Command3->click();
        QCOMPARE(ui::testing::messages().size(), 1);
        QCOMPARE(ui::testing::messages().first().icon, ui::Icon::Critical);
        QVERIFY(lastMessage().contains(QDir::toNativeSeparators(hist)));
        QCOMPARE(marks(hist), 0);

        // A failing copy (the blank exchange file lacks a table) rolls back.
        tick(lv, rowOf(lv, QStringLiteral("乙项目")), true);
        {
            db::Connection c(blankExchangeDbPath());
            c.exec(QStringLiteral("DROP TABLE XMJJ"));
        }
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("old.mdb"));
        QVERIFY(writeFile(target, "old contents"));
        ui::testing::clearMessages();
        ui::testing::queueFileName(target);
        ui::testing::setNextAnswer(ui::Answer::Yes);
        list->Command3->click();
        // Two messages are recorded: the overwrite question, answered Yes, and the failure.
        QCOMPARE(ui::testing::messages().size(), 2);
        QVERIFY2(lastMessage().startsWith(QStringLiteral("导出失败：")), qPrintable(lastMessage()));
        QCOMPARE(ui::testing::messages().last().icon, ui::Icon::Critical);
        QFile check(target);
        QVERIFY(check.open(QIODevice::ReadOnly));
        // The old target keeps its bytes, no extra file is left beside it, marks are cleared, and
        // the history rows are untouched.
        QCOMPARE(check.readAll(), QByteArray("old contents"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(marks(hist), 0);
        QCOMPARE(countRows(hist, QStringLiteral("SELECT 1 FROM JCSJB")), 2);
    }
};

// Creates the application object and runs the slots in declaration order, each wrapped by init and
// cleanup.
QTEST_MAIN(TestQuery)
#include "test_query.moc"

// The main window driven by object name: layout, filter, record commands.
#include "admin/numberingwindows.h"
#include "app/codelists.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "app/mainwindowlink.h"
#include "app/schema.h"
#include "main/frm_cglx.h"
#include "main/frm_djcx.h"
#include "main/frm_zhu.h"
#include "platform/doc/wordprocessor.h"
#include "platform/ui/twips.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace qolva;
namespace msg = qolva::ui::testing;

namespace {

// Title expected on the information boxes: the refusals and the help message are checked against
// it, and the confirmation boxes carry other titles.
const QString kInfo = QStringLiteral("信息提示");

// Fills the five tables that insertProject leaves empty.
void addDetails(const QString &db, const QString &name, const QString &unit)
{
    // The connection lives only for this call. Name and unit are bound as parameters, so names
    // with apostrophes or quote marks, like those in the delete tests, are stored exactly as
    // typed.
    db::Connection c(db);
    // mid(2) skips the first two of the seven project tables, which leaves the five that get one
    // row each. keyColumns gives that table's name column and unit column.
    for (const QString &t : schema::projectTables().mid(2)) {
        const auto [n, u] = schema::keyColumns(t);
        c.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(t, n, u), {name, unit});
    }
}

// Rows of a project in each of the seven tables.
QList<int> rowsPerTable(const QString &db, const QString &name, const QString &unit)
{
    // One count per table, in projectTables order. A project written by insertProject and then
    // addDetails reads as seven 1s, and one fully deleted reads as seven 0s.
    QList<int> out;
    for (const QString &t : schema::projectTables()) {
        const auto [n, u] = schema::keyColumns(t);
        out << test::countRows(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ?").arg(t, n, u),
                               {name, unit});
    }
    return out;
}

// Keeps only the text of each recorded message. Tests that care about title, icon or buttons check
// those on the message itself.
QStringList texts(const QList<msg::Message> &ms)
{
    QStringList out;
    for (const auto &m : ms)
        out << m.text;
    return out;
}

} // namespace

// Each test slot gets a fresh program folder and an empty message record from init. cleanup tears
// down the windows the slot opened, so no main window or chooser carries over to the next slot.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> folder;
    // Copied from gConnString after the ProgramFolder is built, so it holds the value in effect
    // for this test's folder.
    QString db;

    // Form_Load runs before show, so projects inserted before this call are already listed and
    // counted. Projects added afterwards appear only after a refresh such as choosing an entry in
    // Combo1.
    frm_zhu *load()
    {
        frm_zhu *w = mainWindow();
        w->Form_Load();
        w->show();
        return w;
    }
    // Aborts the whole run with qFatal instead of failing the test. QVERIFY can only return from a
    // void function, and this helper returns a pointer.
    template <typename T> T *child(const char *name)
    {
        T *c = mainWindow()->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // Buttons and menu actions are looked up by the same object name. A push button of that name
    // wins; otherwise the QAction is triggered, and child aborts the run if neither exists.
    void trigger(const char *name)
    {
        if (auto *b = mainWindow()->findChild<QPushButton *>(QString::fromLatin1(name)))
            b->click();
        else
            child<QAction>(name)->trigger();
    }
    // setCurrentIndex does not emit activated, which Qt reserves for user choices, so the signal
    // is emitted by hand to reach the window's handler. A missing text fails the test, but the
    // QVERIFY only returns from this helper.
    void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        QVERIFY(i >= 0);
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }
    // Clears the selection first, so the given rows replace any earlier highlight, and an empty
    // list leaves nothing highlighted. select() does not move the current index;
    // noHighlightOpensTheCurrentRow relies on that.
    void highlight(const QList<int> &rows)
    {
        ProjectListView *list = mainWindow()->ListView1;
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->listModel()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Finds a row by name and unit in the model's present order, or returns -1. Tests then need
    // not assume the list keeps insertion order.
    int rowOf(const QString &name, const QString &unit)
    {
        const auto &rows = mainWindow()->ListView1->listModel()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].name == name && rows[i].unit == unit)
                return i;
        return -1;
    }

private Q_SLOTS:
    // Runs before each test function. The folder comes first so that gConnString is read after it
    // exists.
    void init()
    {
        folder = std::make_unique<test::ProgramFolder>();
        db = gConnString;
        msg::clearMessages();
    }
    // The type chooser and the main window are closed and deleted before the folder is released.
    void cleanup()
    {
        closeTypeChooser();
        delete mainWindow();
        folder.reset();
    }

    // Button geometry is given in twips and converted per window. Each button is 900 wide and 375
    // high at top 160, and the left edges step 920 apart from the second one on, e.g. 960 + 920 =
    // 1880.
    void captionsAndMenus()
    {
        frm_zhu *w = load();
        QCOMPARE(w->windowTitle(), QStringLiteral("QOLVA2020版"));
        const struct {
            const char *name;
            const char *caption;
            int left;
        } buttons[] = {{"dj_tjcmd", "添  加", 60},   {"dj_tjfzcmd", "复制添加", 960}, {"dj_xgcmd", "编  辑", 1880},
                       {"dj_sccmd", "删  除", 2800}, {"dj_cxcmd", "查 询", 3720}};
        for (const auto &b : buttons) {
            auto *btn = child<QPushButton>(b.name);
            QCOMPARE(btn->text(), QString::fromUtf8(b.caption));
            QVERIFY(btn->isVisible());
            QCOMPARE(btn->geometry(), QRect(ui::twipsX(b.left, w), ui::twipsY(160, w), ui::twipsX(900, w), ui::twipsY(375, w)));
        }
        QCOMPARE(child<QPushButton>("Command1")->text(), QStringLiteral("生成登记号"));
        // Command1 exists with its caption but is not shown.
        QVERIFY(!child<QPushButton>("Command1")->isVisible());
        QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("成果类型"));
        QCOMPARE(child<QLabel>("Label3")->text(), QStringLiteral("项目数"));
        // Label4 holds the project count; an empty database shows "0".
        QCOMPARE(child<QLabel>("Label4")->text(), QStringLiteral("0"));

        // Menu bar: submenu captions and their items, then the two bar items.
        QStringList bar;
        // Each bar entry becomes "name=text", followed by "|name=text" for each item of its
        // submenu. The help and exit entries have no submenu and give a single pair.
        for (QAction *a : w->menuBar()->actions()) {
            QString line = a->objectName() + QLatin1Char('=') + a->text();
            if (a->menu()) {
                for (QAction *i : a->menu()->actions())
                    line += QLatin1Char('|') + i->objectName() + QLatin1Char('=') + i->text();
            }
            bar << line;
        }
        const QStringList expected = {
            QStringLiteral("dj_xmgl=成果登记管理(&M)|dj_xmtj=添加项目|dj_tjfz=复制添加|dj_xmxg=编辑项目|dj_xmsc=删除项目|dj_cx=查询项目"),
            QStringLiteral("dj_tj=登记表及报表预览打印(&S)|dj_xmdy=空白登记表|dj_dyxmb=成果登记表|dj_tjxmhz=登记项目汇总表（报送单位）"
                           "|dj_djxmzg=登记项目汇总表（受理单位）|qktj=登记项目情况统计|dj_qgb1=全国科技成果统计表（空表）"
                           "|kjbtongjibiao=全国科技成果统计表"),
            QStringLiteral("dj_sjkwh=数据维护(&D)|dj_csh=初始化数据库|dr_dnsjk=数据导入|dj_xmdc=数据导出|dj_sjgd=本年度项目归档"
                           "|dj_dcdsb=导出到国防奖申报数据库|dj_sbgj=生成上报国家统计数据|dj_scdjh=生成成果登记号"),
            QStringLiteral("dj_lnsjwh=历年数据维护(&Y)|dj_lnsjcx=历年数据查重|dr_lssjk=历年数据导入|dj_lnsjnd=历年数据导出(按年度)"
                           "|qc_lnsjk=历年数据清除(按年度)|dj_lnsjqb=历年数据库备份|dj_lnsjhf=历年数据库恢复"),
            QStringLiteral("dmwh=代码管理|dj_dmwh=代码维护|dj_dcdm=导出代码|dj_drdm=导入代码"),
            QStringLiteral("dj_bz=帮助(&H)"),
            QStringLiteral("dj_tc=退出"),
        };
        QCOMPARE(bar, expected);

        // dj_kjcd is the list's popup menu; its items are checked in order.
        QStringList popup;
        for (QAction *a : w->dj_kjcd->actions())
            popup << a->objectName() + QLatin1Char('=') + a->text();
        QCOMPARE(popup, (QStringList{QStringLiteral("dj_kjtj=添加项目"), QStringLiteral("dj_kjxg=编辑项目"),
                                     QStringLiteral("dj_kjdc=导出项目"), QStringLiteral("dj_kjsc=删除项目"),
                                     QStringLiteral("dj_dyxm=预览打印项目"), QStringLiteral("dj_xmqx=选中全部项目")}));

        QStringList headers;
        QList<int> widths;
        // Only the first eight columns are compared.
        for (int c = 0; c < 8; ++c) {
            headers << w->ListView1->model()->headerData(c, Qt::Horizontal).toString();
            widths << w->ListView1->columnWidth(c);
        }
        QCOMPARE(headers, (QStringList{QStringLiteral("成果登记号"), QStringLiteral("奖项"), QStringLiteral("项目名称"),
                                       QStringLiteral("申报登记单位"), QStringLiteral("年度"), QStringLiteral("成果类型"),
                                       QStringLiteral("主要完成人"), QStringLiteral("主管部门")}));
        // Column 2 is 3500 twips at 1440 per inch. At 96 dpi that is 3500 * 96 / 1440 = 233
        // pixels, with integer division dropping the .33.
        QCOMPARE(widths.at(2), 3500 * w->ListView1->logicalDpiX() / 1440);
        // Loading an empty database raises no message at all.
        QVERIFY(msg::messages().isEmpty());

        // A full registration number shows whole beside the row's check box.
        ProjectListRow row;
        // An eleven-character number is the case checked: fitting the column to its contents must
        // not widen it beyond the width set at load.
        row.regNo = QStringLiteral("2026GWM1234");
        ProjectRows rows;
        rows.append(row);
        w->ListView1->listModel()->setRows(std::move(rows));
        const int width = w->ListView1->columnWidth(0);
        w->ListView1->resizeColumnToContents(0);
        QVERIFY2(w->ListView1->columnWidth(0) <= width,
                 qPrintable(QStringLiteral("%1 > %2").arg(w->ListView1->columnWidth(0)).arg(width)));
    }

    // Combo1 lists 全部 first, then the type codes from DJCG_CODE_ZD_01. Choosing an entry reloads
    // the list and resets Label4 to the number of rows shown.
    void filterShowsOneType()
    {
        test::insertProject(db, QStringLiteral("甲"), QStringLiteral("一所"), QStringLiteral("应用技术"));
        test::insertProject(db, QStringLiteral("乙"), QStringLiteral("二所"), QStringLiteral("基础理论"));
        test::insertProject(db, QStringLiteral("丙"), QStringLiteral("三所"), QStringLiteral("应用技术"));
        frm_zhu *w = load();
        QStringList items;
        for (int i = 0; i < w->Combo1->count(); ++i)
            items << w->Combo1->itemText(i);
        QCOMPARE(items, QStringList{QStringLiteral("全部")} + codeTexts(db, QStringLiteral("DJCG_CODE_ZD_01")));
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("全部"));
        QCOMPARE(w->Label4->text(), QStringLiteral("3"));

        const struct {
            const char *type;
            int count;
        } cases[] = {{"应用技术", 2}, {"基础理论", 1}, {"软科学", 0}, {"全部", 3}};
        // gDeleteMode is set to 1 before each choice, so the check after it shows that any filter
        // choice leaves delete mode. 软科学 has no project and gives 0 rows, though it must still be
        // in the list for choose to pass.
        for (const auto &c : cases) {
            gDeleteMode = 1;
            choose(w->Combo1, QString::fromUtf8(c.type));
            QCOMPARE(w->ListView1->count(), c.count);
            QCOMPARE(w->Label4->text(), QString::number(c.count));
            QCOMPARE(gDeleteMode, 0);
            // For a single type, every listed row must carry that type; 全部 mixes types and is
            // skipped.
            if (QString::fromUtf8(c.type) != QStringLiteral("全部"))
                for (const auto &r : w->ListView1->listModel()->rows())
                    QCOMPARE(r.type, QString::fromUtf8(c.type));
        }
    }

    void loadDropsScratchTables()
    {
        {
            // The braces close this connection before load runs.
            db::Connection c(db);
            // Only four of the scratch tables are created. The check below also names temp2, temp4
            // and temp5, so load must leave none of the seven behind, whether or not each one
            // existed.
            for (const char *t : {"temp", "temp1", "temp3", "temp8"})
                c.exec(QStringLiteral("CREATE TABLE %1 (x TEXT)").arg(QString::fromLatin1(t)));
        }
        load();
        db::Connection c(db);
        for (const char *t : {"temp", "temp1", "temp2", "temp3", "temp4", "temp5", "temp8"})
            QVERIFY2(!c.tableExists(QString::fromLatin1(t)), t);
        // Dropping the tables raises no message.
        QVERIFY(msg::messages().isEmpty());
    }

    void refusals_data()
    {
        // The columns are: projects inserted, rows highlighted, the object name of the command,
        // and the expected message.
        QTest::addColumn<int>("projects");
        QTest::addColumn<QList<int>>("highlighted");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected"); // empty: no message
        const QString noEdit = QStringLiteral("没有选择的项目，不能进行编辑操作！");
        const QString severalEdit = QStringLiteral("不允许一次编辑多条记录,请您逐条编辑");
        const QString severalCopy = QStringLiteral("不允许一次添加复制多条记录,请您逐条复制");
        QTest::newRow("empty edit button") << 0 << QList<int>{} << "dj_xgcmd" << noEdit;
        QTest::newRow("empty edit menu") << 0 << QList<int>{} << "dj_xmxg" << noEdit;
        // With no rows, the popup's edit shows nothing, while the button and the menu item refuse
        // with a message.
        QTest::newRow("empty edit popup") << 0 << QList<int>{} << "dj_kjxg" << QString();
        QTest::newRow("empty copy") << 0 << QList<int>{} << "dj_tjfzcmd"
                                    << QStringLiteral("没有选择的项目，不能进行复制添加操作！");
        QTest::newRow("empty copy menu") << 0 << QList<int>{} << "dj_tjfz"
                                         << QStringLiteral("没有选择的项目，不能进行复制添加操作！");
        QTest::newRow("empty delete") << 0 << QList<int>{} << "dj_sccmd"
                                      << QStringLiteral("没有选择的项目，不能进行删除操作！");
        // With rows present but none highlighted, the popup's delete asks the user to pick a
        // record.
        QTest::newRow("none highlighted delete") << 2 << QList<int>{} << "dj_kjsc"
                                                 << QStringLiteral("请选择要删除的记录");
        QTest::newRow("two edit") << 2 << QList<int>{0, 1} << "dj_xgcmd" << severalEdit;
        QTest::newRow("two edit popup") << 2 << QList<int>{0, 1} << "dj_kjxg" << severalEdit;
        QTest::newRow("two copy") << 2 << QList<int>{0, 1} << "dj_tjfzcmd" << severalCopy;
    }
    // Each row must end with exactly the expected message and no others. No row may change the
    // number of projects in JCSJB.
    void refusals()
    {
        QFETCH(int, projects);
        QFETCH(QList<int>, highlighted);
        QFETCH(QString, command);
        QFETCH(QString, expected);
        for (int i = 0; i < projects; ++i)
            test::insertProject(db, QStringLiteral("项目%1").arg(i), QStringLiteral("单位"));
        load();
        highlight(highlighted);
        // Object names are plain ASCII, so the Latin-1 conversion keeps them intact.
        trigger(command.toLatin1().constData());
        const QStringList shown = texts(msg::messages());
        QCOMPARE(shown, expected.isEmpty() ? QStringList{} : QStringList{expected});
        if (!expected.isEmpty())
            QCOMPARE(msg::messages().first().title, kInfo);
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM JCSJB")), projects);
    }

    // Copy-add through the button sets gEditMode to "1" and edit sets "0". gSelIndex is one-based,
    // so list row 1 (乙) gives 2 and row 0 (甲) gives 1.
    void editAndCopyOpenTheEditWindow()
    {
        test::insertProject(db, QStringLiteral("甲"), QStringLiteral("一所"), QStringLiteral("基础理论"));
        test::insertProject(db, QStringLiteral("乙"), QStringLiteral("二所"), QStringLiteral("应用技术"));
        frm_zhu *w = load();
        highlight({1});
        trigger("dj_tjfzcmd");
        QCOMPARE(gEditMode, QStringLiteral("1"));
        QCOMPARE(gSelName, QStringLiteral("乙"));
        QCOMPARE(gSelUnit, QStringLiteral("二所"));
        QCOMPARE(gSelIndex, 2);
        // The copy first tells the user which project type is being added.
        QCOMPARE(msg::messages().first().text, QStringLiteral("注意，当前添加的项目类型为“应用技术”"));
        msg::clearMessages();
        highlight({0});
        w->ListView1->setCurrentIndex(w->ListView1->listModel()->index(0, 0));
        trigger("dj_tjfz");
        // A 基础理论 project gets the message that groups it with 软科学.
        QCOMPARE(msg::messages().first().text, QStringLiteral("注意，当前添加的项目类型为“基础理论或软科学”"));
        highlight({0});
        trigger("dj_xmxg");
        QCOMPARE(gEditMode, QStringLiteral("0"));
        QCOMPARE(gSelName, QStringLiteral("甲"));
        QCOMPARE(gSelIndex, 1);
        // The edit window holds the main window disabled until closeProjectWindows closes it.
        QVERIFY(project_form::editWindowOpen());
        QVERIFY(!w->isEnabled());
        QVERIFY(project_form::closeProjectWindows());
        QVERIFY(w->isEnabled());
    }

    // With no row highlighted, edit and copy open the current row, and the
    // row rewritten after a save is that one, not the row opened before.
    void noHighlightOpensTheCurrentRow()
    {
        test::insertProject(db, QStringLiteral("甲"), QStringLiteral("一所"));
        test::insertProject(db, QStringLiteral("乙"), QStringLiteral("二所"));
        test::insertProject(db, QStringLiteral("丙"), QStringLiteral("三所"));
        frm_zhu *w = load();
        ProjectListView *list = w->ListView1;
        // Both commands are run under the same two conditions: first a highlighted row, then no
        // highlight but a current row.
        for (const char *command : {"dj_xgcmd", "dj_tjfzcmd"}) {
            highlight({2});
            trigger(command);
            // Row 2 is highlighted, so the one-based index is 3.
            QCOMPARE(gSelIndex, 3);
            QVERIFY(project_form::closeProjectWindows());
            list->clearSelection();
            // NoUpdate moves only the current index to row 1 and leaves the selection empty. Edit
            // and copy must then fall back to this current row, which gives 乙 and index 2.
            list->selectionModel()->setCurrentIndex(list->listModel()->index(1, 0), QItemSelectionModel::NoUpdate);
            trigger(command);
            QCOMPARE(gSelName, QStringLiteral("乙"));
            QCOMPARE(gSelIndex, 2);
            QVERIFY(project_form::closeProjectWindows());
        }
    }

    void deleteSeveral()
    {
        // The name has an apostrophe and curly quotes, and two projects share it under different
        // units. This checks that deletion matches both name and unit and that the quotes reach
        // the SQL intact.
        const QString odd = QStringLiteral("O'Brien的“项目”");
        test::insertProject(db, QStringLiteral("甲"), QStringLiteral("一所"));
        test::insertProject(db, odd, QStringLiteral("二所"));
        test::insertProject(db, odd, QStringLiteral("三所")); // same name, other unit
        for (const auto &[n, u] : {std::pair{QStringLiteral("甲"), QStringLiteral("一所")}, {odd, QStringLiteral("二所")},
                                   {odd, QStringLiteral("三所")}})
            addDetails(db, n, u);
        frm_zhu *w = load();

        highlight({rowOf(QStringLiteral("甲"), QStringLiteral("一所")), rowOf(odd, QStringLiteral("二所"))});
        // The queued answer is given to the next question box. No keeps all three projects.
        msg::setNextAnswer(ui::Answer::No);
        trigger("dj_sccmd");
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM JCSJB")), 3);

        // The rows are highlighted again before the second attempt, so it does not depend on what
        // the refused delete left selected.
        highlight({rowOf(QStringLiteral("甲"), QStringLiteral("一所")), rowOf(odd, QStringLiteral("二所"))});
        msg::clearMessages();
        msg::setNextAnswer(ui::Answer::Yes);
        trigger("dj_xmsc");
        // Deleting several projects asks once, with the count in the text, and defaults to No.
        QCOMPARE(msg::messages().size(), 1);
        const msg::Message &m = msg::messages().first();
        QCOMPARE(m.text, QStringLiteral("确定要删除所选的2个项目吗？"));
        QCOMPARE(m.title, QStringLiteral("删除项目"));
        QCOMPARE(m.buttons, ui::Buttons::YesNo);
        QCOMPARE(m.defaultAnswer, ui::Answer::No);
        const QList<int> none(7, 0), one(7, 1);
        QCOMPARE(rowsPerTable(db, QStringLiteral("甲"), QStringLiteral("一所")), none);
        QCOMPARE(rowsPerTable(db, odd, QStringLiteral("二所")), none);
        // The project with the same name under 三所 keeps its row in each of the seven tables.
        QCOMPARE(rowsPerTable(db, odd, QStringLiteral("三所")), one);
        // Label4 is updated after the delete.
        QCOMPARE(w->Label4->text(), QStringLiteral("1"));
    }

    // A single delete through the popup quotes the project's name in its question.
    void deleteOneWithApostrophe()
    {
        const QString odd = QStringLiteral("It's 项目");
        test::insertProject(db, odd, QStringLiteral("一所"));
        test::insertProject(db, odd, QStringLiteral("二所"));
        addDetails(db, odd, QStringLiteral("一所"));
        addDetails(db, odd, QStringLiteral("二所"));
        load();
        highlight({rowOf(odd, QStringLiteral("一所"))});
        msg::setNextAnswer(ui::Answer::Yes);
        trigger("dj_kjsc");
        QCOMPARE(texts(msg::messages()), QStringList{QStringLiteral("确定要删除“It's 项目”项目吗")});
        // Only the highlighted unit's rows go. The same name under 二所 keeps one row in each table.
        QCOMPARE(rowsPerTable(db, odd, QStringLiteral("一所")), QList<int>(7, 0));
        QCOMPARE(rowsPerTable(db, odd, QStringLiteral("二所")), QList<int>(7, 1));
    }

    void deleteFailureLeavesEverything()
    {
        test::insertProject(db, QStringLiteral("甲"), QStringLiteral("一所"));
        test::insertProject(db, QStringLiteral("乙"), QStringLiteral("二所"));
        addDetails(db, QStringLiteral("乙"), QStringLiteral("二所"));
        load();
        {
            // The trigger is added after load, so only the delete runs into it. Every DELETE on
            // zGroupMember aborts with an error.
            db::Connection c(db);
            c.exec(QStringLiteral("CREATE TRIGGER stop BEFORE DELETE ON zGroupMember BEGIN SELECT RAISE(ABORT, 'no'); END"));
        }
        highlight({0, 1});
        msg::setNextAnswer(ui::Answer::Yes);
        trigger("dj_sccmd");
        // Two messages are expected: the confirmation, then a critical error that names the
        // failing table.
        QCOMPARE(msg::messages().size(), 2);
        QCOMPARE(msg::messages().at(1).icon, ui::Icon::Critical);
        QVERIFY(msg::messages().at(1).text.contains(QStringLiteral("zGroupMember")));
        // 乙's rows stay in all seven tables, and JCSJB still holds both projects. The failure
        // leaves 甲 in place too.
        QCOMPARE(rowsPerTable(db, QStringLiteral("乙"), QStringLiteral("二所")), QList<int>(7, 1));
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM JCSJB")), 2);
    }

    void duplicatesNarrowTheList()
    {
        // A "%2" in the name stays as typed in the messages.
        const QString name = QStringLiteral("重复%2项目"), unit = QStringLiteral("一所");
        test::insertProject(db, name, unit);
        test::insertProject(db, name, unit);
        test::insertProject(db, QStringLiteral("其他"), unit);
        addDetails(db, name, unit);
        frm_zhu *w = load();
        highlight({rowOf(name, unit)});
        // Two Yes answers are queued: one for the delete question and one for going on to pick
        // among the duplicates.
        msg::setNextAnswer(ui::Answer::Yes);
        msg::setNextAnswer(ui::Answer::Yes);
        trigger("dj_sccmd");
        QCOMPARE(texts(msg::messages()),
                 (QStringList{QStringLiteral("确定要删除“重复%2项目”项目吗"), QStringLiteral("项目“重复%2项目”有2个，是否继续指定删除项目？"),
                              QStringLiteral("项目“重复%2项目”有2个，请选择要删除的对象")}));
        // Two rows share name and unit, so no delete happens yet. The window enters delete mode
        // (gDeleteMode 1) and narrows the list to those two rows, while JCSJB still holds all
        // three projects.
        QCOMPARE(gDeleteMode, 1);
        QCOMPARE(w->ListView1->count(), 2);
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM JCSJB")), 3);

        // The highlighted record goes; the project's other rows stay while one remains.
        const qint64 second = w->ListView1->listModel()->row(1).rowId;
        highlight({0});
        msg::clearMessages();
        msg::setNextAnswer(ui::Answer::Yes);
        trigger("dj_sccmd");
        // In delete mode the question names the unit instead of the project.
        QCOMPARE(texts(msg::messages()), QStringList{QStringLiteral("确定要删除完成单位是“一所”的记录吗")});
        QCOMPARE(w->ListView1->count(), 1);
        QCOMPARE(w->ListView1->listModel()->row(0).rowId, second);
        // Only the first table loses a row. The details in the other tables stay because a record
        // with this name and unit remains.
        QCOMPARE(rowsPerTable(db, name, unit), (QList<int>{1, 2, 1, 1, 1, 1, 1}));

        msg::setNextAnswer(ui::Answer::Yes);
        trigger("dj_sccmd");
        // Deleting the last duplicate removes the project's rows from all seven tables, and the
        // narrowed list is left empty.
        QCOMPARE(rowsPerTable(db, name, unit), QList<int>(7, 0));
        QCOMPARE(w->ListView1->count(), 0);

        // Choosing 全部 ends delete mode and lists the remaining project again.
        choose(w->Combo1, QStringLiteral("全部"));
        QCOMPARE(gDeleteMode, 0);
        QCOMPARE(w->ListView1->count(), 1);
    }

    void selectAllAndStatusPanels()
    {
        // The fourth argument is the year shown later in the third status panel.
        test::insertProject(db, QStringLiteral("甲"), QStringLiteral("一所"), QStringLiteral("应用技术"), QStringLiteral("2019"));
        test::insertProject(db, QStringLiteral("乙"), QStringLiteral("二所"));
        frm_zhu *w = load();
        // SelectAllFlag starts false, and dj_xmqx sets it while highlighting every row.
        QVERIFY(!w->SelectAllFlag);
        trigger("dj_xmqx");
        QVERIFY(w->SelectAllFlag);
        QCOMPARE(w->ListView1->selectedRows(), (QList<int>{0, 1}));

        ProjectListView *list = w->ListView1;
        const QRect r0 = list->visualRect(list->listModel()->index(0, 2));
        // A plain click on row 0 fills the status panels with that project's name, unit and year.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r0.center());
        QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("甲"));
        QCOMPARE(w->StatusPanels[1]->text(), QStringLiteral("一所"));
        QCOMPARE(w->StatusPanels[2]->text(), QStringLiteral("2019"));
        const QRect r1 = list->visualRect(list->listModel()->index(1, 2));
        // Ctrl-click adds row 1 to the selection. Panel 0 is then empty, and SelectAllFlag is not
        // cleared.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, r1.center());
        QCOMPARE(w->StatusPanels[0]->text(), QString());
        QVERIFY(w->SelectAllFlag); // highlighting by hand keeps it
    }

    void sortingByHeader()
    {
        for (const char *no : {"2020B", "2020A", "2020C"}) {
            test::insertProject(db, QString::fromLatin1(no), QStringLiteral("单位"));
            // The UPDATE runs after each insert and copies the name into the registration number
            // for every row, so column 0 and column 2 hold the same texts.
            db::Connection(db).exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = MC_XMZ"));
        }
        frm_zhu *w = load();
        // Reads one column's texts from the model in its current row order.
        auto column = [w](int c) {
            QStringList out;
            for (const auto &r : w->ListView1->listModel()->rows())
                out << r.column(c);
            return out;
        };
        QHeaderView *h = w->ListView1->header();
        // The header's signal is emitted directly instead of clicking. On column 0 the first click
        // gives descending order and the second gives ascending; the first click on column 2 gives
        // ascending.
        Q_EMIT h->sectionClicked(0);
        QCOMPARE(column(0), (QStringList{QStringLiteral("2020C"), QStringLiteral("2020B"), QStringLiteral("2020A")}));
        Q_EMIT h->sectionClicked(0);
        QCOMPARE(column(0), (QStringList{QStringLiteral("2020A"), QStringLiteral("2020B"), QStringLiteral("2020C")}));
        Q_EMIT h->sectionClicked(2);
        QCOMPARE(column(2), (QStringList{QStringLiteral("2020A"), QStringLiteral("2020B"), QStringLiteral("2020C")}));
    }

    void emptyListCommandsComeBack()
    {
        frm_zhu *w = load();
        // With an empty list, Form_GotFocus disables the commands that need a row. The menu's
        // copy-add (dj_tjfz) stays enabled, unlike the copy-add button.
        w->Form_GotFocus();
        for (const char *n : {"dj_xgcmd", "dj_sccmd", "dj_tjfzcmd"})
            QVERIFY(!child<QPushButton>(n)->isEnabled());
        for (const char *n : {"dj_xmxg", "dj_xmsc", "dj_kjxg", "dj_kjsc", "dj_kjdc", "dj_dyxm", "dj_xmqx", "dj_xmdc",
                              "dj_dcdsb", "dj_sbgj"})
            QVERIFY2(!child<QAction>(n)->isEnabled(), n);
        QVERIFY(child<QAction>("dj_tjfz")->isEnabled());
        // The project is inserted after load. Choosing 全部 reloads the list and enables the
        // commands again.
        test::insertProject(db, QStringLiteral("甲"), QStringLiteral("一所"));
        choose(w->Combo1, QStringLiteral("全部"));
        QVERIFY(child<QPushButton>("dj_xgcmd")->isEnabled());
        QVERIFY(child<QAction>("dj_sbgj")->isEnabled());
    }

    void typeChooser()
    {
        frm_zhu *w = load();
        // The add button opens the type chooser and disables the main window while it is open.
        trigger("dj_tjcmd");
        QVERIFY(typeChooserOpen());
        QVERIFY(!w->isEnabled());
        frm_cglx *c = showTypeChooser();
        QCOMPARE(c->windowTitle(), QStringLiteral("请先选择成果类型"));
        QCOMPARE(c->Label1->text(), QStringLiteral("请选择成果类型"));
        QCOMPARE(c->Command5->text(), QStringLiteral("确  定"));
        QCOMPARE(c->Command2->text(), QStringLiteral("取  消"));
        QStringList items;
        for (int i = 0; i < c->chengguoleixing->count(); ++i)
            items << c->chengguoleixing->itemText(i);
        // The chooser offers three types and starts at 应用技术.
        QCOMPARE(items, (QStringList{QStringLiteral("应用技术"), QStringLiteral("基础理论"), QStringLiteral("软科学")}));
        QCOMPARE(c->chengguoleixing->currentText(), QStringLiteral("应用技术"));
        // Cancel closes the chooser and enables the main window again.
        c->Command2->click();
        QVERIFY(w->isEnabled());
        QVERIFY(!typeChooserOpen());

        // Adding through the menu leaves the main window enabled while the chooser is shown.
        trigger("dj_xmtj");
        QVERIFY(w->isEnabled());
        // OK opens the entry window in place of the chooser.
        showTypeChooser()->Command5->click();
        QVERIFY(!typeChooserOpen());
        QVERIFY(project_form::entryWindowOpen());
        QVERIFY(!w->isEnabled()); // until the entry window closes
        QVERIFY(project_form::closeProjectWindows());
        QVERIFY(w->isEnabled());
    }

    // Each choice reaches the entry window's type list at once; a cancelled
    // chooser leaves the entry window hidden with the last type, which the
    // popup's add shows; the next chooser sets the visible window's type again.
    void typeChooserHandsTheTypeOn()
    {
        frm_zhu *w = load();
        trigger("dj_xmtj");
        frm_cglx *c = showTypeChooser();
        // The entry window exists but stays hidden while the chooser is open.
        QVERIFY(project_form::entryWindow());
        QVERIFY(!project_form::entryWindow()->isVisible());
        QCOMPARE(project_form::entryWindow()->Combo4->currentText(), QStringLiteral("应用技术"));
        for (const QString &type : {QStringLiteral("软科学"), QStringLiteral("基础理论")}) {
            ui::chooseText(c->chengguoleixing, type);
            QCOMPARE(project_form::entryWindow()->Combo4->currentText(), type);
        }
        // Cancel keeps the entry window hidden and holding the last type chosen, 基础理论.
        c->Command2->click();
        QVERIFY(w->isEnabled());
        QVERIFY(!project_form::entryWindow()->isVisible());

        // The popup's add shows that hidden window with its type unchanged, and it leaves the main
        // window enabled.
        trigger("dj_kjtj");
        QVERIFY(project_form::entryWindow()->isVisible());
        QCOMPARE(project_form::entryWindow()->Combo4->currentText(), QStringLiteral("基础理论"));
        QVERIFY(w->isEnabled());

        // Opening the chooser again sets the entry window's type back to the chooser's first type.
        trigger("dj_xmtj");
        QCOMPARE(project_form::entryWindow()->Combo4->currentText(), QStringLiteral("应用技术"));
        showTypeChooser()->close();
        QVERIFY(project_form::closeProjectWindows());
    }

    // The close box unloads the main window only: an entry window opened from
    // the list's popup menu keeps its input and the program runs on; the
    // program ends once that window is closed too. The program's event loop
    // runs here so that its ending can be seen.
    void closeBoxLeavesTheOtherWindowsRunning()
    {
        // QPointer turns to null if the window is deleted, so the checks below can tell that the
        // object is still alive.
        QPointer<frm_zhu> w = load();
        trigger("dj_kjtj");
        QPointer<project_form::ProjectWindow> entry = project_form::entryWindow();
        QVERIFY(entry && entry->isVisible());
        entry->Text3->setText(QStringLiteral("正在录入的项目"));
        // The main window cannot be closed while a window holds it disabled.
        w->setEnabled(false);
        // close() returns false while the window is disabled; it is enabled again before the real
        // close.
        QVERIFY(!w->close());
        w->setEnabled(true);

        // Results are gathered inside the event loop and checked only after exec returns.
        struct Seen {
            bool mainGone = false, entryShown = false, closedEntry = false;
            QString typed;
        } seen;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        // If the program never ends, exit code 2 stops the loop after kEventWaitMs, and the
        // comparison with 0 fails instead of the test hanging.
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        // A step left waiting goes with the row.
        QObject row;
        // The first turn of the loop closes the main window. The nested step runs on a later turn
        // and observes the state after the close.
        QTimer::singleShot(0, &row, [&] {
            QVERIFY(w->close());
            QTimer::singleShot(0, &row, [&] {
                // unloaded: hidden, kept only for the services the entry window uses
                seen.mainGone = !mainWindowExists() && !mainWindowOpen() && w && !w->isVisible();
                seen.entryShown = entry && entry->isVisible() && project_form::entryWindowOpen();
                seen.typed = entry ? entry->Text3->text() : QString();
                seen.closedEntry = true;
                if (entry)
                    entry->close();
            });
        });
        giveUp.start(test::kEventWaitMs);
        // Code 0 means the program ended when the entry window closed; 2 means giveUp fired first.
        const int ended = QCoreApplication::exec();
        // Stopped so the timer cannot fire in a later test.
        giveUp.stop();
        QCOMPARE(ended, 0);
        QVERIFY(seen.closedEntry);
        QVERIFY(seen.mainGone);
        QVERIFY(seen.entryShown);
        // Text typed into the entry window before the main window closed is still there.
        QCOMPARE(seen.typed, QStringLiteral("正在录入的项目"));
        QVERIFY(msg::messages().isEmpty());
        QVERIFY(!project_form::entryWindowOpen());
    }

    void laterCommandsAndHelp()
    {
        frm_zhu *w = load();
        // The two query commands and the yearly duplicate check each open the query window and
        // disable the main window until it closes.
        for (const char *n : {"dj_cxcmd", "dj_cx", "dj_lnsjcx"}) {
            trigger(n);
            QVERIFY2(queryWindow(), n);
            QVERIFY(!w->isEnabled());
            queryWindow()->close();
            // QTRY_VERIFY polls until the closed query window is gone.
            QTRY_VERIFY(!queryWindow());
            QVERIFY(w->isEnabled());
        }
        // The numbering opens the department chooser and keeps the window disabled meanwhile.
        trigger("dj_scdjh");
        QWidget *chooser = nullptr;
        // The chooser is a top-level window found by its object name among the visible ones.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->objectName() == QStringLiteral("frm_zgbmxz") && t->isVisible())
                chooser = t;
        QVERIFY(chooser);
        QVERIFY(!w->isEnabled());
        chooser->close();
        QVERIFY(w->isEnabled());
        // Code maintenance and code-library export ask for the administrator password first.
        for (const char *n : {"dj_dmwh", "dj_dcdm"}) {
            trigger(n);
            QWidget *login = nullptr;
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->objectName() == QStringLiteral("frm_admin") && t->isVisible())
                    login = t;
            QVERIFY2(login, n);
            QVERIFY(!w->isEnabled());
            login->close();
            QVERIFY(w->isEnabled());
        }
        // Removing the template file, which the program folder supplies, makes the export fail.
        QVERIFY(QFile::remove(folder->path(QStringLiteral("templete/tempqolva/djcode.run"))));
        msg::clearMessages();
        // With the template missing, the export shows only the exclamation message, and the main
        // window stays enabled.
        trigger("dj_dcdm");
        QCOMPARE(texts(msg::messages()),
                 QStringList{QStringLiteral("代码库模板文件“djcode.run”不存在，请确定系统模板路径下是否有该文件！")});
        QCOMPARE(msg::messages().first().icon, ui::Icon::Exclamation);
        QVERIFY(w->isEnabled());
        // The department summary table opens the chooser in its summary mode.
        trigger("dj_djxmzg");
        admin::frm_zgbmxz *summary = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->objectName() == QStringLiteral("frm_zgbmxz") && t->isVisible())
                summary = qobject_cast<admin::frm_zgbmxz *>(t);
        QVERIFY(summary);
        // In summary mode the chooser shows its summary OK button and hides the numbering one; the
        // summary's cancel button enables the main window again.
        QVERIFY(summary->dj_zgbmqdcmd->isVisible() && !summary->dj_fdjhqdcmd->isVisible());
        QVERIFY(!w->isEnabled());
        summary->dj_zgbmqxcmd->click();
        QVERIFY(w->isEnabled());
        // The menu item, and F1 in the main window and in a window that keeps it disabled.
        const QStringList noHelp{QStringLiteral("无法显示帮助目录，该工程没有相关联的帮助。")};
        msg::clearMessages();
        trigger("dj_bz");
        QCOMPARE(texts(msg::messages()), noHelp);
        QCOMPARE(msg::messages().first().title, kInfo);
        QCOMPARE(msg::messages().first().icon, ui::Icon::Information);
        msg::clearMessages();
        // F1 in the list gives the same help message as the menu item.
        QTest::keyClick(w->ListView1, Qt::Key_F1);
        QCOMPARE(texts(msg::messages()), noHelp);
        // The type chooser is left open here. cleanup closes it.
        trigger("dj_tjcmd");
        QVERIFY(!w->isEnabled());
        msg::clearMessages();
        // F1 still answers while the chooser keeps the main window disabled.
        QTest::keyClick(showTypeChooser()->chengguoleixing, Qt::Key_F1);
        QCOMPARE(texts(msg::messages()), noHelp);
    }

    // 退出 removes the printed summaries' copies. One that another person
    // holds open (a shared program folder), and the summary's working copy
    // of another person when a project window is open, stay byte for byte,
    // each told once, naming them; the user's own lock of a word processor
    // that has ended holds nothing.
    void exitRemovesPrintCopies_data()
    {
        // The columns are: the file with a lock beside it, whether that lock belongs to another
        // person, and whether a project window is open.
        QTest::addColumn<QString>("locked"); // the file with a lock beside it; "" for none
        QTest::addColumn<bool>("others");    // the lock is another person's
        QTest::addColumn<bool>("window");    // a project window is open
        QTest::newRow("no lock") << QString() << false << false;
        QTest::newRow("a print copy of another person") << QStringLiteral("sample_prn1.docx") << true << false;
        // The user's own lock, left by a word processor that has ended, does not keep the file.
        QTest::newRow("a print copy under the user's ended lock") << QStringLiteral("sample_prn1.docx") << false << false;
        QTest::newRow("the working copy of another person, a project window open")
            << QStringLiteral("sample.docx") << true << true;
        QTest::newRow("the working copy under the user's ended lock, a project window open")
            << QStringLiteral("sample.docx") << false << true;
    }
    void exitRemovesPrintCopies()
    {
        QFETCH(QString, locked);
        QFETCH(bool, others);
        QFETCH(bool, window);
        // Only the window of the row is open at 退出.
        test::closeProjectWindows();
        frm_zhu *w = load();
        const QString dir = folder->path(QStringLiteral("templete/tempqolva"));
        // Each file holds "document " plus its own name, so a kept file can be shown to be
        // unchanged byte for byte.
        for (const char *f : {"sample_prn.doc", "sample_prn1.docx", "keep.doc", "sample.docx"}) {
            QFile file(dir + QLatin1Char('/') + QString::fromLatin1(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("document ") + f);
        }
        const QString lockedPath = dir + QLatin1Char('/') + locked;
        if (!locked.isEmpty())
            QVERIFY(others ? test::writeLockOfAnotherPerson(lockedPath) : test::writeOwnEndedLock(lockedPath));
        if (window) {
            // frm_tj gives the project window; it is snapshotted and shown before exit.
            project_form::ProjectWindow *p = project_form::frm_tj();
            p->TakeSnapshot();
            p->show();
        }
        msg::clearMessages();
        // Exit hides the main window and leaves no entry window open.
        trigger("dj_tc");
        QVERIFY(!w->isVisible());
        QVERIFY(!project_form::entryWindowOpen());
        // A file is kept only when another person's lock is beside it.
        const bool kept = others;
        QStringList expected;
        // The message names the held file. The working copy is described as the project summary
        // document; a print copy gets no description.
        if (kept)
            expected << doc::heldByOtherText(lockedPath, locked == QStringLiteral("sample.docx")
                                                              ? QStringLiteral("项目简介文档")
                                                              : QString());
        QCOMPARE(texts(msg::messages()), expected);
        if (kept) {
            QVERIFY(expected.first().contains(test::kAnotherPerson));
            QFile file(lockedPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("document ") + locked.toUtf8());
        }
        // sample_prn.doc is removed in every row, and keep.doc stays in every row.
        QCOMPARE(QFile::exists(dir + QStringLiteral("/sample_prn.doc")), false);
        // sample_prn1.docx survives only when it is the file another person holds.
        QCOMPARE(QFile::exists(dir + QStringLiteral("/sample_prn1.docx")), kept && locked == QStringLiteral("sample_prn1.docx"));
        QVERIFY(QFile::exists(dir + QStringLiteral("/keep.doc")));
        // The working copy goes with a project window's close, and only then.
        QCOMPARE(QFile::exists(dir + QStringLiteral("/sample.docx")), !window || kept);
    }
};

// QTEST_MAIN builds the application object that the event-loop test runs with
// QCoreApplication::exec.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"

// Saving from the project windows and loading a stored project into the edit
// window: what reaches the tables, what the controls show afterwards, and
// what the windows and the main list do around it.
#include <QtTest>

#include "app/datafiles.h"
#include "app/globals.h"
#include "platform/doc/wordprocessor.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "project_form/binding.h"
#include "project_form/columns.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "project_form/services.h"
#include "support/fakewordprocessor.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;
namespace msg = qolva::ui::testing;

namespace {

// Turns a UTF-8 literal into a QString; used for the Chinese literals throughout.
QString S(const char *s) { return QString::fromUtf8(s); }

// The tables whose rows make up a project: the main record, its summary, the two detail tables and
// the four lists.
const QStringList kTables = {QStringLiteral("JCSJB"),   QStringLiteral("XMJJ"),         QStringLiteral("zDetailInfo1"),
                             QStringLiteral("zDetailInfo2"), QStringLiteral("zCompany"), QStringLiteral("zGroupMember"),
                             QStringLiteral("zZhishichanquan")};

// Every row of the seven project tables, each as the text of all its
// columns, sorted: equal dumps mean no column of any row changed.
QStringList dumpTables(const QString &dbPath)
{
    // The connection is read-only, so taking a dump cannot change what it compares.
    QStringList out;
    db::Connection c(dbPath, db::OpenFlags::ReadOnly);
    for (const QString &t : kTables) {
        QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1").arg(t));
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // Null prints as <null> so it differs from an empty string, and blobs print as
                // hex. A cell looks like MC_XMZ=项目.
                cells << q.record().fieldName(i) + QLatin1Char('=')
                             + (v.isNull() ? QStringLiteral("<null>")
                                           : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                                 : v.toString());
            }
            // Each row is prefixed with its table and its cells are joined with "|".
            rows << t + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
        // Rows are sorted within each table only, so the order the database returns them in does
        // not matter, while tables keep kTables order.
        rows.sort();
        out << rows;
    }
    return out;
}

// Runs one statement on whatever database gConnString names when called, through a connection
// opened for this call.
void exec(const QString &sql, const QVariantList &binds = {})
{
    db::Connection c(gConnString);
    c.exec(sql, binds);
}

// Collects one column's text from every top-level item, in list order.
QStringList listTexts(QTreeWidget *lv, int column)
{
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        out << lv->topLevelItem(i)->text(column);
    return out;
}

void addRow(QTreeWidget *lv, const QStringList &fields)
{
    // The first column is the 1-based row number, e.g. "1" for the first row of an empty list;
    // fields fill the columns after it.
    lv->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(lv->topLevelItemCount() + 1)} << fields));
}

// Types into a box of the applied page and Tabs on: the box reports a text
// that is not a number and keeps it.
void typeAndLeave(ProjectWindow *w, const char *box, const QString &typed, const char *next)
{
    // Page index 2 is the applied page that holds these boxes.
    w->SSTab1->setCurrentIndex(2);
    QLineEdit *b = w->edit(QString::fromLatin1(box));
    b->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(b, typed);
    // Focus moves with the Tab reason, as when the user tabs out, which triggers the box's number
    // check.
    w->edit(QString::fromLatin1(next))->setFocus(Qt::TabFocusReason);
    // Exactly one message is expected, so callers must clear messages before calling.
    QCOMPARE(msg::messages().size(), 1);
    QCOMPARE(msg::messages().at(0).text, S("输入的不是合法的数字"));
    QCOMPARE(msg::messages().at(0).title, S("信息提示"));
    // The box is not emptied or corrected after the message.
    QCOMPARE(b->text(), typed);
}

// Opens the edit window as the main window does, on the project under name and unit.
ProjectWindow *openEdit(const QString &name, const QString &unit, const QString &mode = QStringLiteral("0"),
                        EditOpener opener = EditOpener::MainWindow)
{
    // showEditWindow reads the project and mode from these globals. editWindow() is null when no
    // window was opened, which missingProjectOpensNoWindow relies on.
    gSelName = name;
    gSelUnit = unit;
    gEditMode = mode;
    showEditWindow(opener);
    return editWindow();
}

// Fills every bound control of the main record and of the detail page the
// type writes, in load order (a parent list before its children), and the
// lists of that page. Each value is told apart by its control.
void enterProject(ProjectWindow *w, const QString &name, const QString &unit, DetailKind kind)
{
    auto enter = [&](const Table &table, const QList<ColumnControl> &bindings) {
        // n counts every binding, including the skipped Combo4, so each value depends on its
        // binding's position and stays the same on every run.
        int n = 0;
        for (const ColumnControl &b : bindings) {
            ++n;
            QWidget *c = w->control(b.control);
            const Column &col = table.column(table.indexOf(b.column));
            // Combo4 holds the project type chosen when the window opened; writing it would change
            // which detail page a save uses.
            if (b.control == QLatin1String("Combo4"))
                continue;
            if (auto *e = qobject_cast<QLineEdit *>(c)) {
                // Number columns get n % 7 + 1 followed by .5, e.g. n = 3 gives 4.5. Text columns
                // get the control name, a quote and n, so values differ from one control to the
                // next.
                e->setText(isNumberForm(col.form) ? QString::number(n % 7 + 1) + QStringLiteral(".5")
                                                  : b.control + QStringLiteral(" 值'") + QString::number(n));
            } else if (auto *box = qobject_cast<QComboBox *>(c)) {
                // Index 1 differs from a default first choice when the box has two or more items.
                // An empty editable box gets its own name as text.
                if (box->count() > 0)
                    box->setCurrentIndex(box->count() > 1 ? 1 : 0);
                else if (box->isEditable())
                    box->setEditText(b.control);
            } else if (auto *d = qobject_cast<QDateEdit *>(c)) {
                // Dates are 2019-03-01 plus n days, so no two bound dates are equal.
                d->setDate(QDate(2019, 3, 1).addDays(n));
            } else if (auto *t = qobject_cast<QCheckBox *>(c)) {
                t->setChecked(n % 2 == 0);
            }
        }
    };
    enter(mainTable(), mainBindings());
    // Name and unit are bound controls, so they are set after enter() to replace the values it
    // wrote there.
    w->Text3->setText(name);
    w->Text4->setText(unit);
    if (kind == DetailKind::Applied)
        enter(appliedDetailTable(), appliedDetailBindings());
    else
        enter(basicDetailTable(), basicDetailBindings());
    // The partner and member lists are duplicated per page; listPage picks the page the kind saves
    // from.
    const int page = listPage(kind);
    for (int i = 0; i < 3; ++i) {
        addRow(w->lvHezuowanchengqingkuang[page],
               {S("单位%1").arg(i), S("地址'%1").arg(i), QStringLiteral("10000%1").arg(i), S("联系人%1").arg(i),
                QStringLiteral("010-%1").arg(i)});
        addRow(w->lvWanchengrenqingkuang[page], {S("人员%1").arg(i), S("男"), QStringLiteral("1970.01.0%1").arg(i + 1),
                                                  S("正高"), S("博士研究生"), S("否"), S("单位%1").arg(i), S("贡献%1").arg(i)});
    }
    // Only the applied page has the intellectual-property list.
    if (kind == DetailKind::Applied)
        addRow(w->lvZhishichanquanqingkuang, {S("已授权"), S("发明专利"), QStringLiteral("ZL2019"), S("专利'甲")});
}

// The values of the controls that a save of the kind writes, and its lists.
QStringList boundValues(ProjectWindow *w, DetailKind kind)
{
    // The controls' current values keyed by control name, read once for all bindings.
    const QMap<QString, QString> values = w->fieldValues();
    QStringList out;
    auto add = [&](const QList<ColumnControl> &bindings) {
        for (const ColumnControl &b : bindings)
            out << b.control + QLatin1Char('=') + values.value(b.control);
    };
    add(mainBindings());
    add(kind == DetailKind::Applied ? appliedDetailBindings() : basicDetailBindings());
    const int page = listPage(kind);
    for (QTreeWidget *lv : {w->lvHezuowanchengqingkuang[page], w->lvWanchengrenqingkuang[page]}) {
        for (int i = 0; i < lv->topLevelItemCount(); ++i) {
            QStringList cells;
            // Column 0 is the row number and is skipped; the stored data starts at column 1.
            for (int k = 1; k < lv->columnCount(); ++k)
                cells << lv->topLevelItem(i)->text(k);
            out << lv->objectName() + QLatin1Char('=') + cells.join(QLatin1Char('|'));
        }
    }
    if (kind == DetailKind::Applied)
        out << listTexts(w->lvZhishichanquanqingkuang, 4);
    return out;
}

} // namespace

class TestSaveLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> pf;

    // Form_Load fills the main project list, which later checks of that list rely on.
    frm_zhu *mainWin()
    {
        frm_zhu *m = mainWindow();
        m->Form_Load();
        return m;
    }

private slots:
    void init()
    {
        pf = std::make_unique<test::WindowFolder>();
        // Tests set the selected index and earlier-year globals, so both are reset to start each
        // test alike.
        gSelIndex = 0;
        gSelYear.clear();
    }

    void cleanup()
    {
        pf.reset();
    }

    void everyColumnHasOneControlInBothWindows()
    {
        // frm_tj builds the entry window; frm_xg builds the edit window, which reads gSelName, so
        // the name is set first.
        ProjectWindow *entry = frm_tj();
        gSelName = QStringLiteral("nobody");
        ProjectWindow *edit = frm_xg();
        const std::pair<const Table *, const QList<ColumnControl> *> tables[] = {
            {&mainTable(), &mainBindings()},
            {&basicDetailTable(), &basicDetailBindings()},
            {&appliedDetailTable(), &appliedDetailBindings()}};
        // For each table, every binding must use a distinct control present in both windows, and
        // the bound columns must be all of the table's columns except carried ones.
        for (const auto &[table, bindings] : tables) {
            QStringList bound;
            QSet<QString> controls;
            for (const ColumnControl &b : *bindings) {
                QVERIFY2(!controls.contains(b.control), qPrintable(b.control));
                controls.insert(b.control);
                QVERIFY2(entry->fieldNames().contains(b.control), qPrintable(b.control));
                QVERIFY2(edit->fieldNames().contains(b.control), qPrintable(b.control));
                bound << b.column;
            }
            QStringList expected;
            for (const Column &c : table->columns()) {
                // Columns filled from the main record or with the year tag, and the key columns of
                // the detail tables, are written by the save itself and have no control.
                const bool carried = c.form == Form::FromMain || c.form == Form::YearTag
                                     || (c.form == Form::Key && table != &mainTable());
                if (!carried)
                    expected << c.name;
            }
            // The sizes are compared before sorting so that a missing or extra binding shows as a
            // count mismatch.
            QCOMPARE(bound.size(), expected.size());
            bound.sort();
            expected.sort();
            QCOMPARE(bound, expected);
        }
    }

    // Boxes whose columns are named for something else.
    void columnsOfTheirBoxes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        const QString applied = S("应用技术"), basic = S("基础理论");
        const QString d1 = QStringLiteral("zDetailInfo1"), d2 = QStringLiteral("zDetailInfo2");
        // Each row is named by its box; a row lists the type whose page holds the box, and the
        // table and column it must be saved to.
        auto row = [](const QString &t, const char *b, const QString &table, const char *c) {
            QTest::newRow(b) << t << QString::fromLatin1(b) << table << QString::fromLatin1(c);
        };
        row(basic, "txt2Zhongtufenlei2", d1, "zhongtufenlei2");
        row(basic, "txtZhongtufenlei2", d1, "famingzhuanlishu");
        row(basic, "txtYouzhengbianma", d1, "danweiyoubian");
        row(basic, "txtSuozaishengshi", d1, "suozaishengshi");
        row(basic, "txt2Chengguozhuanrangdianhua", d1, "zhuanrangdianhua");
        row(basic, "txtChengguozhuanranglianxiren", d1, "zhuanranglianxiren");
        row(basic, "txtZongji_0", d1, "jingfeitouruzongji");
        row(applied, "txt2Chengguotixianxingshi2", d2, "chengguotixianxingshi3");
        row(applied, "txtzhuanlishenqinghao", d2, "ruanjianzhuzuoquandengjihao");
        row(applied, "txt2Dianziyouxiang", d2, "lianxirenmail");
        row(applied, "txt2Wangzhi", d2, "danweiwangzhi");
        row(applied, "txt2Lianxiren", d2, "danweilianxiren");
        row(applied, "txt2Chengguozhuanranglianxiren", d2, "zhuanranglianxiren");
        row(applied, "txt2Chengguozhuanrangyouxiang", d2, "zhuanrangmail");
        row(applied, "txt2Jishurugugujiazhejia", d2, "guquanzhejia");
        row(applied, "txtZongji_1", d2, "jingfeitouruzongji");
        row(applied, "Text2", QStringLiteral("JCSJB"), "JC_DAH");
        row(applied, "text17", QStringLiteral("JCSJB"), "JS_SM");
    }

    void columnsOfTheirBoxes()
    {
        QFETCH(QString, type);
        QFETCH(QString, box);
        QFETCH(QString, table);
        QFETCH(QString, column);
        // The type chooses the detail page that enterProject fills and the save writes.
        showEntryWindow(type);
        ProjectWindow *w = entryWindow();
        enterProject(w, S("项目"), S("单位"), detailKindForEdit(type));
        QCOMPARE(saveEntry(*w), SaveResult::Saved);
        db::Connection c(gConnString, db::OpenFlags::ReadOnly);
        // The folder is fresh, so the query without a WHERE reads the only project. Each control
        // gets its own value, so equality shows the box is bound to this column.
        QCOMPARE(c.scalar(QStringLiteral("SELECT %1 FROM %2").arg(column, table)).toString(), w->edit(box)->text());
    }

    void firstEntrySaveThroughTheWindow()
    {
        mainWin();
        showEntryWindow(QString());
        ProjectWindow *w = entryWindow();
        // Leading and trailing spaces are trimmed when the project is saved; the quote is kept.
        w->Text3->setText(S("  测试'项目 "));
        w->Text4->setText(S(" 单位A"));
        QTest::mouseClick(w->save, Qt::LeftButton);
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB")), 1);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE MC_XMZ=? AND MC_DW=?"),
                                 {S("测试'项目"), S("单位A")}),
                 1);
        // The entry window stays open after its first save and remembers what it stored.
        QVERIFY(entryWindowOpen());
        QVERIFY(w->SavedOnce);
        QCOMPARE(w->storedName(), S("测试'项目"));
        QCOMPARE(w->storedUnit(), S("单位A"));
        // Index 2 of the snapshot holds the saved name.
        QCOMPARE(w->EntrySnapshot.at(2), S("测试'项目"));
        ProjectListView *list = mainProjectList();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->listModel()->row(0).name, S("测试'项目"));

        // A later save updates the same row, also under a new name.
        w->Text3->setText(S("测试项目二"));
        w->save->click();
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE MC_XMZ=?"), {S("测试项目二")}),
                 1);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB")), 1);
        QCOMPARE(list->listModel()->row(0).name, S("测试项目二"));
    }

    // The save asks the history database whether the project was
    // registered in an earlier year. A history database damaged where only
    // its check looks, or in the very index that question reads, stops the
    // save with one message naming the file, whose check runs before the
    // question reads it.
    void damagedHistoryStopsTheSave_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::newRow("an index only the check reads") << QStringLiteral("zZhishichanquan_key");
        QTest::newRow("the index the question reads") << QStringLiteral("JCSJB_key");
    }
    void damagedHistoryStopsTheSave()
    {
        QFETCH(QString, damaged);
        const QString history = historyDbPath();
        test::insertProject(history, S("旧项目"), S("单位"), S("应用技术"), QStringLiteral("2019"));
        // Damages the named index in the history file. Both rows show the same single message,
        // whether the index is one that only the check reads or the one the save's question reads.
        test::damageRootPage(history, damaged);
        // Checked files are forgotten so the damaged history file is checked again.
        db::forgetCheckedFiles();
        // The file's bytes are kept to prove afterwards that the failed save did not write to it.
        const QByteArray before = [&] {
            QFile f(history);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        mainWin();
        showEntryWindow(QString());
        ProjectWindow *w = entryWindow();
        w->Text3->setText(S("项目"));
        w->Text4->setText(S("单位"));
        QTest::mouseClick(w->save, Qt::LeftButton);
        // Delivers queued events, so any further message would be counted by the check below.
        QCoreApplication::processEvents();

        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text,
                 S("文件“%1”已损坏，无法使用。").arg(QDir::toNativeSeparators(history)));
        QCOMPARE(msg::messages().at(0).icon, ui::Icon::Critical);
        // Neither the main record nor its summary was written, and the window is not marked as
        // saved.
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB")), 0);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM XMJJ")), 0);
        QVERIFY(!w->SavedOnce);
        QFile after(history);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void failedSaveKeepsTheWindowsState()
    {
        showEntryWindow(QString());
        ProjectWindow *w = entryWindow();
        w->Text3->setText(S("项目"));
        w->Text4->setText(S("单位"));
        QCOMPARE(saveEntry(*w), SaveResult::Saved);
        const QStringList snapshot = w->EntrySnapshot;
        // The first save succeeded; dropping a list table makes the next save fail.
        exec(QStringLiteral("DROP TABLE zGroupMember"));
        w->Text3->setText(S("新名"));
        QCOMPARE(saveEntry(*w), SaveResult::Failed);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).icon, ui::Icon::Critical);
        // The failed save does not take the new name as stored, and leaves the snapshot and the
        // row under the old name as they were.
        QCOMPARE(w->storedName(), S("项目"));
        QVERIFY(w->SavedOnce);
        QCOMPARE(w->EntrySnapshot, snapshot);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE MC_XMZ=?"), {S("项目")}), 1);

        // Yes to the exit question: a save that fails keeps the window open.
        msg::setNextAnswer(ui::Answer::Yes);
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QVERIFY(entryWindowOpen());
        QCOMPARE(w->Text3->text(), S("新名"));
    }

    void openModes()
    {
        // The two projects share the unit but differ in type: the applied one shows page 2, the
        // basic one page 1.
        test::insertProject(gConnString, S("A'B"), S("U'1"), S("应用技术"));
        test::insertProject(gConnString, S("其他"), S("U'1"), S("基础理论"));
        exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH='2020HTK001' WHERE MC_XMZ=?"), {S("A'B")});
        mainWin();
        // Mode "0" opened from the main window: Command1 saves, Command4 is hidden and the main
        // window is disabled.
        ProjectWindow *w = openEdit(S("A'B"), S("U'1"));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), S("QOLVA2020版"));
        QVERIFY(w->SSTab1->isTabVisible(2));
        QVERIFY(!w->SSTab1->isTabVisible(1));
        QVERIFY(w->Command1->isVisible());
        QCOMPARE(w->Command1->text(), S("保存"));
        QVERIFY(w->Command4->isHidden());
        QCOMPARE(w->Text3->text(), S("A'B"));
        QCOMPARE(w->Text1->text(), QStringLiteral("2020HTK001"));
        QVERIFY(!w->Label35->isVisibleTo(w));
        QCOMPARE(w->Label36->text(), S("3、编辑完毕后请关闭word窗体。"));
        QVERIFY(!mainWindow()->isEnabled());
        QVERIFY(msg::messages().isEmpty());
        test::closeProjectWindows();

        // In mode "1" Command4 saves instead, and the registration number is emptied and locked.
        // The snapshot still holds the stored number at index 0.
        w = openEdit(S("A'B"), S("U'1"), QStringLiteral("1"));
        QVERIFY(w->Command1->isHidden());
        QVERIFY(w->Command4->isVisible());
        QCOMPARE(w->Command4->text(), S("保存"));
        QVERIFY(w->Text1->text().isEmpty());
        QVERIFY(!w->Text1->isEnabled());
        QCOMPARE(w->EntrySnapshot.at(0), QStringLiteral("2020HTK001"));
        QCOMPARE(w->Label34->text(), S("1、编辑项目简介之前必须修改项目名称和申请登记单位。"));
        test::closeProjectWindows();

        // When opened from the current-year results the window is modal.
        w = openEdit(S("其他"), S("U'1"), QStringLiteral("0"), EditOpener::CurrentYearResults);
        QVERIFY(w->SSTab1->isTabVisible(1) && !w->SSTab1->isTabVisible(2));
        QVERIFY(w->Command4->isHidden());
        QVERIFY(w->isModal());
    }

    void missingProjectOpensNoWindow()
    {
        test::insertProject(gConnString, S("项目"), S("单位"));
        mainWin();
        QCOMPARE(mainProjectList()->count(), 1);
        // The rows are removed after the main list was filled, so the list still shows a project
        // that is gone.
        exec(QStringLiteral("DELETE FROM JCSJB"));
        // No window opens. The main list is refreshed to empty and the main window stays enabled.
        QVERIFY(!openEdit(S("项目"), S("单位")));
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("未找到该项目，可能已被删除！"));
        QCOMPARE(msg::messages().at(0).title, S("信息提示"));
        QVERIFY(!editWindowOpen());
        QCOMPARE(mainProjectList()->count(), 0);
        QVERIFY(mainWindow()->isEnabled());
    }

    void storedValuesAsTheBasicPageShowsThem()
    {
        test::insertProject(gConnString, S("项目"), S("单位"), S("应用技术"));
        // An entry window is opened only to read combo item texts, so the stored values are ones
        // the lists really hold.
        ProjectWindow *probe = frm_tj();
        const QString secrecy = probe->Combo2->itemText(0);
        const QString scope = probe->Combo9->itemText(2);
        const QString level = probe->Combo5->itemText(2);
        test::closeProjectWindows();
        // A 150-character name checks that a long key loads and stays whole.
        const QString name = QString(150, QChar(0x540D));
        // Stored values include "0", NULL, a blank, a text the list lacks, a dotted date and a set
        // check flag, each checked below against the control that loads it.
        exec(QStringLiteral("UPDATE JCSJB SET XM_ZTZ='0', XM_NZZ='0', XM_NJY=NULL, XM_CK='12.5', BZHU2=' ', "
                            "JS_PJ=?, CG_MJ=?, YY_FW=?, CG_SP=?, DJ_RQXX='2020.10.29', CHECK1_3=1, MC_XMZ=?"),
             {S("结题"), secrecy, scope, level, name});
        exec(QStringLiteral("UPDATE XMJJ SET MC_XMZ=?"), {name});
        ProjectWindow *w = openEdit(name, S("单位"));
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(w->Text12->text(), QStringLiteral("0"));
        QCOMPARE(w->Text13->text(), QString());
        QCOMPARE(w->Text14->text(), QString());
        QCOMPARE(w->Text16->text(), QStringLiteral("12.5"));
        QCOMPARE(w->Combo10->currentIndex(), -1);
        QCOMPARE(w->Combo6->currentIndex(), -1);
        // The stored text is not added to Combo6's items, so the box stays unselected at -1 while
        // its own items remain.
        QCOMPARE(w->Combo6->findText(S("结题")), -1);
        QCOMPARE(w->Combo6->findText(S("评审")), -1);
        QVERIFY(w->Combo6->count() > 0);
        QCOMPARE(w->Combo2->currentIndex(), 0);
        QCOMPARE(w->Combo9->currentIndex(), 2);
        // The dotted date 2020.10.29 is read into the date picker.
        QCOMPARE(w->DTPicker1->date(), QDate(2020, 10, 29));
        // Without detail records the detail pages show no copy of the basic page's choices.
        QCOMPARE(w->Combo5->currentText(), level);
        QCOMPARE(w->combo(QStringLiteral("cbo2Chengguoshuiping"))->currentIndex(), -1);
        QVERIFY(w->Check1[3]->isChecked() && !w->Check1[2]->isChecked());
        QCOMPARE(w->Text3->text(), name);
        QCOMPARE(w->EntrySnapshot.at(2), name);
        QCOMPARE(gEditYear, S("当年"));
        // Loading itself marks nothing changed and leaves the loading flag cleared.
        QCOMPARE(w->ChangedFlag, 0);
        QVERIFY(!w->IsLoading);
    }

    void listsLoadInNumericOrderOnBothPages()
    {
        test::insertProject(gConnString, S("项目"), S("单位"), S("基础理论"));
        // Order numbers are inserted shuffled. They must load numerically, with 10 and 11 after 9,
        // not in text order.
        for (int n : {10, 2, 11, 1, 9, 3, 5, 4, 8, 6, 7})
            exec(QStringLiteral("INSERT INTO zGroupMember (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao) "
                                "VALUES (?,?,?,?)"),
                 {S("人%1").arg(n), S("项目"), S("单位"), n});
        exec(QStringLiteral("INSERT INTO zCompany (name, zipcode, contacts, xiangmumingcheng, shenqingdanweimingcheng, "
                            "xuhao) VALUES (?,?,?,?,?,1)"),
             {S("单位一"), QStringLiteral("100081"), S("张三"), S("项目"), S("单位")});
        exec(QStringLiteral("INSERT INTO zZhishichanquan (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao) "
                            "VALUES (?,?,?,1)"),
             {S("专利"), S("项目"), S("单位")});
        ProjectWindow *w = openEdit(S("项目"), S("单位"));
        QStringList expected;
        QStringList numbers;
        for (int n = 1; n <= 11; ++n) {
            expected << S("人%1").arg(n);
            numbers << QString::number(n);
        }
        // Both pages' lists load the same stored rows, each with its first row current.
        for (int page = 0; page < 2; ++page) {
            QCOMPARE(listTexts(w->lvWanchengrenqingkuang[page], 1), expected);
            QCOMPARE(listTexts(w->lvWanchengrenqingkuang[page], 0), numbers);
            QCOMPARE(w->lvWanchengrenqingkuang[page]->currentItem(), w->lvWanchengrenqingkuang[page]->topLevelItem(0));
            // Columns 3 and 4 of the partner list show the stored zip code and contact.
            QCOMPARE(listTexts(w->lvHezuowanchengqingkuang[page], 3), QStringList{QStringLiteral("100081")});
            QCOMPARE(listTexts(w->lvHezuowanchengqingkuang[page], 4), QStringList{S("张三")});
        }
        QCOMPARE(listTexts(w->lvZhishichanquanqingkuang, 4), QStringList{S("专利")});
    }

    void storedOrderNumbersAreShownAndWrittenBack()
    {
        test::insertProject(gConnString, S("项目"), S("单位"), S("应用技术"));
        // Gaps in the stored order numbers are kept: 1, 3 and 4 are shown, not renumbered 1 to 3.
        for (int n : {4, 1, 3})
            exec(QStringLiteral("INSERT INTO zGroupMember (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao) "
                                "VALUES (?,?,?,?)"),
                 {S("人%1").arg(n), S("项目"), S("单位"), n});
        ProjectWindow *w = openEdit(S("项目"), S("单位"));
        const QStringList numbers{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")};
        QCOMPARE(listTexts(w->lvWanchengrenqingkuang[0], 0), numbers);
        QCOMPARE(listTexts(w->lvWanchengrenqingkuang[1], 0), numbers);
        // The save writes the shown numbers back, so 3 and 4 stay with their members.
        QCOMPARE(saveEdit(*w), SaveResult::Saved);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM zGroupMember WHERE name=? AND xuhao=3"),
                                 {S("人3")}),
                 1);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM zGroupMember WHERE name=? AND xuhao=4"),
                                 {S("人4")}),
                 1);
    }

    void openingAndClosingUntouchedChangesNothing()
    {
        test::insertProject(gConnString, S("项目"), S("单位"), S("应用技术"));
        exec(QStringLiteral("INSERT INTO zDetailInfo1 (MC_XMZ, MC_DW) VALUES (?,?)"), {S("项目"), S("单位")});
        exec(QStringLiteral("INSERT INTO zDetailInfo2 (MC_XMZ, MC_DW, yingyongzhuangtai) VALUES (?,?,?)"),
             {S("项目"), S("单位"), S("未应用")});
        // Closing an untouched window must neither prompt nor write; the dump before and after
        // must match column for column.
        const QStringList before = dumpTables(gConnString);
        QPointer<ProjectWindow> w = openEdit(S("项目"), S("单位"));
        QVERIFY(msg::messages().isEmpty());
        w->close();
        QCOMPARE(w->ChangedFlag, 0);
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(dumpTables(gConnString), before);
    }

    void savingUntouchedWritesWhatWasStored_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("applied technology") << S("应用技术");
        QTest::newRow("basic theory") << S("基础理论");
        QTest::newRow("soft science") << S("软科学");
    }

    void savingUntouchedWritesWhatWasStored()
    {
        QFETCH(QString, type);
        const DetailKind kind = detailKindForEdit(type);
        showEntryWindow(type);
        enterProject(entryWindow(), S("项目'甲"), S("单位'乙"), kind);
        // The project is entered and saved through the entry window, then reopened for edit, so
        // what is compared is what the save wrote.
        QCOMPARE(saveEntry(*entryWindow()), SaveResult::Saved);
        test::closeProjectWindows();
        msg::clearMessages();

        const QStringList before = dumpTables(gConnString);
        ProjectWindow *w = openEdit(S("项目'甲"), S("单位'乙"));
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QVERIFY(msg::messages().isEmpty());
        // Saving the untouched edit window rewrites every row unchanged, and no change is detected
        // afterwards.
        QCOMPARE(dumpTables(gConnString), before);
        w->DetectChanges();
        QCOMPARE(w->ChangedFlag, 0);
    }

    // Uses the same three project types as the untouched-save test.
    void enteredSavedAndLoadedShowsWhatWasEntered_data() { savingUntouchedWritesWhatWasStored_data(); }

    void enteredSavedAndLoadedShowsWhatWasEntered()
    {
        QFETCH(QString, type);
        const DetailKind kind = detailKindForEdit(type);
        showEntryWindow(type);
        ProjectWindow *entry = entryWindow();
        enterProject(entry, S("  项目'甲 "), S("单位'乙"), kind);
        QTest::mouseClick(entry->save, Qt::LeftButton);
        QVERIFY(msg::messages().isEmpty());
        QStringList entered = boundValues(entry, kind);
        // The key is stored trimmed.
        entered.replaceInStrings(S("Text3=  项目'甲 "), S("Text3=项目'甲"));

        gSelName = S("项目'甲");
        gSelUnit = S("单位'乙");
        gEditMode = QStringLiteral("0");
        // The edit window is built directly, with the globals openEdit would set.
        ProjectWindow *edit = frm_xg();
        QCOMPARE(boundValues(edit, kind), entered);
        // Combo4 is not filled by enterProject; it shows the type the window was opened with.
        QCOMPARE(edit->combo(QStringLiteral("Combo4"))->currentText(), type);
        QVERIFY(msg::messages().isEmpty());
    }

    void editSaveRewritesOnlyTheProjectsOwnRow()
    {
        test::insertProject(gConnString, S("甲"), S("单位"), S("基础理论"));
        test::insertProject(gConnString, S("乙"), S("单位"), S("基础理论"));
        frm_zhu *m = mainWin();
        // The main list's order is not fixed, so own is the row index of 乙.
        const int own = m->ListView1->listModel()->row(0).name == S("乙") ? 0 : 1;
        // Opened from a result list whose first row is the project: that
        // position in the main list shows another project.
        gSelIndex = 1 - own + 1;
        ProjectWindow *w = openEdit(S("乙"), S("单位"), QStringLiteral("0"), EditOpener::CurrentYearResults);
        w->Text10->setText(S("新的完成人"));
        w->Text3->setText(S("乙二"));
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QVERIFY(msg::messages().isEmpty());
        // The other project's row is untouched, while the own row shows the new name and persons.
        QCOMPARE(m->ListView1->listModel()->row(1 - own).name, S("甲"));
        QCOMPARE(m->ListView1->listModel()->row(1 - own).persons, QString());
        QCOMPARE(m->ListView1->listModel()->row(own).name, S("乙二"));
        QCOMPARE(m->ListView1->listModel()->row(own).persons, S("新的完成人"));
        QCOMPARE(gSelName, S("乙二"));
        // The selected name follows the rename; the selected index stays as set.
        QCOMPARE(gSelIndex, 1 - own + 1);
        // Index 8 of the snapshot holds the saved persons.
        QCOMPARE(w->EntrySnapshot.at(8), S("新的完成人"));
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE MC_XMZ=? AND RYS=?"),
                                 {S("乙二"), S("新的完成人")}),
                 1);

        // A number that another project holds is refused and emptied.
        exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH='2020HTK001' WHERE MC_XMZ=?"), {S("甲")});
        w->Text1->setText(QStringLiteral("2020HTK001"));
        // The number now belongs to 甲, so the save is refused with one message and the box is
        // emptied.
        QCOMPARE(saveEdit(*w), SaveResult::Refused);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("成果登记号“2020HTK001“已经存在，不允许重复登记！"));
        QVERIFY(w->Text1->text().isEmpty());
    }

    void copySaveStoresTheCopyAndCloses()
    {
        test::insertProject(gConnString, S("原项目"), S("单位"), S("应用技术"));
        exec(QStringLiteral("INSERT INTO zGroupMember (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao) "
                            "VALUES (?,?,?,1)"),
             {S("张三"), S("原项目"), S("单位")});
        frm_zhu *m = mainWin();
        gSelIndex = 1;
        QPointer<ProjectWindow> w = openEdit(S("原项目"), S("单位"), QStringLiteral("1"));
        // A copy under the same name and unit is refused.
        QCOMPARE(saveCopy(*w), SaveResult::Refused);
        QCOMPARE(msg::messages().at(0).text, S("项目“原项目”已经存在，请修改项目名称或申请登记单位后再保存！"));
        msg::clearMessages();

        w->Text3->setText(S("新项目"));
        // After renaming, Command4 stores the copy, closes the window and re-enables the main
        // window, whose list now holds both projects.
        QTest::mouseClick(w->Command4, Qt::LeftButton);
        QVERIFY(msg::messages().isEmpty());
        QVERIFY(!editWindowOpen());
        QVERIFY(m->isEnabled());
        QCOMPARE(m->ListView1->count(), 2);
        // The copy is stored with DJ_RQ 2020, and its group member and summary are copied under
        // the new name.
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE MC_XMZ=? AND DJ_RQ='2020'"),
                                 {S("新项目")}),
                 1);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM zGroupMember WHERE xiangmumingcheng=?"),
                                 {S("新项目")}),
                 1);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM XMJJ WHERE MC_XMZ=?"), {S("新项目")}), 1);
    }

    // Amounts that do not read as numbers are reported when their box is
    // left and stored as typed: by the edit window's save, by a save answered
    // at 退出, and by the entry window's save.
    void amountsThatAreNotNumbersAreStoredAsTyped()
    {
        // Reads one column of the row whose MC_XMZ equals name, through a read-only connection.
        const auto stored = [](const char *table, const char *column, const QString &name) {
            db::Connection c(gConnString, db::OpenFlags::ReadOnly);
            return c.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE MC_XMZ=?").arg(QLatin1String(column), QLatin1String(table)),
                            {name}).toString();
        };
        test::insertProject(gConnString, S("项目"), S("单位"), S("应用技术"));
        // Amounts stored as 1,5 do not read as numbers; they must load and save back exactly as
        // stored.
        exec(QStringLiteral("UPDATE JCSJB SET XM_CK='1,5'"));
        exec(QStringLiteral("INSERT INTO zDetailInfo2 (MC_XMZ, MC_DW, chukouchuanghui, hezuozhuanhuashouru) "
                            "VALUES (?,?,'1,5','0')"),
             {S("项目"), S("单位")});
        mainWin();
        ProjectWindow *w = openEdit(S("项目"), S("单位"));
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        QCOMPARE(w->Text16->text(), QStringLiteral("1,5"));
        QCOMPARE(w->edit(QStringLiteral("txt2Chukouchuanghui"))->text(), QStringLiteral("1,5"));
        // Changing the persons makes the save write; the stored amounts must come back unchanged.
        w->Text10->setText(S("新的完成人"));
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(stored("JCSJB", "RYS", S("项目")), S("新的完成人"));
        QCOMPARE(stored("JCSJB", "XM_CK", S("项目")), QStringLiteral("1,5"));
        QCOMPARE(stored("zDetailInfo2", "chukouchuanghui", S("项目")), QStringLiteral("1,5"));

        // Letters typed into a transfer amount, which the edit window takes:
        // reported on leaving, stored by the save that 退出 starts.
        typeAndLeave(w, "txt2Hezuozhuanhuaxiaoyi", QStringLiteral("abc"), "txt2Jishurugugujiazhejia");
        // A failed check inside the helper returns only from the helper, so the test stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        w->Text10->setText(S("再改的完成人"));
        msg::clearMessages();
        // Yes answers the save question that Command3 asks. The save stores the typed letters and
        // the window closes.
        msg::setNextAnswer(ui::Answer::Yes);
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("是否保存已修改信息？"));
        QVERIFY(!editWindowOpen());
        QCOMPARE(stored("zDetailInfo2", "hezuozhuanhuashouru", S("项目")), QStringLiteral("abc"));
        QCOMPARE(stored("JCSJB", "RYS", S("项目")), S("再改的完成人"));

        // The entry window: 1.2.3 typed into 国家投入 of the applied page.
        msg::clearMessages();
        showEntryWindow(S("应用技术"));
        ProjectWindow *e = entryWindow();
        QVERIFY(QTest::qWaitForWindowActive(e, test::kEventWaitMs));
        e->Text3->setText(S("新项目"));
        e->Text4->setText(S("单位"));
        // The entry window keeps 1.2.3 after reporting it, and its save stores it as typed.
        typeAndLeave(e, "txtGuojiatouru_1", QStringLiteral("1.2.3"), "txtBumentouru_1");
        if (QTest::currentTestFailed())
            return;
        msg::clearMessages();
        QTest::mouseClick(e->save, Qt::LeftButton);
        QVERIFY(msg::messages().isEmpty());
        QVERIFY(e->SavedOnce);
        QCOMPARE(stored("zDetailInfo2", "guojiatouru", S("新项目")), QStringLiteral("1.2.3"));
        QCOMPARE(e->edit(QStringLiteral("txtGuojiatouru_1"))->text(), QStringLiteral("1.2.3"));
    }

    void storedTextsOutsideTheListsSurviveAnUntouchedSave()
    {
        test::insertProject(gConnString, S("项目"), S("单位"), S("应用技术"));
        // A department the list does not hold is shown as text in Combo11, and an untouched save
        // keeps it.
        exec(QStringLiteral("UPDATE JCSJB SET ZG_BM=? WHERE MC_XMZ=?"), {S("已撤销的主管部门"), S("项目")});
        // Detail texts that are not among their boxes' items also survive the save.
        exec(QStringLiteral("INSERT INTO zDetailInfo2 (MC_XMZ, MC_DW, ketilaiyuan1, ketilaiyuan2, zhuanhuafangshi2) "
                            "VALUES (?,?,?,?,?)"),
             {S("项目"), S("单位"), S("国家科技计划"), S("某专项计划"), S("其他方式")});
        ProjectWindow *w = openEdit(S("项目"), S("单位"));
        QCOMPARE(w->Combo11->currentText(), S("已撤销的主管部门"));
        QCOMPARE(saveEdit(*w), SaveResult::Saved);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE ZG_BM=?"), {S("已撤销的主管部门")}), 1);
        QCOMPARE(test::countRows(gConnString,
                                 QStringLiteral("SELECT 1 FROM zDetailInfo2 WHERE ketilaiyuan2=? AND zhuanhuafangshi2=?"),
                                 {S("某专项计划"), S("其他方式")}),
                 1);
    }

    void editedSummaryIsStoredUnderTheProjectsOwnYear()
    {
        // The fake is local to this test; editingKeepsOpen false makes the summary edit end as
        // soon as it starts.
        doc::testing::FakeWordProcessor fake;
        fake.setEditingKeepsOpen(false);
        doc::testing::setWordProcessor(&fake);
        test::insertProject(gConnString, S("项目"), S("单位"), S("应用技术"));
        ProjectWindow *w = openEdit(S("项目"), S("单位"));
        // The date is moved to 2019, yet the summary is stored under the project's own year, 当年,
        // as its only row.
        w->DTPicker1->setDate(QDate(2019, 3, 1));
        // Clicking the summary button edits the summary and sets gSummaryEdited.
        QTest::mouseClick(w->dj_bjxmjj, Qt::LeftButton);
        QVERIFY(gSummaryEdited);
        QCOMPARE(saveEdit(*w), SaveResult::Saved);
        // The fake is unhooked before it goes out of scope.
        doc::testing::setWordProcessor(nullptr);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM XMJJ WHERE MC_XMZ=? AND DJ_RQ=?"),
                                 {S("项目"), S("当年")}),
                 1);
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM XMJJ")), 1);
    }

    void earlierYearsViewLoadsTheChosenYear()
    {
        const QString history = historyDbPath();
        // Each year has its own address, evaluating unit and partner, so whatever loads shows
        // which year was read.
        for (const char *year : {"2018", "2019"}) {
            test::insertProject(history, S("项目"), S("单位"), S("应用技术"), QString::fromLatin1(year));
            db::Connection c(history);
            c.exec(QStringLiteral("UPDATE JCSJB SET DZ_DW=? WHERE DJ_RQ=?"),
                   {S("地址") + QString::fromLatin1(year), QString::fromLatin1(year)});
            c.exec(QStringLiteral("INSERT INTO zDetailInfo2 (MC_XMZ, MC_DW, DJ_RQ, pingjiadanwei) VALUES (?,?,?,?)"),
                   {S("项目"), S("单位"), QString::fromLatin1(year), S("评价") + QString::fromLatin1(year)});
            c.exec(QStringLiteral("INSERT INTO zCompany (name, xiangmumingcheng, shenqingdanweimingcheng, DJ_RQ, xuhao) "
                                  "VALUES (?,?,?,?,1)"),
                   {S("单位") + QString::fromLatin1(year), S("项目"), S("单位"), QString::fromLatin1(year)});
        }
        const QString current = gConnString;
        // The edit window reads gConnString, so it points at the history database until the check
        // ends and is restored afterwards.
        gConnString = history;
        // gSelYear picks 2019 from the two years stored under the same name and unit.
        gSelYear = QStringLiteral("2019");
        ProjectWindow *w = openEdit(S("项目"), S("单位"), QStringLiteral("0"), EditOpener::EarlierYearResults);
        QVERIFY(w);
        QCOMPARE(w->Text5->text(), S("地址2019"));
        QCOMPARE(w->edit(QStringLiteral("txt2Pingjiadanwei"))->text(), S("评价2019"));
        QCOMPARE(listTexts(w->lvHezuowanchengqingkuang[1], 1), QStringList{S("单位2019")});
        QCOMPARE(gEditYear, QStringLiteral("2019"));
        // Viewed from the earlier-years list, Command1 is disabled and Command2 is shown.
        QVERIFY(!w->Command1->isEnabled());
        QVERIFY(w->Command2->isVisible());
        test::closeProjectWindows();
        gConnString = current;
    }
};

// Creates the application object and runs every private slot as a test, with init and cleanup
// around each.
QTEST_MAIN(TestSaveLoad)
#include "test_saveload.moc"

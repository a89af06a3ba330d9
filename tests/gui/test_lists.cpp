// The unit, person and IP lists of the project windows: their dialogs, the
// add / edit / delete commands, the basic-page boxes derived from the lists,
// moving rows, and the rows' way through a save and a load.
#include <QtTest>

#include "app/globals.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/clock.h"
#include "platform/ui/focusrules.h"
#include "platform/ui/messagebox.h"
#include "project_form/listcommands.h"
#include "project_form/listdialogs.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "project_form/services.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;
namespace msg = qolva::ui::testing;

namespace {

// The Chinese literals here are UTF-8, and this conversion makes them compare equal to the window
// texts.
QString S(const char *s) { return QString::fromUtf8(s); }

// Closes the project windows, with no list dialog answered by a test.
void closeAll()
{
    // The hook is cleared before the windows close, so a dialog raised while closing is not
    // answered by a leftover script.
    ListDialog::testHook = nullptr;
    test::closeProjectWindows();
}

QStringList messageTexts()
{
    // Collects the texts of the message boxes recorded by the scripted message layer, in the order
    // they were shown.
    QStringList out;
    for (const auto &m : msg::messages())
        out << m.text;
    return out;
}

// The texts of every row, each row's columns joined by "/".
QStringList rows(const QTreeWidget *lv)
{
    // A unit row numbered 1 for "甲" gives "1/甲/甲路/100000/甲人/010-1".
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < lv->columnCount(); ++c)
            cells << lv->topLevelItem(i)->text(c);
        out << cells.join(QLatin1Char('/'));
    }
    return out;
}

QStringList column(const QTreeWidget *lv, int c)
{
    // Collects the text of column c in every top-level row, top to bottom; column 0 is the order
    // number.
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        out << lv->topLevelItem(i)->text(c);
    return out;
}

// Types each character as one key press (a double-byte character as one key).
void typeText(QWidget *w, const QString &text)
{
    // An ASCII character is sent with the key code of its upper-case form, the way Qt numbers
    // letter keys, and the character itself as the event text: "a" becomes Qt::Key_A with text
    // "a". Any other character, such as "，", goes as Qt::Key_unknown carrying its text, so the box
    // sees one key per character.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                        Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        // The release repeats the press's key and text, completing the key stroke.
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

QString rowText(const char *order, const QStringList &fields)
{
    // Builds the string that rows() yields for one row: rowText("1", unit(S("甲"))) gives
    // "1/甲/甲路/100000/甲人/010-1".
    return (QStringList{QString::fromLatin1(order)} + fields).join(QLatin1Char('/'));
}

void putRow(QTreeWidget *lv, const QString &order, const QStringList &fields)
{
    // Adds the row straight to the view, not through an add command. The order text goes in column
    // 0 and the fields follow it.
    lv->addTopLevelItem(new QTreeWidgetItem(QStringList{order} << fields));
}

// Makes five unit fields from one name, so rows differ in name, address and contact: unit(S("甲"))
// gives 甲, 甲路, 100000, 甲人, 010-1.
QStringList unit(const QString &n) { return {n, n + S("路"), QStringLiteral("100000"), n + S("人"), QStringLiteral("010-1")}; }
QStringList person(const QString &n)
{
    // Makes eight person fields. The name comes first and the contribution, the name plus "贡献",
    // comes last, so in a list it lands in column 8.
    return {n, S("男"), QStringLiteral("1960.05.01"), S("正高"), S("本科"), S("否"), n + S("所"), n + S("贡献")};
}

// Fills a dialog with the fields of a row and presses OK.
void answer(ListDialog &d, const QStringList &values)
{
    // The unit dialog's five boxes are set directly, so values needs at least five entries for it.
    // The person dialog is filled through prefill, and any other dialog is answered by OK alone.
    if (auto *u = qobject_cast<frmzwanchengdanweiqingkuang *>(&d)) {
        QLineEdit *boxes[5] = {u->txt1, u->txt2, u->txt3, u->txt4, u->txt5};
        for (int i = 0; i < 5; ++i)
            boxes[i]->setText(values.at(i));
    } else if (auto *p = qobject_cast<frmzwanchengrenqingkuang *>(&d)) {
        p->prefill(values);
    }
    d.btnok->click();
}

// Every dialog run answers with the next row of the queue; an empty row
// cancels.
struct Script {
    // answers are used front first. captions and prefills each grow by one entry per dialog run:
    // the dialog's title and the first two fields it showed on opening.
    QList<QStringList> answers;
    QStringList captions;
    QList<QStringList> prefills;
    void install()
    {
        // The hook captures this, so the Script must outlive every click that can open a dialog;
        // cleanup clears the hook.
        ListDialog::testHook = [this](ListDialog &d) {
            captions << d.windowTitle();
            QStringList shown;
            // The unit dialog records its name and address, the person dialog its name and the
            // text of cbo3; any other dialog records an empty list.
            if (auto *u = qobject_cast<frmzwanchengdanweiqingkuang *>(&d))
                shown = {u->txt1->text(), u->txt2->text()};
            else if (auto *p = qobject_cast<frmzwanchengrenqingkuang *>(&d))
                shown = {p->txt1->text(), p->cbo3->currentText()};
            prefills << shown;
            // Once the queue is empty, each further dialog gets an empty row and is cancelled.
            const QStringList next = answers.isEmpty() ? QStringList{} : answers.takeFirst();
            if (next.isEmpty())
                d.btncancel->click();
            else
                answer(d, next);
        };
    }
};

void click(ProjectWindow *w, const QString &name)
{
    // A failing QVERIFY2 returns from this helper only; the failure is recorded and the calling
    // test carries on.
    auto *b = qobject_cast<QPushButton *>(w->control(name));
    QVERIFY2(b, qPrintable(name));
    b->click();
}

// Buttons of the first tab start with "cmd", those of the second tab with "cmd2": prefix(1) plus
// "AddCom" names "cmd2AddCom".
QString prefix(int page) { return page == 0 ? QStringLiteral("cmd") : QStringLiteral("cmd2"); }

// Opens the edit window on the stored project "项目" of "单位", as the
// main window's 编辑 does.
ProjectWindow *openStoredProject()
{
    // The globals are set before showEditWindow, which opens the project they name.
    gSelName = S("项目");
    gSelUnit = S("单位");
    gEditMode = QStringLiteral("0");
    showEditWindow(EditOpener::MainWindow);
    return editWindow();
}

// The entry window shown with the applied-technology page in front.
ProjectWindow *entryOnAppliedPage()
{
    // The window returned by frm_tj is shown, and tab 2 is made visible before it is made current.
    ProjectWindow *w = frm_tj();
    w->show();
    w->SSTab1->setTabVisible(2, true);
    w->SSTab1->setCurrentIndex(2);
    return w;
}

void select(QTreeWidget *lv, int row)
{
    // Leaves exactly one highlighted row, which is also the current row.
    lv->clearSelection();
    lv->setCurrentItem(lv->topLevelItem(row));
    lv->topLevelItem(row)->setSelected(true);
}

} // namespace

// Each slot gets a fresh WindowFolder from init and loses its list-dialog hook in cleanup. Windows
// of stored projects are closed, where a test needs it, through closeAll.
class TestLists : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> pf;

private slots:
    void init()
    {
        pf = std::make_unique<test::WindowFolder>();
    }

    void cleanup()
    {
        ListDialog::testHook = nullptr;
        pf.reset();
    }

    void addEditDeleteNumberRowsAndFillTheBasicPage_data()
    {
        // Row "tab 1" runs the test on page 0, row "tab 2" on page 1.
        QTest::addColumn<int>("page");
        QTest::newRow("tab 1") << 0;
        QTest::newRow("tab 2") << 1;
    }

    void addEditDeleteNumberRowsAndFillTheBasicPage()
    {
        QFETCH(int, page);
        ProjectWindow *w = frm_tj();
        QTreeWidget *units = w->lvHezuowanchengqingkuang[page];
        QTreeWidget *persons = w->lvWanchengrenqingkuang[page];
        // A new window starts with empty lists whose first column is headed "排序".
        QCOMPARE(units->topLevelItemCount(), 0);
        QCOMPARE(units->headerItem()->text(0), S("排序"));

        Script s;
        // Three units and two persons answer the five dialogs in click order.
        s.answers = {unit(S("甲")), unit(S("乙")), unit(S("丙")), person(S("张")), person(S("李"))};
        s.install();
        for (int i = 0; i < 3; ++i)
            click(w, prefix(page) + QStringLiteral("AddCom"));
        click(w, prefix(page) + QStringLiteral("AddMem"));
        click(w, prefix(page) + QStringLiteral("AddMem"));
        QCOMPARE(s.captions, (QStringList{S("添加合作完成单位信息"), S("添加合作完成单位信息"), S("添加合作完成单位信息"),
                                          S("添加完成人信息"), S("添加完成人信息")}));
        // Added rows are numbered from 1 in the order they were added.
        QCOMPARE(column(units, 0), (QStringList{"1", "2", "3"}));
        QCOMPARE(rows(units).first(), rowText("1", unit(S("甲"))));
        QCOMPARE(rows(persons).last(), rowText("2", person(S("李"))));
        // The derived boxes follow the lists. Text9 and Text2 join all unit names with "、". Text5,
        // Text6 and Text7 take the address, contact and phone of the first unit, and Text10 joins
        // the person names.
        QCOMPARE(w->Text9->text(), S("甲、乙、丙"));
        QCOMPARE(w->Text2->text(), S("甲、乙、丙"));
        QCOMPARE(w->Text5->text(), S("甲路"));
        QCOMPARE(w->Text6->text(), S("甲人"));
        QCOMPARE(w->Text7->text(), QStringLiteral("010-1"));
        QCOMPARE(w->Text10->text(), S("张、李"));

        // Editing keeps the number; deleting renumbers; adding follows on.
        select(units, 1);
        s.answers = {unit(S("丁"))};
        click(w, prefix(page) + QStringLiteral("EditCom"));
        QCOMPARE(s.captions.last(), S("编辑合作完成单位信息"));
        // The edit dialog opened showing the selected row, 乙 and its address, before 丁 replaced
        // it.
        QCOMPARE(s.prefills.last(), (QStringList{S("乙"), S("乙路")}));
        QCOMPARE(column(units, 1), (QStringList{S("甲"), S("丁"), S("丙")}));
        QCOMPARE(column(units, 0), (QStringList{"1", "2", "3"}));
        QCOMPARE(w->Text9->text(), S("甲、丁、丙"));

        select(units, 0);
        click(w, prefix(page) + QStringLiteral("DelCom"));
        // Deleting row 0 renumbers the rest from 1, and Text5 now follows 丁, the new first unit.
        QCOMPARE(column(units, 0), (QStringList{"1", "2"}));
        QCOMPARE(w->Text9->text(), S("丁、丙"));
        QCOMPARE(w->Text5->text(), S("丁路"));
        s.answers = {unit(S("戊"))};
        click(w, prefix(page) + QStringLiteral("AddCom"));
        // The added row gets 3, following the two rows left after the delete.
        QCOMPARE(column(units, 0), (QStringList{"1", "2", "3"}));

        select(persons, 0);
        click(w, prefix(page) + QStringLiteral("DelMem"));
        select(persons, 0);
        click(w, prefix(page) + QStringLiteral("DelMem"));
        QCOMPARE(persons->topLevelItemCount(), 0);
        QCOMPARE(w->Text10->text(), QString());
        // Units are deleted from the top until the list is empty. The derived boxes must then all
        // be empty, and no message may have been shown.
        while (units->topLevelItemCount() > 0) {
            select(units, 0);
            click(w, prefix(page) + QStringLiteral("DelCom"));
        }
        for (QLineEdit *e : {w->Text9, w->Text2, w->Text5, w->Text6, w->Text7})
            QCOMPARE(e->text(), QString());
        QVERIFY(msg::messages().isEmpty());
    }

    void cancelledDialogsChangeNoRow()
    {
        ProjectWindow *w = frm_tj();
        Script s;
        // With no answers queued, every dialog is cancelled.
        s.install();
        // A cancelled add still refreshes the boxes from the list.
        w->Text9->setText(S("旧"));
        click(w, QStringLiteral("cmdAddCom"));
        QCOMPARE(w->lvHezuowanchengqingkuang[0]->topLevelItemCount(), 0);
        QCOMPARE(w->Text9->text(), QString());

        // A cancelled edit: the tab-1 unit list refreshes anyway, tab 2 does not.
        for (int page : {0, 1}) {
            QTreeWidget *lv = w->lvHezuowanchengqingkuang[page];
            // The row is put in directly; the check below shows that the cancelled edit left it
            // unchanged.
            putRow(lv, QStringLiteral("1"), unit(S("甲")));
            select(lv, 0);
            w->Text5->setText(S("手填"));
            click(w, prefix(page) + QStringLiteral("EditCom"));
            QCOMPARE(rows(lv), QStringList{rowText("1", unit(S("甲")))});
            // On the first tab Text5 is refreshed to 甲路 from the list; on the second tab the
            // hand-typed text stays.
            QCOMPARE(w->Text5->text(), page == 0 ? S("甲路") : S("手填"));
        }
        // No highlighted row: no dialog.
        const int runs = s.captions.size();
        w->lvWanchengrenqingkuang[1]->clearSelection();
        click(w, QStringLiteral("cmd2EditMem"));
        QCOMPARE(s.captions.size(), runs);
        // The close box leaves the answer empty, also after an earlier OK.
        gUnitRow = {S("x")};
        frmzwanchengdanweiqingkuang d(S("添加合作完成单位信息"));
        // Constructing the dialog already empties gUnitRow, and closing it without OK leaves it
        // empty.
        QVERIFY(gUnitRow.isEmpty());
        d.show();
        d.close();
        QVERIFY(gUnitRow.isEmpty());
    }

    void addTakesTheLargestNumberPlusOne_data()
    {
        // numbers are the order cells of the rows put in before the add; added is the number the
        // added row must get.
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("added");
        // Each expected number is one more than the larger of the row count and the largest number
        // among the rows. {"1","2","5"} gives 6, {"","1"} gives 3 and three non-numbers give 4.
        QTest::newRow("empty") << QStringList{} << "1";
        QTest::newRow("gap") << QStringList{"1", "2", "5"} << "6";
        QTest::newRow("a row without a number counts by place") << QStringList{"", "1"} << "3";
        // 40000 is above 32767, the largest signed 16-bit value, and must still give 40001.
        QTest::newRow("beyond 16 bits") << QStringList{"40000"} << "40001";
        QTest::newRow("not a number") << QStringList{"x", "y", "z"} << "4";
    }

    void addTakesTheLargestNumberPlusOne()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, added);
        ProjectWindow *w = frm_tj();
        QTreeWidget *lv = w->lvWanchengrenqingkuang[0];
        // Rows are put in directly with their numbers; only the add goes through the command and
        // its dialog.
        for (const QString &n : numbers)
            putRow(lv, n, person(n));
        Script s;
        s.answers = {person(S("新"))};
        s.install();
        click(w, QStringLiteral("cmdAddMem"));
        QCOMPARE(column(lv, 0).last(), added);
        QCOMPARE(column(lv, 1).last(), S("新"));
    }

    void editWindowEditsEveryHighlightedRowFromItsOwnRow()
    {
        // Stores a project with units 甲, 乙 and 丙, then opens the edit window on it through the
        // globals.
        insertProjectWithRows();
        gSelName = S("项目");
        gSelUnit = S("单位");
        ProjectWindow *w = frm_xg();
        QTreeWidget *lv = w->lvHezuowanchengqingkuang[1];
        // The edit window's lists allow several highlighted rows, the entry window's lists only
        // one.
        QCOMPARE(lv->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(frm_tj()->lvHezuowanchengqingkuang[1]->selectionMode(), QAbstractItemView::SingleSelection);
        lv->clearSelection();
        lv->topLevelItem(0)->setSelected(true);
        lv->topLevelItem(2)->setSelected(true);
        Script s;
        s.answers = {unit(S("一")), unit(S("三"))};
        s.install();
        // One click edits both highlighted rows in list order, each dialog prefilled from its own
        // row.
        click(w, QStringLiteral("cmd2EditCom"));
        QCOMPARE(s.prefills, (QList<QStringList>{{S("甲"), S("甲路")}, {S("丙"), S("丙路")}}));
        QCOMPARE(column(lv, 1), (QStringList{S("一"), S("乙"), S("三")}));
        QCOMPARE(w->Text9->text(), S("一、乙、三"));
        // Text19 is checked alongside Text9; both follow the edited names.
        QCOMPARE(w->edit(QStringLiteral("Text19"))->text(), S("一、乙、三"));
        // Deleting two highlighted rows renumbers the rest.
        lv->clearSelection();
        lv->topLevelItem(0)->setSelected(true);
        lv->topLevelItem(1)->setSelected(true);
        // Deleting rows 0 and 1 together leaves 三, renumbered 1.
        click(w, QStringLiteral("cmd2DelCom"));
        QCOMPARE(rows(lv), QStringList{rowText("1", unit(S("三")))});
    }

    void dialogsRefuseEmptyFields()
    {
        // shown records, for each run, whether the dialog was still visible after OK was pressed.
        QStringList shown;
        // The hook presses OK on the dialog as prepared, notes whether it stayed open, then
        // cancels it so that run returns.
        ListDialog::testHook = [&](ListDialog &d) {
            d.btnok->click();
            shown << (d.isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
            d.btncancel->click();
        };
        // Each case builds a dialog, optionally fills it, and gives the single message expected on
        // OK.
        struct Case {
            std::function<std::unique_ptr<ListDialog>()> make;
            std::function<void(ListDialog &)> fill;
            QString text;
        };
        // The messages name the missing fields in a fixed order; for the person dialog that order
        // starts with 性别, not with the name. In the partly filled unit case, a single blank in the
        // postcode box is not reported.
        const QList<Case> cases = {
            {[] { return std::make_unique<frmzwanchengdanweiqingkuang>(S("添加合作完成单位信息")); }, {},
             S("“完成单位名称” “通讯地址” “邮政编码” “联系人” “联系电话” 信息未填写，请补充完整！")},
            {[] { return std::make_unique<frmzwanchengdanweiqingkuang>(S("添加合作完成单位信息")); },
             [](ListDialog &d) {
                 auto &u = static_cast<frmzwanchengdanweiqingkuang &>(d);
                 u.txt1->setText(S("甲"));
                 u.txt3->setText(QStringLiteral(" "));
                 u.txt5->setText(QStringLiteral("1"));
             },
             S("“通讯地址” “联系人” 信息未填写，请补充完整！")},
            {[] { return std::make_unique<frmzwanchengrenqingkuang>(S("添加完成人信息")); }, {},
             S("“性别” “是否留学回国” “技术职称” “文化程度” “姓名” “工作单位” “对成果创造性贡献” 信息未填写，请补充完整！")},
            {[] { return std::make_unique<frmzwanchengrenqingkuang>(S("编辑完成人信息")); },
             [](ListDialog &d) {
                 QStringList p = person(S("张"));
                 p[3] = S("研究员"); // not among the titles
                 d.prefill(p);
             },
             S("“技术职称” 信息未填写，请补充完整！")},
            {[] { return std::make_unique<frmzzhishichanquan>(S("添加知识产权情况信息")); }, {},
             S("“知识产权状况” “知识产权类型” “专利/软件登记号” “专利/软件登记名称” 信息未填写，请补充完整！")},
        };
        // Each case must yield exactly one message titled "信息提示", leave the dialog open after OK
        // and hand back an empty answer.
        for (const Case &c : cases) {
            msg::clearMessages();
            std::unique_ptr<ListDialog> d = c.make();
            if (c.fill)
                c.fill(*d);
            d->run();
            QCOMPARE(messageTexts(), QStringList{c.text});
            QCOMPARE(msg::messages().first().title, S("信息提示"));
            QCOMPARE(shown.last(), QStringLiteral("open"));
            QVERIFY(d->answer().isEmpty());
        }
        // The hook captures shown by reference and is cleared before the test ends.
        ListDialog::testHook = nullptr;
    }

    void okHandsBackTheFieldsAndAPipeStaysInItsField()
    {
        // A "|" typed into the address and into the contact stays where it was typed, and blanks
        // in the postcode box are kept as they are.
        ProjectWindow *w = frm_tj();
        ListDialog::testHook = [](ListDialog &d) {
            auto &u = static_cast<frmzwanchengdanweiqingkuang &>(d);
            u.txt1->setText(S("甲"));
            QTest::keyClicks(u.txt2, QStringLiteral("a|b"));
            u.txt3->setText(QStringLiteral("  "));
            QTest::keyClicks(u.txt4, QStringLiteral("|"));
            u.txt5->setText(QStringLiteral("1"));
            d.btnok->click();
        };
        click(w, QStringLiteral("cmdAddCom"));
        // gUnitRow receives the five fields exactly as entered.
        QCOMPARE(gUnitRow, (QStringList{S("甲"), QStringLiteral("a|b"), QStringLiteral("  "), QStringLiteral("|"),
                                        QStringLiteral("1")}));
        // The list row holds the same fields after the order number 1.
        QCOMPARE(rows(w->lvHezuowanchengqingkuang[0]), QStringList{S("1/甲/a|b/  /|/1")});

        // The person's birth date comes back as date text.
        frmzwanchengrenqingkuang p(S("添加完成人信息"));
        // A new person dialog shows 31 December 1999 and accepts no date before 1 January 1900.
        QCOMPARE(p.dtp1->date(), QDate(1999, 12, 31));
        QCOMPARE(p.dtp1->minimumDate(), QDate(1900, 1, 1));
        p.prefill(person(S("王")));
        ListDialog::testHook = [](ListDialog &d) { d.btnok->click(); };
        p.run();
        // A row that is prefilled and confirmed unchanged comes back equal to the input, with the
        // date as "1960.05.01".
        QCOMPARE(gPersonRow, person(S("王")));
    }

    void unitDialogKeyRules_data()
    {
        // Each row types into one box, either key by key or as one input-method commit. It gives
        // the resulting text and the messages expected, in order.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("viaInputMethod");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("messages");
        const QString sep = S("”存在，请确定名称之间用中文顿号隔开！");
        QTest::newRow("name: full-width comma") << "txt1" << S("甲，") << false << S("甲") << QStringList{S("你的输入中有“，") + sep};
        QTest::newRow("name: blank") << "txt1" << S("甲 ") << false << S("甲")
                                     << QStringList{S("你的输入中有“空格”存在，请确定名称之间用中文顿号隔开！")};
        QTest::newRow("name: enumeration comma") << "txt1" << S("甲、乙") << true << S("甲、乙") << QStringList{};
        // A Latin "o" typed into the name becomes "○" without a question.
        QTest::newRow("name: o becomes circle") << "txt1" << S("o") << false << S("○") << QStringList{};
        QTest::newRow("name: 〇 by input method") << "txt1" << S("二〇") << true << S("二○") << QStringList{};
        // For "0" and "零" the dialog asks whether to turn the character into a circle; the test
        // answers No, so the character stays.
        QTest::newRow("name: zero kept on No") << "txt1" << S("0") << false << S("0")
                                               << QStringList{S("你输入了系统需要对话的字符 (0)，是否需要处理成标准的圆圈‘○’？")};
        QTest::newRow("name: 零 by input method") << "txt1" << S("零") << true << S("零")
                                                  << QStringList{S("你输入了系统需要对话的字符 (零)，是否需要处理成标准的圆圈‘○’？")};
        // In the postcode box a point is kept and a letter is dropped without a message; in the
        // phone box a letter is refused with a message.
        QTest::newRow("postcode: point kept, letter dropped") << "txt3" << S("1.a") << false << S("1.") << QStringList{};
        QTest::newRow("phone: dash kept, letter refused") << "txt5" << S("1-a") << false << S("1-")
                                                          << QStringList{S("联系电话只允许输入数字或者“-”！")};
        QTest::newRow("address: anything") << "txt2" << S("a,|b") << false << S("a,|b") << QStringList{};
    }

    void unitDialogKeyRules()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, viaInputMethod);
        QFETCH(QString, result);
        QFETCH(QStringList, messages);
        frmzwanchengdanweiqingkuang d(S("添加合作完成单位信息"));
        d.show();
        auto *e = d.findChild<QLineEdit *>(box);
        QVERIFY(e);
        e->setFocus();
        // Eight No answers are queued, enough for every question the typed texts can raise.
        for (int i = 0; i < 8; ++i)
            msg::setNextAnswer(ui::Answer::No);
        // The input-method path sends the whole text in one commit event, the way an input method
        // delivers composed text; the other path sends one key per character.
        if (viaInputMethod) {
            QInputMethodEvent ev;
            ev.setCommitString(typed);
            QCoreApplication::sendEvent(e, &ev);
        } else {
            typeText(e, typed);
        }
        QCOMPARE(e->text(), result);
        QCOMPARE(messageTexts(), messages);
    }

    // Tab and Backtab move through every box of each dialog, past the key
    // rules and without a message; Enter and Esc press neither button.
    void tabMovesThroughEveryBoxAndEscKeepsTheDialog()
    {
        // Each dialog is paired with its boxes in the expected Tab order; OK follows the last box.
        frmzwanchengdanweiqingkuang unit(S("添加合作完成单位信息"));
        frmzwanchengrenqingkuang person(S("添加完成人信息"));
        frmzzhishichanquan ip(S("添加知识产权信息"));
        const std::pair<ListDialog *, QList<QWidget *>> dialogs[] = {
            {&unit, {unit.txt1, unit.txt2, unit.txt3, unit.txt4, unit.txt5}},
            {&person, {person.txt1, person.cbo1, person.dtp1, person.cbo3, person.cbo4, person.cbo2, person.txt2,
                       person.txt3}},
            {&ip, {ip.cbo1, ip.cbo2, ip.txt1, ip.txt2}},
        };
        for (const auto &[d, boxes] : dialogs) {
            d->show();
            QApplication::setActiveWindow(d);
            boxes.first()->setFocus(Qt::TabFocusReason);
            QList<QWidget *> visited{QApplication::focusWidget()};
            // At most 20 Tabs are pressed, and the loop stops early once OK has focus.
            for (int i = 0; i < 20 && visited.last() != d->btnok; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                // A Tab that leaves focus on the same widget is not recorded twice.
                if (QApplication::focusWidget() != visited.last())
                    visited << QApplication::focusWidget();
            }
            QCOMPARE(visited, boxes + QList<QWidget *>{d->btnok});
            // Backtab from OK must return focus to the last box.
            QTest::keyClick(d->btnok, Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), boxes.last());
            QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().value(0)));

            // Enter and Esc are tried on the second-to-last box when it is a line edit, otherwise
            // on the last box.
            auto *box = qobject_cast<QLineEdit *>(boxes.at(boxes.size() - 2));
            if (!box)
                box = qobject_cast<QLineEdit *>(boxes.last());
            QVERIFY(box);
            box->setFocus();
            QTest::keyClicks(box, QStringLiteral("12"));
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClick(box, Qt::Key_Escape);
            // After Enter and Esc the dialog is still shown, the typed "12" is still in the box
            // and there is no answer.
            QVERIFY(d->isVisible());
            QCOMPARE(box->text(), QStringLiteral("12"));
            QVERIFY(d->answer().isEmpty());
            d->hide();
        }
        QVERIFY(messageTexts().isEmpty());
    }

    // A stored birth date the picker cannot show is handed back unchanged
    // unless the user picks a date.
    void unreadableBirthDateIsKept()
    {
        // "1965.3" serves as a stored date the picker cannot show.
        QStringList row = person(S("王"));
        row[2] = QStringLiteral("1965.3");
        ListDialog::testHook = [](ListDialog &d) { d.btnok->click(); };
        {
            frmzwanchengrenqingkuang p(S("编辑完成人信息"));
            p.prefill(row);
            p.run();
            // Pressing OK without touching the picker hands back the stored text as it was.
            QCOMPARE(gPersonRow, row);
        }
        {
            frmzwanchengrenqingkuang p(S("编辑完成人信息"));
            p.prefill(row);
            p.dtp1->setDate(QDate(1965, 3, 1));
            p.run();
            // Once a date is picked, it comes back formatted as "1965.03.01".
            QCOMPARE(gPersonRow.at(2), QStringLiteral("1965.03.01"));
        }
        ListDialog::testHook = nullptr;
    }

    void forbiddenKeysAndLengthLimits()
    {
        // An illegal-character list of the sibling program: "a" and "中".
        frm_zhu *m = mainWindow();
        // The code table is created in a SQLite file of its own, with one column, Code_Mean,
        // holding the two codes.
        const QString db = pf->path(QStringLiteral("ill.db"));
        {
            // The connection lives only inside this block, because QSqlDatabase::removeDatabase
            // below needs c and q destroyed first.
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ill"));
            c.setDatabaseName(db);
            QVERIFY(c.open());
            QSqlQuery q(c);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE KJCG_CODE_ZD_26 (Code_Mean TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO KJCG_CODE_ZD_26 VALUES ('97'), ('%1')").arg(keyCodeText(S("中").at(0)))));
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("ill"));
        // When the list cannot be initialized from this file, the test is skipped.
        if (!m->illcha.initialize(db))
            QSKIP("the sibling program's code database cannot be read outside its folder");
        // keyCodeText gives "中" the code "-10544", the value stored above for it.
        QCOMPARE(keyCodeText(S("中").at(0)), QStringLiteral("-10544"));

        frmzwanchengdanweiqingkuang d(S("添加合作完成单位信息"));
        d.show();
        // "a" is refused and "b" is kept. Of the committed "中国", "中" is refused and "国" is kept,
        // so the box reads "b国" after two messages.
        QTest::keyClicks(d.txt1, QStringLiteral("ab"));
        QInputMethodEvent ev;
        ev.setCommitString(S("中国"));
        QCoreApplication::sendEvent(d.txt1, &ev);
        QCOMPARE(d.txt1->text(), S("b国"));
        QCOMPARE(msg::messages().size(), 2);
        QCOMPARE(msg::messages().first().text, S("你输入的字符为非法字符，禁止输入！"));
        QCOMPARE(msg::messages().first().title, S("非法字符"));
        QCOMPARE(msg::messages().first().icon, ui::Icon::Exclamation);
        // The list is initialized again from a file that does not exist before the test moves on.
        m->illcha.initialize(pf->path(QStringLiteral("missing.db")));

        // A pre-filled name longer than 50 characters is cut after the notice.
        msg::clearMessages();
        frmzwanchengdanweiqingkuang e(S("编辑合作完成单位信息"));
        // The name holds 60 copies of one character. prefill shows the limit notice once and keeps
        // the first 50.
        e.prefill({QString(60, QChar(0x7532)), S("路"), S("1"), S("人"), S("2")});
        QCOMPARE(messageTexts(), QStringList{S("最大输入50个字符 ")});
        QCOMPARE(e.txt1->text(), QString(50, QChar(0x7532)));
    }

    void buttonsMoveTheSelectedRowOfTheirOwnList_data()
    {
        // button is up or down, selected is the row highlighted before the click or -1 for none,
        // and order is the names expected afterwards.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("order");
        QTest::newRow("up") << "up" << 2 << "ACBDE";
        QTest::newRow("down") << "down" << 2 << "ABDCE";
        // Moving the first row up, moving the last row down or moving with no row selected leaves
        // the order as it was.
        QTest::newRow("up on the first") << "up" << 0 << "ABCDE";
        QTest::newRow("down on the last") << "down" << 4 << "ABCDE";
        QTest::newRow("nothing selected") << "up" << -1 << "ABCDE";
    }

    void buttonsMoveTheSelectedRowOfTheirOwnList()
    {
        QFETCH(QString, button);
        QFETCH(int, selected);
        QFETCH(QString, order);
        ProjectWindow *w = frm_tj();
        w->show();
        // Both tabs are tried. The other tab's person list is filled alike, to show that the
        // buttons touch only their own list.
        for (int page : {0, 1}) {
            QTreeWidget *lv = w->lvWanchengrenqingkuang[page];
            QTreeWidget *other = w->lvWanchengrenqingkuang[1 - page];
            lv->clear();
            other->clear();
            for (const char *n : {"A", "B", "C", "D", "E"}) {
                putRow(lv, QString::number(lv->topLevelItemCount() + 1), person(QString::fromLatin1(n)));
                putRow(other, QString::number(other->topLevelItemCount() + 1), person(QString::fromLatin1(n)));
            }
            lv->clearSelection();
            if (selected >= 0)
                select(lv, selected);
            else
                lv->setCurrentItem(nullptr);
            // Person-list buttons end in "_1" and unit-list buttons in "_0": cmd2up_1 moves the
            // second tab's persons up.
            click(w, prefix(page) + button + QStringLiteral("_1"));
            QCOMPARE(column(lv, 1).join(QString()), order);
            // After a move the order numbers still read 1 to 5: the rows are renumbered by place.
            QCOMPARE(column(lv, 0), (QStringList{"1", "2", "3", "4", "5"}));
            QCOMPARE(column(other, 1).join(QString()), QStringLiteral("ABCDE"));
            // The row keeps every column.
            for (int i = 0; i < 5; ++i)
                QCOMPARE(column(lv, 8).at(i), column(lv, 1).at(i) + S("贡献"));
            // After a real move, the current row is highlighted and is the row that was selected:
            // selecting C (row 2) and moving it up makes C current at row 1.
            if (selected >= 0 && order != QStringLiteral("ABCDE")) {
                QVERIFY(lv->currentItem()->isSelected());
                QCOMPARE(lv->currentItem()->text(1), QString(QChar('A' + selected)));
            }
        }
    }

    void menusMoveTheListOfTheProjectType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("page");
        // The project type decides which tab's lists the menu moves: 基础理论 and 软科学 move those of
        // page 0, 应用技术 those of page 1. With no type set, nothing moves.
        QTest::newRow("top") << S("基础理论") << "menu_top" << 3 << "DABCE" << 0;
        QTest::newRow("bottom") << S("软科学") << "menu_bottom" << 1 << "ACDEB" << 0;
        QTest::newRow("up") << S("应用技术") << "menu_up" << 2 << "ACBDE" << 1;
        QTest::newRow("down") << S("应用技术") << "menu_down" << 2 << "ABDCE" << 1;
        QTest::newRow("top on the first") << S("应用技术") << "menu_top" << 0 << "ABCDE" << 1;
        QTest::newRow("bottom on the last") << S("应用技术") << "menu_bottom" << 4 << "ABCDE" << 1;
        QTest::newRow("no type") << QString() << "menu_top" << 3 << "ABCDE" << 0;
    }

    void menusMoveTheListOfTheProjectType()
    {
        QFETCH(QString, type);
        QFETCH(QString, item);
        QFETCH(int, selected);
        QFETCH(QString, order);
        QFETCH(int, page);
        showEntryWindow(type);
        ProjectWindow *w = entryWindow();
        // kind 1 uses the unit lists and the actions ending in 1, such as "menu_top1"; kind 2 uses
        // the person lists and the actions ending in 2.
        for (int kind : {1, 2}) {
            std::array<QTreeWidget *, 2> &lists = kind == 1 ? w->lvHezuowanchengqingkuang : w->lvWanchengrenqingkuang;
            for (QTreeWidget *lv : lists) {
                for (const char *n : {"A", "B", "C", "D", "E"})
                    putRow(lv, QString::number(lv->topLevelItemCount() + 1),
                           kind == 1 ? unit(QString::fromLatin1(n)) : person(QString::fromLatin1(n)));
                // Both tabs' lists are filled, and each gets the same highlighted row.
                select(lv, selected);
            }
            w->Text9->setText(S("旧"));
            auto *a = w->findChild<QAction *>(item + QString::number(kind));
            QVERIFY(a);
            a->trigger();
            // Only the list on the checked page may change order; the other list stays ABCDE.
            QCOMPARE(column(lists[page], 1).join(QString()), order);
            QCOMPARE(column(lists[page], 0), (QStringList{"1", "2", "3", "4", "5"}));
            QCOMPARE(column(lists[1 - page], 1).join(QString()), QStringLiteral("ABCDE"));
            QCOMPARE(column(lists[page], kind == 1 ? 5 : 8).size(), 5);
            // A move refreshes nothing on the basic page.
            QCOMPARE(w->Text9->text(), S("旧"));
            if (item.endsWith(QStringLiteral("top")) || item.endsWith(QStringLiteral("bottom"))) {
                // With a type set, after a move to the top or bottom, the row at that end is not
                // highlighted.
                if (!type.isEmpty())
                    QVERIFY(!lists[page]->topLevelItem(item.endsWith(QStringLiteral("top")) ? 0 : 4)->isSelected());
            }
        }
        QVERIFY(msg::messages().isEmpty());
    }

    // Edit window, several rows highlightable: a menu move leaves the rows
    // that stay as they were (rows 1 and 3 highlighted, "下移" on row 3:
    // row 1 still highlighted, the moved row not); a button move highlights
    // the moved row as well.
    void movesKeepTheOtherRowsHighlighted()
    {
        // The stored project opens as 应用技术, so the second tab's lists are used.
        test::insertProject(gConnString, S("项目"), S("单位"));
        ProjectWindow *w = openStoredProject();
        QVERIFY(w);
        QCOMPARE(w->Combo4->currentText(), S("应用技术"));
        QTreeWidget *lv = w->lvWanchengrenqingkuang[1];
        // Gathers the names of the highlighted rows, top to bottom, into one string.
        const auto highlighted = [lv] {
            QString out;
            for (int i = 0; i < lv->topLevelItemCount(); ++i)
                if (lv->topLevelItem(i)->isSelected())
                    out += lv->topLevelItem(i)->text(1);
            return out;
        };
        for (const char *n : {"A", "B", "C", "D", "E"})
            putRow(lv, QString::number(lv->topLevelItemCount() + 1), person(QString::fromLatin1(n)));
        select(lv, 0);
        // Adds row 2 to the highlight and makes it current, so A and C are highlighted with C
        // current.
        lv->selectionModel()->setCurrentIndex(lv->indexFromItem(lv->topLevelItem(2)),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(highlighted(), QStringLiteral("AC"));

        // menu_down2 moves C, the current row, below D.
        w->findChild<QAction *>(QStringLiteral("menu_down2"))->trigger();
        QCOMPARE(column(lv, 1).join(QString()), QStringLiteral("ABDCE"));
        QCOMPARE(highlighted(), QStringLiteral("A"));

        select(lv, 4);
        lv->topLevelItem(0)->setSelected(true);
        click(w, QStringLiteral("cmd2up_1"));
        QCOMPARE(column(lv, 1).join(QString()), QStringLiteral("ABDEC"));
        // The button move highlights the moved row E along with A and leaves E current.
        QCOMPARE(highlighted(), QStringLiteral("AE"));
        QCOMPARE(lv->currentItem()->text(1), QStringLiteral("E"));
    }

    // A list Tabbed into picks no row: the commands then act on nothing.
    void listsGettingTheFocusPickNoRow()
    {
        ProjectWindow *w = entryOnAppliedPage();
        // The window must be active before the list can take keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        QTreeWidget *lv = w->lvHezuowanchengqingkuang[1];
        for (const char *n : {"A", "B"})
            putRow(lv, QString::number(lv->topLevelItemCount() + 1), unit(QString::fromLatin1(n)));
        // A Tab focus reason makes the list behave as when it is reached by Tab.
        lv->setFocus(Qt::TabFocusReason);
        QVERIFY(!lv->currentIndex().isValid());
        QVERIFY(lv->selectedItems().isEmpty());
        // Down and delete must then change nothing, leaving A and B.
        click(w, QStringLiteral("cmd2down_0"));
        click(w, QStringLiteral("cmd2DelCom"));
        QCOMPARE(column(lv, 1).join(QString()), QStringLiteral("AB"));
    }

    void rightButtonPopsTheListsMenu()
    {
        ProjectWindow *w = entryOnAppliedPage();
        // The window must be exposed before mouse clicks reach the list's viewport.
        QVERIFY(QTest::qWaitForWindowExposed(w, test::kEventWaitMs));
        QTreeWidget *lv = w->lvWanchengrenqingkuang[1];
        auto *menu = w->findChild<QMenu *>(QStringLiteral("menu_updown2"));
        QVERIFY(menu);
        // The popup holds four actions, in the order checked below.
        QCOMPARE(menu->actions().size(), 4);
        QStringList items;
        for (QAction *a : menu->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{S("置顶"), S("上移"), S("下移"), S("置底")}));
        // A left click at (5, 5) does not open the menu; a right click at the same point does.
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!menu->isVisible());
        QTest::mouseClick(lv->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(menu->isVisible());
        menu->hide();
    }

    void leavingAListRefreshesItsBoxes()
    {
        ProjectWindow *w = frm_tj();
        QTreeWidget *lv = w->lvHezuowanchengqingkuang[1];
        // The rows are put in directly, so the derived boxes are still empty.
        putRow(lv, QStringLiteral("1"), unit(S("甲")));
        putRow(lv, QStringLiteral("2"), unit(S("乙")));
        select(lv, 1);
        // Moving 乙 up leaves Text5 empty, so the move alone refreshes nothing.
        click(w, QStringLiteral("cmd2up_0"));
        QCOMPARE(w->Text5->text(), QString());
        // The list's leave rules then refresh Text9 and Text5 from the new order.
        ui::runLeaveRules(lv);
        QCOMPARE(w->Text9->text(), S("乙、甲"));
        QCOMPARE(w->Text5->text(), S("乙路"));
    }

    void savedListsComeBackInOrder()
    {
        showEntryWindow(S("应用技术"));
        ProjectWindow *w = entryWindow();
        // The name and the unit identify the project that openStoredProject reopens.
        w->Text3->setText(S("项目"));
        w->Text4->setText(S("单位"));
        Script s;
        s.answers = {unit(S("甲")), unit(S("乙")), unit(S("丙")), person(S("张")), person(S("李"))};
        s.install();
        for (int i = 0; i < 3; ++i)
            click(w, QStringLiteral("cmd2AddCom"));
        click(w, QStringLiteral("cmd2AddMem"));
        click(w, QStringLiteral("cmd2AddMem"));
        select(w->lvHezuowanchengqingkuang[1], 2);
        // 丙 is moved to the top by the menu and 李 up by the button, so the saved order differs
        // from the order in which the rows were added.
        w->findChild<QAction *>(QStringLiteral("menu_top1"))->trigger();
        select(w->lvWanchengrenqingkuang[1], 1);
        click(w, QStringLiteral("cmd2up_1"));
        // The rows, order numbers included, are captured before saving and must come back
        // identical.
        const QStringList units = rows(w->lvHezuowanchengqingkuang[1]);
        const QStringList persons = rows(w->lvWanchengrenqingkuang[1]);
        QCOMPARE(column(w->lvHezuowanchengqingkuang[1], 1), (QStringList{S("丙"), S("甲"), S("乙")}));
        QCOMPARE(saveEntry(*w), SaveResult::Saved);
        closeAll();

        ProjectWindow *e = openStoredProject();
        QVERIFY(e);
        QCOMPARE(rows(e->lvHezuowanchengqingkuang[1]), units);
        QCOMPARE(rows(e->lvWanchengrenqingkuang[1]), persons);
    }

    // Deleting the last, the first, the only or a middle row of each list,
    // in the entry and in the edit window: exactly the other rows stay,
    // numbered 1..n, in the window and after a save. After a menu move no row
    // is highlighted, so a following delete removes nothing.
    void deleteRemovesExactlyTheHighlightedRow_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("list");    // 0 units, 1 persons, 2 IP items
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("row");
        // Every mix of window and list is tried at four positions: the last of four rows, the
        // first, the only row and a middle one.
        const char *lists[] = {"units", "persons", "IP items"};
        for (bool edit : {false, true}) {
            for (int list = 0; list < 3; ++list) {
                const QByteArray name = QByteArray(edit ? "edit " : "entry ") + lists[list];
                QTest::newRow(name + " last") << edit << list << 4 << 3;
                QTest::newRow(name + " first") << edit << list << 4 << 0;
                QTest::newRow(name + " only") << edit << list << 1 << 0;
                QTest::newRow(name + " middle") << edit << list << 4 << 1;
            }
        }
    }

    void deleteRemovesExactlyTheHighlightedRow()
    {
        QFETCH(bool, edit);
        QFETCH(int, list);
        QFETCH(int, count);
        QFETCH(int, row);
        // For each list: its database table, its delete button, its move-to-top action and the
        // column of the name that identifies a row.
        struct ListCommands {
            const char *table, *del, *menu;
            int nameColumn;
        };
        // The IP item's name is its fourth field, so it sits in column 4 after the order number.
        const ListCommands kinds[3] = {{"zCompany", "cmd2DelCom", "menu_top1", 1},
                                      {"zGroupMember", "cmd2DelMem", "menu_top2", 1},
                                      {"zZhishichanquan", "cmdDelZhishichanquanqingkuang", "menu_top3", 4}};
        const ListCommands &cmds = kinds[list];
        const auto listOf = [list](ProjectWindow *w) {
            return list == 0 ? w->lvHezuowanchengqingkuang[1]
                             : list == 1 ? w->lvWanchengrenqingkuang[1] : w->lvZhishichanquanqingkuang;
        };
        QStringList names;
        // Names run A, B, C and so on, one per row.
        for (int i = 0; i < count; ++i)
            names << QString(QChar(u'A' + i));

        showEntryWindow(S("应用技术"));
        ProjectWindow *w = entryWindow();
        w->Text3->setText(S("项目"));
        w->Text4->setText(S("单位"));
        for (const QString &n : names) {
            const QStringList fields = list == 0 ? unit(n) : list == 1 ? person(n)
                                                                       : QStringList{S("已授权"), S("发明专利"), S("ZL1"), n};
            putRow(listOf(w), QString::number(listOf(w)->topLevelItemCount() + 1), fields);
        }
        // In the edit case the rows are saved first and the project is reopened, which must load
        // them in the same order.
        if (edit) {
            QCOMPARE(saveEntry(*w), SaveResult::Saved);
            closeAll();
            w = openStoredProject();
            QVERIFY(w);
            QCOMPARE(column(listOf(w), cmds.nameColumn), names);
        }
        QTreeWidget *lv = listOf(w);

        if (count > 1) {
            // With more than one row, row 2 % count is moved to the top; with four rows that is
            // row 2, giving CABD. No row is highlighted afterwards, so the delete that follows
            // must remove nothing.
            select(lv, 2 % count);
            w->findChild<QAction *>(QString::fromLatin1(cmds.menu))->trigger();
            QVERIFY(lv->selectedItems().isEmpty());
            click(w, QString::fromLatin1(cmds.del));
            QCOMPARE(lv->topLevelItemCount(), count);
            // names is read again because the move changed the order.
            names = column(lv, cmds.nameColumn);
        }

        select(lv, row);
        click(w, QString::fromLatin1(cmds.del));
        QStringList expected = names;
        // The expected rows are the others in their order, numbered 1 to n: deleting row 1 of CABD
        // leaves CBD, numbered 1, 2, 3.
        expected.removeAt(row);
        QStringList numbers;
        for (int i = 1; i <= expected.size(); ++i)
            numbers << QString::number(i);
        QCOMPARE(column(lv, cmds.nameColumn), expected);
        QCOMPARE(column(lv, 0), numbers);
        // For the units list, Text9 must list the remaining names.
        if (list == 0)
            QCOMPARE(w->Text9->text(), expected.join(S("、")));

        QCOMPARE(edit ? saveEdit(*w) : saveEntry(*w), SaveResult::Saved);
        db::Connection c(gConnString);
        // The table is read ordered by xuhao, and its names and numbers must match the window.
        QSqlQuery stored = c.exec(QStringLiteral("SELECT name, xuhao FROM %1 ORDER BY xuhao").arg(QLatin1String(cmds.table)));
        QStringList storedNames, storedNumbers;
        while (stored.next()) {
            storedNames << stored.value(0).toString();
            storedNumbers << stored.value(1).toString();
        }
        QCOMPARE(storedNames, expected);
        QCOMPARE(storedNumbers, numbers);
    }

    // The edit window closed by its close box, or deleted, while one of its
    // list dialogs runs (acted on from the dialog's seam, or from a timer
    // inside the dialog's own modal loop) takes the dialog along: nothing
    // touches either afterwards, the stored project and its lists are as
    // they were, and after a close the main window is usable again.
    void editWindowGoesWhileItsListDialogRuns_data()
    {
        // Each row chooses the command that opens a dialog and where the window is taken away,
        // from the test hook or from a timer in the dialog's modal loop. It also chooses whether
        // the window is deleted or closed.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("modalLoop");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("person added, seam, closed") << S("cmd2AddMem") << false << false;
        QTest::newRow("person added, modal loop, deleted") << S("cmd2AddMem") << true << true;
        QTest::newRow("person edited, modal loop, closed") << S("cmd2EditMem") << true << false;
        QTest::newRow("person edited, seam, deleted") << S("cmd2EditMem") << false << true;
        QTest::newRow("unit edited, modal loop, closed") << S("cmd2EditCom") << true << false;
        QTest::newRow("IP item added, seam, deleted") << S("cmdAddZhishichanquanqingkuang") << false << true;
    }
    void editWindowGoesWhileItsListDialogRuns()
    {
        QFETCH(QString, command);
        QFETCH(bool, modalLoop);
        QFETCH(bool, deleted);
        // One stored person is added first, so the edit commands have a row to open.
        insertProjectWithRows();
        {
            // One stored person, so that there is a row to edit.
            ProjectWindow *e = openStoredProject();
            QVERIFY(e);
            putRow(e->lvWanchengrenqingkuang[1], QStringLiteral("1"), person(S("张")));
            QCOMPARE(saveEdit(*e), SaveResult::Saved);
            closeAll();
        }
        frm_zhu *main = mainWindow();
        main->Form_Load();
        main->show();
        QPointer<ProjectWindow> w = openStoredProject();
        QVERIFY(w);
        // While the edit window is open, the main window is disabled.
        QVERIFY(!main->isEnabled());
        const QStringList units = rows(w->lvHezuowanchengqingkuang[1]);
        const QStringList persons = rows(w->lvWanchengrenqingkuang[1]);
        QCOMPARE(units.size(), 3);
        QCOMPARE(persons.size(), 1);
        // The highlighted rows give the edit commands a row to open.
        select(w->lvHezuowanchengqingkuang[1], 1);
        select(w->lvWanchengrenqingkuang[1], 0);
        msg::clearMessages();

        QPointer<ListDialog> dialog;
        int runs = 0;
        // A step left waiting goes with the row.
        QObject row;
        // Takes the window away while the dialog is shown.
        const auto takeWindow = [&](ListDialog *d) {
            // runs counts the dialog runs; dialog is held in a QPointer so its deletion can be
            // seen afterwards.
            ++runs;
            dialog = d;
            if (deleted) {
                delete w.data();
            } else {
                // Should the window ask about the summary, the answer is No.
                msg::setNextAnswer(ui::Answer::No);
                w->close();
                // Pending deferred deletions run at once, so the closed window is destroyed while
                // the dialog is still running.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        };
        if (modalLoop) {
            ListDialog::testHook = nullptr;
            // The zero-time timer fires inside the dialog's own modal event loop, where the active
            // modal widget is the dialog; the QVERIFY there returns from the lambda only.
            QTimer::singleShot(0, &row, [&] {
                auto *d = qobject_cast<ListDialog *>(QApplication::activeModalWidget());
                QVERIFY(d);
                takeWindow(d);
            });
        } else {
            ListDialog::testHook = [&](ListDialog &d) { takeWindow(&d); };
        }
        click(w, command);

        // The dialog ran once, and both it and the window are gone.
        QCOMPARE(runs, 1);
        QVERIFY(w.isNull());
        QVERIFY(dialog.isNull());
        QVERIFY(!editWindowOpen());
        // At most the question before closing, when no summary is stored.
        for (const QString &text : messageTexts())
            QCOMPARE(text, S("未填写该项目的项目简介，退出前是否要填写项目简介？"));
        msg::setScripted(true); // drops an answer left unused
        // After a close the main window must be enabled again; after a delete the test enables it
        // itself before reopening.
        if (!deleted)
            QVERIFY(main->isEnabled());
        main->setEnabled(true);

        // Nothing lost: the project loads with its lists as they were.
        ListDialog::testHook = nullptr;
        // The project is reopened without a hook and must show the rows captured before the dialog
        // ran.
        w = openStoredProject();
        QVERIFY(w);
        QCOMPARE(rows(w->lvHezuowanchengqingkuang[1]), units);
        QCOMPARE(rows(w->lvWanchengrenqingkuang[1]), persons);
        closeAll();
    }

private:
    // A stored applied-technology project "项目" / "单位" with units 甲, 乙, 丙.
    void insertProjectWithRows()
    {
        // The units are put in directly and saved through the entry window. The window is then
        // closed and the messages cleared, so the calling test starts with none.
        showEntryWindow(S("应用技术"));
        ProjectWindow *w = entryWindow();
        w->Text3->setText(S("项目"));
        w->Text4->setText(S("单位"));
        for (const QString &n : {S("甲"), S("乙"), S("丙")})
            putRow(w->lvHezuowanchengqingkuang[1], QString::number(w->lvHezuowanchengqingkuang[1]->topLevelItemCount() + 1),
                   unit(n));
        QCOMPARE(saveEntry(*w), SaveResult::Saved);
        closeAll();
        msg::clearMessages();
    }
};

QTEST_MAIN(TestLists)
#include "test_lists.moc"

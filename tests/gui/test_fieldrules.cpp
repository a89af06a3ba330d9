// The input rules of the project windows' text boxes: key filters, length
// limits, forbidden keys, number checks, totals and derived counts.
#include <QtTest>

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/inputcheck.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "support/testsupport.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTabWidget>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;
namespace msg = qolva::ui::testing;

namespace {

// Checks the project windows' text-box rules by sending real key, paste and input-method events,
// then reading box texts, the focus widget and the messages recorded by the msg testing hooks.
// Windows come from frm_tj, from showEntryWindow through shownEntry, or from showEditWindow after
// a project is inserted and gSelName and gSelUnit point at it. Focus moves use enter with a mouse
// reason and leaveTo with a Tab reason, because many rules run when a box gains or loses focus.
// Messages are scripted except in one test, which switches to real boxes and closes each from a
// timer. S turns UTF-8 literals into QString.
QString S(const char *s) { return QString::fromUtf8(s); }

// Collects only the message texts, in order, so a whole sequence of boxes compares against one
// QStringList.
QStringList texts()
{
    QStringList out;
    for (const auto &m : msg::messages())
        out << m.text;
    return out;
}

// Commits text through the input method, as a Chinese input method does.
void commit(QWidget *w, const QString &text)
{
    // A commit string without preedit inserts the text in one step, the path used to show that
    // rules apply to input-method text and not only to key presses.
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(w, &e);
}

// Types characters one key at a time, Chinese ones included.
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // ASCII characters get their upper-case key code, as Qt's letter keys are upper case;
        // others get Key_unknown and rely on the event text. Only presses are sent.
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                        Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

// A shown window of the given type with the page of the type in front.
ProjectWindow *shownEntry(const QString &type, int tab)
{
    // Returns null if the window never becomes active, so callers QVERIFY it; the page is chosen
    // only after activation.
    showEntryWindow(type);
    ProjectWindow *w = entryWindow();
    if (!QTest::qWaitForWindowActive(w, test::kEventWaitMs))
        return nullptr;
    w->SSTab1->setCurrentIndex(tab);
    return w;
}

// The user puts the focus into a box (by mouse) and later Tabs on.
void enter(QLineEdit *box) { box->setFocus(Qt::MouseFocusReason); }
void leaveTo(QWidget *next) { next->setFocus(Qt::TabFocusReason); }

} // namespace

class TestFieldRules : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> pf;

private slots:
    void init()
    {
        pf = std::make_unique<test::WindowFolder>();
    }

    void cleanup()
    {
        pf.reset();
    }

    void numberBoxesTakeDigitsAndPointsOnly_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Only digits and points are kept and no message is shown: "1a2.-b 3" leaves 12.3, Text11
        // also drops the point and keeps 5 from "a.5", and the funding box keeps every point,
        // 1.2.3.
        QTest::newRow("amount") << "Text13" << "1a2.-b 3" << "12.3";
        QTest::newRow("secrecy years") << "Text11" << "a.5" << "5";
        QTest::newRow("patent count") << "txt2Yishoulizhuanlishu" << "x9" << "9";
        QTest::newRow("funding") << "txtGuojiatouru_1" << "1.2.3z" << "1.2.3";
    }
    void numberBoxesTakeDigitsAndPointsOnly()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ProjectWindow *w = frm_tj();
        QLineEdit *b = w->edit(box);
        QTest::keyClicks(b, typed);
        // The committed 中 must also be dropped by the number box.
        commit(b, S("中"));
        QCOMPARE(b->text(), kept);
        QVERIFY(msg::messages().isEmpty());
    }

    void registrationNumberKeysAndLeaving()
    {
        test::insertProject(gConnString, S("项目"), S("单位"));
        gSelName = S("项目");
        gSelUnit = S("单位");
        showEditWindow(EditOpener::MainWindow);
        ProjectWindow *w = editWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        enter(w->Text1);
        // Letters are turned to capitals and the space and minus are dropped, so "2020gfk 0-01"
        // becomes 2020GFK001; after Backspace and 1 it is the same number again and leaving is
        // silent.
        QTest::keyClicks(w->Text1, QStringLiteral("2020gfk 0-01"));
        QCOMPARE(w->Text1->text(), QStringLiteral("2020GFK001"));
        QTest::keyClick(w->Text1, Qt::Key_Backspace);
        QTest::keyClicks(w->Text1, QStringLiteral("1"));
        leaveTo(w->Text3);
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w->Text3);

        enter(w->Text1);
        // An unknown trade code in 2020QQQ001 gives the message, takes the focus back to Text1
        // and, once pending events run, selects its whole text.
        w->Text1->setText(QStringLiteral("2020QQQ001"));
        leaveTo(w->Text3);
        QCOMPARE(texts(), QStringList{S("成果登记号中的行业代码有误！")});
        QCOMPARE(QApplication::focusWidget(), w->Text1);
        QCoreApplication::processEvents();
        QCOMPARE(w->Text1->selectedText(), QStringLiteral("2020QQQ001"));
    }

    void lengthLimitCutsTypedAndPastedTextOnly()
    {
        // Texts of 30 and 120 repeated characters are written straight to the database for the
        // contact and address fields.
        const QString stored(30, QChar(0x8054)), address(120, QChar(0x5740));
        test::insertProject(gConnString, S("项目"), S("单位"));
        {
            db::Connection c(gConnString);
            c.exec(QStringLiteral("UPDATE JCSJB SET LXR_DW = ?, DZ_DW = ?"), {stored, address});
        }
        gSelName = S("项目");
        gSelUnit = S("单位");
        showEditWindow(EditOpener::MainWindow);
        ProjectWindow *w = editWindow();
        QVERIFY(w);
        // Loading keeps the stored texts whole.
        QCOMPARE(w->Text6->text(), stored);
        QCOMPARE(w->Text5->text(), address);
        QVERIFY(msg::messages().isEmpty());

        // Typing past the limit: the message, then the first 100 characters.
        const QString name(100, QLatin1Char('x'));
        w->Text3->setText(name);
        // One more key on a full 100-character name is refused with the message and the text stays
        // at 100.
        QTest::keyClicks(w->Text3, QStringLiteral("y"));
        QCOMPARE(texts(), QStringList{S("最大输入100个字符 ")});
        QCOMPARE(msg::messages().at(0).title, S("信息提示"));
        QCOMPARE(w->Text3->text(), name);

        // Pasting and input-method text pass the same limit.
        msg::clearMessages();
        w->Text3->setText(QString(95, QLatin1Char('x')));
        w->Text3->end(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("  abcdefghij"));
        // Pasting "  abcdefghij" after 95 characters keeps only the first five pasted characters,
        // "  abc", so the leading spaces count; committing 中文 after 99 keeps just 中.
        QTest::keyClick(w->Text3, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(texts(), QStringList{S("最大输入100个字符 ")});
        QCOMPARE(w->Text3->text(), QString(95, QLatin1Char('x')) + QStringLiteral("  abc"));
        msg::clearMessages();
        w->Text3->setText(QString(99, QLatin1Char('x')));
        w->Text3->end(false);
        commit(w->Text3, S("中文"));
        QCOMPARE(texts(), QStringList{S("最大输入100个字符 ")});
        QCOMPARE(w->Text3->text(), QString(99, QLatin1Char('x')) + S("中"));

        // A limit on typing alone: the edit window's amounts take nine keys.
        msg::clearMessages();
        w->Text13->clear();
        // Eleven digits typed leave only nine, silently, unlike the 100-character limit.
        QTest::keyClicks(w->Text13, QStringLiteral("12345678901"));
        QCOMPARE(w->Text13->text(), QStringLiteral("123456789"));
        QVERIFY(msg::messages().isEmpty());
    }

    void forbiddenKeysAreRefused()
    {
        // addSiblings supplies the code database; two codes are inserted before illcha.initialize,
        // which must succeed, and the test then expects a quote and 中 to be refused and 文
        // accepted.
        pf->addSiblings();
        {
            db::Connection c(siblingCodeDbPath());
            for (const QString &code : {QStringLiteral("39"), QStringLiteral("-10544")})
                c.exec(QStringLiteral("INSERT INTO KJCG_CODE_ZD_26 (code_name, Code_Mean) VALUES ('x', ?)"), {code});
        }
        QVERIFY(mainWindow()->illcha.initialize());
        ProjectWindow *w = frm_tj();

        // The quote is dropped, a and b kept, with one Exclamation box carrying the
        // illegal-character text and title.
        QTest::keyClicks(w->Text3, QStringLiteral("a'b"));
        QCOMPARE(w->Text3->text(), QStringLiteral("ab"));
        QCOMPARE(texts(), QStringList{kIllegalCharText});
        QCOMPARE(msg::messages().at(0).title, kIllegalCharTitle);
        QCOMPARE(msg::messages().at(0).icon, ui::Icon::Exclamation);

        // Chinese text from an input method: 中 is on the list, 文 is not.
        msg::clearMessages();
        commit(w->Text3, S("中文"));
        QCOMPARE(w->Text3->text(), S("ab文"));
        QCOMPARE(texts(), QStringList{kIllegalCharText});

        // A number box drops the key first and looks up 0, which is not listed.
        msg::clearMessages();
        QTest::keyClicks(w->Text13, QStringLiteral("'1"));
        QCOMPARE(w->Text13->text(), QStringLiteral("1"));
        QVERIFY(msg::messages().isEmpty());

        // The phone box of the entry window titles the refusal differently.
        QTest::keyClicks(w->Text7, QStringLiteral("a"));
        QCOMPARE(texts(), QStringList{S("联系电话只允许输入数字或者“-”！")});
    }

    void fundingTotalsFollowTheBoxLeft()
    {
        ProjectWindow *w = shownEntry(S("基础理论"), 1);
        QVERIFY(w);
        auto box = [w](const char *n) { return w->edit(QString::fromLatin1(n)); };
        struct Step {
            const char *box;
            const char *typed;
            const char *total, *local;
        };
        // Each step types into one funding box and leaves it, then reads the total txtZongji_0,
        // its copy Text12 and the subtotal txtHeji_0: 1.5 + 2.25 = 3.75, + 0.1 = 3.85, + 0.2 =
        // 4.05, while only txtShengjitouru_0 and txtDijitouru_0 feed the subtotal, 0.1 + 0.2 =
        // 0.3.
        const Step steps[] = {
            {"txtGuojiatouru_0", "1.5", "1.5", ""},
            {"txtYinhangdaikuan_0", "2.25", "3.75", ""},
            {"txtShengjitouru_0", "0.1", "3.85", "0.1"},
            {"txtDijitouru_0", "0.2", "4.05", "0.3"},
            {"txtQitazijin_0", "12abc", "16.05", "0.3"},
        };
        for (const Step &s : steps) {
            enter(box(s.box));
            QTest::keyClicks(box(s.box), QString::fromLatin1(s.typed));
            if (QByteArray(s.typed) == "12abc")
                box(s.box)->setText(QStringLiteral("12abc"));  // as if pasted
            leaveTo(box("txtJijintouru_0"));
            QCOMPARE(box("txtZongji_0")->text(), QString::fromLatin1(s.total));
            QCOMPARE(w->Text12->text(), QString::fromLatin1(s.total));
            QCOMPARE(box("txtHeji_0")->text(), QString::fromLatin1(s.local));
        }
        QCOMPARE(texts(), QStringList{S("输入的不是合法的数字")});

        // A number too long: the message and the focus back, the total counts it.
        msg::clearMessages();
        enter(box("txtBumentouru_0"));
        // Ten integer digits exceed the nine allowed, so the message appears and the focus
        // returns, yet the total counts the value: 16.05 + 1234567890.12 = 1234567906.17.
        box("txtBumentouru_0")->setText(QStringLiteral("1234567890.12"));
        leaveTo(box("txtJijintouru_0"));
        QCOMPARE(texts(), QStringList{S("最多输入9位整数，2位小数")});
        QCOMPARE(QApplication::focusWidget(), box("txtBumentouru_0"));
        QCOMPARE(box("txtZongji_0")->text(), QStringLiteral("1234567906.17"));

        // Leaving the total investment copies it into both pages' totals.
        box("txtBumentouru_0")->clear();
        msg::clearMessages();
        // Entering Text12 shows the no-direct-input note with no icon; a 7 set there is still
        // copied into both pages' totals when it is left.
        enter(w->Text12);
        QCOMPARE(texts(), QStringList{S("不支持直接录入，请从基本情况2界面录入。")});
        QCOMPARE(msg::messages().at(0).icon, ui::Icon::None);
        w->Text12->setText(QStringLiteral("7"));
        leaveTo(box("txtJijintouru_0"));
        QCOMPARE(box("txtZongji_0")->text(), QStringLiteral("7"));
        QCOMPARE(box("txtZongji_1")->text(), QStringLiteral("7"));

        // A "0" is emptied on focus, a "0.0" is not.
        box("txtGuowaizijin_0")->setText(QStringLiteral("0"));
        enter(box("txtGuowaizijin_0"));
        QCOMPARE(box("txtGuowaizijin_0")->text(), QString());
        box("txtZiyouzijin_0")->setText(QStringLiteral("0.0"));
        enter(box("txtZiyouzijin_0"));
        QCOMPARE(box("txtZiyouzijin_0")->text(), QStringLiteral("0.0"));
    }

    // Totals grown too long: one message when the typed box is left, and the
    // read-only boxes let the focus go.
    void overLongTotalNeverHoldsTheFocus()
    {
        ProjectWindow *w = shownEntry(S("基础理论"), 1);
        QVERIFY(w);
        auto box = [w](const char *n) { return w->edit(QString::fromLatin1(n)); };
        QLineEdit *next = box("txtJijintouru_0");
        for (const char *level : {"txtShengjitouru_0", "txtDijitouru_0"}) {
            enter(box(level));
            // Each box stays within nine integer digits, but the subtotal and Text12 reach
            // 1999999999.98; over both leaves only one length message appears and the focus still
            // moves on.
            QTest::keyClicks(box(level), QStringLiteral("999999999.99"));
            leaveTo(next);
        }
        QCOMPARE(box("txtHeji_0")->text(), QStringLiteral("1999999999.98"));
        QCOMPARE(w->Text12->text(), QStringLiteral("1999999999.98"));
        QCOMPARE(texts(), QStringList{S("最多输入9位整数，2位小数")});
        QCOMPARE(QApplication::focusWidget(), next);

        msg::clearMessages();
        // Entering and leaving the over-long read-only subtotal twice shows nothing and never
        // keeps the focus.
        for (int i = 0; i < 2; ++i) {
            enter(box("txtHeji_0"));
            leaveTo(next);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY2(texts().isEmpty(), qPrintable(texts().join(QLatin1Char('|'))));

        w->SSTab1->setCurrentIndex(0);
        // On page 0 Text12 gives only its entry note and then lets the focus go to Text13.
        enter(w->Text12);
        QCOMPARE(texts(), QStringList{S("不支持直接录入，请从基本情况2界面录入。")});
        leaveTo(w->Text13);
        QCOMPARE(QApplication::focusWidget(), w->Text13);
        QCOMPARE(texts().size(), 1);
    }

    // A read-only total holding a text that is not a number (stored, or
    // copied from a stored total) is reported when left; the focus goes on.
    void readOnlyTotalsReportTextThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("shown");
        // Text12 first shows its entry note, then the invalid-number message when left; the
        // subtotal has no entry note.
        QTest::newRow("total investment") << "Text12" << 0
                                          << QStringList{S("不支持直接录入，请从基本情况2界面录入。"),
                                                         S("输入的不是合法的数字")};
        QTest::newRow("local subtotal") << "txtHeji_0" << 1 << QStringList{S("输入的不是合法的数字")};
    }
    void readOnlyTotalsReportTextThatIsNoNumber()
    {
        QFETCH(QString, box);
        QFETCH(int, tab);
        QFETCH(QStringList, shown);
        ProjectWindow *w = shownEntry(S("基础理论"), tab);
        QVERIFY(w);
        QLineEdit *b = w->edit(box);
        QVERIFY(b->isReadOnly());
        // setText works although the box is read-only, giving it a text that is not a number.
        b->setText(QStringLiteral("abc"));
        QLineEdit *next = tab == 0 ? w->Text13 : w->edit(QStringLiteral("txtJijintouru_0"));
        enter(b);
        leaveTo(next);
        QCOMPARE(texts(), shown);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // A leave message shown as a real box: the focus comes back to the box
    // the user moved to only once the box has closed, and its own enter
    // rule runs then.
    void enterRulesRunAfterALeaveMessage_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("nextText");
        QTest::newRow("tab into a count holding 0")
            << "txtGuanjianci1" << "txtGuanjianci2" << int(Qt::TabFocusReason)
            << QStringList{S("输入的不是合法的数字")} << QString();
        QTest::newRow("click into the address")
            << "Text16" << "Text5" << int(Qt::MouseFocusReason)
            << QStringList{S("输入的不是合法的数字"), S("不支持直接录入，请从基本情况2界面录入。")} << S("0");
    }
    void enterRulesRunAfterALeaveMessage()
    {
        QFETCH(QString, left);
        QFETCH(QString, next);
        QFETCH(int, reason);
        QFETCH(QStringList, shown);
        QFETCH(QString, nextText);
        // Boxes named with txt live on page 1, the rest on page 0.
        ProjectWindow *w = shownEntry(S("基础理论"), left.startsWith(QLatin1String("txt")) ? 1 : 0);
        QVERIFY(w);
        QLineEdit *from = w->edit(left), *to = w->edit(next);
        // to starts as 0 so its enter rule has something to act on: the count box empties it,
        // while Text5 keeps 0 but shows its entry note after the leave message.
        to->setText(QStringLiteral("0"));
        from->setText(QStringLiteral("1.2.3"));
        enter(from);

        // Real boxes, each closed as soon as it is up.
        msg::setScripted(false);
        QStringList seen;
        QTimer closer;
        // The zero-interval timer polls for an active modal QMessageBox, records its text, closes
        // it with Ok and queues reactivation of the project window.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen << box->text();
                box->done(QMessageBox::Ok);
                // The window manager gives the window back its activation.
                QMetaObject::invokeMethod(w, [w] { w->activateWindow(); }, Qt::QueuedConnection);
            }
        });
        closer.start(0);
        to->setFocus(Qt::FocusReason(reason));
        // Success needs the window active again, the focus on to, and exactly as many boxes seen
        // as expected.
        const bool back = QTest::qWaitForWindowActive(w, test::kEventWaitMs) && QTest::qWaitFor([&] {
            return QApplication::focusWidget() == to && seen.size() == shown.size();
        }, test::kEventWaitMs);
        closer.stop();
        // Scripted messages are restored before QVERIFY, since a failing QVERIFY returns at once
        // and would leave real boxes on.
        msg::setScripted(true);
        QVERIFY(back);
        QCOMPARE(seen, shown);
        QCOMPARE(to->text(), nextText);
    }

    void designPatentCountIsDerived_data()
    {
        QTest::addColumn<QStringList>("counts");  // accepted, granted, invention, utility
        QTest::addColumn<QString>("design");
        QTest::addColumn<QStringList>("messages");
        // The design count is accepted + granted − invention − utility, set when the accepted box
        // is left: 5 + 3 − 2 − 1 = 5, empty boxes count as 0, 1 − 3 = −2, and 999 + 999 = 1998 is
        // cut to three characters, 199, with the length message.
        QTest::newRow("plain") << QStringList{"5", "3", "2", "1"} << "5" << QStringList{};
        QTest::newRow("empty") << QStringList{"", "", "", ""} << "0" << QStringList{};
        QTest::newRow("negative") << QStringList{"1", "", "3", ""} << "-2" << QStringList{};
        QTest::newRow("decimal") << QStringList{"1.5", "", "", ""} << "1.5" << QStringList{};
        QTest::newRow("too long") << QStringList{"999", "999", "", ""} << "199" << QStringList{S("最大输入3个字符 ")};
    }
    void designPatentCountIsDerived()
    {
        QFETCH(QStringList, counts);
        QFETCH(QString, design);
        QFETCH(QStringList, messages);
        // The same four inputs and design box sit on page 1 of the 基础理论 window and page 2 of the
        // 应用技术 window.
        const char *pages[2][5] = {
            {"txtGuanjianci1", "txtGuanjianci2", "txtZhongtufenlei2", "txtSuozaishengshi", "txtTongxundizhi"},
            {"txt2Yishoulizhuanlishu", "txt2Yishouquanzhuanlishu", "txtzhuanlishenqinghao", "txt2Suozaishengshi",
             "txt2Tongxundizhi"},
        };
        for (int page = 0; page < 2; ++page) {
            msg::clearMessages();
            ProjectWindow *w = shownEntry(page == 0 ? S("基础理论") : S("应用技术"), page + 1);
            QVERIFY(w);
            for (int i = 0; i < 4; ++i)
                w->edit(QString::fromLatin1(pages[page][i]))->setText(counts.at(i));
            QLineEdit *accepted = w->edit(QString::fromLatin1(pages[page][0]));
            QLineEdit *designBox = w->edit(QString::fromLatin1(pages[page][4]));
            // 77 is preset so the check sees the design box overwritten.
            designBox->setText(QStringLiteral("77"));
            enter(accepted);
            leaveTo(w->edit(QString::fromLatin1(pages[page][1])));
            QCOMPARE(designBox->text(), design);
            QCOMPARE(texts(), messages);
            test::closeProjectWindows();
        }
    }

    void nameBoxesKeepTheListSeparator()
    {
        for (bool edit : {false, true}) {
            msg::clearMessages();
            ProjectWindow *w = nullptr;
            if (edit) {
                test::insertProject(gConnString, S("项目"), S("单位"));
                gSelName = S("项目");
                gSelUnit = S("单位");
                showEditWindow(EditOpener::MainWindow);
                w = editWindow();
            } else {
                w = shownEntry(S("应用技术"), 0);
            }
            QVERIFY(w && QTest::qWaitForWindowActive(w, test::kEventWaitMs));
            const QString bang = edit ? S("！") : QString();
            w->Text4->clear();
            enter(w->Text4);
            // The space and the comma are each refused with a message and 甲、 remains; the edit
            // window's messages end with ！. Return adds nothing.
            typeText(w->Text4, S("甲 、，"));
            QTest::keyClick(w->Text4, Qt::Key_Return);
            QCOMPARE(w->Text4->text(), S("甲、"));
            QCOMPARE(texts(), (QStringList{S("你的输入中有“空格”存在，请确定名称之间用中文顿号隔开") + bang,
                                           S("你的输入中有“，”存在，请确定名称之间用中文顿号隔开") + bang}));

            // o becomes ○ silently; 0 asks, and No keeps it.
            msg::clearMessages();
            typeText(w->Text4, S("o"));
            QVERIFY(msg::messages().isEmpty());
            msg::setNextAnswer(ui::Answer::No);
            typeText(w->Text4, S("0"));
            // o became ○ without a question, while 0 asked and No kept it, giving 甲、○0.
            QCOMPARE(w->Text4->text(), S("甲、○0"));
            QCOMPARE(texts(), QStringList{S("你输入了系统需要对话的字符 (0)，是否需要处理成标准的圆圈‘○’？")});

            // Leaving: the entry window warns and circles, the edit window rebuilds the unit names.
            msg::clearMessages();
            // In the entry window one Yes turns both 0 and O into ○ and the trailing spaces go, so
            // "第七0一所 O  " becomes 第七○一所 ○; the edit window leaves the text as it is and shows
            // nothing.
            w->Text4->setText(S("第七0一所 O  "));
            msg::setNextAnswer(ui::Answer::Yes);
            leaveTo(w->Text3);
            if (edit) {
                QCOMPARE(w->Text4->text(), S("第七0一所 O  "));
                QVERIFY(msg::messages().isEmpty());
            } else {
                QCOMPARE(w->Text4->text(), S("第七○一所 ○"));
                QCOMPARE(texts(), (QStringList{S("你的输入中有“ ”存在，请确定名称之间用中文顿号隔开"),
                                               S("你输入了系统需要对话的字符 (0)，是否需要处理成标准的圆圈‘○’？")}));
            }

            // The person names: a note on entry, a message on a list ending in 、.
            msg::clearMessages();
            // Entering Text10 shows the note, with a Critical icon in the entry window and no icon
            // in the edit window; leaving a list that ends in 、 gives the separator message.
            w->Text10->setText(S("张三、李四、"));
            enter(w->Text10);
            leaveTo(w->Text3);
            QCOMPARE(texts(), (QStringList{S("不支持直接录入，请从基本情况2界面录入。"),
                                           S("分隔符不允许出现在名称开头或者结尾") + bang}));
            QCOMPARE(msg::messages().at(0).icon, edit ? ui::Icon::None : ui::Icon::Critical);
            test::closeProjectWindows();
        }
    }

    void transferAmounts()
    {
        ProjectWindow *w = frm_tj();
        QLineEdit *income = w->edit(QStringLiteral("txt2Zongshouru"));
        // "a12.5x9" keeps 12.59, and a further 1 is not added.
        QTest::keyClicks(income, QStringLiteral("a12.5x9"));
        QCOMPARE(income->text(), QStringLiteral("12.59"));
        QTest::keyClicks(income, QStringLiteral("1"));
        QCOMPARE(income->text(), QStringLiteral("12.59"));
        QLineEdit *coop = w->edit(QStringLiteral("txt2Hezuozhuanhuaxiaoyi"));
        // In the frm_tj window txt2Hezuozhuanhuaxiaoyi takes no letters, while in the edit window
        // the same box keeps "abc" with no message.
        QTest::keyClicks(coop, QStringLiteral("abc"));
        QCOMPARE(coop->text(), QString());
        test::closeProjectWindows();

        test::insertProject(gConnString, S("项目"), S("单位"));
        gSelName = S("项目");
        gSelUnit = S("单位");
        showEditWindow(EditOpener::MainWindow);
        w = editWindow();
        coop = w->edit(QStringLiteral("txt2Hezuozhuanhuaxiaoyi"));
        QTest::keyClicks(coop, QStringLiteral("abc"));
        QCOMPARE(coop->text(), QStringLiteral("abc"));
        QVERIFY(msg::messages().isEmpty());
    }
};

QTEST_MAIN(TestFieldRules)
#include "test_fieldrules.moc"

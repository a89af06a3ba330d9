// Code-table maintenance, adding and modifying codes, the code library
// commands and the initial administrator password.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "admin/adminpassword.h"
#include "admin/codelibrary.h"
#include "admin/codetables.h"
#include "admin/codetablewindows.h"
#include "admin/passwordwindows.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

using namespace qolva;
using qolva::test::topLevel;
using namespace qolva::admin;
namespace msg = qolva::ui::testing;

namespace {

// Title expected on the input-rule and information messages; checkMessage compares it with each
// recorded message's title.
const QString kInfo = QStringLiteral("信息提示");

// Gathers the text of every recorded message in the order shown, so one QCOMPARE can check the
// whole sequence; an empty list means no message appeared.
QStringList texts()
{
    QStringList out;
    for (const auto &m : msg::messages())
        out << m.text;
    return out;
}

// Runs one statement on a database file through a connection opened with the Outside flag; the
// connection lives only for this call, so nothing is held open while the window under test reads
// the same file.
void run(const QString &path, const QString &sql, const QVariantList &binds = {})
{
    db::Connection c(path, db::OpenFlags::Outside);
    c.exec(sql, binds);
}

// Returns the first value of a query as an int, used for count(*) checks; a value QVariant::toInt
// cannot convert comes back as 0.
int count(const QString &path, const QString &sql, const QVariantList &binds = {})
{
    db::Connection c(path, db::OpenFlags::Outside);
    return c.scalar(sql, binds).toInt();
}

// Returns a file's raw bytes, or an empty array when it cannot be opened, so a missing file and an
// empty one compare equal; the tests use it to prove files were left byte for byte unchanged.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Checks every recorded property of the i-th message; the defaults describe a plain box with only
// an OK button.
void checkMessage(int i, const QString &text, const QString &title, ui::Icon icon,
                  ui::Buttons buttons = ui::Buttons::Ok, ui::Answer def = ui::Answer::Ok)
{
    // Guards the at() call and names the expected text when fewer messages were recorded; a
    // failure here returns only from this helper, though QtTest has already marked the test
    // failed.
    QVERIFY2(i < msg::messages().size(), qPrintable(text));
    const auto &m = msg::messages().at(i);
    QCOMPARE(m.text, text);
    QCOMPARE(m.title, title);
    QCOMPARE(m.icon, icon);
    QCOMPARE(m.buttons, buttons);
    QCOMPARE(m.defaultAnswer, def);
}

// Returns one column of every top-level row, in display order.
QStringList rowTexts(QTreeWidget *list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

// Clicks the row whose code is given.
void clickRow(frm_dmwh *w, const QString &code)
{
    // Linear search on column 0; the first matching row wins.
    for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = w->ListView1->topLevelItem(i);
        if (it->text(0) == code) {
            // setCurrentItem does not emit itemClicked, so the click signal is emitted by hand
            // after the row is made current and selected; the modify path later reads
            // currentItem().
            w->ListView1->setCurrentItem(it);
            it->setSelected(true);
            emit w->ListView1->itemClicked(it, 0);
            return;
        }
    }
    // Reached only when no row has the code; QFAIL returns from this helper, and the caller goes
    // on with whatever row was current before.
    QFAIL(qPrintable(QStringLiteral("no row ") + code));
}

} // namespace

// Each test gets a fresh program folder with the sibling programs' files added, plus an owner
// widget that the code windows disable and give back.
class TestCodeTables : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> pf;
    // Parent passed to the code windows; the tests check that it is enabled again once a code
    // window closes.
    std::unique_ptr<QWidget> owner;

    // Disables the owner first, as the real opening path would, because closing the window
    // re-enables it; then selects a table by its place in the list (0 unit nature, 1 department, 2
    // secrecy, 3 task source, 5 achievement level), which fills ListView1.
    frm_dmwh *openOn(int index)
    {
        owner->setEnabled(false);
        frm_dmwh *w = openCodeMaintenance(owner.get());
        w->List1->setCurrentRow(index);
        return w;
    }

private Q_SLOTS:
    void init()
    {
        pf = std::make_unique<test::WindowFolder>();
        // The sibling programs' code and project databases are needed by the deletion and
        // department tests, which read and change them.
        pf->addSiblings();
        owner = std::make_unique<QWidget>();
    }
    void cleanup()
    {
        // Closes every code window a test left open (their object names all start with frm_dm), so
        // none is found by the next test's topLevel lookups, then flushes deferred deletes before
        // the owner and folder are destroyed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("frm_dm")))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        owner.reset();
        pf.reset();
    }

    void windowOpensWithTheNineTables()
    {
        owner->setEnabled(false);
        frm_dmwh *w = openCodeMaintenance(owner.get());
        QCOMPARE(w->windowTitle(), QStringLiteral("代码维护"));
        QStringList captions;
        for (int i = 0; i < w->List1->count(); ++i)
            captions << w->List1->item(i)->text();
        QCOMPARE(captions, (QStringList{"单位性质", "主管部门", "密级", "任务来源", "成果类型", "成果水平",
                                        "技术评价方式", "转让范围", "应用范围"}));
        // With no table chosen, the view is empty with two columns and all three buttons are off.
        QCOMPARE(w->ListView1->topLevelItemCount(), 0);
        QCOMPARE(w->ListView1->columnCount(), 2);
        QVERIFY(!w->cmmtj->isEnabled() && !w->cmmsc->isEnabled() && !w->cmmxg->isEnabled());
        // Activated, and the table list Tabbed into: still nothing chosen.
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        // Tab focus on the table list must not pick a row by itself: the row stays at -1 and the
        // view stays empty.
        w->List1->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->List1->currentRow(), -1);
        QCOMPARE(w->ListView1->topLevelItemCount(), 0);
        QVERIFY(!w->cmmtj->isEnabled());
        // Called directly, past the disabled button, to show that the handler also does nothing
        // without a chosen table: no add window appears and the maintenance window stays enabled.
        w->cmmtj_Click();
        QVERIFY(w->isEnabled());
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("frm_dmtj")));

        // A NULL comment and an empty comment must both show as a blank identifier in the
        // department table's third column, next to A01's GFK.
        run(currentYearDbPath(), QStringLiteral("UPDATE DJCG_CODE_ZD_14 SET Code_Comment = NULL WHERE code = 'A02'"));
        run(currentYearDbPath(), QStringLiteral("UPDATE DJCG_CODE_ZD_14 SET Code_Comment = '' WHERE code = 'A03'"));
        w->List1->setCurrentRow(1);
        QVERIFY(w->cmmtj->isEnabled());
        QCOMPARE(w->ListView1->headerItem()->text(2), QStringLiteral("行业标识"));
        // Rows come sorted by code; comparing with a sorted copy checks the order without listing
        // every code.
        QCOMPARE(rowTexts(w->ListView1, 2).mid(0, 3), (QStringList{"GFK", "", ""}));
        const QStringList codes = rowTexts(w->ListView1, 0);
        QStringList sorted = codes;
        sorted.sort();
        QCOMPARE(codes, sorted);

        // An empty table; the buttons stay enabled once enabled.
        clickRow(w, QStringLiteral("A01"));
        QVERIFY(w->cmmsc->isEnabled() && w->cmmxg->isEnabled());
        // After the table behind index 5 is emptied, choosing it shows no rows and two columns,
        // while the delete button stays enabled from the earlier row click.
        run(currentYearDbPath(), QStringLiteral("DELETE FROM DJCG_CODE_ZD_05"));
        w->List1->setCurrentRow(5);
        QCOMPARE(w->ListView1->topLevelItemCount(), 0);
        QCOMPARE(w->ListView1->columnCount(), 2);
        QVERIFY(w->cmmsc->isEnabled());

        // Closing gives the owner back.
        w->Command7->click();
        QVERIFY(owner->isEnabled());
    }

    void deletionTestsUsageAsksAndDeletesEverywhere()
    {
        // Unit nature C is used once in the current-year file, and B only in the history file, so
        // each deletion path gets one code.
        test::insertProject(currentYearDbPath(), QStringLiteral("项目"), QStringLiteral("单位"));
        run(currentYearDbPath(), QStringLiteral("UPDATE JCSJB SET XZ_DW = '企业'"));
        test::insertProject(historyDbPath(), QStringLiteral("旧项目"), QStringLiteral("单位"));
        run(historyDbPath(), QStringLiteral("UPDATE JCSJB SET XZ_DW = '大专院校'"));
        // Hex snapshot of both sibling programs' code and project files; deleting a unit-nature
        // code must leave them unchanged (checked at the end), whereas department deletions do
        // reach them.
        QStringList siblingBytes;
        for (bool noldri : {false, true})
            siblingBytes << QString::fromLatin1(bytesOf(siblingCodeDbPath(noldri)).toHex())
                         << QString::fromLatin1(bytesOf(siblingProjectDbPath(noldri)).toHex());

        frm_dmwh *w = openOn(0);
        clickRow(w, QStringLiteral("C"));
        w->cmmsc->click();
        // A code in use is refused outright, with its use count and no confirmation question.
        QCOMPARE(texts(), QStringList{QStringLiteral("“单位性质”：“企业”在QOLVA数据库中已使用 1 次，不能删除！")});
        checkMessage(0, texts().first(), QStringLiteral("错误"), ui::Icon::Exclamation);

        // Used only in the history database: asked, then cancelled, then deleted.
        msg::clearMessages();
        clickRow(w, QStringLiteral("B"));
        // Cancel on the confirmation: only the question is recorded, the row stays and the history
        // file still holds B.
        msg::setNextAnswer(ui::Answer::Cancel);
        w->cmmsc->click();
        checkMessage(0, QStringLiteral("确定要删除“单位性质”中的“大专院校”吗？"), kInfo, ui::Icon::None, ui::Buttons::OkCancel,
                     ui::Answer::Ok);
        QCOMPARE(msg::messages().size(), 1);
        QVERIFY(rowTexts(w->ListView1, 0).contains(QStringLiteral("B")));
        QCOMPARE(count(historyDbPath(), QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_02 WHERE code='B'")), 1);

        msg::clearMessages();
        clickRow(w, QStringLiteral("B"));
        // The default answer accepts the question, so the success message is the second one
        // recorded (index 1).
        w->cmmsc->click();
        checkMessage(1, QStringLiteral("“单位性质”中的‘大专院校’已成功删除！"), QStringLiteral("删除成功"), ui::Icon::Information);
        QVERIFY(!rowTexts(w->ListView1, 0).contains(QStringLiteral("B")));
        // The deletion reaches all four of the program's own files: current year, history, staging
        // and the blank current file.
        for (const QString &f : {currentYearDbPath(), historyDbPath(), stagingDbPath(), blankCurrentDbPath()})
            QCOMPARE(count(f, QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_02 WHERE code='B'")), 0);
        QStringList after;
        for (bool noldri : {false, true})
            after << QString::fromLatin1(bytesOf(siblingCodeDbPath(noldri)).toHex())
                  << QString::fromLatin1(bytesOf(siblingProjectDbPath(noldri)).toHex());
        QCOMPARE(after, siblingBytes);
    }

    void departmentDeletionLooksIntoBothSiblings()
    {
        // Department codes are also looked for in each sibling's project table; the lower-case
        // 'a02' still counts as a use of A02, and the message names that sibling.
        frm_dmwh *w = openOn(1);
        for (bool noldri : {false, true}) {
            run(siblingProjectDbPath(noldri), QStringLiteral("INSERT INTO KJCG_DATA_XMJB (ZG_BM) VALUES ('a02')"));
            msg::clearMessages();
            clickRow(w, QStringLiteral("A02"));
            w->cmmsc->click();
            const QString program = noldri ? QStringLiteral("NOLDRI") : QStringLiteral("VESKAR");
            QCOMPARE(texts(), QStringList{QStringLiteral("“主管部门”：“中央军委装备发展部”在%1数据库中已使用 1 次，不能删除！").arg(program)});
            checkMessage(0, texts().first(), QStringLiteral("错误"), ui::Icon::Exclamation);
            // The use is removed again so the next pass and the final deletion see only their own
            // case.
            run(siblingProjectDbPath(noldri), QStringLiteral("DELETE FROM KJCG_DATA_XMJB"));
        }
        msg::clearMessages();
        clickRow(w, QStringLiteral("A02"));
        w->cmmsc->click();
        QCOMPARE(texts().last(), QStringLiteral("“主管部门”中的‘中央军委装备发展部’已成功删除！"));
        // Once free, A02 is gone from both siblings' code tables (matched there by code_name) and
        // from the blank current file.
        for (bool noldri : {false, true})
            QCOMPARE(count(siblingCodeDbPath(noldri), QStringLiteral("SELECT count(*) FROM KJCG_CODE_ZD_04 WHERE code_name='A02'")), 0);
        QCOMPARE(count(blankCurrentDbPath(), QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_14 WHERE code='A02'")), 0);
    }

    void addWindowKeysAndLeaveTests_data()
    {
        // Columns: table index, keys typed one by one, text the field keeps, and the single
        // message expected (empty for none).
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        // Refused keys in order: lower case is raised silently; unit nature takes one capital;
        // task source no digits; secrecy two digits; department at most four characters and only
        // letters and digits, so "a0123" keeps "A012".
        QTest::newRow("lower case") << 0 << "a" << "A" << "";
        QTest::newRow("second letter") << 0 << "ab" << "A" << "代码只能为单个大写字母！";
        QTest::newRow("digit") << 3 << "1" << "" << "代码只能为单个大写字母！";
        QTest::newRow("third secrecy digit") << 2 << "123" << "12" << "代码只能为两位数字！";
        QTest::newRow("secrecy letter") << 2 << "a" << "" << "代码只能为两位数字！";
        QTest::newRow("fifth department character") << 1 << "a0123" << "A012" << "代码最多只能为四位！";
        QTest::newRow("department symbol") << 1 << "a-" << "A" << "代码只能为大写字母加数字！";
    }
    void addWindowKeysAndLeaveTests()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        frm_dmwh *w = openOn(index);
        w->cmmtj->click();
        auto *add = topLevel<frm_dmtj>(QStringLiteral("frm_dmtj"));
        QVERIFY(add);
        QVERIFY(!w->isEnabled());
        // The code field has input methods off; the identifier field is visible only for the
        // department table (index 1).
        QVERIFY(!add->txtCode->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(add->zmTxt->isVisibleTo(add), index == 1);
        QTest::keyClicks(add->txtCode, typed);
        QCOMPARE(add->txtCode->text(), kept);
        if (message.isEmpty()) {
            QVERIFY(msg::messages().isEmpty());
        } else {
            QCOMPARE(texts(), QStringList{message});
            checkMessage(0, message, kInfo, ui::Icon::Exclamation);
        }
        // Command2 cancels, and the maintenance window is enabled again.
        add->Command2->click();
        QVERIFY(w->isEnabled());
    }

    void addWindowLeaveTestsAndConfirm()
    {
        frm_dmwh *w = openOn(1);
        w->cmmtj->click();
        auto *add = topLevel<frm_dmtj>(QStringLiteral("frm_dmtj"));
        QVERIFY(QTest::qWaitForWindowActive(add, test::kEventWaitMs));
        const QList<QPair<QString, QString>> leaving{
            {"A1", "代码字段必须为三位或四位数！"},
            {"1AB", "代码字段的第一位必须为大写字母！"},
            {"AB1", "代码字段的后两位必须为数字！"},
        };
        for (const auto &[code, text] : leaving) {
            msg::clearMessages();
            // Focus is put on the code field, the bad code set, then focus moved away; the leave
            // rule must show its message, select the whole code and take focus back.
            add->txtCode->setFocus(Qt::MouseFocusReason);
            add->txtCode->setText(code);
            add->txtCon->setFocus(Qt::TabFocusReason);
            // Posted events are flushed so work queued by the focus change has run before the
            // messages are read.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(texts(), QStringList{text});
            checkMessage(0, text, kInfo, ui::Icon::Exclamation);
            QCOMPARE(add->txtCode->selectedText(), code);
            QVERIFY(add->txtCode->hasFocus());
        }
        // The identifier: capitals only, three of them.
        add->txtCode->clear();
        msg::clearMessages();
        add->zmTxt->setFocus(Qt::MouseFocusReason);
        // "a1bcd" gives "ABC": the lower-case letters are raised, the digit is dropped without a
        // message, and only the fourth letter brings the one message.
        QTest::keyClicks(add->zmTxt, QStringLiteral("a1bcd"));
        QCOMPARE(add->zmTxt->text(), QStringLiteral("ABC"));
        QCOMPARE(texts(), QStringList{QStringLiteral("行业标识只能为三位大写字母！")});
        QVERIFY(!add->zmTxt->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(add->zmTxt->toolTip(), QStringLiteral("只能为大写英文字母"));

        // The confirm's tests.
        const auto confirm = [&](const QString &code, const QString &content, const QString &text) {
            msg::clearMessages();
            add->txtCode->setText(code);
            add->txtCon->setText(content);
            add->Command1->click();
            QCOMPARE(texts(), QStringList{text});
            checkMessage(0, text, QStringLiteral("错误"), ui::Icon::Exclamation);
        };
        confirm(QString(), QStringLiteral("内容"), QStringLiteral("代码为空字符串，请重新输入！"));
        confirm(QStringLiteral("A01"), QString(), QStringLiteral("内容为空，请重新输入！"));
        // A comma in the content is refused and the content left as typed.
        confirm(QStringLiteral("B01"), QStringLiteral("a,b"),
                QStringLiteral("内容中包含非法字符，比如西文状态下的“,”、“'”、“.”等，请重新输入！"));
        QCOMPARE(add->txtCon->text(), QStringLiteral("a,b"));
        // An existing code is refused and the code field emptied.
        confirm(QStringLiteral("A01"), QStringLiteral("部门"), QStringLiteral("您输入代码已经存在，请重新输入！"));
        QCOMPARE(add->txtCode->text(), QString());

        msg::clearMessages();
        add->txtCode->setText(QStringLiteral("B01"));
        add->txtCon->setText(QStringLiteral("新部门"));
        // An empty identifier is accepted; the history check below shows it stored as a single
        // space.
        add->zmTxt->setText(QString());
        add->Command1->click();
        checkMessage(0, QStringLiteral("添加成功！"), QStringLiteral("成功"), ui::Icon::Information);
        QVERIFY(w->isEnabled());
        QVERIFY(rowTexts(w->ListView1, 0).contains(QStringLiteral("B01")));
        QCOMPARE(count(historyDbPath(), QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_14 WHERE code='B01' AND Code_Comment=' '")), 1);
    }

    void addFailureKeepsTheWindowOpen()
    {
        // Removing the second sibling's code database makes the add fail: one error naming
        // CODEdata.mdb, the add window still open with its content, and no B01 in the current-year
        // file.
        QFile::remove(siblingCodeDbPath(true));
        frm_dmwh *w = openOn(1);
        w->cmmtj->click();
        auto *add = topLevel<frm_dmtj>(QStringLiteral("frm_dmtj"));
        add->txtCode->setText(QStringLiteral("B01"));
        add->txtCon->setText(QStringLiteral("新部门"));
        add->Command1->click();
        QCOMPARE(msg::messages().size(), 1);
        QVERIFY(texts().first().contains(QStringLiteral("CODEdata.mdb")));
        QCOMPARE(msg::messages().first().title, QStringLiteral("错误"));
        QVERIFY(add->isVisible());
        QCOMPARE(add->txtCon->text(), QStringLiteral("新部门"));
        QCOMPARE(count(currentYearDbPath(), QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_14 WHERE code='B01'")), 0);
    }

    // Sibling programs that are not installed are passed over by every
    // department change; an installed one without its code database refuses
    // each change, naming the file, and nothing changes anywhere.
    void departmentsWithoutSiblingPrograms()
    {
        // The first sibling's project database is copied aside before both sibling folders are
        // removed, so it can be put back later without its code database.
        const QString projects = pf->root() + QStringLiteral("/projects.mdb");
        QVERIFY(QFile::copy(siblingProjectDbPath(false), projects));
        for (const char *folder : {"/NonceData", "/PEXU"})
            QVERIFY(QDir(pf->root() + QLatin1String(folder)).removeRecursively());
        const QStringList own{currentYearDbPath(), historyDbPath(), stagingDbPath(), blankCurrentDbPath()};
        // Counts matching rows in each own file, in the order current year, history, staging,
        // blank; `once` means one row in each.
        const auto everywhere = [&](const QString &where) {
            QList<int> out;
            for (const QString &f : own)
                out << count(f, QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_14 WHERE ") + where);
            return out;
        };
        const QList<int> once{1, 1, 1, 1};
        frm_dmwh *w = openOn(1);
        // Each helper drives one whole change through the windows: add through the add window,
        // modify through a double-clicked row, remove through the delete button.
        const auto add = [&](const QString &code) {
            w->cmmtj->click();
            auto *add = topLevel<frm_dmtj>(QStringLiteral("frm_dmtj"));
            QVERIFY(add);
            add->txtCode->setText(code);
            add->txtCon->setText(QStringLiteral("新部门"));
            add->zmTxt->setText(QStringLiteral("XBM"));
            add->Command1->click();
        };
        const auto modify = [&](const QString &code) {
            clickRow(w, code);
            emit w->ListView1->itemDoubleClicked(w->ListView1->currentItem(), 0);
            auto *mod = topLevel<frm_dmxg>(QStringLiteral("frm_dmxg"));
            QVERIFY(mod);
            mod->txtCon->setText(QStringLiteral("改名部门"));
            mod->Command1->click();
        };
        const auto remove = [&](const QString &code) {
            clickRow(w, code);
            w->cmmsc->click();
        };

        msg::clearMessages();
        add(QStringLiteral("B01"));
        QCOMPARE(texts(), QStringList{QStringLiteral("添加成功！")});
        QCOMPARE(everywhere(QStringLiteral("code='B01' AND exp='新部门' AND Code_Comment='XBM'")), once);
        msg::clearMessages();
        modify(QStringLiteral("B01"));
        QCOMPARE(texts(), QStringList{QStringLiteral("修改成功")});
        QCOMPARE(everywhere(QStringLiteral("code='B01' AND exp='改名部门'")), once);
        msg::clearMessages();
        remove(QStringLiteral("B01"));
        QCOMPARE(texts().last(), QStringLiteral("“主管部门”中的‘改名部门’已成功删除！"));
        QCOMPARE(everywhere(QStringLiteral("code='B01'")), (QList<int>{0, 0, 0, 0}));
        // Changes with no siblings installed do not create their folders.
        QVERIFY(!QFileInfo::exists(pf->root() + QStringLiteral("/NonceData")));
        QVERIFY(!QFileInfo::exists(pf->root() + QStringLiteral("/PEXU")));

        // VESKAR installed with its project database but no code database.
        QVERIFY(QDir().mkpath(pf->root() + QStringLiteral("/NonceData")));
        QVERIFY(QFile::copy(projects, pf->root() + QStringLiteral("/NonceData/plomvexdb.mdb")));
        const QString missing = QDir::toNativeSeparators(pf->root() + QStringLiteral("/NonceData/CODEdata.mdb"));
        // Snapshot of the own files; each refused change must leave all four byte for byte the
        // same.
        QList<QByteArray> before;
        for (const QString &f : own)
            before << bytesOf(f);
        const QList<QPair<const char *, std::function<void()>>> refused{
            {"add", [&] { add(QStringLiteral("B02")); }},
            {"modify", [&] { modify(QStringLiteral("A01")); }},
            {"delete", [&] { remove(QStringLiteral("A01")); }},
        };
        // Each change must end with an error naming the missing file; any add or modify window
        // left open is closed so the next change finds a new one.
        for (const auto &[what, change] : refused) {
            msg::clearMessages();
            change();
            QVERIFY2(!texts().isEmpty() && texts().last().contains(missing), what);
            QCOMPARE(msg::messages().last().title, QStringLiteral("错误"));
            for (const char *name : {"frm_dmtj", "frm_dmxg"})
                if (QWidget *open = topLevel<QWidget>(QString::fromLatin1(name)))
                    open->close();
            QList<QByteArray> after;
            for (const QString &f : own)
                after << bytesOf(f);
            QVERIFY2(after == before, what);
        }
        // The refusals do not create the missing code database.
        QVERIFY(!QFileInfo::exists(missing));
    }

    void modifyWindowRenamesADepartment()
    {
        // The project's ZG_BM holds the department's name, so the rename below has to carry over
        // to the project table.
        test::insertProject(currentYearDbPath(), QStringLiteral("项目"), QStringLiteral("单位"));
        run(currentYearDbPath(), QStringLiteral("UPDATE JCSJB SET ZG_BM = '国家国防科技工业局'"));
        frm_dmwh *w = openOn(1);
        clickRow(w, QStringLiteral("A01"));
        emit w->ListView1->itemDoubleClicked(w->ListView1->currentItem(), 0);
        auto *mod = topLevel<frm_dmxg>(QStringLiteral("frm_dmxg"));
        QVERIFY(mod);
        QVERIFY(!w->isEnabled());
        // The code cannot be edited in the modify window; only name and identifier can.
        QVERIFY(!mod->txtCode->isEnabled());
        QCOMPARE(mod->txtCode->text(), QStringLiteral("A01"));
        QCOMPARE(mod->zmTxt->text(), QStringLiteral("GFK"));

        // Refused keys only beep; an identifier of two letters is refused.
        mod->zmTxt->clear();
        QTest::keyClicks(mod->zmTxt, QStringLiteral("a1b"));
        QCOMPARE(mod->zmTxt->text(), QStringLiteral("AB"));
        QVERIFY(msg::messages().isEmpty());
        mod->Command1->click();
        QCOMPARE(texts(), QStringList{QStringLiteral("行业标识只能为三位大写字母！")});
        QCOMPARE(count(currentYearDbPath(), QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_14 WHERE Code_Comment='AB'")), 0);

        // The content takes at most 100 typed characters.
        mod->txtCon->clear();
        // 120 typed characters leave 100 in the field.
        QTest::keyClicks(mod->txtCon, QString(120, QLatin1Char('x')));
        QCOMPARE(mod->txtCon->text().size(), 100);

        msg::clearMessages();
        mod->zmTxt->setText(QStringLiteral("GFJ"));
        mod->txtCon->setText(QStringLiteral("国防科工局"));
        mod->Command1->click();
        checkMessage(0, QStringLiteral("修改成功"), QStringLiteral("成功"), ui::Icon::Information);
        QVERIFY(w->isEnabled());
        QVERIFY(rowTexts(w->ListView1, 1).contains(QStringLiteral("国防科工局")));
        // The rename updates the project that used the old name and the second sibling's code
        // table, with the new identifier.
        QCOMPARE(count(currentYearDbPath(), QStringLiteral("SELECT count(*) FROM JCSJB WHERE ZG_BM='国防科工局'")), 1);
        QCOMPARE(count(siblingCodeDbPath(true), QStringLiteral("SELECT count(*) FROM KJCG_CODE_ZD_04 WHERE code_mean='国防科工局' AND Code_Comment='GFJ'")), 1);
    }

    // 取消 reaches the modify window while the message of its identifier's
    // leave rule is open (a real box): the window closes, the message and
    // the rule end with the window still there, and it is deleted afterwards.
    void modifyWindowClosedUnderItsLeaveMessage()
    {
        frm_dmwh *w = openOn(1);
        clickRow(w, QStringLiteral("A01"));
        emit w->ListView1->itemDoubleClicked(w->ListView1->currentItem(), 0);
        QPointer<frm_dmxg> mod = topLevel<frm_dmxg>(QStringLiteral("frm_dmxg"));
        QVERIFY(mod);
        QVERIFY(QTest::qWaitForWindowActive(mod, test::kEventWaitMs));
        mod->zmTxt->setFocus(Qt::MouseFocusReason);
        mod->zmTxt->setText(QStringLiteral("AB"));

        // With scripting off, the identifier's leave message is a real modal box running its own
        // event loop.
        msg::setScripted(false);
        QString shown;
        QWidget *boxParent = nullptr;
        // A step left waiting goes with the row.
        QObject row;
        // Fires inside the box's loop once focus leaves the identifier: records the box's text and
        // parent, clicks Command2 while the box is still open, then queues a second step that
        // rejects whatever modal dialog is active.
        QTimer::singleShot(0, &row, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                boxParent = box->parentWidget();
            }
            mod->Command2->click();
            QTimer::singleShot(0, [] {
                if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    box->reject();
            });
        });
        mod->Command2->setFocus(Qt::MouseFocusReason);
        msg::setScripted(true);

        QCOMPARE(shown, QStringLiteral("行业标识只能为三位大写字母！"));
        // The box's parent is the modify window, so the window has to outlive the box: after
        // Command2 it is hidden but not deleted, and it goes only when deferred deletes are
        // flushed.
        QCOMPARE(boxParent, mod.data());
        QVERIFY(mod);
        QVERIFY(!mod->isVisible());
        QVERIFY(w->isEnabled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(mod.isNull());
    }

    void libraryCommands()
    {
        const QString target = pf->root() + QStringLiteral("/QOLVA代码库文件.mdb");
        // Cancel.
        msg::queueFileName(QString());
        exportCodeLibraryCommand();
        QCOMPARE(texts(), QStringList{QStringLiteral("代码库导出被取消或发生错误！")});
        checkMessage(0, texts().first(), kInfo, ui::Icon::Information);
        QCOMPARE(msg::dialogCalls().last().title, QStringLiteral("代码库文件"));
        QCOMPARE(msg::dialogCalls().last().kind, QStringLiteral("save"));

        // The program's own files are refused, then the dialog comes again.
        const QString templ = paths::resolve(QStringLiteral("templete/tempqolva/djcode.run"));
        // Each of the program's own files is refused and the dialog comes again, where the empty
        // name cancels, giving two messages; the file itself stays unchanged.
        for (const QString &own : {templ, AdminPasswordFile(), pf->root() + QStringLiteral("/qolvadata/x.mdb")}) {
            const QByteArray before = bytesOf(own);
            msg::clearMessages();
            msg::queueFileName(own);
            msg::queueFileName(QString());
            exportCodeLibraryCommand();
            QCOMPARE(msg::messages().size(), 2);
            QVERIFY2(texts().first().contains(QStringLiteral("是本程序的数据文件，不能作为导出文件，请另选文件。")), qPrintable(own));
            QCOMPARE(bytesOf(own), before);
        }

        // An empty code table: the failure message, an existing target untouched.
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier file");
        }
        // Code table 12 is saved in keep and emptied so the export fails, then filled again for
        // the export that succeeds.
        run(currentYearDbPath(), QStringLiteral("CREATE TABLE keep AS SELECT * FROM DJCG_CODE_ZD_12"));
        run(currentYearDbPath(), QStringLiteral("DELETE FROM DJCG_CODE_ZD_12"));
        msg::clearMessages();
        msg::queueFileName(target);
        exportCodeLibraryCommand();
        QCOMPARE(texts(), QStringList{QStringLiteral("代码库导出被取消或发生错误！")});
        QCOMPARE(bytesOf(target), QByteArray("earlier file"));
        run(currentYearDbPath(), QStringLiteral("INSERT INTO DJCG_CODE_ZD_12 SELECT * FROM keep"));

        msg::clearMessages();
        msg::queueFileName(target);
        exportCodeLibraryCommand();
        checkMessage(0, QStringLiteral("代码库导出成功！"), kInfo, ui::Icon::Information);

        // Import: No ends it; a cancelled dialog ends silently; then the refusals.
        msg::clearMessages();
        // No on the overwrite question ends the import; No is also the question's default answer.
        msg::setNextAnswer(ui::Answer::No);
        importCodeLibraryCommand();
        checkMessage(0, QStringLiteral("导入代码库将覆盖现有系统中的代码，是否继续？"), kInfo, ui::Icon::None,
                     ui::Buttons::YesNo, ui::Answer::No);
        QCOMPARE(msg::messages().size(), 1);
        const auto importFrom = [&](const QString &path) {
            msg::clearMessages();
            msg::setNextAnswer(ui::Answer::Yes);
            msg::queueFileName(path);
            importCodeLibraryCommand();
        };
        // A cancelled file dialog adds no message beyond the question.
        importFrom(QString());
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::dialogCalls().last().title, QStringLiteral("选择代码库文件"));
        QCOMPARE(msg::dialogCalls().last().filter, QStringLiteral("Access 数据库文件（*.mdb） (*.mdb)"));
        importFrom(pf->root() + QStringLiteral("/none.mdb"));
        checkMessage(1, QStringLiteral("你选择的代码库文件不存在！"), kInfo, ui::Icon::Exclamation);
        // The flag check distinguishes case: 'QOLVA' is refused, while 'qolva' passes on to the
        // table check.
        run(target, QStringLiteral("UPDATE SysOpn SET CodeFlag = 'QOLVA'"));
        importFrom(target);
        checkMessage(1, QStringLiteral("你选择的代码库文件不是QOLVA的代码库文件！"), kInfo, ui::Icon::Exclamation);
        run(target, QStringLiteral("UPDATE SysOpn SET CodeFlag = 'qolva'"));
        // An empty table 05 makes the library invalid; with one row added the import succeeds and
        // the blank current file holds exactly that row.
        run(target, QStringLiteral("DELETE FROM DJCG_CODE_ZD_05"));
        importFrom(target);
        checkMessage(1, QStringLiteral("你选择的代码库文件不合法，请检查该数据库文件是否正确！"), kInfo, ui::Icon::Exclamation);
        run(target, QStringLiteral("INSERT INTO DJCG_CODE_ZD_05 (ID, code, exp) VALUES (1, 'Z', '导入的')"));
        importFrom(target);
        checkMessage(1, QStringLiteral("代码库导入成功！"), kInfo, ui::Icon::Information);
        QCOMPARE(count(blankCurrentDbPath(), QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_05")), 1);
    }

    void initialPasswordAndItsChange()
    {
        frm_admin *login = openAdminLogin(owner.get(), 0);
        int opened = 0;
        // The hook replaces opening the maintenance window, so each accepted login only increases
        // the count.
        gOpenCodeMaintenance = [&] { ++opened; };
        login->txtPassword->setText(QStringLiteral(QOLVA_INITIAL_PASSWORD));
        login->Command1->click();
        QCOMPARE(opened, 1);
        QVERIFY(msg::messages().isEmpty());

        frm_xgmm *change = openChangePassword(owner.get());
        change->Text1->setText(QStringLiteral(QOLVA_INITIAL_PASSWORD));
        change->Text2->setText(QStringLiteral("neu"));
        change->Text3->setText(QStringLiteral("neu"));
        change->Command1->click();
        QCOMPARE(texts(), QStringList{QStringLiteral("修改密码成功！")});
        msg::clearMessages();
        // After the change, the initial password is refused with one message and "neu" is
        // accepted, raising the count to 2; a login window still open after a refusal is closed.
        for (const QString &typed : {QStringLiteral(QOLVA_INITIAL_PASSWORD), QStringLiteral("neu")}) {
            login = openAdminLogin(owner.get(), 0);
            login->txtPassword->setText(typed);
            login->Command1->click();
            if (login->isVisible())
                login->close();
        }
        QCOMPARE(texts(), QStringList{QStringLiteral("你输入密码错误,请重新输入！")});
        QCOMPARE(opened, 2);
        gOpenCodeMaintenance = nullptr;

        // A used folder that lost the file gets none back.
        QVERIFY(QFile::remove(AdminPasswordFile()));
        paths::populate();
        msg::clearMessages();
        login = openAdminLogin(owner.get(), 0);
        login->txtPassword->setText(QStringLiteral("neu"));
        login->Command1->click();
        QCOMPARE(texts(), QStringList{kPasswordMissingText});
        login->close();
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn, with init before and
// cleanup after each test.
QTEST_MAIN(TestCodeTables)
#include "test_codetables.moc"

/*
 * Provides the code maintenance window and its add and modify dialogs. The maintenance window
 * lists the nine tables; highlighting one reads its entries through readCodeEntries. The add,
 * modify and delete buttons either open a dialog or run deleteCode after usage checks. Each dialog
 * disables its owner while it is open and re-enables it when it closes; on success, finish()
 * closes the dialog and has the owner relist. Key filters, focus-loss checks and the confirm
 * button each test the input, so a code of the wrong form is caught even when it was never typed
 * through the key filter.
 */
#include "admin/codetablewindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "admin/codetables.h"
#include "admin/passwordwindows.h"
#include "app/oncefree.h"
#include "app/projectlist.h"
#include "app/text.h"
#include "platform/db/database.h"
#include "platform/ui/focusrules.h"
#include "platform/ui/keyrules.h"
#include "platform/ui/listviews.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"

namespace qolva::admin {

namespace {

const QString kErrorTitle = QStringLiteral("错误");
const QString kIdentifierText = QStringLiteral("行业标识只能为三位大写字母！");

bool isCapital(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// The key tests take the raw key code and accept either letter case; isCapital and isDigit test
// characters already in a box.
bool isLetterKey(int code) { return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'); }
bool isDigitKey(int code) { return code >= '0' && code <= '9'; }

// A lower-case letter reaches the box as a capital.
void toCapital(int &code, QString &text)
{
    // Shifts a lower-case code by the distance between the two alphabets, for example 'b' (98) to
    // 'B' (66), and replaces the typed text to match.
    if (code >= 'a' && code <= 'z') {
        code -= 'a' - 'A';
        text = QChar(code);
    }
}

void showDbError(const db::DbError &e) { ui::error(e.message(), kErrorTitle); }

// A guarded pointer that becomes null once the window is deleted on close, so openCodeMaintenance
// makes a new window after the old one has gone.
QPointer<frm_dmwh> g_maintenance;

} // namespace

// ---------------------------------------------------------------------------
// The maintenance window.

frm_dmwh *openCodeMaintenance(QWidget *owner)
{
    // While the window exists, a second call only shows it again.
    if (!g_maintenance)
        g_maintenance = new frm_dmwh(owner);
    g_maintenance->show();
    return g_maintenance;
}

// Made as a top-level window with no parent; the owner is kept only to be re-enabled and shown on
// close.
frm_dmwh::frm_dmwh(QWidget *owner) : QWidget(nullptr), m_owner(owner)
{
    setObjectName(QStringLiteral("frm_dmwh"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("代码维护"));
    ui::openCentred(this, 8400, 6000, owner);
    Frame1 = ui::newControl<QGroupBox>(this, "Frame1", 120, 120, 2200, 4900);
    Frame1->setTitle(QStringLiteral("选择维护的选项："));
    List1 = ui::newControl<QListWidget>(Frame1, "List1", 120, 360, 1960, 4400);
    Frame2 = ui::newControl<QGroupBox>(this, "Frame2", 2440, 120, 5800, 4900);
    ListView1 = ui::newControl<QTreeWidget>(Frame2, "ListView1", 120, 360, 5560, 4400);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmmtj = ui::newControl<QPushButton>(this, "cmmtj", 2440, 5200, 1000, 400);
    cmmtj->setText(QStringLiteral("添 加"));
    cmmsc = ui::newControl<QPushButton>(this, "cmmsc", 3560, 5200, 1000, 400);
    cmmsc->setText(QStringLiteral("删 除"));
    cmmxg = ui::newControl<QPushButton>(this, "cmmxg", 4680, 5200, 1000, 400);
    cmmxg->setText(QStringLiteral("修改"));
    Command1 = ui::newControl<QPushButton>(this, "Command1", 5800, 5200, 1200, 400);
    Command1->setText(QStringLiteral("修改密码"));
    Command7 = ui::newControl<QPushButton>(this, "Command7", 7120, 5200, 1000, 400);
    Command7->setText(QStringLiteral("退 出"));
    // Add waits for a table to be highlighted; delete and modify wait for an entry to be clicked.
    for (QPushButton *b : {cmmtj, cmmsc, cmmxg})
        b->setEnabled(false);

    // Load: the two columns, the nine tables, nothing chosen.
    ListView1->clear();
    // These two columns are replaced by relist once a table is chosen.
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("代码"), QStringLiteral("内容")});
    ListView1->setColumnWidth(0, ui::twipsX(800, this));
    ListView1->setColumnWidth(1, ui::twipsX(3500, this));
    for (const MaintainedTable &t : maintainedTables())
        List1->addItem(t.caption);
    List1->setCurrentRow(-1);

    // Only a table the user highlights is listed: the lists pick no row when
    // the window opens or is activated.
    ui::pickNoRowOnFocus(List1);
    ui::pickNoRowOnFocus(ListView1);
    // Reacts to any selection change, so moving through the table list with the keyboard also
    // relists.
    connect(List1, &QListWidget::itemSelectionChanged, this, &frm_dmwh::List1_Click);
    connect(ListView1, &QTreeWidget::itemClicked, this, &frm_dmwh::ListView1_ItemClick);
    // Double-clicking opens the modify dialog only when the list has rows.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (ListView1->topLevelItemCount() > 0)
            cmmxg_Click();
    });
    connect(cmmtj, &QPushButton::clicked, this, &frm_dmwh::cmmtj_Click);
    connect(cmmxg, &QPushButton::clicked, this, &frm_dmwh::cmmxg_Click);
    connect(cmmsc, &QPushButton::clicked, this, &frm_dmwh::cmmsc_Click);
    connect(Command1, &QPushButton::clicked, this, [this] { openChangePassword(this); });
    connect(Command7, &QPushButton::clicked, this, &QWidget::close);
}

void frm_dmwh::relist(bool afterOutcome)
{
    const int index = ui::highlightedRow(List1);
    // After a change, the read runs through runOnceFree under the key "code list", and any error
    // goes to showDbError. The headers from the earlier listing of the same table stay.
    if (afterOutcome && index >= 0) {
        // The entries shown stay until the file can be read.
        runOnceFree(this, QStringLiteral("code list"), [this, index] { showEntries(index, readCodeEntries(index)); },
                    showDbError);
        return;
    }
    // On this path the list is emptied first, so a read error leaves it empty with the message
    // shown.
    ListView1->clear();
    if (index < 0)
        return;
    const bool dept = index == kDepartmentIndex;
    // The department table gets a third column for the identifier, 900 wide, beside 800 for the
    // code and 3500 for the content.
    QStringList headers{QStringLiteral("代码"), QStringLiteral("内容")};
    if (dept)
        headers << QStringLiteral("行业标识");
    ListView1->setColumnCount(headers.size());
    ListView1->setHeaderLabels(headers);
    ListView1->setColumnWidth(0, ui::twipsX(800, this));
    ListView1->setColumnWidth(1, ui::twipsX(3500, this));
    if (dept)
        ListView1->setColumnWidth(2, ui::twipsX(900, this));
    QList<CodeEntry> entries;
    try {
        entries = readCodeEntries(index);
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    showEntries(index, entries);
}

void frm_dmwh::showEntries(int index, const QList<CodeEntry> &entries)
{
    // Entries read for a table that is no longer highlighted are dropped, so a late result is
    // never listed under another table.
    if (ui::highlightedRow(List1) != index)
        return;
    ListView1->clear();
    for (const CodeEntry &e : entries) {
        QStringList cells{e.code, e.content};
        if (index == kDepartmentIndex)
            cells << e.identifier;
        ListView1->addTopLevelItem(new QTreeWidgetItem(cells));
    }
}

void frm_dmwh::List1_Click()
{
    // A deselection leaves the list and the buttons as they are.
    if (ui::highlightedRow(List1) < 0)
        return;
    relist();
    cmmtj->setEnabled(true);
}

void frm_dmwh::ListView1_ItemClick()
{
    if (ListView1->topLevelItemCount() > 0) {
        cmmsc->setEnabled(true);
        cmmxg->setEnabled(true);
    }
}

void frm_dmwh::cmmtj_Click()
{
    const int index = ui::highlightedRow(List1);
    if (index < 0)
        return;
    const MaintainedTable &t = maintainedTables().at(index);
    // This window stays disabled until the dialog's closeEvent re-enables it.
    auto *w = new frm_dmtj(this, index, t.caption, t.table);
    w->show();
    setEnabled(false);
}

void frm_dmwh::cmmxg_Click()
{
    const int index = ui::highlightedRow(List1);
    QTreeWidgetItem *row = ListView1->currentItem();
    // Needs a highlighted table and a current row that is also selected.
    if (index < 0 || !row || !row->isSelected())
        return;
    const MaintainedTable &t = maintainedTables().at(index);
    // The identifier is the third cell only for the department table. It is passed as shown,
    // including a stored blank, and the dialog trims it.
    auto *w = new frm_dmxg(this, index, t.caption, t.table, row->text(0), row->text(1),
                           index == kDepartmentIndex ? row->text(2) : QString());
    w->show();
    setEnabled(false);
}

void frm_dmwh::cmmsc_Click()
{
    const int index = ui::highlightedRow(List1);
    QTreeWidgetItem *row = ListView1->currentItem();
    if (index < 0 || !row || !row->isSelected())
        return;
    const QString caption = maintainedTables().at(index).caption;
    // The trimmed code and content are used for the checks, the question and the deletion.
    const QString code = trimBlanks(row->text(0));
    const QString content = trimBlanks(row->text(1));
    const auto refuse = [&](const char *where, long long count) {
        ui::warn(QStringLiteral("“%1”：“%2”在%3数据库中已使用 %4 次，不能删除！")
                     .arg(caption, content, QLatin1String(where), QString::number(count)),
                 kErrorTitle);
    };
    try {
        // The program's own projects are counted by content; any use refuses the deletion and
        // shows the count.
        if (const long long used = contentUsage(index, content); used > 0) {
            refuse("QOLVA", used);
            return;
        }
        if (index == kDepartmentIndex) {
            // Throws for an installed sibling whose project file is missing or unusable, before
            // any count; siblingDepartmentUsage gives 0 for a sibling that is not installed. The
            // two siblings are tried in turn, and the first that uses the code refuses the
            // deletion.
            checkSiblingProjectFiles();
            for (bool noldri : {false, true}) {
                if (const long long used = siblingDepartmentUsage(code, noldri); used > 0) {
                    refuse(noldri ? "NOLDRI" : "VESKAR", used);
                    return;
                }
            }
        }
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    // The default answer is Ok.
    const ui::Answer answer = ui::msgBox(QStringLiteral("确定要删除“%1”中的“%2”吗？").arg(caption, content), ui::kInfoTitle,
                                         ui::Icon::None, ui::Buttons::OkCancel, ui::Answer::Ok, this);
    if (answer == ui::Answer::Ok) {
        try {
            deleteCode(index, code);
        } catch (const db::DbError &e) {
            showDbError(e);
            return; // the list stays as it was
        }
        ui::info(QStringLiteral("“%1”中的‘%2’已成功删除！").arg(caption, content), QStringLiteral("删除成功"));
        // A successful deletion relists through the after-change path; a cancelled one relists
        // directly.
        relist(true);
        return;
    }
    relist();
}

void frm_dmwh::closeEvent(QCloseEvent *e)
{
    // The main window's list is refilled before the owner is shown again.
    refillMainList(kErrorTitle);
    if (m_owner) {
        m_owner->setEnabled(true);
        m_owner->show();
        ui::returnTo(m_owner, this);
    }
    e->accept();
}

// ---------------------------------------------------------------------------
// What the add and modify windows share.

CodeEntryWindow::CodeEntryWindow(frm_dmwh *owner, const char *name, const QString &caption, int index,
                                 const QString &tableCaption)
    : QWidget(nullptr), m_index(index), m_owner(owner)
{
    setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    ui::openCentred(this, 5200, 3200, owner);
    Label1 = ui::newControl<QLabel>(this, "Label1", 240, 180, 4600, 300);
    Label1->setText(tableCaption);
    ui::newControl<QLabel>(this, "Label2", 240, 660, 1000, 300)->setText(QStringLiteral("代  码："));
    txtCode = ui::newControl<QLineEdit>(this, "txtCode", 1300, 620, 1600, 330);
    ui::newControl<QLabel>(this, "Label3", 240, 1140, 1000, 300)->setText(QStringLiteral("内  容："));
    txtCon = ui::newControl<QLineEdit>(this, "txtCon", 1300, 1100, 3600, 330);
    Label4 = ui::newControl<QLabel>(this, "Label4", 240, 1620, 1000, 300);
    Label4->setText(QStringLiteral("行业标识："));
    zmTxt = ui::newControl<QLineEdit>(this, "zmTxt", 1300, 1580, 1000, 330);
    zmTxt->setToolTip(QStringLiteral("只能为大写英文字母"));
    // The identifier box takes at most three characters and no input method, so only plain key
    // presses reach its key filter.
    ui::setTypingLimit(zmTxt, 3);
    zmTxt->setAttribute(Qt::WA_InputMethodEnabled, false);
    const bool dept = index == kDepartmentIndex;
    // The identifier row is shown only for the department table.
    Label4->setVisible(dept);
    zmTxt->setVisible(dept);
    Command1 = ui::newControl<QPushButton>(this, "Command1", 900, 2300, 1200, 400);
    Command1->setText(QStringLiteral("确  认"));
    Command2 = ui::newControl<QPushButton>(this, "Command2", 2900, 2300, 1200, 400);
    Command2->setText(QStringLiteral("取  消"));
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    // Leaving the identifier box checks it under the information title; the confirm buttons check
    // it again under the error title.
    ui::onLostFocus(zmTxt, [this] { identifierPasses(ui::kInfoTitle); });
}

void CodeEntryWindow::closeEvent(QCloseEvent *e)
{
    // Re-enables the maintenance window however the dialog closes: by cancel, by success, or from
    // the window frame.
    if (m_owner) {
        m_owner->setEnabled(true);
        m_owner->show();
        ui::returnTo(m_owner, this);
    }
    e->accept();
}

void CodeEntryWindow::refuse(const QString &text, QLineEdit *box, bool clear)
{
    ui::warn(text, kErrorTitle);
    if (clear)
        box->clear();
    box->setFocus();
}

// Callers pass trimmed content. Empty content is refused first, then any content contentAllowed
// rejects; each refusal returns focus to the content box.
bool CodeEntryWindow::contentPasses(const QString &content)
{
    if (content.isEmpty()) {
        refuse(QStringLiteral("内容为空，请重新输入！"), txtCon);
        return false;
    }
    if (!contentAllowed(content)) {
        refuse(QStringLiteral("内容中包含非法字符，比如西文状态下的“,”、“'”、“.”等，请重新输入！"), txtCon);
        return false;
    }
    return true;
}

bool CodeEntryWindow::identifierPasses(const QString &title)
{
    const QString id = trimBlanks(zmTxt->text());
    // Any table other than the department's, or an empty identifier, passes. Otherwise exactly
    // three characters from A to Z are needed: "ABC" passes, while "AB" and "AB1" fail.
    if (m_index != kDepartmentIndex || id.isEmpty())
        return true;
    if (id.size() == 3 && std::all_of(id.begin(), id.end(), isCapital))
        return true;
    ui::warn(kIdentifierText, title);
    zmTxt->setFocus();
    return false;
}

void CodeEntryWindow::finish(const QString &text)
{
    // The owner is copied into a guard before close(), because the window is set for deletion on
    // close; the guard is null if the owner has gone meanwhile.
    QPointer<frm_dmwh> owner = m_owner;
    close();
    // The success note appears after the dialog has closed, and the owner relists after the note.
    ui::info(text, QStringLiteral("成功"));
    if (owner) {
        owner->setEnabled(true);
        owner->relist(true);
    }
}

// ---------------------------------------------------------------------------
// The add window.

frm_dmtj::frm_dmtj(frm_dmwh *owner, int n, const QString &xgname, const QString &tablename)
    : CodeEntryWindow(owner, "frm_dmtj", QStringLiteral("添加"), n, xgname), n(n), xgname(xgname), tablename(tablename)
{
    // The input method is off for the code box, so each character arrives as a key press through
    // the filter below.
    txtCode->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui::onKeyPress(txtCode, [this](int &code, QString &text) {
        // Backspace (8) always passes.
        if (code == 8)
            return;
        // The limits count characters already in the box. A department code holding "A12" takes a
        // fourth key, while one holding "A123" refuses it; a secrecy code takes two digits, and
        // other tables take one letter.
        const int held = int(txtCode->text().size());
        QString refusal;
        if (this->n == kDepartmentIndex) {
            if (!isLetterKey(code) && !isDigitKey(code))
                refusal = QStringLiteral("代码只能为大写字母加数字！");
            else if (held >= 4)
                refusal = QStringLiteral("代码最多只能为四位！");
        } else if (this->n == kSecrecyIndex) {
            if (!isDigitKey(code) || held >= 2)
                refusal = QStringLiteral("代码只能为两位数字！");
        } else if (!isLetterKey(code) || held > 0) {
            refusal = QStringLiteral("代码只能为单个大写字母！");
        }
        if (!refusal.isEmpty()) {
            // A refused key has its code zeroed, then comes a beep and a warning naming the rule.
            code = 0;
            QApplication::beep();
            ui::warn(refusal);
            return;
        }
        // Accepted letters become capitals, so typing "a1" in a department code gives "A1".
        toCapital(code, text);
    });
    ui::onLostFocus(txtCode, [this] { txtCode_LostFocus(); });
    ui::onKeyPress(zmTxt, [](int &code, QString &text) {
        if (code == 8)
            return;
        // Identifier keys other than letters are refused with a warning; letters become capitals.
        if (!isLetterKey(code)) {
            code = 0;
            ui::warn(kIdentifierText);
            return;
        }
        toCapital(code, text);
    });
    connect(Command1, &QPushButton::clicked, this, &frm_dmtj::Command1_Click);
}

bool frm_dmtj::txtCode_LostFocus()
{
    const QString code = txtCode->text();
    QString refusal;
    // An empty box passes here; the confirm refuses it.
    if (code.isEmpty()) {
        return true;
    } else if (n == kSecrecyIndex) {
        // The key filter already limits secrecy codes to two digits, so a single digit is the only
        // case left to refuse.
        if (code.size() == 1)
            refusal = QStringLiteral("代码字段必须为两位数字！");
    } else if (n == kDepartmentIndex) {
        // Department codes need three or four characters, a capital first and digits in the last
        // two places. "A01" and "AB12" pass; "A1" fails on length, "1A23" on its first character,
        // and "A1B2" on its last two. Other tables have no rule here.
        if (code.size() <= 2)
            refusal = QStringLiteral("代码字段必须为三位或四位数！");
        else if (!isCapital(code.front()))
            refusal = QStringLiteral("代码字段的第一位必须为大写字母！");
        else if (!isDigit(code.at(code.size() - 2)) || !isDigit(code.back()))
            refusal = QStringLiteral("代码字段的后两位必须为数字！");
    }
    if (refusal.isEmpty())
        return true;
    ui::warn(refusal);
    // The box gives up its selection when the focus leaves it, so the focus
    // and the selection come back once the move away has ended.
    QMetaObject::invokeMethod(
        txtCode,
        [box = txtCode] {
            box->setFocus();
            box->selectAll();
        },
        Qt::QueuedConnection);
    // Returning false also stops the confirm.
    return false;
}

void frm_dmtj::Command1_Click()
{
    const QString code = trimBlanks(txtCode->text());
    const QString content = trimBlanks(txtCon->text());
    if (code.isEmpty()) {
        refuse(QStringLiteral("代码为空字符串，请重新输入！"), txtCode);
        return;
    }
    // Letters of either case and digits pass this test.
    if (!std::all_of(code.begin(), code.end(), [](QChar c) { return isDigit(c) || isLetterKey(c.unicode()); })) {
        refuse(QStringLiteral("代码只能为英文字母和数字，请重新输入！"), txtCode, true);
        return;
    }
    // A code of the wrong form never reaches the tables, also when the
    // confirm is reached without leaving the box.
    if (!txtCode_LostFocus() || !contentPasses(content) || !identifierPasses(QStringLiteral("错误")))
        return;
    // The existence check and the insert share one error path. A code already in the current-year
    // table is refused, and the box is cleared.
    try {
        if (codeExists(n, code)) {
            refuse(QStringLiteral("您输入代码已经存在，请重新输入！"), txtCode, true);
            return;
        }
        // The identifier is trimmed, so an identifier of blanks reaches addCode as empty.
        addCode(n, code, content, trimBlanks(zmTxt->text()));
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    finish(QStringLiteral("添加成功！"));
}

// ---------------------------------------------------------------------------
// The modify window.

frm_dmxg::frm_dmxg(frm_dmwh *owner, int n1, const QString &xgname1, const QString &tablename1, const QString &cod,
                   const QString &con, const QString &zm)
    : CodeEntryWindow(owner, "frm_dmxg", QStringLiteral("修改"), n1, xgname1),
      n1(n1), xgname1(xgname1), tablename1(tablename1), cod(cod), con(con), zm(zm), oldContent(con)
{
    // The code cannot be edited, so the change always applies to the row the dialog was opened
    // for.
    txtCode->setText(cod);
    txtCode->setEnabled(false);
    txtCon->setText(con);
    // Content is limited to 100 characters here; the add dialog sets no such limit.
    ui::setTypingLimit(txtCon, 100);
    // Trimming turns the blank the program's own files store for an empty identifier back into an
    // empty box.
    if (n1 == kDepartmentIndex)
        zmTxt->setText(trimBlanks(zm));
    ui::onKeyPress(zmTxt, [](int &code, QString &text) {
        if (code == 8)
            return;
        // Unlike in the add dialog, a refused key only beeps, with no warning.
        if (!isLetterKey(code)) {
            code = 0;
            QApplication::beep();
            return;
        }
        toCapital(code, text);
    });
    connect(Command1, &QPushButton::clicked, this, &frm_dmxg::Command1_Click);
}

void frm_dmxg::Command1_Click()
{
    const QString content = trimBlanks(txtCon->text());
    if (!contentPasses(content) || !identifierPasses(QStringLiteral("错误")))
        return;
    try {
        // The code is trimmed, but oldContent is passed unchanged so modifyCode can match stored
        // projects exactly as loaded.
        modifyCode(n1, trimBlanks(cod), content, trimBlanks(zmTxt->text()), oldContent);
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    finish(QStringLiteral("修改成功"));
}

} // namespace qolva::admin

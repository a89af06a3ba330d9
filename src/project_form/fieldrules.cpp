/*
 * Wires up the behaviour of the project window's boxes. installFieldRules makes a Rules over the
 * window, runs its page methods, and calls finish() last. Key, got-focus and length steps are
 * attached at once. Leave steps are gathered per box in leave and leaveOrder, and finish() turns
 * them into a single onLostFocus handler per box, so steps that different methods add to the same
 * box run in the order they were added. Many rules differ between the entry window and the edit
 * window, chosen by the entry flag. The three sum and copy helpers are declared outside the
 * anonymous namespace.
 */
#include "project_form/fieldrules.h"

#include "project_form/listcommands.h"

#include "app/regnumber.h"
#include "app/text.h"
#include "platform/ui/focusrules.h"
#include "platform/ui/keyrules.h"
#include "project_form/fieldinput.h"
#include "project_form/projectwindow.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <array>

namespace qolva::project_form {

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

class Rules {
public:
    // entry is read once from the window and picks between the entry-window and edit-window rules
    // throughout.
    explicit Rules(ProjectWindow &w) : w(w), entry(w.isEntry()) {}

    ProjectWindow &w;
    const bool entry;

    QLineEdit *box(const QString &name) const
    {
        QLineEdit *e = w.edit(name);
        // A missing box aborts through qFatal, so a renamed widget is caught while the rules are
        // installed, not at the first key press.
        if (!e)
            qFatal("field rule: no box %s", qPrintable(name));
        return e;
    }
    QLineEdit *box(const char *name) const { return box(QString::fromLatin1(name)); }
    // Funding boxes exist once per detail page, with a page suffix: fund("txtHeji", 1) looks up
    // "txtHeji_1".
    QLineEdit *fund(const char *name, int page) const
    {
        return box(QString::fromLatin1(name) + QLatin1Char('_') + QString::number(page));
    }

    static void keys(QLineEdit *b, std::function<void(int &)> step)
    {
        // The step sees only the key code, not its text, so steps added through keys can drop a
        // key but not change the character it inserts.
        ui::onKeyPress(b, [step](int &code, QString &) { step(code); });
    }
    static void numberKeys(QLineEdit *b)
    {
        keys(b, [](int &code) {
            FilterNumberKey(code);
            // a dropped key is looked up as 0
            RejectIllegalKey(code);
        });
    }
    static void illegalKeys(QLineEdit *b)
    {
        keys(b, [](int &code) { RejectIllegalKey(code); });
    }
    static void limit(QLineEdit *b, int n) { limitTyping(b, n); }
    static void gotFocus(QLineEdit *b, std::function<void()> f) { ui::onGotFocus(b, std::move(f)); }
    // Leave steps of a box run in the order they are added, as one rule.
    void lostFocus(QLineEdit *b, std::function<void()> f)
    {
        // leaveOrder keeps the order in which boxes first got a step, which the QHash alone does
        // not keep, so finish() installs handlers in a fixed order.
        if (!leave.contains(b))
            leaveOrder.push_back(b);
        leave[b].push_back(std::move(f));
    }
    void finish()
    {
        for (QLineEdit *b : leaveOrder) {
            // Each handler takes a copy of its step list. A lostFocus call made after finish() is
            // therefore never installed, so finish must run last.
            ui::onLostFocus(b, [steps = leave.value(b)] {
                for (const auto &f : steps)
                    f();
            });
        }
    }
    QHash<QLineEdit *, std::vector<std::function<void()>>> leave;
    std::vector<QLineEdit *> leaveOrder;
    static void clearZero(QLineEdit *b)
    {
        gotFocus(b, [b] { ClearZeroOnFocus(b); });
    }
    static void clearPartnerNote(QLineEdit *b)
    {
        // Like clearZero, but the box empties only while it still holds exactly this prompt text.
        gotFocus(b, [b] { ClearZeroOnFocus(b, QStringLiteral("填写合作形式")); });
    }
    void checkNumber(QLineEdit *b)
    {
        lostFocus(b, [b] { CheckNumberText(b); });
    }
    static void readOnlyGrey(QLineEdit *b)
    {
        b->setReadOnly(true);
        grey(b);
    }
    static void grey(QLineEdit *b)
    {
        // The grey base shows only with auto-fill on. grey alone leaves a box editable, as it does
        // for the page 1 total in the entry window.
        QPalette p = b->palette();
        p.setColor(QPalette::Base, QColor(224, 224, 224));
        b->setPalette(p);
        b->setAutoFillBackground(true);
    }

    void basicPage();
    void nameLists();
    void funding();
    void theoryPage();
    void appliedPage();
    void transferAmounts();
};

void Rules::basicPage()
{
    // The registration number: capitals and digits, checked on leaving.
    QLineEdit *t1 = box("Text1");
    if (!entry) {
        // Here the handler can rewrite both the code and the text the key inserts.
        ui::onKeyPress(t1, [](int &code, QString &text) {
            RejectIllegalKey(code);
            if (code == 0)
                return;
            // A lower-case letter becomes its capital by subtracting 32: 'a' (97) becomes 'A'
            // (65), and the inserted text follows.
            if (code >= 'a' && code <= 'z') {
                code -= 32;
                text = QChar(code);
            }
            static const QString allowed = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            // Codes up to 26, such as 8 and 13, pass. Above that, only ASCII digits and capitals
            // stay, so '-' (45) is dropped.
            if (code > 26 && !(code < 128 && allowed.contains(QChar(code))))
                code = 0;
        });
        lostFocus(t1, [t1] {
            if (!CheckRegistrationNumber(trimBlanks(t1->text()))) {
                t1->setFocus(Qt::OtherFocusReason);
                // after the box has finished losing the focus, which clears a selection
                QTimer::singleShot(0, t1, [t1] { t1->setSelection(0, int(t1->text().size())); });
            }
        });
    }

    QLineEdit *t3 = box("Text3");
    illegalKeys(t3);
    limit(t3, 100);
    std::vector<QLineEdit *> names;
    for (const char *n : {"txtChengguomingcheng", "txt2Chengguomingcheng", "txtKetilixiangmingcheng",
                          "txt2Ketilixiangmingcheng"})
        names.push_back(box(n));
    // setText bypasses the typing hook, so each copied name gets its own box's length rule applied
    // here.
    lostFocus(t3, [t3, names] {
        for (QLineEdit *to : names) {
            to->setText(t3->text());
            applyLengthRule(to);
        }
    });

    // Length rules of 100 and 20 characters. Like Text7, these boxes are then made read-only and
    // grey, and show the no-direct-entry note on focus.
    const std::pair<const char *, int> derived[] = {{"Text5", 100}, {"Text6", 20}};
    for (const auto &[n, len] : derived) {
        QLineEdit *b = box(n);
        illegalKeys(b);
        limit(b, len);
    }
    QLineEdit *t7 = box("Text7");
    const bool edit = !entry;
    // edit is true in the edit window, where FilterPhoneKey refuses Enter too.
    keys(t7, [edit](int &code) { FilterPhoneKey(code, edit); });
    limit(t7, 29);
    for (const char *n : {"Text5", "Text6", "Text7"}) {
        QLineEdit *b = box(n);
        readOnlyGrey(b);
        gotFocus(b, [] { WarnNoDirectEntry(); });
    }

    QLineEdit *t11 = box("Text11");
    // Only digits, backspace and Enter are kept, and only those go on to the illegal-character
    // check.
    keys(t11, [](int &code) {
        if ((code >= '0' && code <= '9') || code == 8 || code == 13)
            RejectIllegalKey(code);
        else
            code = 0;
    });
    limit(t11, 2);
    // The edit window adds a typing limit of 2 on top of the 2-character length rule.
    if (!entry)
        ui::setTypingLimit(t11, 2);

    // Number keys, a 20-character rule and the number check on leaving; the edit window also caps
    // typing at 9.
    for (const char *n : {"Text13", "Text14", "Text15", "Text16"}) {
        QLineEdit *b = box(n);
        numberKeys(b);
        limit(b, 20);
        checkNumber(b);
        if (!entry)
            ui::setTypingLimit(b, 9);
    }
    // Only a length rule, with no key filter.
    limit(box("text17"), 600);
}

// Names in the name lists are separated by "、" only; a zero in a unit's
// name is written as the circle "○".
const QStringList &unitNameSeparators()
{
    // The characters refused between unit names. This list holds the plain space, the ASCII comma
    // and ";", which the person list does not.
    static const QStringList list = {S(" "), S(","), S("'"), S("‘"), S("“"), S("”"), S("，"),
                                     S("/"), S("\\"), S("。"), S("."), S(";"), S("；")};
    return list;
}

const QStringList &personNameSeparators()
{
    // "; " is two characters, so RefuseSeparatorKey refuses it only when a key's text is exactly
    // that pair, while WarnSeparators finds it anywhere in the text.
    static const QStringList list = {S("; "), S("；"), S("'"), S("‘"), S("“"), S("”"),
                                     S("，"), S("/"), S("\\"), S("。"), S(".")};
    return list;
}

QString separatorMessage(const QString &entry, bool bang)
{
    // bang adds a full-width exclamation mark; callers pass true for the edit window.
    return S("你的输入中有“") + entry + S("”存在，请确定名称之间用中文顿号隔开") + (bang ? S("！") : QString());
}

void RefuseSeparatorKey(int &code, const QString &typed, const QStringList &separators, bool bang)
{
    // A key that is already dropped, or one with no text, is not checked.
    if (code == 0 || typed.isEmpty())
        return;
    // Matching is exact. The first entry equal to the typed text drops the key and shows one
    // message, with its own wording for the space.
    for (const QString &entry : separators) {
        if (entry == typed) {
            code = 0;
            ui::info(entry == S(" ") ? S("你的输入中有“空格”存在，请确定名称之间用中文顿号隔开") + (bang ? S("！") : QString())
                                     : separatorMessage(entry, bang));
            return;
        }
    }
}

bool askCircle(const QString &c)
{
    // Yes is the default button, and the result is true only when Yes is chosen.
    return ui::msgBox(S("你输入了系统需要对话的字符 (") + c + S(")，是否需要处理成标准的圆圈‘○’？"), ui::kInfoTitle,
                      ui::Icon::None, ui::Buttons::YesNo, ui::Answer::Yes)
           == ui::Answer::Yes;
}

const QString kCircle = QStringLiteral("○");

void CircleKey(int &code, QString &text)
{
    if (code == 0)
        return;
    // "0" and the Chinese zero ask first; "O", "o" and "〇" are replaced without asking. Both the
    // code and the text become the circle.
    if (text == S("0") || text == S("零")) {
        if (askCircle(text)) {
            text = kCircle;
            code = ui::keyCodeOf(kCircle.at(0));
        }
    } else if (text == S("O") || text == S("o") || text == S("〇")) {
        text = kCircle;
        code = ui::keyCodeOf(kCircle.at(0));
    }
}

void WarnSeparators(QLineEdit *box, const QStringList &separators, bool bang)
{
    const QString t = trimBlanks(box->text());
    // Nothing in the box changes, and each separator found gives its own note, so text holding
    // both "," and "/" shows two.
    for (const QString &entry : separators) {
        if (t.contains(entry))
            ui::info(separatorMessage(entry, bang));
    }
}

void CircleText(QLineEdit *box)
{
    QString t = box->text();
    // Only trailing ASCII spaces are cut before the scan. "A0o  " asks once, for the "0", and
    // becomes "A○○" on Yes or "A0○" on No. An all-space text returns without a rewrite.
    int n = int(t.size());
    while (n > 0 && t.at(n - 1) == QLatin1Char(' '))
        --n;
    if (n == 0)
        return;
    t.truncate(n);
    for (int i = 0; i < n; ++i) {
        const QString c = t.mid(i, 1);
        if (c == S("O") || c == S("o") || c == S("〇"))
            t[i] = kCircle.at(0);
        else if ((c == S("0") || c == S("零")) && askCircle(c))
            t[i] = kCircle.at(0);
    }
    box->setText(t);
    applyLengthRule(box);
}

void Rules::nameLists()
{
    const bool bang = !entry;
    QLineEdit *t4 = box("Text4"), *t9 = box("Text9"), *t10 = box("Text10");
    limit(t4, 100);
    // The two windows order these steps differently. The edit window checks illegal characters
    // first and stops on a dropped key; the entry window drops Enter first.
    ui::onKeyPress(t4, [bang](int &code, QString &text) {
        if (bang) {
            RejectIllegalKey(code);
            if (code == 0)
                return;
            if (code == 13)
                code = 0;
        } else {
            if (code == 13)
                code = 0;
            RejectIllegalKey(code);
        }
        // Separators are refused only after those checks, and then a zero-like key may become the
        // circle.
        RefuseSeparatorKey(code, text, unitNameSeparators(), bang);
        CircleKey(code, text);
    });
    if (entry) {
        QLineEdit *copy = box("Text2");
        // Text9 gets the text of Text2, not of Text4; the separator note and the circles then
        // apply to Text4.
        lostFocus(t4, [t4, t9, copy] {
            t9->setText(copy->text());
            WarnSeparators(t4, unitNameSeparators(), false);
            CircleText(t4);
        });
    } else {
        // The unit names of the page of the project's type.
        lostFocus(t4, [win = &w] {
            // FillUnitNames gets page 1 when Combo4 shows the applied type, and page 0 otherwise.
            FillUnitNames(*win, win->Combo4->currentText() == S("应用技术") ? 1 : 0);
        });
    }

    for (QLineEdit *b : {t9, t10})
        readOnlyGrey(b);
    if (entry) {
        ui::onKeyPress(t9, [](int &code, QString &text) {
            RejectIllegalKey(code, ui::kInfoTitle);
            if (code == 13)
                code = 0;
            RefuseSeparatorKey(code, text, unitNameSeparators(), false);
            CircleKey(code, text);
        });
        lostFocus(t9, [t9] {
            WarnSeparators(t9, unitNameSeparators(), false);
            CircleText(t9);
        });
    } else {
        // In the edit window, Text9 keeps only the circle steps.
        ui::onKeyPress(t9, [](int &code, QString &text) { CircleKey(code, text); });
        lostFocus(t9, [t9] { CircleText(t9); });
    }
    gotFocus(t9, [] { WarnNoDirectEntry(); });

    ui::onKeyPress(t10, [bang](int &code, QString &text) {
        RejectIllegalKey(code);
        if (code == 13)
            code = 0;
        RefuseSeparatorKey(code, text, personNameSeparators(), bang);
    });
    if (entry)
        gotFocus(t10, [] { WarnNoDirectEntry(); });
    else
        gotFocus(t10, [] { WarnNoDirectEntry(QString(), ui::Icon::None); });
    // Separators are warned about and a leading or trailing "、" is reported, but the text is kept
    // as it stands.
    lostFocus(t10, [t10, bang] {
        WarnSeparators(t10, personNameSeparators(), bang);
        // The text comes from the person list and cannot be corrected here,
        // so the focus goes on to where the user moved it.
        const QString t = trimBlanks(t10->text());
        if (t.startsWith(S("、")) || t.endsWith(S("、")))
            ui::info(S("分隔符不允许出现在名称开头或者结尾") + (bang ? S("！") : QString()));
    });
    if (!entry) {
        t9->setToolTip(S("不支持直接录入，请从基本情况2中录入。"));
        t10->setToolTip(S("不支持直接录入，请从基本情况2中录入。"));
    }
}

void Rules::funding()
{
    QLineEdit *t12 = box("Text12");
    readOnlyGrey(t12);
    if (entry) {
        keys(t12, [](int &code) { FilterDigitDashKey(code); });
        gotFocus(t12, [] { WarnNoDirectEntry(QString(), ui::Icon::None); });
    } else {
        numberKeys(t12);
        gotFocus(t12, [] { WarnNoDirectEntry(); });
        t12->setToolTip(S("不支持直接录入，请从基本情况2中录入。"));
    }
    limit(t12, 20);
    QLineEdit *total0 = fund("txtZongji", 0), *total1 = fund("txtZongji", 1);
    // The totals of both pages are set before Text12 is checked, so they follow Text12 even when
    // the number check fails.
    lostFocus(t12, [t12, total0, total1] {
        total0->setText(t12->text());
        total1->setText(t12->text());
        CheckNumberText(t12);
    });

    // Check is the number check, Local sums the three local amounts into txtHeji, Total sums the
    // page into txtZongji, and Copy writes that total into Text12.
    enum Step { Check, Local, Total, Copy };
    for (int page = 0; page < 2; ++page) {
        QLineEdit *total = fund("txtZongji", page);
        // Page 0's total is always read-only. Page 1's total is read-only only in the edit window,
        // though it is grey in both.
        if (page == 0 || !entry)
            total->setReadOnly(true);
        grey(total);
        readOnlyGrey(fund("txtHeji", page));
        if (page == 1 && !entry)
            fund("txtHeji", page)->setToolTip(QString());

        // Order matters. Local must run before Total so a changed local amount reaches the grand
        // total, and Copy must run after Total so Text12 gets the new sum. Where Check stands only
        // changes when its message shows relative to the sums.
        const std::pair<const char *, std::vector<Step>> boxes[] = {
            {"txtZongji", {}},
            {"txtGuojiatouru", {Total, Copy, Check}},
            {"txtBumentouru", entry ? std::vector<Step>{Total, Copy, Check} : std::vector<Step>{Total, Check, Copy}},
            {"txtHeji", {Total, Copy, Check}},
            {"txtShengjitouru", {Check, Local, Total, Copy}},
            {"txtDijitouru", {Local, Total, Copy, Check}},
            {"txtXianjitouru",
             entry ? std::vector<Step>{Local, Total, Copy, Check} : std::vector<Step>{Check, Local, Total, Copy}},
            {"txtJijintouru", {Total, Copy, Check}},
            {"txtZiyouzijin", {Total, Copy, Check}},
            {"txtYinhangdaikuan", {Total, Copy, Check}},
            {"txtGuowaizijin", {Total, Copy, Check}},
            {"txtQitazijin", {Total, Copy, Check}},
        };
        for (const auto &[name, steps] : boxes) {
            QLineEdit *b = fund(name, page);
            numberKeys(b);
            clearZero(b);
            // txtZongji gets the key and zero steps but no leave steps.
            if (steps.empty())
                continue;
            // The three boxes that one leave can change: the local sum, the page total and Text12.
            const std::array<QLineEdit *, 3> totals{fund("txtHeji", page), fund("txtZongji", page), t12};
            lostFocus(b, [win = &w, b, page, steps = steps, totals] {
                // Their texts are saved first, so only a total that this leave changed is
                // reported.
                std::array<QString, 3> before;
                for (size_t k = 0; k < totals.size(); ++k)
                    before[k] = totals[k]->text();
                for (Step s : steps) {
                    switch (s) {
                    case Check: CheckNumberText(b); break;
                    case Local: SumLocalFunding(*win, page); break;
                    case Total: SumFunding(*win, page); break;
                    case Copy: CopyTotalToText12(*win, page); break;
                    }
                }
                // A total that this leave made too long is reported once,
                // here, unless the box's own check has just said so.
                if (b->isReadOnly() || TooLongNumber(b->text()))
                    return;
                // A sum of two 999999999 amounts is 10 characters and passes; a changed total over
                // 12 characters gives one note, even when both the page total and Text12 changed.
                for (size_t k = 0; k < totals.size(); ++k)
                    if (totals[k]->text() != before[k] && TooLongNumber(totals[k]->text())) {
                        ui::info(kNumberTooLongText);
                        return;
                    }
            });
        }
    }
}

// design = accepted + granted - invention - utility, written into the design box.
void deriveDesignCount(QLineEdit *accepted, QLineEdit *granted, QLineEdit *invention, QLineEdit *utility,
                       QLineEdit *design)
{
    // Accepted 5, granted 3, invention 2 and utility 4 give 2. A result can be negative, such as
    // -1, and an empty box counts as 0.
    const double v = LeadingNumber(accepted->text()) + LeadingNumber(granted->text())
                     - LeadingNumber(invention->text()) - LeadingNumber(utility->text());
    design->setText(NumberToText(v));
    applyLengthRule(design);
}

void Rules::theoryPage()
{
    const std::pair<const char *, int> texts[] = {
        {"txtKetilixiangmingcheng", 100}, {"txtLixiangbianhao", 20}, {"txtKetilaiyuan3", 50},
        {"txtChengguotixianxingshi2", 50}, {"txtPingjiadanwei", 100}, {"txtPingjiabaogaobianhao", 20},
        {"txtZhongtufenlei1", 20}, {"txtDiyiwanchengdanweimingcheng", 100}, {"txtZuzhijigoudaima", 10},
        {"txtChuanzhen", 20}, {"txtChengguozhuanranglianxiren", 20},
        {"txtChengguozhuanrangyouxiang", 20},
    };
    for (const auto &[n, len] : texts)
        limit(box(n), len);
    if (entry) {
        // the edit window takes these whole
        limit(box("txtWangzhi"), 50);
        limit(box("txtDianziyouxiang"), 20);
        limit(box("txtDanweishuxing4"), 20);
    }
    // Read-only but not grey, and with no note on focus.
    box("txtDiyiwanchengdanweimingcheng")->setReadOnly(true);
    clearPartnerNote(box("txtYanjiuxingshi2"));
    if (!entry) {
        box("txtKetilaiyuan3")->setToolTip(S("凡不属于上述分类的科技项目均列入本栏,并请写明具体课题来源"));
        box("txtChengguotixianxingshi2")->setToolTip(S("请写明具体体现形式"));
    }

    QLineEdit *accepted = box("txtGuanjianci1"), *granted = box("txtGuanjianci2");
    QLineEdit *invention = box("txtZhongtufenlei2"), *utility = box("txtSuozaishengshi");
    QLineEdit *design = box("txtTongxundizhi");
    for (const char *n : {"txtGuanjianci1", "txtGuanjianci2", "txtZhongtufenlei2", "txtSuozaishengshi",
                          "txtTongxundizhi", "txtGuanjianci3", "txtYouzhengbianma"}) {
        QLineEdit *b = box(n);
        numberKeys(b);
        // txtYouzhengbianma gets 6 characters, the rest 3.
        limit(b, b == box("txtYouzhengbianma") ? 6 : 3);
        clearZero(b);
        checkNumber(b);
    }
    // These steps are added after the number checks above, so a box is checked before the design
    // count is derived. The design box has no derivation of its own.
    for (QLineEdit *b : {accepted, granted, invention, utility})
        lostFocus(b, [=] { deriveDesignCount(accepted, granted, invention, utility, design); });
}

void Rules::appliedPage()
{
    QLineEdit *accepted = box("txt2Yishoulizhuanlishu"), *granted = box("txt2Yishouquanzhuanlishu");
    QLineEdit *invention = box("txtzhuanlishenqinghao"), *utility = box("txt2Suozaishengshi");
    QLineEdit *design = box("txt2Tongxundizhi");
    // The same design-count derivation as the theory page, over the applied page's boxes.
    auto derive = [=] { deriveDesignCount(accepted, granted, invention, utility, design); };

    for (QLineEdit *b : {accepted, granted, invention, utility, box("txtzhuanlimingcheng"), box("txt2Youzhengbianma")}) {
        numberKeys(b);
        limit(b, 3);
    }
    // Only the entry window gives the design box number keys and a length rule.
    if (entry) {
        numberKeys(design);
        limit(design, 3);
    }
    clearZero(accepted);
    clearZero(granted);
    // The number check on accepted is added before its derive step, so in the edit window it runs
    // first.
    if (!entry)
        checkNumber(accepted);
    lostFocus(accepted, derive);
    checkNumber(granted);
    lostFocus(granted, derive);
    lostFocus(invention, derive);
    // Leaving utility derives the count only in the edit window.
    if (!entry)
        lostFocus(utility, derive);

    if (entry) {
        limit(box("txt2Wangzhi"), 2);
        limit(box("txt2Dianziyouxiang"), 20);
        limit(box("txt2Zhongtufenlei2"), 20);
        limit(box("txt2Zhongtufenlei1"), 20);
        limit(box("txt2Danweishuxing4"), 20);
    } else {
        box("txt2Zhongtufenlei2")->setToolTip(S("请填写成果转让联系人"));
    }
    const std::pair<const char *, int> texts[] = {
        {"txt2Chengguotixianxingshi2", 50}, {"txt2Yanjiuxingshi2", 50}, {"txt2Ketilaiyuan3", 50},
        {"txt2Ketilixiangmingcheng", 100}, {"txt2Lixiangbianhao", 20}, {"txt2Pingjiabaogaobianhao", 20},
        {"txt2Pingjiadanwei", 100}, {"txt2Chengguozhuanrangdianhua", 20}, {"txt2Guanjianci1", 20},
        {"txt2Guanjianci2", 20}, {"txt2Guanjianci3", 20}, {"txt2Chuanzhen", 20},
        {"txt2Zuzhijigoudaima", 10}, {"txt2Chengguozhuanranglianxiren", 20}, {"txt2Chengguozhuanrangyouxiang", 20},
    };
    for (const auto &[n, len] : texts)
        limit(box(n), len);
    clearPartnerNote(box("txt2Yanjiuxingshi2"));
}

void Rules::transferAmounts()
{
    const char *self[] = {"txt2Zongshouru", "txt2Chunlirun", "txt2Shijiaoshuijin", "txt2Chukouchuanghui",
                          "txt2Jieyuezijin"};
    const char *others[] = {"txt2Hezuozhuanhuaxiaoyi", "txt2Jishurugugujiazhejia", "txt2Jishuzhuanrangyuxukeshouru",
                            "txt2Zhishichanquanjishuzhuanrangshouru", "txt2Yizhuanrangdanweishu"};
    for (const char *n : self) {
        QLineEdit *b = box(n);
        numberKeys(b);
        // A typing limit of 5 and no length rule; the number check is added at the end.
        ui::setTypingLimit(b, 5);
    }
    for (const char *n : others) {
        QLineEdit *b = box(n);
        // The others take number keys only in the entry window; the edit window refuses just
        // illegal characters.
        if (entry)
            numberKeys(b);
        else
            illegalKeys(b);
        ui::setTypingLimit(b, 5);
    }
    QLineEdit *units = box("txt2Yizhuanrangdanweishu");
    // Set to 2 after the loop above gave it 5, and also given a 2-character length rule.
    ui::setTypingLimit(units, 2);
    limit(units, 2);
    // Both arrays hold five names, which the fixed bound of 5 relies on.
    for (const char *const *group : {self, others})
        for (int i = 0; i < 5; ++i) {
            QLineEdit *b = box(group[i]);
            clearZero(b);
            checkNumber(b);
        }
}

} // namespace

void SumLocalFunding(ProjectWindow &w, int page)
{
    auto at = [&](const char *n) { return w.edit(QString::fromLatin1(n) + QLatin1Char('_') + QString::number(page)); };
    // LeadingNumber makes empty or non-numeric text count as 0: "10", "" and "2.5" put "12.5" in
    // txtHeji.
    double sum = LeadingNumber(at("txtShengjitouru")->text());
    sum += LeadingNumber(at("txtDijitouru")->text());
    sum += LeadingNumber(at("txtXianjitouru")->text());
    at("txtHeji")->setText(NumberToText(sum));
}

void SumFunding(ProjectWindow &w, int page)
{
    auto at = [&](const char *n) { return w.edit(QString::fromLatin1(n) + QLatin1Char('_') + QString::number(page)); };
    double sum = 0;
    // txtHeji is one of the eight boxes, so SumLocalFunding must run first for a local change to
    // reach the total.
    for (const char *n : {"txtGuojiatouru", "txtBumentouru", "txtHeji", "txtJijintouru", "txtZiyouzijin",
                          "txtYinhangdaikuan", "txtGuowaizijin", "txtQitazijin"})
        sum += LeadingNumber(at(n)->text());
    at("txtZongji")->setText(NumberToText(sum));
}

void CopyTotalToText12(ProjectWindow &w, int page)
{
    // setText bypasses the typing hook, so Text12's 20-character rule is applied explicitly.
    w.Text12->setText(w.edit(QStringLiteral("txtZongji_") + QString::number(page))->text());
    applyLengthRule(w.Text12);
}

void installFieldRules(ProjectWindow &w)
{
    // The handlers capture the window and its boxes, not r, so r may go out of scope once finish()
    // has run.
    Rules r(w);
    r.basicPage();
    r.nameLists();
    r.funding();
    r.theoryPage();
    r.appliedPage();
    r.transferAmounts();
    r.finish();
}

} // namespace qolva::project_form

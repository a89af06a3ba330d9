#include "project_form/listdialogs.h"

#include "app/globals.h"
#include "app/inputcheck.h"
#include "app/mainwindowlink.h"
#include "app/text.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <iconv.h>

#include <optional>

namespace qolva::project_form {

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

const QString kFillAll = QStringLiteral("信息未填写，请补充完整！");

// ---- key rules ------------------------------------------------------------

// What a key rule makes of one typed character: the text to put in its place
// (the character itself to keep it), or nothing to drop it. Enter arrives as
// '\r', Backspace as '\b'.
using KeyRule = std::function<std::optional<QString>(QChar)>;

// Runs a key rule on the characters typed into a box: key presses and text
// committed by an input method. Keys without text (arrows, Delete) pass.
class KeyFilter : public QObject {
public:
    KeyFilter(QLineEdit *box, KeyRule rule) : QObject(box), m_box(box), m_rule(std::move(rule))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            QChar c;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                c = QLatin1Char('\r');
            else if (k->key() == Qt::Key_Backspace)
                c = QLatin1Char('\b');
            else if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
                return false;   // moves the focus, as in every window; never typed
            else if (k->text().size() == 1)
                c = k->text().at(0);
            else
                return false;
            const std::optional<QString> out = m_rule(c);
            if (!out)
                return true;
            if (*out == QString(c))
                return false;
            m_box->insert(*out);
            return true;
        }
        if (e->type() == QEvent::InputMethod) {
            auto *im = static_cast<QInputMethodEvent *>(e);
            const QString typed = im->commitString();
            if (typed.isEmpty())
                return false;
            QString kept;
            for (QChar c : typed) {
                if (const std::optional<QString> out = m_rule(c))
                    kept += *out;
            }
            if (kept != typed)
                im->setCommitString(kept, im->replacementStart(), im->replacementLength());
        }
        return false;
    }

private:
    QLineEdit *m_box;
    KeyRule m_rule;
};

bool isForbidden(QChar c)
{
    return gIllCha.findChar(keyCodeText(c)) != -1;
}

// Keeps digits, ".", Backspace and Enter; drops every other key silently.
std::optional<QString> numberKey(QChar c)
{
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('\b') ||
        c == QLatin1Char('\r'))
        return QString(c);
    return std::nullopt;
}

std::optional<QString> phoneKey(QChar c)
{
    const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                         c == QLatin1Char('\b') || c == QLatin1Char('\r');
    if (!allowed) {
        ui::warn(S("联系电话只允许输入数字或者“-”！"));
        return std::nullopt;
    }
    if (isForbidden(c)) {
        ui::warn(kIllegalCharText);
        return std::nullopt;
    }
    return QString(c);
}

// The unit name: the keys of a name list, with the circle for zero.
std::optional<QString> unitNameKey(QChar c)
{
    if (isForbidden(c)) {
        ui::warn(kIllegalCharText, kIllegalCharTitle);
        return std::nullopt;
    }
    if (c == QLatin1Char('\r'))
        return std::nullopt;
    static const QString separators = S(" ,'‘“”，/\\。.;；");
    if (separators.contains(c)) {
        if (c == QLatin1Char(' '))
            ui::info(S("你的输入中有“空格”存在，请确定名称之间用中文顿号隔开！"));
        else
            ui::info(S("你的输入中有“") + c + S("”存在，请确定名称之间用中文顿号隔开！"));
        return std::nullopt;
    }
    const QString circle = S("○");
    if (c == QLatin1Char('0') || c == S("零").at(0)) {
        const bool yes = ui::msgBox(S("你输入了系统需要对话的字符 (") + c + S(")，是否需要处理成标准的圆圈‘○’？"),
                                    ui::kInfoTitle, ui::Icon::None, ui::Buttons::YesNo,
                                    ui::Answer::Yes) == ui::Answer::Yes;
        return yes ? circle : QString(c);
    }
    if (c == QLatin1Char('O') || c == QLatin1Char('o') || c == S("〇").at(0))
        return circle;
    return QString(c);
}

// ---- length rule ----------------------------------------------------------

QString limitMessage(int n) { return S("最大输入") + QString::number(n) + S("个字符 "); }

void limitLength(QLineEdit *box, int n, std::function<void()> after = {})
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box, n, after] {
        const QString t = trimBlanks(box->text());
        if (t.size() > n) {
            ui::info(limitMessage(n));
            box->setText(t.left(n));
            return;
        }
        if (after)
            after();
    });
}

void limitLength(QPlainTextEdit *box, int n)
{
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, n] {
        const QString t = trimBlanks(box->toPlainText());
        if (t.size() > n) {
            ui::info(limitMessage(n));
            box->setPlainText(t.left(n));
        }
    });
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QComboBox *choiceList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    ui::setItems(c, items);
    return c;
}

// The first entry of equal text becomes the choice; none when there is none.
void chooseExact(QComboBox *box, const QString &text) { box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive)); }

QString missing(std::initializer_list<std::pair<QString, const char *>> checks)
{
    QString out;
    for (const auto &[value, label] : checks) {
        if (value.isEmpty())
            out += S(label);
    }
    return out;
}

QString rowAt(const QStringList &row, int i) { return i < row.size() ? row.at(i) : QString(); }

} // namespace

QString keyCodeText(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return QString::number(u);
    const QByteArray utf8 = QString(c).toUtf8();
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == iconv_t(-1))
        return QString::number(u);
    char in[8] = {};
    char out[8] = {};
    memcpy(in, utf8.constData(), size_t(utf8.size()));
    char *ip = in;
    char *op = out;
    size_t il = size_t(utf8.size());
    size_t ol = sizeof out;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    const auto n = sizeof out - ol;
    if (r == size_t(-1) || n == 0)
        return QString::number(u);
    if (n == 1)
        return QString::number(uchar(out[0]));
    return QString::number(qint16(quint16((uchar(out[0]) << 8) | uchar(out[1]))));
}

// ---- ListDialog -----------------------------------------------------------

ListDialog::ListDialog(QStringList &answer, const QString &caption, QWidget *parent)
    : QDialog(parent), m_answer(answer)
{
    setWindowTitle(caption);
    ui::openCentred(this, parent);
    setModal(true);
    m_answer.clear();
    auto *v = new QVBoxLayout(this);
    m_form = new QFormLayout;
    // The boxes widen with the dialog.
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    v->addLayout(m_form);
}

void ListDialog::addRow(const QString &label, QWidget *field)
{
    // Wide enough for a typical name or address at the font in use.
    if (qobject_cast<QLineEdit *>(field) || qobject_cast<QPlainTextEdit *>(field))
        field->setMinimumWidth(ui::textWidth(field, {QString(24, QChar(0x6C49))}));
    auto *l = new QLabel(label, this);
    l->setObjectName(QStringLiteral("Label60_%1").arg(m_form->rowCount()));
    m_form->addRow(l, field);
}

void ListDialog::addButtons()
{
    btnok = new QPushButton(S("确  定"), this);
    btnok->setObjectName(QStringLiteral("btnok"));
    btncancel = new QPushButton(S("取  消"), this);
    btncancel->setObjectName(QStringLiteral("btncancel"));
    // Neither is pressed by Enter or Esc.
    for (QPushButton *b : {btnok, btncancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(btnok, &QPushButton::clicked, this, &ListDialog::btnok_Click);
    connect(btncancel, &QPushButton::clicked, this, &ListDialog::btncancel_Click);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(btnok);
    h->addWidget(btncancel);
    static_cast<QVBoxLayout *>(layout())->addLayout(h);
}

void ListDialog::keyPressEvent(QKeyEvent *e)
{
    // Esc presses neither button: the dialog stays with what was typed.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool ListDialog::run()
{
    // The hook, or code run meanwhile, may take the dialog's window, and the
    // dialog with it.
    if (!ui::runModal(this, ui::hookedRun(this, testHook)))
        return false;
    if (isVisible())
        close();
    return true;
}

void ListDialog::btnok_Click()
{
    const QString labels = missingLabels();
    if (!labels.isEmpty()) {
        ui::info(labels + kFillAll);
        return;
    }
    m_answer = fields();
    accept();
}

void ListDialog::btncancel_Click()
{
    m_answer.clear();
    reject();
}

// ---- unit -----------------------------------------------------------------

frmzwanchengdanweiqingkuang::frmzwanchengdanweiqingkuang(const QString &caption, QWidget *parent)
    : ListDialog(gUnitRow, caption, parent)
{
    setObjectName(QStringLiteral("frmzwanchengdanweiqingkuang"));
    txt1 = lineEdit(this, "txt1");
    txt2 = lineEdit(this, "txt2");
    txt3 = lineEdit(this, "txt3");
    txt4 = lineEdit(this, "txt4");
    txt5 = lineEdit(this, "txt5");
    addRow(S("完成单位名称"), txt1);
    addRow(S("通讯地址"), txt2);
    addRow(S("邮政编码"), txt3);
    addRow(S("联系人"), txt4);
    addRow(S("联系电话"), txt5);
    addButtons();

    new KeyFilter(txt1, unitNameKey);
    new KeyFilter(txt3, numberKey);
    new KeyFilter(txt5, phoneKey);
    QLineEdit *name = txt1;
    limitLength(txt1, 50, [name] {
        // A name may not begin with a line break.
        if (name->text().startsWith(QLatin1Char('\r')))
            ui::warn(kIllegalCharText, kIllegalCharTitle);
        if (name->text().startsWith(QLatin1Char('\n')))
            ui::warn(kIllegalCharText, kIllegalCharTitle);
    });
    limitLength(txt2, 50);
    limitLength(txt3, 6);
    limitLength(txt4, 20);
    limitLength(txt5, 20);
}

void frmzwanchengdanweiqingkuang::prefill(const QStringList &row)
{
    QLineEdit *boxes[5] = {txt1, txt2, txt3, txt4, txt5};
    for (int i = 0; i < 5; ++i)
        boxes[i]->setText(rowAt(row, i));
}

QString frmzwanchengdanweiqingkuang::SelectID(const QString &) const { return {}; }

QStringList frmzwanchengdanweiqingkuang::fields() const
{
    return {txt1->text(), txt2->text(), txt3->text(), txt4->text(), txt5->text()};
}

QString frmzwanchengdanweiqingkuang::missingLabels() const
{
    return missing({{txt1->text(), "“完成单位名称” "},
                    {txt2->text(), "“通讯地址” "},
                    {txt3->text(), "“邮政编码” "},
                    {txt4->text(), "“联系人” "},
                    {txt5->text(), "“联系电话” "}});
}

// ---- person ---------------------------------------------------------------

frmzwanchengrenqingkuang::frmzwanchengrenqingkuang(const QString &caption, QWidget *parent)
    : ListDialog(gPersonRow, caption, parent)
{
    setObjectName(QStringLiteral("frmzwanchengrenqingkuang"));
    txt1 = lineEdit(this, "txt1");
    cbo1 = choiceList(this, "cbo1", {S("男"), S("女")});
    dtp1 = new QDateEdit(this);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setDisplayFormat(QStringLiteral("yyyy.MM"));
    dtp1->setDateRange(QDate(1900, 1, 1), QDate(1999, 12, 31));
    dtp1->setDate(QDate(1999, 12, 31));
    m_storedBirth = dateText(dtp1->date());
    connect(dtp1, &QDateEdit::dateChanged, this, [this] { m_birthPicked = true; });
    cbo3 = choiceList(this, "cbo3",
                      {S("两院院士"), S("中科院院士"), S("工程院院士"), S("正高"), S("副高"), S("中级"), S("初级"), S("其他")});
    cbo4 = choiceList(this, "cbo4", {S("博士研究生"), S("硕士研究生"), S("本科"), S("大专"), S("中专"), S("其他")});
    cbo2 = choiceList(this, "cbo2", {S("是"), S("否")});
    txt2 = lineEdit(this, "txt2");
    txt3 = new QPlainTextEdit(this);
    txt3->setObjectName(QStringLiteral("txt3"));
    txt3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt3->setTabChangesFocus(true);   // Tab moves on, as in every other box
    addRow(S("姓名"), txt1);
    addRow(S("性别"), cbo1);
    addRow(S("出生年份"), dtp1);
    addRow(S("技术职称"), cbo3);
    addRow(S("文化程度"), cbo4);
    addRow(S("是否留学回国"), cbo2);
    addRow(S("工作单位"), txt2);
    addRow(S("对成果创造性贡献"), txt3);
    addButtons();
    limitLength(txt1, 20);
    limitLength(txt2, 50);
    limitLength(txt3, 400);
}

void frmzwanchengrenqingkuang::prefill(const QStringList &row)
{
    txt1->setText(rowAt(row, 0));
    chooseExact(cbo1, rowAt(row, 1));
    // The row's birth date is handed back as it stands until the user picks
    // another, also a text the picker cannot show (the picker then keeps its
    // starting date).
    m_storedBirth = rowAt(row, 2);
    m_birthPicked = false;
    const QDate d = QDate::fromString(m_storedBirth, QStringLiteral("yyyy.MM.dd"));
    const QSignalBlocker quiet(dtp1);
    if (d.isValid())
        dtp1->setDate(d);
    chooseExact(cbo3, rowAt(row, 3));
    chooseExact(cbo4, rowAt(row, 4));
    chooseExact(cbo2, rowAt(row, 5));
    txt2->setText(rowAt(row, 6));
    txt3->setPlainText(rowAt(row, 7));
}

QString frmzwanchengrenqingkuang::birthText() const
{
    return m_birthPicked ? dateText(dtp1->date()) : m_storedBirth;
}

QStringList frmzwanchengrenqingkuang::fields() const
{
    return {txt1->text(),       cbo1->currentText(), birthText(),   cbo3->currentText(),
            cbo4->currentText(), cbo2->currentText(), txt2->text(), txt3->toPlainText()};
}

QString frmzwanchengrenqingkuang::missingLabels() const
{
    return missing({{cbo1->currentText(), "“性别” "},
                    {cbo2->currentText(), "“是否留学回国” "},
                    {cbo3->currentText(), "“技术职称” "},
                    {cbo4->currentText(), "“文化程度” "},
                    {txt1->text(), "“姓名” "},
                    {txt2->text(), "“工作单位” "},
                    {txt3->toPlainText(), "“对成果创造性贡献” "},
                    {birthText(), "“出生年份” "}});
}

// ---- intellectual property --------------------------------------------------

frmzzhishichanquan::frmzzhishichanquan(const QString &caption, QWidget *parent)
    : ListDialog(gIprRow, caption, parent)
{
    setObjectName(QStringLiteral("frmzzhishichanquan"));
    cbo1 = choiceList(this, "cbo1", {S("已受理"), S("已授权")});
    cbo2 = choiceList(this, "cbo2", {S("发明专利"), S("实用新型专利"), S("外观设计专利"), S("软件著作权登记"), S("其他")});
    txt1 = lineEdit(this, "txt1");
    txt2 = lineEdit(this, "txt2");
    addRow(S("知识产权状况"), cbo1);
    addRow(S("知识产权类型"), cbo2);
    addRow(S("专利/软件登记号"), txt1);
    addRow(S("专利/软件登记名称"), txt2);
    addButtons();
    limitLength(txt1, 20);
    limitLength(txt2, 100);
}

void frmzzhishichanquan::prefill(const QStringList &row)
{
    chooseExact(cbo1, rowAt(row, 0));
    chooseExact(cbo2, rowAt(row, 1));
    txt1->setText(rowAt(row, 2));
    txt2->setText(rowAt(row, 3));
}

QStringList frmzzhishichanquan::fields() const
{
    return {cbo1->currentText(), cbo2->currentText(), txt1->text(), txt2->text()};
}

QString frmzzhishichanquan::missingLabels() const
{
    return missing({{cbo1->currentText(), "“知识产权状况” "},
                    {cbo2->currentText(), "“知识产权类型” "},
                    {txt1->text(), "“专利/软件登记号” "},
                    {txt2->text(), "“专利/软件登记名称” "}});
}

} // namespace qolva::project_form

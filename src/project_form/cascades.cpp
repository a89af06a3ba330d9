#include "project_form/cascades.h"

#include "platform/ui/choicelist.h"
#include "platform/ui/twips.h"
#include "project_form/projectwindow.h"
#include "project_form/vocabularies.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace qolva::project_form {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Name prefixes of a page's lists and boxes.
QString cbo(int page) { return page == 1 ? QStringLiteral("cbo") : QStringLiteral("cbo2"); }
QString txt(int page) { return page == 1 ? QStringLiteral("txt") : QStringLiteral("txt2"); }

QWidget *line(const ProjectWindow &w, int index) { return w.control(QStringLiteral("Line66_%1").arg(index)); }

void setWidthTwips(ProjectWindow &w, QWidget *c, int twips) { c->setFixedWidth(ui::twipsX(twips, &w)); }

// Shows or hides a free-text box or a list, enabling it while it is shown.
void reveal(QWidget *c, bool shown)
{
    c->setEnabled(shown);
    c->setVisible(shown);
}

// The entry window moves the focus into a box that a choice has revealed,
// never into one on a page that is not shown.
void focusInEntry(ProjectWindow &w, QWidget *c)
{
    if (w.isEntry() && !w.IsLoading && c->isVisible())
        c->setFocus(Qt::OtherFocusReason);
}

// The topic-source row: one separator stands after the first-level list while
// anything is shown beside it, a second between the programme list and the
// free-text box while both are shown.
void placeTopicSeparators(ProjectWindow &w, int page)
{
    const bool programmes = !w.control(cbo(page) + QStringLiteral("Ketilaiyuan2"))->isHidden();
    const bool other = !w.control(txt(page) + QStringLiteral("Ketilaiyuan3"))->isHidden();
    line(w, page == 1 ? 60 : 62)->setVisible(programmes || other);
    line(w, page == 1 ? 102 : 98)->setVisible(programmes && other);
}

void setIncomeBoxOpen(QLineEdit *box, bool open)
{
    QPalette pal = box->palette();
    const QPalette app = QApplication::palette(box);
    const QColor back = open ? app.color(QPalette::Active, QPalette::Base) : app.color(QPalette::Disabled, QPalette::Text);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, back);
    box->setPalette(pal);
    box->setEnabled(open);
    if (!open)
        box->setText(QStringLiteral("0"));
}

} // namespace

QStringList incomeBoxNames(int group)
{
    switch (group) {
    case 0:
        return {QStringLiteral("txt2Zongshouru"), QStringLiteral("txt2Chunlirun"), QStringLiteral("txt2Shijiaoshuijin"),
                QStringLiteral("txt2Chukouchuanghui"), QStringLiteral("txt2Jieyuezijin")};
    case 1:
        return {QStringLiteral("txt2Hezuozhuanhuaxiaoyi"), QStringLiteral("txt2Jishurugugujiazhejia")};
    case 2:
        return {QStringLiteral("txt2Jishuzhuanrangyuxukeshouru"), QStringLiteral("txt2Zhishichanquanjishuzhuanrangshouru"),
                QStringLiteral("txt2Yizhuanrangdanweishu")};
    default:
        return {};
    }
}

void cboChengguotixianxingshi1_Click(ProjectWindow &w, int page)
{
    QComboBox *list = w.combo(cbo(page) + QStringLiteral("Chengguotixianxingshi1"));
    QLineEdit *other = w.edit(txt(page) + QStringLiteral("Chengguotixianxingshi2"));
    QWidget *separator = line(w, page == 1 ? 48 : (w.isEntry() ? 103 : 32));
    const bool open = list->currentText() == (page == 1 ? S("其他") : S("其他应用技术"));
    int width = 0;
    if (page == 1)
        width = open ? 1575 : 3135;
    else
        width = open ? (w.isEntry() ? 1500 : 1575) : 3015;
    separator->setVisible(open);
    setWidthTwips(w, list, width);
    reveal(other, open);
    if (open)
        focusInEntry(w, other);
}

void cboYanjiuxingshi1_Click(ProjectWindow &w, int page)
{
    QComboBox *list = w.combo(cbo(page) + QStringLiteral("Yanjiuxingshi1"));
    QLineEdit *other = w.edit(txt(page) + QStringLiteral("Yanjiuxingshi2"));
    QComboBox *partner =
        w.combo(page == 1 ? QStringLiteral("cboShehuijingjimubiao") : QStringLiteral("cbo2Chengguotixianxingshi2"));
    QWidget *separator = line(w, page == 1 ? 59 : (w.isEntry() ? 61 : 22));
    const QString text = list->currentText();
    const bool otherForm = text == S("其他");
    const bool joint = text == S("合作研究");
    if (!otherForm && !joint && text != S("独立研究"))
        return;
    const bool beside = otherForm || joint;
    separator->setVisible(beside);
    setWidthTwips(w, list, beside ? (page == 1 ? 1335 : 1575) : 3195);
    reveal(other, otherForm);
    reveal(partner, joint);
    if (otherForm)
        focusInEntry(w, other);
}

void cboKetilaiyuan1_Click(ProjectWindow &w, int page)
{
    QComboBox *source = w.combo(cbo(page) + QStringLiteral("Ketilaiyuan1"));
    QComboBox *programmes = w.combo(cbo(page) + QStringLiteral("Ketilaiyuan2"));
    QLineEdit *other = w.edit(txt(page) + QStringLiteral("Ketilaiyuan3"));
    const QString text = source->currentText();
    // The basic page's task source follows the topic source.
    if (w.Combo3->count() > 0)
        ui::chooseText(w.Combo3, text);
    const bool national = text == S("国家科技计划");
    const bool otherSource = text == S("其他");
    if (national)
        ui::setItems(programmes, vocab::programmes());
    else
        ui::clearItems(programmes);
    programmes->setVisible(national);
    other->setVisible(otherSource);
    placeTopicSeparators(w, page);
    if (otherSource && page == 2)
        focusInEntry(w, other);
}

void cboKetilaiyuan2_Click(ProjectWindow &w, int page)
{
    QComboBox *programmes = w.combo(cbo(page) + QStringLiteral("Ketilaiyuan2"));
    QLineEdit *other = w.edit(txt(page) + QStringLiteral("Ketilaiyuan3"));
    const bool otherProgramme = programmes->currentText() == S("其他");
    other->setVisible(otherProgramme);
    placeTopicSeparators(w, page);
    if (otherProgramme && page == 2)
        focusInEntry(w, other);
}

void cbo2yingyongzhuangtai_Click(ProjectWindow &w)
{
    QComboBox *state = w.combo(QStringLiteral("cbo2yingyongzhuangtai"));
    const QString situation = w.Combo7->currentText();
    const QString s = state->currentText();
    const bool stopped = s == S("应用后停用") || s == S("未应用");
    const bool inUse = s == S("试用") || s == S("小批量或小范围应用") || s == S("产业化应用");
    // A state that contradicts the basic page's application situation is dropped.
    if ((situation == S("已应用") && stopped) || (situation == S("未应用") && inUse))
        state->setCurrentIndex(-1);

    const QString now = state->currentText();
    const bool reasons = now == S("未应用") || now == S("应用后停用");
    auto *label = qobject_cast<QLabel *>(w.control(QStringLiteral("Label60_130")));
    if (reasons)
        label->setText(now == S("未应用") ? S("未应用原因") : S("停用原因"));
    for (QWidget *c : {static_cast<QWidget *>(label), line(w, 186), line(w, 185),
                       w.control(QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin1")),
                       w.control(QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin2"))})
        c->setVisible(reasons);
}

void cbo2Weiyingyonghuotingyongyuanyin1_Click(ProjectWindow &w)
{
    QComboBox *reason = w.combo(QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin1"));
    QComboBox *detail = w.combo(QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin2"));
    // The reason's position, not its caption, names the box it ticks.
    const int position = reason->currentIndex();
    if (position >= 0 && position < int(w.Check2.size())) {
        for (int i = 0; i < int(w.Check2.size()); ++i)
            w.Check2[i]->setChecked(i == position);
    }
    ui::setItems(detail, vocab::nonUseReasonDetails(position));
}

void cbo2zhuanhuafangshi1_Click(ProjectWindow &w)
{
    const QString mode = w.combo(QStringLiteral("cbo2zhuanhuafangshi1"))->currentText();
    int openGroup = -1;
    if (mode == S("自我转化"))
        openGroup = 0;
    else if (mode == S("合作转化"))
        openGroup = 1;
    else if (mode == S("技术转让与许可"))
        openGroup = 2;
    else if (mode != S("未转化"))
        return;
    for (int g = 0; g < 3; ++g)
        for (const QString &n : incomeBoxNames(g))
            setIncomeBoxOpen(w.edit(n), g == openGroup);
}

void installDetailCascades(ProjectWindow &w)
{
    auto on = [&w](const QString &name, auto handler) {
        QObject::connect(w.combo(name), &QComboBox::currentIndexChanged, &w, [&w, handler] { handler(w); });
    };
    for (int page : {1, 2}) {
        on(cbo(page) + QStringLiteral("Chengguotixianxingshi1"),
           [page](ProjectWindow &win) { cboChengguotixianxingshi1_Click(win, page); });
        on(cbo(page) + QStringLiteral("Yanjiuxingshi1"),
           [page](ProjectWindow &win) { cboYanjiuxingshi1_Click(win, page); });
        on(cbo(page) + QStringLiteral("Ketilaiyuan1"), [page](ProjectWindow &win) { cboKetilaiyuan1_Click(win, page); });
        on(cbo(page) + QStringLiteral("Ketilaiyuan2"), [page](ProjectWindow &win) { cboKetilaiyuan2_Click(win, page); });
    }
    on(QStringLiteral("cbo2yingyongzhuangtai"), cbo2yingyongzhuangtai_Click);
    on(QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin1"), cbo2Weiyingyonghuotingyongyuanyin1_Click);
    on(QStringLiteral("cbo2zhuanhuafangshi1"), cbo2zhuanhuafangshi1_Click);
}

void applyNonUseReasonRule(const QString &state, std::span<QCheckBox *const> boxes)
{
    const bool notApplied = state == QStringLiteral("未应用");
    for (QCheckBox *b : boxes) {
        if (!notApplied)
            b->setChecked(false);
        b->setEnabled(notApplied);
    }
}

} // namespace qolva::project_form

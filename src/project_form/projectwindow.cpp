#include "project_form/projectwindow.h"

#include "app/codelists.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/mainwindowlink.h"
#include "app/projectlist.h"
#include "app/text.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/clock.h"
#include "platform/ui/focusrules.h"
#include "platform/ui/lockedcombo.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"
#include "project_form/cascades.h"
#include "project_form/fieldrules.h"
#include "project_form/listcommands.h"
#include "project_form/pickers.h"
#include "project_form/services.h"
#include "project_form/summary.h"
#include "project_form/vocabularies.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>
#include <vector>

namespace qolva::project_form {

namespace {

const int kWindowWidthTwips = 12000;

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

// A detail page's panel: the frame holding the page's fields is taller than
// the page; the vertical bar beside it moves it (bar values in twips).
class ScrolledPanel : public QWidget {
public:
    ScrolledPanel(QFrame *frame, QScrollBar *bar, QWidget *parent) : QWidget(parent), m_frame(frame), m_bar(bar)
    {
        frame->setParent(this);
        bar->setParent(this);
        bar->setOrientation(Qt::Vertical);
        QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { placeFrame(); });
    }
    // Height of the part of the frame that lies below the page, in twips.
    int overflowTwips() const
    {
        const int px = m_frame->sizeHint().height() - height();
        return px <= 0 ? 0 : px * 1440 / qMax(1, ui::twipsY(1440, this));
    }
    void placeFrame()
    {
        const int barW = m_bar->sizeHint().width();
        m_bar->setGeometry(width() - barW, 0, barW, height());
        const int h = qMax(m_frame->sizeHint().height(), height());
        m_frame->setGeometry(0, -ui::twipsY(m_bar->value(), this), width() - barW, h);
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeFrame(); }
    void wheelEvent(QWheelEvent *e) override
    {
        const int steps = e->angleDelta().y() / 120;
        m_bar->setValue(m_bar->value() - steps * 3 * m_bar->singleStep());
        e->accept();
    }

private:
    QFrame *m_frame;
    QScrollBar *m_bar;
};

// ---------------------------------------------------------------------------
// Building the window

template <class T> T *ProjectWindow::reg(T *w, const QString &name)
{
    w->setObjectName(name);
    m_controls.insert(name, w);
    return w;
}

QLineEdit *ProjectWindow::mkEdit(QWidget *parent, const QString &name)
{
    auto *e = reg(new QLineEdit(parent), name);
    m_fieldNames << name;
    return e;
}

namespace {

// A read-only box of joined names that shows its whole text over several
// lines; it stays a line edit for the rules and bindings that act on it.
class NamesBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    QSize sizeHint() const override
    {
        QSize s = QLineEdit::sizeHint();
        s.setHeight(s.height() + 2 * fontMetrics().lineSpacing());
        return s;
    }
    QSize minimumSizeHint() const override
    {
        QSize s = QLineEdit::minimumSizeHint();
        s.setHeight(sizeHint().height());
        return s;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
        const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).adjusted(2, 1, -2, -1);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, text());
    }
};

} // namespace

QLineEdit *ProjectWindow::mkNamesBox(QWidget *parent, const QString &name)
{
    auto *e = reg(new NamesBox(parent), name);
    m_fieldNames << name;
    return e;
}

QComboBox *ProjectWindow::mkCombo(QWidget *parent, const QString &name, bool editable)
{
    auto *c = reg(new QComboBox(parent), name);
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(10);
    c->setCurrentIndex(-1);
    m_fieldNames << name;
    return c;
}

QDateEdit *ProjectWindow::mkDate(QWidget *parent, const QString &name)
{
    auto *d = reg(new QDateEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    d->setCalendarPopup(true);
    d->setDate(today());
    m_fieldNames << name;
    return d;
}

QFrame *ProjectWindow::mkLine(QWidget *parent, int index)
{
    auto *l = reg(new QFrame(parent), QStringLiteral("Line66_%1").arg(index));
    l->setFrameShape(QFrame::VLine);
    l->setFrameShadow(QFrame::Plain);
    l->setFixedWidth(3);
    return l;
}

QLabel *ProjectWindow::caption(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    if (buddy) {
        l->setBuddy(buddy);
        m_captions.insert(buddy, l);
    }
    return l;
}

void ProjectWindow::setShown(QWidget *w, bool shown)
{
    if (!w)
        return;
    w->setVisible(shown);
    if (QLabel *l = m_captions.value(w))
        l->setVisible(shown);
}

// A grid of caption / field pairs: two pairs per row, or one field across.
class FormGrid {
public:
    FormGrid(QWidget *owner, QGridLayout *g) : m_owner(owner), m_g(g)
    {
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(4);
    }
    void pair(QLabel *cap, QWidget *field)
    {
        const int col = m_half ? 2 : 0;
        if (cap)
            m_g->addWidget(cap, m_row, col);
        m_g->addWidget(field, m_row, col + 1);
        if (m_half)
            ++m_row;
        m_half = !m_half;
    }
    void wide(QLabel *cap, QWidget *field)
    {
        endRow();
        if (cap)
            m_g->addWidget(cap, m_row, 0);
        m_g->addWidget(field, m_row, 1, 1, 3);
        ++m_row;
    }
    void full(QWidget *w)
    {
        endRow();
        m_g->addWidget(w, m_row, 0, 1, 4);
        ++m_row;
    }
    void endRow()
    {
        if (m_half) {
            ++m_row;
            m_half = false;
        }
    }
    // A row of controls side by side, left aligned.
    QWidget *strip(std::initializer_list<QWidget *> ws)
    {
        auto *w = new QWidget(m_owner);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        for (QWidget *c : ws) {
            c->setParent(w);
            h->addWidget(c);
        }
        h->addStretch(1);
        return w;
    }

private:
    QWidget *m_owner;
    QGridLayout *m_g;
    int m_row = 0;
    bool m_half = false;
};

namespace {

QLabel *heading(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

ProjectWindow::ProjectWindow(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(isEntry() ? QStringLiteral("frm_tj") : QStringLiteral("frm_xg"));
    setWindowTitle(S("添加基本信息"));
    setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < 43; ++i)
        EntrySnapshot << QString();
    buildUi();
    connectRules();
    attachListCommands(*this);
}

ProjectWindow::~ProjectWindow() = default;

void ProjectWindow::buildUi()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    SSTab1 = reg(new QTabWidget(this), QStringLiteral("SSTab1"));
    SSTab1->addTab(buildBasicPage(), S("基本情况1"));
    SSTab1->addTab(buildTheoryPage(), S("基本情况2"));
    SSTab1->addTab(buildAppliedPage(), S("基本情况2"));
    SSTab1->addTab(buildSummaryPage(), S("项目简介（限600字）"));
    v->addWidget(SSTab1, 1);
    // A detail page is shown once an achievement type is chosen.
    SSTab1->setTabVisible(1, false);
    SSTab1->setTabVisible(2, false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (isEntry()) {
        save = reg(new QPushButton(S("保存"), this), QStringLiteral("save"));
        buttons->addWidget(save);
    } else {
        Command2 = reg(new QPushButton(S("预览打印"), this), QStringLiteral("Command2"));
        Command4 = reg(new QPushButton(S("另存"), this), QStringLiteral("Command4"));
        Command1 = reg(new QPushButton(S("保存"), this), QStringLiteral("Command1"));
        Command2->hide();
        buttons->addWidget(Command2);
        buttons->addWidget(Command4);
        buttons->addWidget(Command1);
    }
    Command3 = reg(new QPushButton(S("退出"), this), QStringLiteral("Command3"));
    buttons->addWidget(Command3);
    v->addLayout(buttons);

    resize(ui::twipsX(kWindowWidthTwips, this), ui::twipsY(9225, this));
}

QWidget *ProjectWindow::buildBasicPage()
{
    auto *page = new QWidget;
    auto *pv = new QVBoxLayout(page);
    pv->setContentsMargins(0, 0, 0, 0);
    Picture1 = reg(new QWidget(page), QStringLiteral("Picture1"));
    pv->addWidget(Picture1);
    auto *picV = new QVBoxLayout(Picture1);
    picV->setContentsMargins(4, 4, 4, 4);
    Frame1 = reg(new QFrame(Picture1), QStringLiteral("Frame1"));
    picV->addWidget(Frame1);
    picV->addStretch(1);
    QWidget *f = Frame1;
    auto *g = new QGridLayout(Frame1);
    FormGrid form(Frame1, g);

    Text1 = mkEdit(f, QStringLiteral("Text1"));
    DTPicker1 = mkDate(f, QStringLiteral("DTPicker1"));
    Text2 = mkEdit(f, QStringLiteral("Text2"));
    Text3 = mkEdit(f, QStringLiteral("Text3"));
    Text4 = mkEdit(f, QStringLiteral("Text4"));
    Combo1 = mkCombo(f, QStringLiteral("Combo1"));
    Text5 = mkEdit(f, QStringLiteral("Text5"));
    Text6 = mkEdit(f, QStringLiteral("Text6"));
    Text7 = mkEdit(f, QStringLiteral("Text7"));
    Combo11 = mkCombo(f, QStringLiteral("Combo11"));
    Text9 = mkNamesBox(f, QStringLiteral("Text9"));
    Text10 = mkNamesBox(f, QStringLiteral("Text10"));
    Combo2 = mkCombo(f, QStringLiteral("Combo2"));
    Text11 = mkEdit(f, QStringLiteral("Text11"));
    Combo3 = mkCombo(f, QStringLiteral("Combo3"));
    Combo4 = mkCombo(f, QStringLiteral("Combo4"));
    Combo5 = mkCombo(f, QStringLiteral("Combo5"));
    Combo6 = mkCombo(f, QStringLiteral("Combo6"));
    Combo7 = mkCombo(f, QStringLiteral("Combo7"));
    Combo8 = mkCombo(f, QStringLiteral("Combo8"));
    Combo9 = mkCombo(f, QStringLiteral("Combo9"));
    Combo10 = mkCombo(f, QStringLiteral("Combo10"));
    Text12 = mkEdit(f, QStringLiteral("Text12"));
    Text13 = mkEdit(f, QStringLiteral("Text13"));
    Text14 = mkEdit(f, QStringLiteral("Text14"));
    Text15 = mkEdit(f, QStringLiteral("Text15"));
    Text16 = mkEdit(f, QStringLiteral("Text16"));
    cbo2suoshugaoxinjishulingyu = mkCombo(f, QStringLiteral("cbo2suoshugaoxinjishulingyu"));
    txt2Zhongtufenlei2 = mkEdit(f, QStringLiteral("txt2Zhongtufenlei2"));
    txt2Chengguozhuanrangdianhua = mkEdit(f, QStringLiteral("txt2Chengguozhuanrangdianhua"));
    txt2Zhongtufenlei1 = mkEdit(f, QStringLiteral("txt2Zhongtufenlei1"));

    form.pair(caption(f, S("成果登记号"), Text1), Text1);
    form.pair(caption(f, S("登记日期"), DTPicker1), DTPicker1);
    form.wide(caption(f, S("项目名称"), Text3), Text3);
    form.wide(caption(f, S("申请登记单位"), Text4), Text4);
    form.pair(caption(f, S("单位性质"), Combo1), Combo1);
    form.pair(caption(f, S("主管部门（单位）"), Combo11), Combo11);
    form.wide(caption(f, S("通讯地址"), Text5), Text5);
    form.pair(caption(f, S("联 系 人"), Text6), Text6);
    form.pair(caption(f, S("联系电话"), Text7), Text7);
    form.wide(caption(f, S("主要完成单位"), Text9), Text9);
    form.wide(caption(f, S("主要完成人"), Text10), Text10);
    form.pair(caption(f, S("成果密级"), Combo2), Combo2);
    form.pair(caption(f, S("保密年限"), Text11), Text11);
    form.pair(caption(f, S("成果水平"), Combo5), Combo5);
    form.pair(caption(f, S("技术评价方式"), Combo6), Combo6);
    form.pair(caption(f, S("应用情况"), Combo7), Combo7);
    form.pair(caption(f, S("转让范围"), Combo8), Combo8);
    form.pair(caption(f, S("应用范围"), Combo9), Combo9);
    form.pair(caption(f, S("奖  项"), Combo10), Combo10);
    form.pair(caption(f, S("所属高新技术类别"), cbo2suoshugaoxinjishulingyu), cbo2suoshugaoxinjishulingyu);
    form.pair(caption(f, S("成果转让联系人"), txt2Zhongtufenlei2), txt2Zhongtufenlei2);
    form.pair(caption(f, S("转让联系电话"), txt2Chengguozhuanrangdianhua), txt2Chengguozhuanrangdianhua);
    form.pair(caption(f, S("项目总投资"), Text12), Text12);
    form.pair(caption(f, S("年新增产值"), Text13), Text13);
    form.pair(caption(f, S("年节约资金"), Text14), Text14);
    form.pair(caption(f, S("其中新增利税"), Text15), Text15);
    form.pair(caption(f, S("出口创汇"), Text16), Text16);
    form.pair(caption(f, S("基层档案号"), Text2), Text2);
    form.pair(caption(f, S("任务来源"), Combo3), Combo3);
    form.pair(caption(f, S("成果类型"), Combo4), Combo4);
    form.endRow();

    // Never shown: the technical-field and reason boxes, and the telephone box.
    const QStringList fields = vocab::techFieldCaptions();
    for (int i = 0; i < 11; ++i) {
        Check1[i] = reg(new QCheckBox(fields.at(i), f), QStringLiteral("Check1_%1").arg(i));
        Check1[i]->hide();
        m_fieldNames << Check1[i]->objectName();
    }
    static const char *const reasons[5] = {"资金问题", "技术问题", "市场问题", "政策问题", "其它问题"};
    auto *reasonCaption = new QLabel(S("未应用原因"), f);
    reasonCaption->hide();
    for (int i = 0; i < 5; ++i) {
        Check2[i] = reg(new QCheckBox(S(reasons[i]), f), QStringLiteral("Check2_%1").arg(i));
        Check2[i]->hide();
        m_fieldNames << Check2[i]->objectName();
    }
    txt2Zhongtufenlei1->hide();
    setShown(Combo3, false);
    setShown(Combo4, false);
    // The archive number only carries its stored value (in the entry window
    // the joined unit names): never shown, in either window.
    setShown(Text2, false);
    if (!isEntry()) {
        // The edit window's hidden copy of the joined unit names.
        reg(new QLineEdit(f), QStringLiteral("Text19"))->hide();
    }
    return page;
}


QWidget *ProjectWindow::detailPage(int page, FormGrid *&form)
{
    auto *w = new QWidget;
    auto *pv = new QVBoxLayout(w);
    pv->setContentsMargins(0, 0, 0, 0);
    QFrame *&frame = page == 1 ? Frame4 : Frame5;
    QScrollBar *&bar = page == 1 ? VScroll2 : VScroll3;
    ScrolledPanel *&panel = page == 1 ? m_panel2 : m_panel3;
    frame = reg(new QFrame, page == 1 ? QStringLiteral("Frame4") : QStringLiteral("Frame5"));
    bar = reg(new QScrollBar, page == 1 ? QStringLiteral("VScroll2") : QStringLiteral("VScroll3"));
    panel = new ScrolledPanel(frame, bar, w);
    pv->addWidget(panel);
    form = new FormGrid(frame, new QGridLayout(frame));
    // Name and subject classification head both pages.
    const QString t = page == 1 ? QStringLiteral("txt") : QStringLiteral("txt2");
    auto *name = mkEdit(frame, t + QStringLiteral("Chengguomingcheng"));
    form->wide(caption(frame, S("成果名称"), name), name);
    auto *sub1 = mkCombo(frame, t + QStringLiteral("Xuekefenlei1"), !isEntry());
    auto *sub2 = mkCombo(frame, t + QStringLiteral("Xuekefenlei2"), !isEntry());
    sub2->setMinimumContentsLength(18);
    form->wide(caption(frame, S("专业分类"), sub1), form->strip({sub1, sub2}));
    return w;
}

void ProjectWindow::addTopicRows(int page, FormGrid &form)
{
    QWidget *f = page == 1 ? Frame4 : Frame5;
    const QString c = page == 1 ? QStringLiteral("cbo") : QStringLiteral("cbo2");
    const QString t = page == 1 ? QStringLiteral("txt") : QStringLiteral("txt2");
    auto *src1 = mkCombo(f, c + QStringLiteral("Ketilaiyuan1"));
    auto *src2 = mkCombo(f, c + QStringLiteral("Ketilaiyuan2"));
    // The programme names are long: the box grows to show the longest whole.
    src2->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *src3 = mkEdit(f, t + QStringLiteral("Ketilaiyuan3"));
    form.wide(caption(f, S("课题来源"), src1),
              form.strip({src1, mkLine(f, page == 1 ? 60 : 62), mkLine(f, page == 1 ? 102 : 98), src2, src3}));
    auto *topic = mkEdit(f, t + QStringLiteral("Ketilixiangmingcheng"));
    form.wide(caption(f, S("课题立项名称"), topic), topic);
    auto *topicNo = mkEdit(f, t + QStringLiteral("Lixiangbianhao"));
    form.pair(caption(f, S("立项编号"), topicNo), topicNo);
}

void ProjectWindow::addFundingAndEvaluation(int page, FormGrid &form)
{
    static const std::pair<const char *, const char *> funding[] = {
        {"txtZongji", "总计"},           {"txtGuojiatouru", "国家投入"},    {"txtBumentouru", "部门投入"},
        {"txtHeji", "地方投入合计"},     {"txtShengjitouru", "省级投入"},  {"txtDijitouru", "地级投入"},
        {"txtXianjitouru", "县级投入"},  {"txtJijintouru", "基金投入"},    {"txtZiyouzijin", "自有资金"},
        {"txtYinhangdaikuan", "银行贷款"}, {"txtGuowaizijin", "国外资金"}, {"txtQitazijin", "其他"},
    };
    QWidget *f = page == 1 ? Frame4 : Frame5;
    form.full(heading(f, S("经费投入（万元）")));
    for (const auto &[n, t] : funding) {
        auto *e = mkEdit(f, QString::fromLatin1(n) + QStringLiteral("_%1").arg(page - 1));
        form.pair(caption(f, S(t), e), e);
    }
    const QString c = page == 1 ? QStringLiteral("cbo") : QStringLiteral("cbo2");
    const QString t = page == 1 ? QStringLiteral("txt") : QStringLiteral("txt2");
    auto *eval = mkCombo(f, c + QStringLiteral("Pingjiafangshi"));
    form.pair(caption(f, S("评价方式"), eval), eval);
    auto *evalDate = mkDate(f, page == 1 ? QStringLiteral("dtpPingjiariqi") : QStringLiteral("dtp2Pingjiariqi"));
    form.pair(caption(f, S("评价日期"), evalDate), evalDate);
    auto *evalUnit = mkEdit(f, t + QStringLiteral("Pingjiadanwei"));
    form.wide(caption(f, S("评价单位"), evalUnit), evalUnit);
    auto *evalNo = mkEdit(f, t + QStringLiteral("Pingjiabaogaobianhao"));
    form.pair(caption(f, S("评价报告编号"), evalNo), evalNo);
    form.endRow();
}

void ProjectWindow::addPairs(QWidget *f, FormGrid &form, std::initializer_list<std::pair<const char *, const char *>> rows)
{
    for (const auto &[n, t] : rows) {
        auto *e = mkEdit(f, QString::fromLatin1(n));
        form.pair(caption(f, S(t), e), e);
    }
    form.endRow();
}

QWidget *ProjectWindow::countColumns(QWidget *f, std::initializer_list<std::pair<const char *, const char *>> boxes,
                                     CaptionPlace place)
{
    auto *w = new QWidget(f);
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(2);
    int column = 0;
    for (const auto &[n, t] : boxes) {
        auto *e = mkEdit(w, QString::fromLatin1(n));
        g->addWidget(caption(w, S(t), e), 0, column);
        if (place == CaptionPlace::Above)
            g->addWidget(e, 1, column);
        else
            g->addWidget(e, 0, ++column);
        g->setColumnStretch(column, 1);
        ++column;
    }
    return w;
}

void ProjectWindow::addUnitAttributeRow(int page, FormGrid &form)
{
    QWidget *f = page == 1 ? Frame4 : Frame5;
    const QString c = page == 1 ? QStringLiteral("cbo") : QStringLiteral("cbo2");
    const QString t = page == 1 ? QStringLiteral("txt") : QStringLiteral("txt2");
    auto *unit1 = mkCombo(f, c + QStringLiteral("Danweishuxing1"));
    auto *unit2 = mkCombo(f, c + QStringLiteral("Danweishuxing2"));
    auto *unit3 = mkCombo(f, c + QStringLiteral("Danweishuxing3"));
    auto *unit4 = mkEdit(f, t + QStringLiteral("Danweishuxing4"));
    if (page == 1)
        form.wide(nullptr, form.strip({unit1, mkLine(f, 141), unit2, mkLine(f, 142), unit3, mkLine(f, 137), unit4}));
    else
        form.wide(nullptr, form.strip({unit1, mkLine(f, 131), unit2, mkLine(f, 133), unit3, unit4}));
}

QWidget *ProjectWindow::addListBlock(QWidget *f, FormGrid &form, const char *title, QTreeWidget *lv,
                                     const QString &up, const QString &down, const QStringList &commands)
{
    auto *box = new QWidget(f);
    auto *bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 6, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(heading(box, S(title)));
    top->addStretch(1);
    // The commands are connected by attachListCommands().
    auto command = [box](const QString &caption, const QString &name) {
        auto *b = new QPushButton(caption, box);
        b->setObjectName(name);
        return b;
    };
    top->addWidget(reg(command(S("↑"), up), up));
    top->addWidget(reg(command(S("↓"), down), down));
    bv->addLayout(top);
    lv->setParent(box);
    lv->setRootIsDecorated(false);
    lv->setFixedHeight(ui::twipsY(1800, this));
    bv->addWidget(lv);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    const char *const captions[3] = {"添加", "编辑", "删除"};
    for (int i = 0; i < commands.size(); ++i)
        bottom->addWidget(reg(command(S(captions[i]), commands.at(i)), commands.at(i)));
    bv->addLayout(bottom);
    form.full(box);
    return box;
}

QWidget *ProjectWindow::buildTheoryPage()
{
    FormGrid *formPtr = nullptr;
    QWidget *page = detailPage(1, formPtr);
    std::unique_ptr<FormGrid> owner(formPtr);
    FormGrid &form = *formPtr;
    QWidget *f = Frame4;
    auto E = [&](const char *n) { return mkEdit(f, QString::fromLatin1(n)); };
    auto C = [&](const char *n) { return mkCombo(f, QString::fromLatin1(n)); };
    auto cap = [&](const char *t, QWidget *w) { return caption(f, S(t), w); };

    auto *form1 = C("cboChengguotixianxingshi1");
    form1->setFixedWidth(ui::twipsX(1335, this));
    auto *form2 = E("txtChengguotixianxingshi2");
    form.wide(cap("成果体现形式", form1), form.strip({form1, mkLine(f, 48), form2}));
    auto *level = C("cboChengguoshuiping");
    form.pair(cap("成果水平", level), level);
    auto *emerging = C("cboZhanlvexingxinxingchanye");
    form.pair(cap("战略性新兴产业", emerging), emerging);
    auto *res1 = C("cboYanjiuxingshi1");
    res1->setFixedWidth(ui::twipsX(1335, this));
    auto *res2 = E("txtYanjiuxingshi2");
    auto *partner = C("cboShehuijingjimubiao");
    form.wide(cap("研究形式", res1), form.strip({res1, mkLine(f, 59), res2, partner}));
    auto *industry = C("cboChengguoyingyonghangye");
    form.pair(cap("成果应用行业", industry), industry);
    auto *transfer = C("cboZhuanrangyixiangyufanwei");
    form.pair(cap("转让意向与范围", transfer), transfer);
    addTopicRows(1, form);
    addFundingAndEvaluation(1, form);
    // The block "知识产权状况": the two patent counts in one row, each beside
    // its caption, then five counts each under its caption.
    auto *rights = new QWidget(f);
    auto *rv = new QVBoxLayout(rights);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(countColumns(rights, {{"txtGuanjianci1", "已受理专利数"}, {"txtGuanjianci2", "已授权专利数"}},
                               CaptionPlace::Beside));
    rv->addWidget(countColumns(rights, {{"txtZhongtufenlei2", "发明专利数"},
                                        {"txtSuozaishengshi", "实用新型数"},
                                        {"txtTongxundizhi", "外观设计数"},
                                        {"txtGuanjianci3", "软件著作权数"},
                                        {"txtYouzhengbianma", "其他"}}));
    form.wide(new QLabel(S("知识产权状况"), f), rights);
    addUnitAttributeRow(1, form);

    lvHezuowanchengqingkuang[0] = reg(new QTreeWidget(f), QStringLiteral("lvHezuowanchengqingkuang_0"));
    lvWanchengrenqingkuang[0] = reg(new QTreeWidget(f), QStringLiteral("lvWanchengrenqingkuang_0"));
    addListBlock(f, form, "主要完成单位情况", lvHezuowanchengqingkuang[0], QStringLiteral("cmdup_0"),
                 QStringLiteral("cmddown_0"),
                 {QStringLiteral("cmdAddCom"), QStringLiteral("cmdEditCom"), QStringLiteral("cmdDelCom")});
    addListBlock(f, form, "主要完成人情况", lvWanchengrenqingkuang[0], QStringLiteral("cmdup_1"),
                 QStringLiteral("cmddown_1"),
                 {QStringLiteral("cmdAddMem"), QStringLiteral("cmdEditMem"), QStringLiteral("cmdDelMem")});

    // Boxes that lie outside the shown part of the page.
    for (const char *n : {"txtZhongtufenlei1", "txtDiyiwanchengdanweimingcheng", "txtZuzhijigoudaima", "txtWangzhi",
                          "txtChuanzhen", "txtLianxiren", "txtLianxidianhua", "txtDianziyouxiang",
                          "txtChengguozhuanranglianxiren", "txtChengguozhuanrangyouxiang"})
        E(n)->hide();
    return page;
}

QWidget *ProjectWindow::buildAppliedPage()
{
    FormGrid *formPtr = nullptr;
    QWidget *page = detailPage(2, formPtr);
    std::unique_ptr<FormGrid> owner(formPtr);
    FormGrid &form = *formPtr;
    QWidget *f = Frame5;
    auto E = [&](const char *n) { return mkEdit(f, QString::fromLatin1(n)); };
    auto C = [&](const char *n) { return mkCombo(f, QString::fromLatin1(n)); };
    auto cap = [&](const char *t, QWidget *w) { return caption(f, S(t), w); };

    auto *form1 = C("cbo2Chengguotixianxingshi1");
    form1->setFixedWidth(ui::twipsX(3135, this));
    auto *form3 = E("txt2Chengguotixianxingshi2");
    form.wide(cap("成果体现形式", form1), form.strip({form1, mkLine(f, isEntry() ? 103 : 32), form3}));
    auto *attr = C("cbo2Chengguoshuxing");
    form.pair(cap("成果属性", attr), attr);
    auto *stage = C("cbo2Chengguosuochujieduan");
    form.pair(cap("成果所处阶段", stage), stage);
    auto *level = C("cbo2Chengguoshuiping");
    form.pair(cap("成果水平", level), level);
    auto *industry = C("cbo2Chengguoyingyonghangye");
    form.pair(cap("成果应用行业", industry), industry);
    auto *res1 = C("cbo2Yanjiuxingshi1");
    res1->setFixedWidth(ui::twipsX(3135, this));
    auto *res2 = E("txt2Yanjiuxingshi2");
    auto *partner = C("cbo2Chengguotixianxingshi2");
    form.wide(cap("研究形式", res1), form.strip({res1, mkLine(f, isEntry() ? 61 : 22), res2, partner}));
    addTopicRows(2, form);
    addFundingAndEvaluation(2, form);
    form.wide(new QLabel(S("制定标准数"), f), countColumns(f, {{"txt2Wangzhi", "国际标准"},
                                                               {"txt2Diyiwanchengdanweimingcheng", "国家标准"},
                                                               {"txt2Dianziyouxiang", "行业标准"},
                                                               {"txt2Lianxidianhua", "地方标准"},
                                                               {"txt2Lianxiren", "企业标准"}}));
    addPairs(f, form, {{"txt2Yishoulizhuanlishu", "已受理专利数"}, {"txt2Yishouquanzhuanlishu", "已授权专利数"}});
    form.wide(new QLabel(S("知识产权状况"), f),
              countColumns(f, {{"txtzhuanlishenqinghao", "发明专利数"},
                               {"txt2Suozaishengshi", "实用新型专利数"},
                               {"txt2Tongxundizhi", "外观设计专利数"},
                               {"txtzhuanlimingcheng", "软件著作权数"},
                               {"txt2Youzhengbianma", "其他"}}));
    if (!isEntry())
        m_captions.value(edit(QStringLiteral("txtzhuanlimingcheng")))->setText(S("软件著作权"));
    auto *state = C("cbo2yingyongzhuangtai");
    form.pair(cap("应用状态", state), state);
    auto *transfer = C("cbo2Zhuanrangyixiangyufanwei");
    form.pair(cap("转让意向与范围", transfer), transfer);
    auto *reason1 = C("cbo2Weiyingyonghuotingyongyuanyin1");
    auto *reason2 = C("cbo2Weiyingyonghuotingyongyuanyin2");
    auto *reasonLabel = reg(new QLabel(S("未应用或停用原因"), f), QStringLiteral("Label60_130"));
    form.wide(reasonLabel, form.strip({mkLine(f, 186), reason1, mkLine(f, 185), reason2}));
    auto *conv1 = C("cbo2zhuanhuafangshi1");
    auto *conv2 = C("cbo2zhuanhuafangshi2");
    form.wide(cap("转化方式", conv1), form.strip({conv1, mkLine(f, 113), conv2}));
    form.full(heading(f, S("自我转化收益（万元）")));
    addPairs(f, form,
             {{"txt2Zongshouru", "总收入"},
              {"txt2Chunlirun", "纯利润"},
              {"txt2Shijiaoshuijin", "实交税金"},
              {"txt2Chukouchuanghui", "出口创汇"},
              {"txt2Jieyuezijin", "节约资金"}});
    addPairs(f, form,
             {{"txt2Hezuozhuanhuaxiaoyi", "合作转化效益（万元）"},
              {"txt2Jishurugugujiazhejia", "其中：技术入股股权折价"},
              {"txt2Jishuzhuanrangyuxukeshouru", "技术转让与许可收入（万元）"},
              {"txt2Zhishichanquanjishuzhuanrangshouru", "其中：知识产权技术转让收入"},
              {"txt2Yizhuanrangdanweishu", "已转让单位数（个）"}});
    addUnitAttributeRow(2, form);

    lvHezuowanchengqingkuang[1] = reg(new QTreeWidget(f), QStringLiteral("lvHezuowanchengqingkuang_1"));
    lvWanchengrenqingkuang[1] = reg(new QTreeWidget(f), QStringLiteral("lvWanchengrenqingkuang_1"));
    lvZhishichanquanqingkuang = reg(new QTreeWidget(f), QStringLiteral("lvZhishichanquanqingkuang"));
    addListBlock(f, form, "主要完成单位情况", lvHezuowanchengqingkuang[1], QStringLiteral("cmd2up_0"),
                 QStringLiteral("cmd2down_0"),
                 {QStringLiteral("cmd2AddCom"), QStringLiteral("cmd2EditCom"), QStringLiteral("cmd2DelCom")});
    addListBlock(f, form, "主要完成人情况", lvWanchengrenqingkuang[1], QStringLiteral("cmd2up_1"),
                 QStringLiteral("cmd2down_1"),
                 {QStringLiteral("cmd2AddMem"), QStringLiteral("cmd2EditMem"), QStringLiteral("cmd2DelMem")});
    // The intellectual-property list is kept but not shown.
    addListBlock(f, form, "知识产权情况", lvZhishichanquanqingkuang, QStringLiteral("cmd2up_2"),
                 QStringLiteral("cmd2down_2"),
                 {QStringLiteral("cmdAddZhishichanquanqingkuang"), QStringLiteral("cmdEditZhishichanquanqingkuang"),
                  QStringLiteral("cmdDelZhishichanquanqingkuang")})
        ->hide();

    for (const char *n : {"txt2Guanjianci1", "txt2Guanjianci2", "txt2Guanjianci3", "txt2Zuzhijigoudaima",
                          "txt2Chuanzhen", "txt2Chengguozhuanranglianxiren", "txt2Chengguozhuanrangyouxiang"})
        E(n)->hide();
    C("cbo2Zhanlvexingxinxingchanye")->hide();
    return page;
}

QWidget *ProjectWindow::buildSummaryPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(24, 16, 24, 16);
    Label37 = reg(heading(page, S("注意事项")), QStringLiteral("Label37"));
    v->addWidget(Label37);
    auto label = [&](const QString &n, const char *text) {
        auto *l = reg(new QLabel(S(text), page), n);
        v->addWidget(l);
        return l;
    };
    Label34 = label(QStringLiteral("Label34"), isEntry() ? "1、编辑项目简介之前必须填写项目名称和申请登记单位。"
                                                         : "1、编辑项目简介之前必须修改项目名称和申请登记单位。");
    Label33 = label(QStringLiteral("Label33"), "2、简介内容包括项目的应用领域、主要技术特点和技术指标、推广");
    // The edit window's continuation lines are indented by three blanks.
    Label32 = label(QStringLiteral("Label32"), isEntry() ? "应用情况、社会、军事及经济效益及前景预测。"
                                                         : "   应用情况、社会、军事及经济效益及前景预测。");
    Label38 = label(QStringLiteral("Label38"), "3、内容限600汉字以内，请用小4或4号字，行间距小于25。如果插");
    Label36 = label(QStringLiteral("Label36"), isEntry() ? "入图、表过大或文字太多，打印登记表时超长部分数据将丢失。"
                                                         : "   入图、表过大或文字太多，打印登记表时超长部分数据将丢失。");
    Label35 = label(QStringLiteral("Label35"), "4、编辑完毕后请关闭word窗体。");
    v->addSpacing(16);
    auto *row = new QHBoxLayout;
    dj_bjxmjj = reg(new QPushButton(S(" 编辑项目简介"), page), QStringLiteral("dj_bjxmjj"));
    row->addWidget(dj_bjxmjj);
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);
    text17 = mkEdit(page, QStringLiteral("text17"));
    text17->hide();
    return page;
}

// ---------------------------------------------------------------------------
// Lookup and field values

QWidget *ProjectWindow::control(const QString &name) const { return m_controls.value(name); }

QComboBox *ProjectWindow::combo(const QString &name) const { return qobject_cast<QComboBox *>(control(name)); }

QLineEdit *ProjectWindow::edit(const QString &name) const { return qobject_cast<QLineEdit *>(control(name)); }

QStringList ProjectWindow::fieldNames() const { return m_fieldNames; }

QMap<QString, QString> ProjectWindow::fieldValues() const
{
    QMap<QString, QString> out;
    for (const QString &n : m_fieldNames) {
        QWidget *w = control(n);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            out.insert(n, e->text());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            out.insert(n, c->currentText());
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            out.insert(n, dateText(d->date()));
        else if (auto *b = qobject_cast<QCheckBox *>(w))
            out.insert(n, b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return out;
}

void ProjectWindow::applyFieldValues(const QMap<QString, QString> &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        QWidget *w = control(it.key());
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(it.value());
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            const int i = c->findText(it.value(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (c->isEditable() && i < 0) {
                c->setCurrentIndex(-1);
                c->setEditText(it.value());
            } else {
                c->setCurrentIndex(i);
            }
        } else if (auto *d = qobject_cast<QDateEdit *>(w)) {
            const QDate date = parseDateText(it.value());
            if (date.isValid())
                d->setDate(date);
        } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
            b->setChecked(numberOrZero(it.value()) != 0);
        }
    }
}

void ProjectWindow::setStoredKey(const QString &name, const QString &unit)
{
    m_hasStoredKey = true;
    m_storedName = trimBlanks(name);
    m_storedUnit = trimBlanks(unit);
}

void ProjectWindow::clearStoredKey()
{
    m_hasStoredKey = false;
    m_storedName.clear();
    m_storedUnit.clear();
}

// ---------------------------------------------------------------------------
// Load

void ProjectWindow::setWindowHeightTwips(int twips) { resize(width(), ui::twipsY(twips, this)); }

void ProjectWindow::prepareLists()
{
    // One line per distinct failure: when the database itself fails, every
    // list fails the same way.
    QStringList failures;
    auto fill = [&](QComboBox *box, const char *table) {
        try {
            FillComboFromCode(box, QString::fromLatin1(table));
        } catch (const db::DbError &e) {
            if (!failures.contains(e.message()))
                failures << e.message();
        }
    };
    fill(Combo1, "DJCG_CODE_ZD_02");
    fill(Combo2, "DJCG_CODE_ZD_07");
    fill(Combo3, "DJCG_CODE_ZD_03");
    fill(Combo4, "DJCG_CODE_ZD_01");
    fill(Combo5, "DJCG_CODE_ZD_05");
    fill(Combo7, "DJCG_CODE_ZD_06");
    fill(Combo8, "DJCG_CODE_ZD_09");
    fill(Combo9, "DJCG_CODE_ZD_04");
    ui::appendItems(Combo10, vocab::awards());
    fill(Combo11, "DJCG_CODE_ZD_14");

    // Dependent controls start hidden until a first-level choice reveals them.
    setShown(control(QStringLiteral("Line66_48")), false);
    combo(QStringLiteral("cboChengguotixianxingshi1"))->setFixedWidth(ui::twipsX(3135, this));
    edit(QStringLiteral("txtChengguotixianxingshi2"))->setEnabled(false);
    edit(QStringLiteral("txtChengguotixianxingshi2"))->hide();
    control(QStringLiteral("Line66_59"))->hide();
    combo(QStringLiteral("cboYanjiuxingshi1"))->setFixedWidth(ui::twipsX(3195, this));
    edit(QStringLiteral("txtYanjiuxingshi2"))->setEnabled(false);
    edit(QStringLiteral("txtYanjiuxingshi2"))->hide();
    for (const char *n : {"Line66_60", "Line66_102", "cboKetilaiyuan2", "txtKetilaiyuan3", "Line66_62", "Line66_98",
                          "cbo2Ketilaiyuan2", "txt2Ketilaiyuan3", "Line66_141", "Line66_142", "Line66_137",
                          "cboDanweishuxing2", "cboDanweishuxing3", "txtDanweishuxing4", "Line66_131", "Line66_133",
                          "cbo2Danweishuxing2", "cbo2Danweishuxing3", "txt2Danweishuxing4", "cbo2zhuanhuafangshi2",
                          "Line66_113", "Label60_130", "Line66_186", "Line66_185",
                          "cbo2Weiyingyonghuotingyongyuanyin1", "cbo2Weiyingyonghuotingyongyuanyin2",
                          "cboShehuijingjimubiao", "cbo2Chengguotixianxingshi2", "cboDanweishuxing1",
                          "cbo2Danweishuxing1", "Line66_103", "Line66_32", "Line66_61", "Line66_22"})
        if (QWidget *w = control(QString::fromLatin1(n)))
            w->hide();
    if (isEntry()) {
        edit(QStringLiteral("txt2Chengguotixianxingshi2"))->hide();
        edit(QStringLiteral("txt2Yanjiuxingshi2"))->hide();
    } else {
        combo(QStringLiteral("cbo2Yanjiuxingshi1"))->setFixedWidth(ui::twipsX(3195, this));
        edit(QStringLiteral("txt2Chengguotixianxingshi2"))->hide();
        edit(QStringLiteral("txt2Yanjiuxingshi2"))->setEnabled(false);
        edit(QStringLiteral("txt2Yanjiuxingshi2"))->hide();
    }
    setShown(combo(QStringLiteral("cboZhuanrangyixiangyufanwei")), false);
    setShown(combo(QStringLiteral("cbo2Chengguoyingyonghangye")), false);

    const std::pair<const char *, QStringList> lists[] = {
        {"cboChengguoshuiping", vocab::achievementLevels()},
        {"txt2Xuekefenlei1", vocab::subjects()},
        {"txtXuekefenlei1", vocab::subjects()},
        {"cboChengguotixianxingshi1", vocab::theoryForms()},
        {"cboYanjiuxingshi1", vocab::researchForms()},
        {"cboZhanlvexingxinxingchanye", vocab::emergingIndustries()},
        {"cboShehuijingjimubiao", vocab::partnerForms()},
        {"cboChengguoyingyonghangye", vocab::applicationIndustries()},
        {"cboKetilaiyuan1", vocab::topicSources()},
        {"cboPingjiafangshi", vocab::evaluationMethods()},
        {"cboDanweishuxing1", vocab::unitAttributes()},
        {"cboZhuanrangyixiangyufanwei", vocab::transferScopes()},
        {"cbo2Chengguosuochujieduan", vocab::stages()},
        {"cbo2Chengguotixianxingshi1", vocab::appliedForms()},
        {"cbo2Chengguotixianxingshi2", vocab::partnerForms()},
        {"cbo2Chengguoshuxing", vocab::achievementAttributes()},
        {"cbo2Yanjiuxingshi1", vocab::researchForms()},
        {"cbo2suoshugaoxinjishulingyu", vocab::highTechFields()},
        {"cbo2Chengguoshuiping", vocab::achievementLevels()},
        {"cbo2Zhanlvexingxinxingchanye", vocab::emergingIndustries()},
        {"cbo2Chengguoyingyonghangye", vocab::applicationIndustries()},
        {"cbo2Ketilaiyuan1", vocab::topicSources()},
        {"cbo2Pingjiafangshi", vocab::evaluationMethods()},
        {"cbo2yingyongzhuangtai", vocab::applicationStates()},
        {"cbo2zhuanhuafangshi1", vocab::conversionModes()},
        {"cbo2Zhuanrangyixiangyufanwei", vocab::transferScopes()},
        {"cbo2Weiyingyonghuotingyongyuanyin1", vocab::nonUseReasons()},
        {"cbo2Danweishuxing1", vocab::unitAttributes()},
    };
    for (const auto &[n, items] : lists)
        ui::setItems(combo(QString::fromLatin1(n)), items);

    // Each column: its header, its designed width in twips and a typical
    // value; a column is never narrower than its header or that value.
    struct ListColumn {
        const char *header;
        int twips;
        const char *typical;
    };
    auto columns = [this](QTreeWidget *lv, std::initializer_list<ListColumn> cols) {
        QStringList headers;
        for (const ListColumn &c : cols)
            headers << S(c.header);
        lv->setColumnCount(int(headers.size()));
        lv->setHeaderLabels(headers);
        int i = 0;
        for (const ListColumn &c : cols) {
            const int fit = ui::textWidth(lv, {S(c.header), S(c.typical)});
            lv->setColumnWidth(i++, qMax(ui::twipsForFont(c.twips, lv), fit));
        }
    };
    const auto units = {ListColumn{"排序", 600, "10"},          {"单位名称", 2400, "某某大学某某研究所"},
                        {"通讯地址", 2400, "某某省某某市某某路100号"}, {"邮政编码", 1200, "100000"},
                        {"联系人", 1200, "欧阳某某"},             {"联系电话", 1200, "010-12345678"}};
    const auto persons = {ListColumn{"排序", 600, "10"},       {"姓名", 800, "欧阳某某"},
                          {"性别", 300, "男"},                 {"出生年份", 600, "1965.03.01"},
                          {"技术职称", 1200, "中科院院士"},     {"文化程度", 1200, "硕士研究生"},
                          {"是否留学归国", 300, "否"},          {"工作单位", 2400, "某某大学某某研究所"},
                          {"对成果创造性贡献", 2400, "主持总体方案设计"}};
    columns(lvHezuowanchengqingkuang[0], units);
    columns(lvWanchengrenqingkuang[0], persons);
    columns(lvHezuowanchengqingkuang[1], units);
    columns(lvWanchengrenqingkuang[1], persons);
    columns(lvZhishichanquanqingkuang, {{"排序", 600, "10"}, {"知识产权状况", 1600, "已授权"},
                                        {"类型", 1500, "软件著作权登记"}, {"专利号", 2400, "ZL201010000000.0"},
                                        {"专利名称", 3600, "一种高效节能换热器"}});

    if (!failures.isEmpty())
        ui::error(S("读取代码表失败，部分选择列表为空：\n") + failures.join(QLatin1Char('\n')));
}

void ProjectWindow::Form_Load()
{
    ChangedFlag = 0;
    setWindowTitle(gAppTitle);
    if (isEntry()) {
        Text1->setEnabled(false);
        for (QCheckBox *b : Check2)
            b->setEnabled(false);
        setWindowHeightTwips(9225);
        SSTab1->setCurrentIndex(0);
        prepareLists();
        DTPicker1->setDate(today());
        SavedOnce = false;
        clearStoredKey();
        TakeSnapshot();
        return;
    }
    // The edit window: the lists first, then the stored project.
    setWindowHeightTwips(9225);
    SSTab1->setCurrentIndex(0);
    prepareLists();
    if (gEditMode != QStringLiteral("1"))
        setStoredKey(gSelName, gSelUnit);
    else
        clearStoredKey();
    IsLoading = true;
    loadStoredProject(*this);
    IsLoading = false;
    if (gEditMode == QStringLiteral("0")) {
        Label34->setText(S("1、简介内容包括项目的应用领域、主要技术特点和技术指标、推广"));
        Label33->setText(S("   应用情况、社会、军事及经济效益及前景预测。"));
        Label32->setText(S("2、内容限600汉字以内，请用小4或4号字，行间距小于25。如果插"));
        Label38->setText(S("   入图、表过大或文字太多，打印登记表时超长部分数据将丢失。"));
        Label36->setText(S("3、编辑完毕后请关闭word窗体。"));
        Label35->hide();
    }
    ChangedFlag = 0;
    TakeSnapshot();
}

// ---------------------------------------------------------------------------
// Snapshot and change detection

namespace {
QString checkText(const QCheckBox *b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }
} // namespace

void ProjectWindow::TakeSnapshot()
{
    QStringList s;
    s << trimBlanks(Text1->text()) << Text2->text() << trimBlanks(Text3->text()) << trimBlanks(Text4->text());
    for (QLineEdit *e : {Text5, Text6, Text7, Text9, Text10, Text11, Text12, Text13, Text14, Text15, Text16, text17})
        s << e->text();
    for (QComboBox *c : {Combo1, Combo2, Combo3, Combo4, Combo5, Combo6, Combo7, Combo8, Combo9})
        s << c->currentText();
    s << (isEntry() ? dateText(DTPicker1->date()) : QString::number(DTPicker1->date().year()));
    s << Combo11->currentText();
    for (QCheckBox *b : Check1)
        s << checkText(b);
    for (QCheckBox *b : Check2)
        s << checkText(b);
    EntrySnapshot = s;
}

void ProjectWindow::DetectChanges()
{
    const QStringList &s = EntrySnapshot;
    auto differs = [&](int slot, const QString &now) {
        if (s.value(slot) != now)
            ChangedFlag = 1;
    };
    differs(0, isEntry() ? Text1->text() : trimBlanks(Text1->text()));
    differs(1, Text2->text());
    differs(2, trimBlanks(Text3->text()));
    differs(3, trimBlanks(Text4->text()));
    int slot = 4;
    for (QLineEdit *e : {Text5, Text6, Text7, Text9, Text10, Text11, Text12, Text13, Text14, Text15, Text16, text17})
        differs(slot++, e->text());
    for (QComboBox *c : {Combo1, Combo2, Combo3, Combo4, Combo5, Combo6, Combo7, Combo8, Combo9})
        differs(slot++, c->currentText());
    if (isEntry() && parseDateText(s.value(25)) != gRegDate)
        ChangedFlag = 1;
    differs(26, Combo11->currentText());
    slot = 27;
    for (QCheckBox *b : Check1)
        if (numberOrZero(s.value(slot++)) != (b->isChecked() ? 1 : 0))
            ChangedFlag = 1;
    for (QCheckBox *b : Check2)
        if (numberOrZero(s.value(slot++)) != (b->isChecked() ? 1 : 0))
            ChangedFlag = 1;
}

bool ProjectWindow::basicFieldsComplete() const
{
    for (QLineEdit *e : {Text3, Text5, Text6, Text7, Text9, Text10, Text11, Text12, Text13, Text14, Text15, Text16})
        if (e->text().isEmpty())
            return false;
    for (QComboBox *c : {Combo1, Combo2, Combo3, Combo5, Combo6, Combo7, Combo8, Combo9})
        if (c->currentText().isEmpty())
            return false;
    return true;
}

bool ProjectWindow::XMJJ() const
{
    return hasStoredSummary(Text3->text(), Text4->text());
}

// ---------------------------------------------------------------------------
// Rules of the basic page

void ProjectWindow::connectRules()
{
    auto on = [this](QComboBox *c, void (ProjectWindow::*h)()) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, h] { (this->*h)(); });
    };
    on(Combo1, &ProjectWindow::Combo1_Click);
    on(Combo2, &ProjectWindow::Combo2_Click);
    on(Combo4, &ProjectWindow::Combo4_Click);
    on(Combo5, &ProjectWindow::Combo5_Click);
    on(Combo6, &ProjectWindow::Combo6_Click);
    on(Combo7, &ProjectWindow::Combo7_Click);
    on(Combo8, &ProjectWindow::Combo8_Click);
    on(Combo9, &ProjectWindow::Combo9_Click);
    on(Combo11, &ProjectWindow::Combo11_Click);
    ui::onLostFocus(Combo7, [this] { Combo7_LostFocus(); });
    connect(combo(QStringLiteral("cboDanweishuxing1")), &QComboBox::currentIndexChanged, this,
            [this] { cboDanweishuxing1_Click(1); });
    connect(combo(QStringLiteral("cbo2Danweishuxing1")), &QComboBox::currentIndexChanged, this,
            [this] { cboDanweishuxing1_Click(2); });
    // The hints of the entry window; the edit window's own wordings are set
    // over them by its field rules and below.
    const std::pair<const char *, std::vector<const char *>> tips[] = {
        {"该项由“主管部门”填写", {"Text1"}},
        {"课题在批准立项时的名称,根据计划任务书或合同（协议）书由成果完成单位填写,也可按照鉴定（评价）报告上的名称填写",
         {"Text3"}},
        {"不支持直接录入，请从详细情况界面录入。", {"Text9", "Text10"}},
        {"不支持直接录入，请基本情况2中进行录入。", {"Text12"}},
        {"填写成果转让联系人", {"txt2Zhongtufenlei2"}},
        {"不支持直接录入，请从基本情况界面录入。",
         {"txtChengguomingcheng", "txt2Chengguomingcheng", "cboChengguoshuiping", "cbo2Chengguoshuiping",
          "cboPingjiafangshi", "cbo2Zhuanrangyixiangyufanwei"}},
        {"不支持直接录入，请从基本情况", {"cbo2Pingjiafangshi"}},
        {"请通过基本情况中的项目总投资录入该内容", {"txtZongji_0", "txtZongji_1"}},
        {"由各级地方投入决定", {"txtHeji_1"}},
        {"包括集资和借款等来源方式", {"txtQitazijin_0", "txtQitazijin_1"}},
        {"严格按照课题立项计划任务书或合同（协议）书上的编号填写", {"txtLixiangbianhao", "txt2Lixiangbianhao"}},
        {"成果完成单位必须根据计划任务书或合同（协议）书填写课题批准立项时的名称",
         {"txtKetilixiangmingcheng", "txt2Ketilixiangmingcheng"}},
        {"凡不属上述分类的科技项目均列入本栏,并请写明具体课题来源", {"txtKetilaiyuan3"}},
        {"凡不属于上述分类的科技项目均列入本栏,并请写明具体课题来源", {"txt2Ketilaiyuan3"}},
        {"请写明具体研究形式", {"txtYanjiuxingshi2", "txt2Yanjiuxingshi2"}},
        {"请写明具体体现形式", {"txt2Chengguotixianxingshi2"}},
        {"按评价报告上的编号填写", {"txtPingjiabaogaobianhao", "txt2Pingjiabaogaobianhao"}},
        {"指对成果做出评价结论的单位，包括：验收单位、评审单位、评价机构等", {"txtPingjiadanwei"}},
        {"对成果做出评价结论的单位，包括：鉴定机构、验收、行业准入批准单位和科技成果评价单位等",
         {"txt2Pingjiadanwei"}},
        {"按中国图书资料分类法（第四版）填写", {"txtZhongtufenlei2"}},
        {"单位所在地区的邮政编码", {"txtYouzhengbianma"}},
        {"非自我转化性质的技术转让单位数，以签订成果转让协议（合同）的受让单位数为准", {"txt2Yizhuanrangdanweishu"}},
        {"自我转化成果形成的全部收入的总和", {"txt2Zongshouru"}},
        {"自我转化成果应用后累计所获得的净利润", {"txt2Chunlirun"}},
        {"自我转化成果应用后累计向税务部门实际交纳的各种税金", {"txt2Shijiaoshuijin"}},
        {"自我转化成果应用后累计出口创汇（折成人民币填报）", {"txt2Chukouchuanghui"}},
        {"自我转化成果应用后，直接带来减少投资，原材料、动力和燃料消耗降低等所节约的资金总和", {"txt2Jieyuezijin"}},
        {"指非自我转化成果，通过技术服务、合作开发、技术入股等方式形成直接和间接收入（包括技术服务费，合作开发费，股权折价等）的总和",
         {"txt2Hezuozhuanhuaxiaoyi"}},
        {"技术入股股权按照登记时股权的市场价值折成的现金量", {"txt2Jishurugugujiazhejia"}},
        {"受让单位支付的全部技术转让和技术许可费用", {"txt2Jishuzhuanrangyuxukeshouru"}},
        {"知识产权转让收入系指受让单位在合同中明确规定为专利、著作权、商标、商业秘密等的转让而支付的费用",
         {"txt2Zhishichanquanjishuzhuanrangshouru"}},
    };
    for (const auto &[tip, names] : tips)
        for (const char *n : names) {
            QWidget *w = control(QString::fromLatin1(n));
            Q_ASSERT_X(w, "tool tip", n);
            w->setToolTip(S(tip));
        }
    if (!isEntry())
        combo(QStringLiteral("cbo2Pingjiafangshi"))->setToolTip(S("不支持直接录入，请从基本情况界面录入。"));

    // The detail pages' cascading rows and the two pickers.
    installDetailCascades(*this);
    installPickers(*this);
    installFieldRules(*this);

    connect(SSTab1, &QTabWidget::currentChanged, this, &ProjectWindow::SSTab1_Click);
    connect(Command3, &QPushButton::clicked, this, &ProjectWindow::Command3_Click);
    connect(dj_bjxmjj, &QPushButton::clicked, this, &ProjectWindow::dj_bjxmjj_Click);
    if (save)
        connect(save, &QPushButton::clicked, this, &ProjectWindow::save_Click);
    if (Command1)
        connect(Command1, &QPushButton::clicked, this, &ProjectWindow::Command1_Click);
    if (Command4)
        connect(Command4, &QPushButton::clicked, this, &ProjectWindow::Command4_Click);
    if (Command2)
        connect(Command2, &QPushButton::clicked, this, &ProjectWindow::Command2_Click);

    // Lists that follow the basic page are shown but cannot be changed.
    for (const char *n : {"cboChengguoshuiping", "cbo2Chengguoshuiping", "cboPingjiafangshi", "cbo2Pingjiafangshi",
                          "cbo2Zhuanrangyixiangyufanwei"})
        combo(QString::fromLatin1(n))->setEnabled(false);
}

void ProjectWindow::Combo1_Click()
{
    const QString text = Combo1->currentText();
    if (text == S("科研机构转制企业")) {
        for (const char *page : {"cbo", "cbo2"}) {
            QComboBox *first = combo(QString::fromLatin1(page) + QStringLiteral("Danweishuxing1"));
            QComboBox *third = combo(QString::fromLatin1(page) + QStringLiteral("Danweishuxing3"));
            ui::chooseText(first, S("企业"));
            ui::setLocked(first, true);
            ui::chooseText(third, S("科研机构转制型企业"));
            ui::setLocked(third, true);
        }
        return;
    }
    ui::chooseText(combo(QStringLiteral("cboDanweishuxing1")), text);
    ui::chooseText(combo(QStringLiteral("cbo2Danweishuxing1")), text);
    ui::setLocked(combo(QStringLiteral("cboDanweishuxing3")), false);
    ui::setLocked(combo(QStringLiteral("cbo2Danweishuxing3")), false);
}

void ProjectWindow::cboDanweishuxing1_Click(int page)
{
    const QString p = page == 1 ? QStringLiteral("cbo") : QStringLiteral("cbo2");
    const QString t = page == 1 ? QStringLiteral("txt") : QStringLiteral("txt2");
    QComboBox *first = combo(p + QStringLiteral("Danweishuxing1"));
    QComboBox *second = combo(p + QStringLiteral("Danweishuxing2"));
    QComboBox *third = combo(p + QStringLiteral("Danweishuxing3"));
    QLineEdit *other = edit(t + QStringLiteral("Danweishuxing4"));
    QWidget *line1 = control(page == 1 ? QStringLiteral("Line66_141") : QStringLiteral("Line66_131"));
    QWidget *line2 = control(page == 1 ? QStringLiteral("Line66_142") : QStringLiteral("Line66_133"));
    QWidget *line3 = (page == 1 && isEntry()) ? control(QStringLiteral("Line66_137")) : nullptr;
    const QString text = first->currentText();
    const bool enterprise = text == S("企业");
    const bool otherNature = text == S("其他");
    if (enterprise) {
        ui::setItems(second, vocab::enterpriseTypes());
        ui::setItems(third, vocab::conversionOrigins());
    } else {
        ui::clearItems(second);
        ui::clearItems(third);
    }
    second->setVisible(enterprise);
    third->setVisible(enterprise);
    line1->setVisible(enterprise);
    line2->setVisible(enterprise);
    other->setVisible(otherNature);
    if (line3)
        line3->setVisible(otherNature);
    // The first-level lists follow the basic page's unit nature: the box
    // takes the focus only where the user can see it.
    if (otherNature && isEntry() && !IsLoading && other->isVisible())
        other->setFocus(Qt::OtherFocusReason);
}

void ProjectWindow::Combo2_Click()
{
    if (IsLoading)
        return;
    if (Combo2->currentIndex() == 0) {
        ui::info(isEntry() ? S("绝密项目不允许登记，请按规定程序降密后再进行登记")
                           : S("绝密项目不允许登记，请按规定程序降密后再进行登记！"));
        Combo2->setCurrentIndex(-1);
    }
    if (Combo2->currentIndex() == 4) {
        ui::info(S("公开项目不在登记范围内，不予登记！"));
        Combo2->setCurrentIndex(-1);
    }
}

void ProjectWindow::Combo9_Click()
{
    if (IsLoading)
        return;
    if (Combo9->currentIndex() == 2) {
        ui::info(S("民用项目不在登记范围内，不予登记！"));
        Combo9->setCurrentIndex(-1);
    }
}

void ProjectWindow::Combo11_Click()
{
    if (IsLoading || Combo11->currentIndex() < 0)
        return;
    const QString refusal =
        gCodeLimit.FindCodeLimit(S("主管部门代码"), trimBlanks(Combo11->currentText()));
    if (!refusal.isEmpty()) {
        ui::info(refusal);
        Combo11->setCurrentIndex(-1);
    }
}

void ProjectWindow::Combo4_Click()
{
    const QString name = trimBlanks(Text3->text());
    const QString unit = trimBlanks(Text4->text());
    if (!isEntry() && (name.isEmpty() || unit.isEmpty())) {
        {
            const QSignalBlocker block(Combo4);
            Combo4->setCurrentIndex(-1);
        }
        ui::msgBox(S("请先填写项目名称和申请单位信息！"), gAppTitle, ui::Icon::None);
        return;
    }
    // Another type's detail row is offered for deletion only under the
    // window's own stored project, and never while a project is loaded.
    const bool ownRows = hasStoredKey() && !IsLoading;
    auto countRows = [&](const QString &table) {
        db::Connection conn(GetConnString());
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MC_XMZ = ? AND MC_DW = ?").arg(table),
                           {storedName(), storedUnit()})
            .toInt();
    };
    auto deleteRows = [&](const QString &table) {
        db::Connection conn(GetConnString());
        conn.exec(QStringLiteral("DELETE FROM %1 WHERE MC_XMZ = ? AND MC_DW = ?").arg(table),
                  {storedName(), storedUnit()});
    };
    auto showTabs = [this](bool theory, bool applied) {
        SSTab1->setTabVisible(1, theory);
        SSTab1->setTabVisible(2, applied);
    };
    try {
        const QString type = Combo4->currentText();
        if (type == S("应用技术")) {
            showTabs(false, true);
            if (ownRows && countRows(QStringLiteral("zDetailInfo1")) > 0) {
                if (ui::msgBox(S("是否清空基础理论或软科学数据？"), ui::kInfoTitle, ui::Icon::None,
                               ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes) {
                    deleteRows(QStringLiteral("zDetailInfo1"));
                } else {
                    Combo4->setCurrentIndex(-1);
                    showTabs(false, false);
                }
            }
        } else if (type == S("基础理论") || type == S("软科学")) {
            showTabs(true, false);
            if (ownRows && countRows(QStringLiteral("zDetailInfo2")) > 0) {
                if (ui::msgBox(S("是否清空应用技术数据？"), ui::kInfoTitle, ui::Icon::None, ui::Buttons::YesNo,
                               ui::Answer::No) == ui::Answer::Yes) {
                    deleteRows(QStringLiteral("zDetailInfo2"));
                } else {
                    ui::chooseText(Combo4, S("应用技术"));
                    showTabs(false, true);
                }
            }
        } else {
            showTabs(false, false);
        }
        ui::clearItems(Combo6);
        if (!Combo4->currentText().isEmpty())
            FillEvalCombo(Combo6, QStringLiteral("DJCG_CODE_ZD_10"), Combo4->currentText());
    } catch (const db::DbError &e) {
        ui::error(e.message());
    }
}

void ProjectWindow::Combo5_Click()
{
    ui::chooseText(combo(QStringLiteral("cboChengguoshuiping")), Combo5->currentText());
    ui::chooseText(combo(QStringLiteral("cbo2Chengguoshuiping")), Combo5->currentText());
}

void ProjectWindow::Combo6_Click()
{
    ui::chooseText(combo(QStringLiteral("cboPingjiafangshi")), Combo6->currentText());
    ui::chooseText(combo(QStringLiteral("cbo2Pingjiafangshi")), Combo6->currentText());
}

void ProjectWindow::Combo8_Click()
{
    ui::chooseText(combo(QStringLiteral("cboZhuanrangyixiangyufanwei")), Combo8->currentText());
    ui::chooseText(combo(QStringLiteral("cbo2Zhuanrangyixiangyufanwei")), Combo8->currentText());
}

void ProjectWindow::Combo7_Click() { applyNonUseReasonRule(Combo7->currentText(), Check2); }

void ProjectWindow::Combo7_LostFocus()
{
    QComboBox *state = combo(QStringLiteral("cbo2yingyongzhuangtai"));
    if (Combo7->currentText() == S("未应用"))
        ui::chooseText(state, S("未应用"));
    else
        state->setCurrentIndex(-1);
}

// ---------------------------------------------------------------------------
// Tabs and panels

void ProjectWindow::scrollPanelReset(int page, int smallChange, int largeChange, int maximum)
{
    ScrolledPanel *panel = page == 1 ? m_panel2 : m_panel3;
    QScrollBar *bar = page == 1 ? VScroll2 : VScroll3;
    bar->setSingleStep(smallChange);
    bar->setPageStep(largeChange);
    bar->setMaximum(0);
    // The bar reaches the whole frame even where the fields need more room
    // than the designed range.
    bar->setMaximum(qMax(maximum, panel->overflowTwips()));
    panel->placeFrame();
}

void ProjectWindow::SSTab1_Click(int tab)
{
    const bool copying = !isEntry() && gEditMode == QStringLiteral("1");
    if (tab == 3) {
        setWindowHeightTwips(6870);
        // The window may go while a message or the notice is open: then
        // nothing more of it is touched.
        const QPointer<ProjectWindow> self(this);
        const auto noticeRead = [this] { return gSkipWordNotice || frm_alarm::showNotice(this); };
        const auto refuse = [this, &self](const QString &text) {
            ui::info(text);
            if (self)
                dj_bjxmjj->setEnabled(false);
            return !self.isNull();
        };
        const QString name = Text3->text(), unit = Text4->text();
        if (copying) {
            if ((trimBlanks(name).isEmpty() || name == gSelName) && (trimBlanks(unit).isEmpty() || unit == gSelUnit)) {
                if (!refuse(S("编辑项目简介之前必须修改项目名称或者完成单位！")))
                    return;
            } else {
                if (!noticeRead())
                    return;
                dj_bjxmjj->setEnabled(true);
            }
        } else if (trimBlanks(name).isEmpty() || trimBlanks(unit).isEmpty()) {
            if (!refuse(S("编辑项目简介之前必须填写项目名称和申请登记单位！")))
                return;
        } else if (isEntry()) {
            dj_bjxmjj->setEnabled(true);
            if (!noticeRead())
                return;
        } else {
            if (!noticeRead())
                return;
            dj_bjxmjj->setEnabled(true);
        }
    }
    if (tab == 0)
        setWindowHeightTwips(9225);
    else if (copying)
        setWindowHeightTwips(10245);
    if (tab == 1) {
        if (isEntry()) {
            setWindowHeightTwips(10245);
            scrollPanelReset(1, 100, 2000, 4000);
        } else {
            setWindowHeightTwips(10100);
            scrollPanelReset(1, 100, 800, 1900);
        }
    } else if (tab == 2) {
        setWindowHeightTwips(isEntry() ? 10245 : 10100);
        scrollPanelReset(2, 100, 800, 6000);
    } else if (tab == 3 && isEntry()) {
        setWindowHeightTwips(6870);
    }
}

// ---------------------------------------------------------------------------
// Commands

// False when the window was closed meanwhile (while a rule's message was
// open): the command then does nothing more.
bool ProjectWindow::runLeaveRulesOfFocus()
{
    QWidget *focus = focusWidget();
    if (focus && isAncestorOf(focus))
        ui::runLeaveRules(focus);
    return !m_closing;
}

void ProjectWindow::save_Click()
{
    if (runLeaveRulesOfFocus())
        saveEntry(*this);
}

void ProjectWindow::Command1_Click()
{
    if (runLeaveRulesOfFocus())
        saveEdit(*this);
}

void ProjectWindow::Command4_Click()
{
    if (runLeaveRulesOfFocus())
        saveCopy(*this);
}

void ProjectWindow::Command2_Click()
{
    if (runLeaveRulesOfFocus())
        previewEditWindow(*this);
}

void ProjectWindow::runExitSave(bool &keepOpen)
{
    keepOpen = false;
    SaveResult r = SaveResult::Refused;
    if (isEntry())
        r = saveEntry(*this);
    else if (gEditMode == QStringLiteral("1"))
        r = saveCopy(*this);
    else if (Command1->isEnabled())
        r = saveEdit(*this);
    else
        return;
    // A save that failed on an error keeps the window open so nothing typed is lost.
    keepOpen = r == SaveResult::Failed;
}

void ProjectWindow::Command3_Click()
{
    if (!runLeaveRulesOfFocus())
        return;
    const QString question = isEntry() ? S("是否保存已填写信息？") : S("是否保存已修改信息？");
    QPointer<ProjectWindow> self(this);
    if (ui::msgBox(question, ui::kInfoTitle, ui::Icon::None, ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes) {
        bool keepOpen = false;
        runExitSave(keepOpen);
        if (!self || keepOpen || m_closing)
            return;
    } else if (!basicFieldsComplete()) {
        ui::info(S("已为您退出，但您的项目信息没有填写完整"), S("温馨提示"));
    }
    close();
}

void ProjectWindow::dj_bjxmjj_Click()
{
    gSummaryEdited = true;
    if (isEntry()) {
        if (SavedOnce)
            EditStoredSummary(this, Text3->text(), Text4->text());
        else
            EditNewSummary(this);
    } else if (gEditMode == QStringLiteral("1")) {
        EditNewSummary(this);
    } else {
        EditStoredSummary(this, gSelName, gSelUnit);
    }
}

// ---------------------------------------------------------------------------
// Activation and closing

void ProjectWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isEntry())
        Form_Activate();
}

void ProjectWindow::Form_Activate()
{
    const bool notApplied = Combo7->currentText() == S("未应用");
    for (QCheckBox *b : Check2) {
        if (!notApplied)
            b->setChecked(false);
        b->setEnabled(notApplied);
    }
    for (int i = 0; i < 5; ++i)
        EntrySnapshot[38 + i] = checkText(Check2[i]);
}

void ProjectWindow::closeEvent(QCloseEvent *event)
{
    if (!isEntry() && !Text3->text().isEmpty() && !Text4->text().isEmpty()) {
        bool hasSummary = true;
        try {
            hasSummary = XMJJ();
        } catch (const db::DbError &e) {
            ui::error(e.message());
        }
        if (!hasSummary) {
            const ui::Answer a = ui::msgBox(S("未填写该项目的项目简介，退出前是否要填写项目简介？"), ui::kInfoTitle,
                                            ui::Icon::None, ui::Buttons::YesNoCancel, ui::Answer::Yes);
            if (a != ui::Answer::No) {
                event->ignore();
                disableMainWindow();
                if (a == ui::Answer::Yes) {
                    show();
                    SSTab1->setCurrentIndex(3);
                }
                return;
            }
        }
    }
    m_closing = true;
    if (isEntry()) {
        gRegDate = DTPicker1->date();
        gEditYear = S("当年");
    }
    DetectChanges();
    // Every close ends the summary session (working copy deleted, flag
    // cleared), so no later window takes this summary for its own; only a
    // close without unsaved changes stores it.
    if (gSummaryEdited && ChangedFlag == 0) {
        if (!CloseSummaryOnUnload(Text3->text(), Text4->text())) {
            // The summary could not be stored: the window stays open so
            // that nothing the user wrote is lost.
            m_closing = false;
            event->ignore();
            return;
        }
    } else {
        DiscardSummaryOnUnload();
    }
    enableMainWindow(!isEntry() && ChangedFlag != 0);
    if (isEntry())
        focusMainList();
    // Handed back while this window still has the focus: once it has gone the
    // window manager would give it to whatever was active last, as a word
    // processor's start screen.
    ui::returnToOpener(this);
    event->accept();
}

// ---------------------------------------------------------------------------
// The notice before the summary is edited

frm_alarm::frm_alarm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_alarm"));
    ui::openCentred(this, parent);
    setWindowTitle(gAppTitle);
    auto *v = new QVBoxLayout(this);
    Label1 = new QLabel(S("编辑项目简介之前请仔细阅读注意事项，否则"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(S("有可能会造成数据丢失"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Check1 = new QCheckBox(S("以后不要提醒我"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(false);
    Command1 = new QPushButton(S("确定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    v->addWidget(Label1);
    v->addWidget(Label2);
    v->addWidget(Check1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Command1);
    v->addLayout(row);
    connect(Command1, &QPushButton::clicked, this, [this] {
        if (Check1->isChecked())
            gSkipWordNotice = true;
        accept();
    });
}

bool frm_alarm::showNotice(QWidget *parent)
{
    const ui::OwnedDialog<frm_alarm> notice(new frm_alarm(parent));
    return notice.run(ui::hookedRun(notice.get(), testHook)).has_value();
}

} // namespace qolva::project_form

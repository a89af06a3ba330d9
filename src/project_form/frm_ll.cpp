#include "project_form/frm_ll.h"

#include "project_form/cascades.h"

#include "app/codelists.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/mainwindowlink.h"
#include "app/projectlist.h"
#include "app/text.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"
#include "project_form/loader.h"
#include "project_form/savers.h"
#include "project_form/writers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>

#include <span>

namespace qolva::project_form {

namespace {

QPointer<frm_ll> g_browse;

// Design sizes in twips.
constexpr int kFormWidth = 12300;
constexpr int kFormHeight = 8700;
constexpr int kTabTop = 840;
constexpr int kPictureTop = 420; // below the tab strip
constexpr int kFrame1Height = 9000;
constexpr int kScrollWidth = 255;

const QString kYearColumn = QStringLiteral("DJ_RQ");
const QString kNameColumn = QStringLiteral("MC_XMZ");
const QString kUnitColumn = QStringLiteral("MC_DW");

// An empty text that binds as '' rather than NULL.
QString nonNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

QVariantList browseBinds(const Fields &main)
{
    QVariantList binds;
    for (const QString &name : browseColumns()) {
        const int i = main.table().indexOf(name);
        const Column &col = main.table().column(i);
        const QString &v = main.at(i);
        if (col.form == Form::Key)
            binds << nonNull(trimBlanks(v));
        else if (col.form == Form::Check)
            binds << (v == QLatin1String("1") ? 1 : 0);
        else
            binds << nonNull(v);
    }
    return binds;
}

ProjectKey keyOf(const Fields &main)
{
    return {trimBlanks(main.value(kNameColumn)), trimBlanks(main.value(kUnitColumn))};
}

// An amount box shows nothing for a stored zero.
QString amountShown(const QString &stored)
{
    bool ok = false;
    const double d = trimBlanks(stored).toDouble(&ok);
    return ok && d == 0 ? QString() : stored;
}

QLabel *caption(QWidget *parent, const QString &text, int left, int top, int width, int height = 255)
{
    auto *l = new QLabel(text, parent);
    ui::placeTwips(l, left, top, width, height);
    return l;
}

QComboBox *newCombo(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *c = ui::newControl<QComboBox>(parent, name, left, top, width, 300);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

const QStringList &browseColumns()
{
    static const QStringList columns = [] {
        QStringList out = mainTable().names();
        out.removeAll(QStringLiteral("DJ_RQXX"));
        out.removeAll(QStringLiteral("BZHU2"));
        return out;
    }();
    return columns;
}

bool updateBrowsedRecord(const QString &dbPath, const ProjectKey &storedKey, const Fields &main)
{
    QStringList assignments;
    for (const QString &name : browseColumns())
        assignments << name + QStringLiteral("=?");
    QVariantList binds = browseBinds(main);
    binds << storedKey.name << storedKey.unit;

    db::Connection c(dbPath);
    db::Transaction t(c, {QStringLiteral("main")});
    QSqlQuery q = c.exec(QStringLiteral("UPDATE JCSJB SET %1 WHERE MC_XMZ=? AND MC_DW=?")
                             .arg(assignments.join(QLatin1Char(','))),
                         binds);
    if (q.numRowsAffected() <= 0)
        return false;
    const ProjectKey key = keyOf(main);
    if (key != storedKey)
        moveProjectRows(c, storedKey, key);
    t.commit();
    return true;
}

void insertBrowsedRecord(const QString &dbPath, const Fields &main)
{
    const QStringList &columns = browseColumns();
    db::Connection c(dbPath);
    c.exec(QStringLiteral("INSERT INTO JCSJB (%1) VALUES (%2)")
               .arg(columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
           browseBinds(main));
}

namespace {
// The controls and their columns.
using LineBox = QLineEdit *frm_ll::*;
using MultiLineBox = QPlainTextEdit *frm_ll::*;
using ComboBox = QComboBox *frm_ll::*;
const std::pair<LineBox, const char *> kLines[] = {
    {&frm_ll::Text1, "XH_CGDJH"}, {&frm_ll::Text2, "JC_DAH"}, {&frm_ll::Text3, "MC_XMZ"}, {&frm_ll::Text4, "MC_DW"},
    {&frm_ll::Text5, "DZ_DW"},    {&frm_ll::Text6, "LXR_DW"}, {&frm_ll::Text7, "DH_DW"},  {&frm_ll::Text11, "XM_BMNX"}};
const std::pair<LineBox, const char *> kAmounts[] = {
    {&frm_ll::Text12, "XM_ZTZ"}, {&frm_ll::Text13, "XM_NZZ"}, {&frm_ll::Text14, "XM_NJY"},
    {&frm_ll::Text15, "XM_ZLS"}, {&frm_ll::Text16, "XM_CK"}};
const std::pair<MultiLineBox, const char *> kMultiLines[] = {
    {&frm_ll::Text9, "DWS"}, {&frm_ll::Text10, "RYS"}, {&frm_ll::text17, "JS_SM"}};
const std::pair<ComboBox, const char *> kCombos[] = {
    {&frm_ll::Combo11, "ZG_BM"}, {&frm_ll::Combo1, "XZ_DW"}, {&frm_ll::Combo2, "CG_MJ"}, {&frm_ll::Combo3, "RW_LY"},
    {&frm_ll::Combo4, "CG_LX"},  {&frm_ll::Combo5, "CG_SP"}, {&frm_ll::Combo6, "JS_PJ"}, {&frm_ll::Combo7, "YY_QK"},
    {&frm_ll::Combo8, "ZR_FW"},  {&frm_ll::Combo9, "YY_FW"}};

QString checkColumn(int group, int n) { return QStringLiteral("CHECK%1_%2").arg(group).arg(n); }
} // namespace

frm_ll::frm_ll(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frm_ll"));
    setAttribute(Qt::WA_DeleteOnClose);
    build();
}

void frm_ll::build()
{
    resize(ui::twips(this, kFormWidth), ui::twips(this, kFormHeight, Qt::Vertical));

    Frame3 = ui::newControl<QFrame>(this, "Frame3", 60, 0, kFormWidth - 120, 780);
    Frame3->setFrameShape(QFrame::StyledPanel);
    Label30 = ui::newControl<QLabel>(Frame3, "Label30", 240, 240, 3000, 375);
    Label30->setText(QStringLiteral("浏览项目信息"));
    QFont big = Label30->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Label30->setFont(big);
    const std::pair<QPushButton **, std::pair<const char *, const char *>> buttons[] = {
        {&Command1, {"Command1", "保存"}},
        {&Command4, {"Command4", "另存"}},
        {&Command2, {"Command2", "打印"}},
        {&Command3, {"Command3", "退出"}},
    };
    int left = kFormWidth - 120 - 4 * 1100 - 120;
    for (const auto &[member, texts] : buttons) {
        *member = ui::newControl<QPushButton>(Frame3, texts.first, left, 180, 1000, 420);
        (*member)->setText(QString::fromUtf8(texts.second));
        left += 1100;
    }

    SSTab1 = ui::newControl<QTabWidget>(this, "SSTab1", 60, kTabTop, kFormWidth - 120, kFormHeight - kTabTop - 100);
    auto *page1 = new QWidget;
    auto *page2 = new QWidget;
    SSTab1->addTab(page1, QStringLiteral("基本情况"));
    SSTab1->addTab(page2, QStringLiteral("项目简介"));

    const int pictureWidth = kFormWidth - 360;
    Picture1 = ui::newControl<QFrame>(page1, "Picture1", 60, 60, pictureWidth, 6000);
    Frame1 = ui::newControl<QFrame>(Picture1, "Frame1", 0, 0, pictureWidth - kScrollWidth, kFrame1Height);
    VScroll1 = new QScrollBar(Qt::Vertical, Picture1);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    HScroll1 = new QScrollBar(Qt::Horizontal, Picture1);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));

    text17 = new QPlainTextEdit(page2);
    text17->setObjectName(QStringLiteral("text17"));
    ui::placeTwips(text17, 60, 60, pictureWidth, 6000);

    // The fields, in rows of two columns.
    QWidget *f = Frame1;
    constexpr int L1 = 120, C1 = 1800, L2 = 6000, C2 = 7680, W1 = 3900, W2 = 3900, WIDE = 9780;
    auto line = [&](const char *name, const char *label, int lx, int cx, int top, int width) {
        caption(f, QString::fromUtf8(label), lx, top + 30, cx - lx - 60);
        return ui::newControl<QLineEdit>(f, name, cx, top, width, 300);
    };
    auto combo = [&](const char *name, const char *label, int lx, int cx, int top, int width) {
        caption(f, QString::fromUtf8(label), lx, top + 30, cx - lx - 60);
        return newCombo(f, name, cx, top, width);
    };
    int y = 120;
    Text1 = line("Text1", "成果登记号", L1, C1, y, W1);
    Text2 = line("Text2", "基层档案号", L2, C2, y, W2);
    y += 420;
    Text3 = line("Text3", "项目名称", L1, C1, y, WIDE);
    y += 420;
    Text4 = line("Text4", "申请登记单位", L1, C1, y, WIDE);
    y += 420;
    Text5 = line("Text5", "通讯地址", L1, C1, y, WIDE);
    y += 420;
    Text6 = line("Text6", "联 系 人", L1, C1, y, W1);
    Text7 = line("Text7", "电话", L2, C2, y, W2);
    y += 420;
    caption(f, QStringLiteral("主要完成单位"), L1, y + 30, C1 - L1 - 60);
    Text9 = ui::newControl<QPlainTextEdit>(f, "Text9", C1, y, WIDE, 660);
    y += 780;
    caption(f, QStringLiteral("主要完成人"), L1, y + 30, C1 - L1 - 60);
    Text10 = ui::newControl<QPlainTextEdit>(f, "Text10", C1, y, WIDE, 660);
    y += 780;
    Combo11 = combo("Combo11", "主管单位（部门）", L1, C1, y, W1);
    Combo1 = combo("Combo1", "单位性质", L2, C2, y, W2);
    y += 420;
    Combo2 = combo("Combo2", "密    级", L1, C1, y, W1);
    Text11 = line("Text11", "保密年限", L2, C2, y, W2);
    y += 420;
    Combo3 = combo("Combo3", "任务来源", L1, C1, y, W1);
    Combo4 = combo("Combo4", "成果类型", L2, C2, y, W2);
    y += 420;
    Combo5 = combo("Combo5", "成果水平", L1, C1, y, W1);
    Combo6 = combo("Combo6", "技术评价方式", L2, C2, y, W2);
    y += 420;
    Combo7 = combo("Combo7", "应用情况", L1, C1, y, W1);
    Combo8 = combo("Combo8", "转让范围", L2, C2, y, W2);
    y += 420;
    Combo9 = combo("Combo9", "应用范围", L1, C1, y, W1);
    caption(f, QStringLiteral("登记日期"), L2, y + 30, C2 - L2 - 60);
    DTPicker1 = ui::newControl<QDateEdit>(f, "DTPicker1", C2, y, 1800, 300);
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    DTPicker1->setCalendarPopup(true);
    y += 480;

    caption(f, QStringLiteral("经济效益(万元)"), L1, y, 3000);
    y += 330;
    Text12 = line("Text12", "项目总投资", L1, C1, y, 2000);
    Text13 = line("Text13", "年新增产值", 4000, 5200, y, 1800);
    Text14 = line("Text14", "年节约资金", 7200, 8400, y, 1800);
    y += 420;
    Text15 = line("Text15", "其中新增利税", L1, C1, y, 2000);
    Text16 = line("Text16", "出口创汇", 4000, 5200, y, 1800);
    y += 480;

    const char *tech[] = {"电子信息", "软件", "航天航空", "光机电一体化", "生物 医疗和医疗器械", "新材料",
                          "新能源与高效节能", "环境保护", "地球 空间 海洋", "核应用技术", "农业"};
    caption(f, QStringLiteral("所属高新技术类别"), L1, y, 3000);
    y += 330;
    const int techRows[2][6] = {{0, 1, 9, 8, 6, 7}, {5, 4, 3, 2, 10, -1}};
    for (const auto &row : techRows) {
        int x = L1;
        for (int n : row) {
            if (n < 0)
                break;
            Check1[n] = ui::newControl<QCheckBox>(f, "", x, y, 1900, 300);
            Check1[n]->setObjectName(QStringLiteral("Check1_%1").arg(n));
            Check1[n]->setText(QString::fromUtf8(tech[n]));
            x += 1950;
        }
        y += 360;
    }
    y += 60;
    const char *reasons[] = {"资金问题", "技术问题", "市场问题", "政策问题", "其它问题"};
    caption(f, QStringLiteral("未应用原因"), L1, y, 3000);
    y += 330;
    for (int n = 0; n < 5; ++n) {
        Check2[n] = ui::newControl<QCheckBox>(f, "", L1 + n * 1950, y, 1900, 300);
        Check2[n]->setObjectName(QStringLiteral("Check2_%1").arg(n));
        Check2[n]->setText(QString::fromUtf8(reasons[n]));
    }

    connect(Combo7, &QComboBox::activated, this, [this](int) { Combo7_Click(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int) { VScroll1_Change(); });
    connect(Command1, &QPushButton::clicked, this, &frm_ll::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &frm_ll::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &frm_ll::Command3_Click);
}

bool frm_ll::Form_Load()
{
    setWindowTitle(gAppTitle);

    const int tabHeight = kFormHeight - kTabTop - 100;
    ui::placeTwips(SSTab1, 60, kTabTop, kFormWidth - 120, tabHeight);
    const int pictureHeight = tabHeight - kPictureTop - 100;
    const int pictureWidth = kFormWidth - 360;
    ui::placeTwips(Picture1, 60, 60, pictureWidth, pictureHeight);
    ui::placeTwips(VScroll1, pictureWidth - kScrollWidth, 0, kScrollWidth, pictureHeight - kScrollWidth);
    ui::placeTwips(HScroll1, 0, pictureHeight - kScrollWidth, pictureWidth - kScrollWidth, kScrollWidth);

    const std::pair<QComboBox *, const char *> codeLists[] = {
        {Combo1, "DJCG_CODE_ZD_02"}, {Combo2, "DJCG_CODE_ZD_07"}, {Combo3, "DJCG_CODE_ZD_03"},
        {Combo4, "DJCG_CODE_ZD_01"}, {Combo5, "DJCG_CODE_ZD_05"}, {Combo6, "DJCG_CODE_ZD_10"},
        {Combo7, "DJCG_CODE_ZD_06"}, {Combo8, "DJCG_CODE_ZD_09"}, {Combo9, "DJCG_CODE_ZD_04"},
        {Combo11, "DJCG_CODE_ZD_14"}};
    for (const auto &[box, table] : codeLists)
        FillComboFromCode(box, QString::fromLatin1(table));

    const std::optional<ProjectRecord> record = loadProject(GetConnString(), ProjectKey{gSelName, gSelUnit});
    if (!record)
        return false;
    const Fields &m = record->main;
    for (const auto &[box, column] : kLines)
        (this->*box)->setText(m.value(QString::fromLatin1(column)));
    for (const auto &[box, column] : kAmounts)
        (this->*box)->setText(amountShown(m.value(QString::fromLatin1(column))));
    for (const auto &[box, column] : kMultiLines)
        (this->*box)->setPlainText(m.value(QString::fromLatin1(column)));
    for (const auto &[box, column] : kCombos)
        (this->*box)->setEditText(m.value(QString::fromLatin1(column)));

    const QDate date = parseDateText(m.value(QStringLiteral("DJ_RQXX")));
    DTPicker1->setDate(date.isValid() ? date : today());

    for (int n = 0; n < 11; ++n)
        Check1[n]->setChecked(m.value(checkColumn(1, n)) == QLatin1String("1"));
    for (int n = 0; n < 5; ++n)
        Check2[n]->setChecked(m.value(checkColumn(2, n)) == QLatin1String("1"));
    m_yearTag = m.value(kYearColumn);

    VScroll1->setSingleStep(100);
    VScroll1->setPageStep(800);
    VScroll1->setRange(0, kFrame1Height - pictureHeight + 1080);
    return true;
}

void frm_ll::Form_Activate() { Combo7_Click(); }

void frm_ll::Combo7_Click() { applyNonUseReasonRule(Combo7->currentText(), Check2); }

void frm_ll::VScroll1_Change() { Frame1->move(Frame1->x(), -ui::twips(this, VScroll1->value(), Qt::Vertical)); }

Fields frm_ll::values() const
{
    Fields m(mainTable());
    for (const auto &list : {std::span<const std::pair<LineBox, const char *>>(kLines),
                             std::span<const std::pair<LineBox, const char *>>(kAmounts)}) {
        for (const auto &[box, column] : list)
            m.set(QString::fromLatin1(column), (this->*box)->text());
    }
    for (const auto &[box, column] : kMultiLines)
        m.set(QString::fromLatin1(column), (this->*box)->toPlainText());
    for (const auto &[box, column] : kCombos)
        m.set(QString::fromLatin1(column), (this->*box)->currentText());
    for (int n = 0; n < 11; ++n)
        m.set(checkColumn(1, n), Check1[n]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (int n = 0; n < 5; ++n)
        m.set(checkColumn(2, n), Check2[n]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    m.set(kYearColumn, m_yearTag);
    return m;
}

void frm_ll::Command1_Click()
{
    const Fields m = values();
    const ProjectKey stored{gSelName, gSelUnit};
    const ProjectKey key = keyOf(m);
    try {
        // Moving the project's rows onto a key that another project holds
        // would mix the two projects' records.
        if (key != stored && keyTaken(GetConnString(), key, stored)) {
            const Notice n = editDuplicateNotice(key.name);
            ui::msgBox(n.text, n.title, n.icon);
            return;
        }
        if (!updateBrowsedRecord(GetConnString(), stored, m)) {
            ui::info(kProjectMissingText);
            return;
        }
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    gListSql = ProjectListQuery::all();
    if (mainWindowOpen()) {
        enableMainWindow(false);
        if (ProjectListView *list = mainProjectList()) {
            try {
                FillProjectList(list);
            } catch (const db::DbError &e) {
                ui::error(e.message());
            }
        }
    }
    close();
}

void frm_ll::Command4_Click()
{
    try {
        insertBrowsedRecord(GetConnString(), values());
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    if (ProjectListView *list = mainWindowOpen() ? mainProjectList() : nullptr) {
        try {
            FillProjectList(list);
        } catch (const db::DbError &e) {
            ui::error(e.message());
        }
    }
}

void frm_ll::Command3_Click()
{
    // The import window, when it is open, is usable again.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frm_drxm"))
            w->setEnabled(true);
    }
    close();
}

bool frm_ll::event(QEvent *e)
{
    const bool done = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        Form_Activate();
    return done;
}

void frm_ll::closeEvent(QCloseEvent *e)
{
    e->accept();
    if (g_browse == this)
        g_browse = nullptr; // the next showing loads afresh
}

frm_ll *showBrowseWindow()
{
    if (!g_browse) {
        auto *w = new frm_ll;
        bool loaded = false;
        try {
            loaded = w->Form_Load();
        } catch (const db::DbError &e) {
            delete w;
            ui::error(e.message());
            return nullptr;
        }
        if (!loaded) {
            delete w;
            ui::info(kProjectMissingText);
            return nullptr;
        }
        g_browse = w;
    }
    g_browse->show();
    g_browse->raise();
    g_browse->activateWindow();
    return g_browse;
}

frm_ll *browseWindow() { return g_browse; }

} // namespace qolva::project_form

#include "main/frm_zhu.h"
#include "admin/codelibrary.h"
#include "admin/codetablewindows.h"
#include "admin/numberingwindows.h"
#include "admin/passwordwindows.h"
#include "main/frm_djcx.h"

#include "app/codelists.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/mainwindowlink.h"
#include "app/oncefree.h"
#include "app/projectlist.h"
#include "app/projectrecords.h"
#include "exchange/awardexport.h"
#include "exchange/exchangeexport.h"
#include "exchange/historyyearexport.h"
#include "exchange/importwindows.h"
#include "exchange/mustest.h"
#include "main/frm_cglx.h"
#include "platform/db/companions.h"
#include "platform/db/database.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"
#include "project_form/projectwindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace qolva {

namespace {

QPointer<frm_zhu> g_main;

using Handler = void (frm_zhu::*)();

enum class Kind { Submenu, Item, BarItem };

struct MenuEntry {
    Kind kind;
    const char *name;
    const char *caption; // UTF-8
    Handler handler;
};

// The menu bar: each item belongs to the nearest submenu above it; a bar item
// stands on the bar itself.
const MenuEntry kMenuBar[] = {
    {Kind::Submenu, "dj_xmgl", "成果登记管理(&M)", nullptr},
    {Kind::Item, "dj_xmtj", "添加项目", &frm_zhu::dj_xmtj_Click},
    {Kind::Item, "dj_tjfz", "复制添加", &frm_zhu::dj_tjfzcmd_Click},
    {Kind::Item, "dj_xmxg", "编辑项目", &frm_zhu::dj_xmxg_Click},
    {Kind::Item, "dj_xmsc", "删除项目", &frm_zhu::dj_sccmd_Click},
    {Kind::Item, "dj_cx", "查询项目", &frm_zhu::dj_cx_Click},
    {Kind::Submenu, "dj_tj", "登记表及报表预览打印(&S)", nullptr},
    {Kind::Item, "dj_xmdy", "空白登记表", &frm_zhu::dj_xmdy_Click},
    {Kind::Item, "dj_dyxmb", "成果登记表", &frm_zhu::dj_dyxmb_Click},
    {Kind::Item, "dj_tjxmhz", "登记项目汇总表（报送单位）", &frm_zhu::dj_tjxmhz_Click},
    {Kind::Item, "dj_djxmzg", "登记项目汇总表（受理单位）", &frm_zhu::dj_djxmzg_Click},
    {Kind::Item, "qktj", "登记项目情况统计", &frm_zhu::qktj_Click},
    {Kind::Item, "dj_qgb1", "全国科技成果统计表（空表）", &frm_zhu::dj_qgb1_Click},
    {Kind::Item, "kjbtongjibiao", "全国科技成果统计表", &frm_zhu::kjbtongjibiao_Click},
    {Kind::Submenu, "dj_sjkwh", "数据维护(&D)", nullptr},
    {Kind::Item, "dj_csh", "初始化数据库", &frm_zhu::dj_csh_Click},
    {Kind::Item, "dr_dnsjk", "数据导入", &frm_zhu::dr_dnsjk_Click},
    {Kind::Item, "dj_xmdc", "数据导出", &frm_zhu::dj_xmdc_Click},
    {Kind::Item, "dj_sjgd", "本年度项目归档", &frm_zhu::dj_sjgd_Click},
    {Kind::Item, "dj_dcdsb", "导出到国防奖申报数据库", &frm_zhu::dj_dcdsb_Click},
    {Kind::Item, "dj_sbgj", "生成上报国家统计数据", &frm_zhu::dj_sbgj_Click},
    {Kind::Item, "dj_scdjh", "生成成果登记号", &frm_zhu::Command1_Click},
    {Kind::Submenu, "dj_lnsjwh", "历年数据维护(&Y)", nullptr},
    {Kind::Item, "dj_lnsjcx", "历年数据查重", &frm_zhu::dj_lnsjcx_Click},
    {Kind::Item, "dr_lssjk", "历年数据导入", &frm_zhu::dr_lssjk_Click},
    {Kind::Item, "dj_lnsjnd", "历年数据导出(按年度)", &frm_zhu::dj_lnsjnd_Click},
    {Kind::Item, "qc_lnsjk", "历年数据清除(按年度)", &frm_zhu::qc_lnsjk_Click},
    {Kind::Item, "dj_lnsjqb", "历年数据库备份", &frm_zhu::dj_lnsjqb_Click},
    {Kind::Item, "dj_lnsjhf", "历年数据库恢复", &frm_zhu::dj_lnsjhf_Click},
    {Kind::Submenu, "dmwh", "代码管理", nullptr},
    {Kind::Item, "dj_dmwh", "代码维护", &frm_zhu::dj_dmwh_Click},
    {Kind::Item, "dj_dcdm", "导出代码", &frm_zhu::dj_dcdm_Click},
    {Kind::Item, "dj_drdm", "导入代码", &frm_zhu::dj_drdm_Click},
    {Kind::BarItem, "dj_bz", "帮助(&H)", &frm_zhu::dj_bz_Click},
    {Kind::BarItem, "dj_tc", "退出", &frm_zhu::dj_tc_Click},
};

// The list's popup menu.
const MenuEntry kPopup[] = {
    {Kind::Item, "dj_kjtj", "添加项目", &frm_zhu::dj_kjtj_Click},
    {Kind::Item, "dj_kjxg", "编辑项目", &frm_zhu::dj_kjxg_Click},
    {Kind::Item, "dj_kjdc", "导出项目", &frm_zhu::dj_kjdc_Click},
    {Kind::Item, "dj_kjsc", "删除项目", &frm_zhu::dj_sccmd_Click},
    {Kind::Item, "dj_dyxm", "预览打印项目", &frm_zhu::dj_dyxm_Click},
    {Kind::Item, "dj_xmqx", "选中全部项目", &frm_zhu::dj_xmqx_Click},
};

struct ButtonEntry {
    const char *name;
    const char *caption;
    int left; // twips
    Handler handler;
};

// The command buttons, on one row of Frame1.
const ButtonEntry kButtons[] = {
    {"dj_tjcmd", "添  加", 60, &frm_zhu::dj_tjcmd_Click},
    {"dj_tjfzcmd", "复制添加", 960, &frm_zhu::dj_tjfzcmd_Click},
    {"dj_xgcmd", "编  辑", 1880, &frm_zhu::dj_xgcmd_Click},
    {"dj_sccmd", "删  除", 2800, &frm_zhu::dj_sccmd_Click},
    {"dj_cxcmd", "查 询", 3720, &frm_zhu::dj_cxcmd_Click},
};

// The commands that need a project in the list.
const char *const kProjectCommands[] = {"dj_tjfzcmd", "dj_xgcmd", "dj_sccmd", "dj_xmxg", "dj_xmsc",
                                        "dj_kjxg",    "dj_kjsc",  "dj_kjdc",  "dj_dyxm", "dj_xmqx",
                                        "dj_xmdc",    "dj_dcdsb", "dj_sbgj"};

const char *const kScratchTables[] = {"temp", "temp1", "temp2", "temp3", "temp4", "temp5", "temp8"};

// Layout in twips.
constexpr int kFrame1Height = 640;
constexpr int kFrame2Top = 680;
constexpr int kListLeft = 50;
constexpr int kListTop = 640;

const QString kDeleteTitle = QStringLiteral("删除项目");
// F1 opens the help from every window of the program, also while the main
// window is disabled behind a child window; the standard dialogs keep theirs.
class HelpKey : public QObject {
public:
    explicit HelpKey(frm_zhu *main) : QObject(main), m_main(main) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() != Qt::Key_F1 || ke->modifiers() != Qt::NoModifier || ke->isAutoRepeat())
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || qobject_cast<QMessageBox *>(w->window()) || qobject_cast<QFileDialog *>(w->window())
            || qobject_cast<QInputDialog *>(w->window()))
            return false;
        m_main->dj_bz_Click();
        return true;
    }

private:
    frm_zhu *m_main;
};

QString u8(const char *s) { return QString::fromUtf8(s); }

// Yes/No question without an icon, No by default.
bool ask(const QString &text, const QString &title)
{
    return ui::msgBox(text, title, ui::Icon::None, ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes;
}

// Runs a deletion job; a failure is shown and leaves the tables as they were.
// False when the deletion failed: it was told, nothing changed, and the
// list is not read again (the file another program holds would be waited
// for a second time, and told again).
bool runDeletion(const std::function<void()> &job)
{
    try {
        job();
    } catch (const db::DbError &e) {
        ui::error(QStringLiteral("删除失败，数据未作任何改动。\n%1").arg(e.message()), kDeleteTitle);
        return false;
    }
    return true;
}

} // namespace

frm_zhu *mainWindow()
{
    if (!g_main) {
        g_main = new frm_zhu;
        g_main->setAttribute(Qt::WA_DeleteOnClose);
    }
    return g_main;
}

bool mainWindowExists() { return g_main && mainWindowOpen(); }

// The input-check services live as long as the main window.
frm_zhu::~frm_zhu()
{
    gIllCha = {};
    gCodeLimit = {};
}

int frm_zhu::tw(int value, bool vertical) const
{
    return ui::twips(this, value, vertical ? Qt::Vertical : Qt::Horizontal);
}

frm_zhu::frm_zhu(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frm_zhu"));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    Frame1 = ui::newControl<QFrame>(central, "Frame1", 20, 0, 14000, kFrame1Height);
    Frame1->setFrameShape(QFrame::StyledPanel);
    for (const ButtonEntry &b : kButtons) {
        auto *btn = ui::newControl<QPushButton>(Frame1, b.name, b.left, 160, 900, 375);
        btn->setText(u8(b.caption));
        connect(btn, &QPushButton::clicked, this, b.handler);
    }
    auto *command1 = ui::newControl<QPushButton>(Frame1, "Command1", 4640, 160, 1200, 375);
    command1->setText(QStringLiteral("生成登记号"));
    command1->hide();
    connect(command1, &QPushButton::clicked, this, &frm_zhu::Command1_Click);

    Frame2 = ui::newControl<QFrame>(central, "Frame2", 20, kFrame2Top, 14000, 8000);
    Frame2->setFrameShape(QFrame::StyledPanel);
    ui::newControl<QLabel>(Frame2, "Label1", 120, 250, 840, 255)->setText(QStringLiteral("成果类型"));
    Combo1 = ui::newControl<QComboBox>(Frame2, "Combo1", 960, 190, 2400, 300);
    ui::newControl<QLabel>(Frame2, "Label3", 3600, 250, 720, 255)->setText(QStringLiteral("项目数"));
    Label4 = ui::newControl<QLabel>(Frame2, "Label4", 4320, 250, 900, 255);
    Label4->setText(QStringLiteral("0"));
    Label5 = ui::newControl<QLabel>(Frame2, "Label5", 5400, 250, 8400, 255);
    ListView1 = ui::newControl<ProjectListView>(Frame2, "ListView1", kListLeft, kListTop, 13800, 6000);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(bar);
        StatusPanels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        bar->addWidget(StatusPanels[i], 1);
    }
    setStatusBar(bar);

    buildMenus();

    // A user's choice runs the filter, also when the entry already shown is chosen again.
    connect(Combo1, &QComboBox::activated, this, &frm_zhu::Combo1_Click);
    connect(ListView1, &ProjectListView::rowClicked, this, &frm_zhu::ListView1_ItemClick);
    connect(ListView1, &QAbstractItemView::doubleClicked, this, &frm_zhu::ListView1_DblClick);
    connect(ListView1->listModel(), &QAbstractItemModel::modelReset, this, &frm_zhu::listFilled);
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);

    qApp->installEventFilter(new HelpKey(this));

    resize(tw(15000), tw(9600, true));
    setMainProjectList(ListView1, Label4);
    setMainWindowLink(this);

    // What the administrator login opens.
    admin::gOpenCodeMaintenance = [w = QPointer<frm_zhu>(this)] { admin::openCodeMaintenance(w); };
    admin::gExportCodeLibrary = [w = QPointer<frm_zhu>(this)] { admin::exportCodeLibraryCommand(w); };
}

void frm_zhu::buildMenus()
{
    QMenu *current = nullptr;
    for (const MenuEntry &m : kMenuBar) {
        const QString name = QString::fromLatin1(m.name);
        if (m.kind == Kind::Submenu) {
            current = menuBar()->addMenu(u8(m.caption));
            current->setObjectName(name);
            current->menuAction()->setObjectName(name);
            continue;
        }
        QAction *a = m.kind == Kind::BarItem ? menuBar()->addAction(u8(m.caption)) : current->addAction(u8(m.caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, m.handler);
    }
    dj_kjcd = new QMenu(QStringLiteral("快捷菜单"), this);
    dj_kjcd->setObjectName(QStringLiteral("dj_kjcd"));
    for (const MenuEntry &m : kPopup) {
        QAction *a = dj_kjcd->addAction(u8(m.caption));
        a->setObjectName(QString::fromLatin1(m.name));
        connect(a, &QAction::triggered, this, m.handler);
    }
}

void frm_zhu::Form_Load()
{
    setWindowTitle(gAppTitle);
    Form_Activate();
    SelectAllFlag = false;
    gDeleteMode = 0;
    clearStatusPanels();
    gListSql = ProjectListQuery::all();
    Combo1->clear();
    Combo1->addItem(QStringLiteral("全部"));
    Combo1->blockSignals(true);
    Combo1->setCurrentIndex(0);
    Combo1->blockSignals(false);
    ListView1->setColumns({QStringLiteral("成果登记号"), QStringLiteral("奖项"), QStringLiteral("项目名称"),
                           QStringLiteral("申报登记单位"), QStringLiteral("年度"), QStringLiteral("成果类型"),
                           QStringLiteral("主要完成人"), QStringLiteral("主管部门")},
                          {1400, 1000, 3500, 4000, 1000, 1200, 4500, 4500});
    fitRegNoColumn(ListView1);
    ListView1->listModel()->setRows({});
    Label4->setText(QString::number(ListView1->count()));
    // A file that another program writes now is read once it is free: the
    // window comes at once, and its list fills by itself then; the
    // input-check services likewise, which refuse nothing until then.
    const QString current = GetConnString();
    m_firstListAwaited = !runOnceFree(
        this, QStringLiteral("first list"),
        [this, current] {
            // Only the entry "全部" stands in the filter meanwhile.
            Combo1->clear();
            Combo1->addItem(QStringLiteral("全部"));
            if (db::heldByAnotherProgram(current) || !loadFirstList())
                throw db::DbError::fileHeld(current);
            m_firstListAwaited = false;
        },
        {}, current);
    const QString codes = siblingCodeDbPath();
    runOnceFree(
        this, QStringLiteral("input checks"),
        [this, codes] {
            if (db::heldByAnotherProgram(codes) || !loadInputChecks())
                throw db::DbError::fileHeld(codes);
        },
        {}, codes);
}

bool frm_zhu::loadInputChecks()
{
    // A code database that is not there (the award program not installed)
    // or that cannot be read refuses nothing, and is not waited for.
    bool held = false;
    if (!illcha.initialize({}, &held) && held)
        return false;
    return mCodeLimit.initialize({}, &held) || !held;
}

bool frm_zhu::loadFirstList()
{
    // The first list of the run and what comes with it read beside the
    // file's quick check, so that the list shows at once; whatever else
    // opens the file waits for the check.
    const db::OpenFlags firstList = db::OpenFlags::ReadOnly | db::OpenFlags::BesideCheck;
    // Another program that kept the file beyond the wait: the rest would
    // wait for it as long again.
    const auto held = [](const db::DbError &e) {
        return e.held() || db::heldByAnotherProgram(GetConnString());
    };
    // Scratch tables left by an interrupted job. A start without them writes
    // nothing, so the list does not wait for the file's check; a drop does.
    try {
        QStringList left;
        {
            db::Connection look(GetConnString(), firstList);
            for (const char *t : kScratchTables)
                if (look.tableExists(QString::fromLatin1(t)))
                    left << QString::fromLatin1(t);
        }
        if (!left.isEmpty()) {
            db::Connection conn(GetConnString());
            db::Transaction drop(conn, {QStringLiteral("main")});
            for (const QString &t : left)
                conn.tryExec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t));
            drop.commit();
        }
    } catch (const db::DbError &e) {
        if (held(e))
            return false;
    }
    try {
        FillComboFromCode(Combo1, QStringLiteral("DJCG_CODE_ZD_01"), firstList);
    } catch (const db::DbError &e) {
        if (held(e))
            return false;
    }
    Combo1->blockSignals(true);
    Combo1->setCurrentIndex(0);
    Combo1->blockSignals(false);
    try {
        FillProjectList(ListView1, firstList);
    } catch (const db::DbError &e) {
        if (held(e))
            return false;
    }
    clearLeftoverMarks();
    return true;
}

void frm_zhu::clearLeftoverMarks()
{
    // The first list shows every main record with its mark. At the start no
    // job runs, so a tick is a mark that a killed export or numbering left
    // (clearing it writes, and waits for the file's check; a start without
    // one writes nothing). A failure is told by the file's next use.
    const ProjectRows &rows = ListView1->listModel()->rows();
    std::vector<int> ticked;
    for (qsizetype r = 0; r < rows.size(); ++r)
        if (rows.checked(r))
            ticked.push_back(int(r));
    if (ticked.empty())
        return;
    try {
        exchange::clearLeftoverMarks(GetConnString());
    } catch (const db::DbError &) {
        return;
    }
    for (int r : ticked)
        ListView1->listModel()->setChecked(r, false);
}

void frm_zhu::Form_Activate()
{
    // The rule works on the window's outer size, title and menu bars included.
    const QRect outer = frameGeometry();
    const int width = outer.width() - tw(40);
    const int top2 = tw(kFrame2Top, true);
    const int listTop = tw(kListTop, true);
    const int avail = centralWidget()->height();
    const int frame2Rule = outer.height() - top2 - tw(200, true);
    const int frame2Height = std::max(0, std::min(frame2Rule, avail - top2 - tw(20, true)));
    const int listRule = frame2Rule - listTop - tw(1000, true);
    const int listHeight = std::max(0, std::min(listRule, frame2Height - listTop - tw(60, true)));
    Frame1->resize(std::max(0, width), Frame1->height());
    Frame2->resize(std::max(0, width), frame2Height);
    ListView1->resize(std::max(0, width - tw(100)), listHeight);
    update();
}

void frm_zhu::Form_GotFocus()
{
    if (ListView1->count() > 0)
        return;
    setProjectCommandsEnabled(false);
    update();
}

void frm_zhu::setProjectCommandsEnabled(bool on)
{
    m_projectCommandsDisabled = !on;
    for (const char *name : kProjectCommands) {
        const QString n = QString::fromLatin1(name);
        if (auto *b = findChild<QPushButton *>(n))
            b->setEnabled(on);
        else if (auto *a = findChild<QAction *>(n))
            a->setEnabled(on);
    }
}

void frm_zhu::listFilled()
{
    if (m_projectCommandsDisabled && ListView1->count() > 0)
        setProjectCommandsEnabled(true);
}

void frm_zhu::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    Form_Activate();
    // Only when none of the window's controls could take the focus.
    QTimer::singleShot(0, this, [this] {
        if (isActiveWindow() && !focusWidget())
            Form_GotFocus();
    });
}

void frm_zhu::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    Form_Activate();
}

bool frm_zhu::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ListView1 && e->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason
            || r == Qt::ShortcutFocusReason)
            clearStatusPanels();
    } else if (watched == ListView1->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::RightButton)
            dj_kjcd->popup(me->globalPosition().toPoint());
    }
    return QMainWindow::eventFilter(watched, e);
}

void frm_zhu::clearStatusPanels()
{
    for (QLabel *p : StatusPanels)
        p->clear();
}

void frm_zhu::ListView1_ItemClick(int)
{
    const int current = ListView1->currentRowIndex();
    if (ListView1->selectedRows().size() > 1 || current < 0) {
        clearStatusPanels();
        return;
    }
    const ProjectListRow &row = ListView1->listModel()->row(current);
    StatusPanels[0]->setText(row.name);
    StatusPanels[1]->setText(row.unit);
    StatusPanels[2]->setText(row.year);
}

void frm_zhu::refillList()
{
    try {
        FillProjectList(ListView1);
    } catch (const db::DbError &e) {
        ui::error(e.message());
    }
}

void frm_zhu::Combo1_Click()
{
    gTypeFilter = Combo1->currentText();
    gDeleteMode = 0;
    if (gTypeFilter == QStringLiteral("全部"))
        gListSql = ProjectListQuery::all();
    else
        gListSql = ProjectListQuery{QStringLiteral("CG_LX = ?"), {gTypeFilter}, {}};
    refillList();
}

// ---------------------------------------------------------------------------
// Record commands

void frm_zhu::dj_cxcmd_Click() { showQueryWindow(false); }
void frm_zhu::dj_cx_Click() { showQueryWindow(false); }
void frm_zhu::dj_lnsjcx_Click() { showQueryWindow(true); }


void frm_zhu::dj_tjcmd_Click()
{
    showTypeChooser();
    setEnabled(false);
}

void frm_zhu::dj_xmtj_Click() { showTypeChooser(); }

void frm_zhu::dj_kjtj_Click() { project_form::showEntryWindow(QString()); }

int frm_zhu::scanForOne(const QString &severalText)
{
    const QList<int> rows = ListView1->selectedRows();
    for (int r : rows)
        gSelIndex = r + 1;
    if (rows.size() > 1) {
        ui::info(severalText);
        return -1;
    }
    if (rows.size() == 1)
        return rows.first();
    // Nothing highlighted: the current row is opened, and it is that row the
    // edit window rewrites after a save, not the one opened last time.
    const int current = ListView1->currentRowIndex();
    if (current >= 0)
        gSelIndex = current + 1;
    return current;
}

void frm_zhu::editProject(bool quietWhenEmpty)
{
    gEditMode = QStringLiteral("0");
    if (ListView1->count() == 0) {
        if (!quietWhenEmpty)
            ui::info(QStringLiteral("没有选择的项目，不能进行编辑操作！"));
        return;
    }
    const int r = scanForOne(QStringLiteral("不允许一次编辑多条记录,请您逐条编辑"));
    if (r < 0)
        return;
    const ProjectListRow &row = ListView1->listModel()->row(r);
    gSelName = row.name;
    gSelUnit = row.unit;
    gSelYear = row.year;
    project_form::showEditWindow(project_form::EditOpener::MainWindow);
    if (project_form::editWindowOpen())
        setEnabled(false);
}

void frm_zhu::dj_xgcmd_Click() { editProject(false); }
void frm_zhu::dj_xmxg_Click() { editProject(false); }
void frm_zhu::dj_kjxg_Click() { editProject(true); }
void frm_zhu::ListView1_DblClick() { editProject(true); }

void frm_zhu::dj_tjfzcmd_Click()
{
    gEditMode = QStringLiteral("1");
    if (ListView1->count() == 0) {
        ui::info(QStringLiteral("没有选择的项目，不能进行复制添加操作！"));
        return;
    }
    const int r = scanForOne(QStringLiteral("不允许一次添加复制多条记录,请您逐条复制"));
    if (r < 0)
        return;
    const ProjectListRow &row = ListView1->listModel()->row(r);
    ui::info(row.type == QStringLiteral("应用技术") ? QStringLiteral("注意，当前添加的项目类型为“应用技术”")
                                                   : QStringLiteral("注意，当前添加的项目类型为“基础理论或软科学”"));
    gSelName = row.name;
    gSelUnit = row.unit;
    gSelYear = row.year;
    project_form::showEditWindow(project_form::EditOpener::MainWindow);
    if (project_form::editWindowOpen())
        setEnabled(false);
}

void frm_zhu::dj_sccmd_Click()
{
    if (ListView1->count() == 0) {
        ui::info(QStringLiteral("没有选择的项目，不能进行删除操作！"));
        return;
    }
    const QList<int> rows = ListView1->selectedRows();
    QList<ProjectKey> keys;
    const ProjectRows &listed = ListView1->listModel()->rows();
    for (int r : rows)
        keys.append({listed.name(r), listed.unit(r)});
    if (rows.size() >= 2) {
        if (!ask(QStringLiteral("确定要删除所选的%1个项目吗？").arg(rows.size()), kDeleteTitle))
            return;
        if (runDeletion([&] { deleteProjects(GetConnString(), keys); }))
            refillMainList();
        return;
    }
    if (gDeleteMode == 1) {
        deleteInNarrowedList();
        return;
    }
    if (rows.isEmpty()) {
        ui::info(QStringLiteral("请选择要删除的记录"));
        return;
    }
    const ProjectKey key = keys.first();
    if (!ask(QStringLiteral("确定要删除“%1”项目吗").arg(key.name), kDeleteTitle))
        return;
    int count = 0;
    try {
        count = countMainRecords(GetConnString(), key);
    } catch (const db::DbError &e) {
        ui::error(e.message(), kDeleteTitle);
        return;
    }
    if (count > 1) {
        if (!ask(QStringLiteral("项目“%1”有%2个，是否继续指定删除项目？").arg(key.name, QString::number(count)), ui::kInfoTitle))
            return;
        gListSql = ProjectListQuery{QStringLiteral("MC_XMZ = ? AND MC_DW = ?"), {key.name, key.unit}, {}};
        refillList();
        ui::info(QStringLiteral("项目“%1”有%2个，请选择要删除的对象").arg(key.name, QString::number(count)));
        gDeleteMode = 1;
        return;
    }
    if (runDeletion([&] { deleteProjects(GetConnString(), {key}); }))
        refillMainList();
}

// The list shows only records that share one name and unit: the highlighted
// record (or the current one) is removed, told apart by its row.
void frm_zhu::deleteInNarrowedList()
{
    const QList<int> rows = ListView1->selectedRows();
    const int r = rows.size() == 1 ? rows.first() : ListView1->currentRowIndex();
    if (r < 0) {
        ui::info(QStringLiteral("请选择要删除的记录"));
        return;
    }
    const ProjectListRow row = ListView1->listModel()->row(r);
    if (!ask(QStringLiteral("确定要删除完成单位是“%1”的记录吗").arg(row.unit), ui::kInfoTitle))
        return;
    if (runDeletion([&] { deleteMainRecord(GetConnString(), row.rowId, {row.name, row.unit}); }))
        refillMainList();
}

void frm_zhu::dj_dcdsb_Click()
{
    QList<project_form::ProjectKey> keys;
    const ProjectRows &listed = ListView1->listModel()->rows();
    for (int r : ListView1->selectedRows())
        keys.append({listed.name(r), listed.unit(r)});
    const auto progress = [this](const QString &text) {
        Label5->setText(text);
        Label5->repaint(); // the job runs without returning to the event loop
    };
    if (exchange::awardExportCommand(keys, progress))
        refillMainList();
}

void frm_zhu::dj_xmqx_Click()
{
    SelectAllFlag = true;
    ListView1->selectAllRows();
}

void frm_zhu::Command1_Click() { admin::openNumbering(this); }
void frm_zhu::dj_dmwh_Click() { admin::openAdminLogin(this, 0); }
void frm_zhu::dj_drdm_Click() { admin::importCodeLibraryCommand(this); }
void frm_zhu::dj_dcdm_Click()
{
    if (!QFileInfo(paths::resolve(QStringLiteral("templete\\tempqolva\\djcode.run"))).isFile()) {
        ui::warn(QStringLiteral("代码库模板文件“djcode.run”不存在，请确定系统模板路径下是否有该文件！"));
        return;
    }
    admin::openAdminLogin(this, 1);
}

void frm_zhu::dj_bz_Click()
{
    const QString file = paths::resolve(QStringLiteral("qolvahelp.chm"));
    if (!QFileInfo(file).isFile()) {
        ui::info(QStringLiteral("无法显示帮助目录，该工程没有相关联的帮助。"));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        ui::info(QStringLiteral("无法打开帮助文件“%1”。").arg(QDir::toNativeSeparators(file)));
}

void frm_zhu::dj_tc_Click()
{
    m_exiting = true;
    if (!close())
        m_exiting = false;
}

void frm_zhu::closeEvent(QCloseEvent *e)
{
    if (!m_exiting) {
        // The close box unloads the main window only; the program ends once
        // no other window of it is open. While a window it opened holds it
        // disabled, it cannot be closed, as a disabled window takes no input.
        if (!isEnabled()) {
            e->ignore();
            return;
        }
        // Unloaded: hidden for good, kept only for its input-check services;
        // the other windows no longer reach it.
        setMainWindowLink(nullptr);
        setAttribute(Qt::WA_DeleteOnClose, false);
        e->accept();
        return;
    }
    // Open project windows ask their own closing questions first.
    if (!project_form::closeProjectWindows()) {
        e->ignore();
        return;
    }
    if (m_exiting) {
        // The printed summaries' working copies; one that another person
        // holds open stays as it is, and they are named.
        QDir dir(paths::resolve(QStringLiteral("templete\\tempqolva")));
        const QStringList copies =
            dir.entryList({QStringLiteral("sample_prn*.doc"), QStringLiteral("sample_prn*.docx")}, QDir::Files);
        for (const QString &f : copies) {
            if (const QString other = doc::heldByOtherText(dir.filePath(f)); !other.isEmpty())
                ui::info(other);
            else
                QFile::remove(dir.filePath(f));
        }
    }
    closeTypeChooser();
    e->accept();
    QCoreApplication::quit();
}

void frm_zhu::mustest(bool &mus, bool allProjects)
{
    mus = false;
    db::Connection conn(GetConnString());
    mus = exchange::mustest(conn, allProjects ? exchange::CheckScope::All : exchange::CheckScope::Marked);
}

// ---------------------------------------------------------------------------
// Exchange files

void frm_zhu::exchangeExport(bool popup)
{
    gListCount = ListView1->count();
    QList<ProjectKey> keys;
    const ProjectRows &listed = ListView1->listModel()->rows();
    for (int r : ListView1->selectedRows())
        keys.append({listed.name(r), listed.unit(r)});
    const bool all = SelectAllFlag;
    SelectAllFlag = false;
    exchange::runExchangeExport(GetConnString(), popup ? exchange::ExportCommand::Popup : exchange::ExportCommand::Menu,
                                keys, all, IncompleteFlag, this);
}

void frm_zhu::dj_xmdc_Click() { exchangeExport(false); }
void frm_zhu::dj_kjdc_Click() { exchangeExport(true); }
void frm_zhu::dj_lnsjnd_Click() { exchange::openHistoryYearExport(this); }
void frm_zhu::dr_dnsjk_Click() { exchange::runImportCommand(this); }

} // namespace qolva

#include "main/resultlists.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/marks.h"
#include "app/oncefree.h"
#include "app/projectlist.h"
#include "exchange/targetloop.h"
#include "main/frm_djcx.h"
#include "main/resultsummary.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "project_form/projectwindows.h"
#include "reports/customreportwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qolva {

namespace {
QPointer<frm_dnll> g_dnll;
QPointer<frm_lsll> g_lsll;

template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPushButton *button(QWidget *parent, const char *name, const char16_t *caption)
{
    return named(new QPushButton(QString::fromUtf16(caption), parent), name);
}

} // namespace

frm_dnll *currentYearResultList() { return g_dnll; }
frm_lsll *earlierYearResultList() { return g_lsll; }

ResultListWindow::ResultListWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ListView1 = named(new ProjectListView(this), "ListView1");
}

void ResultListWindow::Form_Load()
{
    setWindowTitle(gAppTitle);
    ListView1->listModel()->setRows({});
    ListView1->setColumns({QStringLiteral("成果登记号"), QStringLiteral("奖项"), QStringLiteral("项目名称"),
                           QStringLiteral("登记单位"), QStringLiteral("年度"), QStringLiteral("成果类型"),
                           QStringLiteral("主要完成人"), QStringLiteral("主管部门")},
                          {1200, 1200, 3500, 3500, 800, 1200, 3500, 3500});
    fitRegNoColumn(ListView1);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    resize(ListView1->logicalDpiX() * 14000 / 1440, ListView1->logicalDpiY() * 6000 / 1440);
}

int ResultListWindow::noteHighlightedRows()
{
    const QList<int> rows = ListView1->selectedRows();
    if (!rows.isEmpty())
        gSelIndex = rows.last() + 1;
    return int(rows.size());
}

bool ResultListWindow::takeCurrentProject()
{
    const int r = ListView1->currentRowIndex();
    if (r < 0)
        return false;
    const ProjectListRow &row = ListView1->listModel()->row(r);
    gSelName = row.name;
    gSelUnit = row.unit;
    gSelYear = row.year;
    gEditMode = QStringLiteral("0");
    return true;
}

void ResultListWindow::closeEvent(QCloseEvent *e)
{
    if (g_dnll.data() == static_cast<QObject *>(this))
        g_dnll = nullptr;
    if (g_lsll.data() == static_cast<QObject *>(this))
        g_lsll = nullptr;
    if (frm_djcx *q = queryWindow()) {
        q->setEnabled(true);
        ui::returnTo(q, this);
    }
    e->accept();
}

void ResultListWindow::exitBoth()
{
    close();
    if (frm_djcx *q = queryWindow())
        q->close();
}

// ---- current-year list ----

frm_dnll::frm_dnll(QWidget *parent) : ResultListWindow(parent)
{
    setObjectName(QStringLiteral("frm_dnll"));
    Label1 = named(new QLabel(QStringLiteral("当年数据库查询结果"), this), "Label1");
    Label2 = named(new QLabel(QStringLiteral("项目数："), this), "Label2");
    Label3 = named(new QLabel(this), "Label3");
    dj_gdbbcmd = button(this, "dj_gdbbcmd", u"生成查询结果汇总表");
    dscbb = button(this, "dscbb", u"生成自定义报表");
    dj_cxbjcmd = button(this, "dj_cxbjcmd", u"编辑打印");
    dj_dncxbackcmd = button(this, "dj_dncxbackcmd", u"返 回");
    dj_dncxtcmd = button(this, "dj_dncxtcmd", u"退 出");

    auto *head = new QHBoxLayout;
    head->addWidget(Label1);
    head->addStretch(1);
    head->addWidget(Label2);
    head->addWidget(Label3);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {dj_gdbbcmd, dscbb, dj_cxbjcmd})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(dj_dncxbackcmd);
    buttons->addWidget(dj_dncxtcmd);
    auto *v = new QVBoxLayout(this);
    v->addLayout(head);
    v->addWidget(ListView1, 1);
    v->addLayout(buttons);

    connect(dj_gdbbcmd, &QPushButton::clicked, this, [this] { showResultSummaryTable(false, this); });
    connect(dscbb, &QPushButton::clicked, this, [this] { reports::showCustomReport(this); });
    connect(dj_cxbjcmd, &QPushButton::clicked, this, &frm_dnll::dj_cxbjcmd_Click);
    connect(ListView1, &QAbstractItemView::doubleClicked, this, &frm_dnll::ListView1_DblClick);
    connect(dj_dncxbackcmd, &QPushButton::clicked, this, &QWidget::close);
    connect(dj_dncxtcmd, &QPushButton::clicked, this, [this] { exitBoth(); });
    Form_Load();
}

void frm_dnll::dj_cxbjcmd_Click()
{
    if (ListView1->count() == 0)
        return;
    if (noteHighlightedRows() > 1) {
        ui::info(QStringLiteral("不允许一次编辑多条记录,请您逐条编辑！"));
        return;
    }
    if (takeCurrentProject())
        project_form::showEditWindow(project_form::EditOpener::CurrentYearResults, this);
}

void frm_dnll::ListView1_DblClick()
{
    if (ListView1->count() == 0)
        return;
    noteHighlightedRows();
    if (takeCurrentProject())
        project_form::showEditWindow(project_form::EditOpener::CurrentYearResults, this);
}

// ---- earlier-years list ----

frm_lsll::frm_lsll(QWidget *parent) : ResultListWindow(parent)
{
    setObjectName(QStringLiteral("frm_lsll"));
    Label3 = named(new QLabel(QStringLiteral("历年数据库查询结果"), this), "Label3");
    Label2 = named(new QLabel(QStringLiteral("项目数:"), this), "Label2");
    Label1 = named(new QLabel(this), "Label1");
    dj_lngdbbcmd = button(this, "dj_lngdbbcmd", u"生成查询结果汇总表");
    lscbb = button(this, "lscbb", u"生成自定义报表");
    Command3 = button(this, "Command3", u"导 出");
    dj_lnqxcmd = button(this, "dj_lnqxcmd", u"全 选");
    dj_lnsxcmd = button(this, "dj_lnsxcmd", u"刷 新");
    dj_lntccmd = button(this, "dj_lntccmd", u"返回");
    dj_lnjscmd = button(this, "dj_lnjscmd", u"退出");

    auto *head = new QHBoxLayout;
    head->addWidget(Label3);
    head->addStretch(1);
    head->addWidget(Label2);
    head->addWidget(Label1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {dj_lngdbbcmd, lscbb, Command3, dj_lnqxcmd, dj_lnsxcmd})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(dj_lntccmd);
    buttons->addWidget(dj_lnjscmd);
    auto *v = new QVBoxLayout(this);
    v->addLayout(head);
    v->addWidget(ListView1, 1);
    v->addLayout(buttons);

    connect(dj_lngdbbcmd, &QPushButton::clicked, this, [this] { showResultSummaryTable(true, this); });
    connect(lscbb, &QPushButton::clicked, this, [this] { reports::showCustomReport(this); });
    connect(Command3, &QPushButton::clicked, this, &frm_lsll::Command3_Click);
    connect(dj_lnqxcmd, &QPushButton::clicked, this, &frm_lsll::dj_lnqxcmd_Click);
    connect(dj_lnsxcmd, &QPushButton::clicked, this, &frm_lsll::dj_lnsxcmd_Click);
    connect(ListView1, &QAbstractItemView::doubleClicked, this, &frm_lsll::ListView1_DblClick);
    connect(ListView1->listModel(), &ProjectListModel::rowCheckToggled, this, &frm_lsll::ListView1_ItemCheck);
    connect(dj_lntccmd, &QPushButton::clicked, this, &QWidget::close);
    connect(dj_lnjscmd, &QPushButton::clicked, this, [this] { exitBoth(); });
    Form_Load();
}

bool frm_lsll::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        ListView1->setFocus();
    return ResultListWindow::event(e);
}

void frm_lsll::closeEvent(QCloseEvent *e)
{
    // However the list closes, the program reads the current year again; the
    // query window's next run points back at the history database.
    gConnString = currentYearDbPath();
    ResultListWindow::closeEvent(e);
}

void frm_lsll::ListView1_DblClick()
{
    if (ListView1->count() == 0)
        return;
    noteHighlightedRows();
    if (takeCurrentProject())
        project_form::showEditWindow(project_form::EditOpener::EarlierYearResults, this);
}

void frm_lsll::ListView1_ItemCheck(int row, bool checked)
{
    const ProjectListRow &r = ListView1->listModel()->row(row);
    try {
        db::Connection conn(GetConnString());
        conn.exec(QStringLiteral("UPDATE JCSJB SET DC_BJ=? WHERE MC_XMZ=? AND MC_DW=?"), {checked ? 1 : 0, r.name, r.unit});
    } catch (const db::DbError &e) {
        ListView1->listModel()->setChecked(row, !checked);
        ui::error(e.message());
    }
}

void frm_lsll::dj_lnqxcmd_Click()
{
    ListView1->selectAllRows();
    ListView1->setFocus();
}

void frm_lsll::dj_lnsxcmd_Click()
{
    try {
        db::Connection conn(GetConnString());
        clearMarksAtOnce(conn, {QStringLiteral("JCSJB")});
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    try {
        FillProjectList(ListView1);
    } catch (const db::DbError &e) {
        ui::error(e.message());
    }
}

void frm_lsll::Command3_Click()
{
    QList<ProjectYearKey> projects;
    for (int r : ListView1->selectedRows()) {
        const ProjectListRow &row = ListView1->listModel()->row(r);
        projects.append({row.name, row.unit, row.year});
    }
    if (projects.isEmpty()) {
        ui::info(QStringLiteral("选中的项目数为零，请选中要导出的项目后再执行此操作"));
        return;
    }
    // Whatever became of the export, no mark stays behind (ticks included):
    // a written file took them with it. The export tells one outcome: after
    // a failure was told the ticks go quietly, without a wait, or once no
    // other program holds the file.
    const ExportEnd end = Desfile1(projects);
    // The list's ticks go with the marks.
    const QPointer<ProjectListView> list = ListView1;
    const auto unticked = [list] {
        for (int row = 0; list && row < list->count(); ++row)
            list->listModel()->setChecked(row, false);
    };
    if (end == ExportEnd::Written) {
        unticked();
        return;
    }
    const QString history = GetConnString();
    if (end == ExportEnd::Failed) {
        runOnceFree(
            nullptr, QStringLiteral("earlier-years export marks"),
            [history, unticked] {
                clearExportMarks(history);
                unticked();
            },
            [](const db::DbError &) {});
        return;
    }
    try {
        clearExportMarks(history);
        unticked();
    } catch (const db::DbError &e) {
        ui::error(e.message());
    }
}

frm_lsll::ExportEnd frm_lsll::Desfile1(const QList<ProjectYearKey> &projects)
{
    exchange::TargetDialog dialog;
    dialog.proposed = QDir::home().filePath(QStringLiteral("temp.mdb"));
    dialog.filter = QStringLiteral("data files (*.mdb);;All Files (*);;Text Files (*.txt);;Batch Files (*.bat)");
    gFileName = exchange::chooseExportTarget(dialog, this);
    if (gFileName.isEmpty())
        return ExportEnd::Cancelled;
    ExportEnd end = ExportEnd::Written;
    try {
        {
            const exchange::TargetInWriting writing(gFileName);
            exportEarlierYearProjects(GetConnString(), projects, gFileName);
        }
        ui::info(QStringLiteral("导出完成！    "));
    } catch (const db::DbError &e) {
        end = ExportEnd::Failed;
        if (e.diskFull())
            ui::warn(QStringLiteral("磁盘空间不足，无法写入“%1”，请检查！    ").arg(QDir::toNativeSeparators(gFileName)));
        else
            ui::error(QStringLiteral("导出失败：") + e.message());
    }
    gFileName.clear();
    return end;
}

ResultListWindow *createResultList(bool earlierYears)
{
    if (earlierYears) {
        delete g_lsll;
        g_lsll = new frm_lsll;
        return g_lsll;
    }
    delete g_dnll;
    g_dnll = new frm_dnll;
    return g_dnll;
}

} // namespace qolva

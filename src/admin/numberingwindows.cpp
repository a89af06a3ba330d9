#include "admin/numberingwindows.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>

#include "admin/regnumbers.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"

namespace qolva::admin {

namespace {

void showDbError(const db::DbError &e) { ui::error(e.message()); }

} // namespace

frm_zgbmxz *openNumbering(QWidget *owner)
{
    auto *w = new frm_zgbmxz(owner);
    w->dj_zgbmqdcmd->hide();
    w->dj_zgbmqxcmd->hide();
    ui::showOnTop(w, owner);
    if (owner)
        owner->setEnabled(false);
    return w;
}

// A dialog over the window it disables, kept above it (showOnTop).
frm_zgbmxz::frm_zgbmxz(QWidget *owner) : QWidget(nullptr, Qt::Dialog), m_owner(owner)
{
    setObjectName(QStringLiteral("frm_zgbmxz"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(gAppTitle);
    ui::openCentred(this, 5400, 2600, owner);
    Label1 = ui::newControl<QLabel>(this, "Label1", 240, 240, 4800, 300);
    Label1->setText(QStringLiteral("请选择主管单位(部门)"));
    zgbmcom = ui::newControl<QComboBox>(this, "zgbmcom", 240, 600, 4800, 300);
    zgbmcom->setEditable(false);
    Label2 = ui::newControl<QLabel>(this, "Label2", 240, 1080, 4800, 300);
    Label2->setText(QStringLiteral("此功能仅限成果登记号发放单位(部门)使用"));
    dj_fdjhqdcmd = ui::newControl<QPushButton>(this, "dj_fdjhqdcmd", 1200, 1680, 1200, 400);
    dj_fdjhqxcmd = ui::newControl<QPushButton>(this, "dj_fdjhqxcmd", 2880, 1680, 1200, 400);
    dj_zgbmqdcmd = ui::newControl<QPushButton>(this, "dj_zgbmqdcmd", 1200, 1680, 1200, 400);
    dj_zgbmqxcmd = ui::newControl<QPushButton>(this, "dj_zgbmqxcmd", 2880, 1680, 1200, 400);
    for (QPushButton *b : {dj_fdjhqdcmd, dj_zgbmqdcmd})
        b->setText(QStringLiteral("确定"));
    for (QPushButton *b : {dj_fdjhqxcmd, dj_zgbmqxcmd})
        b->setText(QStringLiteral("取消"));
    connect(dj_fdjhqdcmd, &QPushButton::clicked, this, &frm_zgbmxz::dj_fdjhqdcmd_Click);
    connect(dj_fdjhqxcmd, &QPushButton::clicked, this, &frm_zgbmxz::dj_fdjhqxcmd_Click);

    gLastSql = gListSql;
    try {
        ui::appendItems(zgbmcom, departmentChoices(gConnString));
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    zgbmcom->setCurrentIndex(-1);
    gRegSerial = QStringLiteral("000");
    gRegNoPrefix.clear();
}

void frm_zgbmxz::dj_fdjhqdcmd_Click()
{
    // The list asks for the year as it is made (over this chooser); the
    // chooser may be closed or deleted while that box is open. Then the list
    // goes unshown and nothing of the chooser is touched.
    const QPointer<frm_zgbmxz> self(this);
    QPointer<frm_djhview> list;
    try {
        if (!confirmDepartment(gConnString, zgbmcom->currentIndex() < 0 ? QString() : zgbmcom->currentText()))
            return;
        list = new frm_djhview(this);
        if (!self || !isVisible()) {
            delete list.data();
            return;
        }
        m_list = list;
        m_list->refill();
    } catch (const db::DbError &e) {
        showDbError(e);
        if (list)
            list->deleteLater();
        return;
    }
    setEnabled(false);
    hide();
    ui::showOnTop(m_list, m_owner);
    gRegSerial = serialAfter(gRegSerial);
}

void frm_zgbmxz::dj_fdjhqxcmd_Click() { close(); }

void frm_zgbmxz::closeEvent(QCloseEvent *e)
{
    gListSql = gLastSql;
    refillMainList();
    if (m_owner) {
        m_owner->setEnabled(true);
        m_owner->show();
        ui::returnTo(m_owner, this);
    }
    e->accept();
}

frm_djhview::frm_djhview(frm_zgbmxz *chooser) : QWidget(nullptr), m_chooser(chooser)
{
    setObjectName(QStringLiteral("frm_djhview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(gAppTitle);
    ui::openCentred(this, 12000, 7800, chooser);
    Label1 = ui::newControl<QLabel>(this, "Label1", 240, 120, 6000, 400);
    Label1->setText(QStringLiteral("自 动 生 成 登 记 号 "));
    ui::newControl<QLabel>(this, "Label4", 240, 600, 1200, 300)->setText(QStringLiteral("目前年份是："));
    Label5 = ui::newControl<QLabel>(this, "Label5", 1440, 600, 1200, 300);
    ui::newControl<QLabel>(this, "Label2", 3000, 600, 900, 300)->setText(QStringLiteral("项目数："));
    Label3 = ui::newControl<QLabel>(this, "Label3", 3900, 600, 1200, 300);
    ListView1 = ui::newControl<ProjectListView>(this, "ListView1", 240, 1000, 11500, 5800);
    ListView1->setColumns({QStringLiteral("成果登记号"), QStringLiteral("奖项"), QStringLiteral("项目名称"),
                           QStringLiteral("登记单位"), QStringLiteral("年度"), QStringLiteral("成果类型"),
                           QStringLiteral("主要完成人"), QStringLiteral("主管部门")},
                          {2200, 800, 3000, 3500, 1500, 1200, 3500, 3500});
    fitRegNoColumn(ListView1);
    Command1 = ui::newControl<QPushButton>(this, "Command1", 240, 7000, 3200, 450);
    Command1->setText(QStringLiteral("生成选中无号项目的登记号"));
    dj_scdjhcmd = ui::newControl<QPushButton>(this, "dj_scdjhcmd", 3700, 7000, 3200, 450);
    dj_scdjhcmd->setText(QStringLiteral("生成所有无号项目的登记号"));
    dj_scdjhtcmd = ui::newControl<QPushButton>(this, "dj_scdjhtcmd", 7200, 7000, 1200, 450);
    dj_scdjhtcmd->setText(QStringLiteral("退出"));
    connect(Command1, &QPushButton::clicked, this, &frm_djhview::Command1_Click);
    connect(dj_scdjhcmd, &QPushButton::clicked, this, &frm_djhview::dj_scdjhcmd_Click);
    connect(dj_scdjhtcmd, &QPushButton::clicked, this, &QWidget::close);
    askYear();
}

void frm_djhview::askYear()
{
    const QString y = defaultRegYear(today());
    // The year starts every registration number: only four digits are taken,
    // anything else is refused and asked again.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    QString answer;
    for (;;) {
        bool ok = false;
        // Asked while this window is being made, not yet shown: the box opens
        // over the chooser that opens it (boxOwner).
        answer = ui::inputText(
            QStringLiteral("    目前（") + y
                + QStringLiteral(" ）是系统默认年度，用户可按标准格式（4位）输入自定义成果登记年度。            "
                                 "如果点击‘取消’或右上角叉子则取系统默认年度！     "),
            QStringLiteral("修改成果登记年度提示！"), y, &ok, false, this);
        if (!ok || answer.isEmpty()) {
            answer = y;
            break;
        }
        if (fourDigits.match(answer).hasMatch())
            break;
        ui::info(QStringLiteral("成果登记年度须为4位数字（如%1），请重新输入！").arg(y));
    }
    gRegYear = answer;
    Label5->setText(gRegYear);
}

void frm_djhview::refill()
{
    FillProjectList(ListView1);
    Label3->setText(QString::number(ListView1->count()));
}

void frm_djhview::Command1_Click()
{
    QList<qint64> ids;
    for (int r : ListView1->selectedRows()) {
        const ProjectListRow &row = ListView1->listModel()->row(r);
        if (row.regNo.isEmpty())
            ids << row.rowId;
    }
    // The projects are marked by the numbering itself, in its one
    // transaction: no mark is left by a numbering that fails or is
    // cancelled.
    if (!ids.isEmpty()) {
        handOver(true, ids);
        return;
    }
    // No mark stays behind the refusal, which is told once that is so.
    try {
        clearMarks(gConnString);
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    ui::info(QStringLiteral("没有选中项目，或者选中项目已有登记号！"));
}

void frm_djhview::dj_scdjhcmd_Click()
{
    try {
        if (!hasUnnumbered(gConnString, gSelName)) {
            ui::info(QStringLiteral("库中主管部门为“%1”的记录均有登记号！").arg(gSelName));
            return;
        }
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    handOver(false);
}

void frm_djhview::handOver(bool marked, const QList<qint64> &chosen)
{
    gRegNoPrefix = gRegYear + gIndustryCode;
    auto *w = new IssueWindow(this, marked, chosen);
    w->startLabel->setText((marked ? QStringLiteral("下一个登记号将从") : QStringLiteral("下一批登记号将从"))
                           + gRegNoPrefix.trimmed());
    w->Text1->setText(gRegSerial.trimmed());
    w->Label2->setText(QStringLiteral("开始"));
    m_issue = w;
    // Kept above this list, which is disabled (grey) while it is open.
    ui::showOnTop(w, this);
    setEnabled(false);
}

void frm_djhview::closeEvent(QCloseEvent *e)
{
    if (m_issue)
        m_issue->close();
    e->accept();
    if (m_chooser)
        m_chooser->close();
}

// A dialog over the list, so that a window manager keeps it above the list
// (which it disables) as its transient.
IssueWindow::IssueWindow(frm_djhview *list, bool marked, const QList<qint64> &chosen)
    : QWidget(nullptr, Qt::Dialog), m_list(list), m_marked(marked), m_chosen(chosen)
{
    setObjectName(marked ? QStringLiteral("frm_zdsc") : QStringLiteral("frm_scts"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(gAppTitle);
    ui::openCentred(this, 6000, 1900, list);
    startLabel = ui::newControl<QLabel>(this, marked ? "Label1" : "label1", 240, 360, 3000, 300);
    Text1 = ui::newControl<QLineEdit>(this, "Text1", 3300, 300, 1000, 360);
    Label2 = ui::newControl<QLabel>(this, "Label2", 4400, 360, 800, 300);
    if (marked)
        Label2->setText(QStringLiteral("开始"));
    okButton = ui::newControl<QPushButton>(this, marked ? "Command1" : "dj_scqdcmd", 1200, 1000, 1200, 400);
    okButton->setText(QStringLiteral("确定"));
    cancelButton = ui::newControl<QPushButton>(this, marked ? "Command2" : "dj_scqxcmd", 3000, 1000, 1200, 400);
    cancelButton->setText(QStringLiteral("取消"));
    connect(okButton, &QPushButton::clicked, this, &IssueWindow::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

void IssueWindow::confirm()
{
    qint64 start = 0;
    if (!parseSerial(Text1->text(), &start)) {
        ui::info(QStringLiteral("起始序号应为不小于0的整数，请重新输入！"));
        Text1->setFocus();
        return;
    }
    m_confirmed = true;
    try {
        issueNumbers(gConnString, m_marked ? IssueScope::Marked : IssueScope::Department, gSelName, start, m_chosen);
    } catch (const db::DbError &e) {
        // Nothing changed: the list stays as it is, and the file another
        // program holds is not waited for a second time.
        ui::error(QStringLiteral("生成登记号失败，未写入任何登记号：") + e.message());
        close();
        return;
    }
    if (m_list) {
        try {
            m_list->refill();
        } catch (const db::DbError &e) {
            showDbError(e);
        }
    }
    close();
}

void IssueWindow::closeEvent(QCloseEvent *e)
{
    // Left without numbering: marks that a run which never finished left
    // go, as a numbering takes them (nothing is written when there are none).
    if (m_marked && !m_confirmed) {
        try {
            clearMarks(gConnString);
        } catch (const db::DbError &err) {
            showDbError(err);
        }
    }
    if (m_list) {
        m_list->setEnabled(true);
        ui::returnTo(m_list, this);
    }
    e->accept();
}

} // namespace qolva::admin

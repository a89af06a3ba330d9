#include "main/frm_djcx.h"

#include "app/codelists.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "main/resultlists.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/listviews.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qolva {

namespace {
QPointer<frm_djcx> g_query;

int twips(const QWidget *w, int t) { return t * w->logicalDpiX() / 1440; }

void enableMainWindow(bool on)
{
    if (mainWindowExists())
        mainWindow()->setEnabled(on);
}

template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

frm_djcx *queryWindow() { return g_query; }

frm_djcx::frm_djcx(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frm_djcx"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *frame1 = named(new QFrame(this), "Frame1");
    frame1->setFrameShape(QFrame::StyledPanel);
    auto *top = new QHBoxLayout(frame1);
    Label1 = named(new QLabel(frame1), "Label1");
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    f.setBold(true);
    Label1->setFont(f);
    Optdn = named(new QRadioButton(QStringLiteral("当年数据查询"), frame1), "Optdn");
    Optln = named(new QRadioButton(QStringLiteral("历年数据查重"), frame1), "Optln");
    Optdn->setChecked(true);
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(Optdn);
    top->addWidget(Optln);

    auto *cond = named(new QFrame(this), "frmCurCondtion");
    cond->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QHBoxLayout(cond);
    Combo1 = named(new QComboBox(cond), "Combo1");
    Combo2 = named(new QComboBox(cond), "Combo2");
    Combo3 = named(new QComboBox(cond), "Combo3");
    Combo3->setEditable(true);
    Combo3->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(named(new QLabel(QStringLiteral("字段名"), cond), "lblTjzd"));
    grid->addWidget(Combo1, 3);
    grid->addWidget(named(new QLabel(QStringLiteral("关系"), cond), "lblOperator"));
    grid->addWidget(Combo2, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("条件值设置"), cond), "lblValue"));
    grid->addWidget(Combo3, 3);

    auto *addRow = new QHBoxLayout;
    lblExpCount = named(new QLabel(this), "lblExpCount");
    optAnd = named(new QRadioButton(QStringLiteral("“与”条件"), this), "optAnd");
    optOr = named(new QRadioButton(QStringLiteral("“或”条件"), this), "optOr");
    cmdAdd = named(new QPushButton(QStringLiteral("添加(&A)"), this), "cmdAdd");
    // Each pair of options is one choice of its own.
    auto *connectors = new QButtonGroup(this);
    connectors->addButton(optAnd);
    connectors->addButton(optOr);
    auto *modes = new QButtonGroup(this);
    modes->addButton(Optdn);
    modes->addButton(Optln);
    addRow->addWidget(lblExpCount);
    addRow->addStretch(1);
    addRow->addWidget(optAnd);
    addRow->addWidget(optOr);
    addRow->addWidget(cmdAdd);

    lstExpressions = named(new QListWidget(this), "lstExpressions");
    lstExpressions->setSelectionMode(QAbstractItemView::SingleSelection);
    ui::pickNoRowOnFocus(lstExpressions);
    lstSource = named(new QListWidget(this), "lstSource");
    lstSource->hide();

    auto *bottom = new QHBoxLayout;
    cmdCleanUp = named(new QPushButton(QStringLiteral("清空所有条件(&A)"), this), "cmdCleanUp");
    dj_cxqccmd = named(new QPushButton(QStringLiteral("清除"), this), "dj_cxqccmd");
    CmdOK = named(new QPushButton(QStringLiteral("确定"), this), "CmdOK");
    dj_cxqxcmd = named(new QPushButton(QStringLiteral("取消"), this), "dj_cxqxcmd");
    bottom->addWidget(cmdCleanUp);
    bottom->addWidget(dj_cxqccmd);
    bottom->addStretch(1);
    bottom->addWidget(CmdOK);
    bottom->addWidget(dj_cxqxcmd);

    auto *v = new QVBoxLayout(this);
    v->addWidget(frame1);
    v->addWidget(cond);
    v->addLayout(addRow);
    v->addWidget(lstExpressions, 1);
    v->addLayout(bottom);
    resize(twips(this, 8640), twips(this, 5175));

    connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            Combo1_Click();
    });
    connect(cmdAdd, &QPushButton::clicked, this, &frm_djcx::cmdAdd_Click);
    connect(dj_cxqccmd, &QPushButton::clicked, this, &frm_djcx::dj_cxqccmd_Click);
    connect(cmdCleanUp, &QPushButton::clicked, this, &frm_djcx::cmdCleanUp_Click);
    connect(CmdOK, &QPushButton::clicked, this, &frm_djcx::CmdOK_Click);
    connect(dj_cxqxcmd, &QPushButton::clicked, this, &frm_djcx::dj_cxqxcmd_Click);
}

QString frm_djcx::database() const { return m_earlierYears ? historyDbPath() : currentYearDbPath(); }

void frm_djcx::Form_Load()
{
    enableMainWindow(false);
    setWindowTitle(gAppTitle);
    ui::clearItems(Combo1);
    gLastSql = gListSql;
    FillFieldCombo(Combo1);
    RefreshOprsCombo(Combo2);
    ui::clearItems(Combo3);
    cmdAdd->setEnabled(false);
    optAnd->setChecked(true);
    optAnd->setEnabled(false);
    optOr->setEnabled(false);
}

void frm_djcx::Optdn_Click()
{
    m_earlierYears = false;
    gConnString = currentYearDbPath();
    gListSql = gLastSql;
}

void frm_djcx::Optln_Click()
{
    m_earlierYears = true;
    gConnString = historyDbPath();
    gLastSql = gListSql;
    enableMainWindow(false);
}

void frm_djcx::RefreshOprsCombo(QComboBox *cb)
{
    QStringList labels;
    for (const QueryOperator &o : queryOperators())
        labels << o.label;
    ui::setItems(cb, labels);
}

void frm_djcx::FillFieldCombo(QComboBox *cb)
{
    QStringList labels;
    for (const QueryField &f : queryFields())
        labels << f.label;
    ui::appendItems(cb, labels);
}

void frm_djcx::Combo1_Click()
{
    const int fi = queryFieldIndex(Combo1->currentText());
    ui::clearItems(Combo3);
    Combo3->setEditText(QString());
    if (fi >= 0) {
        const QueryField &field = queryFields().at(fi);
        try {
            if (field.values == FieldValues::CodeTable) {
                FillComboFromCode(Combo3, field.codeTable);
                ui::setItems(Combo2, {kEqualsLabel});
            } else {
                if (field.values == FieldValues::Years) {
                    QStringList years;
                    db::Connection conn(GetConnString(), db::OpenFlags::ReadOnly);
                    QSqlQuery q = conn.exec(QStringLiteral("SELECT DJ_RQ FROM JCSJB GROUP BY DJ_RQ"));
                    while (q.next())
                        years << q.value(0).toString();
                    ui::appendItems(Combo3, years);
                }
                RefreshOprsCombo(Combo2);
            }
        } catch (const db::DbError &e) {
            RefreshOprsCombo(Combo2);
            ui::error(e.message());
        }
    }
    cmdAdd->setEnabled(true);
}

void frm_djcx::cmdAdd_Click()
{
    const QString F = Combo1->currentText();
    const QString O = Combo2->currentText();
    const QString V = Combo3->currentText();
    if (V.isEmpty()) {
        ui::error(QStringLiteral("条件值不能为空,请重新设置。"));
        return;
    }
    if (O.isEmpty()) {
        ui::error(QStringLiteral("运算关系值不能为空,请重新设置。"));
        return;
    }
    QueryCondition c;
    c.field = queryFieldIndex(F);
    c.op = queryOperatorIndex(O);
    if (c.field < 0 || c.op < 0)
        return;
    c.value = V;
    if (!m_conditions.isEmpty())
        c.connector = optAnd->isChecked() ? Connector::And : Connector::Or;
    if (c.isAmount() && !parseAmount(V, nullptr)) {
        ui::error(QStringLiteral("“%1”的条件值必须是数字,请重新设置。").arg(F));
        return;
    }
    m_conditions.append(c);
    lstSource->addItem(c.piece());
    lstExpressions->addItem(c.displayLine());
    if (m_conditions.size() == 1) {
        optAnd->setEnabled(true);
        optOr->setEnabled(true);
    }
    lblExpCount->setText(QStringLiteral("已设置了 ") + QString::number(lstExpressions->count())
                         + QStringLiteral("  个条件"));
}

void frm_djcx::dj_cxqccmd_Click()
{
    const int i = ui::highlightedRow(lstExpressions);
    if (i < 0) {
        ui::info(QStringLiteral("请选择要清除的条件"));
        return;
    }
    if (i == 0) {
        ui::info(QStringLiteral("不能清除第一条件，如要清除，请选择清空所有条件"));
        return;
    }
    delete lstExpressions->takeItem(i);
    delete lstSource->takeItem(i);
    m_conditions.removeAt(i);
}

void frm_djcx::cmdCleanUp_Click()
{
    lstExpressions->clear();
    lstSource->clear();
    m_conditions.clear();
}

void frm_djcx::CmdOK_Click()
{
    if (m_earlierYears)
        gConnString = historyDbPath();
    const ProjectListQuery q = buildListQuery(m_conditions);
    gReportWhere = q.where.isEmpty() ? QString() : QStringLiteral(" where ") + q.where;
    gReportBinds = q.binds;
    gListSql = q;

    bool found = false;
    try {
        db::Connection conn(GetConnString(), db::OpenFlags::ReadOnly);
        QString sql = QStringLiteral("SELECT 1 FROM JCSJB");
        if (!q.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + q.where;
        found = conn.scalar(sql + QStringLiteral(" LIMIT 1"), q.binds).isValid();
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    if (!found) {
        if (!m_earlierYears)
            ui::info(QStringLiteral("没有查到符合条件的数据！"));
        else if (!m_conditions.isEmpty())
            ui::info(QStringLiteral("没有查到符合条件的数据!  "));
        else
            ui::info(QStringLiteral("没有查到符合条件的数据 "));
        return;
    }

    ResultListWindow *list = createResultList(m_earlierYears);
    try {
        FillProjectList(list->ListView1);
    } catch (const db::DbError &e) {
        list->close();
        ui::error(e.message());
        return;
    }
    list->countLabel()->setText(QString::number(list->ListView1->count()));
    setEnabled(false);
    list->setWindowModality(Qt::ApplicationModal);
    ui::openCentred(list, this);
    list->show();
}

void frm_djcx::dj_cxqxcmd_Click()
{
    enableMainWindow(true);
    close();
}

void frm_djcx::closeEvent(QCloseEvent *e)
{
    if (g_query == this)
        g_query = nullptr;
    gConnString = currentYearDbPath();
    gListSql = gLastSql;
    enableMainWindow(true);
    if (mainWindowExists())
        ui::returnTo(mainWindow(), this);
    if (ProjectListView *list = mainProjectList()) {
        try {
            FillProjectList(list);
        } catch (const db::DbError &err) {
            ui::error(err.message());
        }
    }
    e->accept();
}

void showQueryWindow(bool earlierYears)
{
    if (g_query) {
        g_query->raise();
        g_query->activateWindow();
        return;
    }
    if (ProjectListView *list = mainProjectList()) {
        const QList<int> rows = list->selectedRows();
        if (!rows.isEmpty())
            gSelIndex = rows.last() + 1;
    }
    g_query = new frm_djcx;
    frm_djcx *w = g_query;
    ui::openCentred(w, mainWindowExists() ? mainWindow() : nullptr);
    w->Form_Load();
    if (earlierYears) {
        w->Optdn->hide();
        w->Optln->setChecked(true);
        w->Optln_Click();
        w->Optln->hide();
        w->Label1->setText(w->Optln->text());
    } else {
        w->Optln->hide();
        w->Optdn->setChecked(true);
        w->Optdn_Click();
        w->Optdn->hide();
        w->Label1->setText(w->Optdn->text());
    }
    w->show();
    enableMainWindow(false);
}

} // namespace qolva

#include "main/frm_zhu.h"

#include "app/codelists.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "platform/db/database.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qolva {

namespace {
QPointer<frm_zhu> g_main;
}

frm_zhu *mainWindow()
{
    if (!g_main) {
        g_main = new frm_zhu;
        g_main->setAttribute(Qt::WA_DeleteOnClose);
    }
    return g_main;
}

bool mainWindowExists() { return !g_main.isNull(); }

frm_zhu::frm_zhu(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frm_zhu"));
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    auto *row = new QHBoxLayout;
    auto *label1 = new QLabel(QStringLiteral("成果类型"), central);
    label1->setObjectName(QStringLiteral("Label1"));
    Combo1 = new QComboBox(central);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumWidth(160);
    auto *label3 = new QLabel(QStringLiteral("项目数"), central);
    label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral("0"), central);
    Label4->setObjectName(QStringLiteral("Label4"));
    row->addWidget(label1);
    row->addWidget(Combo1);
    row->addSpacing(24);
    row->addWidget(label3);
    row->addWidget(Label4);
    row->addStretch(1);
    v->addLayout(row);
    ListView1 = new ProjectListView(central);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    v->addWidget(ListView1, 1);
    setCentralWidget(central);
    resize(1000, 640);
    setMainProjectList(ListView1, Label4);
}

void frm_zhu::Form_Load()
{
    setWindowTitle(gAppTitle);
    gDeleteMode = 0;
    try {
        db::Connection conn(GetConnString());
        for (const char *t : {"temp", "temp1", "temp2", "temp3", "temp4", "temp5", "temp8"})
            conn.tryExec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QString::fromLatin1(t)));
    } catch (const db::DbError &) {
    }
    gListSql = ProjectListQuery::all();
    Combo1->clear();
    Combo1->addItem(QStringLiteral("全部"));
    try {
        FillComboFromCode(Combo1, QStringLiteral("DJCG_CODE_ZD_01"));
    } catch (const db::DbError &) {
    }
    ListView1->setColumns({QStringLiteral("成果登记号"), QStringLiteral("奖项"), QStringLiteral("项目名称"),
                           QStringLiteral("申报登记单位"), QStringLiteral("年度"), QStringLiteral("成果类型"),
                           QStringLiteral("主要完成人"), QStringLiteral("主管部门")},
                          {1400, 1000, 3500, 4000, 1000, 1200, 4500, 4500});
    try {
        FillProjectList(ListView1);
    } catch (const db::DbError &) {
    }
    illcha.initialize();
    mCodeLimit.initialize();
}

} // namespace qolva

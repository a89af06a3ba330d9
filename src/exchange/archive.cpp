#include "exchange/archive.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "exchange/childwindow.h"
#include "exchange/historydb.h"
#include "exchange/mustest.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace qolva::exchange {

namespace {

QPointer<frm_gdnd> g_window;

} // namespace


void archiveCommand(QWidget *owner, bool &incompleteFlag)
{
    incompleteFlag = false;
    try {
        if (!hasProjects(GetConnString())) {
            ui::info(QStringLiteral("数据库中没有相应数据"));
            return;
        }
        db::Connection conn(GetConnString());
        incompleteFlag = mustest(conn, CheckScope::All);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    if (incompleteFlag)
        return;
    if (g_window) {
        g_window->raise();
        return;
    }
    g_window = new frm_gdnd(owner);
    showOverOwner(g_window, owner);
}

frm_gdnd *archiveWindow() { return g_window; }

frm_gdnd::frm_gdnd(QWidget *owner) : QWidget(nullptr), m_owner(owner)
{
    setObjectName(QStringLiteral("frm_gdnd"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(gAppTitle);
    ui::openCentred(this, 4200, 2300, owner);
    Label1 = ui::newControl<QLabel>(this, "Label1", 360, 300, 3400, 300);
    Label1->setText(QStringLiteral("请选择年度"));
    CmbDate = ui::newControl<QComboBox>(this, "CmbDate", 360, 720, 3400, 300);
    CmbDate->setEditable(true);
    Command1 = ui::newControl<QPushButton>(this, "Command1", 480, 1400, 1200, 400);
    Command1->setText(QStringLiteral("确定"));
    Command2 = ui::newControl<QPushButton>(this, "Command2", 2400, 1400, 1200, 400);
    Command2->setText(QStringLiteral("取消"));
    connect(Command1, &QPushButton::clicked, this, &frm_gdnd::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);

    const int year = thisYear();
    QStringList years;
    for (int d = 2; d >= -9; --d)
        years << QString::number(year + d);
    CmbDate->addItems(years);
    CmbDate->setCurrentIndex(-1);
    CmbDate->setEditText(QString::number(year));
}

void frm_gdnd::Command1_Click()
{
    const QString year = CmbDate->currentText();
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(year).hasMatch()) {
        ui::warn(QStringLiteral("年度必须为四位数字，请重新输入！"));
        return;
    }
    try {
        const bool present = yearCount(historyDbPath(), year) > 0;
        bool archive = true;
        if (present)
            archive = ui::msgBox(year + QStringLiteral("年数据曾经归档，是否再次归档？"), ui::kInfoTitle, ui::Icon::None,
                                 ui::Buttons::YesNo, ui::Answer::No)
                      == ui::Answer::Yes;
        if (archive) {
            archiveYear(GetConnString(), historyDbPath(), year, present);
            ui::info(year + QStringLiteral("年数据归档完成！"));
        }
    } catch (const db::DbError &e) {
        // Nothing changed: the list is not read again, which would wait
        // for a file another program holds a second time.
        ui::error(e.message());
        close();
        return;
    }
    refillMainList();
    close();
}

void frm_gdnd::closeEvent(QCloseEvent *e)
{
    releaseOwner(m_owner);
    e->accept();
}

} // namespace qolva::exchange

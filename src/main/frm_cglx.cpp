#include "main/frm_cglx.h"

#include "app/mainwindowlink.h"
#include "main/frm_zhu.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"
#include "project_form/projectwindows.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace qolva {

namespace {
QPointer<frm_cglx> g_chooser;
bool g_leaving = false; // the program ends: the main window is left alone
} // namespace

frm_cglx::frm_cglx(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("frm_cglx"));
    setWindowTitle(QStringLiteral("请先选择成果类型"));
    Label1 = ui::newControl<QLabel>(this, "Label1", 360, 300, 1500, 255);
    Label1->setText(QStringLiteral("请选择成果类型"));
    chengguoleixing = ui::newControl<QComboBox>(this, "chengguoleixing", 1860, 240, 1800, 300);
    Command5 = ui::newControl<QPushButton>(this, "Command5", 840, 960, 1000, 375);
    Command5->setText(QStringLiteral("确  定"));
    Command2 = ui::newControl<QPushButton>(this, "Command2", 2280, 960, 1000, 375);
    Command2->setText(QStringLiteral("取  消"));
    setFixedSize(ui::twips(this, 4100), ui::twips(this, 1700, Qt::Vertical));

    connect(chengguoleixing, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            chengguoleixing_Click();
    });
    connect(Command5, &QPushButton::clicked, this, &frm_cglx::Command5_Click);
    connect(Command2, &QPushButton::clicked, this, &frm_cglx::Command2_Click);
}

void frm_cglx::Form_Load()
{
    ui::setItems(chengguoleixing,
                 {QStringLiteral("应用技术"), QStringLiteral("基础理论"), QStringLiteral("软科学")});
    ui::chooseText(chengguoleixing, QStringLiteral("应用技术"));
}

void frm_cglx::chengguoleixing_Click()
{
    // The entry window is loaded (hidden) when it is not yet, and takes the type at once.
    project_form::showEntryWindow(chengguoleixing->currentText(), false);
}

void frm_cglx::Command5_Click()
{
    close();
    project_form::showEntryWindow(QString());
    // The entry window enables the main window again when it closes.
    if (project_form::entryWindowOpen())
        disableMainWindow();
}

void frm_cglx::Command2_Click() { close(); }

void frm_cglx::closeEvent(QCloseEvent *e)
{
    e->accept();
    if (g_chooser == this)
        g_chooser = nullptr; // the next opening loads a new chooser
    if (!g_leaving && mainWindowExists()) {
        frm_zhu *main = mainWindow();
        main->show();
        main->setEnabled(true);
        ui::returnTo(main, this);
    }
}

frm_cglx *showTypeChooser()
{
    if (!g_chooser) {
        g_chooser = new frm_cglx;
        g_chooser->setAttribute(Qt::WA_DeleteOnClose);
        ui::openCentred(g_chooser, mainWindowWidget());
        g_chooser->Form_Load();
    }
    g_chooser->show();
    g_chooser->raise();
    g_chooser->activateWindow();
    return g_chooser;
}

bool typeChooserOpen() { return !g_chooser.isNull(); }

void closeTypeChooser()
{
    if (!g_chooser)
        return;
    g_leaving = true;
    g_chooser->close();
    g_leaving = false;
}

} // namespace qolva

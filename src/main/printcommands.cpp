// The main window's print commands: the registration form of the chosen
// project, the blank form, the summary table, the department statistics and
// the national statistics.
#include "main/frm_zhu.h"

#include "app/globals.h"
#include "app/projectlist.h"
#include "platform/ui/messagebox.h"
#include "reports/natstatcommands.h"
#include "reports/registrationform.h"
#include "reports/summarytables.h"
#include "admin/numberingwindows.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace qolva {

namespace {

// The one project to print: -1 when the list is empty, several rows are
// highlighted (told so) or no row is current.
int projectToPrint(ProjectListView *list, bool fromPopup)
{
    if (list->count() == 0)
        return -1;
    const QList<int> rows = list->selectedRows();
    if (rows.size() > 1) {
        const QString text = QStringLiteral("不允许一次打印多条记录,请您逐条打印");
        if (fromPopup)
            ui::info(text);
        else
            ui::msgBox(text, gAppTitle, ui::Icon::None);
        return -1;
    }
    return rows.size() == 1 ? rows.first() : list->currentRowIndex();
}

void printChosen(frm_zhu *w, bool fromPopup)
{
    const int r = projectToPrint(w->ListView1, fromPopup);
    if (r < 0)
        return;
    const ProjectListRow &row = w->ListView1->listModel()->row(r);
    gSelName = row.name;
    gSelUnit = row.unit;
    gSelYear = row.year;
    reports::PrintRegistrationForm(fromPopup ? 2 : 1, w);
    w->ListView1->setFocus();
}

} // namespace

void frm_zhu::dj_dyxm_Click() { printChosen(this, true); }
void frm_zhu::dj_dyxmb_Click() { printChosen(this, false); }

void frm_zhu::dj_xmdy_Click()
{
    setEnabled(false);
    reports::PrintBlankForm(this);
    setEnabled(true);
    ListView1->setFocus();
}

// The competent-department chooser in its summary mode: its OK button fills
// the summary table of the chosen department (of all when none is chosen).
void frm_zhu::dj_djxmzg_Click()
{
    setEnabled(false);
    auto *chooser = new admin::frm_zgbmxz(this);
    chooser->dj_fdjhqdcmd->hide();
    chooser->dj_fdjhqxcmd->hide();
    chooser->Label2->clear();
    connect(chooser->dj_zgbmqdcmd, &QPushButton::clicked, chooser, [chooser] {
        reports::PrintDepartmentSummary(chooser->zgbmcom->currentText(), chooser->dj_zgbmqdcmd);
        chooser->zgbmcom->setFocus();
    });
    connect(chooser->dj_zgbmqxcmd, &QPushButton::clicked, chooser, &QWidget::close);
    chooser->show();
}

void frm_zhu::dj_tjxmhz_Click()
{
    reports::PrintProjectSummary(this);
    setEnabled(true);
    ListView1->setFocus();
}

void frm_zhu::qktj_Click()
{
    reports::PrintDepartmentStatistics(this);
    setEnabled(true);
    ListView1->setFocus();
}

void frm_zhu::dj_qgb1_Click()
{
    reports::blankNationalTablesCommand(Label5, this);
    // Back from the form, the user goes on in the project list.
    ListView1->setFocus();
}

void frm_zhu::kjbtongjibiao_Click()
{
    reports::nationalTablesCommand(Label5);
}

void frm_zhu::dj_sbgj_Click()
{
    reports::nationalDataFileCommand(this);
}

} // namespace qolva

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
#include <QPointer>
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

// Back from a document the main window showed: its list takes the focus,
// when the window is still there.
void backToList(const QPointer<frm_zhu> &w)
{
    if (w)
        w->ListView1->setFocus();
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
    const QPointer<frm_zhu> window(w);
    reports::PrintRegistrationForm(fromPopup ? 2 : 1, w, [window] { backToList(window); });
}

} // namespace

void frm_zhu::dj_dyxm_Click() { printChosen(this, true); }
void frm_zhu::dj_dyxmb_Click() { printChosen(this, false); }

void frm_zhu::dj_xmdy_Click()
{
    const QPointer<frm_zhu> self(this);
    reports::PrintBlankForm(this, [self] { backToList(self); });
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
    // Its cancel button stays usable while the table is shown: the chooser
    // may be gone when the word processor closes.
    const QPointer<admin::frm_zgbmxz> guard(chooser);
    connect(chooser->dj_zgbmqdcmd, &QPushButton::clicked, chooser, [guard] {
        reports::PrintDepartmentSummary(guard->zgbmcom->currentText(), guard->dj_zgbmqdcmd, [guard] {
            if (guard)
                guard->zgbmcom->setFocus();
        });
    });
    connect(chooser->dj_zgbmqxcmd, &QPushButton::clicked, chooser, &QWidget::close);
    chooser->show();
}

void frm_zhu::dj_tjxmhz_Click()
{
    const QPointer<frm_zhu> self(this);
    reports::PrintProjectSummary(this, [self] { backToList(self); });
}

void frm_zhu::qktj_Click()
{
    const QPointer<frm_zhu> self(this);
    reports::PrintDepartmentStatistics(this, [self] { backToList(self); });
}

void frm_zhu::dj_qgb1_Click()
{
    const QPointer<frm_zhu> self(this);
    // Back from the form, the user goes on in the project list.
    reports::blankNationalTablesCommand(Label5, this, [self] { backToList(self); });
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

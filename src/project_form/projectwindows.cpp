/*
 * Keeps at most one entry window and one edit window, each created, centred and loaded on first
 * request, and replaced once its close has gone through. The edit window's opener and parent are
 * handed over through file-level variables that frm_xg consumes and resets, so they must be set
 * immediately before that call. The show functions then pick a type or adjust buttons and modality
 * by opener, and closeProjectWindows closes the edit window before the entry window.
 */
#include "project_form/projectwindows.h"

#include "app/globals.h"
#include "app/mainwindowlink.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/placement.h"
#include "project_form/projectwindow.h"
#include "project_form/services.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>

namespace qolva::project_form {

namespace {
// QPointer turns null once a window is deleted; unloaded() also covers a window whose close has
// gone through but which still exists.
QPointer<ProjectWindow> g_entry;
QPointer<ProjectWindow> g_edit;
// The opener of the edit window about to be created, and of the one created last.
EditOpener g_nextOpener = EditOpener::MainWindow;
EditOpener g_editOpener = EditOpener::MainWindow;
// The window the edit window about to be created opens over (null: the main window).
QPointer<QWidget> g_nextOver;
} // namespace

// The entry window, created and loaded on first access.
ProjectWindow *frm_tj()
{
    // A window being destroyed is dropped, so a fresh one is built instead of handing it out.
    if (g_entry && g_entry->unloaded())
        g_entry = nullptr;
    if (!g_entry) {
        g_entry = new ProjectWindow(ProjectWindow::Kind::Entry);
        ui::openCentred(g_entry, mainWindowWidget());
        g_entry->Form_Load();
    }
    return g_entry;
}

// The edit window, created and loaded (from gSelName / gSelUnit) on first access.
ProjectWindow *frm_xg()
{
    if (g_edit && g_edit->unloaded())
        g_edit = nullptr;
    if (!g_edit) {
        // Keeps the opener for editWindowOpener() and resets the pending one, so a later creation
        // not made through showEditWindow counts as opened from the main window.
        g_editOpener = g_nextOpener;
        g_nextOpener = EditOpener::MainWindow;
        g_edit = new ProjectWindow(ProjectWindow::Kind::Edit);
        ui::openCentred(g_edit, g_nextOver ? g_nextOver.data() : mainWindowWidget());
        g_nextOver = nullptr;
        g_edit->Form_Load();
    }
    return g_edit;
}

ProjectWindow *entryWindow() { return g_entry && !g_entry->unloaded() ? g_entry.data() : nullptr; }
ProjectWindow *editWindow() { return g_edit && !g_edit->unloaded() ? g_edit.data() : nullptr; }

void showEntryWindow(const QString &type, bool shown)
{
    ProjectWindow *w = frm_tj();
    if (!type.isEmpty())
        ui::chooseText(w->Combo4, type);
    if (!shown)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

EditOpener editWindowOpener() { return g_editOpener; }

void showEditWindow(EditOpener opener, QWidget *over)
{
    // An existing edit window is reused as it is; a new one is made only when
    // editedProjectStored(opener) returns true.
    if (!editWindow() && !editedProjectStored(opener))
        return;
    g_nextOpener = opener;
    g_nextOver = over;
    ProjectWindow *w = frm_xg();
    g_nextOpener = EditOpener::MainWindow;
    g_nextOver = nullptr;
    // If the window's load closed it, it is not set up or shown.
    if (w->unloaded())
        return;
    switch (opener) {
    case EditOpener::MainWindow:
        // With gEditMode "1", Command4 becomes the only save button and Text1 is emptied and
        // locked.
        if (gEditMode == QStringLiteral("1")) {
            w->Command1->hide();
            w->Command4->setText(QStringLiteral("保存"));
            w->Text1->clear();
            w->Text1->setEnabled(false);
            w->Label34->show();
        } else {
            w->Command4->hide();
        }
        disableMainWindow();
        break;
    case EditOpener::CurrentYearResults:
        w->Command4->hide();
        w->setWindowModality(Qt::ApplicationModal);
        break;
    case EditOpener::EarlierYearResults:
        w->Command1->setEnabled(false);
        w->Command2->setEnabled(true);
        w->Command2->show();
        w->Command4->setEnabled(false);
        w->Command4->hide();
        w->setWindowModality(Qt::ApplicationModal);
        break;
    }
    w->show();
    w->raise();
    w->activateWindow();
}

bool entryWindowOpen() { return entryWindow() != nullptr; }
bool editWindowOpen() { return editWindow() != nullptr; }

bool closeProjectWindows()
{
    // The first window that refuses to close stops the loop and returns false, leaving any later
    // window open.
    for (ProjectWindow *w : {editWindow(), entryWindow()}) {
        if (w && !w->close())
            return false;
    }
    return true;
}

} // namespace qolva::project_form

#pragma once
// How the other windows open the project windows: the entry window of a new
// project (frm_tj) and the edit window of a stored one (frm_xg).

#include <QString>

class QWidget;

namespace qolva::project_form {

class ProjectWindow;

// The entry window (frm_tj) and the edit window (frm_xg): each exists at most
// once, created and loaded on first access; a closed window is destroyed,
// so the next access loads afresh. The edit window loads the project named
// by gSelName / gSelUnit.
ProjectWindow *frm_tj();
ProjectWindow *frm_xg();
// The window when it exists, else null (creates nothing).
ProjectWindow *entryWindow();
ProjectWindow *editWindow();

// Shows the entry window (a new one opens over the main window). type is the achievement type chosen in the type
// chooser ("应用技术", "基础理论", "软科学"), chosen in the window's type list
// (running its type switch); empty leaves the type list as it is (the list's
// popup menu, the chooser's OK). With shown false the window is loaded when
// it is not yet and its type chosen, but it stays as it is (hidden when just
// loaded): the type chooser passes each choice on at once this way.
void showEntryWindow(const QString &type, bool shown = true);

// Who opens the edit window: it sets the window's buttons and modality.
enum class EditOpener {
    MainWindow,          // edit (gEditMode "0") or copy and add ("1"), not modal
    CurrentYearResults,  // edit, modal
    EarlierYearResults,  // view and print on the history database, modal
};

// Shows the edit window for the project in gSelName / gSelUnit (row
// gSelIndex of the opener's list), loading it from the current database.
// A project that is no longer stored opens no window. A new window opens
// over `over` (the opener's window; null: the main window).
void showEditWindow(EditOpener opener, QWidget *over = nullptr);
// Who opened the edit window that exists (or was opened last).
EditOpener editWindowOpener();

bool entryWindowOpen();
bool editWindowOpen();

// Before the program ends: each open project window runs its own closing
// questions. False when the user keeps a window open.
bool closeProjectWindows();

} // namespace qolva::project_form

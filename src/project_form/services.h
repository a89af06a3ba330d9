#pragma once
// What the project windows ask of the saving, loading and summary-document
// modules. Every function runs on the user-interface thread inside the
// command that calls it.

#include "project_form/projectwindows.h"

#include <QString>

class QWidget;

namespace qolva::project_form {

class ProjectWindow;

// Outcome of a save command.
enum class SaveResult {
    Saved,    // stored; the window's snapshot was retaken
    Refused,  // a check refused it (its message was shown); nothing stored
    Failed,   // a database or file error (its message was shown); nothing stored
};

// The entry window's save ("保存"): the first successful save adds the
// project, later ones update it. Sets window.SavedOnce and window's stored
// key (setStoredKey) on success.
SaveResult saveEntry(ProjectWindow &window);
// The edit window's save ("保存"): updates the project named by gSelName and
// gSelUnit.
SaveResult saveEdit(ProjectWindow &window);
// The edit window's save as a new project ("另存", or "保存" when copying).
// On success it closes the edit window itself.
SaveResult saveCopy(ProjectWindow &window);

// The edit window's "预览打印" (view mode): the registration form of the
// window's project in the word processor's preview.
void previewEditWindow(ProjectWindow &window);

// Reads the project named by gSelName / gSelUnit from the current database
// into the edit window, whose lists are filled and whose IsLoading is set.
// In the earlier-years view the year gSelYear completes the key. Asks
// nothing and deletes nothing. A database error is shown and the window closed.
void loadStoredProject(ProjectWindow &window);
// Before the edit window opens for the given opener: true when its project
// is stored. Otherwise the user is told so, the main list is refilled and
// the result is false.
bool editedProjectStored(EditOpener opener);

// The project summary document, edited in the word processor (summary.h).
// The summary button of a window: a new summary from the blank one, or the
// stored one. The working copy then belongs to the project of that window.
void EditNewSummary(QWidget *window);
void EditStoredSummary(QWidget *window, const QString &name, const QString &unit);
// After a save: stores the working copy as the project's summary (the user
// is first asked to save and close it in the word processor) and ends the
// summary session (working copy deleted, gSummaryEdited cleared). Throws
// db::DbError, not yet shown, when the summary cannot be stored; the session
// then goes on (working copy kept, gSummaryEdited still set).
void SaveSummary(const QString &name, const QString &unit);
// A window closed without unsaved changes while gSummaryEdited is set: asks
// "项目简介为编辑状态，是否保存？" while the summary is open, stores it unless
// declined, and ends the session. False when the summary could not be stored
// (the error was shown): the session is kept, so the window stays open and
// the user's summary is not lost.
bool CloseSummaryOnUnload(const QString &name, const QString &unit);
// Any other close: ends the session without storing.
// Ending a session deletes the working copy, unless another person holds it
// open: it is kept as it is and they are named, once for each lock of theirs.
void DiscardSummaryOnUnload();

} // namespace qolva::project_form

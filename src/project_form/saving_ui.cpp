// The save commands of the project windows: the window's controls go to the
// savers as a project record; on success the window, the shared state and the
// main list follow what was stored.
#include "project_form/services.h"

#include "app/globals.h"
#include "app/mainwindowlink.h"
#include "app/projectlist.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "project_form/binding.h"
#include "project_form/projectwindow.h"
#include "project_form/savers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace qolva::project_form {

namespace {

QString yearText(const QDate &date) { return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')); }

// Stores the summary edited from the window, when there is one. False when
// storing it failed; the summary then counts as edited still.
bool storeEditedSummary(const ProjectWindow &w)
{
    if (!gSummaryEdited)
        return true;
    try {
        SaveSummary(w.Text3->text(), w.Text4->text());
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return false;
    }
    gSummaryEdited = false;
    return true;
}

// Rewrites the main list's row of the project stored under oldKey: the row
// the main window opened the window from, else the row that shows that key.
void rewriteOwnRow(ProjectWindow &w, const ProjectKey &oldKey)
{
    ProjectListView *list = mainProjectList();
    if (!list)
        return;
    const ProjectRows &rows = list->listModel()->rows();
    qsizetype own = -1;
    if (editWindowOpener() == EditOpener::MainWindow && gSelIndex >= 1)
        own = rows.findKey(oldKey.name, oldKey.unit, gSelIndex - 1, gSelIndex);
    if (own < 0)
        own = rows.findKey(oldKey.name, oldKey.unit);
    if (own < 0)
        return;
    const int opened = gSelIndex;
    gSelIndex = int(own) + 1;
    UpdateListRowFromForm(&w, list);
    gSelIndex = opened;
}

// Runs a saver; a database error is shown and reported as a failure.
template <class Save>
std::optional<SaveReport> attempt(Save &&save)
{
    try {
        return save();
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return std::nullopt;
    }
}

// The start of the edit window's two saves: the registration date and its
// year, then the window's controls as a record.
struct EditSave {
    DetailKind kind;
    ProjectRecord record;
};
EditSave startEditSave(const ProjectWindow &w)
{
    gRegDate = w.DTPicker1->date();
    gEditYear = yearText(gRegDate);
    const DetailKind kind = detailKindForEdit(w.Combo4->currentText());
    return {kind, recordFromWindow(w, kind)};
}

// The result of an edit-window save that stored nothing (a refused
// registration number is emptied); nullopt when it stored the project.
std::optional<SaveResult> notStored(ProjectWindow &w, const std::optional<SaveReport> &report)
{
    if (!report)
        return SaveResult::Failed;
    if (report->outcome == SaveOutcome::Saved)
        return std::nullopt;
    if (report->clearNumber)
        w.Text1->clear();
    return SaveResult::Refused;
}

} // namespace

SaveResult saveEntry(ProjectWindow &w)
{
    gRegDate = w.DTPicker1->date();
    gEditYear = kCurrentYearTag;
    const DetailKind kind = detailKindForEntry(w.Combo4->currentText());
    const ProjectRecord record = recordFromWindow(w, kind);
    EntrySaveState state{w.SavedOnce, {w.storedName(), w.storedUnit()}};
    const auto report = attempt([&] { return saveFromEntry(state, record); });
    if (!report)
        return SaveResult::Failed;
    if (report->outcome != SaveOutcome::Saved)
        return SaveResult::Refused;

    w.SavedOnce = true;
    w.setStoredKey(report->key.name, report->key.unit);
    fillEmptyCounts(w, kind);
    const bool summaryStored = storeEditedSummary(w);
    refillMainList();
    w.TakeSnapshot();
    return summaryStored ? SaveResult::Saved : SaveResult::Failed;
}

SaveResult saveEdit(ProjectWindow &w)
{
    // An edited project keeps its own year: the summary row is stored under
    // the year of the main record, not the year of the registration date.
    const QString ownYear = gEditYear;
    const EditSave save = startEditSave(w);
    gEditYear = ownYear;
    const ProjectKey oldKey{gSelName, gSelUnit};
    const auto report = attempt([&] { return saveFromEdit(oldKey, w.EntrySnapshot.value(0), save.record); });
    if (const auto result = notStored(w, report))
        return *result;

    gSelName = report->key.name;
    gSelUnit = report->key.unit;
    w.setStoredKey(report->key.name, report->key.unit);
    fillEmptyCounts(w, save.kind);
    rewriteOwnRow(w, oldKey);
    const bool summaryStored = storeEditedSummary(w);
    w.TakeSnapshot();
    return summaryStored ? SaveResult::Saved : SaveResult::Failed;
}

SaveResult saveCopy(ProjectWindow &w)
{
    const EditSave save = startEditSave(w);
    const auto report = attempt([&] { return saveCopy(w.EntrySnapshot.value(0), save.record); });
    if (const auto result = notStored(w, report))
        return *result;

    // The copy is stored; an edited summary that cannot be stored has been
    // reported, and the copy keeps the blank one.
    storeEditedSummary(w);
    gSummaryEdited = false;
    refillMainList();
    if (ProjectListView *list = mainProjectList(); list && gSelIndex >= 1 && gSelIndex <= list->count())
        list->selectRow(gSelIndex - 1);
    enableMainWindow(true);
    // Nothing unsaved is left: the window's closing removes the summary's
    // working copy and asks nothing.
    w.TakeSnapshot();
    w.close();
    return SaveResult::Saved;
}

} // namespace qolva::project_form

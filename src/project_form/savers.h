#pragma once
// The three saves of a project: from the entry window, from the edit window,
// and a copy saved from the edit window. Each checks the project, asks the
// earlier-years question when it must, and then writes the main record, the
// summary, the detail record and the lists in one transaction.

#include "project_form/record.h"
#include "platform/ui/messagebox.h"

#include <QString>

#include <functional>

namespace qolva::project_form {

// A message or question as the user sees it.
struct Notice {
    QString text;
    QString title = ui::kInfoTitle;
    ui::Icon icon = ui::Icon::Information;
    bool operator==(const Notice &) const = default;
};

Notice requiredFieldsNotice();
Notice duplicateNumberNotice(const QString &number);
Notice entryDuplicateNotice(const QString &name);
Notice editDuplicateNotice(const QString &name);
Notice copyDuplicateNotice(const QString &name);
// Yes/No question, No by default.
Notice earlierYearsQuestion();

// Checks, each reading what it needs on a connection of its own.
bool requiredFieldsMissing(const ProjectRecord &record);
// A main record other than the project's own (when given) holds the key.
bool keyTaken(const QString &dbPath, const ProjectKey &key, const std::optional<ProjectKey> &own);
// A main record other than the project's own (when given) holds the number.
bool numberTaken(const QString &dbPath, const QString &number, const std::optional<ProjectKey> &own);
// The earlier-years database holds the key under a year tag other than the one given.
bool heldInEarlierYears(const QString &historyPath, const ProjectKey &key, const QString &yearTag);

// How a save talks to the user; by default through the program's message boxes.
struct Dialogue {
    std::function<void(const Notice &)> tell = [](const Notice &n) { ui::msgBox(n.text, n.title, n.icon); };
    std::function<bool(const Notice &)> ask = [](const Notice &q) {
        return ui::msgBox(q.text, q.title, q.icon, ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes;
    };
};

// The files a save uses.
struct SavePlaces {
    SavePlaces();
    QString database;      // the current database
    QString history;       // the earlier-years database
    QString blankSummary;  // the blank summary document
};

// The blank summary template at path (or as installed) made a document, as
// bytes; empty when the template is not there or cannot be read.
QByteArray blankSummaryBytes(const QString &path);

enum class SaveOutcome { Saved, Refused };
struct SaveReport {
    SaveOutcome outcome = SaveOutcome::Refused;
    bool clearNumber = false;  // refused for a registration number already stored
    ProjectKey key;            // the key the project was saved under
};

// What the entry window remembers between its saves.
struct EntrySaveState {
    bool savedOnce = false;
    ProjectKey saved;  // the key of the last save
};

// The entry window's save. A first save inserts the project, later saves
// update it under the key of the last save (moving its rows when renamed).
// On success state records the save. Throws db::DbError when writing fails;
// nothing is then written.
SaveReport saveFromEntry(EntrySaveState &state, const ProjectRecord &record, const SavePlaces &places = {},
                         const Dialogue &dialogue = {});

// The edit window's save of the project stored under storedKey (as the opener
// or the last save named it). lastNumber is the registration number as loaded
// or last saved, trimmed.
SaveReport saveFromEdit(const ProjectKey &storedKey, const QString &lastNumber, const ProjectRecord &record,
                        const SavePlaces &places = {}, const Dialogue &dialogue = {});

// The edit window's save of a copy as a new project, with the year of its
// registration date as its year tag.
SaveReport saveCopy(const QString &lastNumber, const ProjectRecord &record, const SavePlaces &places = {},
                    const Dialogue &dialogue = {});

// The year of the record's registration date as four digits.
QString registrationYear(const ProjectRecord &record);

} // namespace qolva::project_form

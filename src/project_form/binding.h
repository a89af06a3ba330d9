#pragma once
// Between a project window's controls and a ProjectRecord: which control
// holds which column, reading the controls for a save and putting a stored
// project into them in the order on which the window's handlers rely.

#include "project_form/record.h"

#include <QString>

namespace qolva::project_form {

class ProjectWindow;

// A column and the control (by object name) that shows it.
struct ColumnControl {
    QString column;
    QString control;
};

// The controls of each table's columns, in the order in which a load sets
// them. Columns that no control holds (the key of a detail record, the year
// tag, the columns copied from the main record) are absent.
const QList<ColumnControl> &mainBindings();
const QList<ColumnControl> &basicDetailBindings();
const QList<ColumnControl> &appliedDetailBindings();

// The page whose lists a save writes: 1 for applied technology, else 0.
int listPage(DetailKind kind);

// The window's controls as a project record: the main record, both detail
// records and the lists of the page of the given kind (none for
// DetailKind::None). No summary.
ProjectRecord recordFromWindow(const ProjectWindow &w, DetailKind kind);

// Puts a loaded project into the window: the main record into the basic page,
// the detail pages back to their state without a choice, each stored detail
// record into its page and the lists into both pages. Every choice runs its
// handler as a user's choice would; parents are set before their children.
// shownName goes into each page's achievement-name box. Returns the stored
// year tag DJ_RQ.
QString applyRecord(ProjectWindow &w, const ProjectRecord &record, const QString &shownName);

// After a save wrote the detail record of the kind: its empty count boxes show "0".
void fillEmptyCounts(ProjectWindow &w, DetailKind kind);

} // namespace qolva::project_form

#pragma once
// The two pickers of the project windows: the two-level subject
// classification on each detail page, and the high-tech field of the basic
// page, which ticks the technical-field box that stands for that field.

#include <QList>
#include <QString>

#include <optional>

namespace qolva::project_form {

class ProjectWindow;

// The technical-field box (index of Check1 / column CHECK1_n) that a high-tech
// field ticks; none for "无" and for texts outside the list. The entry and the
// edit window share this map, and so do readers of the stored boxes.
std::optional<int> highTechBox(const QString &field);
// The boxes the map names (0, 2 to 7, 9); the others are never touched by it.
QList<int> highTechMappedBoxes();

// Connects the pickers below to their lists' choice changes.
void installPickers(ProjectWindow &w);

// A first-level subject picked on a page (1 or 2) refills that page's
// second-level list with the subject's fields, none chosen; a text that is no
// subject changes nothing.
void txtXuekefenlei1_Click(ProjectWindow &w, int page);
// The high-tech field ticks its box and unticks the other mapped boxes.
void cbo2suoshugaoxinjishulingyu_Click(ProjectWindow &w);

} // namespace qolva::project_form

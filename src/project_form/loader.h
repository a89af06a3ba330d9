#pragma once
// Reads one stored project into a ProjectRecord.

#include "project_form/record.h"

#include <optional>

namespace qolva::project_form {

// Reads the project stored under key (name and applying unit as the project
// list shows them) from the database file at dbPath: its main record, both
// detail records when stored, and its three lists in the order of their
// numbers. In the earlier-years database, where a project can be stored for
// several years, yearTag names the year; every table is then read for that
// year alone. Values come as the window shows them: a stored zero in the
// amounts other than the total investment as the empty text, tick boxes as
// "1" or "0", texts whole. nullopt when no main record is stored under the key
// (kProjectMissingText). Throws db::DbError when the database cannot be read.
std::optional<ProjectRecord> loadProject(const QString &dbPath, const ProjectKey &key,
                                         const std::optional<QString> &yearTag = std::nullopt);

} // namespace qolva::project_form

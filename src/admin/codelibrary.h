#pragma once
// The code library: a plain SQLite file holding a copy of the fourteen code
// tables and the marker table SysOpn (CodeFlag "qolva"), carried from one
// installation to another.

#include <QString>

class QWidget;

namespace qolva::admin {

// Writes a new library of the current-year database's code tables at target:
// a copy of the library template, filled beside the target and renamed over
// it only when complete (a journal left beside an old target never reaches
// the new file). Throws db::DbError (an empty code table, a missing
// template, a write failure); the target is then untouched.
void writeCodeLibrary(const QString &target);

enum class LibraryVerdict { Library, NotQolva, Invalid };

// Judges a file offered as a library before anything is written: the marker
// of its first SysOpn row (blanks around it removed, letter case counts), a
// sound file without triggers or views, the fourteen tables with their
// columns and at least one row each. Throws db::DbError with the database
// layer's message for an Access file and for a file another program holds.
LibraryVerdict inspectCodeLibrary(const QString &path);

// Replaces code tables 01 to 14 of the code-table files with the library's
// rows in one transaction. The library must have passed inspectCodeLibrary.
// Throws db::DbError naming the file that failed; nothing is then changed.
void importCodeLibrary(const QString &path);

// "导出代码" after the administrator login: the file dialog, the export and
// its messages.
void exportCodeLibraryCommand(QWidget *parent = nullptr);
// "导入代码": the question, the file dialog, the checks, the import.
void importCodeLibraryCommand(QWidget *parent = nullptr);

} // namespace qolva::admin

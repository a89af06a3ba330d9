#pragma once
// The check of the program's own database files when a run first opens them:
// they must pass SQLite's quick check and hold their tables, as plain tables
// with every defined column, and no trigger or view. A file that fails is
// refused with one message naming it, before any statement runs on it.

#include <QString>
#include <QStringList>

namespace qolva {

// The tables a file of the program folder (or of a sibling program) must hold;
// empty when the path is none of those files.
QStringList expectedTablesOf(const QString &path);

// Installs the check into the database layer (once per process), with the
// message of a failure found in the background and the busy cursor of a
// window that waits for a check.
void installOwnFileCheck();

// Settles what a killed run left of a replacement of each database file
// (db::settleLeftovers) and what lies beside it (db::settleCompanions), so
// that the folder holds every file whole, in rollback-journal mode and alone,
// before anything reads or copies it; a journal or log kept aside is told.
// A super-journal none of whose journals is left once the rollbacks are
// done goes.
// Called at start, after installOwnFileCheck() and after what a killed
// export left beside its target went, by the process holding the program
// folder.
void settleOwnFiles();

} // namespace qolva

#pragma once
// Removing stored projects from the current database. Each job runs in one
// transaction: a failure leaves every table as it was.

#include <QList>
#include <QString>

namespace qolva {

struct ProjectKey {
    QString name; // MC_XMZ
    QString unit; // MC_DW
};

// Number of main records stored under a name and applying unit.
int countMainRecords(const QString &dbPath, const ProjectKey &key);

// Removes the projects' rows from all seven project tables. Throws DbError
// naming the project and table that failed; nothing is removed then.
void deleteProjects(const QString &dbPath, const QList<ProjectKey> &keys);

// Removes one main record of several that share a key. The project's rows in
// the other six tables go only when no main record with that key remains.
// Throws DbError as deleteProjects does.
void deleteMainRecord(const QString &dbPath, qint64 rowId, const ProjectKey &key);

} // namespace qolva

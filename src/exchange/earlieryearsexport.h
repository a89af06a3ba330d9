#pragma once
// Export of earlier-years projects into a new exchange file: the main
// records and summaries of the chosen projects, nothing else.

#include <QList>
#include <QString>
#include <QStringList>

namespace qolva {

struct ProjectYearKey {
    QString name; // MC_XMZ
    QString unit; // MC_DW
    QString year; // DJ_RQ
};

// Columns of JCSJB carried into the exchange file.
const QStringList &exportedMainColumns();

// Writes a copy of the blank exchange file to target holding the main
// records and summaries of the given projects (name, unit and year) and the
// main records already marked with DC_BJ in the history database. One
// transaction; the target is replaced only when everything succeeded.
// Afterwards no mark is left in the history database's JCSJB and XMJJ.
// Throws DbError; the target is then unchanged.
void exportEarlierYearProjects(const QString &historyDb, const QList<ProjectYearKey> &projects, const QString &target);

// Clears every DC_BJ mark of JCSJB and XMJJ, writing nothing when there is
// none. Throws DbError.
void clearExportMarks(const QString &historyDb);

} // namespace qolva

/*
 * Counts and deletes the records of a project, which are found by its name and unit. keyCondition
 * takes each table's two key columns from schema::keyColumns and always binds the name first, then
 * the unit. Each deletion runs in one transaction on main and commits only after every statement
 * has run. deleteStep rethrows any statement failure with the project and table named.
 */
#include "app/projectrecords.h"

#include "app/schema.h"
#include "platform/db/database.h"

namespace qolva {

namespace {

QString keyCondition(const QString &table)
{
    const auto [nameCol, unitCol] = schema::keyColumns(table);
    return QStringLiteral("%1 = ? AND %2 = ?").arg(nameCol, unitCol);
}

// Runs one statement of a deletion; a failure names the project and the table.
void deleteStep(db::Connection &conn, const QString &table, const QString &sql, const QVariantList &binds,
                const ProjectKey &key)
{
    try {
        conn.exec(sql, binds);
    } catch (const db::DbError &e) {
        // retold keeps the original error but replaces its text, wrapping the database message
        // with the project's name, unit and table.
        throw e.retold(QStringLiteral("删除项目“%1”（%2）时，表%3出错：%4").arg(key.name, key.unit, table, e.message()));
    }
}

void deleteFromTables(db::Connection &conn, const QStringList &tables, const ProjectKey &key)
{
    for (const QString &t : tables)
        deleteStep(conn, t, QStringLiteral("DELETE FROM %1 WHERE %2").arg(t, keyCondition(t)), {key.name, key.unit},
                   key);
}

} // namespace

int countMainRecords(const QString &dbPath, const ProjectKey &key)
{
    db::Connection conn(dbPath, db::OpenFlags::ReadOnly);
    return conn
        .scalar(QStringLiteral("SELECT COUNT(*) FROM JCSJB WHERE %1").arg(keyCondition(QStringLiteral("JCSJB"))),
                {key.name, key.unit})
        .toInt();
}

// Every key and every project table goes through one transaction, committed only at the end.
void deleteProjects(const QString &dbPath, const QList<ProjectKey> &keys)
{
    db::Connection conn(dbPath);
    db::Transaction tx(conn, {QStringLiteral("main")});
    for (const ProjectKey &key : keys)
        deleteFromTables(conn, schema::projectTables(), key);
    tx.commit();
}

// The rowid and the key must both match, so a rowid that belongs to another project deletes
// nothing. The other tables are cleared only when no JCSJB row with that key is left. For example,
// with two records sharing a key, the first deletion leaves left = 1, and the second clears all
// project tables but the first in the list.
void deleteMainRecord(const QString &dbPath, qint64 rowId, const ProjectKey &key)
{
    const QString main = QStringLiteral("JCSJB");
    db::Connection conn(dbPath);
    db::Transaction tx(conn, {QStringLiteral("main")});
    deleteStep(conn, main, QStringLiteral("DELETE FROM JCSJB WHERE rowid = ? AND %1").arg(keyCondition(main)),
               {rowId, key.name, key.unit}, key);
    const int left = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM JCSJB WHERE %1").arg(keyCondition(main)),
                                 {key.name, key.unit})
                         .toInt();
    if (left == 0)
        deleteFromTables(conn, schema::projectTables().mid(1), key);
    tx.commit();
}

} // namespace qolva

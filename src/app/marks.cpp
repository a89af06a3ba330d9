#include "app/marks.h"

#include "platform/db/database.h"

namespace qolva {

bool anyMarked(db::Connection &c, const QStringList &tables)
{
    for (const QString &table : tables)
        if (c.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.%1 WHERE DC_BJ <> 0)").arg(table)).toBool())
            return true;
    return false;
}

void clearMarksAtOnce(db::Connection &c, const QStringList &tables)
{
    // Even a statement that changes no row takes the file into a commit of
    // its own, which renews its header: a clearing that finds nothing
    // writes nothing.
    if (!anyMarked(c, tables))
        return;
    db::Transaction t(c, {QStringLiteral("main")});
    for (const QString &table : tables)
        c.exec(QStringLiteral("UPDATE main.%1 SET DC_BJ = 0 WHERE DC_BJ <> 0").arg(table));
    t.commit();
}

} // namespace qolva

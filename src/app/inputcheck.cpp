#include "app/inputcheck.h"

#include "app/datafiles.h"
#include "app/text.h"
#include "platform/db/companions.h"
#include "platform/db/database.h"

namespace qolva {

namespace {

// A failed read of the code database: whether another program kept it.
bool heldRead(const db::DbError &e, const QString &path, bool *held)
{
    const bool byAnother = e.held() || db::heldByAnotherProgram(path);
    if (held)
        *held = byAnother;
    return false;
}

} // namespace

bool IllChar::initialize(const QString &dbPath, bool *held)
{
    const QString path = dbPath.isEmpty() ? siblingCodeDbPath() : dbPath;
    if (held)
        *held = false;
    m_entries.clear();
    try {
        db::Connection conn(path, db::OpenFlags::Outside | db::OpenFlags::ReadOnly);
        QStringList entries;
        QSqlQuery q = conn.exec(QStringLiteral("SELECT Code_Mean FROM KJCG_CODE_ZD_26"));
        while (q.next() && entries.size() < 32767)
            entries << (q.value(0).isNull() ? QString() : trimBlanks(q.value(0).toString()));
        m_entries = entries;
        return true;
    } catch (const db::DbError &e) {
        return heldRead(e, path, held);
    }
}

short IllChar::findChar(const QString &ASCNum) const
{
    const QString key = trimBlanks(ASCNum);
    for (int i = 0; i < m_entries.size(); ++i) {
        // an entry read from a null column refuses nothing
        if (!m_entries.at(i).isEmpty() && m_entries.at(i) == key)
            return short(i);
    }
    return -1;
}

bool CodeLimit::initialize(const QString &dbPath, bool *held)
{
    const QString path = dbPath.isEmpty() ? siblingCodeDbPath() : dbPath;
    if (held)
        *held = false;
    m_rows.clear();
    try {
        db::Connection conn(path, db::OpenFlags::Outside | db::OpenFlags::ReadOnly);
        QVector<Row> rows;
        QSqlQuery q = conn.exec(QStringLiteral("SELECT Type,Code,CodeName,Res FROM CodeLimit ORDER BY Type, rowid"));
        while (q.next() && rows.size() < 32767)
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        m_rows = rows;
        return true;
    } catch (const db::DbError &e) {
        return heldRead(e, path, held);
    }
}

QString CodeLimit::FindCodeLimit(const QString &sType, const QString &sCodeName) const
{
    for (const Row &r : m_rows) {
        if (r.codeName == sCodeName && r.type == sType)
            return r.res;
    }
    return {};
}

} // namespace qolva

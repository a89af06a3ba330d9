#include "project_form/loader.h"

#include "app/schema.h"
#include "platform/db/database.h"

#include <QSqlQuery>

#include <algorithm>

namespace qolva::project_form {

namespace {
// "WHERE <name>=? AND <unit>=?", and the year when one is given.
QString where(const QString &table, const ProjectKey &key, const std::optional<QString> &yearTag, QVariantList &binds)
{
    const auto [n, u] = schema::keyColumns(table);
    binds = {key.name, key.unit};
    QString w = QStringLiteral(" WHERE %1=? AND %2=?").arg(n, u);
    if (yearTag) {
        w += QStringLiteral(" AND DJ_RQ=?");
        binds << *yearTag;
    }
    return w;
}

QString loadedValue(const Column &col, const QVariant &v)
{
    switch (col.form) {
    case Form::Check:
        return v.toLongLong() != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case Form::AmountHidden: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (v.isNull() || (ok && d == 0))
            return QString();
        break;
    }
    default:
        break;
    }
    return v.toString();
}

// Reads the first row of a table under the key into fields; false when there
// is none. Key columns and columns copied from the main record are not read.
bool readRecord(db::Connection &c, Fields &fields, const ProjectKey &key, const std::optional<QString> &yearTag)
{
    const Table &t = fields.table();
    QList<int> positions;
    QStringList names;
    for (int i = 0; i < t.size(); ++i) {
        const Form f = t.column(i).form;
        if (f == Form::FromMain || (f == Form::Key && t.name() != mainTable().name()))
            continue;
        positions << i;
        names << t.column(i).name;
    }
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), t.name())
                        + where(t.name(), key, yearTag, binds) + QStringLiteral(" ORDER BY rowid LIMIT 1");
    QSqlQuery q = c.exec(sql, binds);
    if (!q.next())
        return false;
    for (int k = 0; k < positions.size(); ++k)
        fields.setAt(positions.at(k), loadedValue(t.column(positions.at(k)), q.value(k)));
    return true;
}

// The number of a list row, when it has a usable one.
std::optional<int> orderNumber(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// Rows in numeric order of their numbers; a row without a usable number keeps
// its place among the stored rows.
template <class Row>
QList<Row> readRows(db::Connection &c, const ListTable<Row> &table, const ProjectKey &key,
                    const std::optional<QString> &yearTag)
{
    QStringList names;
    for (const auto &f : table.fields)
        names << f.first;
    names << QStringLiteral("xuhao");
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), table.name)
                        + where(table.name, key, yearTag, binds) + QStringLiteral(" ORDER BY rowid");
    QList<Row> rows;
    QList<std::optional<int>> numbers;
    {
        QSqlQuery q = c.exec(sql, binds);
        const int last = int(table.fields.size());
        while (q.next()) {
            Row r;
            for (int k = 0; k < last; ++k)
                r.*(table.fields.at(k).second) = q.value(k).toString();
            r.order = q.value(last).toString();
            rows << r;
            numbers << orderNumber(q.value(last));
        }
    }
    QList<int> places;  // places of the numbered rows
    for (int i = 0; i < rows.size(); ++i) {
        if (numbers.at(i))
            places << i;
    }
    QList<int> sorted = places;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return *numbers.at(a) < *numbers.at(b); });
    QList<Row> out = rows;
    for (int k = 0; k < places.size(); ++k)
        out[places.at(k)] = rows.at(sorted.at(k));
    return out;
}
} // namespace

std::optional<ProjectRecord> loadProject(const QString &dbPath, const ProjectKey &key,
                                         const std::optional<QString> &yearTag)
{
    db::Connection c(dbPath, db::OpenFlags::ReadOnly);
    ProjectRecord r;
    if (!readRecord(c, r.main, key, yearTag))
        return std::nullopt;
    r.basicDetailStored = readRecord(c, r.basicDetail, key, yearTag);
    r.appliedDetailStored = readRecord(c, r.appliedDetail, key, yearTag);
    r.units = readRows(c, unitListTable(), key, yearTag);
    r.persons = readRows(c, personListTable(), key, yearTag);
    r.iprItems = readRows(c, iprListTable(), key, yearTag);
    return r;
}

} // namespace qolva::project_form

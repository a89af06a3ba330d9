#include "project_form/writers.h"

#include "app/schema.h"
#include "app/text.h"
#include "platform/db/database.h"


namespace qolva::project_form {

namespace {
const QString kName = QStringLiteral("MC_XMZ");
const QString kUnit = QStringLiteral("MC_DW");

// An empty text that binds as '' rather than NULL.
QString nonNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

QString placeholders(qsizetype n) { return QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')); }

QString insertSql(const QString &table, const QStringList &columns)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), placeholders(columns.size()));
}

QString assignments(const QStringList &columns)
{
    QStringList out;
    for (const QString &c : columns)
        out << c + QStringLiteral("=?");
    return out.join(QLatin1Char(','));
}

QString keyCondition(const QString &table)
{
    const auto [n, u] = schema::keyColumns(table);
    return QStringLiteral("%1=? AND %2=?").arg(n, u);
}

const Table &detailTable(DetailKind kind) { return kind == DetailKind::Applied ? appliedDetailTable() : basicDetailTable(); }

// The value of a detail column: the key, a copy of a main-record field, or
// the detail record's own value.
QVariant detailValue(const ProjectRecord &record, const Fields &detail, int i, const ProjectKey &key)
{
    const Column &col = detail.table().column(i);
    if (col.form == Form::Key)
        return col.name == kName ? key.name : key.unit;
    if (col.form == Form::FromMain)
        return nonNull(record.main.value(col.mainSource));
    return storedValue(col, detail.at(i));
}

// The xuhao of a list row: its own order number, or its position in the
// list when it has no usable one (a whole number above 0), so that no row is
// dropped.
int storedOrder(const QString &order, int position)
{
    bool ok = false;
    const int n = trimBlanks(order).toInt(&ok);
    return ok && n > 0 ? n : position;
}

template <class Row>
void replaceRows(db::Connection &c, const ListTable<Row> &table, const QList<Row> &rows, const ProjectKey &key)
{
    c.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table.name, keyCondition(table.name)), {key.name, key.unit});
    if (rows.isEmpty())
        return;
    QStringList columns;
    for (const auto &f : table.fields)
        columns << f.first;
    const auto [n, u] = schema::keyColumns(table.name);
    columns << n << u << QStringLiteral("xuhao");
    const QString sql = insertSql(table.name, columns);
    int position = 0;
    for (const Row &row : rows) {
        ++position;
        QVariantList binds;
        for (const auto &f : table.fields)
            binds << nonNull(row.*(f.second));
        binds << key.name << key.unit << storedOrder(row.order, position);
        c.exec(sql, binds);
    }
}
} // namespace

QVariant storedValue(const Column &column, const QString &value)
{
    switch (column.form) {
    case Form::Key:
        return nonNull(trimBlanks(value));
    case Form::Amount:
    case Form::AmountHidden:
    case Form::Count:
        return TextOrZero(value);
    case Form::Check:
        return value == QLatin1String("1") ? 1 : 0;
    case Form::Award:
        return value.isEmpty() ? QStringLiteral(" ") : nonNull(trimBlanks(value));
    case Form::Text:
    case Form::Date:
    case Form::YearTag:
    case Form::FromMain:
        break;
    }
    return nonNull(value);
}

void insertMainRecord(db::Connection &c, const ProjectRecord &record, const QString &yearTag)
{
    const Table &t = mainTable();
    QVariantList binds;
    for (int i = 0; i < t.size(); ++i)
        binds << (t.column(i).form == Form::YearTag ? nonNull(yearTag) : storedValue(t.column(i), record.main.at(i)));
    c.exec(insertSql(t.name(), t.names()), binds);
}

bool updateMainRecord(db::Connection &c, const ProjectRecord &record, const ProjectKey &oldKey,
                      const std::optional<QString> &yearTag)
{
    const Table &t = mainTable();
    QStringList columns;
    QVariantList binds;
    for (int i = 0; i < t.size(); ++i) {
        const Column &col = t.column(i);
        if (col.form == Form::YearTag) {
            if (!yearTag)
                continue;
            binds << nonNull(*yearTag);
        } else {
            binds << storedValue(col, record.main.at(i));
        }
        columns << col.name;
    }
    binds << oldKey.name << oldKey.unit;
    QSqlQuery q = c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(t.name(), assignments(columns), keyCondition(t.name())),
                         binds);
    return q.numRowsAffected() > 0;
}

void setReRegistration(db::Connection &c, const ProjectKey &key, bool registeredAgain)
{
    c.exec(QStringLiteral("UPDATE JCSJB SET LNCZ_BJ=? WHERE MC_XMZ=? AND MC_DW=?"),
           {registeredAgain ? 1 : 0, key.name, key.unit});
}

QString storedYearTag(db::Connection &c, const ProjectKey &key)
{
    return c.scalar(QStringLiteral("SELECT DJ_RQ FROM JCSJB WHERE MC_XMZ=? AND MC_DW=?"), {key.name, key.unit}).toString();
}

void moveProjectRows(db::Connection &c, const ProjectKey &from, const ProjectKey &to)
{
    for (const QString &table : schema::projectTables()) {
        if (table == mainTable().name())
            continue;
        const auto [n, u] = schema::keyColumns(table);
        c.exec(QStringLiteral("UPDATE %1 SET %2=?,%3=? WHERE %4").arg(table, n, u, keyCondition(table)),
               {to.name, to.unit, from.name, from.unit});
    }
}

void writeDetailRecord(db::Connection &c, const ProjectRecord &record, DetailKind kind)
{
    if (kind == DetailKind::None)
        return;
    const Table &t = detailTable(kind);
    const Fields &detail = record.detail(kind);
    const ProjectKey key = record.key();
    const QVariantList keyBinds{key.name, key.unit};
    const bool stored =
        c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(t.name(), keyCondition(t.name())), keyBinds).toInt() > 0;
    QVariantList binds;
    if (stored) {
        QStringList columns;
        for (int i = 0; i < t.size(); ++i) {
            if (t.column(i).form == Form::Key)
                continue;
            columns << t.column(i).name;
            binds << detailValue(record, detail, i, key);
        }
        c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(t.name(), assignments(columns), keyCondition(t.name())),
               binds + keyBinds);
    } else {
        for (int i = 0; i < t.size(); ++i)
            binds << detailValue(record, detail, i, key);
        c.exec(insertSql(t.name(), t.names()), binds);
    }
}

void writeLists(db::Connection &c, const ProjectRecord &record, DetailKind kind)
{
    if (kind == DetailKind::None)
        return;
    const ProjectKey key = record.key();
    replaceRows(c, unitListTable(), record.units, key);
    replaceRows(c, personListTable(), record.persons, key);
    if (kind == DetailKind::Applied)
        replaceRows(c, iprListTable(), record.iprItems, key);
}

void storeSummary(db::Connection &c, const ProjectKey &key, const QString &yearTag, const QByteArray &document)
{
    c.exec(QStringLiteral("DELETE FROM XMJJ WHERE MC_XMZ=? AND MC_DW=?"), {key.name, key.unit});
    if (document.isEmpty())
        return;
    c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ,MC_DW,DJ_RQ,JS_SM) VALUES (?,?,?,?)"),
           {key.name, key.unit, nonNull(yearTag), document});
}

bool hasDetailRow(const QString &dbPath, const ProjectKey &storedKey, DetailKind kind)
{
    if (kind == DetailKind::None)
        return false;
    db::Connection c(dbPath);
    const QString table = detailTable(kind).name();
    return c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, keyCondition(table)),
                    {storedKey.name, storedKey.unit})
               .toInt() > 0;
}

void removeDetailRow(const QString &dbPath, const ProjectKey &storedKey, DetailKind kind)
{
    if (kind == DetailKind::None)
        return;
    db::Connection c(dbPath);
    const QString table = detailTable(kind).name();
    c.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, keyCondition(table)), {storedKey.name, storedKey.unit});
}

} // namespace qolva::project_form

#include "app/schema.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <stdexcept>

namespace qolva::schema {

namespace {
struct Definition {
    QString body;          // everything after the table name: "(...)"
    QStringList columns;
};

const QHash<QString, Definition> &definitions()
{
    static const QHash<QString, Definition> defs = [] {
        QHash<QString, Definition> out;
        const QStringList files = QDir(QStringLiteral(":/schema")).entryList({QStringLiteral("*.sql")});
        static const QRegularExpression create(
            QString::fromLatin1(R"re(CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"?(\w+)"?\s*(\((?:[^;]*)\))\s*;)re"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
        for (const QString &f : files) {
            QFile file(QStringLiteral(":/schema/") + f);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QString text = QString::fromUtf8(file.readAll());
            text.remove(comment);
            auto it = create.globalMatch(text);
            while (it.hasNext()) {
                const auto m = it.next();
                Definition d;
                d.body = m.captured(2);
                const QString inner = d.body.mid(1, d.body.size() - 2);
                for (const QString &line : inner.split(QLatin1Char(','))) {
                    const QString col = line.trimmed().section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('"'));
                    if (!col.isEmpty())
                        d.columns << col;
                }
                out.insert(m.captured(1).toUpper(), d);
            }
        }
        return out;
    }();
    return defs;
}

const Definition &find(const QString &table)
{
    const auto &defs = definitions();
    auto it = defs.constFind(table.toUpper());
    if (it == defs.constEnd())
        throw std::invalid_argument("unknown table " + table.toStdString());
    return *it;
}
} // namespace

QString createTableSql(const QString &table, const QString &newName, const QString &alias)
{
    const Definition &d = find(table);
    QString name = newName.isEmpty() ? table : newName;
    if (!alias.isEmpty())
        name = alias + QLatin1Char('.') + name;
    return QStringLiteral("CREATE TABLE %1 %2").arg(name, d.body);
}

QStringList columnsOf(const QString &table) { return find(table).columns; }

const QStringList &projectTables()
{
    static const QStringList t = {QStringLiteral("JCSJB"),        QStringLiteral("XMJJ"),
                                  QStringLiteral("zDetailInfo1"), QStringLiteral("zDetailInfo2"),
                                  QStringLiteral("zCompany"),     QStringLiteral("zGroupMember"),
                                  QStringLiteral("zZhishichanquan")};
    return t;
}

const QStringList &codeTables()
{
    static const QStringList t = [] {
        QStringList out;
        for (int i = 1; i <= 14; ++i)
            out << QStringLiteral("DJCG_CODE_ZD_%1").arg(i, 2, 10, QLatin1Char('0'));
        return out;
    }();
    return t;
}

QPair<QString, QString> keyColumns(const QString &table)
{
    if (table.startsWith(QLatin1String("z"), Qt::CaseSensitive) && !table.startsWith(QLatin1String("zDetail")))
        return {QStringLiteral("xiangmumingcheng"), QStringLiteral("shenqingdanweimingcheng")};
    return {QStringLiteral("MC_XMZ"), QStringLiteral("MC_DW")};
}

} // namespace qolva::schema

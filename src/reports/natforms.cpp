#include "reports/natforms.h"

#include "app/text.h"
#include "platform/db/database.h"

#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <cmath>
#include <functional>

namespace qolva::reports {

namespace {

// The form's value columns after HJ, in the order of the unit natures.
constexpr const char *NatureColumnNames[6] = {"DLKYJG", "DZYX", "QY", "KYZZQY", "YLJG", "QT"};

// A stored amount as every statistic reads it: blank or non-numeric text
// (such as "1,5") counts as 0.
double amountOf(const QVariant &v) { return v.isNull() ? 0.0 : numberOrZero(v.toString()); }

// A sum as the forms show it: nearest whole number, a half to the even one.
long long wholeSum(double sum)
{
    const double d = std::nearbyint(sum);
    if (d > 2147483647.0 || d < -2147483648.0)
        return 0;
    return static_cast<long long>(d);
}

class FormBuilder {
public:
    FormBuilder(db::Connection &conn, const char *templ) : m_conn(conn)
    {
        m_conn.exec(QStringLiteral("CREATE TABLE main.\"temp\" AS SELECT * FROM %1").arg(QLatin1String(templ)));
        m_natures = UnitNatures(conn);
        while (m_natures.size() < 6)
            m_natures << QString();
    }

    // Writes one row: the total and the six nature values.
    void write(const QString &code, long long total, const std::array<long long, 6> &values)
    {
        QString sql = QStringLiteral("UPDATE main.\"temp\" SET HJ = ?");
        QVariantList binds{total};
        for (int i = 0; i < 6; ++i) {
            sql += QStringLiteral(", %1 = ?").arg(QLatin1String(NatureColumnNames[i]));
            binds << values[size_t(i)];
        }
        // Row codes match as the template's database compares them, without
        // regard to letter case ("ClB01" finds "CLB01").
        sql += QStringLiteral(" WHERE BH = ? COLLATE NOCASE");
        binds << code;
        m_conn.exec(sql, binds);
    }

    // One row whose values come from a query over JCSJB per nature; the
    // condition takes the nature as its first bound value. value() makes the
    // nature's value from the rows the query returns.
    void perNature(const QString &code, const QString &select, const QString &condition, const QVariantList &more,
                   const std::function<long long(QSqlQuery &)> &value)
    {
        std::array<long long, 6> values{};
        long long total = 0;
        for (int i = 0; i < 6; ++i) {
            QVariantList binds{m_natures.at(i)};
            binds << more;
            QSqlQuery q = m_conn.exec(
                QStringLiteral("SELECT %1 FROM JCSJB WHERE XZ_DW = ? COLLATE BINARY%2").arg(select, condition), binds);
            values[size_t(i)] = value(q);
            total += values[size_t(i)];
        }
        write(code, total, values);
    }

    void count(const QString &code, const QString &condition = QString(), const QVariantList &binds = {})
    {
        perNature(code, QStringLiteral("COUNT(*)"), condition, binds,
                  [](QSqlQuery &q) { return q.next() ? q.value(0).toLongLong() : 0; });
    }

    // The amounts are added here, not by the database, so that they are read
    // as the tallies read them.
    void sum(const QString &code, const char *field, const QString &condition = QString(),
             const QVariantList &binds = {})
    {
        perNature(code, QLatin1String(field), condition, binds, [](QSqlQuery &q) {
            double s = 0;
            while (q.next())
                s += amountOf(q.value(0));
            return wholeSum(s);
        });
    }

    // The projects with at least one of the amounts above 0.
    void countPositive(const QString &code, const QStringList &fields)
    {
        perNature(code, fields.join(QLatin1Char(',')), QString(), {}, [n = fields.size()](QSqlQuery &q) {
            long long count = 0;
            while (q.next()) {
                bool positive = false;
                for (int k = 0; k < n; ++k)
                    positive = positive || amountOf(q.value(int(k))) > 0;
                count += positive ? 1 : 0;
            }
            return count;
        });
    }

    // One row per entry of a code table, in ID order, coded prefix + k.
    void countByCode(const char *codeTable, const char *field, const QString &prefix)
    {
        QSqlQuery q = m_conn.exec(QStringLiteral("SELECT exp FROM %1 ORDER BY ID").arg(QLatin1String(codeTable)));
        QStringList texts;
        while (q.next())
            texts << q.value(0).toString();
        for (int k = 0; k < texts.size(); ++k)
            count(prefix + QString::number(k + 1),
                  QStringLiteral(" AND %1 = ? COLLATE BINARY").arg(QLatin1String(field)), {texts.at(k)});
    }

    void sumBySource(const QString &code, const char *field, const QString &source)
    {
        sum(code, field, QStringLiteral(" AND RW_LY = ? COLLATE BINARY"), {source});
    }

    void countBySource(const QString &code, const QString &source)
    {
        count(code, QStringLiteral(" AND RW_LY = ? COLLATE BINARY"), {source});
    }

    db::Connection &conn() { return m_conn; }
    const QStringList &natures() const { return m_natures; }

private:
    db::Connection &m_conn;
    QStringList m_natures;
};

} // namespace

QStringList UnitNatures(db::Connection &conn)
{
    QSqlQuery q = conn.exec(QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_02 ORDER BY ID LIMIT 6"));
    QStringList natures;
    while (q.next())
        natures << q.value(0).toString();
    return natures;
}

void BuildNationalTable1(db::Connection &conn)
{
    FormBuilder f(conn, "DJ_GFKJB1");

    // The first row's total counts every project, whatever its unit nature.
    std::array<long long, 6> values{};
    for (int i = 0; i < 6; ++i)
        values[size_t(i)] =
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM JCSJB WHERE XZ_DW = ? COLLATE BINARY"), {f.natures().at(i)})
                .toLongLong();
    f.write(QStringLiteral("CJB01"), conn.scalar(QStringLiteral("SELECT COUNT(*) FROM JCSJB")).toLongLong(), values);

    f.countByCode("DJCG_CODE_ZD_10", "JS_PJ", QStringLiteral("CJB01"));
    f.countByCode("DJCG_CODE_ZD_01", "CG_LX", QStringLiteral("ClB0"));
    f.sum(QStringLiteral("CTZ01"), "XM_ZTZ");
    f.sumBySource(QStringLiteral("CTZ011"), "XM_ZTZ", QStringLiteral("国家计划"));
    f.sumBySource(QStringLiteral("CTZ012"), "XM_ZTZ", QStringLiteral("省部计划"));
    f.sumBySource(QStringLiteral("CTZ016"), "XM_ZTZ", QStringLiteral("计划外项目"));
    f.countBySource(QStringLiteral("CLY01"), QStringLiteral("国家计划"));
    f.countBySource(QStringLiteral("CLY02"), QStringLiteral("省部计划"));
    f.countBySource(QStringLiteral("CLY11"), QStringLiteral("计划外项目"));
}

void BuildNationalTable2(db::Connection &conn)
{
    FormBuilder f(conn, "DJ_GFKJB2");
    const QString byUse = QStringLiteral(" AND YY_QK = ? COLLATE BINARY");

    f.countByCode("DJCG_CODE_ZD_05", "CG_SP", QStringLiteral("CSP0"));
    f.count(QStringLiteral("CJD01"), byUse, {QStringLiteral("未应用")});
    f.count(QStringLiteral("CJD03"), byUse, {QStringLiteral("已应用")});
    for (int n = 0; n <= 10; ++n)
        f.count(QStringLiteral("CSS0") + QString::number(n + 1), QStringLiteral(" AND CHECK1_%1 <> 0").arg(n));
    f.count(QStringLiteral("CHY14"));
    f.countByCode("DJCG_CODE_ZD_06", "YY_QK", QStringLiteral("CYY0"));
    for (int n = 0; n <= 2; ++n)
        f.count(QStringLiteral("CYY02") + QString::number(n + 1), QStringLiteral(" AND CHECK2_%1 <> 0").arg(n));
    for (int n = 3; n <= 4; ++n)
        f.count(QStringLiteral("CYY02") + QString::number(n + 2), QStringLiteral(" AND CHECK2_%1 <> 0").arg(n));
    f.sum(QStringLiteral("CXY02"), "XM_ZTZ");
    f.sum(QStringLiteral("CXY03"), "XM_ZLS");
    f.sum(QStringLiteral("CXY04"), "XM_CK");
    f.sum(QStringLiteral("CXY05"), "XM_NJY");
    f.countPositive(QStringLiteral("CXY01"), {QStringLiteral("XM_NZZ"), QStringLiteral("XM_NJY"),
                                              QStringLiteral("XM_ZLS"), QStringLiteral("XM_CK")});
}

} // namespace qolva::reports

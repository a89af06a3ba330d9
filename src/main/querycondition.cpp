#include "main/querycondition.h"

#include "app/text.h"

#include <QRegularExpression>

namespace qolva {

const QList<QueryField> &queryFields()
{
    static const QList<QueryField> fields = [] {
        const auto typed = [](const char16_t *label, const char *column, bool amount = false) {
            return QueryField{QString::fromUtf16(label), QString::fromLatin1(column), amount, FieldValues::Typed, {}};
        };
        const auto coded = [](const char16_t *label, const char *column, const char *table) {
            return QueryField{QString::fromUtf16(label), QString::fromLatin1(column), false, FieldValues::CodeTable,
                              QString::fromLatin1(table)};
        };
        return QList<QueryField>{
            typed(u"成果登记号", "XH_CGDJH"),
            typed(u"项目名称", "MC_XMZ"),
            typed(u"申请登记单位", "MC_DW"),
            coded(u"主管部门（单位）", "ZG_BM", "DJCG_CODE_ZD_14"),
            QueryField{QStringLiteral("年度"), QStringLiteral("DJ_RQ"), false, FieldValues::Years, {}},
            coded(u"成果类型", "CG_LX", "DJCG_CODE_ZD_01"),
            coded(u"单位性质", "XZ_DW", "DJCG_CODE_ZD_02"),
            coded(u"成果密级", "CG_MJ", "DJCG_CODE_ZD_07"),
            coded(u"任务来源", "RW_LY", "DJCG_CODE_ZD_03"),
            coded(u"应用范围", "YY_FW", "DJCG_CODE_ZD_04"),
            coded(u"成果水平", "CG_SP", "DJCG_CODE_ZD_05"),
            coded(u"应用情况", "YY_QK", "DJCG_CODE_ZD_06"),
            typed(u"所属高新技术类别", "JS_LB"),
            typed(u"未用或停用原因", "WTY_YY"),
            typed(u"项目总投资", "XM_ZTZ", true),
            typed(u"年新增产值", "XM_NZZ", true),
            typed(u"年节约资金", "XM_NJY", true),
            typed(u"新增利税", "XM_ZLS", true),
            typed(u"出口创汇", "XM_CK", true),
            coded(u"转让范围", "ZR_FW", "DJCG_CODE_ZD_09"),
            coded(u"技术评价方式", "JS_PJ", "DJCG_CODE_ZD_10"),
        };
    }();
    return fields;
}

const QList<QueryOperator> &queryOperators()
{
    static const QList<QueryOperator> ops{
        {QStringLiteral("包含(like)"), QStringLiteral(" LIKE ")},
        {QStringLiteral("大于(>)"), QStringLiteral(">")},
        {QStringLiteral("大于等于(>=)"), QStringLiteral(">=")},
        {kEqualsLabel, QStringLiteral("=")},
        {QStringLiteral("小于(<)"), QStringLiteral("<")},
        {QStringLiteral("小于等于(<=)"), QStringLiteral("<=")},
        {QStringLiteral("不等于(<>)"), QStringLiteral("<>")},
    };
    return ops;
}

namespace {
QString normalized(const QString &label) { return trimBlanks(label).toUpper(); }
} // namespace

int queryFieldIndex(const QString &label)
{
    const QString key = normalized(label);
    const auto &fields = queryFields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).label.toUpper() == key)
            return i;
    return -1;
}

int queryOperatorIndex(const QString &label)
{
    const QString key = normalized(label);
    const auto &ops = queryOperators();
    for (int i = 0; i < ops.size(); ++i)
        if (ops.at(i).label.toUpper() == key)
            return i;
    return -1;
}

QString GetYSGX(const QString &label)
{
    const int i = queryOperatorIndex(label);
    return i < 0 ? QString() : queryOperators().at(i).sql;
}

QString GetYSZD(const QString &label)
{
    const int i = queryFieldIndex(label);
    return i < 0 ? QString() : queryFields().at(i).column;
}

bool parseAmount(const QString &text, QVariant *value)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = trimBlanks(text);
    if (!re.match(t).hasMatch())
        return false;
    bool ok = false;
    if (!t.contains(QLatin1Char('.'))) {
        const qlonglong whole = t.toLongLong(&ok);
        if (ok) {
            if (value)
                *value = whole;
            return true;
        }
    }
    const double d = t.toDouble(&ok);
    if (!ok)
        return false;
    if (value)
        *value = d;
    return true;
}

bool QueryCondition::isLike() const { return queryOperators().at(op).sql == QStringLiteral(" LIKE "); }

QString QueryCondition::connectorText() const
{
    switch (connector) {
    case Connector::None: return {};
    case Connector::And: return QStringLiteral(" AND ");
    case Connector::Or: return isAmount() ? QStringLiteral(" or ") : QStringLiteral(" OR ");
    }
    return {};
}

QString QueryCondition::piece() const
{
    return connectorText() + queryFields().at(field).column + queryOperators().at(op).sql + QLatin1Char('?')
           + (isLike() ? kLikeEscape : QString());
}

QVariant QueryCondition::bindValue() const
{
    if (isAmount()) {
        QVariant v;
        parseAmount(value, &v);
        return v;
    }
    if (isLike())
        return likeContains(value);
    return value;
}

QString QueryCondition::displayLine() const
{
    const QString &f = queryFields().at(field).label;
    const QString o = isLike() ? QStringLiteral("包含") : queryOperators().at(op).label;
    const QString twoBlanks = QStringLiteral("  ");
    if (connector == Connector::And && isAmount() && !isLike())
        return connectorText() + f + twoBlanks + o + twoBlanks + value;
    return connectorText() + f + twoBlanks + o + twoBlanks + QStringLiteral("“") + value + QStringLiteral("”");
}

ProjectListQuery buildListQuery(const QVector<QueryCondition> &conditions)
{
    ProjectListQuery q;
    for (const QueryCondition &c : conditions) {
        q.where += c.piece();
        q.binds << c.bindValue();
    }
    return q;
}

} // namespace qolva

#pragma once
// The conditions of the query window: a field of JCSJB, a comparison and a
// value, joined by AND or OR. Fields and comparisons come from fixed tables;
// the value always travels as a bound parameter.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include "app/globals.h"

namespace qolva {

enum class FieldValues {
    Typed,     // the user types the value
    CodeTable, // the entries of a code table
    Years,     // the registration years of the queried database
};

struct QueryField {
    QString label;     // as shown in the field list
    QString column;    // column of JCSJB
    bool amount;       // compared as a number
    FieldValues values;
    QString codeTable; // for FieldValues::CodeTable
};

struct QueryOperator {
    QString label; // as shown in the operator list
    QString sql;   // the SQL comparison
};

// The 21 fields and the seven comparisons, in the order of their lists.
const QList<QueryField> &queryFields();
const QList<QueryOperator> &queryOperators();
inline const QString kEqualsLabel = QStringLiteral("等于(=)");

// Index of a field or comparison by its label (blanks at both ends and
// letter case disregarded); -1 when there is none.
int queryFieldIndex(const QString &label);
int queryOperatorIndex(const QString &label);
// The SQL comparison of an operator label, or an empty text.
QString GetYSGX(const QString &label);
// The column of a field label, or an empty text.
QString GetYSZD(const QString &label);

enum class Connector { None, And, Or };

struct QueryCondition {
    int field = 0;
    int op = 0;
    QString value; // as typed
    Connector connector = Connector::None;

    bool isAmount() const { return queryFields().at(field).amount; }
    bool isLike() const;
    // " AND ", " OR " (text field) or " or " (amount field); empty for the first.
    QString connectorText() const;
    // The condition as SQL, e.g. " AND XM_ZTZ>?".
    QString piece() const;
    // The value bound to the placeholder of piece().
    QVariant bindValue() const;
    // The line the user sees in the list of conditions.
    QString displayLine() const;
};

// Reads an amount as a decimal number (blanks at both ends allowed). An
// integral amount is given as a whole number so that it compares as stored.
bool parseAmount(const QString &text, QVariant *value);

// The conditions joined in order, without the word WHERE, and their values.
ProjectListQuery buildListQuery(const QVector<QueryCondition> &conditions);

} // namespace qolva

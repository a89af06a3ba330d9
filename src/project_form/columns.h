#pragma once
// The columns of the project tables as a project is written and read: one
// table per database table, shared by insert, update, load and copy, so a
// column is named once.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qolva::project_form {

// How a value travels between the record and its column.
enum class Form {
    Text,          // stored and loaded as it stands, blanks kept
    Key,           // name or applying unit: stored trimmed
    Amount,        // a number; empty or blank stores "0"; loaded as stored
    AmountHidden,  // as Amount, but a stored zero loads as the empty text
    Count,         // a whole count; empty or blank stores "0"
    Check,         // tick box: "1" ticked, anything else stores 0
    Date,          // "yyyy.MM.dd"
    Award,         // empty stores one blank " ", else the text trimmed
    YearTag,       // "当年" or a four-digit year, set by the saver
    FromMain,      // a detail column copied from the main record on save; not loaded
};

struct Column {
    QString name;
    Form form = Form::Text;
    QString caption;     // the field's caption as the window shows it
    QString mainSource;  // for Form::FromMain: the main record's column
};

class Table {
public:
    Table(QString name, QList<Column> columns);

    const QString &name() const { return m_name; }
    const QList<Column> &columns() const { return m_columns; }
    int size() const { return int(m_columns.size()); }
    // Position of a column, or -1.
    int indexOf(const QString &column) const { return m_index.value(column, -1); }
    const Column &column(int i) const { return m_columns.at(i); }
    // The names of the columns whose form is not one of the excluded ones.
    QStringList names(std::initializer_list<Form> excluded = {}) const;

private:
    QString m_name;
    QList<Column> m_columns;
    QHash<QString, int> m_index;
};

// JCSJB: the 45 columns that a save writes, in insert order.
const Table &mainTable();
// zDetailInfo1: basic theory and soft science (the 59 written columns and the
// invention-patent count famingzhuanlishu).
const Table &basicDetailTable();
// zDetailInfo2: applied technology (80 written columns).
const Table &appliedDetailTable();

// The achievement types.
inline const QString kTypeApplied = QStringLiteral("应用技术");
inline const QString kTypeBasic = QStringLiteral("基础理论");
inline const QString kTypeSoft = QStringLiteral("软科学");
// The year tag of the current year's projects.
inline const QString kCurrentYearTag = QStringLiteral("当年");

// True for the forms of amounts and counts.
bool isNumberForm(Form f);

} // namespace qolva::project_form

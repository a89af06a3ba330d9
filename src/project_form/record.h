#pragma once
// One project as plain values: the main record, the two detail records, the
// three ordered lists and, for a save, the summary document's bytes. A window
// copies its controls into a ProjectRecord before a save and applies a loaded
// one to its controls.

#include "project_form/columns.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qolva::project_form {

// The values of one row of a table, by column name. Every value is text; the
// column's form decides how it is stored (see columns.h).
class Fields {
public:
    explicit Fields(const Table &table);

    const Table &table() const { return *m_table; }
    // The value of a column; throws std::invalid_argument for a column that
    // the table does not have.
    QString value(const QString &column) const;
    void set(const QString &column, const QString &value);
    const QString &at(int i) const { return m_values.at(i); }
    void setAt(int i, const QString &value) { m_values[i] = value; }

    bool operator==(const Fields &o) const { return m_table == o.m_table && m_values == o.m_values; }

private:
    int position(const QString &column) const;
    const Table *m_table;
    QStringList m_values;
};

// A project's identity: its name and applying unit, trimmed of blanks.
struct ProjectKey {
    QString name;
    QString unit;
    bool operator==(const ProjectKey &) const = default;
};

// Rows of the three lists; fields in the order of their dialogs, then the
// row's order number as the list's first column shows it (a stored xuhao, or
// empty when the row has none yet).
struct UnitRow {
    QString name, address, postcode, contact, phone;
    QString order = {};
    bool operator==(const UnitRow &) const = default;
};
struct PersonRow {
    QString name, sex, birthDate, title, education, returnedFromAbroad, workUnit, contribution;
    QString order = {};
    bool operator==(const PersonRow &) const = default;
};
struct IprRow {
    QString status, kind, number, name;
    QString order = {};
    bool operator==(const IprRow &) const = default;
};

// A list table: its name and the column of each field of its row type.
template <class Row>
struct ListTable {
    QString name;
    QList<QPair<QString, QString Row::*>> fields;
};
const ListTable<UnitRow> &unitListTable();     // zCompany
const ListTable<PersonRow> &personListTable(); // zGroupMember
const ListTable<IprRow> &iprListTable();       // zZhishichanquan

// Said when a project is no longer stored (loading it, or saving it again).
inline const QString kProjectMissingText = QStringLiteral("未找到该项目，可能已被删除！");

// Which detail record a save writes.
enum class DetailKind { None, Basic, Applied };

struct ProjectRecord {
    Fields main{mainTable()};
    Fields basicDetail{basicDetailTable()};     // zDetailInfo1
    Fields appliedDetail{appliedDetailTable()}; // zDetailInfo2
    // Set by the loader: whether the project has a row in that detail table.
    bool basicDetailStored = false;
    bool appliedDetailStored = false;
    // The lists of the page of the project's type, in list order.
    QList<UnitRow> units;
    QList<PersonRow> persons;
    QList<IprRow> iprItems;
    // The summary document to store with the next save; empty optional when
    // the summary was not edited. Never filled by the loader.
    std::optional<QByteArray> summary;

    // Name and applying unit, trimmed.
    ProjectKey key() const;
    // The achievement type CG_LX as it stands.
    QString type() const;

    const Fields &detail(DetailKind kind) const { return kind == DetailKind::Applied ? appliedDetail : basicDetail; }
    bool operator==(const ProjectRecord &) const = default;
};

// The detail record that a save of the given type writes. The entry window
// writes the basic-theory record for any type but applied technology; the
// edit window writes one only for the three types.
DetailKind detailKindForEntry(const QString &type);
DetailKind detailKindForEdit(const QString &type);

} // namespace qolva::project_form

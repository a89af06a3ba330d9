#include "project_form/record.h"

#include "app/text.h"

#include <stdexcept>

namespace qolva::project_form {

Fields::Fields(const Table &table) : m_table(&table)
{
    m_values.resize(table.size());
}

int Fields::position(const QString &column) const
{
    const int i = m_table->indexOf(column);
    if (i < 0)
        throw std::invalid_argument("no column " + column.toStdString() + " in " + m_table->name().toStdString());
    return i;
}

QString Fields::value(const QString &column) const { return m_values.at(position(column)); }

void Fields::set(const QString &column, const QString &value) { m_values[position(column)] = value; }

const ListTable<UnitRow> &unitListTable()
{
    static const ListTable<UnitRow> t{QStringLiteral("zCompany"),
                                      {{QStringLiteral("name"), &UnitRow::name},
                                       {QStringLiteral("address"), &UnitRow::address},
                                       {QStringLiteral("zipcode"), &UnitRow::postcode},
                                       {QStringLiteral("contacts"), &UnitRow::contact},
                                       {QStringLiteral("tel"), &UnitRow::phone}}};
    return t;
}

const ListTable<PersonRow> &personListTable()
{
    static const ListTable<PersonRow> t{QStringLiteral("zGroupMember"),
                                        {{QStringLiteral("name"), &PersonRow::name},
                                         {QStringLiteral("sex"), &PersonRow::sex},
                                         {QStringLiteral("birthdate"), &PersonRow::birthDate},
                                         {QStringLiteral("jishuzhicheng"), &PersonRow::title},
                                         {QStringLiteral("education"), &PersonRow::education},
                                         {QStringLiteral("liuxuehuiguo"), &PersonRow::returnedFromAbroad},
                                         {QStringLiteral("companyname"), &PersonRow::workUnit},
                                         {QStringLiteral("gongxian"), &PersonRow::contribution}}};
    return t;
}

const ListTable<IprRow> &iprListTable()
{
    static const ListTable<IprRow> t{QStringLiteral("zZhishichanquan"),
                                     {{QStringLiteral("zhuanlizhuangkuang"), &IprRow::status},
                                      {QStringLiteral("zhuanlileixing"), &IprRow::kind},
                                      {QStringLiteral("SN"), &IprRow::number},
                                      {QStringLiteral("name"), &IprRow::name}}};
    return t;
}

ProjectKey ProjectRecord::key() const
{
    return {trimBlanks(main.value(QStringLiteral("MC_XMZ"))), trimBlanks(main.value(QStringLiteral("MC_DW")))};
}

QString ProjectRecord::type() const { return main.value(QStringLiteral("CG_LX")); }

DetailKind detailKindForEntry(const QString &type)
{
    return type == kTypeApplied ? DetailKind::Applied : DetailKind::Basic;
}

DetailKind detailKindForEdit(const QString &type)
{
    if (type == kTypeApplied)
        return DetailKind::Applied;
    if (type == kTypeBasic || type == kTypeSoft)
        return DetailKind::Basic;
    return DetailKind::None;
}

} // namespace qolva::project_form

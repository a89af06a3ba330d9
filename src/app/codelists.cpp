#include "app/codelists.h"

#include "app/datafiles.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"

#include <QComboBox>
#include <QRegularExpression>

#include <stdexcept>

namespace qolva {

bool isCodeTableName(const QString &table)
{
    static const QRegularExpression re(QStringLiteral("^DJCG_CODE_ZD_(0[1-9]|1[0-4])$"));
    return re.match(table).hasMatch();
}

QStringList codeTexts(const QString &dbPath, const QString &table, db::OpenFlags open)
{
    if (!isCodeTableName(table))
        throw std::invalid_argument("not a code table: " + table.toStdString());
    db::Connection conn(dbPath, open);
    QStringList out;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT exp FROM %1 ORDER BY code").arg(table));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void FillComboFromCode(QComboBox *box, const QString &table, db::OpenFlags open)
{
    ui::appendItems(box, codeTexts(GetConnString(), table, open));
}

QStringList evalModesFor(const QStringList &all, const QString &category)
{
    QStringList out;
    for (const QString &e : all) {
        if (category == QStringLiteral("应用技术")) {
            if (e != QStringLiteral("结题") && e != QStringLiteral("评审"))
                out << e;
        } else if (category == QStringLiteral("软科学") || category == QStringLiteral("基础理论")) {
            if (e != QStringLiteral("评估") && e != QStringLiteral("行业准入"))
                out << e;
        }
    }
    return out;
}

void FillEvalCombo(QComboBox *box, const QString &table, const QString &category)
{
    ui::setItems(box, evalModesFor(codeTexts(GetConnString(), table), category));
}

} // namespace qolva

#include "app/regnumber.h"

#include "app/datafiles.h"
#include "app/text.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"

namespace qolva {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isCapital(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

bool refuse(const QString &text)
{
    ui::warn(text);
    return false;
}

} // namespace

bool CheckRegistrationNumber(const QString &number)
{
    if (number.isEmpty())
        return true;
    if (number.size() < 10)
        return refuse(kRegNumberRuleText);
    for (int i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (i >= 4 && i <= 6 ? !isCapital(c) : !isDigit(c))
            return refuse(kRegNumberRuleText);
    }
    // Always the current year's departments, whatever database is selected.
    long long count = 0;
    try {
        db::Connection conn(currentYearDbPath(), db::OpenFlags::ReadOnly);
        count = conn.scalar(QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_14 WHERE Code_Comment LIKE ?") + kLikeEscape,
                            {likeEscaped(number.mid(4, 3))})
                    .toLongLong();
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return false;
    }
    if (count == 0)
        return refuse(kRegNumberIndustryText);
    return true;
}

} // namespace qolva

#include "platform/ui/clock.h"

namespace qolva {

namespace {
QDate g_fixed;
}

QDate today() { return g_fixed.isValid() ? g_fixed : QDate::currentDate(); }
int thisYear() { return today().year(); }
void setFixedToday(const QDate &date) { g_fixed = date; }

QString dateText(const QDate &date) { return date.isValid() ? date.toString(QStringLiteral("yyyy.MM.dd")) : QString(); }

QDate parseDateText(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *f : {"yyyy.MM.dd", "yyyy.M.d", "yyyy-MM-dd", "yyyy/M/d"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace qolva

#include "app/text.h"

#include <QRegularExpression>

#include <cmath>

namespace qolva {

QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

bool readsAsNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(trimBlanks(text)).hasMatch();
}

QString TextOrZero(const QString &s)
{
    const QString t = trimBlanks(s);
    return t.isEmpty() ? QStringLiteral("0") : t;
}

double numberOrZero(const QString &s)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

long long wholeOrZero(const QString &s)
{
    const double v = numberOrZero(s);
    if (v > 9.0e18 || v < -9.0e18)
        return 0;
    return static_cast<long long>(std::llround(v));
}

QString likeEscaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString likeContains(const QString &value) { return QLatin1Char('%') + likeEscaped(value) + QLatin1Char('%'); }

} // namespace qolva

#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>

#include <cmath>

namespace qolva::ui {

namespace {
const QScreen *screenOf(const QWidget *w)
{
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}
int convert(int twips, qreal dpi) { return int(std::lround(twips * dpi / 1440.0)); }
} // namespace

int twipsX(int twips, const QWidget *w)
{
    const QScreen *s = screenOf(w);
    return convert(twips, s ? s->logicalDotsPerInchX() : 96.0);
}

int twipsY(int twips, const QWidget *w)
{
    const QScreen *s = screenOf(w);
    return convert(twips, s ? s->logicalDotsPerInchY() : 96.0);
}

int twipsForFont(int twips, const QWidget *w)
{
    // The designs assume a 12-pixel (9-point at 96 dpi) font.
    const qreal grow = w ? qMax<qreal>(1.0, QFontInfo(w->font()).pixelSize() / 12.0) : 1.0;
    return int(std::lround(twipsX(twips, w) * grow));
}

int textWidth(const QWidget *w, const QStringList &texts)
{
    const QFontMetrics fm = w->fontMetrics();
    int widest = 0;
    for (const QString &t : texts)
        widest = qMax(widest, fm.horizontalAdvance(t));
    return widest + 3 * fm.averageCharWidth();
}

void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsX(left, w), twipsY(top, w), twipsX(width, w), twipsY(height, w));
}

} // namespace qolva::ui

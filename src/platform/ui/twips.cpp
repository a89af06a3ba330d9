#include "platform/ui/twips.h"

#include <QGuiApplication>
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

void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsX(left, w), twipsY(top, w), twipsX(width, w), twipsY(height, w));
}

} // namespace qolva::ui

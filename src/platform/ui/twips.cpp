#include "platform/ui/twips.h"

#include <QWidget>

namespace qolva::ui {

int twips(const QWidget *w, int value, Qt::Orientation o)
{
    return value * (o == Qt::Horizontal ? w->logicalDpiX() : w->logicalDpiY()) / 1440;
}

void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twips(w, left), twips(w, top, Qt::Vertical), twips(w, width), twips(w, height, Qt::Vertical));
}

} // namespace qolva::ui

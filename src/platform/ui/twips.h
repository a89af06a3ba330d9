#pragma once
// Sizes and positions designed in twips (1/1440 inch), converted at the
// logical resolution of the widget's screen (the primary screen when w is null).

#include <QString>
#include <QStringList>
#include <QWidget>

namespace qolva::ui {

int twipsX(int twips, const QWidget *w = nullptr);
int twipsY(int twips, const QWidget *w = nullptr);

inline int twips(const QWidget *w, int value, Qt::Orientation o = Qt::Horizontal)
{
    return o == Qt::Horizontal ? twipsX(value, w) : twipsY(value, w);
}

// A width designed in twips for the original's 9-point font, converted at the
// widget's resolution and grown with the font in use (never shrunk).
int twipsForFont(int twips, const QWidget *w);
// The width that shows each of the texts whole in the widget's font, with
// room for a cell's or a box's margins.
int textWidth(const QWidget *w, const QStringList &texts);

// Sets a control's geometry from left, top, width and height in twips. A
// top-level window is sized and placed by openCentred (placement.h) instead:
// its geometry would place its client area, not its frame.
void placeTwips(QWidget *w, int left, int top, int width, int height);

// Creates a control under parent with its system name, placed in twips.
template <typename W> W *newControl(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    placeTwips(w, left, top, width, height);
    return w;
}

} // namespace qolva::ui

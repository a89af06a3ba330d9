#pragma once
// Sizes and positions designed in twips (1/1440 inch), converted at the
// widget's logical resolution.

#include <QString>
#include <QWidget>

namespace qolva::ui {

int twips(const QWidget *w, int value, Qt::Orientation o = Qt::Horizontal);
// Sets a widget's geometry from left, top, width and height in twips.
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

#include "exchange/childwindow.h"

#include <QWidget>

namespace qolva::exchange {

void showOverOwner(QWidget *window, QWidget *owner)
{
    window->show();
    if (owner)
        owner->setEnabled(false);
}

void releaseOwner(QWidget *owner)
{
    if (owner) {
        owner->setEnabled(true);
        owner->show();
        owner->activateWindow();
    }
}

} // namespace qolva::exchange

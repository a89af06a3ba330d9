/*
 * Showing a child window disables its owner, and releasing re-enables the owner and returns to it;
 * a null owner is skipped.
 */
#include "exchange/childwindow.h"

#include "platform/ui/placement.h"

#include <QWidget>

namespace qolva::exchange {

void showOverOwner(QWidget *window, QWidget *owner)
{
    ui::showOnTop(window, owner);
    if (owner)
        owner->setEnabled(false);
}

void releaseOwner(QWidget *owner)
{
    if (owner) {
        owner->setEnabled(true);
        owner->show();
        ui::returnTo(owner);
    }
}

} // namespace qolva::exchange

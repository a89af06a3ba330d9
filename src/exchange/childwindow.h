#pragma once
// What the history database's windows do to the main window: disable it
// while they are open, enable it when they close.

class QWidget;

namespace qolva::exchange {

// Shows the window and disables its owner.
void showOverOwner(QWidget *window, QWidget *owner);
// Enables the owner again and brings it to the front.
void releaseOwner(QWidget *owner);

} // namespace qolva::exchange

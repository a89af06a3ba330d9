#pragma once
// What the other windows do to the main window: take it out of use while
// they work over it, give it back, show it, put the focus on its list. The
// main window registers itself when it is made; the link ends with it.

class QWidget;

namespace qolva {

void setMainWindowLink(QWidget *mainWindow);
// Whether the main window exists.
bool mainWindowOpen();
// The main window, the window the others open over; null when there is none.
QWidget *mainWindowWidget();
// Takes the main window out of use, when there is one.
void disableMainWindow();
// Gives the main window back to the user and, when show is set, shows it.
void enableMainWindow(bool show);
// Puts the focus on the main window's list, when there is one.
void focusMainList();

} // namespace qolva

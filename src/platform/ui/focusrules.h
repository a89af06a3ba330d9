#pragma once
// "Got focus" and "lost focus" rules of a field. They run only when the user
// moves the focus (Tab, Shift+Tab, mouse, shortcut), never when the window is
// activated or deactivated, a popup opens or a message box takes the focus,
// so a message shown by a rule does not fire the rule again when it closes.
// A window that has been closed runs no rule of its fields.

#include <functional>

class QWidget;

namespace qolva::ui {

// True for the focus reasons that count as the user's move.
bool isUserFocusMove(int reason);

void onLostFocus(QWidget *field, std::function<void()> rule);
void onGotFocus(QWidget *field, std::function<void()> rule);

// Runs the lost-focus rules of a field as if the focus left it: a command
// (save, exit, print) does so for the focused field before it acts.
void runLeaveRules(QWidget *field);

} // namespace qolva::ui

#pragma once
// Where a window opens. A top-level window's geometry is its client area; a
// window manager puts its frame (title bar, borders) around that area only
// after the window is mapped, so a window placed by its client area at the
// screen's corner has its title bar above the screen. The windows here are
// placed by their frame instead: whole on the screen, centred over the window
// that opened them.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace qolva::ui {

// The top-left corner of a frame of the given size centred over `over`, kept
// inside `area`. A frame larger than the area keeps its top-left corner (its
// title bar) inside.
QPoint centredFramePos(const QSize &frame, const QRect &over, const QRect &area);

// Sizes the top-level window w (its client area) in twips and has it open,
// at its first showing, centred over the window that opened it, with its
// whole frame on the available area of the opener's screen. The opener is
// taken where it stands at that showing; when it is no longer shown by then
// (a window that gives way to the one it opens), where it stood when w was
// made. When the opener is null, hidden or minimised, the window opens
// centred on that area. Once the window manager has put its frame around the
// window, the window is placed again by the frame's real size.
void openCentred(QWidget *w, int widthTwips, int heightTwips, QWidget *opener);
// The same for a window that keeps the size it has (or takes at its first
// showing).
void openCentred(QWidget *w, QWidget *opener);

// The window that a message box or dialog belongs to (and opens over): its
// parent; when the parent's window is not shown (a window that asks while it
// is being made), the nearest window that opened it (openCentred) and is
// shown. Without a parent: the active window. When none is active, as
// when a file dialog or another box has just closed and the window manager
// has not yet given the focus back, the window that box belonged to, while
// it is shown and no window has become active since.
QWidget *boxOwner(QWidget *parent);
// Notes that a modal box or dialog that belonged to owner has closed.
void boxClosed(QWidget *owner);

// Shows the window a command opens on top and active, over the window `over`
// (the window that opened it), whose transient it is: a window manager keeps
// a dialog (Qt::Dialog) above that window, also when `over` is disabled
// meanwhile.
void showOnTop(QWidget *w, QWidget *over);
// The user is back in the window w: it is restored (when it was minimised),
// raised and made active, when it is shown, enabled and no other modal window
// than the closing one (when given) blocks it. A window that closes does so before it goes: while the program still has the
// focus, the window manager takes the activation as the program's own and
// does not hand the focus to another program's window (a word processor's
// start screen) as it would once the window has gone.
void returnTo(QWidget *w, const QWidget *closing = nullptr);
// The windows the user goes back to from w, nearest first: w's window and
// each window that opened it in turn (openCentred). Taken while w is there,
// for a return after it may have gone.
QList<QPointer<QWidget>> wayBack(QWidget *w);
// The user is back from another program's window (the word processor, once
// it has closed the document a window asked it to show) in the first window
// of the way back that is still there (in a box or dialog of the program
// that waits for an answer meanwhile), with the windows it was opened over
// under it (each restored, when it was minimised meanwhile): as returnTo,
// with the activation dated now. A window manager
// that keeps the focus with the window the user worked in last weighs an
// activation by its time, and the program's own time is that of the last
// event it saw, from before the user went over to the other program: on X11
// the display's clock is read first (a property change on the window tells
// it), elsewhere the window is made active at once. Nothing moves while a
// window of the program that the user can work in is active: the user is
// back already.
void returnFromOutside(const QList<QPointer<QWidget>> &wayBack);
// The user is handed back from the closing window to the nearest window that
// opened it (openCentred) and is shown and usable, restored when it was
// minimised; nothing when there is none.
void returnToOpener(QWidget *closing);

} // namespace qolva::ui

#pragma once
// Where a window opens. A top-level window's geometry is its client area; a
// window manager puts its frame (title bar, borders) around that area only
// after the window is mapped, so a window placed by its client area at the
// screen's corner has its title bar above the screen. The windows here are
// placed by their frame instead: whole on the screen, centred over the window
// that opened them.

#include <QPoint>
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
// whole frame on the available area of the opener's screen. When the opener
// is null, hidden or minimised, the window opens centred on that area. Once
// the window manager has put its frame around the window, the window is
// placed again by the frame's real size.
void openCentred(QWidget *w, int widthTwips, int heightTwips, QWidget *opener);

} // namespace qolva::ui

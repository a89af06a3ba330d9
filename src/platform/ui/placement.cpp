#include "platform/ui/placement.h"

#include "platform/ui/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace qolva::ui {

QPoint centredFramePos(const QSize &frame, const QRect &over, const QRect &area)
{
    const QPoint centre = over.center();
    int x = centre.x() - (frame.width() - 1) / 2;
    int y = centre.y() - (frame.height() - 1) / 2;
    // Right and bottom edges first, so that a frame larger than the area
    // ends with its top-left corner inside.
    x = qMax(qMin(x, area.right() + 1 - frame.width()), area.left());
    y = qMax(qMin(y, area.bottom() + 1 - frame.height()), area.top());
    return {x, y};
}

namespace {

// The frame the window manager has put around a top-level window; none until
// the window is mapped and framed.
QMargins frameMargins(const QWidget *w)
{
    const QWindow *h = w->windowHandle();
    return h ? h->frameMargins() : QMargins();
}

// Places a window when it is made, again at its first showing when its size
// has changed since, and once more when the window manager has framed it.
class CentredOpening : public QObject {
public:
    CentredOpening(QWidget *w, QWidget *opener) : QObject(w), m_window(w)
    {
        QWidget *top = opener ? opener->window() : nullptr;
        const QScreen *screen = (top ? top : w)->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        m_area = screen ? screen->availableGeometry() : QRect(QPoint(), w->size());
        const bool shown = top && top->isVisible() && !top->isMinimized();
        m_over = shown ? top->frameGeometry() : m_area;
        place();
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != m_window || m_framed)
            return false;
        switch (e->type()) {
        case QEvent::Show:
            if (!m_shown) {
                m_shown = true;
                if (m_window->size() != m_size)
                    place();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::WindowActivate:
            // A window manager frames a window after it is mapped: once the
            // frame is known the window is placed again by its real size.
            // Nothing else moves it back: the user may move it from here on.
            if (m_shown && frameMargins(m_window) != m_margins) {
                place();
                m_framed = !m_margins.isNull();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // QWidget::move() places a top-level window by its frame: before the
    // native window exists the position goes to the window manager as the
    // frame's; afterwards Qt adds the frame margins it knows to find the
    // client area's.
    void place()
    {
        m_margins = frameMargins(m_window);
        m_size = m_window->size();
        m_window->move(centredFramePos(m_size.grownBy(m_margins), m_over, m_area));
    }

    QWidget *m_window;
    QRect m_over;
    QRect m_area;
    QSize m_size;
    QMargins m_margins;
    bool m_shown = false;
    bool m_framed = false;
};

} // namespace

void openCentred(QWidget *w, int widthTwips, int heightTwips, QWidget *opener)
{
    w->resize(twipsX(widthTwips, w), twipsY(heightTwips, w));
    new CentredOpening(w, opener);
}

} // namespace qolva::ui

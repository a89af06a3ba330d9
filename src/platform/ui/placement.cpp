#include "platform/ui/placement.h"

#include "platform/ui/twips.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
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
// the window is mapped and framed. While the window manager reparents the
// window, its frame can read as smaller than the window itself (negative
// margins): that is no frame yet either.
QMargins frameMargins(const QWidget *w)
{
    const QWindow *h = w->windowHandle();
    const QMargins m = h ? h->frameMargins() : QMargins();
    return m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 ? QMargins() : m;
}

// Places a window when it is made, again at its first showing (over the
// opener where it stands then) and when it takes another size before it is
// first painted, and once more when the window manager has framed it.
class CentredOpening : public QObject {
public:
    CentredOpening(QWidget *w, QWidget *opener)
        : QObject(w), m_window(w), m_opener(opener ? opener->window() : nullptr)
    {
        measure(true);
        place();
        w->installEventFilter(this);
    }

    QWidget *opener() const { return m_opener.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != m_window || m_framed)
            return false;
        switch (e->type()) {
        case QEvent::Show:
            if (!m_shown) {
                m_shown = true;
                measure(false);
                place();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::WindowActivate: {
            if (!m_shown)
                break;
            // A window that takes its final size as it shows, before it is
            // first painted (a message box does), is placed by that size.
            const bool resized = !m_painted && m_window->size() != m_size;
            if (e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest)
                m_painted = true;
            // A window manager frames a window after it is mapped: once the
            // frame is known the window is placed again by its real size.
            // Nothing else moves it back: the user may move it from here on.
            if (resized || frameMargins(m_window) != m_margins) {
                place();
                m_framed = !m_margins.isNull();
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // The opener's frame and the available area of its screen. When the
    // window is made they are taken whatever the opener's state (an opener
    // that cannot be seen leaves the window centred on the area); at its
    // showing only while the opener is shown.
    void measure(bool made)
    {
        QWidget *top = m_opener.data();
        const bool shown = top && top->isVisible() && !top->isMinimized();
        if (!made && !shown)
            return;
        const QScreen *screen = (top ? top : m_window)->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        m_area = screen ? screen->availableGeometry() : QRect(QPoint(), m_window->size());
        m_over = shown ? top->frameGeometry() : m_area;
    }

    // Before the frame is known, QWidget::move() gives the position to the
    // window manager as the frame's. Once it is known, the client area is
    // placed inside the frame by the margins just read: QWidget::move()
    // would add the margins the widget last heard of, which can still be
    // none right after the window manager framed the window.
    void place()
    {
        m_margins = frameMargins(m_window);
        m_size = m_window->size();
        const QPoint frame = centredFramePos(m_size.grownBy(m_margins), m_over, m_area);
        if (m_margins.isNull())
            m_window->move(frame);
        else
            m_window->setGeometry(QRect(frame + QPoint(m_margins.left(), m_margins.top()), m_size));
    }

    QWidget *m_window;
    QPointer<QWidget> m_opener;
    QRect m_over;
    QRect m_area;
    QSize m_size;
    QMargins m_margins;
    bool m_shown = false;
    bool m_painted = false;
    bool m_framed = false;
};

// The window of the box or dialog closed last, until a window is active again.
QPointer<QWidget> g_lastBoxOwner;

} // namespace

void openCentred(QWidget *w, int widthTwips, int heightTwips, QWidget *opener)
{
    w->resize(twipsX(widthTwips, w), twipsY(heightTwips, w));
    new CentredOpening(w, opener);
}

void openCentred(QWidget *w, QWidget *opener) { new CentredOpening(w, opener); }

namespace {

// The window that opened w (openCentred), if any.
QWidget *openerOf(const QWidget *w)
{
    for (QObject *child : w->children())
        if (auto *opening = dynamic_cast<CentredOpening *>(child))
            return opening->opener();
    return nullptr;
}

// A parent that is not shown (a window that asks its question while it is
// being made, before it opens) gives its box to the nearest window that
// opened it and is shown: the window the user is working in.
QWidget *shownOwner(QWidget *parent)
{
    QWidget *w = parent->window();
    for (int depth = 0; w && !(w->isVisible() && !w->isMinimized()) && depth < 16; ++depth)
        w = openerOf(w);
    return w && w->isVisible() && !w->isMinimized() ? w : nullptr;
}

} // namespace

void showOnTop(QWidget *w, QWidget *over)
{
    QWidget *top = over ? over->window() : nullptr;
    if (top && top != w->window()) {
        // Both native windows exist before the hint is given, so that it goes
        // out with the window's first showing.
        top->winId();
        w->winId();
        if (QWindow *h = w->windowHandle())
            h->setTransientParent(top->windowHandle());
    }
    w->show();
    w->raise();
    w->activateWindow();
}

namespace {

// Whether the user can work in the window, once the closing one has gone.
bool usable(const QWidget *w, const QWidget *closing)
{
    if (!w || !w->isVisible() || w->isMinimized() || !w->isEnabled())
        return false;
    const QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal == w || modal == closing;
}

} // namespace

void returnTo(QWidget *w, const QWidget *closing)
{
    w = w ? w->window() : nullptr;
    closing = closing ? closing->window() : nullptr;
    if (w == closing || !usable(w, closing))
        return;
    w->raise();
    if (QApplication::activeWindow() != w)
        w->activateWindow();
}

void returnToOpener(QWidget *closing)
{
    if (!closing)
        return;
    closing = closing->window();
    QWidget *w = openerOf(closing);
    for (int depth = 0; w && !usable(w, closing) && depth < 16; ++depth)
        w = openerOf(w);
    returnTo(w, closing);
}

QWidget *boxOwner(QWidget *parent)
{
    if (parent) {
        if (parent->window()->isVisible())
            return parent;
        QWidget *shown = shownOwner(parent);
        return shown ? shown : parent;
    }
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *last = g_lastBoxOwner.data();
    return last && last->isVisible() ? last : nullptr;
}

void boxClosed(QWidget *owner)
{
    static const bool watching = qApp && QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp,
                                                          [](QWindow *w) {
                                                              if (w)
                                                                  g_lastBoxOwner = nullptr;
                                                          });
    Q_UNUSED(watching);
    g_lastBoxOwner = owner ? owner->window() : nullptr;
}

} // namespace qolva::ui

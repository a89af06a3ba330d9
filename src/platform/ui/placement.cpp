#include "platform/ui/placement.h"

#include "platform/ui/twips.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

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

// Whether the user can work in the window, once the closing one has gone
// (and it is restored, when it was minimised).
bool usable(const QWidget *w, const QWidget *closing)
{
    if (!w || !w->isVisible() || !w->isEnabled())
        return false;
    const QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal == w || modal == closing;
}

// A window minimised meanwhile comes back as it was before: maximised when
// it was.
void restore(QWidget *w)
{
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

} // namespace

void returnTo(QWidget *w, const QWidget *closing)
{
    w = w ? w->window() : nullptr;
    closing = closing ? closing->window() : nullptr;
    if (w == closing || !usable(w, closing))
        return;
    restore(w);
    w->raise();
    if (QApplication::activeWindow() != w)
        w->activateWindow();
}

namespace {

// Dates the activation of a window on X11. The toolkit stamps a request to
// activate a window with the time of the last event it saw, which moves on
// with every property change it is told of: a change of a property of the
// window's own is told with the display's time, and once the toolkit has
// taken it in, the window is made active.
class ActivationClock : public QAbstractNativeEventFilter {
public:
    // Calls back once the toolkit's time is the display's current time;
    // false when there is no X11 display (Wayland, offscreen).
    static bool whenNow(QWidget *w, std::function<void()> then)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        const QWindow *handle = w->windowHandle();
        xcb_connection_t *c = x11 ? x11->connection() : nullptr;
        if (!c || !handle)
            return false;
        static ActivationClock *clock = new ActivationClock(c);
        if (!clock->m_atom)
            return false;
        const xcb_window_t id = xcb_window_t(handle->winId());
        clock->m_waiting.insert(id, std::move(then));
        // An empty append changes nothing but is told all the same.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, clock->m_atom, XCB_ATOM_CARDINAL, 32, 0, nullptr);
        xcb_flush(c);
        // A notice that never comes (the window went meanwhile) leaves the
        // activation undated rather than undone.
        QTimer::singleShot(1000, qApp, [id] { clock->fire(id); });
        return true;
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
        if (p->atom == m_atom && m_waiting.contains(p->window)) {
            // The toolkit takes the time in after this filter: the call
            // back comes from the event loop.
            const xcb_window_t id = p->window;
            QTimer::singleShot(0, qApp, [this, id] { fire(id); });
        }
        return false;
    }

private:
    explicit ActivationClock(xcb_connection_t *c)
    {
        static const char name[] = "_QOLVA_ACTIVATION_TIME";
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        m_atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        qApp->installNativeEventFilter(this);
    }
    void fire(xcb_window_t id)
    {
        const std::function<void()> then = m_waiting.take(id);
        if (then)
            then();
    }

    xcb_atom_t m_atom = XCB_ATOM_NONE;
    QHash<xcb_window_t, std::function<void()>> m_waiting;
};

} // namespace

QList<QPointer<QWidget>> wayBack(QWidget *w)
{
    QList<QPointer<QWidget>> way;
    for (w = w ? w->window() : nullptr; w && way.size() < 16 && !way.contains(w); w = openerOf(w))
        way << w;
    return way;
}

void returnFromOutside(const QList<QPointer<QWidget>> &wayBack)
{
    // A user already back in a window of the program stays where they are.
    // A window they cannot work in is not where they went: the window
    // manager makes the window under a minimised one active (one held
    // disabled while the window over it is open) when the other program's
    // window closes.
    if (QWidget *active = QApplication::activeWindow(); active && usable(active, nullptr))
        return;
    const auto there = std::find_if(wayBack.begin(), wayBack.end(), [](const QPointer<QWidget> &w) { return !w.isNull(); });
    QWidget *w = there == wayBack.end() ? nullptr : there->data();
    // A box or dialog of the program that waits for the user (one that asked
    // to close the document first) is where the user goes on.
    if (QWidget *modal = QApplication::activeModalWidget(); w && modal && modal->isVisible())
        w = modal->window();
    if (!usable(w, nullptr))
        return;
    // The windows it was opened over come back under it, as the user left
    // them (restored, when they were minimised meanwhile).
    for (auto it = wayBack.crbegin(); it != wayBack.crend(); ++it)
        if (QWidget *under = it->data(); under && under != w && under->isVisible()) {
            restore(under);
            under->raise();
        }
    restore(w);
    w->raise();
    const QPointer<QWidget> back(w);
    if (!ActivationClock::whenNow(w, [back] { returnTo(back.data()); }))
        returnTo(w);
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

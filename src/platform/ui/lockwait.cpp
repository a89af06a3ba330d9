#include "platform/ui/lockwait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace qolva::ui {

namespace {

// A wait shorter than this shows nothing and handles no event: a lock
// that another program gives back at once looks like no wait at all.
constexpr int kGraceMs = 200;

// What a wait handles meanwhile: the window system's events (expose and
// repaint, the desktop's ping, moves and resizes; the user's input is
// dropped by the shown wait) and the events posted to keep the windows
// drawn. Timers and socket notifiers are held back: they go off once the
// wait is over.
constexpr QEventLoop::ProcessEventsFlags kWhileWaiting =
    QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;

// The user's input, which a wait takes none of: what the window system
// delivers from the mouse, the keyboard, a touch screen, a tablet, an input
// method or a drag, and a request to close a window. A close the program
// makes reaches the window as an event of its own (not spontaneous).
bool isUserInput(const QObject *receiver, const QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return e->spontaneous();
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseMove:
        // A move with a button held drags; a plain move only hovers.
        return e->spontaneous() && static_cast<const QMouseEvent *>(e)->buttons() != Qt::NoButton;
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        return e->spontaneous() && receiver->isWidgetType() && static_cast<const QWidget *>(receiver)->isWindow();
    default:
        return false;
    }
}

// Wakes the window thread's event dispatcher at a set time: a wait sleeps
// until an event comes or its slice is over (a timer cannot wake it, as the
// wait holds timers back).
class Waker {
public:
    ~Waker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    void wakeAt(QAbstractEventDispatcher *dispatcher, std::chrono::steady_clock::time_point at)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_dispatcher == dispatcher && m_at == at)
                return;
            m_dispatcher = dispatcher;
            m_at = at;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_changed.notify_one();
    }
    // No wake-up after this returns.
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_dispatcher = nullptr;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_dispatcher) {
                m_changed.wait(lock);
            } else if (std::chrono::steady_clock::now() >= m_at) {
                m_dispatcher->wakeUp();
                m_dispatcher = nullptr;
            } else {
                m_changed.wait_until(lock, m_at);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QAbstractEventDispatcher *m_dispatcher = nullptr;
    std::chrono::steady_clock::time_point m_at;
    bool m_quit = false;
    std::thread m_thread;
};

// The shown wait of the window thread: its busy cursor, and the filter that
// drops the user's input and holds back what would start work of the
// program's own. One lives with the application; it is shown while a wait
// lasts.
class ShownWait : public QObject {
public:
    using QObject::QObject;

    bool shown() const { return m_shown; }
    void show()
    {
        if (m_shown)
            return;
        m_shown = true;
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        QCoreApplication::instance()->installEventFilter(this);
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
            m_idle = connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &ShownWait::overIfOutside);
    }
    // Handles the events that keep the windows drawn and answering until
    // the slice is over, asleep while none comes; the input that came
    // meanwhile is dropped.
    void handleEvents(std::chrono::steady_clock::time_point end)
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        const bool outer = !m_inSlice;
        m_inSlice = true;
        const int outerLevel = std::exchange(m_sliceLevel, QThread::currentThread()->loopLevel());
        // The last round, at the slice's end, takes what came up to then.
        for (bool last = false; !last;) {
            last = std::chrono::steady_clock::now() >= end;
            if (last || !dispatcher) {
                QCoreApplication::processEvents(kWhileWaiting);
                if (!dispatcher)
                    std::this_thread::sleep_until(end);
                continue;
            }
            m_waker.wakeAt(dispatcher, end); // again after a wait within
            QCoreApplication::processEvents(kWhileWaiting | QEventLoop::WaitForMoreEvents);
        }
        m_sliceLevel = outerLevel;
        if (!outer)
            return;
        m_waker.cancel();
        m_inSlice = false;
        // A notifier whose descriptor stayed ready kept out of the slice; it
        // goes off once the wait is over.
        for (const QPointer<QSocketNotifier> &n : std::as_const(m_heldNotifiers))
            if (n)
                n->setEnabled(true);
        m_heldNotifiers.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (!m_inSlice) {
            overIfOutside();
            return QObject::eventFilter(watched, e);
        }
        // A box that the events handled meanwhile brought up runs a loop of
        // its own, and works as any box does.
        if (QThread::currentThread()->loopLevel() > m_sliceLevel)
            return QObject::eventFilter(watched, e);
        switch (e->type()) {
        case QEvent::Timer: // a timer goes off again after its interval
            return true;
        case QEvent::SockAct:
        case QEvent::SockClose:
            // The descriptor stays ready: the notifier rests for the rest of
            // the slice, or it would wake the wait again at once.
            if (auto *n = qobject_cast<QSocketNotifier *>(watched)) {
                n->setEnabled(false);
                m_heldNotifiers.append(n);
            }
            return true;
        default:
            if (isUserInput(watched, e)) {
                if (e->type() == QEvent::Close)
                    e->ignore(); // the window stays open
                return true;
            }
            return QObject::eventFilter(watched, e);
        }
    }

private:
    // Anything that happens outside the wait's slices, or the program having
    // nothing left to do, ends the shown wait: the cursor goes.
    void overIfOutside()
    {
        if (!m_shown || m_inSlice)
            return;
        m_shown = false;
        QCoreApplication::instance()->removeEventFilter(this);
        disconnect(m_idle);
        QGuiApplication::restoreOverrideCursor();
    }

    bool m_shown = false;
    bool m_inSlice = false;
    int m_sliceLevel = 0; // the event loop the slice runs in
    QMetaObject::Connection m_idle;
    QList<QPointer<QSocketNotifier>> m_heldNotifiers;
    Waker m_waker;
};

// The window thread's, when this is it.
ShownWait *shownWaitHere()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    static QPointer<ShownWait> wait;
    if (!wait)
        wait = new ShownWait(app);
    return wait;
}

} // namespace

void passLockWait(int elapsedMs, int sliceMs)
{
    sliceMs = std::max(sliceMs, 0);
    ShownWait *wait = shownWaitHere();
    if (wait && elapsedMs + sliceMs >= kGraceMs)
        wait->show();
    if (wait && wait->shown())
        wait->handleEvents(std::chrono::steady_clock::now() + std::chrono::milliseconds(sliceMs));
    else
        QThread::msleep(static_cast<unsigned long>(sliceMs));
}

} // namespace qolva::ui

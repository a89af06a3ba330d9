#include "platform/ui/lockwait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace qolva::ui {

namespace {

// A wait shorter than this shows nothing and handles no event: a lock
// that another program gives back at once looks like no wait at all.
constexpr int kGraceMs = 200;
// The longest the windows go unanswered within a wait.
constexpr unsigned long kStepMs = 10;

// What a wait handles meanwhile: the window system's events but the user's
// input (expose and repaint, the desktop's ping, moves and resizes), and
// the events posted to keep the windows drawn. Timers and socket
// notifiers are held back: they go off again once the wait is over.
constexpr QEventLoop::ProcessEventsFlags kWhileWaiting =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;

// The shown wait of the window thread: its busy cursor, and the filter that
// holds back what would start work of the program's own. One lives with the
// application; it is shown while a wait lasts.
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
    // Handles the events that keep the windows drawn and answering.
    void handleEvents()
    {
        const bool outer = !m_inSlice;
        m_inSlice = true;
        QCoreApplication::processEvents(kWhileWaiting);
        if (outer)
            m_inSlice = false;
    }
    bool inSlice() const { return m_inSlice; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (!m_inSlice) {
            overIfOutside();
            return QObject::eventFilter(watched, e);
        }
        switch (e->type()) {
        case QEvent::Timer:     // a timer goes off again after its interval
        case QEvent::SockAct:   // a notifier's descriptor stays ready
        case QEvent::SockClose:
            return true;
        default:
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
    QMetaObject::Connection m_idle;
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
    ShownWait *wait = shownWaitHere();
    if (!wait) {
        QThread::msleep(static_cast<unsigned long>(std::max(sliceMs, 0)));
        return;
    }
    if (elapsedMs + sliceMs >= kGraceMs)
        wait->show();
    const QDeadlineTimer slice(sliceMs);
    for (;;) {
        if (wait->shown())
            wait->handleEvents();
        const qint64 left = slice.remainingTime();
        if (left <= 0)
            break;
        QThread::msleep(std::min(static_cast<unsigned long>(left), kStepMs));
    }
}

} // namespace qolva::ui

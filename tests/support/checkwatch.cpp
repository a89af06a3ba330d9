/*
 * Hooks the database layer's named points to follow background checks of the program's own files.
 * "check" counts a begun check, records its thread's nice value and, while held, blocks that
 * thread. "checked" counts an ended one, "wait" lifts the hold, and "checking" records the
 * priority, busy cursor and thread of a check a window waits for. Every point notifies the
 * condition variable, which wakes blocked checks and waitForTheEnd.
 */
#include "support/checkwatch.h"

#include "platform/db/database.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

#include <cstring>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace qolva::test {

int CheckWatch::niceOfThisThread() { return getpriority(PRIO_PROCESS, id_t(::gettid())); }

CheckWatch::CheckWatch(bool held) : m_held(held)
{
    db::testing::setPointHook([this](const char *point) {
        std::unique_lock lock(m_mutex);
        if (std::strcmp(point, "check") == 0) {
            ++m_begun;
            m_backgroundNice = niceOfThisThread();
            // The wait releases the mutex and blocks the background thread until hold(false) or a
            // "wait" point clears m_held.
            m_changed.wait(lock, [this] { return !m_held; });
        } else if (std::strcmp(point, "checked") == 0) {
            ++m_ended;
        } else if (std::strcmp(point, "wait") == 0) {
            m_held = false;
        } else if (std::strcmp(point, "checking") == 0) {
            // The override cursor is read only under a QGuiApplication; otherwise c stays null and
            // busy records false.
            const QCursor *c = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                   ? QGuiApplication::overrideCursor()
                                   : nullptr;
            m_waited.append({niceOfThisThread(), c && c->shape() == Qt::WaitCursor,
                             QThread::currentThread() == QCoreApplication::instance()->thread()});
        }
        m_changed.notify_all();
    });
}

CheckWatch::~CheckWatch()
{
    hold(false);
    db::forgetCheckedFiles();
    db::testing::setPointHook(nullptr);
}

void CheckWatch::hold(bool on)
{
    std::lock_guard lock(m_mutex);
    m_held = on;
    m_changed.notify_all();
}

bool CheckWatch::settled()
{
    std::lock_guard lock(m_mutex);
    // Stays false before any check begins, so a test cannot pass just because no check started.
    return m_begun > 0 && m_begun == m_ended;
}

void CheckWatch::waitForTheEnd(int n)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this, n] { return m_ended >= n && m_begun == m_ended; });
}

int CheckWatch::backgroundNice()
{
    std::lock_guard lock(m_mutex);
    return m_backgroundNice;
}

QList<CheckWatch::Waited> CheckWatch::takeWaited()
{
    std::lock_guard lock(m_mutex);
    // Hands over the records and leaves the list empty, so each call returns only what came since
    // the previous one.
    return std::exchange(m_waited, {});
}

} // namespace qolva::test

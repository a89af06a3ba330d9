#include "platform/doc/viewwatch.h"

#include "platform/doc/officeprocesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>

#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qolva::doc::office {

int g_settleMs = 100;
int g_checks = 0;
int g_resendMs = 3000;

namespace {

// LibreOffice ended without opening the document it was started for: what
// the program knows, no guess at the cause.
QString endedUnshownText(const QString &file)
{
    return QStringLiteral("无法启动文字处理程序LibreOffice：它没有打开文档“%1”就结束了。")
        .arg(QDir::toNativeSeparators(file));
}

// How often a preview starts LibreOffice for its document at most: a
// document handed to a LibreOffice of ours that was still starting can be
// lost on the way (one that restarts itself during its first start closes
// the pipe it took it from), so it is handed over again, or shown by a new
// LibreOffice when that one has ended. A document handed over twice is shown
// once: LibreOffice brings the view it has to the front.
constexpr int kMaxStarts = 3;

} // namespace

ViewWatch::ViewWatch(pid_t started, const QString &file, const QString &profileArg, Start start, Ended ended)
    : m_file(file), m_profileArg(profileArg), m_start(std::move(start)), m_ended(std::move(ended)), m_wait(file)
{
    m_resend.setSingleShot(true);
    QObject::connect(&m_resend, &QTimer::timeout, this, [this] {
        if (!m_seen && !m_done && !officeProcesses(m_profileArg).isEmpty())
            startAgain();
    });
    // The file as the word processor's descriptors show it; one that
    // cannot be looked at ends its preview only with LibreOffice.
    struct stat st;
    const QByteArray name = QFile::encodeName(file);
    m_known = ::stat(name.constData(), &st) == 0;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_settle.setSingleShot(true);
    m_settle.setInterval(g_settleMs);
    QObject::connect(&m_settle, &QTimer::timeout, this, [this] { look(true); });
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0 &&
        ::inotify_add_watch(m_inotify, name.constData(), IN_OPEN | IN_CLOSE | IN_DELETE_SELF) >= 0) {
        m_events = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        QObject::connect(m_events, &QSocketNotifier::activated, this, [this] {
            alignas(inotify_event) char buf[4096];
            while (::read(m_inotify, buf, sizeof buf) > 0) {
            }
            look(false);
        });
    } else {
        // Without the kernel's reports (no watch left for the user) the
        // watch looks now and then instead.
        auto *poll = new QTimer(this);
        QObject::connect(poll, &QTimer::timeout, this, [this] { look(false); });
        poll->start(1000);
    }
    m_othersAtStart = othersRun(started);
    watchProcess(started);
    look(false);
}

ViewWatch::~ViewWatch()
{
    delete m_events;
    if (m_inotify >= 0)
        ::close(m_inotify);
    for (auto it = m_pidfds.begin(); it != m_pidfds.end(); ++it) {
        delete it.value();
        ::close(it.key());
    }
}

QSet<ViewWatch *> &ViewWatch::running()
{
    static QSet<ViewWatch *> watches = [] {
        qAddPostRoutine([] { qDeleteAll(std::exchange(running(), {})); });
        return QSet<ViewWatch *>();
    }();
    return watches;
}

void ViewWatch::look(bool settled)
{
    if (m_done)
        return;
    ++g_checks;
    bool held = false;
    if (m_known)
        for (const pid_t p : officeProcesses(m_profileArg))
            if ((held = holdsFile(p, m_dev, m_ino)))
                break;
    if (held) {
        if (!m_seen)
            for (ViewWatch *other : std::as_const(running()))
                if (other != this)
                    other->otherShown(m_profileArg);
        m_seen = true;
        m_settle.stop();
        m_resend.stop();
        m_wait.end();
    } else if (!settled) {
        m_settle.start();
    } else if (m_seen) {
        over(QString());
    }
}

void ViewWatch::watchProcess(pid_t pid)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        auto *n = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_pidfds.insert(fd, n);
        QObject::connect(n, &QSocketNotifier::activated, this, [this, fd] {
            delete m_pidfds.take(fd);
            ::close(fd);
            processEnded();
        });
        return;
    }
    if (errno == ESRCH) {
        ++m_polled;
        QTimer::singleShot(0, this, [this] {
            --m_polled;
            processEnded();
        });
        return;
    }
    // A kernel without pidfds: the process is looked at while the
    // document has not been seen.
    ++m_polled;
    auto *poll = new QTimer(this);
    QObject::connect(poll, &QTimer::timeout, this, [this, poll, pid] {
        if (processRuns(pid) && !m_seen)
            return;
        poll->deleteLater();
        --m_polled;
        processEnded();
    });
    poll->start(500);
}

void ViewWatch::processEnded()
{
    look(false);
    if (m_done || m_seen || !m_pidfds.isEmpty() || m_polled > 0)
        return;
    // The started process handed the document over to a LibreOffice of
    // ours and ended, or LibreOffice ended without showing it.
    for (const pid_t p : officeProcesses(m_profileArg))
        watchProcess(p);
    if (!m_pidfds.isEmpty() || m_polled > 0) {
        if (!m_handed) {
            m_handed = true;
            // A LibreOffice that already shows another preview's document
            // has started: what it was handed appears in a moment.
            bool started = false;
            for (const ViewWatch *other : std::as_const(running()))
                started = started || (other != this && other->m_seen && !other->m_done &&
                                       other->m_profileArg == m_profileArg);
            m_resend.start(started ? g_resendMs : int(StartWait::kStartupMs));
        }
        return;
    }
    // The LibreOffice it was handed to (or may have been: one ran when it
    // was started) has ended without showing it.
    if ((m_handed || m_othersAtStart) && startAgain())
        return;
    over(endedUnshownText(m_file));
}

bool ViewWatch::othersRun(pid_t started) const
{
    const QList<pid_t> all = officeProcesses(m_profileArg);
    return std::any_of(all.begin(), all.end(), [started](pid_t p) { return p != started; });
}

void ViewWatch::otherShown(const QString &profileArg)
{
    if (profileArg != m_profileArg || !m_handed || m_seen || m_done)
        return;
    if (!m_resend.isActive() || m_resend.remainingTime() > g_resendMs)
        m_resend.start(g_resendMs);
}

bool ViewWatch::startAgain()
{
    if (m_starts >= kMaxStarts || !m_start)
        return false;
    const pid_t pid = m_start();
    if (pid <= 0)
        return false;
    ++m_starts;
    m_handed = false;
    m_othersAtStart = othersRun(pid);
    m_resend.stop();
    watchProcess(pid);
    return true;
}

void ViewWatch::over(const QString &why)
{
    m_done = true;
    m_settle.stop();
    m_wait.end();
    const auto ended = std::exchange(m_ended, {});
    // Not from inside a notifier's own signal; one left when the program
    // ends goes with the others.
    QTimer::singleShot(0, qApp, [this] {
        if (running().remove(this))
            delete this;
    });
    if (ended)
        ended(why);
}

} // namespace qolva::doc::office

#include "platform/paths/singleinstance.h"

#include "platform/paths/programfolder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qolva::paths {

namespace {

QString lockPath() { return root() + QStringLiteral("/.qolva.lock"); }

bool sameFile(int fd, const QString &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

SingleInstance::SingleInstance() : m_lock(std::make_unique<QLockFile>(lockPath()))
{
    // A lock whose owner process is gone counts as stale and is taken over by
    // tryLock; a live owner's lock is never removed.
    m_lock->setStaleLockTime(0);
    m_acquired = m_lock->tryLock(0);
    if (m_acquired || m_lock->error() != QLockFile::LockFailedError)
        return;
    // The lock file is there and was not replaced. A running copy holds a
    // lock of the kernel on it for as long as it lives; a crashed copy's
    // file holds none, and is left where it is when a new one cannot be
    // written (a full disk, which the replacement needs room for) or its
    // contents cannot be read (a copy killed while writing it). Held in
    // place, it keeps every later copy out just the same.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, lockPath())) {
        m_keptFd = fd;
        m_acquired = true;
        return;
    }
    ::close(fd);
}

SingleInstance::~SingleInstance()
{
    if (m_keptFd < 0)
        return;
    // Removed while still held, so that no other copy's new file goes.
    if (sameFile(m_keptFd, lockPath()))
        ::unlink(QFile::encodeName(lockPath()).constData());
    ::close(m_keptFd);
}

bool SingleInstance::heldByAnotherCopy() const
{
    return !m_acquired && m_lock->error() == QLockFile::LockFailedError;
}

} // namespace qolva::paths

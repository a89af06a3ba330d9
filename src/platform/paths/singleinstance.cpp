#include "platform/paths/singleinstance.h"

#include "platform/paths/programfolder.h"

namespace qolva::paths {

SingleInstance::SingleInstance()
    : m_lock(std::make_unique<QLockFile>(root() + QStringLiteral("/.qolva.lock")))
{
    // A lock whose owner process is gone counts as stale and is taken over by
    // tryLock; a live owner's lock is never removed.
    m_lock->setStaleLockTime(0);
    m_acquired = m_lock->tryLock(0);
}

bool SingleInstance::heldByAnotherCopy() const
{
    return !m_acquired && m_lock->error() == QLockFile::LockFailedError;
}

} // namespace qolva::paths

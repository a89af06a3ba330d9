#include "platform/paths/singleinstance.h"

#include "platform/paths/programfolder.h"

namespace qolva::paths {

SingleInstance::SingleInstance()
    : m_lock(std::make_unique<QLockFile>(root() + QStringLiteral("/.qolva.lock")))
{
    // Stale detection relies on the owner's process id: a lock whose owner is
    // gone is removed by tryLock, whatever its age.
    m_lock->setStaleLockTime(0);
    m_acquired = m_lock->tryLock(0);
    if (!m_acquired && m_lock->error() == QLockFile::LockFailedError) {
        if (m_lock->removeStaleLockFile())
            m_acquired = m_lock->tryLock(0);
    }
}

} // namespace qolva::paths

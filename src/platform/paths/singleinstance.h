#pragma once
#include <QLockFile>
#include <memory>

namespace qolva::paths {

// Holds the program folder's lock for the life of the process. A lock left
// behind by a crashed copy is taken over, also when there is no room to
// write a new one.
class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;
    bool acquired() const { return m_acquired; }
    // When not acquired: true when another copy holds the lock, false when
    // the lock could not be written (a read-only folder or a full disk).
    bool heldByAnotherCopy() const;

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
    // The lock file of a crashed copy, held in place when no new one could
    // be written in its stead.
    int m_keptFd = -1;
};

} // namespace qolva::paths

#pragma once
#include <QLockFile>
#include <memory>

namespace qolva::paths {

// Holds the program folder's lock for the life of the process. A lock left
// behind by a crashed copy is taken over.
class SingleInstance {
public:
    SingleInstance();
    bool acquired() const { return m_acquired; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
};

} // namespace qolva::paths

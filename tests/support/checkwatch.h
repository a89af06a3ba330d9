#pragma once
// Follows the checks of the program's own files through the database
// layer's fixed points while it lives.

#include <QList>

#include <condition_variable>
#include <mutex>

namespace qolva::test {

class CheckWatch {
public:
    // A check that a window waited for, as it began.
    struct Waited {
        int nice = 0;            // the priority of the thread that ran it
        bool busy = false;       // a busy cursor showed
        bool windowThread = false;
    };

    // held: background checks wait before they read until released, or
    // until something waits for them.
    explicit CheckWatch(bool held = false);
    // Releases what it holds, forgets which files were checked and removes
    // its hook.
    ~CheckWatch();
    CheckWatch(const CheckWatch &) = delete;
    CheckWatch &operator=(const CheckWatch &) = delete;

    void hold(bool on);
    // True once a background check began and every one begun has ended.
    bool settled();
    // Waits, running no events, until n background checks have ended and
    // none runs.
    void waitForTheEnd(int n);
    // The priority of the last background check's thread.
    int backgroundNice();
    // The checks waited for since the last call.
    QList<Waited> takeWaited();

    // This thread's priority (its nice value).
    static int niceOfThisThread();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held;
    int m_begun = 0;
    int m_ended = 0;
    int m_backgroundNice = 0;
    QList<Waited> m_waited;
};

} // namespace qolva::test

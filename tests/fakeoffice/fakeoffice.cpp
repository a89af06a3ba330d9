// A word processor for tests that shows documents as LibreOffice does: it
// holds the document's file open while it shows it, closes it when told
// (SIGUSR1, the user's File > Close), and then stays like LibreOffice's start
// screen until it is ended (SIGTERM). Started through a script named soffice
// it runs as a child of the started process, as soffice.bin does.
//
// QOLVA_FAKE_OFFICE_LOG names a file where each run appends "<pid> <event>
// <document>" lines: "opened", "closed". QOLVA_FAKE_OFFICE_MODE: "stay"
// (default), "exit" (ends when the document is closed, as closing the last
// window does), "slow" (opens the document only on SIGUSR2, a slow start),
// "fail" (ends at once without opening it).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

void log(const char *event, const std::string &document)
{
    const char *path = std::getenv("QOLVA_FAKE_OFFICE_LOG");
    if (!path)
        return;
    const std::string line = std::to_string(::getpid()) + ' ' + event + ' ' + document + '\n';
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

int waitFor(const sigset_t &set)
{
    int sig = 0;
    ::sigwait(&set, &sig);
    return sig;
}

} // namespace

int main(int argc, char **argv)
{
    std::string document;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            document = argv[i];
    const char *modeEnv = std::getenv("QOLVA_FAKE_OFFICE_MODE");
    const std::string mode = modeEnv ? modeEnv : "stay";
    if (document.empty() || mode == "fail")
        return 1;

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);

    if (mode == "slow") {
        log("starting", document);
        for (int sig = 0; sig != SIGUSR2;)
            if ((sig = waitFor(set)) == SIGTERM)
                return 0;
    }
    const int fd = ::open(document.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    log("opened", document);
    for (int sig = 0; sig != SIGUSR1;)
        if ((sig = waitFor(set)) == SIGTERM)
            return 0;
    ::close(fd);
    log("closed", document);
    if (mode == "exit")
        return 0;
    while (waitFor(set) != SIGTERM) {
    }
    return 0;
}

// A word processor for tests that shows documents as LibreOffice does: one
// process per profile (-env:UserInstallation=): a start with the profile of
// one running hands its document to that one and ends at once, as
// LibreOffice's own pipe does. The running one holds each shown document's
// file open until the user closes it, and then stays like LibreOffice's
// start screen until it is ended (SIGTERM). While it runs it keeps a `.lock`
// in the profile, left behind when it is killed. A document opened for
// editing (no --view) has LibreOffice's lock file beside it while it is
// open, written as LibreOffice writes it (",<user>,<host>,<date>,<profile
// URL>;"), removed when it is closed or the run ends, left behind when the
// run is killed; one its profile left is taken up as it is, unwritten, as
// LibreOffice does. Started through a script
// named soffice it runs as a child of the started process, as soffice.bin
// does.
//
// Control: each run listens on the abstract socket "qolva-fakeoffice-pid-<pid>"
// for one line: "close <document>" (the user's File > Close), "finish" (a
// slow start comes to open its document). It answers "ok".
//
// QOLVA_FAKE_OFFICE_LOG names a file where each run appends "<pid> <event>
// <text>" lines: "profile <url>" (it runs with that profile), "handed
// <document>" (it handed the document over and ends), "starting", "opened",
// "closed" <document>, "queued" or "dropped" <document> (handed to it while
// it starts), and for every start "runtime <XDG_RUNTIME_DIR>" (empty when it
// has none). QOLVA_FAKE_OFFICE_MODE: "stay" (default), "exit" (ends when its
// last document is closed, as closing the last window does), "slow" (reads
// the document once, as a type detection does, and opens it only at
// "finish"; documents handed to it meanwhile wait, their senders with them,
// and are opened after it, as LibreOffice answers its pipe only once it has
// started), "restart" (as slow, but the documents handed to it meanwhile are
// taken and dropped, as by a LibreOffice that restarts itself during its
// first start), "fail" (ends at once without opening it, as a broken
// install).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void log(const char *event, const std::string &text)
{
    const char *path = std::getenv("QOLVA_FAKE_OFFICE_LOG");
    if (!path)
        return;
    const std::string line = std::to_string(::getpid()) + ' ' + event + ' ' + text + '\n';
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

// An abstract socket address (no file) for the name.
socklen_t address(const std::string &name, sockaddr_un *a)
{
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    const size_t n = std::min(name.size(), sizeof a->sun_path - 1);
    std::memcpy(a->sun_path + 1, name.data(), n);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
}

int listenOn(const std::string &name)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a;
    const socklen_t len = address(name, &a);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(s, 16) != 0) {
        if (s >= 0)
            ::close(s);
        return -1;
    }
    return s;
}

// Sends one line to the run listening on name and waits for its answer.
bool ask(const std::string &name, const std::string &line)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a;
    const socklen_t len = address(name, &a);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr *>(&a), len) != 0) {
        if (s >= 0)
            ::close(s);
        return false;
    }
    const std::string out = line + '\n';
    (void)!::write(s, out.data(), out.size());
    // A run that was ending as it was asked answers nothing.
    std::string answer;
    char c = 0;
    while (::read(s, &c, 1) == 1 && c != '\n')
        answer += c;
    ::close(s);
    return answer == "ok";
}

std::string readLine(int s)
{
    std::string line;
    char c = 0;
    while (::read(s, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// The folder a file:// URL names (percent-encoded).
std::string localPath(const std::string &url)
{
    std::string in = url.rfind("file://", 0) == 0 ? url.substr(7) : url, out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size()) {
            out += char(std::strtol(in.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return out;
}

std::string profileName(const std::string &profile)
{
    // FNV-1a: the name stays short whatever the profile's path.
    unsigned long long h = 1469598103934665603ull;
    for (const char c : profile)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return "qolva-fakeoffice-profile-" + std::to_string(h);
}

// LibreOffice's lock file of a document.
std::string lockFile(const std::string &document)
{
    const size_t slash = document.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : document.substr(0, slash);
    return dir + "/.~lock." + document.substr(slash == std::string::npos ? 0 : slash + 1) + "#";
}

void writeLock(const std::string &document, const std::string &profile)
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const passwd *pw = ::getpwuid(::getuid());
    char date[64] = {};
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%d.%m.%Y %H:%M", std::localtime(&now));
    const std::string own = std::string(",") + (pw ? pw->pw_name : "") + ',' + host + ',';
    const std::string entry = own + date + ',' + profile + ';';
    // A lock its profile left (a run that was killed) is taken up as it is.
    if (const int in = ::open(lockFile(document).c_str(), O_RDONLY | O_CLOEXEC); in >= 0) {
        char buf[4096] = {};
        const ssize_t n = ::read(in, buf, sizeof buf - 1);
        ::close(in);
        const std::string left(buf, n > 0 ? size_t(n) : 0);
        const std::string tail = ',' + profile + ';';
        if (left.rfind(own, 0) == 0 && left.size() >= tail.size() &&
            left.compare(left.size() - tail.size(), tail.size(), tail) == 0)
            return;
    }
    const int fd = ::open(lockFile(document).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!::write(fd, entry.data(), entry.size());
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    std::string document, profile;
    bool view = false;
    const std::string option = "-env:UserInstallation=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(option, 0) == 0)
            profile = arg.substr(option.size());
        else if (arg == "--view")
            view = true;
        else if (arg[0] != '-')
            document = arg;
    }
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    log("runtime", runtime ? runtime : "");
    const char *modeEnv = std::getenv("QOLVA_FAKE_OFFICE_MODE");
    const std::string mode = modeEnv ? modeEnv : "stay";
    if (document.empty() || mode == "fail")
        return 1;

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    const int signals = ::signalfd(-1, &set, SFD_CLOEXEC);

    // One process per profile.
    const std::string shared = profileName(profile);
    int server = -1;
    // Up to a minute: a machine busy with other work may be slow to end it.
    for (int tries = 0; server < 0 && tries < 6000; ++tries) {
        if (ask(shared, (view ? "view " : "open ") + document)) {
            log("handed", document);
            return 0;
        }
        // Taken by a run that is ending: it lets go in a moment.
        if ((server = listenOn(shared)) < 0)
            ::usleep(10000);
    }
    if (server < 0)
        return 1;
    const int control = listenOn("qolva-fakeoffice-pid-" + std::to_string(::getpid()));
    log("profile", profile);
    const std::string lock = localPath(profile) + "/.lock";
    if (const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); fd >= 0) {
        (void)!::write(fd, "[Lockdata]\n", 11);
        ::close(fd);
    }

    std::map<std::string, int> shown;
    std::map<std::string, bool> locked;
    const auto open = [&](const std::string &doc, bool edit) {
        const int fd = ::open(doc.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        shown[doc] = fd;
        if (edit) {
            writeLock(doc, profile);
            locked[doc] = true;
        }
        log("opened", doc);
    };
    const auto unlock = [&](const std::string &doc) {
        if (locked.erase(doc))
            ::unlink(lockFile(doc).c_str());
    };
    std::string pending;
    // Hand-overs waiting for the start to finish: connection and its line.
    std::map<int, std::string> waiting;
    if (mode == "slow" || mode == "restart") {
        log("starting", document);
        // A type detection reads the file and closes it again.
        if (const int fd = ::open(document.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            char buf[512];
            (void)!::read(fd, buf, sizeof buf);
            ::close(fd);
        }
        pending = document;
    } else {
        open(document, !view);
    }

    for (;;) {
        pollfd fds[3] = {{server, POLLIN, 0}, {control, POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[2].revents)
            break;
        bool last = false;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents)
                continue;
            const int c = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            const std::string line = readLine(c);
            // "open <document>" for editing, "view <document>" read-only.
            const bool handed = line.rfind("open ", 0) == 0 || line.rfind("view ", 0) == 0;
            if (handed && !pending.empty() && mode == "slow") {
                waiting[c] = line;
                log("queued", line.substr(5));
                continue;
            } else if (handed && !pending.empty()) {
                log("dropped", line.substr(5));
            } else if (handed) {
                open(line.substr(5), line[0] == 'o');
            } else if (line.rfind("close ", 0) == 0) {
                auto it = shown.find(line.substr(6));
                if (it != shown.end()) {
                    ::close(it->second);
                    unlock(it->first);
                    log("closed", it->first);
                    shown.erase(it);
                    last = shown.empty() && mode == "exit";
                }
            } else if (line == "finish" && !pending.empty()) {
                open(pending, !view);
                pending.clear();
                for (const auto &[sender, handedLine] : waiting) {
                    open(handedLine.substr(5), handedLine[0] == 'o');
                    (void)!::write(sender, "ok\n", 3);
                    ::close(sender);
                }
                waiting.clear();
            }
            (void)!::write(c, "ok\n", 3);
            ::close(c);
        }
        if (last)
            break;
    }
    while (!locked.empty())
        unlock(locked.begin()->first);
    ::close(server);
    ::unlink(lock.c_str());
    return 0;
}

#pragma once
// The watch of a document a preview shows: whether LibreOffice still holds
// it, told by the kernel's reports. Shared by the word processor's source
// files; not for callers.

#include "platform/doc/wordprocessor.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

#include <sys/types.h>

class QSocketNotifier;

namespace qolva::doc::office {

// How long a watch waits after a close before it looks again (ms), and how
// many looks the watches have taken.
extern int g_settleMs;
extern int g_checks;
// How long a handed-over document may take to appear once the LibreOffice
// it went to shows another preview's document (ms).
extern int g_resendMs;

// Watches a preview's document: it is shown while a LibreOffice of ours (one
// with the preview profile) holds its file open. The kernel reports each
// opening and closing of the file (inotify), and each end of a process
// watched (a pidfd); only then does the watch look who holds the file, so a
// shown document costs nothing. The preview is over once the file has been
// seen held and, looked at again a moment after a close, is held no more,
// whether the LibreOffice then ends or stays for its start screen. Until the
// file is first seen held LibreOffice is still starting, however long that
// takes. A started process that ends while another LibreOffice of ours
// runs has handed the document over to that one; one still starting may drop
// it: the document is handed over again when it has not appeared a moment
// after that LibreOffice shows another preview's document, or after the
// start wait, and started anew when the LibreOffice it went to ends without
// showing it (kMaxStarts in all). When the started process and every
// LibreOffice of ours have ended otherwise, the document was never shown:
// LibreOffice could not start.
class ViewWatch : public QObject {
public:
    using Ended = std::function<void(const QString &why)>;
    // Starts LibreOffice for the document again; its process id, or 0.
    using Start = std::function<pid_t()>;
    ViewWatch(pid_t started, const QString &file, const QString &profileArg, Start start, Ended ended);
    ~ViewWatch() override;
    // Whether the document has not yet been seen held.
    bool starting() const { return !m_seen && !m_done; }
    // The watches still running, each ending itself; those left when the
    // program ends go with it.
    static QSet<ViewWatch *> &running();

private:
    // Looks who holds the file. A look that finds it free is taken again a
    // moment later (settled): LibreOffice may close one descriptor of the
    // file while it opens the next, and a descriptor is listed a moment
    // after the kernel reports its opening.
    void look(bool settled);
    // Calls processEnded once the process has ended.
    void watchProcess(pid_t pid);
    void processEnded();
    // Whether a LibreOffice of ours other than the process runs.
    bool othersRun(pid_t started) const;
    // Another preview's document is shown by a LibreOffice of the profile:
    // one this document was handed to has started, and shows it in a moment.
    void otherShown(const QString &profileArg);
    bool startAgain();
    void over(const QString &why);

    QString m_file;
    QString m_profileArg;
    Start m_start;
    Ended m_ended;
    StartWait m_wait;
    QTimer m_settle;
    QTimer m_resend;
    int m_starts = 1;
    bool m_handed = false;
    bool m_othersAtStart = false;
    int m_inotify = -1;
    QSocketNotifier *m_events = nullptr;
    QHash<int, QSocketNotifier *> m_pidfds;
    int m_polled = 0;
    bool m_known = false;
    bool m_seen = false;
    bool m_done = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

} // namespace qolva::doc::office

#pragma once
// The word processor that shows documents to the user: LibreOffice Writer
// with profiles of the program's own, in a folder of the user's own that
// nobody else can write. Every preview is shown by one LibreOffice of ours;
// documents opened for editing by another. Tests install a fake session
// through the seam below.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QWidget;

namespace qolva::doc {

class WordProcessor {
public:
    virtual ~WordProcessor() = default;
    // Opens the document for editing and returns at once. On failure returns
    // false and puts a text fit to show into *error. Once the word processor
    // has closed the document, the user is back in the window (when given;
    // when it has gone, in the window that opened it), active and on top of
    // the word processor's start screen, unless another document that window
    // asked for is still open.
    bool openForEditing(const QString &path, QString *error = nullptr, QWidget *window = nullptr);
    // Shows the document read-only and returns at once. The preview lasts
    // until the word processor has closed the document (or has ended), also
    // while its process stays for its start screen; meanwhile the window
    // (when given) is disabled and the document counts as shown (isShown).
    // Each preview ends on its own, whatever others are still shown. At its
    // end the window, when it still exists and no other preview holds it, is
    // enabled again, and then `ended` runs. On failure returns false, with a
    // text fit to show in *error, after `ended` has run. A word processor that
    // ends without ever showing the document is told over the window (as one
    // that cannot be started) before `ended` runs. `ended` runs exactly
    // once, unless the program ends first; what it holds (a scratch folder
    // of the document) lives until then.
    bool preview(const QString &path, QWidget *window, QString *error = nullptr,
                 std::function<void()> ended = {});
    // Whether the document is open in the word processor: its lock file lies
    // beside it and the word processor that wrote it still runs (another
    // user's or another machine's lock counts as held), our own process
    // started for it is still loading it, or one of our previews still
    // shows it.
    bool isOpen(const QString &path) const;

    // Both openings refuse a document that a preview still shows (with
    // stillShownText): the word processor would only raise its view of what
    // the file held when that preview started.

protected:
    // The session's own work, for an absolute path.
    virtual bool startEditing(const QString &file, QWidget *window, QString *error) = 0;
    // Starts showing the document read-only and calls closed() once, when it
    // is no longer shown (at once, or later from the event loop), with an
    // empty text, or with the text to show when the word processor ended
    // without showing it. The window is already disabled.
    virtual bool showReadOnly(const QString &file, QWidget *window, std::function<void(const QString &)> closed,
                              QString *error) = 0;
    virtual bool heldOpen(const QString &file) const = 0;
};

// Whether one of this program's previews still shows the document. A
// read-only view leaves no lock file, so only the program knows. A shown
// document is never written (Document::save refuses it) nor shown again
// until its preview has ended: callers that write a document to show it ask
// isOpen() first and write nothing while it answers true.
bool isShown(const QString &path);
// The refusal of a document that is still shown.
QString stillShownText(const QString &path);
// The refusal of a document that another person holds open: a lock of
// another user or another computer (a shared folder) lies beside it. It
// names the document as `what` (a file, unless told) and the user and the
// computer as the lock names them. Empty when no such lock lies there (none,
// or the user's own on this computer): the caller's own refusal holds then.
QString heldByOtherText(const QString &path, const QString &what = {});
// The refusal of a document held open: whose it is when another person holds
// it, else the caller's own text.
QString heldOpenText(const QString &path, const QString &ownText, const QString &what = {});

// A step of a command that may end in a preview, run once when the command
// is over: handed to the preview (release()), it runs at the preview's end;
// otherwise when the guard goes, on every way out before the preview.
class WhenOver {
public:
    explicit WhenOver(std::function<void()> step) : m_step(std::move(step)) {}
    ~WhenOver()
    {
        if (m_step)
            m_step();
    }
    WhenOver(const WhenOver &) = delete;
    WhenOver &operator=(const WhenOver &) = delete;
    // The step, for the preview to run; the guard runs nothing any more.
    // `keep` lives as long as the step (what the shown document needs).
    std::function<void()> release(std::shared_ptr<void> keep = {})
    {
        return [step = std::exchange(m_step, {}), keep = std::move(keep)] {
            if (step)
                step();
        };
    }

private:
    std::function<void()> m_step;
};

// The wait while the word processor starts (it takes seconds): a busy
// cursor, and the status text in the program's main window, from the start
// until the word processor's window is there (it has taken the activation
// from this program, or the document's lock file has appeared), its process
// has ended, or at most kStartupMs. end() ends it at once.
class StartWait {
public:
    explicit StartWait(const QString &documentPath, qint64 pid = 0);
    ~StartWait();
    StartWait(const StartWait &) = delete;
    StartWait &operator=(const StartWait &) = delete;

    void end();
    bool waiting() const;
    // Calls back once, when the wait has ended by itself.
    void onEnded(std::function<void()> f);

    static QString text();
    static constexpr qint64 kStartupMs = 30000;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The session in use: the installed one, else LibreOffice.
WordProcessor &wordProcessor();

// The text shown when no word processor can be found or started.
QString wordProcessorMissingText();

// Path of LibreOffice's lock file of a document (".~lock.<name>#" beside it).
QString lockFilePath(const QString &documentPath);

// Converts documents to PDF into outDir with a headless LibreOffice (one
// process for all files). Returns false with a text in *error on failure.
bool convertToPdf(const QStringList &documents, const QString &outDir, QString *error = nullptr);
// The LibreOffice program found on PATH, or an empty text.
QString officeProgram();

// Runs before the toolkit starts, which makes the runtime folder
// (XDG_RUNTIME_DIR) when it is missing: a runtime folder that the program
// would not use (not there, not the user's own and private, or on a path
// others can change) is taken out of the program's environment, so that
// nothing is made in it and the program, as LibreOffice, starts without it.
void leaveUnusableRuntimeFolder();

namespace testing {

// Prepares the private LibreOffice profile for a key as a session does and
// returns its settings file (registrymodifications.xcu); empty when there is
// no folder of the user's own for it.
QString prepareOfficeProfile(const QString &key);
// The folder of the program's LibreOffice profiles (made when missing);
// empty, with the reason in *error, when none of the user's own can be had.
QString officeProfileRoot(QString *error = nullptr);
// The argument that gives LibreOffice the previews' profile.
QString previewProfileArgument();

// Installs a session for the whole process (nullptr: back to LibreOffice).
// The caller keeps ownership.
void setWordProcessor(WordProcessor *session);

// How long a preview waits after its document's file was reported closed
// before it looks again whether LibreOffice still holds it (ms).
void setPreviewSettleTime(int ms);
// How long a preview whose document was handed to a LibreOffice still
// starting waits, once that one shows another preview's document, before it
// hands its document over again (ms).
void setPreviewResendTime(int ms);
// How many looks previews have taken so far (each at a report of the
// kernel), and how many previews run.
int previewChecks();
int runningPreviews();
// How many previews of LibreOffice wait for it to open their document.
int startingPreviews();
// How many documents LibreOffice was started to edit whose lock has not yet
// been seen.
int loadingEdits();
// How many documents opened for editing, with a window to go back to, were
// seen closed.
int closedEdits();

} // namespace testing

} // namespace qolva::doc

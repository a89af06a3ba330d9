#pragma once
// Test fixtures: a fresh program folder per test, the seams in scripted mode.

#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>

namespace qolva::test {

// How long a test waits for an event at most (ms): far above what a machine
// busy with other work needs, so that only an event that never comes fails a
// wait; one that comes ends it at once. The program's own timeouts stay as
// they are.
constexpr int kEventWaitMs = 60000;

} // namespace qolva::test

// The waits for an event without a bound of their own wait as long, and a
// wait that fails reports at once (Qt's own waits again, twice as long, to
// tell by how much it missed).
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) \
    do { \
        (void)QTest::qWaitFor([&] { return bool(expr); }, qolva::test::kEventWaitMs); \
        QVERIFY(expr); \
    } while (false)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) \
    do { \
        (void)QTest::qWaitFor([&] { return bool(expr); }, qolva::test::kEventWaitMs); \
        QVERIFY2(expr, messageExpression); \
    } while (false)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) \
    do { \
        (void)QTest::qWaitFor([&] { return bool((expr) == (expected)); }, qolva::test::kEventWaitMs); \
        QCOMPARE(expr, expected); \
    } while (false)

namespace qolva::test {

// A small file system of its own (a tmpfs of the given size, mounted only
// for the administrator), mounted while it lives; temporary folders (the
// program folder among them) are made on it.
class SmallTempDisk {
public:
    explicit SmallTempDisk(const char *size);
    ~SmallTempDisk();
    SmallTempDisk(const SmallTempDisk &) = delete;
    SmallTempDisk &operator=(const SmallTempDisk &) = delete;
    bool mounted() const { return m_mounted; }
    // Fills what room is left.
    void fill();
    void makeRoom();

private:
    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
    bool m_mounted = false;
};

// Points the user's runtime and cache folders (XDG_RUNTIME_DIR,
// XDG_CACHE_HOME) at private folders of the test process, made once, so that
// no test touches the user's own; LibreOffice's profiles go there.
void usePrivateUserFolders();

// A program folder populated from the blank files in a temporary folder; the
// shared state points at its current-year database. Message boxes and file
// dialogs are scripted while it lives.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString root() const;
    QString path(const QString &relative) const;
    // Copies the sibling programs' blank files into the folder.
    void addSiblings();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Closes the open project windows (answering No to their questions) and
// lets their deferred deletion run.
void closeProjectWindows();

// A program folder for window tests: today fixed at 2020-06-15, the summary
// notice off, no summary being edited, edit mode "0", no message recorded.
// When it goes, the project windows and the main window go first.
class WindowFolder : public ProgramFolder {
public:
    WindowFolder();
    ~WindowFolder();
};

// Starts the program on the program folder through its real start-up, event
// loop included; once the main window shows, whileRunning runs (before any
// command), then the main window's 退出 ends the program, and the main
// window goes. Returns the start-up's exit code.
int startAndExit(const std::function<void()> &whileRunning = {});

// The texts of the messages recorded so far, in order.
QStringList messageTexts();

// Writes a word processor's lock beside the document: another person's (a
// user on another computer, "张三（zhangsan）" on "pc-2", as in a shared
// folder), or the user's own on this computer left by a word processor that
// has ended (its profile is nowhere). False when it cannot be written.
bool writeLockOfAnotherPerson(const QString &document);
bool writeOwnEndedLock(const QString &document);
// How the lock of another person names them.
inline const QString kAnotherPerson = QStringLiteral("计算机“pc-2”上的用户“张三（zhangsan）”");

// Leaves no window active, as a dialog of the program that has just closed
// does before the window manager gives the focus back.
void dropActiveWindow();

// The user's input as the window system hands it to the program: queued,
// and taken when the window thread next handles the window system's events
// (as it does in its event loop, or while it waits), not delivered at once.
// A click of the left button at the middle of the widget; the text typed
// into the window's focus, key by key; a request to close the window (its
// close box).
void queueClick(QWidget *widget);
void queueTyping(QWidget *window, const QString &text);
void queueCloseRequest(QWidget *window);

// A word processor installed as soffice on PATH while it lives, that shows
// documents as LibreOffice does (tests/fakeoffice): one process per profile,
// a later start with the same profile handing its document to the one
// running and ending; a run holds each shown document's file open, in a
// child of the started process, until the user closes it (close()), and
// then stays like LibreOffice's start screen (Mode::Stay) or ends once it
// shows nothing (Mode::Exit). A document opened for editing has a lock
// file as LibreOffice writes it while it is open. Mode::Slow reads the
// document once and opens it only at finishStart(), the documents handed
// to it meanwhile after it (their starts wait until then); Mode::Restart
// does the same but drops the documents handed to it meanwhile, as a
// LibreOffice that restarts itself during its first start; Mode::Fail
// ends without opening it. Previews
// look again a few milliseconds after a close while it lives. When it goes,
// every run of it ends, and the previews with them.
class FakeOffice {
public:
    enum class Mode { Stay, Exit, Slow, Fail, Restart };
    explicit FakeOffice(Mode mode = Mode::Stay);
    ~FakeOffice();
    FakeOffice(const FakeOffice &) = delete;
    FakeOffice &operator=(const FakeOffice &) = delete;
    // How the runs started from now on behave.
    void setMode(Mode mode);

    struct Run {
        qint64 pid = 0;       // the process that holds (or will hold) the file
        QString document;     // as the program named it
        bool open = false;    // holds the file now
    };
    // Every document that a process has started to show, in order.
    QList<Run> runs() const;
    // The processes that ran the word processor (not those that only handed
    // their document over), in order, each with the profile it ran with
    // (the -env:UserInstallation URL).
    QList<QPair<qint64, QString>> processes() const;
    // Those of them still running.
    QList<qint64> runningProcesses() const;
    // How many starts handed their document to a running process (a start
    // counts once it has heard back, which may be after the running one
    // shows the document).
    int handedOver() const;
    // How many documents were handed to a process while it was starting
    // (Mode::Slow and Mode::Restart).
    int handedWhileStarting() const;
    // The runtime folder (XDG_RUNTIME_DIR) each start had, in order; empty
    // where it had none.
    QStringList runtimeFolders() const;
    // The user closes the run's document (File > Close).
    void close(const Run &run);
    // A slow start comes to open its document.
    void finishStart(const Run &run);

private:
    QStringList logLines() const;
    QTemporaryDir m_dir;
    QByteArray m_path, m_tmp;
};

// Inserts a bare main record (and its summary row) into a database.
void insertProject(const QString &dbPath, const QString &name, const QString &unit,
                   const QString &type = QStringLiteral("应用技术"), const QString &year = QStringLiteral("当年"));

// The texts of a document's table n, row by row, cell by cell.
QList<QStringList> tableTexts(const QString &docPath, int n = 1);

// Number of rows a query returns.
int countRows(const QString &dbPath, const QString &sql, const QVariantList &binds = {});

// The shown top-level window of that object name, as a W; null when there is none.
template <typename W> W *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<W *>(w);
    return nullptr;
}

// Overwrites the root page of a table or index with bytes that make no page,
// past the program's checks: the file's layout still reads, while the quick
// check and every read through that table or index find the damage. With
// lastLeaf, its rightmost leaf page instead (the object must span more than
// one page): the quick check finds the damage, while a statement that
// reaches only the object's first entries reads past it.
void damageRootPage(const QString &dbPath, const QString &object, bool lastLeaf = false);

// Runs a job of the program in a process of its own (qolva_crashjob, see
// tests/crash/crashjob.cpp) on the program folder and kills it with SIGKILL
// the n-th time it reaches point; true when it died there. unchecked: the
// job leaves out the check of the program's own files.
bool killJobAt(const QString &job, const char *point, int n, const QString &target = {}, bool unchecked = false);
// The same, telling how the job ended: killed at the point (kKilledAtPoint),
// or the process's exit code (3: it never reached the point the n-th time),
// -1 when it ended otherwise.
constexpr int kKilledAtPoint = -2;
int runJobUntil(const QString &job, const char *point, int n, const QString &target = {}, bool unchecked = false);

} // namespace qolva::test

/*
 * Provides shared test scaffolding: a throwaway program folder wired into the program's globals,
 * scripted dialogs, a fixed clock, running the real start-up and leaving it, readers of documents
 * and databases, a crash-job runner, and a fake word processor reached through PATH. FakeOffice
 * writes a shell script named soffice that starts the test word processor; that process appends
 * "pid event rest" lines to a log, which runs(), processes() and the counters parse, and it
 * listens on an abstract Unix socket that tell() writes commands to. Constructors change TMPDIR,
 * PATH or XDG variables, and destructors restore them, so these objects are meant to be scoped.
 */
#include "testsupport.h"

#include "app/globals.h"
#include "app/datafiles.h"
#include "app/ownfiles.h"
#include "main/frm_zhu.h"
#include "main/startup.h"
#include "platform/ui/clock.h"
#include "project_form/projectwindows.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QtEndian>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <stdexcept>

#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <cstddef>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace qolva::test {

// Works only for root and a valid temporary folder: it mounts a tmpfs of the given size there and
// points TMPDIR at it. Any failure leaves nothing mounted and TMPDIR as it was.
SmallTempDisk::SmallTempDisk(const char *size)
{
    if (::geteuid() != 0 || !m_dir.isValid())
        return;
    const QByteArray options = QByteArray("size=") + size;
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0)
        return;
    m_mounted = true;
    m_oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
}

SmallTempDisk::~SmallTempDisk()
{
    if (!m_mounted)
        return;
    // TMPDIR is restored first; MNT_DETACH lets the unmount go through even while files on it are
    // still open.
    qputenv("TMPDIR", m_oldTmp);
    ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

// Writes 64 KiB blocks until a write or flush fails, then single bytes, so no free byte is left.
void SmallTempDisk::fill()
{
    QFile f(m_dir.filePath(QStringLiteral("filler")));
    QVERIFY(f.open(QIODevice::Append));
    const QByteArray block(64 * 1024, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
    QByteArray rest(512, 'x');
    while (f.write(rest.constData(), 1) == 1 && f.flush()) {
    }
}

// Removes only the filler file, so everything else on the small disk stays.
void SmallTempDisk::makeRoom() { QFile::remove(m_dir.filePath(QStringLiteral("filler"))); }

// Order matters: user folders are made private first, then the root is set and populated, and the
// own-file check is installed before the globals point at the current year's database. Dialogs and
// message boxes are scripted until the destructor runs.
ProgramFolder::ProgramFolder() : m_dir(std::make_unique<QTemporaryDir>())
{
    usePrivateUserFolders();
    if (!m_dir->isValid())
        throw std::runtime_error("cannot create a temporary folder");
    paths::setRoot(m_dir->path());
    paths::populate();
    installOwnFileCheck();
    gConnString = currentYearDbPath();
    gAppTitle = QStringLiteral("QOLVA2020版");
    gListSql = ProjectListQuery::all();
    ui::testing::setScripted(true);
    ui::testing::setDialogsScripted(true);
}

ProgramFolder::~ProgramFolder()
{
    ui::testing::setScripted(false);
    ui::testing::setDialogsScripted(false);
}

QString ProgramFolder::root() const { return m_dir->path(); }
// Resolves through paths::resolve, so the result depends on the root set at construction.
QString ProgramFolder::path(const QString &relative) const { return paths::resolve(relative); }

// Copies every file under the sibling blank folder to the same relative path under the root,
// replacing any file already there, with read and write permission for the owner only.
void ProgramFolder::addSiblings()
{
    const QString src = paths::siblingBlankDir();
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString dst = m_dir->path() + QLatin1Char('/') + QDir(src).relativeFilePath(f);
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::remove(dst);
        QFile::copy(f, dst);
        QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
    }
}

void closeProjectWindows()
{
    // The answer No is set before closing, for whatever question a closing window asks; delivering
    // deferred deletes then removes the windows before this returns.
    ui::testing::setNextAnswer(ui::Answer::No);
    project_form::closeProjectWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList messageTexts()
{
    QStringList out;
    for (const ui::testing::Message &m : ui::testing::messages())
        out << m.text;
    return out;
}

namespace {

// True only when the lock file opens and at least one byte of the UTF-8 entry is written.
bool writeLock(const QString &document, const QString &entry)
{
    QFile f(doc::lockFilePath(document));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(entry.toUtf8()) > 0;
}

} // namespace

bool writeLockOfAnotherPerson(const QString &document)
{
    return writeLock(document,
                     QStringLiteral("张三,zhangsan,pc-2,15.12.2026 14:13,file:///home/zhangsan/.config/libreoffice/4;"));
}

// The entry names the current user and host, with a profile URL under the temporary folder. It
// gives false when the host name or the user cannot be read; the buffer is zero-filled and one
// byte shorter is passed, so the name always ends in a zero.
bool writeOwnEndedLock(const QString &document)
{
    char host[256] = {};
    const passwd *pw = ::getpwuid(::getuid());
    if (::gethostname(host, sizeof host - 1) != 0 || !pw)
        return false;
    const QString profile = QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/no-such-profile")).toString();
    return writeLock(document, QStringLiteral("我,%1,%2,15.12.2026 14:13,%3;")
                                   .arg(QString::fromLocal8Bit(pw->pw_name), QString::fromLocal8Bit(host), profile));
}

// Shows a throwaway widget, waits for it to become active and hides it, so the window that was
// active loses its activation; a failed wait is ignored.
void dropActiveWindow()
{
    QWidget dialog;
    dialog.show();
    dialog.activateWindow();
    (void)QTest::qWaitForWindowActive(&dialog, kEventWaitMs);
    dialog.hide();
    QCoreApplication::processEvents();
}

// Fixes today's date and resets the program globals and the recorded messages.
WindowFolder::WindowFolder()
{
    setFixedToday(QDate(2020, 6, 15));
    gSkipWordNotice = true;
    gSummaryEdited = false;
    gEditMode = QStringLiteral("0");
    ui::testing::clearMessages();
}

// Project windows close before the main window is deleted, and the fixed date is cleared last.
WindowFolder::~WindowFolder()
{
    closeProjectWindows();
    if (mainWindowExists())
        delete mainWindow();
    setFixedToday(QDate());
}

namespace {
// Once the start-up's event loop runs with the main window up: the caller's
// look, then 退出. Nothing once the start-up returned (live is false).
void exitWhenStarted(const std::function<void()> &whileRunning, const std::shared_ptr<bool> &live)
{
    // A zero-delay timer that posts itself again until an event loop runs and the main window is
    // visible.
    QTimer::singleShot(0, qApp, [whileRunning, live] {
        // The shared flag lets a retry still queued after the start-up returned do nothing.
        if (!*live)
            return;
        if (QThread::currentThread()->loopLevel() == 0 || !mainWindowExists() || !mainWindow()->isVisible()) {
            exitWhenStarted(whileRunning, live);
            return;
        }
        if (whileRunning)
            whileRunning();
        // The action named dj_tc is triggered to leave the program.
        mainWindow()->findChild<QAction *>(QStringLiteral("dj_tc"))->trigger();
    });
}
} // namespace

// The first check is queued before Main runs, so it fires inside Main's own event loop; the result
// is Main's exit code.
int startAndExit(const std::function<void()> &whileRunning)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        throw std::runtime_error("the start-up needs a QApplication");
    const auto live = std::make_shared<bool>(true);
    exitWhenStarted(whileRunning, live);
    const int code = Main(*app, paths::root());
    *live = false;
    // A quit the program posted on its way out (its last window closed) is
    // not carried into the test's next event loops, which it would end at once.
    QCoreApplication::removePostedEvents(app, QEvent::Quit);
    // The main window ends with the program it belonged to.
    if (mainWindowExists())
        delete mainWindow();
    return code;
}

void insertProject(const QString &dbPath, const QString &name, const QString &unit, const QString &type,
                   const QString &year)
{
    db::Connection c(dbPath);
    // The two inserts run as separate statements on one connection, with no transaction around
    // them.
    c.exec(QStringLiteral("INSERT INTO JCSJB (MC_XMZ, MC_DW, CG_LX, DJ_RQ) VALUES (?,?,?,?)"), {name, unit, type, year});
    c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ, MC_DW, DJ_RQ) VALUES (?,?,?)"), {name, unit, year});
}

// Rows and cells are counted from 1, and each row keeps its own cell count, so the lists may
// differ in length.
QList<QStringList> tableTexts(const QString &docPath, int n)
{
    doc::Document d = doc::Document::open(docPath);
    doc::Table &t = d.table(n);
    QList<QStringList> rows;
    for (int r = 1; r <= t.rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c <= t.cellCount(r); ++c)
            row << t.cell(r, c).text();
        rows << row;
    }
    return rows;
}

// Counts rows by stepping through the result, whatever columns it has.
int countRows(const QString &dbPath, const QString &sql, const QVariantList &binds)
{
    db::Connection c(dbPath);
    QSqlQuery q = c.exec(sql, binds);
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

// The root page and the page size are read through a separate connection, which is closed and
// removed before the file is written directly. A missing object gives root 0; page 1 is refused
// too. The chosen page is then overwritten with 0x7f bytes: root 5 with 4096-byte pages writes at
// offset 16384.
void damageRootPage(const QString &dbPath, const QString &object, bool lastLeaf)
{
    qint64 root = 0;
    qint64 pageSize = 0;
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        raw.setDatabaseName(dbPath);
        if (raw.open()) {
            QSqlQuery q(raw);
            q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
            q.addBindValue(object);
            if (q.exec() && q.next())
                root = q.value(0).toLongLong();
            if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
                pageSize = q.value(0).toLongLong();
            q.finish();
            raw.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    const auto fail = [&] {
        throw std::runtime_error("cannot damage " + object.toStdString() + " of " + dbPath.toStdString());
    };
    QFile f(dbPath);
    if (root <= 1 || pageSize <= 0 || !f.open(QIODevice::ReadWrite))
        fail();
    qint64 page = root;
    if (lastLeaf) {
        // Down the right-most child pointers of the interior pages (type 2
        // or 5; the pointer at bytes 8 to 11 of the page header).
        for (;;) {
            if (!f.seek((page - 1) * pageSize))
                fail();
            const QByteArray head = f.read(12);
            if (head.size() < 12 || (head.at(0) != 2 && head.at(0) != 5))
                break;
            page = qFromBigEndian<quint32>(head.constData() + 8);
        }
        // A root that is itself a leaf has no separate last leaf, so lastLeaf fails there.
        if (page == root)
            fail();
    }
    if (!f.seek((page - 1) * pageSize) || f.write(QByteArray(pageSize, '\x7f')) != pageSize)
        fail();
}

// Runs the crash-job program with the root, the job, the point, n and an optional target. A run
// over 120 seconds is killed and gives -1. A crash whose output contains CRASH gives
// kKilledAtPoint; any other end prints its output as a warning and gives the exit code, or -1 for
// another crash.
int runJobUntil(const QString &job, const char *point, int n, const QString &target, bool unchecked)
{
    QProcess p;
    QStringList args{paths::root(), job, QString::fromLatin1(point), QString::number(n)};
    if (!target.isEmpty())
        args << target;
    if (unchecked) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QOLVA_CRASHJOB_UNCHECKED"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(QOLVA_CRASHJOB), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitStatus() == QProcess::CrashExit && out.contains("CRASH"))
        return kKilledAtPoint;
    qWarning("%s", (out + p.readAllStandardError()).constData());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool killJobAt(const QString &job, const char *point, int n, const QString &target, bool unchecked)
{
    return runJobUntil(job, point, n, target, unchecked) == kKilledAtPoint;
}

void usePrivateUserFolders()
{
    // The static is initialised once per process, so later calls do nothing. The run folder is
    // owner-only, and both XDG variables point inside the folder.
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir;
        QDir(d->path()).mkdir(QStringLiteral("run"));
        QDir(d->path()).mkdir(QStringLiteral("cache"));
        QFile::setPermissions(d->filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(d->filePath(QStringLiteral("run"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(d->filePath(QStringLiteral("cache"))));
        // Removed with what is in it when the process ends.
        qAddPostRoutine([] { delete dir; });
        return d;
    }();
    Q_UNUSED(dir);
}

// The script's folder goes first in PATH, so a lookup of soffice finds it. The log path and TMPDIR
// are set through the environment, and the preview settle time drops to 10 until the destructor
// sets it to 100.
FakeOffice::FakeOffice(Mode mode) : m_path(qgetenv("PATH"))
{
    usePrivateUserFolders();
    const QString program = m_dir.filePath(QStringLiteral("soffice"));
    QFile f(program);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the test word processor");
    // The holder runs as a child of the started process, as in LibreOffice.
    f.write("#!/bin/sh\n\"" QOLVA_FAKEOFFICE "\" \"$@\"\nexit $?\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    qputenv("QOLVA_FAKE_OFFICE_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("log"))));
    // The scratch copies go with it.
    m_tmp = qgetenv("TMPDIR");
    QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
    setMode(mode);
    doc::testing::setPreviewSettleTime(10);
}

// The wait polls until kEventWaitMs runs out, sending SIGTERM to every running process on each
// poll until none remain and no preview runs.
FakeOffice::~FakeOffice()
{
    // Every run ends, and the previews with them, whether the test passed
    // or not. A preview may start the word processor again while its run
    // ends (as it does when the one it was handed to ends unseen): with this
    // one still installed, that run is known and ends too.
    const bool ended = QTest::qWaitFor(
        [this] {
            const QList<qint64> running = runningProcesses();
            for (const qint64 pid : running)
                ::kill(pid_t(pid), SIGTERM);
            return running.isEmpty() && doc::testing::runningPreviews() == 0;
        },
        kEventWaitMs);
    // What the session keeps of each document it was asked about goes with
    // the run that held it.
    for (const Run &run : runs())
        doc::wordProcessor().isOpen(run.document);
    qputenv("PATH", m_path);
    qunsetenv("QOLVA_FAKE_OFFICE_LOG");
    qunsetenv("QOLVA_FAKE_OFFICE_MODE");
    // A failure is reported only inside a test function; the environment is restored either way.
    if (!ended && QTest::currentTestFunction())
        QTest::qFail("the test word processor or a preview of it still runs", __FILE__, __LINE__);
    doc::testing::setPreviewSettleTime(100);
    if (m_tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_tmp);
}

void FakeOffice::setMode(Mode mode)
{
    const char *const names[] = {"stay", "exit", "slow", "fail", "restart"};
    // The Mode value indexes this list, so the enum's order and the names must agree.
    qputenv("QOLVA_FAKE_OFFICE_MODE", names[int(mode)]);
}

// A missing log gives no lines; empty lines are skipped.
QStringList FakeOffice::logLines() const
{
    QFile f(m_dir.filePath(QStringLiteral("log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each line is "pid event document". A starting line adds a waiting run; an opened line completes
// the latest waiting run of the same pid and document, or else adds an open run; a closed line
// marks the latest match closed; other events are ignored. For example, "7 starting a.odt", "7
// opened a.odt", "7 closed a.odt" give one closed run.
QList<FakeOffice::Run> FakeOffice::runs() const
{
    QList<Run> out;
    QList<bool> waiting; // a slow start that has not opened its document yet
    for (const QString &line : logLines()) {
        const qint64 pid = line.section(QLatin1Char(' '), 0, 0).toLongLong();
        const QString event = line.section(QLatin1Char(' '), 1, 1);
        const QString document = line.section(QLatin1Char(' '), 2);
        // The last showing of the document by the process.
        qsizetype last = out.size() - 1;
        while (last >= 0 && !(out[last].pid == pid && out[last].document == document))
            --last;
        if (event == QLatin1String("starting")) {
            out.append(Run{pid, document, false});
            waiting.append(true);
        } else if (event == QLatin1String("opened") && last >= 0 && waiting[last]) {
            out[last].open = true;
            waiting[last] = false;
        } else if (event == QLatin1String("opened")) {
            out.append(Run{pid, document, true});
            waiting.append(false);
        } else if (event == QLatin1String("closed") && last >= 0) {
            out[last].open = false;
        }
    }
    return out;
}

// Only profile lines count, giving the pid and the rest of the line.
QList<QPair<qint64, QString>> FakeOffice::processes() const
{
    QList<QPair<qint64, QString>> out;
    for (const QString &line : logLines())
        if (line.section(QLatin1Char(' '), 1, 1) == QLatin1String("profile"))
            out.append({line.section(QLatin1Char(' '), 0, 0).toLongLong(), line.section(QLatin1Char(' '), 2)});
    return out;
}

QList<qint64> FakeOffice::runningProcesses() const
{
    QList<qint64> out;
    for (const auto &p : processes()) {
        // A process that has ended and been reaped may have passed its id
        // on: only a run of the test word processor counts.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.first));
        // A pid counts as running only while /proc shows it running the test word processor.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith(QOLVA_FAKEOFFICE))
            out.append(p.first);
    }
    return out;
}

int FakeOffice::handedOver() const
{
    int n = 0;
    for (const QString &line : logLines())
        n += line.section(QLatin1Char(' '), 1, 1) == QLatin1String("handed");
    return n;
}

int FakeOffice::handedWhileStarting() const
{
    int n = 0;
    for (const QString &line : logLines()) {
        const QString event = line.section(QLatin1Char(' '), 1, 1);
        // Queued and dropped hand-overs both count.
        n += event == QLatin1String("queued") || event == QLatin1String("dropped");
    }
    return n;
}

QStringList FakeOffice::runtimeFolders() const
{
    QStringList out;
    for (const QString &line : logLines())
        if (line.section(QLatin1Char(' '), 1, 1) == QLatin1String("runtime"))
            out << line.section(QLatin1Char(' '), 2);
    return out;
}

namespace {

// Asks a run of the test word processor to do something, as its user would.
void tell(qint64 pid, const QByteArray &line)
{
    // Connects to an abstract address made of a leading zero byte and the pid's name. The length
    // excludes any trailing zero, as every byte of an abstract name counts. The call blocks until
    // the process sends back a newline or closes the connection.
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a;
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    const QByteArray name = "qolva-fakeoffice-pid-" + QByteArray::number(pid);
    std::memcpy(a.sun_path + 1, name.constData(), size_t(name.size()));
    const auto len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    // A process that does not answer gives only a warning.
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr *>(&a), len) != 0) {
        qWarning("the test word processor %lld does not answer", pid);
        if (s >= 0)
            ::close(s);
        return;
    }
    const QByteArray out = line + '\n';
    (void)!::write(s, out.constData(), size_t(out.size()));
    char c = 0;
    while (::read(s, &c, 1) == 1 && c != '\n') {
    }
    ::close(s);
}

} // namespace

void FakeOffice::close(const Run &run) { tell(run.pid, "close " + run.document.toUtf8()); }

void FakeOffice::finishStart(const Run &run) { tell(run.pid, "finish"); }

// The press and release at the widget's centre are queued to its window's handle, so they are
// delivered only when events are next processed.
void queueClick(QWidget *widget)
{
    QWidget *window = widget->window();
    QWindow *handle = window->windowHandle();
    const QPointF local = widget->mapTo(window, widget->rect().center());
    const QPointF global = widget->mapToGlobal(widget->rect().center());
    using Queued = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleMouseEvent<Queued>(handle, local, global, Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress, Qt::NoModifier,
                                                     Qt::MouseEventNotSynthesized);
    QWindowSystemInterface::handleMouseEvent<Queued>(handle, local, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease, Qt::NoModifier,
                                                     Qt::MouseEventNotSynthesized);
}

void queueTyping(QWidget *window, const QString &text)
{
    using Queued = QWindowSystemInterface::AsynchronousDelivery;
    for (const QChar c : text) {
        // Letters map to Qt::Key_A plus their offset: 'c' becomes 'C' (67), 67 - 65 = 2, so Key_C;
        // 'c' and 'C' give the same key, and the text still carries the character itself. Other
        // characters use their code as the key.
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<Queued>(window->windowHandle(), type, key, Qt::NoModifier,
                                                           QString(c), false, 1);
    }
}

void queueCloseRequest(QWidget *window)
{
    // The close request is queued like the other input, so the window handles it only once events
    // are processed.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window->windowHandle());
}

} // namespace qolva::test

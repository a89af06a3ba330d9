/*
 * Tests for the document layer: filling installed templates and checking the text of their PDF
 * print, checking each template's table shape, and checking how the word processor session decides
 * that a document is open, words a lock held by someone else, and prepares its private office
 * profile. fillTemplates writes every filled file into one temporary folder, and its blocks run in
 * order because later blocks reopen files saved earlier (3.docx, then sample.docx). The session
 * tests go through the global wordProcessor(). The fake test installs its replacement with
 * setWordProcessor and clears it with nullptr at the end. The profile tests share
 * prepareOfficeProfile and remove the profile they created.
 */
#include <gtest/gtest.h>

#include "docfixtures.h"
#include "support/testsupport.h"

#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"

#include "support/fakewordprocessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QUrl>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

using namespace qolva;
using namespace qolva::doc;
using qolva::test::blankTemplate;

namespace {
// Pairs a saved document with the texts its PDF print must contain; fillTemplates produces these
// and FilledTemplatesPrintTheirValues checks them.
struct Filled {
    QString file;
    QStringList values;   // texts the printed form must show
};

// Fills every installed template through its cell map with sample values.
QList<Filled> fillTemplates(const QString &dir)
{
    QList<Filled> out;
    // Creates a document from the template at dir/name and opens that copy, so every block edits
    // and saves the copy and never the installed template.
    auto make = [&](const QString &tmpl, const QString &name) {
        const QString path = dir + QLatin1Char('/') + name;
        Document::createFromTemplate(tmpl, path);
        return Document::open(path);
    };
    {
        Document d = make(blankTemplate(QStringLiteral("templete/tempqolva/djbmb.dotx")), QStringLiteral("djbmb.docx"));
        Table &t = d.table(1);
        // Each tuple is row, column, text in table 1. (16, 7) is the last cell of the row that the
        // cell-map test expects to have 7 cells. The double space in the name survives here but is
        // stripped from both sides when the print is compared.
        const QList<std::tuple<int, int, QString>> cells{
            {1, 2, QStringLiteral("2020110001")}, {1, 4, QStringLiteral("2020年09月")}, {1, 6, QStringLiteral("进步奖")},
            {2, 2, QStringLiteral("高效节能换热器")}, {3, 2, QStringLiteral("甲研究所")}, {5, 4, QStringLiteral("010-12345678")},
            {7, 2, QStringLiteral("张  三、李四五")}, {15, 3, QStringLiteral("12.5")}, {16, 7, QStringLiteral("77.7")},
            {17, 3, QStringLiteral("33.3")}, {18, 2, QStringLiteral("国内转让")}};
        Filled f{d.path(), {}};
        for (const auto &[r, c, v] : cells) {
            t.cell(r, c).setText(v);
            f.values << v;
        }
        // The second table's cell (2, 1) takes body text, and it is checked like the table values.
        d.table(2).cell(2, 1).setText(QStringLiteral("简介正文内容"));
        f.values << QStringLiteral("简介正文内容");
        d.save();
        out << f;
    }
    // The three summary templates share one fill: DJ_XMHZB2 has 8 columns and the other two have
    // 6, as in the cell-map cases.
    for (const QString &name : {QStringLiteral("DJ_XMHZB2"), QStringLiteral("DJ_XMHZBbs"), QStringLiteral("DJ_XMHZBsl")}) {
        Document d = make(blankTemplate(QStringLiteral("templete/tempqolva/%1.dotx").arg(name)), name + QStringLiteral(".docx"));
        Table &t = d.table(1);
        const int columns = name == QLatin1String("DJ_XMHZB2") ? 8 : 6;
        Filled f{d.path(), {}};
        // The templates end at row 4 (the cell-map test checks rowCount 4). Pass 1 adds row 5 and
        // fills row 4; pass 2 adds row 6 and fills row 5. Row 6 is left empty and is deleted
        // below.
        for (int n = 1; n <= 2; ++n) {
            t.addRow();
            for (int c = 1; c <= columns; ++c) {
                // Column 1 gets the serial number and every other column a value built from n and
                // c, for example n = 2, c = 3 gives 值23, so no two expected values are equal.
                const QString v = c == 1 ? QString::number(n) : QStringLiteral("值%1%2").arg(n).arg(c);
                t.cell(n + 3, c).setText(v);
                f.values << v;
            }
        }
        t.deleteRow(6);
        // Only the six-column templates get a year written into row 2, column 4.
        if (columns == 6) {
            t.cell(2, 4).setText(QStringLiteral("2031"));
            f.values << QStringLiteral("2031");
        }
        d.save();
        out << f;
    }
    {
        // Saved as 3.docx because the sample block below opens this exact name to append it, so
        // this block must run first.
        Document d = make(blankTemplate(QStringLiteral("templete/tempqolva/DJ_ZGXMB.dotx")), QStringLiteral("3.docx"));
        Table &t = d.table(1);
        // Row 3 is the template's last row (its cell map ends at row 3 with 2 cells); addRow makes
        // row 4 for the total line.
        t.cell(3, 1).setText(QStringLiteral("部门甲"));
        t.cell(3, 2).setText(QStringLiteral("2"));
        t.addRow();
        t.cell(4, 1).setText(QStringLiteral("合计"));
        t.cell(4, 2).setText(QStringLiteral("2"));
        d.save();
        out << Filled{d.path(), {QStringLiteral("部门甲"), QStringLiteral("合计")}};
    }
    {
        // bbSAMPLE is a .docx, not a .dotx, so it is copied as it is instead of going through
        // createFromTemplate.
        const QString path = dir + QStringLiteral("/djbb_print.docx");
        QFile::copy(blankTemplate(QStringLiteral("templete/bbSAMPLE.docx")), path);
        // Owner read and write are set on the copy before it is opened, so the later save can
        // write it whatever mode the copy got.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Document d = Document::open(path);
        Table &t = d.table(1);
        // The table's row 3 has a single cell in the cell map. splitCell turns the one cell of
        // rows 2 and 3 into three columns, which then hold a header row and one data row.
        t.cell(1, 1).setText(QString());
        t.splitCell(2, 1, 3);
        t.splitCell(3, 1, 3);
        t.cell(2, 1).setText(QStringLiteral("序号"));
        t.cell(2, 2).setText(QStringLiteral("项目名称"));
        t.cell(2, 3).setText(QStringLiteral("年度"));
        t.cell(3, 1).setText(QStringLiteral("1"));
        t.cell(3, 2).setText(QStringLiteral("报表项目"));
        t.cell(3, 3).setText(QStringLiteral("当年"));
        d.save();
        out << Filled{path, {QStringLiteral("序号"), QStringLiteral("报表项目"), QStringLiteral("当年")}};
    }
    {
        // The file holds two forms, and row 7 of each gets a year in column 2. CXY05 is never
        // written here, so it must already be in the template's own print.
        Document d = make(blankTemplate(QStringLiteral("templete/tempqolva/DJ_QGKJCGQKB1.dotx")), QStringLiteral("1.docx"));
        d.table(1).cell(7, 2).setText(QStringLiteral("2029"));
        d.table(2).cell(7, 2).setText(QStringLiteral("2028"));
        d.save();
        out << Filled{d.path(), {QStringLiteral("2029"), QStringLiteral("2028"), QStringLiteral("CXY05")}};
    }
    {
        // sample.dotx has no tables. appendBody copies in the body of 3.docx, saved above, and 部门甲
        // from that file must then print here.
        Document d = make(blankTemplate(QStringLiteral("templete/tempqolva/sample.dotx")), QStringLiteral("sample.docx"));
        d.appendBody(Document::open(dir + QStringLiteral("/3.docx")));
        d.save();
        out << Filled{d.path(), {QStringLiteral("二、项目简介"), QStringLiteral("部门甲")}};
    }
    // The same summary template is taken from two sibling data folders, one nested one level
    // deeper.
    for (const QString &sib : {QStringLiteral("NonceData"), QStringLiteral("PEXU/NonceData")}) {
        const QString tmpl = paths::siblingBlankDir() + QLatin1Char('/') + sib + QStringLiteral("/template/项目简介.dotx");
        // Each '/' becomes '_', so PEXU/NonceData is saved as PEXU_NonceData_02.docx directly in
        // dir and not in a subfolder.
        Document d = make(tmpl, QString(sib).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral("_02.docx"));
        // Reopens the sample.docx saved by the previous block. deleteFirstWithNext is called on
        // its section heading before the body goes into cell (3, 1) of the new document.
        Document summary = Document::open(dir + QStringLiteral("/sample.docx"));
        summary.deleteFirstWithNext(QStringLiteral("二、项目简介"));
        d.insertBody(summary, d.table(1).cell(3, 1), CellInsert::AtEndOfFirstLine);
        d.save();
        out << Filled{d.path(), {QStringLiteral("项目简介"), QStringLiteral("部门甲")}};
    }
    return out;
}
} // namespace

// Converts all filled files in one convertToPdf call, then extracts each PDF's text and looks for
// every recorded value.
TEST(Templates, FilledTemplatesPrintTheirValues)
{
    // Both the office program and pdftotext are needed; without either the test is skipped rather
    // than failed.
    if (officeProgram().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    QTemporaryDir dir;
    const QList<Filled> filled = fillTemplates(dir.path());
    QStringList files;
    for (const Filled &f : filled)
        files << f.file;
    QString error;
    // convertToPdf writes into dir/pdf. Each PDF is named after the source's complete base name,
    // which is how the loop below finds it.
    ASSERT_TRUE(convertToPdf(files, dir.filePath(QStringLiteral("pdf")), &error)) << error.toStdString();
    for (const Filled &f : filled) {
        const QString pdf = dir.filePath(QStringLiteral("pdf/") + QFileInfo(f.file).completeBaseName() + QStringLiteral(".pdf"));
        QProcess p;
        // "-layout" keeps the page layout and "-" sends the text to standard output, which is read
        // below.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished());
        // The text extractor puts blanks between CJK and Latin runs.
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
        // v is a copy, so removing its spaces leaves f.values unchanged. With all whitespace
        // already gone from the text, "张  三、李四五" is matched as "张三、李四五".
        for (QString v : f.values)
            EXPECT_TRUE(text.contains(v.remove(QLatin1Char(' ')))) << QFileInfo(f.file).fileName().toStdString() << ": " << v.toStdString();
    }
}

// Each case gives the template, its table count, the last row of table 1's cell map, and the
// number of cells that row must have.
TEST(Templates, EveryTemplateIsInstalledWithItsCellMap)
{
    const struct {
        QString file;
        int tables, row, columns;
    } cases[] = {
        {QStringLiteral("templete/tempqolva/djbmb.dotx"), 2, 16, 7},
        {QStringLiteral("templete/tempqolva/DJ_XMHZB2.dotx"), 1, 4, 8},
        {QStringLiteral("templete/tempqolva/DJ_XMHZBbs.dotx"), 1, 4, 6},
        {QStringLiteral("templete/tempqolva/DJ_XMHZBsl.dotx"), 1, 4, 6},
        {QStringLiteral("templete/tempqolva/DJ_ZGXMB.dotx"), 1, 3, 2},
        {QStringLiteral("templete/bbSAMPLE.docx"), 1, 3, 1},
        {QStringLiteral("templete/tempqolva/DJ_QGKJCGQKB1.dotx"), 2, 7, 2},
        {QStringLiteral("templete/tempqolva/sample.dotx"), 0, 0, 0},
    };
    for (const auto &c : cases) {
        Document d = Document::open(blankTemplate(c.file));
        EXPECT_EQ(d.tableCount(), c.tables) << c.file.toStdString();
        // sample.dotx has no tables, so table(1) is only asked of templates that have one.
        if (c.tables) {
            EXPECT_EQ(d.table(1).cellCount(c.row), c.columns) << c.file.toStdString();
        }
        // The last row of the cell map is the template's last row.
        if (c.file.contains(QStringLiteral("HZB")) || c.file.contains(QStringLiteral("ZGXMB"))) {
            EXPECT_EQ(d.table(1).rowCount(), c.row) << c.file.toStdString();
        }
    }
    // These labels sit in row 2 at columns 5 and 9, while the cell map's row 4 has 6 cells, so
    // rows of this table differ in cell count.
    Document summaryTables = Document::open(blankTemplate(QStringLiteral("templete/tempqolva/DJ_XMHZBbs.dotx")));
    EXPECT_EQ(summaryTables.table(1).cell(2, 5).text(), QStringLiteral("年"));
    EXPECT_EQ(summaryTables.table(1).cell(2, 9).text(), QStringLiteral("日"));
    Document national = Document::open(blankTemplate(QStringLiteral("templete/tempqolva/DJ_QGKJCGQKB1.dotx")));
    EXPECT_EQ(national.table(2).cell(7, 1).text(), QStringLiteral("统计年度"));
    // The registration template must not already carry the heading that the sibling summaries
    // have.
    EXPECT_FALSE(Document::open(blankTemplate(QStringLiteral("templete/tempqolva/djbmb.dotx"))).contains(QStringLiteral("二、项目简介")));
    for (const QString &sib : {QStringLiteral("NonceData"), QStringLiteral("PEXU/NonceData")}) {
        Document d = Document::open(paths::siblingBlankDir() + QLatin1Char('/') + sib + QStringLiteral("/template/项目简介.dotx"));
        // The cell that fillTemplates inserts the summary into must exist in both sibling
        // templates.
        EXPECT_NO_THROW(d.table(1).cell(3, 1));
    }
}

TEST(WordProcessorSession, FakeRecordsAndSimulatesStates)
{
    // The fake replaces the global word processor until setWordProcessor(nullptr) at the end, so
    // wordProcessor() below reaches the fake.
    doc::testing::FakeWordProcessor fake;
    doc::testing::setWordProcessor(&fake);
    QWidget window;
    QString error;
    // preview must disable the parent window during the call (the fake recorded windowDisabled)
    // and enable it again before it returns.
    EXPECT_TRUE(wordProcessor().preview(QStringLiteral("/tmp/a.docx"), &window, &error));
    EXPECT_TRUE(window.isEnabled());
    ASSERT_EQ(fake.calls.size(), 1);
    EXPECT_TRUE(fake.calls[0].windowDisabled);
    EXPECT_TRUE(wordProcessor().openForEditing(QStringLiteral("/tmp/b.docx")));
    EXPECT_TRUE(wordProcessor().isOpen(QStringLiteral("/tmp/b.docx")));
    // setOpen overrides what the fake reports for one path, so isOpen follows it.
    fake.setOpen(QStringLiteral("/tmp/b.docx"), false);
    EXPECT_FALSE(wordProcessor().isOpen(QStringLiteral("/tmp/b.docx")));
    // With the program missing, openForEditing fails and the error must be the shared
    // wordProcessorMissingText.
    fake.setMissing(true);
    EXPECT_FALSE(wordProcessor().openForEditing(QStringLiteral("/tmp/c.docx"), &error));
    EXPECT_EQ(error, wordProcessorMissingText());
    doc::testing::setWordProcessor(nullptr);
}

// A word processor that outlives its document (the Start Center after File >
// Close) does not keep the document open: once its lock file has gone, the
// running process no longer counts.
TEST(WordProcessorSession, ClosedDocumentOfARunningProcessIsNotOpen)
{
    // A shell script named soffice is put first on PATH so openForEditing starts it. It writes its
    // pid and then execs sleep, so the pid it wrote stays the running process.
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString program = dir.filePath(QStringLiteral("soffice"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\necho $$ > '") + QFile::encodeName(pidFile) + "'\nexec sleep 60\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // PATH is restored right after the start, so only this launch sees the fake program.
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);
    const QString doc = dir.filePath(QStringLiteral("简介.docx"));
    const bool started = wordProcessor().openForEditing(doc);
    qputenv("PATH", path);
    ASSERT_TRUE(started);

    // Before any lock file exists, the running process alone makes the document count as open.
    EXPECT_TRUE(wordProcessor().isOpen(doc));   // still loading: no lock file yet
    QFile lock(lockFilePath(doc));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    EXPECT_TRUE(wordProcessor().isOpen(doc));
    // Removing the lock while the process still runs must make the document count as closed.
    lock.remove();
    EXPECT_FALSE(wordProcessor().isOpen(doc));   // closed, the process runs on

    // The script may not have written its pid yet; poll every 10 ms until the file has content or
    // the wait expires.
    QDeadlineTimer deadline(qolva::test::kEventWaitMs);
    while (!QFileInfo(pidFile).size() && !deadline.hasExpired())
        QThread::msleep(10);
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(f.readAll().trimmed().toLongLong());
    ASSERT_GT(pid, 0);
    // kill with signal 0 only checks that the process exists, proving it was still running when
    // isOpen said closed. SIGTERM then ends the sleep.
    EXPECT_EQ(::kill(pid, 0), 0);
    ::kill(pid, SIGTERM);
}

TEST(WordProcessorSession, LockFileMeansOpen)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("项目 1.docx"));
    // The lock sits beside the document and is named ".~lock." + file name + "#", with the space
    // and CJK characters kept as they are.
    EXPECT_EQ(lockFilePath(doc), dir.filePath(QStringLiteral(".~lock.项目 1.docx#")));
    EXPECT_FALSE(wordProcessor().isOpen(doc));
    QFile lock(lockFilePath(doc));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    EXPECT_TRUE(wordProcessor().isOpen(doc));
}

// A lock file holds its document while the LibreOffice that wrote it runs.
// The user's own lock on this machine holds it only while a LibreOffice of
// the profile it names runs that started before the lock was written, or a
// LibreOffice has the document open; another user's or another machine's
// lock (a shared folder), or one that is no whole entry, always holds it.
TEST(WordProcessorSession, LockHoldsWhileItsWriterRuns)
{
    QTemporaryDir dir;
    // The comma in the file name matters because lock entries are comma separated. The document is
    // created empty so a process can open it.
    const QString doc = dir.filePath(QStringLiteral("报表,1.docx"));
    ASSERT_TRUE(QFile(doc).open(QIODevice::WriteOnly));
    // The buffer is zeroed and gethostname gets one byte less, so the name stays terminated even
    // if it is cut.
    char hostBuf[256] = {};
    ASSERT_EQ(::gethostname(hostBuf, sizeof hostBuf - 1), 0);
    const passwd *pw = ::getpwuid(::getuid());
    ASSERT_TRUE(pw);
    const QString user = QString::fromLocal8Bit(pw->pw_name), host = QString::fromLocal8Bit(hostBuf);
    const QString profileDir = dir.filePath(QStringLiteral("profile 甲"));
    // The fully encoded URL turns the space and CJK characters of the profile folder into percent
    // escapes. One row writes the raw path instead, so both spellings must match the same running
    // profile.
    const QString profile = QUrl::fromLocalFile(profileDir).toString(QUrl::FullyEncoded);
    const QString other = QUrl::fromLocalFile(dir.filePath(QStringLiteral("other"))).toString(QUrl::FullyEncoded);

    // None means no process. OfProfile and OfOther run with this profile or the other one.
    // HoldingIt and OtherHoldingIt do the same but also keep the document open.
    enum Runs { None, OfProfile, OfOther, HoldingIt, OtherHoldingIt };
    const struct {
        const char *name;
        QString entry;
        Runs runs;
        int writtenAgoS; // how long before now the lock was written
        bool held;
    } rows[] = {
        {"no entry", QStringLiteral("lock"), None, 0, true},
        {"entry cut short", QStringLiteral(",%1,%2,15.12.2026 14:13,%3").arg(user, host, profile), None, 0, true},
        {"own, its LibreOffice ended", QStringLiteral(",%1,%2,15.12.2026 14:13,%3;").arg(user, host, profile), None, 0, false},
        {"own, its LibreOffice runs", QStringLiteral(",%1,%2,15.12.2026 14:13,%3;").arg(user, host, profile), OfProfile, 0, true},
        {"own, profile unencoded, its LibreOffice runs",
         QStringLiteral(",%1,%2,15.12.2026 14:13,file://%3;").arg(user, host, profileDir), OfProfile, 0, true},
        {"own, another profile's LibreOffice runs", QStringLiteral(",%1,%2,15.12.2026 14:13,%3;").arg(user, host, profile),
         OfOther, 0, false},
        {"own, another profile's LibreOffice has the document open",
         QStringLiteral(",%1,%2,15.12.2026 14:13,%3;").arg(user, host, profile), OtherHoldingIt, 0, true},
        {"own, full host name, ended", QStringLiteral(",%1,%2.example.org,15.12.2026 14:13,%3;").arg(user, host, profile),
         None, 0, false},
        {"own, escaped author, ended", QStringLiteral("A\\,B\\;C,%1,%2,15.12.2026 14:13,%3;").arg(user, host, profile),
         None, 0, false},
        {"own, older than the running LibreOffice of its profile",
         QStringLiteral(",%1,%2,15.12.2026 14:13,%3;").arg(user, host, profile), OfProfile, 3600, false},
        {"own, older than the LibreOffice of its profile that has the document open",
         QStringLiteral(",%1,%2,15.12.2026 14:13,%3;").arg(user, host, profile), HoldingIt, 3600, true},
        {"another user's", QStringLiteral(",someone-else,%1,15.12.2026 14:13,%2;").arg(host, profile), None, 0, true},
        {"another machine's", QStringLiteral(",%1,elsewhere,15.12.2026 14:13,%2;").arg(user, profile), None, 0, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A process that runs with the profile, the document open or not.
        QProcess office;
        // The fake process carries the profile as a -env:UserInstallation argument and the
        // document path as $1.
        if (row.runs != None) {
            const QString url = row.runs == OfOther || row.runs == OtherHoldingIt ? other : profile;
            // exec 3<"$1" keeps the document open on descriptor 3. echo ok reports that the
            // process is ready, and read x blocks until the process is killed.
            const QString script = row.runs == HoldingIt || row.runs == OtherHoldingIt ? QStringLiteral("exec 3<\"$1\"; echo ok; read x")
                                                         : QStringLiteral("echo ok; read x");
            office.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("-env:UserInstallation=") + url, doc});
            // Waiting for "ok" ensures the process, and any open descriptor, exists before the
            // lock is written.
            ASSERT_TRUE(office.waitForReadyRead(qolva::test::kEventWaitMs));
        }
        QFile lock(lockFilePath(doc));
        // Truncate clears the previous row's longer entry, so no tail of it is left after a
        // shorter one.
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(row.entry.toUtf8());
        lock.close();
        // The modification time is moved back writtenAgoS seconds. At 3600 the lock predates the
        // process just started, so OfProfile reads as not held while HoldingIt stays held because
        // the document is open.
        if (row.writtenAgoS > 0) {
            ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
            ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-row.writtenAgoS),
                                         QFileDevice::FileModificationTime));
            lock.close();
        }
        EXPECT_EQ(wordProcessor().isOpen(doc), row.held);
        // Each row's process is killed and reaped, so the next row starts with only the processes
        // it asks for.
        office.kill();
        office.waitForFinished();
    }
}

// A lock of another user or another computer is told as theirs, naming the
// user (by the name LibreOffice knows them by, and their login) and the
// computer as the lock names them; the user's own lock, no lock and one that
// is no whole entry leave the caller's own refusal.
TEST(WordProcessorSession, AnotherPersonsLockNamesThem)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("汇总表.docx"));
    // The message shows the path with native separators, so the expected texts are built from this
    // form.
    const QString shown = QDir::toNativeSeparators(doc);
    char hostBuf[256] = {};
    ASSERT_EQ(::gethostname(hostBuf, sizeof hostBuf - 1), 0);
    const passwd *pw = ::getpwuid(::getuid());
    ASSERT_TRUE(pw);
    const QString me = QString::fromLocal8Bit(pw->pw_name), here = QString::fromLocal8Bit(hostBuf);
    const QString profile = QStringLiteral("file:///home/x/.config/libreoffice/4");
    // %1 is the shown document and %2 the description of who holds it.
    const QString held = QStringLiteral("文件“%1”正由%2在文字处理程序中打开，请等其关闭该文档后再试。");
    // A 10000-character author name; the expected text cuts it to 64 characters followed by an
    // ellipsis.
    const QString longName(10000, u'名');
    const struct {
        const char *name;
        QString entry; // empty: no lock
        QString text;  // empty: the caller's own refusal
    } rows[] = {
        {"no lock", QString(), QString()},
        {"no whole entry", QStringLiteral("张三,zhangsan,pc-2"), QString()},
        {"own lock", QStringLiteral("我,%1,%2,15.12.2026 14:13,%3;").arg(me, here, profile), QString()},
        {"another user's, author and login", QStringLiteral("张三,zhangsan,pc-2,15.12.2026 14:13,%1;").arg(profile),
         held.arg(shown, QStringLiteral("计算机“pc-2”上的用户“张三（zhangsan）”"))},
        {"another user's on this computer, login only", QStringLiteral(",zhangsan,%1,15.12.2026 14:13,%2;").arg(here, profile),
         held.arg(shown, QStringLiteral("计算机“%1”上的用户“zhangsan”").arg(here))},
        {"the user's login on another computer", QStringLiteral("%1,%1,pc-2,15.12.2026 14:13,%2;").arg(me, profile),
         held.arg(shown, QStringLiteral("计算机“pc-2”上的用户“%1”").arg(me))},
        {"escaped fields, no computer", QStringLiteral("A\\,B,zhang\\;san,,15.12.2026 14:13,%1;").arg(profile),
         held.arg(shown, QStringLiteral("用户“A,B（zhang;san）”"))},
        {"nobody named", QStringLiteral(",,pc-2,15.12.2026 14:13,%1;").arg(profile),
         held.arg(shown, QStringLiteral("计算机“pc-2”上的其他用户"))},
        {"control characters and a long name",
         QStringLiteral("张\t三\n,%1,pc\r2,15.12.2026 14:13,%2;").arg(longName, profile),
         held.arg(shown, QStringLiteral("计算机“pc 2”上的用户“张 三（%1…）”").arg(QString(64, u'名')))},
    };
    // An empty expected text means heldByOtherText returns nothing, and heldOpenText then returns
    // the refusal text the caller passed.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with no lock, and an empty entry leaves it that way.
        QFile::remove(lockFilePath(doc));
        if (!row.entry.isEmpty()) {
            // The QFile closes at the end of the block, so the entry is on disk before it is read.
            QFile lock(lockFilePath(doc));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write(row.entry.toUtf8());
        }
        // In the expected texts, backslash escapes are undone (A\,B shows as A,B), and an empty
        // computer field drops the computer part. Tab and carriage return show as spaces and the
        // trailing newline is dropped.
        EXPECT_EQ(heldByOtherText(doc), row.text);
        EXPECT_EQ(heldOpenText(doc, QStringLiteral("自己的")), row.text.isEmpty() ? QStringLiteral("自己的") : row.text);
    }
    // The caller names the document.
    EXPECT_TRUE(heldByOtherText(doc, QStringLiteral("项目简介文档")).startsWith(QStringLiteral("项目简介文档“")));
}

// Every row of the statistics documents and of the blank national form says
// what it counts: a label that is no placeholder, a code and a unit; no table
// starts with an empty row.
TEST(Templates, StatisticsRowsSayWhatTheyCount)
{
    // A cell is a placeholder if its whole trimmed text is 计划 or 应用行业 followed by digits, or a
    // single dash. isLabel also rejects any text containing 计划1.
    const QRegularExpression placeholder(QStringLiteral("^(计划\\d+|应用行业\\d+|—|-)$"));
    const auto isLabel = [&](const QString &text) {
        const QString t = text.trimmed();
        return !t.isEmpty() && !placeholder.match(t).hasMatch() && !t.contains(QStringLiteral("计划1"));
    };
    // Each block is a file, a table, a first and last row, and how many leading columns must be
    // labels. Every row of the block must then have labelColumns + 7 cells, for example 3 + 7 =
    // 10.
    const struct {
        QString file;
        int table, first, last, labelColumns;
    } blocks[] = {
        {QStringLiteral("cgdjb_kjb3.dotx"), 1, 4, 26, 3},     {QStringLiteral("cgdjb_kjb3.dotx"), 2, 4, 38, 3},
        {QStringLiteral("cgdjb_kjb3.dotx"), 3, 4, 12, 3},     {QStringLiteral("cgdjb_kjb3.dotx"), 3, 13, 29, 4},
        {QStringLiteral("yyjscgtjb_kjb4.dotx"), 1, 4, 26, 3}, {QStringLiteral("yyjscgtjb_kjb4.dotx"), 2, 4, 23, 3},
        {QStringLiteral("yyjscgtjb_kjb4.dotx"), 3, 4, 29, 3},
    };
    QStringList labels;
    for (const auto &b : blocks) {
        Document d = Document::open(blankTemplate(QStringLiteral("templete/tempqolva/") + b.file));
        Table &t = d.table(b.table);
        EXPECT_GE(t.rowCount(), b.last) << b.file.toStdString();
        EXPECT_TRUE(isLabel(t.cell(1, 1).text())) << b.file.toStdString() << " table " << b.table;
        for (int r = b.first; r <= b.last; ++r) {
            for (int c = 1; c <= b.labelColumns; ++c)
                EXPECT_TRUE(isLabel(t.cell(r, c).text()))
                    << b.file.toStdString() << " table " << b.table << " row " << r << " column " << c;
            EXPECT_EQ(t.cellCount(r), b.labelColumns + 7);
            // The row's name is taken from column 2 when there are four label columns, otherwise
            // from column 1.
            labels << t.cell(r, b.labelColumns == 4 ? 2 : 1).text().trimmed();
        }
    }
    // The rows the spellings of the windows reach name them.
    EXPECT_TRUE(labels.contains(QStringLiteral("其中：农业科技成果转化资金（基金）")));
    EXPECT_TRUE(labels.contains(QStringLiteral("按课题来源：民间基金（资金）")));
    EXPECT_TRUE(labels.contains(QStringLiteral("应用行业：制造业")));

    Document national = Document::open(blankTemplate(QStringLiteral("templete/tempqolva/DJ_QGKJCGQKB1.dotx")));
    // Both national forms are checked from row 9 to their last row, and columns 1 and 2 must be
    // labels.
    for (int n = 1; n <= 2; ++n) {
        Table &t = national.table(n);
        EXPECT_TRUE(isLabel(t.cell(1, 1).text()));
        for (int r = 9; r <= t.rowCount(); ++r) {
            EXPECT_TRUE(isLabel(t.cell(r, 1).text())) << "form " << n << " row " << r;
            EXPECT_TRUE(isLabel(t.cell(r, 2).text())) << "form " << n << " row " << r;
            // The row coded CHY14 must not be labelled with 应用技术.
            if (t.cell(r, 2).text() == QStringLiteral("CHY14")) {
                EXPECT_FALSE(t.cell(r, 1).text().contains(QStringLiteral("应用技术")));
            }
        }
    }
}

// The private profile makes Writer save a document in its own format (the
// working copy's Office Open XML) without the keep-format question, with its
// interface in Chinese; a profile left by an earlier run gains the settings
// and keeps its own.
TEST(WordProcessorSession, ProfileSavesOfficeOpenXmlWithoutAsking)
{
    // The profile name includes this process's pid, so no other test process shares it.
    const QString key = QStringLiteral("profile-test-%1").arg(QCoreApplication::applicationPid());
    // Returns the path of the profile's settings file, which read opens again on every call.
    const QString xcu = qolva::doc::testing::prepareOfficeProfile(key);
    const QString keepFormat = QStringLiteral(
        R"(<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="WarnAlienFormat" oor:op="fuse"><value>false</value></prop></item>)");
    const auto read = [&xcu] {
        QFile f(xcu);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_TRUE(read().contains(keepFormat));
    EXPECT_TRUE(read().contains(QStringLiteral("<value>MS Word 2007 XML</value>")));
    // The interface speaks Chinese.
    EXPECT_TRUE(read().contains(QStringLiteral(
        R"(<item oor:path="/org.openoffice.Office.Linguistic/General"><prop oor:name="UILocale" oor:op="fuse"><value>zh-CN</value></prop></item>)")));

    {
        QFile f(xcu);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The settings file is replaced by one holding a single other setting. The next
        // preparation must add the save setting once, keep the other setting, and leave the XML
        // closed.
        f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseSystemFileDialog" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)");
    }
    qolva::doc::testing::prepareOfficeProfile(key);
    const QString updated = read();
    EXPECT_TRUE(updated.contains(keepFormat));
    EXPECT_TRUE(updated.contains(QStringLiteral("UseSystemFileDialog")));
    EXPECT_EQ(updated.count(QStringLiteral("WarnAlienFormat")), 1);
    EXPECT_TRUE(updated.trimmed().endsWith(QStringLiteral("</oor:items>")));
    // Removes the folder one level above the settings file's folder, which is where this profile
    // was made.
    QDir(QFileInfo(xcu).absolutePath() + QStringLiteral("/..")).removeRecursively();

    // The installed LibreOffice knows the setting under this path.
    QFile schema(QStringLiteral("/usr/lib/libreoffice/share/registry/main.xcd"));
    if (!schema.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "LibreOffice is not installed";
    const QByteArray s = schema.readAll();
    const qsizetype prop = s.indexOf(R"(<prop oor:name="WarnAlienFormat")");
    ASSERT_GE(prop, 0);
    EXPECT_GT(prop, s.lastIndexOf(R"(<group oor:name="Document">)", prop));
    EXPECT_GT(s.lastIndexOf(R"(<group oor:name="Document">)", prop), s.lastIndexOf(R"(<group oor:name="Save">)", prop));
    EXPECT_GT(s.lastIndexOf(R"(<group oor:name="Save">)", prop),
              s.lastIndexOf(R"(oor:package="org.openoffice.Office" oor:name="Common")", prop));
    // The same backward search places UILocale inside General within the Linguistic component.
    const qsizetype locale = s.indexOf(R"(<prop oor:name="UILocale")");
    ASSERT_GE(locale, 0);
    EXPECT_GT(locale, s.lastIndexOf(R"(<group oor:name="General">)", locale));
    EXPECT_GT(s.lastIndexOf(R"(<group oor:name="General">)", locale),
              s.lastIndexOf(R"(oor:package="org.openoffice.Office" oor:name="Linguistic")", locale));
    // The language pack that scripts/deps.sh installs brings that interface.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/share/registry/Langpack-zh-CN.xcd")));
}


// A profile keeps no record of the documents LibreOffice showed with it: it
// starts without a list of recent documents or pictures of them, and what an
// earlier build's LibreOffice left there (the list with a picture of each
// page one, in this version's layout and an earlier one's, the documents to
// recover, the backup copies of the settings) goes when the profile is next
// made ready, while no LibreOffice of it runs; the user's other settings stay
// as they were. A LibreOffice of the profile that runs would write back what
// it holds: while one runs the profile is left alone.
TEST(WordProcessorSession, ProfileKeepsNoRecordOfShownDocuments)
{
    // A profile of its own for this test, removed by Cleanup even when an ASSERT returns early.
    const QString key = QStringLiteral("records-test-%1").arg(QCoreApplication::applicationPid());
    const QString xcu = qolva::doc::testing::prepareOfficeProfile(key);
    ASSERT_FALSE(xcu.isEmpty());
    // user is the folder holding the settings file. Cleanup removes the folder above it, the same
    // one the argument below names.
    const QString user = QFileInfo(xcu).absolutePath();
    struct Cleanup {
        QString dir;
        ~Cleanup() { QDir(dir).removeRecursively(); }
    } cleanup{QFileInfo(user).absolutePath()};
    const auto read = [&xcu] {
        QFile f(xcu);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // A freshly prepared profile already limits the pick list to 0 and turns off thumbnails.
    EXPECT_TRUE(read().contains(
        R"(<item oor:path="/org.openoffice.Office.Common/History"><prop oor:name="PickListSize" oor:op="fuse"><value>0</value></prop></item>)"));
    EXPECT_TRUE(read().contains(
        R"(<item oor:path="/org.openoffice.Office.Common/History"><prop oor:name="RecentDocsThumbnail" oor:op="fuse"><value>false</value></prop></item>)"));

    // The title in plain and percent-encoded form; neither may remain once the profile is
    // prepared.
    const QByteArray secret = QStringLiteral("秘密项目成果登记表").toUtf8();
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromUtf8(secret));
    const QByteArray picture = "iVBORw0KGgoAAAANSUhEUgAAAgAAAAFqCAIAAADjnXUM";
    const QByteArray userSetting =
        R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseSystemFileDialog" oor:op="fuse"><value>false</value></prop></item>)";
    const QByteArray userSize =
        R"(<item oor:path="/org.openoffice.Office.Common/History"><prop oor:name="Size" oor:op="fuse"><value>50</value></prop></item>)";
    // A settings file that mixes pick lists, their history lists, a recovery list and picture data
    // with two user settings that must survive. One of these, Size, sits in the same History group
    // that the pick list uses.
    const QByteArray left = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/ItemList\"><node oor:name=\"file:///tmp/" + encoded + ".docx\" oor:op=\"replace\"><prop oor:name=\"Title\" oor:op=\"fuse\"><value>" + secret + "</value></prop><prop oor:name=\"Thumbnail\" oor:op=\"fuse\"><value>" + picture + "</value></prop></node></item>\n"
        + userSetting + "\n"
        "<item oor:path=\"/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/OrderList\"><node oor:name=\"0\" oor:op=\"replace\"><prop oor:name=\"HistoryItemRef\" oor:op=\"fuse\"><value>file:///tmp/" + encoded + ".docx</value></prop></node></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Common/History/PickList\"><node oor:name=\"p0\" oor:op=\"replace\"><prop oor:name=\"URL\" oor:op=\"fuse\"><value>file:///tmp/" + encoded + ".docx</value></prop><prop oor:name=\"Thumbnail\" oor:op=\"fuse\"><value>" + picture + "</value></prop></node></item>\n"
        + userSize + "\n"
        "<item oor:path=\"/org.openoffice.Office.Recovery/RecoveryList\"><node oor:name=\"recovery_item_1\" oor:op=\"replace\"><prop oor:name=\"Title\" oor:op=\"fuse\"><value>" + secret + "</value></prop></node></item>\n"
        "</oor:items>\n";
    // Writes the mixed file and a pack backup holding the title, as an earlier run of the office
    // could leave them.
    const auto leave = [&] {
        QFile f(xcu);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(left);
        f.close();
        ASSERT_TRUE(QDir().mkpath(user + QStringLiteral("/pack")));
        QFile pack(user + QStringLiteral("/pack/registrymodifications.pack"));
        ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
        pack.write("PACK" + secret);
    };
    leave();

    // A LibreOffice of the profile runs: nothing is touched.
    {
        // The fake process names the profile folder through the same option the lock test used.
        const QString argument =
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(QFileInfo(user).absolutePath()).toString(QUrl::FullyEncoded);
        QProcess running;
        // cat reads standard input and so keeps the process alive until the write channel is
        // closed. "sh" fills $0, and the profile argument becomes $1.
        running.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat >/dev/null"), QStringLiteral("sh"), argument});
        ASSERT_TRUE(running.waitForStarted());
        qolva::doc::testing::prepareOfficeProfile(key);
        // While a process of the profile runs, the file must be left byte for byte and the pack
        // kept.
        EXPECT_EQ(read(), left);
        EXPECT_TRUE(QFileInfo::exists(user + QStringLiteral("/pack/registrymodifications.pack")));
        running.closeWriteChannel();
        // Closing standard input ends cat, so the process finishes before the profile is prepared
        // again.
        EXPECT_TRUE(running.waitForFinished(60000));
    }

    // None runs: the records go, the rest stays.
    qolva::doc::testing::prepareOfficeProfile(key);
    const QByteArray tidied = read();
    // Every record marker must be gone: the title, its encoded URL, the picture data, and the
    // Histories and RecoveryList paths.
    for (const QByteArray &gone : {secret, encoded, picture, QByteArray("Histories"), QByteArray("RecoveryList")})
        EXPECT_FALSE(tidied.contains(gone)) << gone.constData();
    // Matching with the newline shows each kept setting is still a whole line of its own.
    EXPECT_TRUE(tidied.contains(userSetting + '\n'));
    EXPECT_TRUE(tidied.contains(userSize + '\n'));
    EXPECT_TRUE(tidied.contains("PickListSize"));
    EXPECT_TRUE(tidied.trimmed().endsWith("</oor:items>"));
    EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/pack")));
    // Made ready again, the file stays as it is.
    qolva::doc::testing::prepareOfficeProfile(key);
    // A second preparation of the tidied profile must change nothing.
    EXPECT_EQ(read(), tidied);
    // A link in place of the backup folder goes nowhere it points.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile(elsewhere.filePath(QStringLiteral("keep"))).open(QIODevice::WriteOnly));
    // The pack folder is replaced by a symbolic link to another folder. Removing the pack must not
    // delete what the link points to, so keep must still exist.
    ASSERT_TRUE(QFile::link(elsewhere.path(), user + QStringLiteral("/pack")));
    qolva::doc::testing::prepareOfficeProfile(key);
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("keep"))));

    // The installed LibreOffice knows both settings in its history group.
    QFile schema(QStringLiteral("/usr/lib/libreoffice/share/registry/main.xcd"));
    if (!schema.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "LibreOffice is not installed";
    const QByteArray s = schema.readAll();
    // Each history property must come after the nearest History group, which must come after the
    // Common component, again by order only.
    for (const char *name : {R"(<prop oor:name="PickListSize")", R"(<prop oor:name="RecentDocsThumbnail")"}) {
        const qsizetype prop = s.indexOf(name);
        ASSERT_GE(prop, 0) << name;
        EXPECT_GT(s.lastIndexOf(R"(<group oor:name="History">)", prop),
                  s.lastIndexOf(R"(oor:package="org.openoffice.Office" oor:name="Common")", prop));
    }
}

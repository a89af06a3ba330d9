// The summary document's bytes in and out of XMJJ, and its preparation for
// the printed registration form.
#include <gtest/gtest.h>

#include "support/fakewordprocessor.h"
#include "support/testsupport.h"
#include "../doc/docfixtures.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/services.h"
#include "project_form/summary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>

using namespace qolva;
using namespace qolva::project_form;

namespace {

// Turns UTF-8 literals into QString, for the Chinese keys and messages below.
QString S(const char *s) { return QString::fromUtf8(s); }

// Seeded, so each size gives the same pseudo-random bytes on every run; only the low byte of each
// draw is kept.
QByteArray bytes(int size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (char &c : b)
        c = char(g.generate() & 0xff);
    return b;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper ends only this helper on failure, and the caller's test goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file reads as empty bytes, which no test expects as content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stored documents of a key, in row order.
QList<QByteArray> storedRows(const QString &dbPath, const QString &name, const QString &unit)
{
    // Read-only, so checking the stored rows cannot alter them.
    db::Connection c(dbPath, db::OpenFlags::ReadOnly);
    QSqlQuery q = c.exec(QStringLiteral("SELECT JS_SM FROM XMJJ WHERE MC_XMZ=? AND MC_DW=? ORDER BY rowid"),
                         {name, unit});
    QList<QByteArray> out;
    while (q.next())
        out << q.value(0).toByteArray();
    return out;
}

class Summary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::clearMessages();
        // The globals are shared by every test: the current-year tag, a cleared busy flag, and the
        // fake word processor in place of a real one; TearDown removes the fake.
        gEditYear = QStringLiteral("当年");
        gSummaryBusy = false;
        doc::testing::setWordProcessor(&fake);
    }
    void TearDown() override { doc::testing::setWordProcessor(nullptr); }

    QString file(const QString &name) const { return folder.root() + QLatin1Char('/') + name; }

    test::ProgramFolder folder;
    doc::testing::FakeWordProcessor fake;
};

TEST_F(Summary, DocumentsComeBackByteForByte)
{
    // Several sizes down to a single byte, each with its own content.
    for (int size : {5000, 4096, 2048, 1}) {
        SCOPED_TRACE(size);
        const QByteArray doc = bytes(size, quint32(size));
        writeFile(file(QStringLiteral("in.docx")), doc);
        ASSERT_TRUE(StoreSummaryFile(S("项目"), S("单位"), file(QStringLiteral("in.docx"))));
        ASSERT_TRUE(LoadSummaryFile(S("项目"), S("单位"), file(QStringLiteral("out.docx"))));
        // The loaded file must equal what was stored, byte for byte.
        EXPECT_EQ(readFile(file(QStringLiteral("out.docx"))), doc);
        // storing again replaces the row
        EXPECT_EQ(storedRows(currentYearDbPath(), S("项目"), S("单位")).size(), 1);
    }
}

TEST_F(Summary, LoadingReplacesALargerFileWhole)
{
    const QByteArray doc = bytes(1000, 7);
    writeFile(file(QStringLiteral("in.docx")), doc);
    StoreSummaryFile(S("项目"), S("单位"), file(QStringLiteral("in.docx")));
    writeFile(file(QStringLiteral("work.docx")), bytes(30000, 8));
    ASSERT_TRUE(LoadSummaryFile(S("项目"), S("单位"), file(QStringLiteral("work.docx"))));
    // Loading truncates the target: a 30000-byte file becomes the 1000 stored bytes.
    EXPECT_EQ(QFileInfo(file(QStringLiteral("work.docx"))).size(), 1000);
    EXPECT_EQ(readFile(file(QStringLiteral("work.docx"))), doc);
}

TEST_F(Summary, KeyIsStoredTrimmedAndFoundAsTyped)
{
    writeFile(file(QStringLiteral("a.docx")), "first");
    writeFile(file(QStringLiteral("b.docx")), "second");
    // The padded key is stored trimmed, so the second store under the trimmed key replaces the
    // first row.
    StoreSummaryFile(S("  O'Brien 项目 "), S(" 单位 "), file(QStringLiteral("a.docx")));
    StoreSummaryFile(S("O'Brien 项目"), S("单位"), file(QStringLiteral("b.docx")));

    EXPECT_EQ(storedRows(currentYearDbPath(), S("O'Brien 项目"), S("单位")), QList<QByteArray>{"second"});
    EXPECT_EQ(test::countRows(currentYearDbPath(), QStringLiteral("SELECT * FROM XMJJ")), 1);
    EXPECT_EQ(test::countRows(currentYearDbPath(), QStringLiteral("SELECT * FROM XMJJ WHERE DJ_RQ=?"), {S("当年")}), 1);
    // Lookups trim the key as well, so padded text finds the stored row.
    EXPECT_TRUE(hasStoredSummary(S(" O'Brien 项目  "), S("单位 ")));
    EXPECT_TRUE(LoadSummaryFile(S(" O'Brien 项目"), S(" 单位"), file(QStringLiteral("out.docx"))));
    EXPECT_EQ(readFile(file(QStringLiteral("out.docx"))), "second");
}

TEST_F(Summary, EmptyOrUnreadableFileKeepsTheStoredSummary)
{
    writeFile(file(QStringLiteral("good.docx")), "stored");
    StoreSummaryFile(S("项目"), S("单位"), file(QStringLiteral("good.docx")));
    writeFile(file(QStringLiteral("empty.docx")), {});
    // Each path fails with a DbError whose message names the reason and the native path and ends
    // by saying the stored summary is unchanged; the stored row must still be "stored" after each.
    const struct {
        QString path;
        QString why;
    } cases[] = {
        {file(QStringLiteral("empty.docx")), S("项目简介文档“%1”是空文件，未保存。")},
        {file(QStringLiteral("missing.docx")), S("无法读取项目简介文档“%1”：找不到该文件或文件夹。")},
        // A path through a regular file fails for root too.
        {file(QStringLiteral("good.docx/x.docx")), S("无法读取项目简介文档“%1”：路径中有一部分不是文件夹。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            StoreSummaryFile(S("项目"), S("单位"), c.path);
            ADD_FAILURE() << "stored";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.message(), c.why.arg(QDir::toNativeSeparators(c.path)) + S("项目原有的项目简介保持不变。"));
        }
        EXPECT_EQ(storedRows(currentYearDbPath(), S("项目"), S("单位")), QList<QByteArray>{"stored"});
    }
}

TEST_F(Summary, WithoutAStoredSummaryTheFileIsLeftAlone)
{
    // Covers both a project with no document and a key with no row: loading returns false and
    // leaves the file's contents as they were.
    test::insertProject(currentYearDbPath(), S("无简介"), S("单位"));  // a row without a document
    writeFile(file(QStringLiteral("work.docx")), "blank");
    for (const QString &name : {S("无简介"), S("没有此项目")}) {
        EXPECT_FALSE(LoadSummaryFile(name, S("单位"), file(QStringLiteral("work.docx"))));
        EXPECT_EQ(readFile(file(QStringLiteral("work.docx"))), "blank");
    }
}

TEST_F(Summary, HistoryDatabaseKeysTheSummaryByYear)
{
    const QString history = historyDbPath();
    {
        db::Connection c(history);
        for (const char *year : {"2018", "2019"})
            c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ,MC_DW,DJ_RQ,JS_SM) VALUES (?,?,?,?)"),
                   {S("项目"), S("单位"), QString::fromLatin1(year), QByteArray("doc-") + year});
    }
    // gConnString chooses the database and gEditYear the year row within it.
    gConnString = history;
    gEditYear = QStringLiteral("2019");
    ASSERT_TRUE(LoadSummaryFile(S("项目"), S("单位"), file(QStringLiteral("out.docx"))));
    EXPECT_EQ(readFile(file(QStringLiteral("out.docx"))), "doc-2019");

    writeFile(file(QStringLiteral("new.docx")), "new-2019");
    StoreSummaryFile(S("项目"), S("单位"), file(QStringLiteral("new.docx")));
    // Storing replaces only the 2019 row; the 2018 row is kept.
    EXPECT_EQ(storedRows(history, S("项目"), S("单位")), (QList<QByteArray>{"doc-2018", "new-2019"}));
    // Restores the global so the tests that follow use the current-year database.
    gConnString = currentYearDbPath();
}

TEST_F(Summary, BlankSummaryIsADocument)
{
    const QByteArray blank = blankSummaryDocument();
    writeFile(file(QStringLiteral("blank.docx")), blank);
    // The blank summary opens as a document, not as a template.
    EXPECT_FALSE(doc::Document::open(file(QStringLiteral("blank.docx"))).isTemplate());
}

// A summary stored with a template's type (the bytes of sample.dotx, as an
// earlier first save stored them) is typed as a document when it is read.
TEST_F(Summary, StoredTemplateIsReadAsADocument)
{
    // The template's bytes are stored unchanged, and loading must still write a file typed as a
    // document.
    QFile t(summaryTemplatePath());
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    writeFile(file(QStringLiteral("stored.dotx")), t.readAll());
    StoreSummaryFile(S("项目"), S("单位"), file(QStringLiteral("stored.dotx")));
    ASSERT_TRUE(LoadSummaryFile(S("项目"), S("单位"), file(QStringLiteral("read.docx"))));
    EXPECT_FALSE(doc::Document::open(file(QStringLiteral("read.docx"))).isTemplate());
}

// ---- printing ----

// A form whose second table has the summary cell (2,1), and a summary with its heading.
void writeForm(const QString &path)
{
    // The second table holds a heading cell at (1,1) and the summary cell at (2,1) with old
    // content to be replaced.
    test::writeDocx(path, "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>表一</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
                          "<w:p/>"
                          "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>项目简介</w:t></w:r></w:p></w:tc></w:tr>"
                          "<w:tr><w:tc><w:p><w:r><w:t>旧内容</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
}
void writeSummary(const QString &path, const char *body)
{
    // A heading paragraph followed by the body, so tests can check that printing drops the
    // heading.
    test::writeDocx(path, QByteArray("<w:p><w:r><w:t>二、项目简介</w:t></w:r></w:p><w:p><w:r><w:t>") + body +
                              "</w:t></w:r></w:p>");
}

TEST_F(Summary, PrintShowsTheStoredSummaryWithoutItsHeading)
{
    writeSummary(file(QStringLiteral("s.docx")), "存储的简介");
    StoreSummaryFile(S("项目"), S("单位"), file(QStringLiteral("s.docx")));
    // A print copy left from before must be overwritten, not refused.
    writeFile(summaryPrintCopyPath(), "left over");

    // The padded key is trimmed to find the stored summary; gSummaryBusy ends cleared and
    // gPrintDocPath names the print copy.
    ASSERT_TRUE(PrepareSummaryForPrint(S(" 项目"), S("单位 ")));
    EXPECT_FALSE(gSummaryBusy);
    EXPECT_EQ(gPrintDocPath, summaryPrintCopyPath());

    writeForm(file(QStringLiteral("form.docx")));
    doc::Document form = doc::Document::open(file(QStringLiteral("form.docx")));
    InsertSummaryIntoForm(form);
    // Only the body reaches the summary cell, and the form's own heading cell is untouched.
    EXPECT_EQ(form.table(2).cell(2, 1).text(), S("存储的简介"));
    EXPECT_EQ(form.table(2).cell(1, 1).text(), S("项目简介"));
    EXPECT_TRUE(ui::testing::messages().isEmpty());
}

// The form's summary cell when the project is printed.
QString printedSummary(const QString &formPath, const QString &name, const QString &unit, const QWidget *from)
{
    // "<refused>" cannot be a cell text, so a refusal shows up in the comparison.
    if (!PrepareSummaryForPrint(name, unit, from))
        return QStringLiteral("<refused>");
    doc::Document form = doc::Document::open(formPath);
    InsertSummaryIntoForm(form);
    return form.table(2).cell(2, 1).text();
}

// The working copy is the summary of the project open in the window that
// made it, and of no other: every other project prints its stored summary.
TEST_F(Summary, PrintTakesTheWorkingCopyOnlyForTheProjectOfItsWindow)
{
    writeSummary(file(QStringLiteral("a.docx")), "甲的简介");
    StoreSummaryFile(S("甲"), S("单位"), file(QStringLiteral("a.docx")));
    writeSummary(file(QStringLiteral("b.docx")), "乙的简介");
    StoreSummaryFile(S("乙"), S("单位"), file(QStringLiteral("b.docx")));
    const QString form = file(QStringLiteral("form.docx"));
    writeForm(form);

    // Only windowOfA has a stored key and a working copy; otherWindow opens none.
    ProjectWindow windowOfA(ProjectWindow::Kind::Edit);
    windowOfA.setStoredKey(S("甲"), S("单位"));
    ProjectWindow otherWindow(ProjectWindow::Kind::Entry);
    EditStoredSummary(&windowOfA, S("甲"), S("单位"));
    ASSERT_TRUE(QFile::exists(summaryWorkingCopyPath()));
    // edited, saved and closed in the word processor; the window stays open
    writeSummary(summaryWorkingCopyPath(), "甲正在编辑的简介");
    // The fake reports the working copy as closed, so printing is not refused as busy.
    fake.setOpen(summaryWorkingCopyPath(), false);

    struct Case {
        const char *what;
        QString name;
        const QWidget *from;
        QString shown;
    };
    // The working copy is used only for 甲, matched after trimming, and only from its own window or
    // the main window; any other window or project prints the stored summary.
    const Case cases[] = {
        {"B from the main window", S("乙"), nullptr, S("乙的简介")},
        {"B from another window", S("乙"), &otherWindow, S("乙的简介")},
        {"A from its window", S("甲"), &windowOfA, S("甲正在编辑的简介")},
        {"A from the main window", S(" 甲 "), nullptr, S("甲正在编辑的简介")},
        {"A from another window", S("甲"), &otherWindow, S("甲的简介")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printedSummary(form, c.name, S("单位"), c.from), c.shown) << c.what;
    EXPECT_TRUE(QFile::exists(summaryWorkingCopyPath()));

    // a project without a summary shows the blank one
    ASSERT_TRUE(PrepareSummaryForPrint(S("丙"), S("单位")));
    EXPECT_FALSE(doc::Document::open(summaryPrintCopyPath()).isTemplate());
    EXPECT_EQ(doc::Document::open(summaryPrintCopyPath()).text(), doc::Document::open(summaryTemplatePath()).text());

    // A working copy left without its session (a crash) is nobody's summary.
    DiscardSummaryOnUnload();
    writeSummary(summaryWorkingCopyPath(), "遗留的简介");
    EXPECT_EQ(printedSummary(form, S("甲"), S("单位"), nullptr), S("甲的简介"));
    EXPECT_EQ(printedSummary(form, S("甲"), S("单位"), &windowOfA), S("甲的简介"));
    EXPECT_TRUE(ui::testing::messages().isEmpty());
}

TEST_F(Summary, PrintIsRefusedWhileTheSummaryIsOpen)
{
    writeSummary(summaryWorkingCopyPath(), "正在编辑的简介");
    writeFile(summaryPrintCopyPath(), "left over");
    fake.setOpen(summaryWorkingCopyPath(), true);

    // An open working copy refuses the print, keeps gSummaryBusy set, removes the print copy and
    // makes no word-processor calls.
    EXPECT_FALSE(PrepareSummaryForPrint(S("项目"), S("单位")));
    EXPECT_TRUE(gSummaryBusy);
    ASSERT_EQ(ui::testing::messages().size(), 1);
    EXPECT_EQ(ui::testing::messages().at(0).text, S("当前项目简介的正在编辑状态，请先保存并关闭项目简介的WORD文档！"));
    EXPECT_EQ(ui::testing::messages().at(0).title, S("信息提示"));
    EXPECT_FALSE(QFile::exists(summaryPrintCopyPath()));
    EXPECT_TRUE(fake.calls.isEmpty());
}

// The print copy under a lock: another person's (a shared program folder)
// refuses the print with one message naming them, the copy byte for byte;
// the user's own lock of a word processor that has ended holds nothing.
TEST_F(Summary, PrintCopyUnderALock)
{
    writeSummary(file(QStringLiteral("s.docx")), "存储的简介");
    StoreSummaryFile(S("项目"), S("单位"), file(QStringLiteral("s.docx")));
    const QString print = summaryPrintCopyPath();
    for (const bool others : {true, false}) {
        SCOPED_TRACE(others ? "another person's lock" : "the user's ended lock");
        ui::testing::clearMessages();
        // gSummaryBusy starts set so the check below shows it is cleared in both cases.
        gSummaryBusy = true;
        writeFile(print, "another person's print copy");
        ASSERT_TRUE(others ? test::writeLockOfAnotherPerson(print) : test::writeOwnEndedLock(print));

        // Another person's lock refuses with one message naming them and leaves the copy byte for
        // byte; the user's ended lock lets the print copy be rewritten from the stored summary.
        EXPECT_EQ(PrepareSummaryForPrint(S("项目"), S("单位")), !others);
        EXPECT_FALSE(gSummaryBusy);
        if (others) {
            ASSERT_EQ(ui::testing::messages().size(), 1);
            EXPECT_EQ(ui::testing::messages().at(0).text, doc::heldByOtherText(print));
            EXPECT_TRUE(ui::testing::messages().at(0).text.contains(test::kAnotherPerson));
            EXPECT_EQ(readFile(print), "another person's print copy");
        } else {
            EXPECT_TRUE(ui::testing::messages().isEmpty());
            EXPECT_EQ(doc::Document::open(print).text(), doc::Document::open(file(QStringLiteral("s.docx"))).text());
        }
        EXPECT_TRUE(fake.calls.isEmpty());
    }
}

} // namespace

// The summary button of the project windows and the summary's fate when a
// window closes, with a word processor that starts nothing.
#include <QtTest>

#include "app/datafiles.h"
#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "project_form/services.h"
#include "project_form/summary.h"
#include "support/fakewordprocessor.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <optional>

using namespace qolva;
using namespace qolva::project_form;
namespace msg = qolva::ui::testing;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

const QString kQuestion = S("项目简介为编辑状态，是否保存？");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// The stored document of a project; empty when it has none.
QByteArray stored(const QString &name, const QString &unit)
{
    db::Connection c(currentYearDbPath(), db::OpenFlags::ReadOnly);
    return c.scalar(QStringLiteral("SELECT JS_SM FROM XMJJ WHERE MC_XMZ=? AND MC_DW=?"), {name, unit}).toByteArray();
}

void storeDocument(const QString &name, const QString &unit, const QByteArray &document)
{
    db::Connection c(currentYearDbPath());
    c.exec(QStringLiteral("DELETE FROM XMJJ WHERE MC_XMZ=? AND MC_DW=?"), {name, unit});
    c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ,MC_DW,DJ_RQ,JS_SM) VALUES (?,?,?,?)"),
           {name, unit, S("当年"), document});
}

// No word processor can be started while it lives: PATH is empty.
struct NoWordProcessorOnPath {
    NoWordProcessorOnPath() { qputenv("PATH", ""); }
    ~NoWordProcessorOnPath() { qputenv("PATH", m_path); }
    NoWordProcessorOnPath(const NoWordProcessorOnPath &) = delete;
    NoWordProcessorOnPath &operator=(const NoWordProcessorOnPath &) = delete;
    const QByteArray m_path = qgetenv("PATH");
};

QStringList texts()
{
    QStringList out;
    for (const auto &m : msg::messages())
        out << m.text;
    return out;
}

} // namespace

class TestSummary : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> pf;
    std::unique_ptr<doc::testing::FakeWordProcessor> fake;

    // A project window with its name and unit typed and taken as unchanged.
    ProjectWindow *window(bool entry, const QString &name = S("项目"), const QString &unit = S("单位"))
    {
        gSelName = name;
        gSelUnit = unit;
        ProjectWindow *w = entry ? frm_tj() : frm_xg();
        w->Text3->setText(name);
        w->Text4->setText(unit);
        w->TakeSnapshot();
        w->show();
        return w;
    }

    void closeWindow(ProjectWindow *w)
    {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString copy() const { return summaryWorkingCopyPath(); }

private slots:
    void init()
    {
        pf = std::make_unique<test::ProgramFolder>();
        fake = std::make_unique<doc::testing::FakeWordProcessor>();
        doc::testing::setWordProcessor(fake.get());
        gSkipWordNotice = true;
        gSummaryEdited = false;
        gEditMode = QStringLiteral("0");
        gEditYear = QStringLiteral("当年");
        msg::clearMessages();
    }

    void cleanup()
    {
        ui::testing::setNextAnswer(ui::Answer::No);
        closeProjectWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        doc::testing::setWordProcessor(nullptr);
        fake.reset();
        pf.reset();
    }

    void newSummaryOpensOnceFromTheBlankDocument()
    {
        ProjectWindow *w = window(true);
        w->dj_bjxmjj->click();
        QVERIFY(gSummaryEdited);
        QCOMPARE(fake->calls.size(), 1);
        QCOMPARE(fake->calls.at(0).kind, QStringLiteral("edit"));
        QCOMPARE(fake->calls.at(0).path, copy());
        // made from the template, typed as a document
        QVERIFY(!doc::Document::open(copy()).isTemplate());

        // pressed again while the word processor shows it: nothing happens
        w->dj_bjxmjj->click();
        QCOMPARE(fake->calls.size(), 1);
        QVERIFY(msg::messages().isEmpty());
    }

    void lockFileMeansOpenAndStartsNoProcess()
    {
        // The real session, on a machine where starting it would fail loudly.
        doc::testing::setWordProcessor(nullptr);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "");
        writeFile(copy(), "someone else's summary");
        writeFile(doc::lockFilePath(copy()), "lock");

        window(true)->dj_bjxmjj->click();
        qputenv("PATH", path);
        QCOMPARE(texts(), QStringList{S("上一个项目简介文档仍在文字处理程序中打开，请先将其关闭，再编辑项目简介。")});
        QCOMPARE(readFile(copy()), QByteArray("someone else's summary"));
        // nothing was opened, so a save must not store that document
        QVERIFY(!gSummaryEdited);
    }

    void missingWordProcessorIsReported()
    {
        fake->setMissing(true);
        window(true)->dj_bjxmjj->click();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, doc::wordProcessorMissingText());
        QCOMPARE(msg::messages().at(0).icon, ui::Icon::Critical);
        QVERIFY(QFile::exists(copy()));
    }

    void editWindowEditsTheStoredSummaryAndItsCloseStoresIt()
    {
        test::insertProject(currentYearDbPath(), S("O'项目"), S("单位"));
        storeDocument(S("O'项目"), S("单位"), "stored summary");
        ProjectWindow *w = window(false, S(" O'项目"), S("单位 "));
        w->dj_bjxmjj->click();
        QCOMPARE(readFile(copy()), QByteArray("stored summary"));
        QCOMPARE(gDocPath, copy());

        // the user saves and closes it in the word processor
        writeFile(copy(), "edited summary");
        fake->setOpen(copy(), false);
        closeWindow(w);

        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(stored(S("O'项目"), S("单位")), QByteArray("edited summary"));
        QVERIFY(!QFile::exists(copy()));
        QVERIFY(!gSummaryEdited);
    }

    void closeThatCannotStoreTheSummaryKeepsTheWindowOpen()
    {
        test::insertProject(currentYearDbPath(), S("项目"), S("单位"));
        storeDocument(S("项目"), S("单位"), "stored summary");
        ProjectWindow *w = window(false);
        w->dj_bjxmjj->click();
        writeFile(copy(), {}); // a working copy that cannot be stored
        fake->setOpen(copy(), false);
        msg::clearMessages();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(editWindowOpen());
        QVERIFY(w->isVisible());
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).icon, ui::Icon::Critical);
        QVERIFY(gSummaryEdited);
        QVERIFY(QFile::exists(copy()));
        QCOMPARE(stored(S("项目"), S("单位")), QByteArray("stored summary"));

        // once it can be stored, the close goes through
        writeFile(copy(), "edited summary");
        closeWindow(w);
        QVERIFY(!editWindowOpen());
        QCOMPARE(stored(S("项目"), S("单位")), QByteArray("edited summary"));
    }

    void storedTemplateBytesOpenAsADocument()
    {
        storeDocument(S("项目"), S("单位"), readFile(summaryTemplatePath()));
        window(false)->dj_bjxmjj->click();
        QVERIFY(!doc::Document::open(copy()).isTemplate());
        QCOMPARE(fake->calls.size(), 1);
    }

    void viewOfAnEarlierYearShowsThatYearsSummaryAndStoresNothing()
    {
        const QString history = historyDbPath();
        {
            db::Connection c(history);
            for (const char *year : {"2018", "2019"})
                c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ,MC_DW,DJ_RQ,JS_SM) VALUES (?,?,?,?)"),
                       {S("项目"), S("单位"), QString::fromLatin1(year), QByteArray("summary of ") + year});
        }
        gConnString = history;
        gEditYear = QStringLiteral("2019");
        ProjectWindow *w = window(false);
        w->dj_bjxmjj->click();
        QCOMPARE(readFile(copy()), QByteArray("summary of 2019"));

        writeFile(copy(), "edited in the view");
        fake->setOpen(copy(), false);
        closeWindow(w);
        gConnString = currentYearDbPath();

        db::Connection c(history, db::OpenFlags::ReadOnly);
        QCOMPARE(c.scalar(QStringLiteral("SELECT JS_SM FROM XMJJ WHERE DJ_RQ='2019'")).toByteArray(),
                 QByteArray("summary of 2019"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM XMJJ")).toInt(), 2);
        QVERIFY(!QFile::exists(copy()));
    }

    void closeWhileOpenAsksWhetherToSave_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("yes stores what was saved") << true << QByteArray("saved in the word processor");
        QTest::newRow("no keeps the stored summary") << false << QByteArray("stored summary");
    }

    void closeWhileOpenAsksWhetherToSave()
    {
        QFETCH(bool, yes);
        QFETCH(QByteArray, expected);
        test::insertProject(currentYearDbPath(), S("项目"), S("单位"));
        storeDocument(S("项目"), S("单位"), "stored summary");
        ProjectWindow *w = window(false);
        w->dj_bjxmjj->click();
        writeFile(copy(), "saved in the word processor");

        ui::testing::setNextAnswer(yes ? ui::Answer::Yes : ui::Answer::No);
        closeWindow(w);

        QVERIFY(!msg::messages().isEmpty());
        const auto &q = msg::messages().at(0);
        QCOMPARE(q.text, kQuestion);
        QCOMPARE(q.title, S("信息提示"));
        QCOMPARE(q.icon, ui::Icon::None);
        QCOMPARE(q.buttons, ui::Buttons::YesNo);
        QCOMPARE(q.defaultAnswer, ui::Answer::Yes);
        QCOMPARE(stored(S("项目"), S("单位")), expected);
        QVERIFY(!QFile::exists(copy()));
        QVERIFY(!gSummaryEdited);
        // still shown by the word processor: the user is told its later edits are not kept
        QVERIFY(texts().last().contains(S("不会保存到项目中")));
    }

    void closeWithUnsavedChangesEndsTheSessionWithoutStoring()
    {
        ProjectWindow *w = window(true);
        w->dj_bjxmjj->click();
        writeFile(copy(), "edits of the first project");
        w->Text5->setText(S("新地址"));
        closeWindow(w);

        QVERIFY(stored(S("项目"), S("单位")).isEmpty());
        QVERIFY(!QFile::exists(copy()));
        QVERIFY(!gSummaryEdited);

        // The next project does not take the document still shown for the first.
        ProjectWindow *next = window(true, S("第二个项目"), S("单位"));
        msg::clearMessages();
        next->dj_bjxmjj->click();
        QCOMPARE(fake->calls.size(), 1);
        QCOMPARE(texts(), QStringList{S("上一个项目简介文档仍在文字处理程序中打开，请先将其关闭，再编辑项目简介。")});

        // Once it is closed there, the next project starts from the blank summary.
        writeFile(copy(), "saved late by the user");
        fake->setOpen(copy(), false);
        next->dj_bjxmjj->click();
        QCOMPARE(fake->calls.size(), 2);
        QVERIFY(!doc::Document::open(copy()).isTemplate());
    }

    void reopenedWithinTheSessionKeepsTheSavedEdits()
    {
        ProjectWindow *w = window(true);
        w->dj_bjxmjj->click();
        writeFile(copy(), "edits so far");
        fake->setOpen(copy(), false);
        w->dj_bjxmjj->click();
        QCOMPARE(fake->calls.size(), 2);
        QCOMPARE(readFile(copy()), QByteArray("edits so far"));
    }

    void saveStoresTheWorkingCopyAndEndsTheSession()
    {
        test::insertProject(currentYearDbPath(), S("项目"), S("单位"));
        ProjectWindow *w = window(true);
        w->dj_bjxmjj->click();
        writeFile(copy(), "last saved state");

        // still open: the user is asked to save and close it first; what is on disk is stored
        SaveSummary(S(" 项目 "), S("单位"));
        QCOMPARE(stored(S("项目"), S("单位")), QByteArray("last saved state"));
        QCOMPARE(msg::messages().size(), 2);
        QVERIFY(msg::messages().at(0).text.contains(S("请先在文字处理程序中保存并关闭项目简介文档")));
        QVERIFY(!QFile::exists(copy()));
        QVERIFY(!gSummaryEdited);

        // an empty working copy stores nothing and the session goes on
        fake->setOpen(copy(), false);
        w->dj_bjxmjj->click();
        writeFile(copy(), {});
        fake->setOpen(copy(), false);
        msg::clearMessages();
        QVERIFY_THROWS_EXCEPTION(db::DbError, SaveSummary(S("项目"), S("单位")));
        QCOMPARE(stored(S("项目"), S("单位")), QByteArray("last saved state"));
        QVERIFY(msg::messages().isEmpty());
        QVERIFY(QFile::exists(copy()));
        QVERIFY(gSummaryEdited);
    }

    // The working copy held open by another person (a shared program folder:
    // the lock beside it is another user's or another computer's): the
    // summary button, the save, the close and the form's print each tell one
    // message that names the user and the computer, never one that speaks of
    // the user's own document; nothing is opened.
    void workingCopyOfAnotherPerson_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("session");
        QTest::newRow("summary button, no session") << S("edit") << false;
        QTest::newRow("summary button within the session") << S("edit") << true;
        QTest::newRow("save") << S("save") << true;
        QTest::newRow("close, answered Yes") << S("close") << true;
        QTest::newRow("form printed") << S("print") << false;
    }

    void workingCopyOfAnotherPerson()
    {
        QFETCH(QString, step);
        QFETCH(bool, session);
        test::insertProject(currentYearDbPath(), S("项目"), S("单位"));
        storeDocument(S("项目"), S("单位"), "stored summary");
        ProjectWindow *w = window(false);
        // Without a session of its own the program's real session looks at
        // the lock, on a machine where a start would fail loudly.
        std::optional<NoWordProcessorOnPath> noStart;
        if (session) {
            w->dj_bjxmjj->click();
        } else {
            writeFile(copy(), "another person's summary");
            doc::testing::setWordProcessor(nullptr);
            noStart.emplace();
        }
        const qsizetype opened = fake->calls.size();
        writeFile(doc::lockFilePath(copy()), "张三,zhangsan,pc-2,15.12.2026 14:13,file:///home/zhangsan/.config/libreoffice/4;");
        const QString held = doc::heldByOtherText(copy(), S("项目简介文档"));
        QVERIFY(held.contains(S("计算机“pc-2”上的用户“张三（zhangsan）”")));
        msg::clearMessages();

        QStringList expected{held};
        if (step == S("edit")) {
            w->dj_bjxmjj->click();
        } else if (step == S("save")) {
            SaveSummary(S("项目"), S("单位"));
        } else if (step == S("close")) {
            ui::testing::setNextAnswer(ui::Answer::Yes);
            closeWindow(w);
            expected.prepend(kQuestion);
        } else {
            QVERIFY(!PrepareSummaryForPrint(S("项目"), S("单位"), w));
            QVERIFY(gSummaryBusy);
        }
        QCOMPARE(texts(), expected);
        QCOMPARE(fake->calls.size(), opened);
        // Neither the end of the session nor the print removes or writes it.
        QCOMPARE(readFile(copy()), session ? QByteArray("stored summary") : QByteArray("another person's summary"));
    }

    // A project window's close removes the working copy, but not one that
    // another person holds open (a shared program folder): it stays byte for
    // byte, and they are named once, also when 退出 closes both project
    // windows. The user's own lock of a word processor that has ended holds
    // nothing: the copy goes without a word.
    void closeKeepsTheWorkingCopyOfAnotherPerson_data()
    {
        QTest::addColumn<bool>("both");   // both project windows close, as 退出 closes them
        QTest::addColumn<bool>("others"); // the lock is another person's, else the user's ended one
        QTest::newRow("a window closed") << false << true;
        QTest::newRow("both windows closed") << true << true;
        QTest::newRow("a window closed, the user's ended lock") << false << false;
        QTest::newRow("both windows closed, the user's ended lock") << true << false;
    }
    void closeKeepsTheWorkingCopyOfAnotherPerson()
    {
        QFETCH(bool, both);
        QFETCH(bool, others);
        test::insertProject(currentYearDbPath(), S("项目"), S("单位"));
        ProjectWindow *entry = window(true, S("新项目"));
        if (both)
            window(false);
        // The program's real session looks at the lock, on a machine where a
        // start would fail loudly.
        doc::testing::setWordProcessor(nullptr);
        const NoWordProcessorOnPath noStart;
        writeFile(copy(), "another person's summary");
        QVERIFY(others ? test::writeLockOfAnotherPerson(copy()) : test::writeOwnEndedLock(copy()));
        msg::clearMessages();

        if (both)
            QVERIFY(project_form::closeProjectWindows());
        else
            closeWindow(entry);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(!entryWindowOpen() && !editWindowOpen());
        if (others) {
            const QString held = doc::heldByOtherText(copy(), S("项目简介文档"));
            QVERIFY(held.contains(test::kAnotherPerson));
            QCOMPARE(texts(), QStringList{held});
            QCOMPARE(readFile(copy()), QByteArray("another person's summary"));
        } else {
            QCOMPARE(texts(), QStringList());
            QVERIFY(!QFile::exists(copy()));
        }
        QVERIFY(fake->calls.isEmpty());
    }

    // The window's save reports a summary it cannot store as a failed save,
    // and the summary still counts as edited, so its close does not discard it.
    void saveThatCannotStoreTheSummaryFails()
    {
        ProjectWindow *w = window(true, S("新项目"));
        w->dj_bjxmjj->click();
        writeFile(copy(), {});
        fake->setOpen(copy(), false);
        msg::clearMessages();
        QCOMPARE(saveEntry(*w), SaveResult::Failed);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).icon, ui::Icon::Critical);
        QVERIFY(gSummaryEdited);
        QVERIFY(QFile::exists(copy()));

        // once the copy can be read, the next save stores it
        writeFile(copy(), "written at last");
        QCOMPARE(saveEntry(*w), SaveResult::Saved);
        QCOMPARE(stored(S("新项目"), S("单位")), QByteArray("written at last"));
        QVERIFY(!gSummaryEdited);
        QVERIFY(!QFile::exists(copy()));
    }
};

QTEST_MAIN(TestSummary)
#include "test_summary.moc"

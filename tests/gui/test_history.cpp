// The history database's commands from the main window: archiving the year,
// loading and clearing a year, backup, restore and initialisation.
#include "admin/numberingwindows.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "app/schema.h"
#include "exchange/archive.h"
#include "exchange/historyyear.h"
#include "main/frm_zhu.h"
#include "main/resultlists.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qolva;
using namespace qolva::exchange;
using namespace qolva::test;
namespace msg = qolva::ui::testing;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

// Default title for expected boxes; info() and question() use it unless a test passes another
// title, such as the backup overwrite question or the restore completion message.
const QString kInfo = QStringLiteral("信息提示");
// Compared whole by expectMessages, so any change of wording or punctuation in the program's load
// error fails every case in loadRefusesUnusableFiles.
const QString kLoadError = QStringLiteral("导入数据库错误,请查看是否选中了要导入的数据库");
// The one text restoreChecksTheFileAndReplacesOnYes expects for a plain text file, the blank
// exchange database and a file whose JCSJB carries an abort trigger.
const QString kRestoreError = QStringLiteral("选中的数据库有错误，请检查！");

// One message as a test expects it. Every field is matched against a recorded message, with def
// compared to the recorded defaultAnswer.
struct Expected {
    QString text;
    QString title;
    Icon icon;
    Buttons buttons;
    Answer def;
};

// Compares the count first, so an extra or missing message fails before any text is read. It then
// compares pair by pair in order, so the list must follow the order the boxes were shown.
void expectMessages(const QList<Expected> &expected)
{
    const auto &got = msg::messages();
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].text, expected[i].text);
        QCOMPARE(got[i].title, expected[i].title);
        QCOMPARE(got[i].icon, expected[i].icon);
        QCOMPARE(got[i].buttons, expected[i].buttons);
        QCOMPARE(got[i].defaultAnswer, expected[i].def);
    }
}

// An Information box with only an OK button, OK being its default answer.
Expected info(const QString &text, const QString &title = kInfo)
{
    return {text, title, Icon::Information, Buttons::Ok, Answer::Ok};
}
// No icon, Yes and No buttons, with No as the default answer; this is how the program asks before
// it replaces or deletes data.
Expected question(const QString &text, const QString &title = kInfo)
{
    return {text, title, Icon::None, Buttons::YesNo, Answer::No};
}

// Writes a 219-byte file under the name access.mdb: 4 zero bytes, the 15-character text, then 200
// zero bytes. The load and restore tests expect the message about it to name this path;
// loadRefusesUnusableFiles also expects the word Access in it.
QString accessFile(const QString &dir)
{
    const QString f = dir + QStringLiteral("/access.mdb");
    writeFile(f, QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(200, '\0'));
    return f;
}

} // namespace

// init gives each test a fresh WindowFolder and an empty message record, and cleanup drops both.
// The helpers below drive the main window's menu actions and read results through msg and the
// fixture functions.
class TestHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFolder> folder;

    // Runs Form_Load before showing the window, so the list and the window's state come from the
    // files in the current folder; tests that use menu actions call this first.
    frm_zhu *main()
    {
        frm_zhu *w = mainWindow();
        w->Form_Load();
        w->show();
        return w;
    }
    // Looks the action up by object name, so each name passed must match a menu action's
    // objectName exactly.
    void trigger(const char *name) { mainWindow()->findChild<QAction *>(QString::fromLatin1(name))->trigger(); }
    QString root() const { return folder->root(); }
    // Picks an entry by its exact text; a missing text fails the test at the QVERIFY.
    void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        QVERIFY(i >= 0);
        box->setCurrentIndex(i);
    }
    // A file from outside holding 2018 (two projects) and 2019 (one).
    QString yearsFile(const QString &name = QStringLiteral("years.mdb"))
    {
        const QString f = root() + QLatin1Char('/') + name;
        // QFile::copy does not overwrite an existing file, so an older copy with this name is
        // removed first.
        QFile::remove(f);
        QFile::copy(historyDbPath(), f);
        // The copy is made owner-writable so that addFullProject can add rows to it, whatever
        // permissions came over with it.
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
        addFullProject(f, QStringLiteral("甲项目"), QStringLiteral("一所"), QStringLiteral("2018"), 3);
        addFullProject(f, QStringLiteral("乙项目"), QStringLiteral("二所"), QStringLiteral("2018"), 1, true);
        addFullProject(f, QStringLiteral("丙项目"), QStringLiteral("三所"), QStringLiteral("2019"));
        return f;
    }

private Q_SLOTS:
    // A new folder for each test, and a cleared record, so expectMessages sees only the boxes
    // shown by this test.
    void init()
    {
        folder = std::make_unique<WindowFolder>();
        msg::clearMessages();
    }
    // Closes any of the three year windows still open, then delivers pending deferred deletes, so
    // windows scheduled with deleteLater are gone before their folder is dropped.
    void cleanup()
    {
        for (QWidget *w : QList<QWidget *>{archiveWindow(), loadYearWindow(), clearYearWindow()})
            if (w)
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        folder.reset();
    }

    // With an empty current-year file, archiving stops at a notice and opens no window. With one
    // complete project and one project missing fields, the refusal names the incomplete project
    // and sets the main window's IncompleteFlag.
    void archiveIsRefusedForAnEmptyOrIncompleteDatabase()
    {
        main();
        trigger("dj_sjgd");
        expectMessages({info(QStringLiteral("数据库中没有相应数据"))});
        QVERIFY(!archiveWindow());

        msg::clearMessages();
        addFullProject(gConnString, QStringLiteral("完整"), QStringLiteral("一所"), QStringLiteral("当年"));
        insertProject(gConnString, QStringLiteral("缺项"), QStringLiteral("二所"));
        trigger("dj_sjgd");
        QCOMPARE(msg::messages().size(), 1);
        QVERIFY(msg::messages()[0].text.startsWith(QStringLiteral("项目“缺项”数据不完整,字段")));
        QVERIFY(msg::messages()[0].text.endsWith(QStringLiteral("不允许导出！")));
        QVERIFY(!archiveWindow());
        QVERIFY(mainWindow()->IncompleteFlag);
        // Both projects keep the placeholder year and the history stays empty, so the refusal
        // comes before anything is stamped or copied.
        QCOMPARE(countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE DJ_RQ = '当年'")), 2);
        QCOMPARE(countRows(historyDbPath(), QStringLiteral("SELECT 1 FROM JCSJB")), 0);
    }

    // A job that clears the marks of a file where none is set writes
    // nothing into it: no journal, no byte of its header changed.
    void aClearingWithNothingToClearWritesNothing_data()
    {
        // Each row names one job. The test takes the file's bytes after setup and again after the
        // job, and both must match.
        QTest::addColumn<QString>("job");
        QTest::newRow("archive refused for an incomplete project") << QStringLiteral("archive");
        QTest::newRow("earlier-years export without a file chosen") << QStringLiteral("export");
        QTest::newRow("earlier-years list refreshed") << QStringLiteral("refresh");
        QTest::newRow("numbering window left without numbering") << QStringLiteral("number");
    }
    void aClearingWithNothingToClearWritesNothing()
    {
        QFETCH(QString, job);
        const QString current = gConnString;
        const QString history = historyDbPath();
        insertProject(current, QStringLiteral("缺项"), QStringLiteral("二所"));
        addFullProject(history, QStringLiteral("往年"), QStringLiteral("一所"), QStringLiteral("2019"));
        // Export and refresh work on the history, so for them gConnString is pointed at it.
        // Archive and numbering read the current-year file.
        const bool inHistory = job == QLatin1String("export") || job == QLatin1String("refresh");
        const QString file = inHistory ? history : current;
        std::unique_ptr<frm_lsll> list;
        // Restores gConnString whichever branch ran, even when a failed QCOMPARE returns early.
        const auto back = qScopeGuard([current] { gConnString = current; });
        if (job == QLatin1String("archive")) {
            main();
        } else if (inHistory) {
            gConnString = history;
            gListSql = ProjectListQuery::all();
            list = std::make_unique<frm_lsll>();
            FillProjectList(list->ListView1);
            list->ListView1->selectRow(0);
        }
        // Taken after the window is opened and the list filled, so only the job itself is
        // measured.
        const QByteArray before = fileBytes(file);
        msg::clearMessages();
        if (job == QLatin1String("archive")) {
            trigger("dj_sjgd");
            QCOMPARE(msg::messages().size(), 1);
        } else if (job == QLatin1String("export")) {
            // An empty queued name plays the part of a save dialog closed without choosing a file;
            // the export must then show nothing.
            msg::queueFileName(QString());
            list->Command3->click();
            QCOMPARE(msg::messages().size(), 0);
        } else if (job == QLatin1String("refresh")) {
            list->dj_lnsxcmd->click();
            QCOMPARE(msg::messages().size(), 0);
        } else {
            auto *w = new admin::IssueWindow(nullptr, true, {1}); // deleted on close
            w->cancelButton->click();
            QCOMPARE(msg::messages().size(), 0);
        }
        QVERIFY(fileBytes(file) == before);
        QCOMPARE(besideFile(file), QStringList());
    }

    // The archive window disables the main window and lists 12 years, from 2022 down to 2011 (2022
    // − 2011 + 1 = 12), with 2020 preselected.
    void archiveWindowOffersTwelveYearsAndRefusesOtherTexts()
    {
        main();
        addFullProject(gConnString, QStringLiteral("完整"), QStringLiteral("一所"), QStringLiteral("当年"));
        trigger("dj_sjgd");
        frm_gdnd *w = archiveWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("QOLVA2020版"));
        QVERIFY(!mainWindow()->isEnabled());
        QCOMPARE(w->CmbDate->count(), 12);
        QCOMPARE(w->CmbDate->itemText(0), QStringLiteral("2022"));
        QCOMPARE(w->CmbDate->itemText(11), QStringLiteral("2011"));
        QCOMPARE(w->CmbDate->currentText(), QStringLiteral("2020"));
        // Letters, an empty text, the placeholder year and full-width digits are each refused with
        // an Exclamation box, and the window stays open for another try.
        for (const QString &bad : {QStringLiteral("20x0"), QString(), QStringLiteral("当年"), QStringLiteral("２０２０")}) {
            msg::clearMessages();
            w->CmbDate->setEditText(bad);
            w->Command1->click();
            expectMessages({{QStringLiteral("年度必须为四位数字，请重新输入！"), kInfo, Icon::Exclamation, Buttons::Ok, Answer::Ok}});
            QVERIFY(archiveWindow());
        }
        // None of the refused attempts wrote anything into the history.
        QCOMPARE(countRows(historyDbPath(), QStringLiteral("SELECT 1 FROM JCSJB")), 0);
        // Command2 closes the window without archiving and gives control back to the main window.
        w->Command2->click();
        QVERIFY(mainWindow()->isEnabled());
    }

    // After the first archive, every listed project carries 2020 instead of the placeholder, and
    // each project table's 2020 rows in the history equal the current-year table.
    void archiveNewYearThenAgain()
    {
        main();
        addFullProject(gConnString, QStringLiteral("项目A"), QStringLiteral("一所"), QStringLiteral("当年"), 2);
        addFullProject(gConnString, QStringLiteral("项目B"), QStringLiteral("二所"), QStringLiteral("当年"), 2, true);
        trigger("dj_sjgd");
        archiveWindow()->Command1->click();
        expectMessages({info(QStringLiteral("2020年数据归档完成！"))});
        // QTRY_VERIFY keeps processing events until it passes, so a window that goes away through
        // the event loop is seen as gone.
        QTRY_VERIFY(!archiveWindow());
        QVERIFY(mainWindow()->isEnabled());
        for (const ProjectListRow &r : mainWindow()->ListView1->listModel()->rows())
            QCOMPARE(r.year, QStringLiteral("2020"));
        for (const QString &t : schema::projectTables())
            QCOMPARE(tableImage(historyDbPath(), t, QStringLiteral("2020")), tableImage(gConnString, t));

        // Again, answered No: nothing changes.
        const QString cur = dumpOf(gConnString);
        const QString hist = dumpOf(historyDbPath());
        msg::clearMessages();
        trigger("dj_sjgd");
        // The answer is queued before the click because the question is asked during it.
        msg::setNextAnswer(Answer::No);
        archiveWindow()->Command1->click();
        // Answered No, the repeat shows only the question; both files keep their dumps and the
        // window still closes.
        expectMessages({question(QStringLiteral("2020年数据曾经归档，是否再次归档？"))});
        QCOMPARE(dumpOf(gConnString), cur);
        QCOMPARE(dumpOf(historyDbPath()), hist);
        QTRY_VERIFY(!archiveWindow());

        // Answered Yes after a new project: the year is replaced, details included.
        addFullProject(gConnString, QStringLiteral("项目C"), QStringLiteral("三所"), QStringLiteral("当年"), 1, true);
        msg::clearMessages();
        trigger("dj_sjgd");
        msg::setNextAnswer(Answer::Yes);
        archiveWindow()->Command1->click();
        // With a third project added, the history's 2020 rows are replaced to match the current
        // year again, details included, and the list shows all three projects.
        QCOMPARE(msg::messages().last().text, QStringLiteral("2020年数据归档完成！"));
        for (const QString &t : schema::projectTables())
            QCOMPARE(tableImage(historyDbPath(), t, QStringLiteral("2020")), tableImage(gConnString, t));
        QCOMPARE(mainWindow()->ListView1->count(), 3);
    }

    // An abort trigger on the history's zGroupMember makes the archive fail partway through its
    // copy.
    void archiveFailureIsReportedAndChangesNothing()
    {
        main();
        addFullProject(gConnString, QStringLiteral("项目A"), QStringLiteral("一所"), QStringLiteral("当年"));
        plantAbortTrigger(historyDbPath(), QStringLiteral("zGroupMember"));
        const QString cur = dumpOf(gConnString);
        const QString hist = dumpOf(historyDbPath());
        trigger("dj_sjgd");
        archiveWindow()->Command1->click();
        // A single Critical box, naming the refusing table and the history file's native path.
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages()[0].icon, Icon::Critical);
        QVERIFY(msg::messages()[0].text.contains(QStringLiteral("zGroupMember")));
        // The file that refused the rows is named, not the current year's.
        QVERIFY(msg::messages()[0].text.contains(QDir::toNativeSeparators(historyDbPath())));
        QVERIFY(!msg::messages()[0].text.contains(QDir::toNativeSeparators(gConnString)));
        // Both dumps are unchanged, so the current year's rows keep their placeholder year; no
        // part of the failed archive remains in either file.
        QCOMPARE(dumpOf(gConnString), cur);
        QCOMPARE(dumpOf(historyDbPath()), hist);
    }

    // The open dialog must use the mdb filter. The window lists the file's years in ascending
    // order with none selected, and its load button is enabled only once a year is chosen.
    void loadOffersTheFilesYearsAndLoadsOne()
    {
        main();
        const QByteArray current = fileBytes(gConnString);
        const QString file = yearsFile();
        msg::queueFileName(file);
        trigger("dr_lssjk");
        const auto &calls = msg::dialogCalls();
        QCOMPARE(calls.last().kind, QStringLiteral("open"));
        QCOMPARE(calls.last().filter, QStringLiteral("data files (*.mdb)"));
        frm_jzlnsj *w = loadYearWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("QOLVA2020版"));
        QVERIFY(!mainWindow()->isEnabled());
        QCOMPARE(w->Combo1->count(), 2);
        QCOMPARE(w->Combo1->itemText(0), QStringLiteral("2018"));
        QCOMPARE(w->Combo1->itemText(1), QStringLiteral("2019"));
        QCOMPARE(w->Combo1->currentIndex(), -1);
        QVERIFY(!w->dj_jzqd->isEnabled());
        choose(w->Combo1, QStringLiteral("2018"));
        QVERIFY(w->dj_jzqd->isEnabled());
        w->dj_jzqd->click();
        expectMessages({info(QStringLiteral("数据加载完成"))});
        QTRY_VERIFY(!loadYearWindow());
        QVERIFY(mainWindow()->isEnabled());
        for (const QString &t : schema::projectTables())
            QCOMPARE(tableImage(historyDbPath(), t, QStringLiteral("2018")), tableImage(file, t, QStringLiteral("2018")));

        // The year again: No keeps everything and the window; Yes replaces it.
        {
            // The block closes this connection before the file is read by the next load.
            db::Connection c(file);
            c.exec(QStringLiteral("UPDATE zGroupMember SET name = '改' WHERE DJ_RQ = '2018'"));
        }
        msg::clearMessages();
        msg::queueFileName(file);
        trigger("dr_lssjk");
        w = loadYearWindow();
        choose(w->Combo1, QStringLiteral("2018"));
        const QString hist = dumpOf(historyDbPath());
        msg::setNextAnswer(Answer::No);
        w->dj_jzqd->click();
        // Compared in full as one string, including the space before the final clause.
        const QString ask = QStringLiteral("该年度数据已经在历年数据库中存在，如果继续导入则历年数据库中2018年的数据将被要导入的数据替换 是否继续？");
        expectMessages({question(ask)});
        QCOMPARE(dumpOf(historyDbPath()), hist);
        // After No, the history is unchanged and the window stays open, so the same click can be
        // answered again.
        QVERIFY(loadYearWindow());
        msg::setNextAnswer(Answer::Yes);
        w->dj_jzqd->click();
        QCOMPARE(msg::messages().last().text, QStringLiteral("数据加载完成"));
        for (const QString &t : schema::projectTables())
            QCOMPARE(tableImage(historyDbPath(), t, QStringLiteral("2018")), tableImage(file, t, QStringLiteral("2018")));
        // Loading a year only touches the history; the current-year file is byte-for-byte as
        // before.
        QCOMPARE(fileBytes(gConnString), current);
    }

    void loadRefusesUnusableFiles()
    {
        main();
        const QByteArray current = fileBytes(gConnString);
        const QString hist = dumpOf(historyDbPath());

        // A missing file gets a box whose title ends in an exclamation mark and whose text has
        // trailing spaces; both are compared exactly.
        msg::queueFileName(root() + QStringLiteral("/missing.mdb"));
        trigger("dr_lssjk");
        expectMessages({info(QStringLiteral("该文件不存在！      "), QStringLiteral("信息提示!"))});

        // A non-database file, a copy with an empty JCSJB and a copy whose JCSJB aborts each give
        // kLoadError, open no window and leave the main window enabled.
        const QString text = root() + QStringLiteral("/text.mdb");
        writeFile(text, "not a database");
        const QString empty = yearsFile(QStringLiteral("empty.mdb"));
        db::Connection(empty).exec(QStringLiteral("DELETE FROM JCSJB"));
        const QString trig = yearsFile(QStringLiteral("trigger.mdb"));
        plantAbortTrigger(trig, QStringLiteral("JCSJB"));
        for (const QString &f : {text, empty, trig}) {
            msg::clearMessages();
            msg::queueFileName(f);
            trigger("dr_lssjk");
            expectMessages({info(kLoadError)});
            QVERIFY(!loadYearWindow());
            QVERIFY(mainWindow()->isEnabled());
        }
        msg::clearMessages();
        // The Access-like file gets one message naming it; after all these refusals the history
        // dump and the current-year bytes are unchanged.
        const QString access = accessFile(root());
        msg::queueFileName(access);
        trigger("dr_lssjk");
        QCOMPARE(msg::messages().size(), 1);
        QVERIFY(msg::messages()[0].text.contains(QDir::toNativeSeparators(access)));
        QVERIFY(msg::messages()[0].text.contains(QStringLiteral("Access")));
        QVERIFY(!loadYearWindow());
        QCOMPARE(dumpOf(historyDbPath()), hist);
        QCOMPARE(fileBytes(gConnString), current);
    }

    // Opening the clear window points gConnString at the history until the window closes.
    void clearWorksOnTheHistoryWhileOpen()
    {
        main();
        const QString hist = historyDbPath();
        const QString cur = gConnString;
        addFullProject(hist, QStringLiteral("甲"), QStringLiteral("一所"), QStringLiteral("2018"));
        addFullProject(hist, QStringLiteral("乙"), QStringLiteral("二所"), QStringLiteral("2019"));
        // An empty year makes a third entry: 2018, 2019 and the empty one give the count of 3
        // checked below.
        addFullProject(hist, QStringLiteral("丙"), QStringLiteral("三所"), QString(""));
        addFullProject(cur, QStringLiteral("甲"), QStringLiteral("一所"), QStringLiteral("2018"));
        const QByteArray current = fileBytes(cur);
        const QStringList keep = tableImage(hist, QStringLiteral("zGroupMember"), QStringLiteral("2019"));

        trigger("qc_lnsjk");
        frm_sjqc *w = clearYearWindow();
        QVERIFY(w);
        QCOMPARE(gConnString, hist);
        QVERIFY(!mainWindow()->isEnabled());
        QCOMPARE(w->Combo1->count(), 3);
        QVERIFY(!w->dj_qcqdcmd->isEnabled());
        choose(w->Combo1, QStringLiteral("2019"));
        // Choosing 2019 and then the empty entry leaves the button enabled; clicking it then only
        // prompts for a year and deletes nothing.
        choose(w->Combo1, QString());
        QVERIFY(w->dj_qcqdcmd->isEnabled());
        w->dj_qcqdcmd->click();
        expectMessages({info(QStringLiteral("请选择清除年度"))});

        choose(w->Combo1, QStringLiteral("2018"));
        msg::clearMessages();
        // Cancel on the OkCancel question keeps the 2018 row and the window.
        msg::setNextAnswer(Answer::Cancel);
        w->dj_qcqdcmd->click();
        expectMessages({{QStringLiteral("确定要清除“2018”年的数据吗"), kInfo, Icon::None, Buttons::OkCancel, Answer::Cancel}});
        QCOMPARE(countRows(hist, QStringLiteral("SELECT 1 FROM JCSJB WHERE DJ_RQ = '2018'")), 1);
        QVERIFY(clearYearWindow());

        msg::clearMessages();
        msg::setNextAnswer(Answer::Ok);
        w->dj_qcqdcmd->click();
        QCOMPARE(msg::messages().size(), 1);
        QTRY_VERIFY(!clearYearWindow());
        // Ok removes 2018 from every project table, keeps the 2019 members, leaves the
        // current-year file alone and points gConnString back at it.
        for (const QString &t : schema::projectTables())
            QCOMPARE(countRows(hist, QStringLiteral("SELECT 1 FROM %1 WHERE DJ_RQ = '2018'").arg(t)), 0);
        QCOMPARE(tableImage(hist, QStringLiteral("zGroupMember"), QStringLiteral("2019")), keep);
        QCOMPARE(fileBytes(cur), current);
        QCOMPARE(gConnString, cur);
        QVERIFY(mainWindow()->isEnabled());

        // The next command works on the current-year database again.
        msg::clearMessages();
        trigger("dj_sjgd");
        QVERIFY(archiveWindow());
        archiveWindow()->Command1->click();
        // Archiving after the clear stamps 2020 on the one current-year project, which shows that
        // it read the current-year file and not the history.
        QCOMPARE(countRows(cur, QStringLiteral("SELECT 1 FROM JCSJB WHERE DJ_RQ = '2020'")), 1);

        // Closed by its cancel button, the switch is undone too.
        trigger("qc_lnsjk");
        QCOMPARE(gConnString, hist);
        // The window's cancel button also restores gConnString.
        clearYearWindow()->dj_qcqxcmd->click();
        QTRY_VERIFY(!clearYearWindow());
        QCOMPARE(gConnString, cur);
    }

    // With an empty history, backup stops at a notice before any file dialog is opened.
    void backupRefusesOwnFilesAndWritesACopy()
    {
        main();
        const int noCalls = msg::dialogCalls().size();
        trigger("dj_lnsjqb");
        expectMessages({info(QStringLiteral("数据库中没有相应数据"))});
        QCOMPARE(msg::dialogCalls().size(), noCalls);

        addFullProject(historyDbPath(), QStringLiteral("甲"), QStringLiteral("一所"), QStringLiteral("2018"));
        const QByteArray hist = fileBytes(historyDbPath());
        const QString existing = root() + QStringLiteral("/old.mdb");
        writeFile(existing, "old");
        const QString target = root() + QStringLiteral("/backup.mdb");
        msg::clearMessages();
        const int callsBefore = msg::dialogCalls().size();
        // Three names for three dialogs. The history file itself is refused with a Critical box.
        // The existing file brings the overwrite question, and the No queued for it leaves that
        // file untouched and asks again. The third name gets the copy. The answers are queued in
        // the order the boxes are shown.
        msg::queueFileName(historyDbPath());
        msg::queueFileName(existing);
        msg::queueFileName(target);
        msg::setNextAnswer(Answer::Ok);
        msg::setNextAnswer(Answer::No);
        trigger("dj_lnsjqb");
        expectMessages({{ownFileRefusalText(historyDbPath()), kInfo, Icon::Critical, Buttons::Ok, Answer::Ok},
                        question(QStringLiteral("文件“") + existing + QStringLiteral("”已经存在，是否覆盖？"),
                                 QStringLiteral("QOLVA2020版")),
                        info(QStringLiteral("历年数据备份完成   "))});
        QCOMPARE(msg::dialogCalls().size(), callsBefore + 3);
        const auto &call = msg::dialogCalls().last();
        // The last save dialog offers four filters with the mdb one selected, and its starting
        // path ends in temp.mdb.
        QCOMPARE(call.filter, QStringLiteral("All Files (*.*);;data files (*.mdb);;Text Files(*.txt);;Batch Files (*.bat)"));
        QCOMPARE(call.selectedFilter, QStringLiteral("data files (*.mdb)"));
        QVERIFY(call.dir.endsWith(QStringLiteral("/temp.mdb")));
        QCOMPARE(fileBytes(historyDbPath()), hist);
        QCOMPARE(fileBytes(existing), QByteArray("old"));
        QCOMPARE(dumpOf(target), dumpOf(historyDbPath()));
        // The history is unchanged, the backup has the same dump as the history, and gFileName is
        // left empty after the job.
        QVERIFY(gFileName.isEmpty());
    }

    void restoreChecksTheFileAndReplacesOnYes()
    {
        main();
        addFullProject(historyDbPath(), QStringLiteral("现有"), QStringLiteral("一所"), QStringLiteral("2017"));
        const QByteArray hist = fileBytes(historyDbPath());

        const QString text = root() + QStringLiteral("/text.mdb");
        writeFile(text, "not a database");
        const QString trig = yearsFile(QStringLiteral("trigger.mdb"));
        plantAbortTrigger(trig, QStringLiteral("JCSJB"));
        // A text file, the blank exchange database and a file whose JCSJB aborts are all refused
        // with the same error, without asking anything.
        for (const QString &f : {text, blankExchangeDbPath(), trig}) {
            msg::clearMessages();
            msg::queueFileName(f);
            trigger("dj_lnsjhf");
            expectMessages({info(kRestoreError)});
        }
        msg::clearMessages();
        msg::queueFileName(accessFile(root()));
        trigger("dj_lnsjhf");
        QCOMPARE(msg::messages().size(), 1);
        QVERIFY(msg::messages()[0].text.contains(QStringLiteral("access.mdb")));
        // None of the refused files changed a byte of the history.
        QCOMPARE(fileBytes(historyDbPath()), hist);

        const QString backup = yearsFile();
        const QString ask = QStringLiteral("使用历年数据库恢复，当前使用的历年数据库中的数据将被删除！是否继续？");
        msg::clearMessages();
        msg::queueFileName(backup);
        // No after the warning leaves the history as it was; the open dialog used the mdb filter.
        msg::setNextAnswer(Answer::No);
        trigger("dj_lnsjhf");
        expectMessages({question(ask)});
        QCOMPARE(fileBytes(historyDbPath()), hist);
        QCOMPARE(msg::dialogCalls().last().kind, QStringLiteral("open"));
        QCOMPARE(msg::dialogCalls().last().selectedFilter, QStringLiteral("data files (*.mdb)"));

        msg::clearMessages();
        msg::queueFileName(backup);
        msg::setNextAnswer(Answer::Yes);
        trigger("dj_lnsjhf");
        // With Yes, both the history and the staging file end with the backup's dump.
        expectMessages({question(ask), info(QStringLiteral("历年数据恢复完成   "), QStringLiteral("QOLVA2020版"))});
        QCOMPARE(dumpOf(historyDbPath()), dumpOf(backup));
        QCOMPARE(dumpOf(stagingDbPath()), dumpOf(backup));
    }

    void initialisationReplacesTheCurrentYear()
    {
        frm_zhu *w = main();
        addFullProject(gConnString, QStringLiteral("项目A"), QStringLiteral("一所"), QStringLiteral("当年"));
        addFullProject(historyDbPath(), QStringLiteral("项目A"), QStringLiteral("一所"), QStringLiteral("2019"));
        // Runs Form_Load again so that the project added after main() appears in the list.
        w->Form_Load();
        QCOMPARE(w->ListView1->count(), 1);
        const QByteArray before = fileBytes(gConnString);
        const QString ask = QStringLiteral("初始化数据库将会清除现有当年库中的数据，是否继续？");

        msg::setNextAnswer(Answer::No);
        trigger("dj_csh");
        expectMessages({question(ask)});
        QCOMPARE(fileBytes(gConnString), before);

        // A missing blank file is named and nothing is replaced.
        const QString bak = blankCurrentDbPath();
        QVERIFY(QFile::rename(bak, bak + QStringLiteral(".away")));
        msg::clearMessages();
        msg::setNextAnswer(Answer::Yes);
        trigger("dj_csh");
        QCOMPARE(msg::messages().size(), 2);
        QVERIFY(msg::messages()[1].text.contains(QDir::toNativeSeparators(bak)));
        QCOMPARE(fileBytes(gConnString), before);
        QVERIFY(QFile::rename(bak + QStringLiteral(".away"), bak));

        msg::clearMessages();
        msg::setNextAnswer(Answer::Yes);
        // A successful initialisation shows only its question. The list and the count label go to
        // zero, the current-year file matches the blank file, and the history keeps its one
        // project.
        trigger("dj_csh");
        expectMessages({question(ask)});
        QCOMPARE(w->ListView1->count(), 0);
        QCOMPARE(w->Label4->text(), QStringLiteral("0"));
        QCOMPARE(dumpOf(gConnString), dumpOf(bak));
        QCOMPARE(countRows(historyDbPath(), QStringLiteral("SELECT 1 FROM JCSJB")), 1);
    }

    // A hot journal of another database beside a file that a job replaces
    // as a whole (copied there by hand) is never replayed into the new file.
    void aForeignJournalNeverReachesAReplacedFile()
    {
        // Each case plants a foreign hot journal beside every file its job replaces, runs the job,
        // and checks the job's last message. No journal may remain, the file must equal its source
        // through bytesButMarks, and the file must pass integrity_check.
        main();
        const QString years = yearsFile();
        const QString backup = yearsFile(QStringLiteral("backup.mdb"));
        const QString incoming = root() + QStringLiteral("/incoming.mdb");
        QVERIFY(QFile::copy(blankCurrentDbPath(), incoming));
        QFile::setPermissions(incoming, QFile::ReadOwner | QFile::WriteOwner);
        addFullProject(incoming, QStringLiteral("新项目"), QStringLiteral("新单位"), QStringLiteral("当年"));

        struct Case {
            const char *what;
            QList<QPair<QString, QString>> replaced; // the file, its source
            std::function<void()> run;
            QString done; // the job's last message
        };
        const QList<Case> cases = {
            {"year load", {{stagingDbPath(), years}},
             [&] {
                 msg::queueFileName(years);
                 trigger("dr_lssjk");
                 frm_jzlnsj *w = loadYearWindow();
                 QVERIFY(w);
                 choose(w->Combo1, QStringLiteral("2018"));
                 w->dj_jzqd->click();
             },
             QStringLiteral("数据加载完成")},
            {"import", {{stagingDbPath(), incoming}},
             [&] {
                 msg::queueFileName(incoming);
                 trigger("dr_dnsjk");
             },
             QStringLiteral("项目导入完成")},
            {"initialisation", {{gConnString, blankCurrentDbPath()}},
             [&] {
                 msg::setNextAnswer(Answer::Yes);
                 trigger("dj_csh");
             },
             QStringLiteral("初始化数据库将会清除现有当年库中的数据，是否继续？")},
            {"restore", {{stagingDbPath(), backup}, {historyDbPath(), backup}},
             [&] {
                 msg::queueFileName(backup);
                 msg::setNextAnswer(Answer::Yes);
                 trigger("dj_lnsjhf");
             },
             QStringLiteral("历年数据恢复完成   ")},
        };
        for (const Case &c : cases) {
            // Planted before the record is cleared, so only the job's own messages are checked.
            for (const auto &[file, source] : c.replaced)
                plantForeignHotJournal(file);
            msg::clearMessages();
            c.run();
            QStringList texts;
            for (const auto &m : msg::messages())
                texts << m.text;
            QVERIFY2(!texts.isEmpty() && texts.last() == c.done, qPrintable(QStringLiteral("%1: %2").arg(
                                                                     QString::fromLatin1(c.what), texts.join(QLatin1Char('|')))));
            for (const auto &[file, source] : c.replaced) {
                QVERIFY2(!QFileInfo::exists(file + QStringLiteral("-journal")), c.what);
                QVERIFY2(bytesButMarks(file) == bytesButMarks(source), c.what);
                db::Connection check(file);
                QCOMPARE(check.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            }
        }
        // Initialisation runs after the import, so the current year ends empty. After the restore,
        // the history's JCSJB equals the backup's.
        QCOMPARE(countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB")), 0);
        QCOMPARE(tableImage(historyDbPath(), QStringLiteral("JCSJB")), tableImage(backup, QStringLiteral("JCSJB")));
    }
};

// Creates the application and runs every private slot of TestHistory in order, calling init before
// each test and cleanup after it.
QTEST_MAIN(TestHistory)
#include "test_history.moc"

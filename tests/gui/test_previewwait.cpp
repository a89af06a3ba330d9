// While a document is shown in the word processor the program keeps handling
// events: a window closed meanwhile goes, and the command that waited carries
// on without it, with nothing lost. A preview ends when the word processor
// closes its document, whether it then ends or stays for its start screen,
// and each preview on its own.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "admin/numberingwindows.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "main/resultlists.h"
#include "main/resultsummary.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "project_form/summary.h"
#include "reports/registrationform.h"
#include "reports/summarytables.h"
#include "support/fakewordprocessor.h"
#include "support/testsupport.h"

using namespace qolva;
namespace msg = qolva::ui::testing;

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

const QString kDepartment = S("部'门");

// Three projects, two of them of kDepartment, a department of the code table.
void insertProjects(const QString &db)
{
    db::Connection(db).exec(S("INSERT INTO DJCG_CODE_ZD_14 (ID, code, exp, Code_Comment) VALUES (999, '999', ?, 'QQQ')"),
                            {kDepartment});
    test::insertProject(db, S("项目甲"), S("单位'1"));
    test::insertProject(db, S("项目乙"), S("单位2"));
    test::insertProject(db, S("项目丙"), S("单位3"));
    db::Connection c(db);
    c.exec(S("UPDATE JCSJB SET ZG_BM = ? WHERE MC_XMZ <> ?"), {kDepartment, S("项目丙")});
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int projectCount(const QString &db) { return test::countRows(db, S("SELECT 1 FROM JCSJB")); }

QStringList messageTexts()
{
    QStringList out;
    for (const auto &m : msg::messages())
        out << m.text;
    return out;
}

// Writes each file as a stand-in document that the test word processor
// opens; false when one cannot be written.
bool writeStubDocuments(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("PK") != 2)
            return false;
    }
    return true;
}

} // namespace

class TestPreviewWait : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> m_folder;
    std::unique_ptr<doc::testing::FakeWordProcessor> m_word;

    frm_zhu *loadMain()
    {
        frm_zhu *w = mainWindow();
        w->Form_Load();
        w->show();
        return w;
    }
    void trigger(const char *name)
    {
        QAction *a = mainWindow()->findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(a, name);
        a->trigger();
    }

    // The edit window of the first project, opened from the main window.
    static project_form::ProjectWindow *editWindowOfTheFirstProject()
    {
        gSelName = S("项目甲");
        gSelUnit = S("单位'1");
        gEditMode = QStringLiteral("0");
        project_form::showEditWindow(project_form::EditOpener::MainWindow);
        return project_form::editWindow();
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<test::WindowFolder>();
        m_word = std::make_unique<doc::testing::FakeWordProcessor>();
        doc::testing::setWordProcessor(m_word.get());
        insertProjects(GetConnString());
    }
    void cleanup()
    {
        doc::testing::setWordProcessor(nullptr);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != mainWindow() && w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_folder.reset();
        m_word.reset();
    }

    // The department chooser's cancel button stays usable while its summary
    // table is shown; cancelled (or closed by its close box) then, it goes
    // at once, and the end of the wait touches nothing of it. The main
    // window is usable again with its list, and the table was written.
    void departmentChooserClosedWhileItsTableIsShown_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<QString>("department");
        QTest::newRow("取消, one department") << false << kDepartment;
        QTest::newRow("close box, one department") << true << kDepartment;
        QTest::newRow("取消, every department") << false << QString();
    }
    void departmentChooserClosedWhileItsTableIsShown()
    {
        QFETCH(bool, closeBox);
        QFETCH(QString, department);
        frm_zhu *main = loadMain();
        const ProjectListQuery listQuery = gListSql;
        QCOMPARE(main->ListView1->count(), 3);
        trigger("dj_djxmzg");
        QPointer<admin::frm_zgbmxz> chooser = test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz"));
        QVERIFY(chooser);
        QVERIFY(!main->isEnabled());
        chooser->zgbmcom->setCurrentIndex(chooser->zgbmcom->findText(department));
        QCOMPARE(chooser->zgbmcom->currentText(), department);

        bool stepRan = false, cancelUsable = false, okDisabled = false, chooserGone = false, mainEnabled = false;
        m_word->setWhileShown([&](const doc::testing::FakeWordProcessor::Call &) {
            stepRan = true;
            okDisabled = !chooser->dj_zgbmqdcmd->isEnabled();
            cancelUsable = chooser->dj_zgbmqxcmd->isEnabled() && chooser->dj_zgbmqxcmd->isVisible();
            if (closeBox)
                chooser->close();
            else
                QTest::mouseClick(chooser->dj_zgbmqxcmd, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            chooserGone = chooser.isNull();
            mainEnabled = main->isEnabled();
        });
        chooser->dj_zgbmqdcmd->click();
        m_word->setWhileShown(nullptr);

        QVERIFY(stepRan);
        QVERIFY(okDisabled);
        QVERIFY(cancelUsable);
        QVERIFY(chooserGone);
        QVERIFY(mainEnabled);
        QVERIFY(chooser.isNull());
        QVERIFY(!test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz")));
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(m_word->calls.size(), 1);
        QCOMPARE(m_word->calls[0].kind, QStringLiteral("preview"));
        // Nothing lost: the main window and its list as before, every project
        // stored, the table holding the department's projects.
        QVERIFY(main->isEnabled() && main->isVisible());
        QCOMPARE(gListSql.where, listQuery.where);
        QCOMPARE(main->ListView1->count(), 3);
        QCOMPARE(projectCount(GetConnString()), 3);
        QCOMPARE(test::tableTexts(reports::projectSummaryDocumentPath()).size(), 3 + (department.isEmpty() ? 3 : 2));

        // The command works again from the start.
        trigger("dj_djxmzg");
        chooser = test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz"));
        QVERIFY(chooser);
        chooser->dj_zgbmqdcmd->click();
        QCOMPARE(m_word->calls.size(), 2);
        QVERIFY(chooser && chooser->dj_zgbmqdcmd->isEnabled());
        chooser->dj_zgbmqxcmd->click();
        QVERIFY(main->isEnabled());
    }

    // The department chooser cancelled while its table is shown leaves the
    // main window usable; a second table under the same name is refused
    // while the first is still shown, with a message, by every way to it:
    // the shown file keeps its bytes and nothing else is shown. Once the
    // first view has ended the second table is made and shown.
    void secondTableRefusedWhileTheFirstIsShown_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message"); // %1: the shown file
        QTest::newRow("summary of the reporting units")
            << S("dj_tjxmhz") << S("文件“%1”处于打开中，请先关闭该文件再生成报表！");
        QTest::newRow("department summary again") << S("dj_djxmzg") << S("文件“%1”处于打开中，请先关闭该文件再生成报表！");
        QTest::newRow("summary of a query's results")
            << S("dj_gdbbcmd") << S("文件“%1”处于打开中，请先关闭该文件再生成查询结果汇总表！");
        QTest::newRow("any other writer or view") << S("document") << QString();
    }
    void secondTableRefusedWhileTheFirstIsShown()
    {
        QFETCH(QString, second);
        QFETCH(QString, message);
        frm_zhu *main = loadMain();
        const QString shownPath = reports::projectSummaryDocumentPath();
        message = message.isEmpty() ? doc::stillShownText(shownPath) : message.arg(QDir::toNativeSeparators(shownPath));
        QCOMPARE(resultSummaryDocumentPath(), shownPath);
        trigger("dj_djxmzg");
        QPointer<admin::frm_zgbmxz> chooser = test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz"));
        QVERIFY(chooser);
        chooser->zgbmcom->setCurrentIndex(chooser->zgbmcom->findText(kDepartment));

        int steps = 0;
        QByteArray before, after;
        bool mainEnabled = false, shownMeanwhile = false, stillShown = false;
        QStringList refused;
        QPointer<ResultListWindow> list;
        m_word->setWhileShown([&](const doc::testing::FakeWordProcessor::Call &call) {
            // Only the first table's view acts; a second view would be the fault.
            if (steps++ > 0)
                return;
            before = bytesOf(call.path);
            QTest::mouseClick(chooser->dj_zgbmqxcmd, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            mainEnabled = main->isEnabled() && chooser.isNull();
            shownMeanwhile = doc::isShown(shownPath) && doc::wordProcessor().isOpen(shownPath);
            if (second == QLatin1String("dj_gdbbcmd")) {
                gListSql = ProjectListQuery::all();
                list = createResultList(false);
                FillProjectList(list->ListView1);
                list->show();
                list->findChild<QPushButton *>(second)->click();
            } else if (second == QLatin1String("document")) {
                try {
                    doc::Document::createFromTemplate(
                        paths::resolve(QStringLiteral("templete\\tempqolva\\DJ_XMHZBbs.dotx")), shownPath);
                } catch (const doc::DocError &e) {
                    refused << e.message();
                }
                QString why;
                if (!doc::wordProcessor().preview(shownPath, main, &why))
                    refused << why;
                if (!doc::wordProcessor().openForEditing(shownPath, &why))
                    refused << why;
            } else {
                trigger(second.toLatin1().constData());
                if (second == QLatin1String("dj_djxmzg")) {
                    chooser = test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz"));
                    QVERIFY(chooser);
                    chooser->dj_zgbmqdcmd->click();
                    chooser->dj_zgbmqxcmd->click();
                }
            }
            after = bytesOf(call.path);
            stillShown = doc::isShown(shownPath);
        });
        QPointer<QPushButton> ok = chooser->dj_zgbmqdcmd;
        ok->click();
        m_word->setWhileShown(nullptr);

        QCOMPARE(steps, 1);
        QVERIFY(mainEnabled);
        // The shown file kept its bytes and nothing else was shown.
        QVERIFY(!before.isEmpty());
        QVERIFY(before == after);
        QCOMPARE(m_word->calls.size(), 1);
        QCOMPARE(m_word->calls[0].path, QFileInfo(shownPath).absoluteFilePath());
        QVERIFY(shownMeanwhile);
        QVERIFY(stillShown);
        if (second == QLatin1String("document")) {
            QCOMPARE(refused, QStringList(QList<QString>(3, message)));
            QVERIFY(msg::messages().isEmpty());
        } else {
            QCOMPARE(messageTexts(), QStringList{message});
        }
        // The department's table is what the file holds.
        QCOMPARE(test::tableTexts(shownPath).size(), 3 + 2);
        QVERIFY(!doc::isShown(shownPath));
        QVERIFY(!doc::wordProcessor().isOpen(shownPath));

        // The first view ended: the second table is made and shown.
        msg::clearMessages();
        if (second == QLatin1String("dj_gdbbcmd")) {
            QVERIFY(list);
            list->findChild<QPushButton *>(second)->click();
        } else {
            trigger(second == QLatin1String("document") ? "dj_tjxmhz" : second.toLatin1().constData());
            if (second == QLatin1String("dj_djxmzg")) {
                chooser = test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz"));
                QVERIFY(chooser);
                chooser->dj_zgbmqdcmd->click();
                chooser->dj_zgbmqxcmd->click();
            }
        }
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(m_word->calls.size(), 2);
        QCOMPARE(m_word->calls[1].path, QFileInfo(shownPath).absoluteFilePath());
        QCOMPARE(test::tableTexts(shownPath).size(), 3 + 3);
        QVERIFY(main->isEnabled());
    }

    // A result list closed by its close box while its summary table is
    // shown goes; the wait's end touches nothing of it.
    void resultListClosedWhileItsTableIsShown_data()
    {
        QTest::addColumn<bool>("earlierYears");
        QTest::newRow("current year") << false;
        QTest::newRow("earlier years") << true;
    }
    void resultListClosedWhileItsTableIsShown()
    {
        QFETCH(bool, earlierYears);
        if (earlierYears) {
            insertProjects(historyDbPath());
            gConnString = historyDbPath();
        }
        gListSql = ProjectListQuery::all();
        QPointer<ResultListWindow> list = createResultList(earlierYears);
        FillProjectList(list->ListView1);
        list->show();
        QCOMPARE(list->ListView1->count(), 3);
        QPushButton *summary = list->findChild<QPushButton *>(earlierYears ? S("dj_lngdbbcmd") : S("dj_gdbbcmd"));
        QVERIFY(summary);

        bool wasDisabled = false, listGone = false;
        m_word->setWhileShown([&](const doc::testing::FakeWordProcessor::Call &call) {
            wasDisabled = call.windowDisabled && !list->isEnabled();
            list->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            listGone = list.isNull();
        });
        summary->click();
        m_word->setWhileShown(nullptr);

        QVERIFY(wasDisabled);
        QVERIFY(listGone);
        QVERIFY(list.isNull());
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(m_word->calls.size(), 1);
        QCOMPARE(test::tableTexts(resultSummaryDocumentPath()).size(), 3 + 3);
        // The closed earlier-years list has put the current year back.
        QCOMPARE(gConnString, currentYearDbPath());
        QCOMPARE(projectCount(currentYearDbPath()), 3);
        QCOMPARE(projectCount(historyDbPath()), earlierYears ? 3 : 0);
    }

    // The user went to the word processor (its start screen took the focus
    // after a preview or an edit of the summary) and came back to the project
    // window: closing it leaves the window that opened it active, usable, and
    // not the word processor.
    void closedProjectWindowHandsTheUserBack_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("openerMinimised"); // by the user meanwhile: it comes back restored
        QTest::newRow("entry window") << S("entry") << false;
        QTest::newRow("edit window from the main window") << S("main") << false;
        QTest::newRow("edit window from a result list") << S("list") << false;
        QTest::newRow("edit window from the main window, minimised") << S("main") << true;
        QTest::newRow("edit window from a result list, minimised") << S("list") << true;
    }
    void closedProjectWindowHandsTheUserBack()
    {
        QFETCH(QString, opener);
        QFETCH(bool, openerMinimised);
        frm_zhu *main = loadMain();
        QTRY_COMPARE(QApplication::activeWindow(), main);
        gSelName = S("项目甲");
        gSelUnit = S("单位'1");
        gEditMode = QStringLiteral("0");
        QPointer<ResultListWindow> list;
        QWidget *back = main;
        if (opener == QLatin1String("entry")) {
            // As the type chooser opens it.
            project_form::showEntryWindow(QString());
            main->setEnabled(false);
        } else if (opener == QLatin1String("main")) {
            project_form::showEditWindow(project_form::EditOpener::MainWindow);
        } else {
            gListSql = ProjectListQuery::all();
            list = createResultList(false);
            FillProjectList(list->ListView1);
            list->show();
            QTRY_COMPARE(QApplication::activeWindow(), list.data());
            project_form::showEditWindow(project_form::EditOpener::CurrentYearResults, list);
            back = list;
        }
        QPointer<project_form::ProjectWindow> w =
            opener == QLatin1String("entry") ? project_form::entryWindow() : project_form::editWindow();
        QVERIFY(w && w->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), w.data());
        if (openerMinimised) {
            back->showMinimized();
            QTRY_VERIFY(back->isMinimized());
        }
        test::dropActiveWindow();
        QVERIFY(!QApplication::activeWindow());
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), w.data());

        QVERIFY(w->close());
        QVERIFY(back->isEnabled());
        QTRY_COMPARE(QApplication::activeWindow(), back);
        QVERIFY(back->isVisible() && !back->isMinimized());
        QVERIFY(msg::messages().isEmpty());
        if (list)
            list->close();
    }

    // The edit window closed by its close box while its form is shown goes;
    // the main window is usable again and the stored project unchanged.
    void editWindowClosedWhileItsFormIsShown()
    {
        frm_zhu *main = loadMain();
        QPointer<project_form::ProjectWindow> w = editWindowOfTheFirstProject();
        QVERIFY(w);
        QVERIFY(!main->isEnabled());

        bool wasDisabled = false, windowGone = false;
        m_word->setWhileShown([&](const doc::testing::FakeWordProcessor::Call &call) {
            wasDisabled = call.windowDisabled && !w->isEnabled();
            // No summary stored: the question before closing is answered No.
            msg::setNextAnswer(ui::Answer::No);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            windowGone = w.isNull();
        });
        w->Command2->click();
        m_word->setWhileShown(nullptr);

        QVERIFY(wasDisabled);
        QVERIFY(windowGone);
        QVERIFY(w.isNull());
        QVERIFY(!project_form::editWindowOpen());
        QCOMPARE(m_word->calls.size(), 1);
        QVERIFY(main->isEnabled());
        QCOMPARE(projectCount(GetConnString()), 3);
        QCOMPARE(test::countRows(GetConnString(), S("SELECT 1 FROM JCSJB WHERE MC_XMZ = ? AND MC_DW = ?"),
                                 {S("项目甲"), S("单位'1")}),
                 1);
    }

    // The program's own session with a word processor that shows documents
    // as LibreOffice does.
    std::unique_ptr<test::FakeOffice> useOffice(test::FakeOffice::Mode mode = test::FakeOffice::Mode::Stay)
    {
        doc::testing::setWordProcessor(nullptr);
        return std::make_unique<test::FakeOffice>(mode);
    }
    // Waits until the office has shown n documents, the last one still
    // held, and every preview has seen its document held.
    static test::FakeOffice::Run shownRun(const test::FakeOffice &office, int n)
    {
        [&] { QTRY_VERIFY(office.runs().size() == n && office.runs().last().open); }();
        [&] { QTRY_COMPARE(doc::testing::startingPreviews(), 0); }();
        return office.runs().value(n - 1);
    }
    // The asking window of a command, once it is under way.
    QWidget *startCommand(const QString &command, QPointer<ResultListWindow> &list)
    {
        if (command == QLatin1String("dj_gdbbcmd")) {
            if (!list) {
                gListSql = ProjectListQuery::all();
                list = createResultList(false);
                FillProjectList(list->ListView1);
                list->show();
            }
            list->findChild<QPushButton *>(command)->click();
            return list;
        }
        trigger(command.toLatin1().constData());
        if (command == QLatin1String("dj_djxmzg")) {
            auto *chooser = test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz"));
            chooser->dj_zgbmqdcmd->click();
            return chooser->dj_zgbmqdcmd;
        }
        return mainWindow();
    }

    // A preview lasts until the word processor closes its document, however
    // long it takes to start (reading the file meanwhile), and ends then,
    // whether the word processor stays for its start screen or ends: the
    // asking window is usable again, the document is free, and the same
    // report is shown again with no message: by the word processor still at
    // its start screen, or by a new one where the first has ended.
    void previewEndsWhenItsDocumentIsClosed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("mode");
        using M = test::FakeOffice::Mode;
        QTest::newRow("blank form, word processor stays") << S("dj_xmdy") << int(M::Stay);
        QTest::newRow("blank form, word processor ends") << S("dj_xmdy") << int(M::Exit);
        QTest::newRow("summary table, slow start") << S("dj_tjxmhz") << int(M::Slow);
        QTest::newRow("department summary, stays") << S("dj_djxmzg") << int(M::Stay);
        QTest::newRow("query's summary table, stays") << S("dj_gdbbcmd") << int(M::Stay);
    }
    void previewEndsWhenItsDocumentIsClosed()
    {
        QFETCH(QString, command);
        QFETCH(int, mode);
        const auto office = useOffice(test::FakeOffice::Mode(mode));
        frm_zhu *main = loadMain();
        QPointer<ResultListWindow> list;
        for (int n = 1; n <= 2; ++n) {
            const int checks = doc::testing::previewChecks();
            const QPointer<QWidget> asker = startCommand(command, list);
            QVERIFY(asker);
            if (mode == int(test::FakeOffice::Mode::Slow) && n == 1) {
                QTRY_COMPARE(office->runs().size(), n);
                QCOMPARE(doc::testing::startingPreviews(), 1);
                // Still starting, the file read and closed again: the preview
                // holds on after it has looked at the start, at the report of
                // the reading and once more a moment later. The word
                // processor's own reading may come before the preview
                // watches the file: the file is read once more now.
                QVERIFY(!bytesOf(office->runs().last().document).isEmpty());
                QTRY_VERIFY(doc::testing::previewChecks() >= checks + 3);
                QVERIFY(!asker->isEnabled());
                QCOMPARE(doc::testing::runningPreviews(), 1);
                QCOMPARE(doc::testing::startingPreviews(), 1);
                office->finishStart(office->runs().last());
            }
            const test::FakeOffice::Run run = shownRun(*office, n);
            QVERIFY(!asker->isEnabled());
            QVERIFY(doc::isShown(run.document));
            QVERIFY(doc::wordProcessor().isOpen(run.document));

            office->close(run);
            QTRY_VERIFY(asker->isEnabled());
            QVERIFY(!doc::isShown(run.document));
            QVERIFY(!doc::wordProcessor().isOpen(run.document));
            QCOMPARE(doc::testing::runningPreviews(), 0);
            // A word processor that ends does so after the document is
            // closed, in its own time.
            if (mode == int(test::FakeOffice::Mode::Exit))
                QTRY_VERIFY(::kill(pid_t(run.pid), 0) != 0);
            else
                QCOMPARE(::kill(pid_t(run.pid), 0), 0);
            QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        }
        const bool ends = mode == int(test::FakeOffice::Mode::Exit);
        QCOMPARE(office->runs()[0].pid != office->runs()[1].pid, ends);
        QCOMPARE(office->processes().size(), ends ? 2 : 1);
        QTRY_COMPARE(office->handedOver(), ends ? 0 : 1);
        if (auto *chooser = test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz")))
            chooser->dj_zgbmqxcmd->click();
        QVERIFY(main->isEnabled());
    }

    // The department chooser cancelled while its table is shown, the table
    // then closed in the word processor: the other summary table, under the
    // same name, is made and shown with no message.
    void otherSummaryShownOnceTheCancelledChoosersTableIsClosed()
    {
        const auto office = useOffice();
        frm_zhu *main = loadMain();
        const QString table = reports::projectSummaryDocumentPath();
        QPointer<ResultListWindow> list;
        startCommand(S("dj_djxmzg"), list);
        const test::FakeOffice::Run first = shownRun(*office, 1);
        QPointer<admin::frm_zgbmxz> chooser = test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz"));
        QTest::mouseClick(chooser->dj_zgbmqxcmd, Qt::LeftButton);
        QTRY_VERIFY(chooser.isNull());
        QVERIFY(main->isEnabled());
        QVERIFY(doc::isShown(table));

        office->close(first);
        QTRY_VERIFY(!doc::isShown(table));
        trigger("dj_tjxmhz");
        const test::FakeOffice::Run second = shownRun(*office, 2);
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(second.document, QFileInfo(table).absoluteFilePath());
        QCOMPARE(test::tableTexts(table).size(), 3 + 3);
        QVERIFY(!main->isEnabled());
        office->close(second);
        QTRY_VERIFY(main->isEnabled());
    }

    // Two previews: the first closed while the second is shown ends at once,
    // its name free for a new table with no message, while the second still
    // holds its window; each later one ends on its own as well.
    void eachPreviewEndsOnItsOwn()
    {
        const auto office = useOffice();
        frm_zhu *main = loadMain();
        const QString summary = reports::projectSummaryDocumentPath();
        const QString statistics = reports::departmentStatisticsDocumentPath();
        QPointer<ResultListWindow> list;
        startCommand(S("dj_djxmzg"), list);
        const test::FakeOffice::Run first = shownRun(*office, 1);
        QPointer<admin::frm_zgbmxz> chooser = test::topLevel<admin::frm_zgbmxz>(S("frm_zgbmxz"));
        chooser->dj_zgbmqxcmd->click();
        QVERIFY(main->isEnabled());
        startCommand(S("qktj"), list);
        const test::FakeOffice::Run second = shownRun(*office, 2);
        QCOMPARE(second.document, QFileInfo(statistics).absoluteFilePath());
        QVERIFY(!main->isEnabled());

        office->close(first);
        QTRY_VERIFY(!doc::isShown(summary));
        QVERIFY(!doc::wordProcessor().isOpen(summary));
        QVERIFY(doc::isShown(statistics));
        QVERIFY(!main->isEnabled());
        startCommand(S("dj_gdbbcmd"), list);
        const test::FakeOffice::Run third = shownRun(*office, 3);
        QCOMPARE(third.document, QFileInfo(summary).absoluteFilePath());
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QVERIFY(!list->isEnabled());

        office->close(second);
        QTRY_VERIFY(main->isEnabled());
        QVERIFY(!doc::isShown(statistics));
        QVERIFY(!list->isEnabled());
        office->close(third);
        QTRY_VERIFY(list->isEnabled());
        QCOMPARE(doc::testing::runningPreviews(), 0);
    }

    // A word processor that ends without ever opening the document (a
    // broken install) ends the preview and is told as one that cannot
    // start, naming the document and guessing at no cause, over the asking
    // window, usable again; the next preview starts afresh.
    void wordProcessorEndingBeforeTheDocument()
    {
        const auto office = useOffice(test::FakeOffice::Mode::Fail);
        frm_zhu *main = loadMain();
        trigger("dj_tjxmhz");
        QVERIFY(!main->isEnabled());
        QTRY_VERIFY(main->isEnabled());
        QVERIFY(!doc::isShown(reports::projectSummaryDocumentPath()));
        QCOMPARE(messageTexts(),
                 QStringList{S("无法启动文字处理程序LibreOffice：它没有打开文档“%1”就结束了。")
                                 .arg(QDir::toNativeSeparators(
                                     QFileInfo(reports::projectSummaryDocumentPath()).absoluteFilePath()))});
        QCOMPARE(msg::messages()[0].owner.data(), main);
        QVERIFY(office->runs().isEmpty());
        QCOMPARE(doc::testing::runningPreviews(), 0);

        msg::clearMessages();
        office->setMode(test::FakeOffice::Mode::Stay);
        trigger("dj_tjxmhz");
        const test::FakeOffice::Run run = shownRun(*office, 1);
        QVERIFY(!main->isEnabled());
        office->close(run);
        QTRY_VERIFY(main->isEnabled());
        QVERIFY(msg::messages().isEmpty());
    }

    // A preview asked while the program's word processor is still starting
    // goes to that one, which opens it once it has started (rows: it waits
    // until then; it drops what it was handed meanwhile, as LibreOffice
    // restarting itself at its first start, and the preview hands it over
    // again once the first document is shown): both are shown by the one
    // process, no message, each ends on its own.
    void previewAskedWhileTheWordProcessorStarts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("queued until started") << int(test::FakeOffice::Mode::Slow);
        QTest::newRow("dropped while starting") << int(test::FakeOffice::Mode::Restart);
    }
    void previewAskedWhileTheWordProcessorStarts()
    {
        QFETCH(int, mode);
        const auto office = useOffice(test::FakeOffice::Mode(mode));
        doc::testing::setPreviewResendTime(10);
        const auto resend = qScopeGuard([] { doc::testing::setPreviewResendTime(3000); });
        QTemporaryDir dir;
        const QString a = dir.filePath(S("甲.docx")), b = dir.filePath(S("乙.docx"));
        QVERIFY(writeStubDocuments({a, b}));
        QWidget first, second;
        first.show();
        second.show();
        // Counted past this function, when a failed check leaves previews running.
        const auto endedA = std::make_shared<int>(0), endedB = std::make_shared<int>(0);
        QVERIFY(doc::wordProcessor().preview(a, &first, nullptr, [endedA] { ++*endedA; }));
        QTRY_COMPARE(office->runs().size(), 1);
        QVERIFY(doc::wordProcessor().preview(b, &second, nullptr, [endedB] { ++*endedB; }));
        QTRY_COMPARE(office->handedWhileStarting(), 1);
        QCOMPARE(doc::testing::startingPreviews(), 2);

        office->finishStart(office->runs()[0]);
        const test::FakeOffice::Run shownB = shownRun(*office, 2);
        const test::FakeOffice::Run shownA = office->runs()[0];
        QCOMPARE(shownB.document, b);
        QVERIFY(shownA.open);
        QCOMPARE(shownB.pid, shownA.pid);
        QCOMPARE(office->processes().size(), 1);
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QVERIFY(!first.isEnabled());
        QVERIFY(!second.isEnabled());

        office->close(shownA);
        QTRY_VERIFY(first.isEnabled());
        QCOMPARE(*endedA, 1);
        QVERIFY(!second.isEnabled());
        office->close(shownB);
        QTRY_VERIFY(second.isEnabled());
        QCOMPARE(*endedB, 1);
        QCOMPARE(doc::testing::runningPreviews(), 0);
        QVERIFY(msg::messages().isEmpty());
    }

    // A document handed to the program's word processor while it starts,
    // dropped by it, and that word processor then ending without showing it:
    // the preview starts a word processor anew, which shows it; no message.
    void previewHandedToAWordProcessorThatEnds()
    {
        const auto office = useOffice(test::FakeOffice::Mode::Restart);
        QTemporaryDir dir;
        const QString other = dir.filePath(S("其他.docx")), shown = dir.filePath(S("乙.docx"));
        QVERIFY(writeStubDocuments({other, shown}));
        // The word processor of the previews' profile, started for another
        // document and still starting.
        QVERIFY(QProcess::startDetached(S("soffice"), {doc::testing::previewProfileArgument(), S("--view"), other}));
        QTRY_COMPARE(office->runs().size(), 1);
        QWidget window;
        window.show();
        const auto ended = std::make_shared<int>(0);
        QVERIFY(doc::wordProcessor().preview(shown, &window, nullptr, [ended] { ++*ended; }));
        QTRY_COMPARE(office->handedWhileStarting(), 1);
        QCOMPARE(::kill(pid_t(office->runs()[0].pid), SIGTERM), 0);

        QTRY_COMPARE(office->processes().size(), 2);
        QTRY_COMPARE(office->runs().size(), 2);
        office->finishStart(office->runs()[1]);
        const test::FakeOffice::Run run = shownRun(*office, 2);
        QCOMPARE(run.document, shown);
        QVERIFY(!window.isEnabled());
        QVERIFY(msg::messages().isEmpty());
        office->close(run);
        QTRY_VERIFY(window.isEnabled());
        QCOMPARE(*ended, 1);
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
    }

    // Previews one after another, each closed while the word processor
    // stays at its start screen (the blank form twice, each from a scratch
    // folder of its own): one word processor shows them all, each later
    // start handing its document over, and one profile serves them.
    void previewsShareOneWordProcessorAndProfile()
    {
        const auto office = useOffice();
        frm_zhu *main = loadMain();
        QPointer<ResultListWindow> list;
        const QStringList commands{S("dj_xmdy"), S("dj_xmdy"), S("dj_tjxmhz")};
        for (int n = 1; n <= commands.size(); ++n) {
            startCommand(commands[n - 1], list);
            const test::FakeOffice::Run run = shownRun(*office, n);
            QVERIFY(!main->isEnabled());
            office->close(run);
            QTRY_VERIFY(main->isEnabled());
            QCOMPARE(doc::testing::runningPreviews(), 0);
        }
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(office->processes().size(), 1);
        QCOMPARE(office->runningProcesses(), QList<qint64>{office->processes()[0].first});
        QTRY_COMPARE(office->handedOver(), 2);
        for (const test::FakeOffice::Run &run : office->runs())
            QCOMPARE(run.pid, office->processes()[0].first);
        const QDir root(doc::testing::officeProfileRoot());
        QCOMPARE(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{S("preview")});
        QCOMPARE(office->processes()[0].second, doc::testing::previewProfileArgument().section(QLatin1Char('='), 1));
    }

    // A word processor killed while it shows a document ends its preview,
    // with no message, and leaves its profile's lock behind: the next
    // preview starts a word processor at once on the same profile.
    void killedWordProcessorLeavesItsProfileUsable()
    {
        const auto office = useOffice();
        frm_zhu *main = loadMain();
        trigger("dj_tjxmhz");
        const test::FakeOffice::Run first = shownRun(*office, 1);
        const QString lock = doc::testing::officeProfileRoot() + S("/preview/.lock");
        QVERIFY(QFileInfo::exists(lock));
        QCOMPARE(::kill(pid_t(first.pid), SIGKILL), 0);
        QTRY_VERIFY(main->isEnabled());
        QVERIFY(!doc::isShown(first.document));
        QVERIFY(QFileInfo::exists(lock));

        trigger("qktj");
        const test::FakeOffice::Run second = shownRun(*office, 2);
        QVERIFY(second.pid != first.pid);
        QCOMPARE(office->processes().size(), 2);
        QCOMPARE(office->processes()[1].second, office->processes()[0].second);
        QCOMPARE(office->handedOver(), 0);
        QVERIFY(!main->isEnabled());
        office->close(second);
        QTRY_VERIFY(main->isEnabled());
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(QDir(doc::testing::officeProfileRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{S("preview")});
    }

    // The summary edited twice in the edit window, the second time by the
    // word processor that stayed for its start screen after the first was
    // closed: once that document is closed too, the registration form is
    // shown at once, with no message.
    void secondSummaryEditClosedThenTheFormIsShown()
    {
        const auto office = useOffice();
        frm_zhu *main = loadMain();
        gSkipWordNotice = true;
        const auto notice = qScopeGuard([] { gSkipWordNotice = false; });
        QPointer<project_form::ProjectWindow> w = editWindowOfTheFirstProject();
        QVERIFY(w);
        const QString summary = QFileInfo(project_form::summaryWorkingCopyPath()).absoluteFilePath();
        for (int n = 1; n <= 2; ++n) {
            w->dj_bjxmjj->click();
            QTRY_VERIFY(office->runs().size() == n && office->runs().last().open);
            const test::FakeOffice::Run run = office->runs().last();
            QCOMPARE(run.document, summary);
            QVERIFY(QFileInfo::exists(doc::lockFilePath(summary)));
            // The program sees the lock by itself: nothing asks whether the
            // document is open while it is.
            QTRY_COMPARE(doc::testing::loadingEdits(), 0);
            office->close(run);
            QVERIFY(!QFileInfo::exists(doc::lockFilePath(summary)));
        }
        QTRY_COMPARE(office->handedOver(), 1);
        QCOMPARE(office->runningProcesses().size(), 1);

        w->Command2->click();
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        const test::FakeOffice::Run form = shownRun(*office, 3);
        QCOMPARE(form.document, QFileInfo(reports::editWindowFormPath()).absoluteFilePath());
        QVERIFY(!w->isEnabled());
        office->close(form);
        QTRY_VERIFY(w->isEnabled());
        msg::setNextAnswer(ui::Answer::No);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(main->isEnabled());
    }

    // The word processor has the focus while it shows a document; once the
    // user has closed it there, the window that asked for it is active
    // again (not the word processor's start screen), for a preview of each
    // kind of window and for the summary edited from the project window.
    // When the asking window went meanwhile, the window that opened it is.
    // A window minimised while the document was shown comes back restored
    // (maximised when it was), and so do the windows it was opened over;
    // also when the window manager made the window under it active (held
    // disabled while the asking window is open) as the word processor's
    // window closed.
    void userIsBackInTheAskingWindowOnceTheDocumentIsClosed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("askerGoes");
        // "", "asker", "maximised asker", "way back", or "asker, under active"
        // (the window under it active when the document is closed).
        QTest::addColumn<QString>("minimised");
        QTest::newRow("blank form, main window") << S("dj_xmdy") << false << QString();
        QTest::newRow("query's summary table, result list") << S("dj_gdbbcmd") << false << QString();
        QTest::newRow("department summary, chooser") << S("dj_djxmzg") << false << QString();
        QTest::newRow("department summary, chooser cancelled meanwhile") << S("dj_djxmzg") << true << QString();
        QTest::newRow("registration form, project window") << S("Command2") << false << QString();
        QTest::newRow("summary edited, project window") << S("dj_bjxmjj") << false << QString();
        QTest::newRow("blank form, main window minimised") << S("dj_xmdy") << false << S("asker");
        QTest::newRow("blank form, maximised main window minimised") << S("dj_xmdy") << false << S("maximised asker");
        QTest::newRow("query's summary table, result list and the windows under it minimised")
            << S("dj_gdbbcmd") << false << S("way back");
        QTest::newRow("department summary, chooser and main window minimised") << S("dj_djxmzg") << false << S("way back");
        QTest::newRow("department summary, chooser cancelled, main window minimised")
            << S("dj_djxmzg") << true << S("asker");
        QTest::newRow("registration form, project window minimised") << S("Command2") << false << S("asker");
        QTest::newRow("summary edited, project window and main window minimised") << S("dj_bjxmjj") << false
                                                                                     << S("way back");
        QTest::newRow("registration form, project window minimised, main window active")
            << S("Command2") << false << S("asker, under active");
        QTest::newRow("summary edited, project window minimised, main window active")
            << S("dj_bjxmjj") << false << S("asker, under active");
    }
    void userIsBackInTheAskingWindowOnceTheDocumentIsClosed()
    {
        QFETCH(QString, command);
        QFETCH(bool, askerGoes);
        QFETCH(QString, minimised);
        const auto office = useOffice();
        frm_zhu *main = loadMain();
        QPointer<ResultListWindow> list;
        QPointer<QWidget> asker;
        test::FakeOffice::Run run;
        if (command == QLatin1String("Command2") || command == QLatin1String("dj_bjxmjj")) {
            QPointer<project_form::ProjectWindow> w = editWindowOfTheFirstProject();
            QVERIFY(w);
            asker = w.data();
            if (command == QLatin1String("Command2")) {
                w->Command2->click();
                run = shownRun(*office, 1);
            } else {
                w->dj_bjxmjj->click();
                QTRY_VERIFY(office->runs().size() == 1 && office->runs().last().open);
                QTRY_COMPARE(doc::testing::loadingEdits(), 0);
                run = office->runs().last();
            }
        } else {
            asker = startCommand(command, list)->window();
            run = shownRun(*office, 1);
        }
        QWidget *back = asker;
        if (askerGoes) {
            QTest::mouseClick(static_cast<admin::frm_zgbmxz *>(asker.data())->dj_zgbmqxcmd, Qt::LeftButton);
            QTRY_VERIFY(asker.isNull());
            back = main;
        }
        // The windows the user goes back to, and those of them minimised
        // while the document is shown.
        const QList<QPointer<QWidget>> way = ui::wayBack(back);
        QList<QPointer<QWidget>> hidden;
        if (minimised == QLatin1String("way back"))
            hidden = way;
        else if (!minimised.isEmpty())
            hidden = {back};
        if (minimised == QLatin1String("maximised asker")) {
            back->showMaximized();
            QTRY_VERIFY(back->isMaximized());
        }
        QVERIFY(way.size() >= hidden.size());
        for (const QPointer<QWidget> &w : std::as_const(hidden)) {
            w->showMinimized();
            QTRY_VERIFY(w->isMinimized());
        }
        test::dropActiveWindow();
        QVERIFY(!QApplication::activeWindow());
        if (minimised == QLatin1String("asker, under active")) {
            QWidget *under = way.value(1);
            QVERIFY(under && !under->isEnabled() && !under->isMinimized());
            under->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), under);
        }

        office->close(run);
        QTRY_COMPARE(QApplication::activeWindow(), back);
        QVERIFY(back->isEnabled());
        for (const QPointer<QWidget> &w : way) {
            QVERIFY(w);
            QVERIFY2(w->isVisible() && !w->isMinimized(), qPrintable(w->objectName()));
        }
        QCOMPARE(back->isMaximized(), minimised == QLatin1String("maximised asker"));
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
    }

    // The word processor's profiles live in a folder of the user's own that
    // nobody else can write: the runtime folder when it is private, else the
    // cache folder. A folder made beforehand by another account (mode 777,
    // and another owner where the test may give it one) is never used: at
    // the old place in the shared temporary folder it is passed by, where
    // the profiles go it is refused with a message naming it and nothing is
    // started. A cache folder still to be made is checked from the deepest
    // level that exists up before anything is made in it. A runtime folder
    // passed by is not handed to the word processor either; one still to be
    // made inside another account's folder is left out before the toolkit
    // starts, and nothing is made there.
    void profileFolderIsTheUsersOwn_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("root");    // where the profiles go, under the row's folder
        QTest::addColumn<QString>("refused"); // the folder refused, under the row's folder
        QTest::newRow("another account's folder at the old place") << S("old place") << S("run/qolva-office") << QString();
        QTest::newRow("runtime folder others may enter") << S("open runtime") << S("cache/qolva/office") << QString();
        QTest::newRow("runtime folder of another account") << S("foreign runtime") << S("cache/qolva/office") << QString();
        QTest::newRow("no runtime folder, no cache folder yet") << S("no runtime") << S("new/cache/qolva/office") << QString();
        QTest::newRow("missing runtime folder inside another account's folder")
            << S("missing foreign runtime") << S("cache/qolva/office") << QString();
        QTest::newRow("another account's profile folder") << S("foreign root") << QString() << S("run/qolva-office");
        QTest::newRow("profile folder a link") << S("linked root") << QString() << S("run/qolva-office");
        QTest::newRow("cache folder others may write") << S("open cache") << QString() << S("cache");
        QTest::newRow("cache below another account's folder") << S("foreign above cache") << QString() << S("foreign");
        QTest::newRow("cache through a link to another account's folder") << S("linked foreign above cache") << QString()
                                                                          << S("foreign");
    }
    void profileFolderIsTheUsersOwn()
    {
        QFETCH(QString, setup);
        QFETCH(QString, root);
        QFETCH(QString, refused);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const auto foreign = [](const QString &path) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
            // Another owner where the test may give one.
            if (::getuid() == 0)
                QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        };
        const QString run = home.filePath(S("run")), cache = home.filePath(S("cache"));
        QVERIFY(QDir().mkpath(run) && QDir().mkpath(cache));
        QVERIFY(::chmod(QFile::encodeName(run).constData(), 0700) == 0);
        const QByteArray oldRun = qgetenv("XDG_RUNTIME_DIR"), oldCache = qgetenv("XDG_CACHE_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", oldRun);
            qputenv("XDG_CACHE_HOME", oldCache);
        });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const auto office = useOffice();
        const QString oldPlace = QDir::tempPath() + S("/qolva-office-%1").arg(::getuid());
        if (setup == QLatin1String("old place")) {
            foreign(oldPlace);
        } else if (setup == QLatin1String("open runtime")) {
            QVERIFY(::chmod(QFile::encodeName(run).constData(), 0755) == 0);
        } else if (setup == QLatin1String("foreign runtime")) {
            foreign(run);
        } else if (setup == QLatin1String("no runtime")) {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(S("new/cache"))));
        } else if (setup == QLatin1String("missing foreign runtime")) {
            foreign(home.filePath(S("foreign")));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(S("foreign/run"))));
            // As the program's start does before the toolkit starts.
            doc::leaveUnusableRuntimeFolder();
            QVERIFY(!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
        } else if (setup == QLatin1String("foreign root")) {
            foreign(home.filePath(refused));
        } else if (setup == QLatin1String("linked root")) {
            QVERIFY(QDir().mkpath(home.filePath(S("elsewhere"))));
            QVERIFY(QFile::link(home.filePath(S("elsewhere")), home.filePath(refused)));
        } else if (setup == QLatin1String("open cache")) {
            qunsetenv("XDG_RUNTIME_DIR");
            QVERIFY(::chmod(QFile::encodeName(cache).constData(), 0777) == 0);
        } else if (setup.endsWith(QLatin1String("foreign above cache"))) {
            qunsetenv("XDG_RUNTIME_DIR");
            foreign(home.filePath(refused));
            QString above = home.filePath(refused);
            if (setup.startsWith(QLatin1String("linked"))) {
                above = home.filePath(S("link"));
                QVERIFY(QFile::link(home.filePath(refused), above));
            }
            qputenv("XDG_CACHE_HOME", QFile::encodeName(above + S("/a/cache")));
        }

        frm_zhu *main = loadMain();
        trigger("dj_tjxmhz");
        if (!refused.isEmpty()) {
            QVERIFY(main->isEnabled());
            QCOMPARE(messageTexts(), QStringList{S("无法启动文字处理程序LibreOffice：存放其设置的文件夹“%1”不属于当前用户，"
                                                   "或者其他用户可以修改它。")
                                                     .arg(home.filePath(refused))});
            QVERIFY(office->processes().isEmpty());
            QCOMPARE(doc::testing::runningPreviews(), 0);
            // Nothing was written into the refused folder.
            QVERIFY(QDir(home.filePath(refused)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
            QVERIFY(!QFileInfo::exists(home.filePath(S("cache/qolva"))));
            QVERIFY(QDir(home.filePath(S("elsewhere"))).isEmpty());
            return;
        }
        const test::FakeOffice::Run shown = shownRun(*office, 1);
        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        const QString profile = home.filePath(root) + S("/preview");
        QCOMPARE(office->processes()[0].second, QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded));
        QCOMPARE(office->runtimeFolders(), QStringList{root.startsWith(QLatin1String("run/")) ? run : QString()});
        // Every folder from the row's folder down to the profile is the
        // user's own, no link, and nobody else may write it.
        for (QString at = profile; at != home.path(); at = QFileInfo(at).absolutePath()) {
            if (setup == QLatin1String("foreign runtime") && at == run)
                continue;
            struct stat st;
            QVERIFY2(::lstat(QFile::encodeName(at).constData(), &st) == 0, qPrintable(at));
            QVERIFY2(S_ISDIR(st.st_mode), qPrintable(at));
            QCOMPARE(st.st_uid, ::getuid());
            QCOMPARE(st.st_mode & (S_IWGRP | S_IWOTH), 0u);
        }
        if (setup == QLatin1String("old place"))
            QVERIFY(QDir(oldPlace).isEmpty());
        if (setup == QLatin1String("missing foreign runtime"))
            QVERIFY(QDir(home.filePath(S("foreign"))).isEmpty());
        office->close(shown);
        QTRY_VERIFY(main->isEnabled());
    }

    // The program ends while its window's preview is shown: the word
    // processor is left showing the document, and when it closes the
    // document the preview ends touching nothing of the gone window.
    void programEndsWhileAPreviewIsShown()
    {
        const auto office = useOffice();
        bool held = false;
        QCOMPARE(test::startAndExit([&] {
                     trigger("dj_qgb1");
                     shownRun(*office, 1);
                     held = !mainWindow()->isEnabled();
                 }),
                 0);
        QVERIFY(held);
        QVERIFY(!mainWindowExists());
        const test::FakeOffice::Run run = office->runs().value(0);
        QVERIFY(run.open);
        QCOMPARE(doc::testing::runningPreviews(), 1);
        office->close(run);
        QTRY_COMPARE(doc::testing::runningPreviews(), 0);
        QVERIFY(!doc::isShown(run.document));
    }

    // The main window's own previews: held disabled during the wait, its
    // close box is refused, and it is usable again afterwards.
    void mainWindowKeptThroughItsPreviews_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("registration form") << S("dj_dyxm");
        QTest::newRow("blank form") << S("dj_xmdy");
        QTest::newRow("summary table") << S("dj_tjxmhz");
        QTest::newRow("department statistics") << S("qktj");
        QTest::newRow("blank national tables") << S("dj_qgb1");
    }
    void mainWindowKeptThroughItsPreviews()
    {
        QFETCH(QString, command);
        frm_zhu *main = loadMain();
        {
            db::Connection c(GetConnString());
            c.exec(S("UPDATE JCSJB SET DJ_RQXX = '2020.06.01'"));
        }
        main->ListView1->setCurrentIndex(main->ListView1->listModel()->index(0, 0));
        bool refused = false;
        m_word->setWhileShown([&](const doc::testing::FakeWordProcessor::Call &) {
            refused = !main->isEnabled() && !main->close() && main->isVisible();
        });
        trigger(command.toLatin1().constData());
        m_word->setWhileShown(nullptr);

        QVERIFY2(msg::messages().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(m_word->calls.size(), 1);
        QVERIFY(refused);
        QVERIFY(mainWindowExists());
        QVERIFY(main->isEnabled());
        QVERIFY(main->Label5->text().isEmpty());
        QCOMPARE(main->ListView1->count(), 3);
    }
};

QTEST_MAIN(TestPreviewWait)
#include "test_previewwait.moc"

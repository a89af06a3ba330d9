// While a document is shown in the word processor the program keeps handling
// events: a window closed meanwhile goes, and the command that waited carries
// on without it, with nothing lost.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "admin/numberingwindows.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "main/resultlists.h"
#include "main/resultsummary.h"
#include "platform/db/database.h"
#include "platform/doc/wordprocessor.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "reports/summarytables.h"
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

int projectCount(const QString &db) { return test::countRows(db, S("SELECT 1 FROM JCSJB")); }

QStringList messageTexts()
{
    QStringList out;
    for (const auto &m : msg::messages())
        out << m.text;
    return out;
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

    // The edit window closed by its close box while its form is shown goes;
    // the main window is usable again and the stored project unchanged.
    void editWindowClosedWhileItsFormIsShown()
    {
        frm_zhu *main = loadMain();
        gSelName = S("项目甲");
        gSelUnit = S("单位'1");
        gEditMode = QStringLiteral("0");
        project_form::showEditWindow(project_form::EditOpener::MainWindow);
        QPointer<project_form::ProjectWindow> w = project_form::editWindow();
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

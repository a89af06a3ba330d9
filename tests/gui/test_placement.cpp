// Windows open with their whole frame on the screen, centred over the window
// that opened them: the numbering windows, the administrator's windows, code
// maintenance, the import and history-year windows, the type chooser, the
// project windows, the query window, its result lists and the custom report,
// and the program's own dialogs. The offscreen platform gives every window a
// frame once it exists, as a window manager does after mapping, so the
// placement by the frame's real size is exercised as well. Message boxes
// that follow a dialog open over the window that ran it.
#include <QApplication>
#include <QComboBox>
#include <QAction>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "admin/codetablewindows.h"
#include "admin/numberingwindows.h"
#include "admin/passwordwindows.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "exchange/archive.h"
#include "exchange/backuprestore.h"
#include "exchange/historyyear.h"
#include "exchange/historyyearexport.h"
#include "exchange/importwindows.h"
#include "main/frm_cglx.h"
#include "main/frm_djcx.h"
#include "main/frm_zhu.h"
#include "main/resultlists.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "project_form/listdialogs.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "reports/customreportwindow.h"
#include "reports/registrationform.h"
#include "support/testsupport.h"

#include <functional>
#include <memory>

using namespace qolva;
using qolva::test::topLevel;

namespace {

// A screen large enough for the program's windows beside an opener that
// stands off its centre (the offscreen platform's own screen is smaller
// than the project windows). Set before the test's application is made.
QTemporaryDir g_screenConfig;
const bool g_largeScreen = [] {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" || !g_screenConfig.isValid())
        return false;
    const QString path = g_screenConfig.filePath(QStringLiteral("screen.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(R"({"windowFrameMargins": true, "screens": [{"name": "screen", "x": 0, "y": 0,
                "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return true;
}();

QString S(const char *s) { return QString::fromUtf8(s); }

QString describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window's frame lies on the available area of its screen and its centre
// is the centre of `over` along each axis where the frame fits; where it does
// not fit, the frame starts at the area's start (its title bar on the screen).
void expectCentredOver(QWidget *w, const QRect &over)
{
    QVERIFY(QTest::qWaitForWindowExposed(w, test::kEventWaitMs));
    QCoreApplication::processEvents();
    const QRect frame = w->frameGeometry();
    const QRect area = w->screen()->availableGeometry();
    const QString where = w->objectName() + QStringLiteral(": frame ") + describe(frame) + QStringLiteral(" over ")
                          + describe(over) + QStringLiteral(" on ") + describe(area);
    QVERIFY2(frame.size() != w->geometry().size(), qPrintable(where + QStringLiteral(" has no frame")));
    struct Axis {
        int start, end, centre, areaStart, areaEnd, overCentre;
    };
    for (const Axis &a : {Axis{frame.left(), frame.right(), frame.center().x(), area.left(), area.right(),
                               over.center().x()},
                          Axis{frame.top(), frame.bottom(), frame.center().y(), area.top(), area.bottom(),
                               over.center().y()}}) {
        if (a.end - a.start <= a.areaEnd - a.areaStart) {
            QVERIFY2(a.start >= a.areaStart && a.end <= a.areaEnd, qPrintable(where));
            QVERIFY2(qAbs(a.centre - a.overCentre) <= 1, qPrintable(where));
        } else {
            QVERIFY2(a.start == a.areaStart, qPrintable(where));
        }
    }
}

// Moves a window so that the centre of its frame is at c.
void moveFrameCentre(QWidget *w, const QPoint &c)
{
    const QRect f = w->frameGeometry();
    w->move(c.x() - f.width() / 2, c.y() - f.height() / 2);
    QCoreApplication::processEvents();
}

// The main window loaded and shown, the centre of its frame moved from the
// screen's centre by offset; null when it cannot be shown.
frm_zhu *showMainWindow(const QPoint &offset)
{
    frm_zhu *main = mainWindow();
    main->Form_Load();
    main->resize(640, 420);
    main->show();
    if (!QTest::qWaitForWindowExposed(main, test::kEventWaitMs))
        return nullptr;
    moveFrameCentre(main, main->screen()->availableGeometry().center() + offset);
    return main;
}

// Runs check on the modal box once it is shown, from inside the box's event
// loop; whatever happens there, the box's loop then ends.
void whenModalShown(QObject *context, std::function<void(QWidget *)> check)
{
    QTimer::singleShot(0, context, [check = std::move(check)] {
        QWidget *modal = QApplication::activeModalWidget();
        const auto close = qScopeGuard([modal] {
            if (modal && modal->isVisible())
                modal->close();
        });
        check(modal);
    });
}

// Highlights and makes current the first row of a project list.
void pickFirstRow(ProjectListView *list)
{
    const QModelIndex first = list->listModel()->index(0, 0);
    list->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->setCurrentIndex(first);
}

} // namespace

class TestPlacement : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> pf;
    std::unique_ptr<QWidget> owner;

    // The opener stands away from the screen's centre, so that a window
    // centred on the screen is not taken for one centred over it.
    void showOwner()
    {
        owner = std::make_unique<QWidget>();
        owner->setWindowTitle(QStringLiteral("owner"));
        owner->resize(500, 360);
        owner->move(200, 150);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get(), test::kEventWaitMs));
        const QRect area = owner->screen()->availableGeometry();
        QVERIFY(qAbs(owner->frameGeometry().center().x() - area.center().x()) > 20);
    }

private Q_SLOTS:
    void init()
    {
        pf = std::make_unique<test::WindowFolder>();
        pf->addSiblings();
        showOwner();
    }
    void cleanup()
    {
        project_form::ListDialog::testHook = nullptr;
        project_form::frm_alarm::testHook = nullptr;
        reports::testing::setDirSelectScript({});
        test::closeProjectWindows();
        closeTypeChooser();
        if (mainWindowExists())
            delete mainWindow();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("frm_")))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        owner.reset();
        pf.reset();
    }

    // The windows opened over one window: each centred over it.
    void windowsOpenCentredOverTheirOpener()
    {
        const std::pair<const char *, std::function<QWidget *(QWidget *)>> windows[] = {
            {"frm_zgbmxz", [](QWidget *o) { return admin::openNumbering(o); }},
            {"frm_admin", [](QWidget *o) { return admin::openAdminLogin(o, 0); }},
            {"frm_xgmm", [](QWidget *o) { return admin::openChangePassword(o); }},
            {"frm_dmwh", [](QWidget *o) { return admin::openCodeMaintenance(o); }},
            {"frm_drxm", [](QWidget *o) { auto *w = new exchange::frm_drxm(o); w->show(); return w; }},
            {"frm_drndxz",
             [](QWidget *o) {
                 auto *w = new exchange::frm_drndxz(o, {QStringLiteral("2019"), QStringLiteral("2020")});
                 w->show();
                 return w;
             }},
            {"frm_lnndbf", [](QWidget *o) { return exchange::openHistoryYearExport(o); }},
            {"frm_gdnd", [](QWidget *o) { auto *w = new exchange::frm_gdnd(o); w->show(); return w; }},
            {"frm_jzlnsj",
             [](QWidget *o) {
                 auto *w = new exchange::frm_jzlnsj(o, {QStringLiteral("2019")});
                 w->show();
                 return w;
             }},
            {"frm_sjqc",
             [](QWidget *o) {
                 exchange::clearYearCommand(o);
                 return exchange::clearYearWindow();
             }},
        };
        for (const auto &[name, open] : windows) {
            owner->setEnabled(true);
            QWidget *w = open(owner.get());
            QVERIFY2(w, name);
            QCOMPARE(w->objectName(), QString::fromLatin1(name));
            expectCentredOver(w, owner->frameGeometry());
            if (QTest::currentTestFailed())
                return;
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Windows opened from another window of the program: the numbering list
    // over the department chooser (which it replaces), the issue window over
    // the list, the add window over code maintenance.
    void windowsOpenCentredOverTheWindowThatOpenedThem()
    {
        const QString gfk = QStringLiteral("国家国防科技工业局");
        test::insertProject(gConnString, QStringLiteral("甲"), QStringLiteral("一厂"));
        {
            db::Connection c(gConnString);
            c.exec(QStringLiteral("UPDATE JCSJB SET ZG_BM = ?"), {gfk});
        }
        admin::frm_zgbmxz *chooser = admin::openNumbering(owner.get());
        expectCentredOver(chooser, owner->frameGeometry());
        const QRect chooserFrame = chooser->frameGeometry();
        ui::chooseText(chooser->zgbmcom, gfk);
        ui::testing::queueInput(QStringLiteral("2020"));
        chooser->dj_fdjhqdcmd->click();
        admin::frm_djhview *list = chooser->numberingList();
        QVERIFY(list && list->isVisible());
        QVERIFY(!chooser->isVisible());
        expectCentredOver(list, chooserFrame);
        list->dj_scdjhcmd->click();
        QWidget *issue = list->issueWindow();
        QVERIFY(issue);
        QCOMPARE(issue->objectName(), QStringLiteral("frm_scts"));
        expectCentredOver(issue, list->frameGeometry());
        list->close();

        admin::frm_dmwh *codes = admin::openCodeMaintenance(owner.get());
        QVERIFY(QTest::qWaitForWindowExposed(codes, test::kEventWaitMs));
        codes->List1->setCurrentRow(0);
        codes->cmmtj->click();
        auto *add = topLevel<QWidget>(QStringLiteral("frm_dmtj"));
        QVERIFY(add);
        expectCentredOver(add, codes->frameGeometry());
        add->close();
        codes->Command1->click();
        auto *password = topLevel<QWidget>(QStringLiteral("frm_xgmm"));
        QVERIFY(password);
        expectCentredOver(password, codes->frameGeometry());
    }

    // The numbering list asks for the registration year while it is being
    // made, before it is shown: the year box belongs to the department
    // chooser the user works in and opens centred over it, wherever the
    // main window and the chooser stand.
    void yearBoxOpensOverTheChooser()
    {
        QVERIFY(g_largeScreen || qgetenv("QT_QPA_PLATFORM") != "offscreen");
        owner.reset();
        const QString gfk = QStringLiteral("国家国防科技工业局");
        test::insertProject(gConnString, S("甲"), S("一厂"));
        db::Connection(gConnString).exec(QStringLiteral("UPDATE JCSJB SET ZG_BM = ?"), {gfk});
        frm_zhu *main = showMainWindow(QPoint(-150, -110));
        QVERIFY(main);
        const QRect area = main->screen()->availableGeometry();

        const auto openChooser = [&](const QPoint &place) -> admin::frm_zgbmxz * {
            main->findChild<QAction *>(QStringLiteral("dj_scdjh"))->trigger();
            auto *chooser = topLevel<admin::frm_zgbmxz>(QStringLiteral("frm_zgbmxz"));
            if (!chooser)
                return nullptr;
            expectCentredOver(chooser, main->frameGeometry());
            // The user moves the chooser away from the main window.
            moveFrameCentre(chooser, place);
            ui::chooseText(chooser->zgbmcom, gfk);
            return chooser;
        };
        const auto closeList = [](admin::frm_zgbmxz *chooser) {
            QVERIFY(chooser->numberingList());
            chooser->numberingList()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        // Scripted: the box's owner is the chooser, not the list still hidden.
        admin::frm_zgbmxz *chooser = openChooser(area.center() + QPoint(160, 120));
        QVERIFY(chooser);
        ui::testing::queueInput(QStringLiteral("2020"));
        chooser->dj_fdjhqdcmd->click();
        QCOMPARE(ui::testing::dialogCalls().last().title, S("修改成果登记年度提示！"));
        QCOMPARE(ui::testing::dialogCalls().last().owner.data(), chooser);
        closeList(chooser);
        QVERIFY(main->isEnabled());

        // Shown for real: centred over the chooser where the user left it.
        chooser = openChooser(area.center() + QPoint(180, -130));
        QVERIFY(chooser);
        const QRect chooserFrame = chooser->frameGeometry();
        QVERIFY(qAbs(chooserFrame.center().x() - main->frameGeometry().center().x()) > 100);
        ui::testing::setDialogsScripted(false);
        const auto scripted = qScopeGuard([] { ui::testing::setDialogsScripted(true); });
        bool checked = false;
        whenModalShown(chooser, [&](QWidget *modal) {
            auto *box = qobject_cast<QInputDialog *>(modal);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), S("修改成果登记年度提示！"));
            box->setObjectName(QStringLiteral("year box"));
            expectCentredOver(box, chooserFrame);
            checked = !QTest::currentTestFailed();
            box->setTextValue(QStringLiteral("2021"));
            box->accept();
        });
        chooser->dj_fdjhqdcmd->click();
        QVERIFY(checked);
        QCOMPARE(chooser->numberingList()->Label5->text(), QStringLiteral("2021"));
        closeList(chooser);
    }

    // The program's windows, each opened through its opener's own command,
    // with that opener moved away from the screen's centre and from where
    // the opener before it stood. The entry window, loaded hidden while the
    // type chooser is open, opens over the main window where it stands when
    // the chooser's OK shows it.
    void programWindowsOpenCentredOverTheirOpeners()
    {
        QVERIFY(g_largeScreen || qgetenv("QT_QPA_PLATFORM") != "offscreen");
        owner.reset();
        test::insertProject(gConnString, S("甲"), S("一厂"));
        test::insertProject(historyDbPath(), S("乙"), S("二厂"), S("应用技术"), QStringLiteral("2019"));
        frm_zhu *main = mainWindow();
        main->Form_Load();
        main->resize(640, 420);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main, test::kEventWaitMs));
        const auto chooser = [] { return test::topLevel<frm_cglx>(QStringLiteral("frm_cglx")); };
        const auto closeResults = [] {
            if (reports::zdybb *report = reports::customReportWindow())
                report->close();
            if (frm_dnll *list = currentYearResultList())
                list->dj_dncxtcmd->click();
            if (frm_lsll *list = earlierYearResultList())
                list->dj_lnjscmd->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        struct Step {
            const char *what;
            const char *window;
            std::function<QWidget *()> opener;
            std::function<void()> open;
            std::function<void()> done;
        };
        const auto onMain = [] { return static_cast<QWidget *>(mainWindow()); };
        const Step steps[] = {
            {"type chooser", "frm_cglx", onMain, [] { mainWindow()->dj_tjcmd_Click(); }, {}},
            {"entry window from the chooser", "frm_tj", onMain, [&] { chooser()->Command5->click(); },
             test::closeProjectWindows},
            {"entry window from the popup menu", "frm_tj", onMain, [] { mainWindow()->dj_kjtj_Click(); },
             test::closeProjectWindows},
            {"edit window", "frm_xg", onMain,
             [] {
                 pickFirstRow(mainWindow()->ListView1);
                 mainWindow()->dj_xgcmd_Click();
             },
             test::closeProjectWindows},
            {"copy-and-add window", "frm_xg", onMain,
             [] {
                 pickFirstRow(mainWindow()->ListView1);
                 mainWindow()->dj_tjfzcmd_Click();
             },
             test::closeProjectWindows},
            {"query window", "frm_djcx", onMain, [] { mainWindow()->dj_cxcmd_Click(); }, {}},
            {"current-year result list", "frm_dnll", [] { return static_cast<QWidget *>(queryWindow()); },
             [] { queryWindow()->CmdOK->click(); }, {}},
            {"edit window from the result list", "frm_xg",
             [] { return static_cast<QWidget *>(currentYearResultList()); },
             [] {
                 pickFirstRow(currentYearResultList()->ListView1);
                 currentYearResultList()->dj_cxbjcmd->click();
             },
             test::closeProjectWindows},
            {"custom report from the result list", "zdybb",
             [] { return static_cast<QWidget *>(currentYearResultList()); },
             [] { currentYearResultList()->dscbb->click(); }, closeResults},
            {"earlier-years query window", "frm_djcx", onMain, [] { mainWindow()->dj_lnsjcx_Click(); }, {}},
            {"earlier-years result list", "frm_lsll", [] { return static_cast<QWidget *>(queryWindow()); },
             [] { queryWindow()->CmdOK->click(); }, {}},
            {"view window from the earlier-years list", "frm_xg",
             [] { return static_cast<QWidget *>(earlierYearResultList()); },
             [] {
                 ProjectListView *list = earlierYearResultList()->ListView1;
                 pickFirstRow(list);
                 Q_EMIT list->doubleClicked(list->currentIndex());
             },
             test::closeProjectWindows},
            {"custom report from the earlier-years list", "zdybb",
             [] { return static_cast<QWidget *>(earlierYearResultList()); },
             [] { earlierYearResultList()->lscbb->click(); }, closeResults},
        };
        const QRect area = main->screen()->availableGeometry();
        const QPoint places[2] = {area.center() - QPoint(120, 90), area.center() + QPoint(120, 90)};
        int n = 0;
        for (const Step &step : steps) {
            QWidget *opener = step.opener();
            QVERIFY2(opener && opener->isVisible(), step.what);
            moveFrameCentre(opener, places[n++ % 2]);
            const QRect over = opener->frameGeometry();
            step.open();
            auto *w = test::topLevel<QWidget>(QString::fromLatin1(step.window));
            QVERIFY2(w, step.what);
            expectCentredOver(w, over);
            if (QTest::currentTestFailed()) {
                qWarning("step: %s", step.what);
                return;
            }
            if (step.done)
                step.done();
        }
    }

    // The program's own dialogs open over the window they belong to: the
    // list dialogs and the summary notice over the project window, the
    // output-file chooser over the main window.
    void dialogsOpenCentredOverTheirWindow()
    {
        owner.reset();
        test::insertProject(gConnString, S("甲"), S("一厂"));
        db::Connection(gConnString).exec(QStringLiteral("UPDATE JCSJB SET DJ_RQXX = ?"), {QStringLiteral("2020.06.15")});
        frm_zhu *main = showMainWindow(QPoint(-120, -90));
        QVERIFY(main);
        const QRect area = main->screen()->availableGeometry();

        QStringList seen;
        const auto check = [&seen](QWidget *dialog, QWidget *over) {
            const QRect frame = over->frameGeometry();
            expectCentredOver(dialog, frame);
            if (!QTest::currentTestFailed())
                seen << dialog->objectName() + QLatin1Char('/') + dialog->windowTitle();
        };
        reports::testing::setDirSelectScript([&](reports::frmDirSelect &d) {
            check(&d, mainWindow());
            d.Command2->click();
        });
        pickFirstRow(main->ListView1);
        main->dj_dyxmb_Click();
        QVERIFY(!QTest::currentTestFailed());

        project_form::showEntryWindow(S("应用技术"));
        project_form::ProjectWindow *entry = project_form::entryWindow();
        QVERIFY(QTest::qWaitForWindowExposed(entry, test::kEventWaitMs));
        moveFrameCentre(entry, area.center() + QPoint(100, 60));
        project_form::ListDialog::testHook = [&](project_form::ListDialog &d) {
            d.setObjectName(QStringLiteral("list dialog"));
            check(&d, entry);
            d.btncancel->click();
        };
        entry->findChild<QPushButton *>(QStringLiteral("cmd2AddCom"))->click();
        QVERIFY(!QTest::currentTestFailed());
        project_form::frm_alarm::testHook = [&](project_form::frm_alarm &d) {
            d.show();
            check(&d, entry);
            d.Command1->click();
        };
        gSkipWordNotice = false;
        entry->Text3->setText(S("乙"));
        entry->Text4->setText(S("二厂"));
        entry->SSTab1->setCurrentIndex(3);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(seen.size(), 3);
    }

    // A message box that follows a dialog belongs to the window that ran
    // the dialog, also when no window is active as the dialog closes (as
    // after a file dialog, before the window manager gives the focus back).
    void messageAfterAFileDialogOpensOverTheJobsWindow_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("message");
        QTest::newRow("export of a history year") << QStringLiteral("frm_lnndbf") << S("数据导出完成     ");
        QTest::newRow("backup of the history database") << QStringLiteral("owner") << S("历年数据备份完成   ");
    }
    void messageAfterAFileDialogOpensOverTheJobsWindow()
    {
        QFETCH(QString, job);
        QFETCH(QString, message);
        test::insertProject(historyDbPath(), S("乙"), S("二厂"), S("应用技术"), QStringLiteral("2019"));
        const QString target = pf->path(QStringLiteral("out.mdb"));
        ui::testing::clearMessages();
        ui::testing::queueFileName(target);
        QWidget *window = owner.get();
        if (job == QLatin1String("frm_lnndbf")) {
            exchange::frm_lnndbf *w = exchange::openHistoryYearExport(owner.get());
            QVERIFY(QTest::qWaitForWindowExposed(w, test::kEventWaitMs));
            ui::chooseText(w->Combo1, QStringLiteral("2019"));
            window = w;
            test::dropActiveWindow();
            QVERIFY(!QApplication::activeWindow());
            w->Command1->click();
        } else {
            test::dropActiveWindow();
            QVERIFY(!QApplication::activeWindow());
            exchange::backupCommand(owner.get());
        }
        QVERIFY(QFileInfo::exists(target));
        const auto &calls = ui::testing::dialogCalls();
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls.last().owner.data(), window);
        const auto &ms = ui::testing::messages();
        QCOMPARE(ms.size(), 1);
        QCOMPARE(ms[0].text, message);
        QCOMPARE(ms[0].owner.data(), window);
    }

    // A message box shown for real opens centred over its window: the one
    // given, or, when none is given and none is active, the window that the
    // dialog closed just before ran over.
    void messageBoxOpensCentredOverItsWindow()
    {
        ui::testing::setScripted(false);
        const auto scripted = qScopeGuard([] { ui::testing::setScripted(true); });
        int answered = 0;
        const auto checkOnceShown = [&] {
            whenModalShown(owner.get(), [&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                QVERIFY(box);
                box->setObjectName(QStringLiteral("message box"));
                expectCentredOver(box, owner->frameGeometry());
                ++answered;
                box->done(QMessageBox::Ok);
            });
        };
        checkOnceShown();
        ui::msgBox(S("甲"), ui::kInfoTitle, ui::Icon::Information, ui::Buttons::Ok, ui::Answer::Ok, owner.get());
        QVERIFY(!QTest::currentTestFailed());

        test::dropActiveWindow();
        QVERIFY(!QApplication::activeWindow());
        QVERIFY(ui::saveFileName(QString(), QString(), QString(), owner.get()).isEmpty());
        checkOnceShown();
        ui::info(S("乙"));
        QCOMPARE(answered, 2);
    }

    // An opener that is hidden, minimised, off the screen or absent, and a
    // window larger than the screen.
    void openerHiddenOffScreenOrAbsent()
    {
        const QRect area = owner->screen()->availableGeometry();
        enum class Opener { Hidden, Minimised, OffScreen, None };
        struct Case {
            const char *what;
            Opener opener;
            int widthTwips, heightTwips;
        } cases[] = {
            {"hidden opener", Opener::Hidden, 4200, 2000},
            {"minimised opener", Opener::Minimised, 4200, 2000},
            {"opener off the screen", Opener::OffScreen, 4200, 2000},
            {"no opener", Opener::None, 4200, 2000},
            {"larger than the screen", Opener::None, 30000, 30000},
        };
        for (const Case &c : cases) {
            showOwner();
            QWidget *opener = owner.get();
            switch (c.opener) {
            case Opener::Hidden:
                owner->hide();
                break;
            case Opener::Minimised:
                owner->showMinimized();
                break;
            case Opener::OffScreen:
                owner->move(area.right() + 400, area.bottom() + 300);
                break;
            case Opener::None:
                opener = nullptr;
                break;
            }
            QWidget w;
            w.setObjectName(QString::fromLatin1(c.what));
            ui::openCentred(&w, c.widthTwips, c.heightTwips, opener);
            w.show();
            if (c.opener == Opener::OffScreen) {
                // Pulled onto the screen, into the corner nearest its opener.
                QVERIFY(QTest::qWaitForWindowExposed(&w, test::kEventWaitMs));
                QCoreApplication::processEvents();
                QVERIFY2(area.contains(w.frameGeometry()), qPrintable(describe(w.frameGeometry())));
                QCOMPARE(w.frameGeometry().bottomRight(), area.bottomRight());
            } else {
                // An opener that cannot be seen leaves the window centred on the screen.
                expectCentredOver(&w, area);
            }
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"

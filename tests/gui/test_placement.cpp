// Windows open with their whole frame on the screen, centred over the window
// that opened them: the numbering windows, the administrator's windows, code
// maintenance, the import and history-year windows. The offscreen platform
// gives every window a frame once it exists, as a window manager does after
// mapping, so the placement by the frame's real size is exercised as well.
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "admin/codetablewindows.h"
#include "admin/numberingwindows.h"
#include "admin/passwordwindows.h"
#include "app/globals.h"
#include "exchange/archive.h"
#include "exchange/historyyear.h"
#include "exchange/historyyearexport.h"
#include "exchange/importwindows.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/placement.h"
#include "support/testsupport.h"

#include <functional>
#include <memory>

using namespace qolva;
using qolva::test::topLevel;

namespace {

QString describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window's frame lies on the available area of its screen and its centre
// is the centre of `over` along each axis where the frame fits; where it does
// not fit, the frame starts at the area's start (its title bar on the screen).
void expectCentredOver(QWidget *w, const QRect &over)
{
    QVERIFY(QTest::qWaitForWindowExposed(w));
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
        QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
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
        QVERIFY(QTest::qWaitForWindowExposed(codes));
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
                QVERIFY(QTest::qWaitForWindowExposed(&w));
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

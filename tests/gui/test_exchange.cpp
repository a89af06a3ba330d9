// The exchange-file commands of the main window: export from the menu and
// the popup, the history-year export window, the import window with its
// duplicate list and the multi-year year chooser.
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "app/schema.h"
#include "exchange/historyyearexport.h"
#include "exchange/importwindows.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace qolva;
using qolva::test::topLevel;
using namespace qolva::exchange;
namespace msg = qolva::ui::testing;

namespace {

// Drives the main window's exchange commands through their menu actions and checks the messages,
// window states and database contents that result, using the msg testing hooks to queue file names
// and answers and to record every message box. Each slot gets a fresh WindowFolder and temporary
// output directory from init, and cleanup closes leftover frm_ windows other than the main one
// before dropping both. Helpers build exchange databases by copying the blank exchange file and
// inserting complete projects, and count reads row counts straight from a database file, so
// results are checked without the GUI. settle sends only pending DeferredDelete events, so objects
// scheduled with deleteLater are destroyed before topLevel looks for windows.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Reads a whole file so a test can compare a database byte for byte before and after a refused
// import; a file that cannot be opened yields an empty array.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens a new connection per call and pastes table and where into the SQL unescaped; the default
// where of 1 counts every row.
int count(const QString &dbPath, const QString &table, const QString &where = QStringLiteral("1"))
{
    db::Connection c(dbPath);
    return c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)).toInt();
}

// A project with its required fields filled in and one person.
void addProject(const QString &dbPath, const QString &name, const QString &unit, const QString &year = QStringLiteral("当年"))
{
    // insertProject gives the type 应用技术 and the year; the UPDATE then puts 'x' into the listed
    // unit and result fields, so only fields a test clears again, as
    // incompleteProjectFromMenuAndPopup does with DH_DW and ZG_BM, are reported as unfinished.
    test::insertProject(dbPath, name, unit, QStringLiteral("应用技术"), year);
    db::Connection c(dbPath);
    c.exec(QStringLiteral("UPDATE JCSJB SET XZ_DW='x', DZ_DW='x', LXR_DW='x', DH_DW='x', RYS='x', DWS='x', CG_MJ='x', "
                          "RW_LY='x', CG_SP='x', YY_QK='x', YY_FW='x', ZR_FW='x', ZG_BM='x' WHERE MC_XMZ=?"),
           {name});
    // The member row carries the project's name, unit and year in DJ_RQ; multiYearImport relies on
    // that year, expecting exactly one member after importing only 2018.
    c.exec(QStringLiteral("INSERT INTO zGroupMember (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao, DJ_RQ) VALUES ('人',?,?,1,?)"),
           {name, unit, year});
}

// Replaces any file at path with a copy of the blank exchange database, then adds each project;
// each list holds name, unit and an optional year that defaults to 当年 as in addProject. An empty
// list gives a valid exchange database with no projects.
QString exchangeFile(const QString &path, const QList<QStringList> &projects)
{
    QFile::remove(path);
    db::copyFileBytes(blankExchangeDbPath(), path);
    for (const QStringList &p : projects)
        addProject(path, p.at(0), p.at(1), p.value(2, QStringLiteral("当年")));
    return path;
}

} // namespace

class TestExchange : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> folder;
    // Holds export targets and import files; it is recreated for every test so no file carries
    // over.
    std::unique_ptr<QTemporaryDir> out;

    // Returns the shared main window after Form_Load, a list refill and show, then clears any
    // messages these raised so later checks count only the test's own.
    frm_zhu *main()
    {
        frm_zhu *w = mainWindow();
        w->Form_Load();
        FillProjectList(w->ListView1);
        w->show();
        msg::clearMessages();
        return w;
    }

    // Triggers a main-window action found by its object name, as a menu click would; a missing
    // action fails the test.
    void trigger(const char *item)
    {
        auto *a = mainWindow()->findChild<QAction *>(QString::fromLatin1(item));
        QVERIFY(a);
        a->trigger();
    }

    // Queues file as the next file-dialog answer and runs the import action; an empty name acts as
    // a cancelled dialog. Returns the import window if one stayed open, else null, which is how
    // tests tell a finished or refused import from one waiting on duplicates.
    frm_drxm *import(const QString &file)
    {
        msg::queueFileName(file);
        trigger("dr_dnsjk");
        return topLevel<frm_drxm>(QStringLiteral("frm_drxm"));
    }

private slots:
    void init()
    {
        folder = std::make_unique<test::WindowFolder>();
        out = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // Closes import, export and year windows a failed test may have left open; the main window
        // stays for the next test.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("frm_")) && w->objectName() != QLatin1String("frm_zhu"))
                w->close();
        settle();
        // out is reset before folder, the reverse of the order init created them in.
        out.reset();
        folder.reset();
    }

    void incompleteProjectFromMenuAndPopup()
    {
        addProject(gConnString, QStringLiteral("X"), QStringLiteral("单位"));
        {
            db::Connection c(gConnString);
            // NULL and an empty string are used for the two fields so that both forms are shown to
            // count as unfinished.
            c.exec(QStringLiteral("UPDATE JCSJB SET DH_DW=NULL, ZG_BM=''"));
        }
        frm_zhu *w = main();
        // Both export commands must refuse: one message naming 电话 and 主管部门, IncompleteFlag set, no
        // DC_BJ mark written, and no file dialog opened at any point.
        for (const char *item : {"dj_xmdc", "dj_kjdc"}) {
            msg::clearMessages();
            w->ListView1->selectAllRows();
            trigger(item);
            QCOMPARE(msg::messages().size(), 1);
            QCOMPARE(msg::messages()[0].text,
                     QStringLiteral("项目“X”数据不完整,字段“电话” “主管部门” 数据未完成，不允许导出！"));
            QCOMPARE(msg::messages()[0].icon, ui::Icon::Information);
            QCOMPARE(msg::messages()[0].title, QStringLiteral("信息提示"));
            QVERIFY(w->IncompleteFlag);
            QCOMPARE(count(gConnString, QStringLiteral("JCSJB"), QStringLiteral("DC_BJ<>0")), 0);
        }
        QVERIFY(ui::testing::dialogCalls().isEmpty());
    }

    void selectAllWritesEveryProjectOnceThenOnlyTheHighlighted()
    {
        addProject(gConnString, QStringLiteral("应用"), QStringLiteral("单位A"));
        addProject(gConnString, QStringLiteral("理论"), QStringLiteral("单位B"));
        {
            db::Connection c(gConnString);
            c.exec(QStringLiteral("UPDATE JCSJB SET CG_LX='基础理论' WHERE MC_XMZ='理论'"));
        }
        frm_zhu *w = main();
        // Filtering to 应用技术 leaves one visible row, but dj_xmqx_Click selects every project, so
        // the export asks about 2 and writes both, including 理论 which the filter hides.
        w->Combo1->setCurrentText(QStringLiteral("应用技术"));
        w->Combo1_Click();
        QCOMPARE(w->ListView1->count(), 1);
        w->dj_xmqx_Click();
        const QString target = out->filePath(QStringLiteral("all.mdb"));
        msg::clearMessages();
        msg::queueFileName(target);
        trigger("dj_kjdc");
        QCOMPARE(msg::messages().first().text, QStringLiteral("确定要导出所选的2个项目吗？"));
        QCOMPARE(count(target, QStringLiteral("JCSJB")), 2);
        // The select-all flag is cleared after use, so the next export takes only the highlighted
        // row.
        QVERIFY(!w->SelectAllFlag);

        msg::clearMessages();
        // Two Yes answers are queued for the second export's questions; all.mdb already exists
        // from the first run and ends with one JCSJB row.
        msg::setNextAnswer(ui::Answer::Yes);
        msg::setNextAnswer(ui::Answer::Yes);
        msg::queueFileName(target);
        w->ListView1->selectRow(0);
        trigger("dj_xmdc");
        QCOMPARE(msg::messages().first().text, QStringLiteral("确定要导出所选的1个项目吗"));
        QCOMPARE(msg::messages().last().text, QStringLiteral("导出完成！    "));
        QCOMPARE(count(target, QStringLiteral("JCSJB")), 1);
    }

    void historyYearExportWindow()
    {
        frm_zhu *w = main();
        trigger("dj_lnsjnd");
        auto *h = topLevel<frm_lnndbf>(QStringLiteral("frm_lnndbf"));
        QVERIFY(h);
        QCOMPARE(h->windowTitle(), gAppTitle);
        QCOMPARE(h->Label1->text(), QStringLiteral("请选择导出年度"));
        // With an empty history database the year list is empty and 导出 is disabled, while the main
        // window is disabled until 取消 closes this one.
        QCOMPARE(h->Combo1->count(), 0);
        QVERIFY(!h->Command1->isEnabled());
        QVERIFY(!w->isEnabled());
        h->Command2->click();
        settle();
        QVERIFY(w->isEnabled());

        // Two years are added out of order and 2018 is listed first, so the years appear in
        // ascending order; Command1 stays disabled until one is chosen.
        addProject(historyDbPath(), QStringLiteral("旧"), QStringLiteral("A"), QStringLiteral("2019"));
        addProject(historyDbPath(), QStringLiteral("更旧"), QStringLiteral("A"), QStringLiteral("2018"));
        trigger("dj_lnsjnd");
        h = topLevel<frm_lnndbf>(QStringLiteral("frm_lnndbf"));
        QVERIFY(h);
        QCOMPARE(h->Combo1->count(), 2);
        QCOMPARE(h->Combo1->itemText(0), QStringLiteral("2018"));
        QVERIFY(!h->Command1->isEnabled());
        ui::chooseText(h->Combo1, QStringLiteral("2019"));
        QVERIFY(h->Command1->isEnabled());

        // A cancel keeps the window; an existing target is asked about with "？".
        msg::queueFileName(QString());
        h->Command1->click();
        QVERIFY(topLevel<frm_lnndbf>(QStringLiteral("frm_lnndbf")));
        QVERIFY(msg::messages().isEmpty());
        // The target is created beforehand so the overwrite question appears; after Yes the file
        // holds only the 2019 project, so the year choice filters the export.
        const QString target = out->filePath(QStringLiteral("2019.mdb"));
        QFile::copy(blankExchangeDbPath(), target);
        msg::setNextAnswer(ui::Answer::Yes);
        msg::queueFileName(target);
        h->Command1->click();
        settle();
        QCOMPARE(msg::messages().size(), 2);
        QCOMPARE(msg::messages()[0].text, QStringLiteral("文件“") + target + QStringLiteral("”已经存在，是否覆盖？"));
        QCOMPARE(msg::messages()[0].icon, ui::Icon::None);
        QCOMPARE(msg::messages()[1].text, QStringLiteral("数据导出完成     "));
        QVERIFY(!topLevel<frm_lnndbf>(QStringLiteral("frm_lnndbf")));
        QVERIFY(w->isEnabled());
        QCOMPARE(count(target, QStringLiteral("JCSJB")), 1);
        QCOMPARE(count(target, QStringLiteral("JCSJB"), QStringLiteral("MC_XMZ='旧'")), 1);
    }

    void importWithoutDuplicatesClosesAndRefills()
    {
        frm_zhu *w = main();
        const QString file = exchangeFile(out->filePath(QStringLiteral("in.mdb")),
                                          {{QStringLiteral("新一"), QStringLiteral("A")}, {QStringLiteral("新二"), QStringLiteral("B'")}});
        // With no duplicates no import window remains: the import finishes at once with one done
        // message and the main list refills with both new projects.
        QVERIFY(!import(file));
        settle();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages()[0].text, QStringLiteral("项目导入完成"));
        QCOMPARE(w->ListView1->count(), 2);
        QVERIFY(w->isEnabled());
        // The file dialog's filter is read from the recorded dialog calls.
        QCOMPARE(ui::testing::dialogCalls().last().filter, QStringLiteral("data files (*.mdb)"));
    }

    void importWithDuplicatesReplacesTheTicked()
    {
        addProject(gConnString, QStringLiteral("同一"), QStringLiteral("A"));
        addProject(gConnString, QStringLiteral("同二"), QStringLiteral("A"));
        frm_zhu *w = main();
        const QString file = exchangeFile(out->filePath(QStringLiteral("in.mdb")),
                                          {{QStringLiteral("同一"), QStringLiteral("A")}, {QStringLiteral("同二"), QStringLiteral("B")},
                                           {QStringLiteral("新的"), QStringLiteral("C")}});
        // A failure after the deletions: the message, nothing changed.
        {
            db::Connection c(gConnString);
            // RAISE(ABORT) makes every zGroupMember insert fail, which the import reaches only
            // after its deletions; the byte comparison below checks that those deletions did not
            // stay.
            c.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON zGroupMember BEGIN SELECT RAISE(ABORT, 'no'); END"));
        }
        const QByteArray before = bytes(gConnString);
        frm_drxm *d = import(file);
        QVERIFY(d);
        d->dj_quanx->click();
        d->dr_qd->click();
        settle();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages()[0].text, QStringLiteral("导入数据库错误，请检查并重新选择！      "));
        QCOMPARE(msg::messages()[0].icon, ui::Icon::Information);
        QVERIFY(!topLevel<frm_drxm>(QStringLiteral("frm_drxm")));
        QVERIFY(w->isEnabled());
        QCOMPARE(bytes(gConnString), before);
        {
            db::Connection c(gConnString);
            c.exec(QStringLiteral("DROP TRIGGER refuse"));
        }

        msg::clearMessages();
        d = import(file);
        QVERIFY(d);
        QVERIFY(msg::messages().isEmpty());
        QVERIFY(!w->isEnabled());
        QCOMPARE(d->windowTitle(), gAppTitle);
        QCOMPARE(d->Label1->text(), QStringLiteral("导入项目中已经存在的项目"));
        QCOMPARE(d->ListView1->headerItem()->text(3), QStringLiteral("登记单位"));
        // Only 同一 and 同二 already exist, so two rows are listed, each starting unticked.
        QCOMPARE(d->ListView1->topLevelItemCount(), 2);
        QCOMPARE(d->ListView1->topLevelItem(0)->checkState(0), Qt::Unchecked);
        // Two clicks on dj_quanx still leave every row ticked, so it selects all rather than
        // toggling.
        d->dj_quanx->click();
        d->dj_quanx->click();
        for (int i = 0; i < 2; ++i)
            QCOMPARE(d->ListView1->topLevelItem(i)->checkState(0), Qt::Checked);
        d->dr_qd->click();
        settle();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages()[0].text, QStringLiteral("项目导入完成！  "));
        QVERIFY(!topLevel<frm_drxm>(QStringLiteral("frm_drxm")));
        QVERIFY(w->isEnabled());
        QCOMPARE(w->ListView1->count(), 4); // 同一 replaced, 同二 under two units, 新的
        // 同二 was listed as a duplicate though its unit differs, yet the copy under unit A remains
        // beside the imported one from B.
        QCOMPARE(count(gConnString, QStringLiteral("JCSJB"), QStringLiteral("MC_XMZ='同二'")), 2);
    }

    void importRefusalsKeepTheCurrentDatabase()
    {
        addProject(gConnString, QStringLiteral("已有"), QStringLiteral("A"));
        frm_zhu *w = main();
        const QByteArray before = bytes(gConnString);

        // Cancelled: silent.
        QVERIFY(!import(QString()));
        QVERIFY(msg::messages().isEmpty());

        // Missing.
        QVERIFY(!import(out->filePath(QStringLiteral("无.mdb"))));
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages()[0].text, QStringLiteral("该文件不存在！"));
        QCOMPARE(msg::messages()[0].title, QStringLiteral("信息提示!"));

        // Empty: the window stays empty until closed; "覆盖" there writes nothing.
        msg::clearMessages();
        // An exchange file with no projects opens the import window with one message and no rows.
        frm_drxm *d = import(exchangeFile(out->filePath(QStringLiteral("empty.mdb")), {}));
        QVERIFY(d);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages()[0].text, QStringLiteral("导入数据库为空,请检查"));
        QCOMPARE(d->ListView1->topLevelItemCount(), 0);
        // Confirming in the empty window reports the import error and re-enables the main window.
        d->dr_qd->click();
        settle();
        QCOMPARE(msg::messages().last().text, QStringLiteral("导入数据库错误，请检查并重新选择！      "));
        QVERIFY(w->isEnabled());

        // A file with a view: named, then the empty window.
        msg::clearMessages();
        const QString viewFile = exchangeFile(out->filePath(QStringLiteral("view.mdb")), {{QStringLiteral("已有"), QStringLiteral("A")}});
        {
            db::Connection c(viewFile);
            // A view in the import file gives a Critical message naming the file, and the import
            // window still opens.
            c.exec(QStringLiteral("CREATE VIEW v AS SELECT 1"));
        }
        d = import(viewFile);
        QVERIFY(d);
        QCOMPARE(msg::messages().size(), 1);
        QVERIFY(msg::messages()[0].text.contains(QStringLiteral("view.mdb")));
        QCOMPARE(msg::messages()[0].icon, ui::Icon::Critical);
        d->dr_quxiao->click();
        settle();
        QVERIFY(w->isEnabled());
        // None of the refused imports changed the current database file.
        QCOMPARE(bytes(gConnString), before);
    }

    // A failed import (a text file, an empty database): after the message
    // the user is back in the import window, active and on top, also when
    // the window manager gives the activation to the main window behind it
    // while the box goes; the main window stays disabled until the import
    // window is closed.
    void failedImportLeavesTheImportWindowActive_data()
    {
        QTest::addColumn<bool>("text");
        QTest::newRow("text file") << true;
        QTest::newRow("empty database") << false;
    }
    void failedImportLeavesTheImportWindowActive()
    {
        QFETCH(bool, text);
        frm_zhu *w = main();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        QString file = out->filePath(QStringLiteral("in.mdb"));
        // 200 repeated comma-separated lines give a file that is not a database.
        if (text) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("项目名称,单位\n").repeated(200));
        } else {
            exchangeFile(file, {});
        }
        // While the failure box is shown the hook activates the main window, as a window manager
        // might; the box must be owned by the import window, which must become active again.
        msg::setWhileShown([w](const msg::Message &) {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        });
        frm_drxm *d = import(file);
        // The hook is cleared at once so later messages in this test run without it.
        msg::setWhileShown(nullptr);
        QVERIFY(d);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages()[0].owner.data(), d);
        // QTRY_COMPARE polls because activation arrives through window-system events.
        QTRY_COMPARE(QApplication::activeWindow(), d);
        QVERIFY(!w->isEnabled());
        d->dr_quxiao->click();
        settle();
        QVERIFY(w->isEnabled());
    }

    void multiYearImport()
    {
        addProject(gConnString, QStringLiteral("本年"), QStringLiteral("A"));
        frm_zhu *w = main();
        const QByteArray before = bytes(gConnString);
        const QString file = exchangeFile(out->filePath(QStringLiteral("years.mdb")),
                                          {{QStringLiteral("一七"), QStringLiteral("A"), QStringLiteral("2017")},
                                           {QStringLiteral("一八"), QStringLiteral("A"), QStringLiteral("2018")}});
        const QString question = QStringLiteral("选择的数据库中含有多年数据，要导入将会清空当年库，并按年度导入，是否导入？");

        // No.
        QVERIFY(!import(file));
        settle();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages()[0].text, question);
        QCOMPARE(msg::messages()[0].icon, ui::Icon::None);
        // The question defaults to No, and refusing opens no year chooser and leaves the main
        // window enabled.
        QCOMPARE(msg::messages()[0].defaultAnswer, ui::Answer::No);
        QVERIFY(!topLevel<frm_drndxz>(QStringLiteral("frm_drndxz")));
        QVERIFY(w->isEnabled());

        // Yes, then "取消" and the close box.
        for (bool closeBox : {false, true}) {
            msg::setNextAnswer(ui::Answer::Yes);
            import(file);
            settle();
            auto *y = topLevel<frm_drndxz>(QStringLiteral("frm_drndxz"));
            QVERIFY(y);
            QVERIFY(!w->isEnabled());
            // Opening the year chooser changes nothing in the current database, so both 取消 and the
            // close box leave it byte-identical.
            QCOMPARE(bytes(gConnString), before);
            if (closeBox)
                y->close();
            else
                y->Command2->click();
            settle();
            QVERIFY(w->isEnabled());
            QCOMPARE(bytes(gConnString), before);
        }

        // Yes and "2018".
        msg::clearMessages();
        msg::setNextAnswer(ui::Answer::Yes);
        import(file);
        settle();
        auto *y = topLevel<frm_drndxz>(QStringLiteral("frm_drndxz"));
        QVERIFY(y);
        QCOMPARE(y->windowTitle(), gAppTitle);
        QCOMPARE(y->Label1->text(), QStringLiteral("请选择导入年度"));
        QCOMPARE(y->Combo1->count(), 2);
        ui::chooseText(y->Combo1, QStringLiteral("2018"));
        y->Command1->click();
        settle();
        QCOMPARE(msg::messages().size(), 1); // the question only
        QVERIFY(!topLevel<frm_drndxz>(QStringLiteral("frm_drndxz")));
        QVERIFY(w->isEnabled());
        // The current-year 本年 project is gone and only 一八 with its one member row remains, so the
        // current database was cleared and only the chosen year imported.
        QCOMPARE(w->ListView1->count(), 1);
        QCOMPARE(w->ListView1->listModel()->row(0).name, QStringLiteral("一八"));
        QCOMPARE(w->ListView1->listModel()->row(0).year, QStringLiteral("2018"));
        QCOMPARE(count(gConnString, QStringLiteral("zGroupMember")), 1);
    }
};

QTEST_MAIN(TestExchange)
#include "test_exchange.moc"

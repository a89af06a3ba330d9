// The main window's award export command over the highlighted rows.
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QtTest>

using namespace qolva;
namespace msg = qolva::ui::testing;

class TestAwardExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportsTheHighlightedRows()
    {
        test::WindowFolder folder;
        folder.addSiblings();
        QDir().mkpath(folder.root() + QStringLiteral("/NonceData/xm_doc"));
        QDir().mkpath(folder.root() + QStringLiteral("/PEXU/NonceData/xm_doc"));
        const QString db = currentYearDbPath();
        test::insertProject(db, QStringLiteral("甲项目"), QStringLiteral("一所"));
        test::insertProject(db, QStringLiteral("乙项目"), QStringLiteral("二所"));
        {
            db::Connection c(db);
            c.exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = '2020GFK00' || rowid, BZHU2 = CASE rowid WHEN 1 "
                                  "THEN '发明奖' ELSE '' END"));
        }
        frm_zhu *w = mainWindow();
        w->Form_Load();
        w->show();
        // A mark that is not this export's, on the row that stays
        // unhighlighted (the window's load clears those it finds).
        db::Connection(db).exec(QStringLiteral("UPDATE JCSJB SET DC_BJ = 1 WHERE MC_XMZ = '乙项目'"));
        auto *action = w->findChild<QAction *>(QStringLiteral("dj_dcdsb"));
        QVERIFY(action);

        // Nothing highlighted.
        w->ListView1->clearSelection();
        msg::clearMessages();
        action->trigger();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().first().text, QStringLiteral("没有选中项目，请您选择"));
        QCOMPARE(msg::messages().first().title, QStringLiteral("没选中项目"));
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ <> 0")), 1);

        // The first row highlighted: only it is exported, to NOLDRI.
        int row = 0;
        while (w->ListView1->listModel()->row(row).name != QStringLiteral("甲项目"))
            ++row;
        w->ListView1->selectRow(row);
        msg::clearMessages();
        action->trigger();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().first().text, QStringLiteral("共有 1 个项目导出到NOLDRI数据库！"));
        QCOMPARE(msg::messages().first().title, QStringLiteral("导出完成"));
        QCOMPARE(test::countRows(siblingProjectDbPath(true), QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB")), 1);
        QCOMPARE(test::countRows(siblingProjectDbPath(false), QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB")), 0);
        QVERIFY(QFile::exists(folder.root() + QStringLiteral("/PEXU/NonceData/xm_doc/2020GFK001_02.doc")));
        QCOMPARE(w->Label5->text(), QString());
        // The list was refilled: no row shows a mark any more.
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ <> 0")), 0);
        for (const ProjectListRow &r : w->ListView1->listModel()->rows())
            QVERIFY(!r.checked);
        QCOMPARE(w->ListView1->count(), 2);
    }
};

QTEST_MAIN(TestAwardExport)
#include "test_awardexport.moc"

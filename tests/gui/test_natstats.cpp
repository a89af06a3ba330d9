#include "app/globals.h"
#include "main/frm_zhu.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qolva;
namespace msg = qolva::ui::testing;

class TestNationalStatistics : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> folder;

    // Through the menu item when it is enabled (a project in the list).
    void run(bool throughMenu = false)
    {
        frm_zhu *w = mainWindow();
        w->Form_Load();
        auto *a = w->findChild<QAction *>(QStringLiteral("dj_sbgj"));
        QVERIFY(a);
        msg::clearMessages();
        if (throughMenu) {
            QVERIFY(a->isEnabled());
            a->trigger();
        } else {
            w->dj_sbgj_Click();
        }
    }

private slots:
    void init()
    {
        folder = std::make_unique<test::ProgramFolder>();
    }
    void cleanup() { folder.reset(); }

    void emptyDatabaseOnlyTellsSo()
    {
        run();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().first().text, QStringLiteral("数据库中没有相应数据"));
        QCOMPARE(msg::messages().first().title, QStringLiteral("信息提示"));
    }

    void writesChosenFileAndReplacesExisting()
    {
        test::insertProject(gConnString, QStringLiteral("项目"), QStringLiteral("单位"));
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("上报"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        ui::testing::queueFileName(target);
        run(true);
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().first().text, QStringLiteral("上报国家统计数据文件生成成功！"));
        QCOMPARE(gFileName, target);
        QVERIFY(QFileInfo(target).size() > 100);
    }

    void cancelWritesNothing()
    {
        test::insertProject(gConnString, QStringLiteral("项目"), QStringLiteral("单位"));
        gFileName = QStringLiteral("earlier");
        ui::testing::queueFileName(QString());
        const QStringList before = QDir(folder->root()).entryList(QDir::Files);
        run();
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(gFileName, QString());
        QCOMPARE(QDir(folder->root()).entryList(QDir::Files), before);
    }

    void refusesProgramDataFile()
    {
        test::insertProject(gConnString, QStringLiteral("项目"), QStringLiteral("单位"));
        const QByteArray before = [] {
            QFile f(gConnString);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        ui::testing::queueFileName(gConnString);
        run();
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().first().text, QStringLiteral("不能用本系统的数据文件保存上报数据，请另选文件。"));
        QFile f(gConnString);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

QTEST_MAIN(TestNationalStatistics)
#include "test_natstats.moc"

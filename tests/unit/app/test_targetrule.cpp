#include <gtest/gtest.h>

#include "app/datafiles.h"
#include "exchange/targetloop.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qolva;

TEST(TargetRule, RefusesTheProgramsOwnFilesHoweverNamed)
{
    test::ProgramFolder pf;
    pf.addSiblings();
    const QString root = pf.root();
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(pf.path(QStringLiteral("qolvadata/lssj.mdb")), outside.filePath(QStringLiteral("link.mdb"))));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/qolvadata"), outside.filePath(QStringLiteral("datalink"))));

    struct Case {
        QString path;
        bool own;
    };
    const Case cases[] = {
        {root + QStringLiteral("/qolvadata/QOLVA1.mdb"), true},
        {root + QStringLiteral("/QOLVADATA/../qolvadata/lssj.mdb"), true},
        {root + QStringLiteral("/qolvadata/LSSJ.MDB"), true},
        {root + QStringLiteral("/qolvadata/new.mdb"), true},
        {outside.filePath(QStringLiteral("link.mdb")), true},
        {outside.filePath(QStringLiteral("datalink/new.mdb")), true},
        {root + QStringLiteral("/key.dat"), true},
        {root + QStringLiteral("/KEY.DAT"), true},
        {root + QStringLiteral("/templete/tempqolva/djcode.run"), true},
        {root + QStringLiteral("/Templete/sample.dotx"), true},
        {root + QStringLiteral("/NonceData/plomvexdb.mdb"), true},
        {root + QStringLiteral("/PEXU/NonceData/CODEdata.mdb"), true},
        {root + QStringLiteral("/temp/../templete/x.docx"), true},
        {root + QStringLiteral("/temp/form.docx"), false},
        {root + QStringLiteral("/export.mdb"), false},
        {outside.filePath(QStringLiteral("export.mdb")), false},
        {outside.filePath(QStringLiteral("sub/../qolvadata/x.mdb")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isProgramOwnFile(c.path), c.own) << c.path.toStdString();
    EXPECT_EQ(ownFileRefusalText(QStringLiteral("/a/b.mdb")),
              QStringLiteral("“/a/b.mdb”是本程序的数据文件，不能作为导出文件，请另选文件。"));
}

TEST(TargetRule, DialogLoopRefusesOwnFilesAndAsksBeforeOverwriting)
{
    test::ProgramFolder pf;
    QTemporaryDir outside;
    const QString existing = outside.filePath(QStringLiteral("old.mdb"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const QString own = pf.path(QStringLiteral("qolvadata/QOLVA1.mdb"));
    ui::testing::clearMessages();
    ui::testing::queueFileName(own);
    ui::testing::setNextAnswer(ui::Answer::Ok);
    ui::testing::queueFileName(existing);
    ui::testing::setNextAnswer(ui::Answer::No); // keep the old file: dialog again
    ui::testing::queueFileName(existing);
    ui::testing::setNextAnswer(ui::Answer::Yes);

    const QString chosen = exchange::chooseExportTarget(exchange::exchangeFileDialog());
    EXPECT_EQ(chosen, existing);
    const auto &m = ui::testing::messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].text, ownFileRefusalText(own));
    EXPECT_EQ(m[1].text, QStringLiteral("文件“") + existing + QStringLiteral("”已经存在，是否覆盖"));
    EXPECT_EQ(m[1].icon, ui::Icon::None);
    EXPECT_EQ(m[1].defaultAnswer, ui::Answer::No);
    // Nothing was deleted on the way.
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    const auto &calls = ui::testing::dialogCalls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].filter,
              QStringLiteral("All Files (*.*);;data files (*.mdb);;Text Files(*.txt);;Batch Files (*.bat)"));
    EXPECT_EQ(calls[0].selectedFilter, QStringLiteral("data files (*.mdb)"));
    EXPECT_TRUE(calls[0].dir.endsWith(QStringLiteral("/temp.mdb")));

    // A cancelled dialog ends the loop silently.
    ui::testing::clearMessages();
    EXPECT_TRUE(exchange::chooseExportTarget(exchange::exchangeFileDialog()).isEmpty());
    EXPECT_TRUE(ui::testing::messages().isEmpty());
}

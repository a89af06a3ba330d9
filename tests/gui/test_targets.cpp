// One rule for every file the user chooses as an output: the registration
// form, the statistics data file and the earlier-years export each refuse the
// program's own files, however the path names them, and leave them as they
// were; an ordinary new file is written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/datafiles.h"
#include "app/globals.h"
#include "main/resultlists.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "reports/natstatcommands.h"
#include "reports/registrationform.h"
#include "support/testsupport.h"

using namespace qolva;
namespace msg = qolva::ui::testing;

namespace {

// A placeholder marks an absent or unreadable file, so the before-and-after comparison also
// catches a file the command creates or removes.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList texts()
{
    QStringList out;
    for (const auto &m : msg::messages())
        out << m.text;
    return out;
}

// The three commands, each given the path typed or chosen by the user; a
// refused path's dialog is cancelled when it comes again.
enum class Command { Form, DataFile, Export };

void run(Command c, const QString &path, bool refused = true)
{
    msg::clearMessages();
    switch (c) {
    case Command::Form: {
        reports::frmDirSelect d;
        d.filePathTxt->setText(path);
        d.Command1->click();
        if (!d.flag)
            d.Command2->click();
        return;
    }
    case Command::DataFile:
        ui::testing::queueFileName(path);
        // The empty name answers the file dialog that comes back after a refusal; an accepted path
        // queues nothing more.
        if (refused)
            ui::testing::queueFileName(QString());
        reports::nationalDataFileCommand(nullptr);
        return;
    case Command::Export: {
        ui::testing::queueFileName(path);
        if (refused)
            ui::testing::queueFileName(QString());
        // The export reads from the history database, so the connection is switched for the call
        // and then restored for later cases.
        const QString before = gConnString;
        gConnString = historyDbPath();
        frm_lsll list;
        // One row, P/U/2019, matches the project put into the history database, so an accepted
        // export yields exactly one JCSJB row.
        list.Desfile1({{QStringLiteral("P"), QStringLiteral("U"), QStringLiteral("2019")}});
        gConnString = before;
        return;
    }
    }
}

} // namespace

class TestTargets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three commands times six cases gives eighteen refusals. Each must show exactly one message,
    // built from the path as given rather than from the file it reaches, and must leave that
    // file's bytes as they were.
    void ownFilesAreRefusedByEveryCommand()
    {
        test::WindowFolder folder;
        folder.addSiblings();
        test::insertProject(gConnString, QStringLiteral("P"), QStringLiteral("U"));
        test::insertProject(historyDbPath(), QStringLiteral("P"), QStringLiteral("U"), QStringLiteral("应用技术"),
                            QStringLiteral("2019"));
        const QString root = folder.root();
        {
            // The key file gets content, so an overwrite would change its bytes rather than leave
            // them at the placeholder.
            QFile key(root + QStringLiteral("/key.dat"));
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write("key");
        }
        QTemporaryDir outside;
        const QString link = outside.filePath(QStringLiteral("link.mdb"));
        // The link lies outside the folder, so its refusal can only come from following it to the
        // history database.
        QVERIFY(QFile::link(historyDbPath(), link));

        const struct {
            const char *what;
            QString path;   // as the user gives it
            QString file;   // the file it reaches
        } cases[] = {
            {"current year", root + QStringLiteral("/qolvadata/QOLVA1.mdb"), currentYearDbPath()},
            {"case and ..", root + QStringLiteral("/QOLVADATA/../qolvadata/lssj.mdb"), historyDbPath()},
            {"link", link, historyDbPath()},
            {"key.dat", root + QStringLiteral("/key.dat"), root + QStringLiteral("/key.dat")},
            {"template", root + QStringLiteral("/templete/tempqolva/DJ_QGKJCGQKB1.dotx"),
             root + QStringLiteral("/templete/tempqolva/DJ_QGKJCGQKB1.dotx")},
            {"sibling", root + QStringLiteral("/NonceData/plomvexdb.mdb"), siblingProjectDbPath()},
        };
        for (Command c : {Command::Form, Command::DataFile, Command::Export}) {
            for (const auto &k : cases) {
                const QByteArray before = bytesOf(k.file);
                run(c, k.path);
                // Labels a failure with the command's number and the case, for example "1 / link"
                // for the data file command.
                const QString where = QStringLiteral("%1 / %2").arg(int(c)).arg(QLatin1String(k.what));
                QVERIFY2(texts() == QStringList{ownFileRefusalText(k.path)}, qPrintable(where + QLatin1Char(' ') + texts().join(QLatin1Char('|'))));
                QVERIFY2(bytesOf(k.file) == before, qPrintable(where));
            }
        }

        // An ordinary new file is accepted.
        const QString fresh = outside.filePath(QStringLiteral("new.dbf"));
        // Not refused, so only the path is queued and no further dialog is answered.
        run(Command::DataFile, fresh, false);
        QCOMPARE(texts(), QStringList{QStringLiteral("上报国家统计数据文件生成成功！")});
        QVERIFY(QFileInfo(fresh).size() > 0);
        const QString exported = outside.filePath(QStringLiteral("new.mdb"));
        run(Command::Export, exported, false);
        // The expected text keeps the trailing spaces the command shows.
        QCOMPARE(texts(), QStringList{QStringLiteral("导出完成！    ")});
        QCOMPARE(test::countRows(exported, QStringLiteral("SELECT 1 FROM JCSJB")), 1);
        // An accepted path sets flag and shows nothing; in run, a flag still false after Command1
        // means refused.
        reports::frmDirSelect d;
        d.filePathTxt->setText(outside.filePath(QStringLiteral("form.docx")));
        msg::clearMessages();
        d.Command1->click();
        QVERIFY(d.flag);
        QVERIFY(msg::messages().isEmpty());
    }
};

QTEST_MAIN(TestTargets)
#include "test_targets.moc"

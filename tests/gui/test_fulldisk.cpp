// A full disk and a read-only file: what the user is told is in Chinese,
// names the files the user knows, and says each failure once; nothing is
// lost, and the next save works once there is room again.
#include <QtTest>

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/resultlists.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "project_form/services.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>
#include <unistd.h>

using namespace qolva;
using namespace qolva::project_form;
using qolva::test::SmallTempDisk;
namespace msg = qolva::ui::testing;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// Every message's text, with the file names (between “ and ”) left out:
// what remains is the program's own words.
QStringList wordsOfMessages()
{
    static const QRegularExpression named(QStringLiteral("“[^”]*”"));
    QStringList out;
    for (const auto &m : msg::messages())
        out << QString(m.text).replace(named, QStringLiteral("“”"));
    return out;
}

void checkToldOnceInChinese()
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    const QStringList words = wordsOfMessages();
    QSet<QString> lines;
    for (const QString &w : words) {
        QVERIFY2(!latin.match(w).hasMatch(), qPrintable(w));
        for (const QString &line : w.split(QLatin1Char('\n'))) {
            QVERIFY2(!lines.contains(line), qPrintable(w));
            lines.insert(line);
        }
    }
    for (const auto &m : msg::messages())
        QVERIFY2(!m.text.contains(QStringLiteral("/.")), qPrintable(m.text)); // no hidden working file
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An entry saved with no room left on the disk: one message in Chinese,
    // the window keeps what was typed, the file stays whole; with room
    // again the same save goes through.
    void saveOnAFullDisk()
    {
        SmallTempDisk disk("12m");
        if (!disk.mounted())
            QSKIP("mounting a small file system needs the administrator");
        auto folder = std::make_unique<test::WindowFolder>();
        test::insertProject(currentYearDbPath(), S("已有"), S("单位"));
        showEntryWindow(QString());
        ProjectWindow *w = entryWindow();
        w->Text3->setText(S("新项目"));
        w->Text4->setText(S("新单位"));
        msg::clearMessages();
        disk.fill();

        QCOMPARE(saveEntry(*w), SaveResult::Failed);
        QVERIFY(!msg::messages().isEmpty());
        checkToldOnceInChinese();
        QVERIFY2(msg::messages().first().text.contains(S("磁盘空间已满")), qPrintable(msg::messages().first().text));
        QCOMPARE(w->Text3->text(), S("新项目"));

        disk.makeRoom();
        msg::clearMessages();
        QCOMPARE(saveEntry(*w), SaveResult::Saved);
        QCOMPARE(test::countRows(currentYearDbPath(), QStringLiteral("SELECT 1 FROM JCSJB")), 2);
        test::closeProjectWindows();
        folder.reset();
    }

    // A read-only current-year database beside the journal of its own write
    // that a kill cut short: one message saying it must be writable to be
    // recovered, file and journal as they were; made writable, the next
    // start rolls the write back and says nothing.
    void readOnlyFileLeftInTheMiddleOfAWrite()
    {
        test::WindowFolder folder;
        const QString current = currentYearDbPath();
        test::insertProject(current, S("项目"), S("单位"));
        const QString before = test::dumpOf(current);
        test::plantHotJournal(current);
        const QByteArray file = test::fileBytes(current);
        const QByteArray journal = test::fileBytes(current + QStringLiteral("-journal"));
        QVERIFY(QFile::setPermissions(current, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        db::forgetCheckedFiles();
        msg::clearMessages();

        QCOMPARE(test::startAndExit(), 0);
        QFile::setPermissions(current, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QCOMPARE(msg::messages().size(), 1);
        const QString text = msg::messages().first().text;
        QVERIFY2(text.contains(S("上次写入时中断")) && text.contains(S("可写")), qPrintable(text));
        checkToldOnceInChinese();
        QCOMPARE(test::fileBytes(current), file);
        QCOMPARE(test::fileBytes(current + QStringLiteral("-journal")), journal);

        db::forgetCheckedFiles();
        msg::clearMessages();
        int listed = -1;
        QCOMPARE(test::startAndExit([&] { listed = test::countRows(current, QStringLiteral("SELECT 1 FROM JCSJB")); }), 0);
        QCOMPARE(msg::messages().size(), 0);
        QCOMPARE(listed, 1);
        QVERIFY(!QFile::exists(current + QStringLiteral("-journal")));
        QCOMPARE(test::dumpOf(current), before);
    }

    // 历年数据查重 ▸ 导出 with no room left for the new file: one message,
    // saying so in Chinese; no file, and the history whole (its ticks go
    // quietly when there is room for that).
    void earlierYearsExportOnAFullDisk()
    {
        SmallTempDisk disk("12m");
        if (!disk.mounted())
            QSKIP("mounting a small file system needs the administrator");
        test::ProgramFolder folder;
        const QString history = historyDbPath();
        test::addFullProject(history, S("甲"), S("单位"), S("2019"));
        test::addFullProject(history, S("乙"), S("单位"), S("2018"));
        // 乙 is ticked in the list.
        db::Connection(history).exec(QStringLiteral("UPDATE JCSJB SET DC_BJ = 1 WHERE MC_XMZ = ?"), {S("乙")});
        const QStringList before = test::tableImage(history, QStringLiteral("XMJJ"));
        const QString target = folder.root() + S("/导出.mdb");
        gConnString = history;
        gListSql = ProjectListQuery::all();
        const auto back = qScopeGuard([] { gConnString = currentYearDbPath(); });
        frm_lsll list;
        FillProjectList(list.ListView1);
        list.ListView1->selectRow(0);
        disk.fill();
        msg::clearMessages();
        msg::queueFileName(target);
        list.Command3->click();
        QCOMPARE(msg::messages().size(), 1);
        QVERIFY2(msg::messages().first().text.contains(S("磁盘空间不足")), qPrintable(msg::messages().first().text));
        checkToldOnceInChinese();
        QVERIFY(!QFile::exists(target));
        disk.makeRoom();
        QCOMPARE(test::integrityAlone(history), QStringLiteral("ok"));
        QCOMPARE(test::countRows(history, QStringLiteral("SELECT 1 FROM JCSJB")), 2);
        QCOMPARE(test::tableImage(history, QStringLiteral("XMJJ")), before);
    }
};

QTEST_MAIN(TestFullDisk)
#include "test_fulldisk.moc"

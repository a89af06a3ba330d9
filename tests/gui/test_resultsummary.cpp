// The summary table of the two query result lists: the document it writes,
// the preview while the list waits, and the refusals before it starts.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/resultlists.h"
#include "reports/customreport.h"
#include "main/resultsummary.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "support/fakewordprocessor.h"
#include "support/testsupport.h"

using namespace qolva;

namespace {

// One project row for insert(). Members are QVariant so a member left default-constructed is bound
// as SQL NULL. Aggregate initialisation fills members in order, so trailing members that are left
// out stay null. A nonzero again goes to LNCZ_BJ; the expected tables below show such a row with
// "*" in its last cell.
struct Project {
    QVariant regNo{}, department{}, name{}, unit{}, fileNo{}, units{}, persons{}, secrecy{};
    int again = 0;
};

// Each call opens its own connection to dbPath and binds every value. DJ_RQ takes year, which
// defaults to the current-year tag; history rows pass their own year. CG_LX is always 应用技术.
void insert(const QString &dbPath, const Project &p, const QString &year = QStringLiteral("当年"))
{
    db::Connection c(dbPath);
    c.exec(QStringLiteral("INSERT INTO JCSJB (XH_CGDJH,ZG_BM,MC_XMZ,MC_DW,JC_DAH,DWS,RYS,CG_MJ,LNCZ_BJ,DJ_RQ,CG_LX) "
                          "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
           {p.regNo, p.department, p.name, p.unit, p.fileNo, p.units, p.persons, p.secrecy, p.again, year,
            QStringLiteral("应用技术")});
}

// Opens a result list over the query, as the query window does.
ResultListWindow *openList(bool earlierYears, const ProjectListQuery &query)
{
    // The earlier-years list must read the history database, so the global connection string is
    // switched before the window is created.
    if (earlierYears)
        gConnString = historyDbPath();
    // createResultList and FillProjectList get no query argument, so the query has to be in the
    // global before either runs.
    gListSql = query;
    ResultListWindow *w = createResultList(earlierYears);
    FillProjectList(w->ListView1);
    w->show();
    return w;
}

// A current-year list is a frm_dnll, whose button is dj_gdbbcmd. Any other window is cast
// unchecked to frm_lsll, so callers must pass one of these two kinds.
QPushButton *summaryButton(ResultListWindow *w)
{
    if (auto *d = qobject_cast<frm_dnll *>(w))
        return d->dj_gdbbcmd;
    return static_cast<frm_lsll *>(w)->dj_lngdbbcmd;
}

using test::tableTexts;

// The first three table rows of the summary template are its headings. Each expected table starts
// with them, followed by one row per project.
QList<QStringList> headingRows()
{
    return tableTexts(paths::resolve(QStringLiteral("templete\\tempqolva\\DJ_XMHZB2.dotx"))).mid(0, 3);
}

// The quotes make this value, if pasted into SQL text rather than bound, turn a condition such as
// MC_XMZ = '…' true for every row. As a bound value it matches only a project of exactly this
// name.
const QString kInjection = QStringLiteral("x' OR '1'='1");

} // namespace

// Each test gets a fresh program folder and a freshly installed fake word processor. The fake
// records every preview it is asked for and whether the list window was disabled at that moment.
class TestResultSummary : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> m_folder;
    // The fake records each call's kind, path and window state, and can report a document as open
    // or the processor as missing.
    doc::testing::FakeWordProcessor m_word;

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<test::ProgramFolder>();
        ui::testing::clearMessages();
        // The fake is reset before it is installed, so calls.size() counts only the calls of the
        // current test.
        m_word = {};
        doc::testing::setWordProcessor(&m_word);
    }
    void cleanup()
    {
        // Both list kinds may be open after a test; closing whichever exists keeps the next test
        // from finding a stale window through these accessors.
        for (QWidget *w : {static_cast<QWidget *>(currentYearResultList()), static_cast<QWidget *>(earlierYearResultList())})
            if (w)
                w->close();
        // Deletions queued when the windows closed are run now, so the windows are gone before the
        // folder they used is removed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        doc::testing::setWordProcessor(nullptr);
        // The folder is reset last, after the fake is unhooked and the windows are destroyed.
        m_folder.reset();
    }

    // Every project of the query, one row each, ordered by registration
    // number, department, unit and file number whatever the list shows;
    // previewed with the list disabled; a second run replaces the document.
    void tableOfTheCurrentYearList()
    {
        const QString cur = currentYearDbPath();
        const QVariant null;
        // The six rows are inserted out of summary order. Three rows share 2020ABC001, so
        // department, then unit, then file number must break the tie.
        insert(cur, {QStringLiteral("2020ABC002"), QStringLiteral("A部"), QStringLiteral("项目A"), QStringLiteral("单位1"),
                     QStringLiteral("1"), QStringLiteral("单位1、单位9"), QStringLiteral("张三、李四"), QStringLiteral("秘密")});
        insert(cur, {QStringLiteral("2020ABC001"), QStringLiteral("B部"), QStringLiteral("项目B"), QStringLiteral("单位2"),
                     QStringLiteral("2"), QStringLiteral("单位2"), QStringLiteral("王五"), QStringLiteral("公开")});
        insert(cur, {QStringLiteral("2020ABC001"), QStringLiteral("A部"), QStringLiteral("项目C"), QStringLiteral("单位3"),
                     QStringLiteral("1"), QStringLiteral("单位3"), QStringLiteral("赵六"), QStringLiteral("内部")});
        insert(cur, {QStringLiteral("2020ABC001"), QStringLiteral("A部"), QStringLiteral("项目D"), QStringLiteral("单位3"),
                     QStringLiteral("0"), QStringLiteral("单位3"), QStringLiteral("钱七"), QStringLiteral("公开")});
        // The null registration number sorts first in the summary. Null cells print empty, the
        // quotes in the name and unit survive, and again = 1 yields "*".
        insert(cur, {null, null, QStringLiteral("O'Brien的项目"), QStringLiteral("某某'所"), null, null,
                     QStringLiteral("孙八"), null, 1});
        // This row is left out of the first run by its unit and selected alone by the second run
        // through its name.
        insert(cur, {QStringLiteral("2020ABC009"), QStringLiteral("A部"), kInjection, QStringLiteral("单位5"),
                     QStringLiteral("3"), QStringLiteral("单位5"), QStringLiteral("周九"), QStringLiteral("公开")});

        // Every project but the one the condition leaves out.
        ResultListWindow *w = openList(false, {QStringLiteral("MC_DW <> ?"), {QStringLiteral("单位5")}, {}});
        QCOMPARE(w->ListView1->count(), 5);
        // The header click sorts the list descending, which puts 项目A first. The summary must
        // ignore this view order.
        emit w->ListView1->header()->sectionClicked(0);   // registration numbers, descending
        QCOMPARE(w->ListView1->listModel()->row(0).name, QStringLiteral("项目A"));
        summaryButton(w)->click();

        // value(0) returns an empty message when there is none, so the failure text is only read
        // when the check fails.
        QVERIFY2(ui::testing::messages().isEmpty(), qPrintable(ui::testing::messages().value(0).text));
        const QString out = resultSummaryDocumentPath();
        QCOMPARE(QFileInfo(out).fileName(), QStringLiteral("0.docx"));
        // The document is written as 0.docx into the resolved templete/tempqolva folder.
        QCOMPARE(QFileInfo(out).absolutePath(), QFileInfo(paths::resolve(QStringLiteral("templete/tempqolva"))).absoluteFilePath());
        QCOMPARE(m_word.calls.size(), 1);
        QCOMPARE(m_word.calls[0].kind, QStringLiteral("preview"));
        QCOMPARE(m_word.calls[0].path, QFileInfo(out).absoluteFilePath());
        // The list window was disabled while the preview ran and is enabled again afterwards, as
        // the next check shows.
        QVERIFY(m_word.calls[0].windowDisabled);
        QVERIFY(w->isEnabled());

        QList<QStringList> expected = headingRows();
        // The eight columns are sequence number, registration number, name, unit, units, persons,
        // secrecy and the again mark. Department and file number only order the rows. Traced: null
        // first; then 2020ABC001 with A部/单位3 file 0 (项目D) and file 1 (项目C) before B部 (项目B); then
        // 2020ABC002.
        expected << QStringList{QStringLiteral("1"), QString(), QStringLiteral("O'Brien的项目"), QStringLiteral("某某'所"),
                                QString(), QStringLiteral("孙八"), QString(), QStringLiteral("*")}
                 << QStringList{QStringLiteral("2"), QStringLiteral("2020ABC001"), QStringLiteral("项目D"), QStringLiteral("单位3"),
                                QStringLiteral("单位3"), QStringLiteral("钱七"), QStringLiteral("公开"), QString()}
                 << QStringList{QStringLiteral("3"), QStringLiteral("2020ABC001"), QStringLiteral("项目C"), QStringLiteral("单位3"),
                                QStringLiteral("单位3"), QStringLiteral("赵六"), QStringLiteral("内部"), QString()}
                 << QStringList{QStringLiteral("4"), QStringLiteral("2020ABC001"), QStringLiteral("项目B"), QStringLiteral("单位2"),
                                QStringLiteral("单位2"), QStringLiteral("王五"), QStringLiteral("公开"), QString()}
                 << QStringList{QStringLiteral("5"), QStringLiteral("2020ABC002"), QStringLiteral("项目A"), QStringLiteral("单位1"),
                                QStringLiteral("单位1、单位9"), QStringLiteral("张三、李四"), QStringLiteral("秘密"), QString()};
        QCOMPARE(tableTexts(out), expected);

        // A value that would widen a spliced condition selects only its own
        // project; the new run replaces the first run's document.
        w->close();
        // Only the row named kInjection matches. It is written to the same 0.docx, which now holds
        // one data row, and a second preview is recorded.
        w = openList(false, {QStringLiteral("MC_XMZ = ?"), {kInjection}, {}});
        summaryButton(w)->click();
        expected = headingRows();
        expected << QStringList{QStringLiteral("1"), QStringLiteral("2020ABC009"), kInjection, QStringLiteral("单位5"),
                                QStringLiteral("单位5"), QStringLiteral("周九"), QStringLiteral("公开"), QString()};
        QCOMPARE(tableTexts(out), expected);
        QCOMPARE(m_word.calls.size(), 2);
    }

    // The earlier-years list reads the history database with its own query.
    void tableOfTheEarlierYearsList()
    {
        // A current-year row exists only to show that the earlier-years summary does not read that
        // database.
        insert(currentYearDbPath(), {QStringLiteral("2021ABC001"), QStringLiteral("甲部"), QStringLiteral("当年项目"),
                                     QStringLiteral("单位1")});
        const QString hist = historyDbPath();
        // History rows carry their own year in DJ_RQ. This one has again = 1 and is inserted
        // before the 2017 row.
        insert(hist, {QStringLiteral("2018ABC002"), QStringLiteral("甲部"), QStringLiteral("旧项目'二"), QStringLiteral("单位1"),
                      {}, {}, {}, {}, 1}, QStringLiteral("2018"));
        insert(hist, {QStringLiteral("2017ABC001"), QStringLiteral("甲部"), QStringLiteral("旧项目一"), QStringLiteral("单位1")},
               QStringLiteral("2017"));
        ResultListWindow *w = openList(true, ProjectListQuery::all());
        summaryButton(w)->click();
        QVERIFY(ui::testing::messages().isEmpty());
        const QList<QStringList> rows = tableTexts(resultSummaryDocumentPath());
        // Three heading rows plus the two history projects; the current-year row is absent.
        QCOMPARE(rows.size(), 5);
        // 2017ABC001 comes first despite being inserted second, because rows are ordered by
        // registration number.
        QCOMPARE(rows[3].mid(0, 3), QStringList({QStringLiteral("1"), QStringLiteral("2017ABC001"), QStringLiteral("旧项目一")}));
        QCOMPARE(rows[4].mid(0, 3), QStringList({QStringLiteral("2"), QStringLiteral("2018ABC002"), QStringLiteral("旧项目'二")}));
        QCOMPARE(rows[4][7], QStringLiteral("*"));
        // value(0) yields a default call if none was recorded, so an absent preview fails here
        // instead of indexing past the end.
        QVERIFY(m_word.calls.value(0).windowDisabled);
    }

    // A query that finds nothing (the list was refreshed after the projects
    // went) says so in the list's own words and starts nothing.
    void nothingFound_data()
    {
        QTest::addColumn<bool>("earlierYears");
        QTest::addColumn<QString>("message");
        QTest::newRow("current year") << false << QStringLiteral("数据库中没有相应的数据！");
        // The two lists word the message differently: the current-year text ends with a full-width
        // exclamation mark that the earlier-years text lacks.
        QTest::newRow("earlier years") << true << QStringLiteral("数据库中没有相应的数据");
    }
    void nothingFound()
    {
        QFETCH(bool, earlierYears);
        QFETCH(QString, message);
        // No projects are inserted, so the bound name matches nothing in either database.
        ResultListWindow *w = openList(earlierYears, {QStringLiteral("MC_XMZ = ?"), {kInjection}, {}});
        summaryButton(w)->click();
        QCOMPARE(ui::testing::messages().size(), 1);
        QCOMPARE(ui::testing::messages()[0].text, message);
        QCOMPARE(ui::testing::messages()[0].title, QStringLiteral("信息提示"));
        QCOMPARE(ui::testing::messages()[0].icon, ui::Icon::Information);
        QVERIFY(m_word.calls.isEmpty());
        QVERIFY(w->isEnabled());
    }

    // The current-year list first deletes the custom report's last output;
    // while that document is open in the word processor it stops and says so.
    void customReportOutputDeletedFirst()
    {
        insert(currentYearDbPath(), {QStringLiteral("2021ABC001"), QStringLiteral("甲部"), QStringLiteral("项目"),
                                     QStringLiteral("单位")});
        // The custom report's output path must be djbb_print.docx, and a sample document is copied
        // there so it exists.
        const QString report = reports::customReportDocumentPath();
        QCOMPARE(QFileInfo(report).fileName(), QStringLiteral("djbb_print.docx"));
        QVERIFY(QFile::copy(paths::resolve(QStringLiteral("Templete\\bbSAMPLE.docx")), report));
        ResultListWindow *w = openList(false, ProjectListQuery::all());

        m_word.setOpen(report, true);
        // The value is seeded with something other than the 0 and 1 checked below, so those checks
        // prove that the click wrote it.
        gDeleteResult = 7;
        summaryButton(w)->click();
        QCOMPARE(ui::testing::messages().size(), 1);
        QCOMPARE(ui::testing::messages()[0].text, QStringLiteral("'djbb_print.doc'文件处于打开中，若要取消，请先关闭WORD文件！"));
        QCOMPARE(ui::testing::messages()[0].icon, ui::Icon::Information);
        // A refused deletion leaves 0, keeps the report file, and stops before any summary is
        // written or previewed.
        QCOMPARE(gDeleteResult, 0);
        QVERIFY(QFileInfo::exists(report));
        QVERIFY(m_word.calls.isEmpty());
        QVERIFY(!QFileInfo::exists(resultSummaryDocumentPath()));

        m_word.setOpen(report, false);
        ui::testing::clearMessages();
        summaryButton(w)->click();
        QVERIFY(ui::testing::messages().isEmpty());
        // Once the fake reports the report closed, the click deletes it (result 1) and the preview
        // runs.
        QCOMPARE(gDeleteResult, 1);
        QVERIFY(!QFileInfo::exists(report));
        QCOMPARE(m_word.calls.size(), 1);

        // The earlier-years list leaves the custom report's output alone.
        w->close();
        // The report is copied back because the previous click deleted it, then marked open again.
        QVERIFY(QFile::copy(paths::resolve(QStringLiteral("Templete\\bbSAMPLE.docx")), report));
        m_word.setOpen(report, true);
        insert(historyDbPath(), {QStringLiteral("2018ABC001"), QStringLiteral("甲部"), QStringLiteral("旧项目"),
                                 QStringLiteral("单位")}, QStringLiteral("2018"));
        summaryButton(openList(true, ProjectListQuery::all()))->click();
        QVERIFY(ui::testing::messages().isEmpty());
        // The earlier-years click gives no message and leaves the open report in place, yet it
        // still previews.
        QVERIFY(QFileInfo::exists(report));
        QCOMPARE(m_word.calls.size(), 2);
    }

    // A working document left open for editing is not overwritten under the user.
    void workingDocumentOpen()
    {
        insert(currentYearDbPath(), {QStringLiteral("2021ABC001"), QStringLiteral("甲部"), QStringLiteral("项目"),
                                     QStringLiteral("单位")});
        const QString out = resultSummaryDocumentPath();
        // 0.docx is created from the bare template, so its table holds only the headings and one
        // blank row.
        doc::Document::createFromTemplate(paths::resolve(QStringLiteral("templete\\tempqolva\\DJ_XMHZB2.dotx")), out);
        m_word.setOpen(out, true);
        ResultListWindow *w = openList(false, ProjectListQuery::all());
        summaryButton(w)->click();
        QCOMPARE(ui::testing::messages().size(), 1);
        QVERIFY(ui::testing::messages()[0].text.contains(QStringLiteral("处于打开中")));
        QVERIFY(m_word.calls.isEmpty());
        // The refused run left the file as created: three heading rows and one row of eight empty
        // cells.
        QCOMPARE(tableTexts(out).size(), 4);
        QCOMPARE(tableTexts(out)[3], QStringList(8, QString()));
        QVERIFY(w->isEnabled());
    }

    // Without a word processor the document is still written and the user is
    // told why nothing is shown; the list stays usable.
    void withoutWordProcessor()
    {
        insert(currentYearDbPath(), {QStringLiteral("2021ABC001"), QStringLiteral("甲部"), QStringLiteral("项目"),
                                     QStringLiteral("单位")});
        // The fake now reports no word processor, so the preview cannot start.
        m_word.setMissing(true);
        ResultListWindow *w = openList(false, ProjectListQuery::all());
        summaryButton(w)->click();
        QCOMPARE(ui::testing::messages().size(), 1);
        QCOMPARE(ui::testing::messages()[0].text, doc::wordProcessorMissingText());
        QVERIFY(w->isEnabled());
        // The document was still written: three heading rows and the one project's row.
        QCOMPARE(tableTexts(resultSummaryDocumentPath()).size(), 4);
    }

    // The summary document opens in LibreOffice: it converts to PDF.
    void documentOpensInLibreOffice()
    {
        // doc::officeProgram() is empty when soffice cannot be found; the test is then skipped.
        if (doc::officeProgram().isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        const QString cur = currentYearDbPath();
        // Thirty projects fill more than one page. The number is zero-padded to three digits, e.g.
        // i = 7 gives 2021ABC007; names carry a quote, and odd i sets again.
        for (int i = 1; i <= 30; ++i)
            insert(cur, {QStringLiteral("2021ABC%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("甲部"),
                         QStringLiteral("项目'%1").arg(i), QStringLiteral("单位%1").arg(i), {}, QStringLiteral("单位甲、单位乙"),
                         QStringLiteral("张三、李四"), QStringLiteral("公开"), i % 2});
        summaryButton(openList(false, ProjectListQuery::all()))->click();
        QVERIFY(ui::testing::messages().isEmpty());
        QTemporaryDir pdfDir;
        QString error;
        QVERIFY2(doc::convertToPdf({resultSummaryDocumentPath()}, pdfDir.path(), &error), qPrintable(error));
        // The PDF takes the document's base name, so 0.docx becomes 0.pdf.
        QFile pdf(pdfDir.filePath(QStringLiteral("0.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file starts with %PDF-; together with a size above 1000 bytes, this shows the
        // conversion produced real content.
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 1000);
    }
};

// Creates the application object and runs every private slot as a test, with init and cleanup
// around each.
QTEST_MAIN(TestResultSummary)
#include "test_resultsummary.moc"

// The custom report window opened from the query result lists: the field
// lists and their buttons, the report document of the last query, and the
// copy kept in the home folder on leaving.
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include <signal.h>

#include "app/datafiles.h"
#include "app/globals.h"
#include "main/frm_djcx.h"
#include "main/resultlists.h"
#include "main/resultsummary.h"
#include "app/projectlist.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"
#include "reports/customreport.h"
#include "reports/customreportwindow.h"
#include "support/fakewordprocessor.h"
#include "support/testsupport.h"

using namespace qolva;
using reports::zdybb;
using test::tableTexts;

namespace {

const QString kOpenWhenRemaking = QStringLiteral("'djbb_print.doc'文件打开中，若重新生成报表文件，请先关闭该文件！"
                                                 "若要保存word文档,请另存该word文档，然后再关闭该文档！");
const QString kOpenWhenLeaving = QStringLiteral("'djbb_print.doc'文件处于打开中，若要取消，请先关闭WORD文件！");
const QString kQuestion = QStringLiteral("是否将最后一次报表结果存放到指定位置？");

void insert(const QString &dbPath, const QVariant &regNo, const QString &name, const QString &unit,
            const QString &year = QStringLiteral("当年"), const QVariant &total = QVariant())
{
    db::Connection c(dbPath);
    c.exec(QStringLiteral("INSERT INTO JCSJB (XH_CGDJH,MC_XMZ,MC_DW,DJ_RQ,CG_LX,XM_ZTZ) VALUES (?,?,?,?,?,?)"),
           {regNo, name, unit, year, QStringLiteral("应用技术"), total});
}

// The three projects of most tests: one without a registration number.
void insertThree(const QString &dbPath)
{
    insert(dbPath, QStringLiteral("2020ABC001"), QStringLiteral("雷达项目"), QStringLiteral("甲所"));
    insert(dbPath, QVariant(), QStringLiteral("O'Neil's 项目"), QStringLiteral("乙所"));
    insert(dbPath, QStringLiteral("2020ABC003"), QStringLiteral("O'Neil%计划"), QStringLiteral("丙所"));
}

// Runs the query window with at most one condition on the project name and
// opens the report window from the result list's button.
ResultListWindow *runQuery(bool earlierYears, const QString &op = {}, const QString &value = {})
{
    showQueryWindow(earlierYears);
    frm_djcx *q = queryWindow();
    if (!op.isEmpty()) {
        ui::chooseText(q->Combo1, QStringLiteral("项目名称"));
        ui::chooseText(q->Combo2, op);
        q->Combo3->setEditText(value);
        q->optAnd->setChecked(true);
        q->cmdAdd->click();
    }
    q->CmdOK->click();
    if (earlierYears)
        return earlierYearResultList();
    return currentYearResultList();
}

zdybb *openReport(ResultListWindow *list)
{
    if (auto *d = qobject_cast<frm_dnll *>(list))
        d->dscbb->click();
    else
        static_cast<frm_lsll *>(list)->lscbb->click();
    return reports::customReportWindow();
}

QStringList items(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

QStringList catalogue()
{
    QStringList out;
    for (const reports::ReportField &f : reports::reportFieldCatalog())
        out << f.caption;
    return out;
}

QRect itemRect(QListWidget *l, const QString &text)
{
    const QList<QListWidgetItem *> found = l->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return {};
    l->scrollToItem(found.first());
    return l->visualItemRect(found.first());
}

void clickItem(QListWidget *l, const QString &text)
{
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, itemRect(l, text).center());
}

void doubleClickItem(QListWidget *l, const QString &text)
{
    const QPoint at = itemRect(l, text).center();
    QTest::mousePress(l->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(l->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
}

// Chooses fields by selecting each in the available list and moving it right.
void choose(zdybb *w, const QStringList &captions)
{
    for (const QString &c : captions) {
        clickItem(w->lstSource, c);
        w->CmdMoveRight->click();
    }
}

// Writes a report of the fields over the three projects, from the
// current-year list of a query without conditions.
zdybb *reportOf(const QStringList &fields)
{
    insertThree(currentYearDbPath());
    zdybb *w = openReport(runQuery(false));
    if (w) {
        choose(w, fields);
        w->wc2->click();
    }
    return w;
}

// The enabled state of the six move buttons as "RrLlUD" letters, '-' when off.
QString buttonState(zdybb *w)
{
    QString s;
    const QPushButton *buttons[] = {w->CmdMoveRight, w->CmdMoveAllRight, w->CmdMoveLeft,
                                    w->CmdMoveAllLeft, w->CmdMoveUp,      w->CmdMoveDown};
    const char letters[] = "RrLlUD";
    for (int i = 0; i < 6; ++i)
        s += buttons[i]->isEnabled() ? QLatin1Char(letters[i]) : QLatin1Char('-');
    return s;
}

const ui::testing::Message *onlyMessage()
{
    const auto &m = ui::testing::messages();
    return m.size() == 1 ? &m.first() : nullptr;
}

void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

class TestCustomReport : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_realHome;
    doc::testing::FakeWordProcessor m_word;

    QString copyPath() const { return m_home->filePath(QStringLiteral("QOLVA查询信息自动报表输出.docx")); }

private Q_SLOTS:
    void initTestCase() { m_realHome = qgetenv("HOME"); }
    void cleanupTestCase() { qputenv("HOME", m_realHome); }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", QFile::encodeName(m_home->path()));
        m_folder = std::make_unique<test::ProgramFolder>();
        ui::testing::clearMessages();
        m_word = {};
        doc::testing::setWordProcessor(&m_word);
    }
    void cleanup()
    {
        if (zdybb *w = reports::customReportWindow())
            w->close();
        if (frm_djcx *q = queryWindow())
            q->close();
        for (QWidget *w : {static_cast<QWidget *>(currentYearResultList()), static_cast<QWidget *>(earlierYearResultList())})
            if (w)
                w->close();
        deleteClosedWindows();
        doc::testing::setWordProcessor(nullptr);
        m_folder.reset();
    }

    // A new window: every field available in catalogue order, none chosen,
    // only the two right-moving buttons usable; modal over the list.
    void opening()
    {
        insertThree(currentYearDbPath());
        zdybb *w = openReport(runQuery(false));
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("生成报表"));
        QVERIFY(w->isModal());
        QCOMPARE(items(w->lstSource), catalogue());
        QCOMPARE(catalogue().size(), 23);
        QCOMPARE(w->lstSource->currentRow(), -1);
        QVERIFY(w->lstSource->selectedItems().isEmpty());
        QCOMPARE(w->lstDestination->count(), 0);
        QCOMPARE(buttonState(w), QStringLiteral("Rr----"));
        QCOMPARE(w->Frame2->title(), QStringLiteral("字段选择"));
        QCOMPARE(w->Frame2->geometry(), QRect(0, 0, ui::twipsX(8895, w), ui::twipsY(4095, w)));
        QCOMPARE(w->CmdMoveUp->toolTip(), QStringLiteral("将当前选定字段的位置前移"));
        QCOMPARE(w->CmdMoveAllLeft->toolTip(), QStringLiteral("把所有字段从『选定字段』列表中移出"));
        QVERIFY(!w->CmdMoveRight->icon().isNull());

        // The window is active and a list has the focus: "→" and "↓" move
        // nothing, as nothing is highlighted.
        QVERIFY(QTest::qWaitForWindowActive(w, test::kEventWaitMs));
        for (QListWidget *l : {w->lstSource, w->lstDestination}) {
            l->setFocus(Qt::TabFocusReason);
            QCOMPARE(l->currentRow(), -1);
        }
        w->CmdMoveRight->click();
        QCOMPARE(w->lstDestination->count(), 0);
        QCOMPARE(items(w->lstSource), catalogue());
        w->CmdMoveAllRight->click();
        w->lstDestination->setFocus(Qt::TabFocusReason);
        w->lstDestination->clearSelection();
        w->CmdMoveDown->click();
        w->CmdMoveLeft->click();
        QCOMPARE(items(w->lstDestination), catalogue());
    }

    // The moves and the button rules after each, one script per case:
    // "S:x" click x in the available list, "D:x" click x in the chosen
    // list, "2S:x" / "2D:x" double-click, ">" "»" "<" "«" "^" "v" the buttons.
    void movesAndButtonRules_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<int>("chosenRow");
        QTest::addColumn<QString>("buttons");

        QStringList rest = catalogue();
        rest.removeAll(QStringLiteral("项目名称"));
        rest.removeAll(QStringLiteral("成果登记号"));
        const QStringList two{QStringLiteral("项目名称"), QStringLiteral("成果登记号")};
        QStringList withoutYearRest = rest;
        withoutYearRest.removeAll(QStringLiteral("年度"));
        QTest::newRow("second of two selected")
            << QStringList{"S:项目名称", ">", "S:成果登记号", ">"} << rest << two << 1 << QStringLiteral("RrLlU-");
        QTest::newRow("first of two clicked")
            << QStringList{"S:项目名称", ">", "S:成果登记号", ">", "D:项目名称"} << rest << two << 0
            << QStringLiteral("RrLl-D");
        QTest::newRow("double clicks move both ways")
            << QStringList{"2S:项目名称", "2S:成果登记号", "2S:年度", "2D:年度"}
            << (QStringList(withoutYearRest) << QStringLiteral("年度")) << two
            << 1 << QStringLiteral("RrLlU-");

        QStringList withoutYear = catalogue();
        withoutYear.removeAll(QStringLiteral("年度"));
        QTest::newRow("a field moved back goes to the end")
            << QStringList{"S:年度", ">", "<"} << (QStringList(withoutYear) << QStringLiteral("年度")) << QStringList()
            << -1 << QStringLiteral("Rr----");
        QTest::newRow("all right keeps the order") << QStringList{">>"} << QStringList() << catalogue() << 22
                                                   << QStringLiteral("--LlU-");
        QTest::newRow("all moves keep the order")
            << QStringList{"S:年度", ">", ">>", "<<"} << (QStringList{QStringLiteral("年度")} + withoutYear)
            << QStringList() << -1 << QStringLiteral("Rr----");
        QTest::newRow("all right then all left from the catalogue")
            << QStringList{">>", "<<"} << catalogue() << QStringList() << -1 << QStringLiteral("Rr----");
        QTest::newRow("up and down")
            << QStringList{"S:项目名称", ">", "S:成果登记号", ">", "S:年度", ">", "^", "^", "v"} << withoutYearRest
            << QStringList{QStringLiteral("项目名称"), QStringLiteral("年度"), QStringLiteral("成果登记号")}
            << 1 << QStringLiteral("RrLlUD");
        QTest::newRow("a single move with nothing selected does nothing")
            << QStringList{">", "<"} << catalogue() << QStringList() << -1 << QStringLiteral("Rr----");
    }
    void movesAndButtonRules()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, available);
        QFETCH(QStringList, chosen);
        QFETCH(int, chosenRow);
        QFETCH(QString, buttons);

        insertThree(currentYearDbPath());
        zdybb *w = openReport(runQuery(false));
        QVERIFY(w);
        for (const QString &step : script) {
            if (step == QLatin1String(">"))
                w->CmdMoveRight->click();
            else if (step == QLatin1String(">>"))
                w->CmdMoveAllRight->click();
            else if (step == QLatin1String("<"))
                w->CmdMoveLeft->click();
            else if (step == QLatin1String("<<"))
                w->CmdMoveAllLeft->click();
            else if (step == QLatin1String("^"))
                w->CmdMoveUp->click();
            else if (step == QLatin1String("v"))
                w->CmdMoveDown->click();
            else if (step.startsWith(QLatin1String("S:")))
                clickItem(w->lstSource, step.mid(2));
            else if (step.startsWith(QLatin1String("D:")))
                clickItem(w->lstDestination, step.mid(2));
            else if (step.startsWith(QLatin1String("2S:")))
                doubleClickItem(w->lstSource, step.mid(3));
            else if (step.startsWith(QLatin1String("2D:")))
                doubleClickItem(w->lstDestination, step.mid(3));
        }
        QCOMPARE(items(w->lstSource), available);
        QCOMPARE(items(w->lstDestination), chosen);
        QCOMPARE(w->lstDestination->currentRow(), chosenRow);
        QCOMPARE(buttonState(w), buttons);
    }

    // Two fields over a last query without conditions: every main row of the
    // current database, the captions in chosen order, a Null as an empty
    // cell; the document is written, then opened for editing; the window
    // stays open.
    void reportOfTheChosenColumns()
    {
        insertThree(currentYearDbPath());
        insert(historyDbPath(), QStringLiteral("2018ABC001"), QStringLiteral("旧项目"), QStringLiteral("甲所"),
               QStringLiteral("2018"));
        zdybb *w = openReport(runQuery(false));
        QVERIFY(w);
        choose(w, {QStringLiteral("项目名称"), QStringLiteral("成果登记号")});
        w->wc2->click();

        QVERIFY2(ui::testing::messages().isEmpty(), qPrintable(ui::testing::messages().value(0).text));
        QCOMPARE(reports::gReportFields, QStringLiteral("MC_XMZ,XH_CGDJH"));
        const QString out = reports::customReportDocumentPath();
        QCOMPARE(QFileInfo(out).fileName(), QStringLiteral("djbb_print.docx"));
        QCOMPARE(m_word.calls.size(), 1);
        QCOMPARE(m_word.calls[0].kind, QStringLiteral("edit"));
        QCOMPARE(m_word.calls[0].path, QFileInfo(out).absoluteFilePath());
        const QList<QStringList> expected{
            {QString()},
            {QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("成果登记号")},
            {QStringLiteral("1"), QStringLiteral("雷达项目"), QStringLiteral("2020ABC001")},
            {QStringLiteral("2"), QStringLiteral("O'Neil's 项目"), QString()},
            {QStringLiteral("3"), QStringLiteral("O'Neil%计划"), QStringLiteral("2020ABC003")},
        };
        QCOMPARE(tableTexts(out), expected);
        QVERIFY(w->isVisible());
        QCOMPARE(doc::Document::open(out).text().split(QLatin1Char('\n')).value(0), QStringLiteral("科技成果查询信息报表"));
    }

    // The report's rows are exactly the rows of the list it was opened from:
    // a condition value holding "'" or "%" stays a value; the earlier-years
    // list reads the history database.
    void rowsOfTheLastQuery_data()
    {
        QTest::addColumn<bool>("earlierYears");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("names");
        // "%" in the value matches only itself.
        QTest::newRow("like with quote and percent")
            << false << QStringLiteral("包含(like)") << QStringLiteral("O'Neil%")
            << QStringList{QStringLiteral("O'Neil%计划")};
        QTest::newRow("equals a quoted name") << false << QStringLiteral("等于(=)") << QStringLiteral("O'Neil's 项目")
                                              << QStringList{QStringLiteral("O'Neil's 项目")};
        QTest::newRow("injection text matches nothing but itself")
            << false << QStringLiteral("等于(=)") << QStringLiteral("x' OR '1'='1")
            << QStringList{QStringLiteral("x' OR '1'='1")};
        QTest::newRow("earlier years") << true << QString() << QString()
                                       << QStringList{QStringLiteral("旧项目'一"), QStringLiteral("旧项目二")};
    }
    void rowsOfTheLastQuery()
    {
        QFETCH(bool, earlierYears);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QStringList, names);
        insertThree(currentYearDbPath());
        insert(currentYearDbPath(), QStringLiteral("2020ABC009"), QStringLiteral("x' OR '1'='1"), QStringLiteral("丁所"));
        insert(historyDbPath(), QStringLiteral("2018ABC001"), QStringLiteral("旧项目'一"), QStringLiteral("甲所"),
               QStringLiteral("2018"));
        insert(historyDbPath(), QStringLiteral("2019ABC001"), QStringLiteral("旧项目二"), QStringLiteral("甲所"),
               QStringLiteral("2019"));

        ResultListWindow *list = runQuery(earlierYears, op, value);
        QVERIFY(list);
        QStringList listed;
        for (int r = 0; r < list->ListView1->count(); ++r)
            listed << list->ListView1->listModel()->row(r).name;
        zdybb *w = openReport(list);
        QVERIFY(w);
        choose(w, {QStringLiteral("年度"), QStringLiteral("项目名称")});
        w->wc2->click();
        QVERIFY2(ui::testing::messages().isEmpty(), qPrintable(ui::testing::messages().value(0).text));

        const QList<QStringList> rows = tableTexts(reports::customReportDocumentPath()).mid(2);
        QStringList reported;
        for (const QStringList &r : rows)
            reported << r.value(2);
        reported.sort();
        listed.sort();
        names.sort();
        QCOMPARE(reported, names);
        QCOMPARE(reported, listed);
        if (earlierYears)
            QCOMPARE(rows.value(0).value(1).left(2), QStringLiteral("20"));
    }

    // Nothing chosen, nothing found: the message, no document, no opening.
    void refusals_data()
    {
        QTest::addColumn<bool>("chooseField");
        QTest::addColumn<QString>("message");
        QTest::newRow("no field") << false << QStringLiteral("没有选择字段,请先选择字段!");
        QTest::newRow("no record") << true << QStringLiteral("没有记录!");
    }
    void refusals()
    {
        QFETCH(bool, chooseField);
        QFETCH(QString, message);
        insertThree(currentYearDbPath());
        zdybb *w = openReport(runQuery(false));
        QVERIFY(w);
        // The projects went after the list was filled.
        db::Connection(currentYearDbPath()).exec(QStringLiteral("DELETE FROM JCSJB"));
        if (chooseField)
            choose(w, {QStringLiteral("项目名称")});
        w->wc2->click();
        const ui::testing::Message *m = onlyMessage();
        QVERIFY(m);
        QCOMPARE(m->text, message);
        QCOMPARE(m->title, QStringLiteral("信息提示"));
        QCOMPARE(m->icon, ui::Icon::Information);
        QCOMPARE(m->buttons, ui::Buttons::Ok);
        QVERIFY(m_word.calls.isEmpty());
        QVERIFY(!QFileInfo::exists(reports::customReportDocumentPath()));
        QVERIFY(w->isVisible());
    }

    // A second report while the first is open is refused and the open
    // document kept; once it is closed the next report replaces it.
    void secondReportWhileTheFirstIsOpen()
    {
        zdybb *w = reportOf({QStringLiteral("项目名称")});
        QVERIFY(w);
        const QString out = reports::customReportDocumentPath();
        QVERIFY(m_word.isOpen(out));

        choose(w, {QStringLiteral("成果登记号")});
        gDeleteResult = 7;
        w->wc2->click();
        const ui::testing::Message *m = onlyMessage();
        QVERIFY(m);
        QCOMPARE(m->text, kOpenWhenRemaking);
        QCOMPARE(m->icon, ui::Icon::Information);
        QCOMPARE(gDeleteResult, 0);
        QCOMPARE(m_word.calls.size(), 1);
        QCOMPARE(tableTexts(out).value(1).size(), 2);

        m_word.setOpen(out, false);
        ui::testing::clearMessages();
        w->wc2->click();
        QVERIFY(ui::testing::messages().isEmpty());
        QCOMPARE(gDeleteResult, 1);
        QCOMPARE(m_word.calls.size(), 2);
        QCOMPARE(tableTexts(out).value(1),
                 QStringList({QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("成果登记号")}));
    }

    // With the program's own session: the report's lock holds it while the
    // word processor that wrote it runs (确定 and 取消 refuse it); a lock
    // left by a word processor that was killed holds nothing: 确定 writes
    // the report again and shows it, and 取消 closes the window. The next
    // word processor takes up the lock left as it is, and once it closes the
    // report the report is free at once.
    void lockOfAWordProcessorThatEnded()
    {
        doc::testing::setWordProcessor(nullptr);
        test::FakeOffice office;
        zdybb *w = reportOf({QStringLiteral("项目名称")});
        QVERIFY(w);
        const QString out = QFileInfo(reports::customReportDocumentPath()).absoluteFilePath();
        const QString lock = doc::lockFilePath(out);
        QTRY_VERIFY(office.runs().size() == 1 && office.runs().last().open);
        QCOMPARE(office.runs().last().document, out);
        QVERIFY(QFileInfo::exists(lock));
        QTRY_COMPARE(doc::testing::loadingEdits(), 0);
        QVERIFY(ui::testing::messages().isEmpty());

        choose(w, {QStringLiteral("成果登记号")});
        w->wc2->click();
        QCOMPARE(onlyMessage() ? onlyMessage()->text : QString(), kOpenWhenRemaking);
        ui::testing::clearMessages();
        ui::testing::setNextAnswer(ui::Answer::No);
        w->exit2->click();
        QCOMPARE(ui::testing::messages().size(), 2);
        QCOMPARE(ui::testing::messages()[1].text, kOpenWhenLeaving);
        QVERIFY(w->isVisible());
        QCOMPARE(tableTexts(out).value(1).size(), 2);

        for (int n = 1; n <= 2; ++n) {
            const qint64 pid = office.runs().last().pid;
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
            QTRY_VERIFY(!office.runningProcesses().contains(pid));
            QVERIFY(QFileInfo::exists(lock));
            // Left a minute ago.
            QFile left(lock);
            QVERIFY(left.open(QIODevice::ReadWrite));
            QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
            left.close();
            ui::testing::clearMessages();
            if (n == 1) {
                w->wc2->click();
                QVERIFY2(ui::testing::messages().isEmpty(), qPrintable(ui::testing::messages().value(0).text));
                QCOMPARE(tableTexts(out).value(1),
                         QStringList({QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("成果登记号")}));
                QTRY_VERIFY(office.runs().size() == 2 && office.runs().last().open);
                QVERIFY(office.runs().last().pid != pid);
                // The lock left is taken up as it is; closed, the report is
                // free at once, and shown again.
                office.close(office.runs().last());
                QTRY_VERIFY(!doc::wordProcessor().isOpen(out));
                w->wc2->click();
                QVERIFY(ui::testing::messages().isEmpty());
                QTRY_VERIFY(office.runs().size() == 3 && office.runs().last().open);
                QTRY_COMPARE(doc::testing::loadingEdits(), 0);
            } else {
                ui::testing::setNextAnswer(ui::Answer::No);
                w->exit2->click();
                QCOMPARE(ui::testing::messages().size(), 1);
                QVERIFY(!w->isVisible());
                QVERIFY(!QFileInfo::exists(out));
            }
        }
    }

    // Without a word processor the report is still written and the user told.
    void withoutWordProcessor()
    {
        m_word.setMissing(true);
        zdybb *w = reportOf({QStringLiteral("项目名称")});
        QVERIFY(w);
        const ui::testing::Message *m = onlyMessage();
        QVERIFY(m);
        QCOMPARE(m->text, doc::wordProcessorMissingText());
        QCOMPARE(tableTexts(reports::customReportDocumentPath()).size(), 5);
        QVERIFY(w->isVisible());
    }

    void leavingWithoutReport()
    {
        insertThree(currentYearDbPath());
        zdybb *w = openReport(runQuery(false));
        QVERIFY(w);
        w->exit2->click();
        QVERIFY(ui::testing::messages().isEmpty());
        QVERIFY(!w->isVisible());
        QVERIFY(currentYearResultList()->isVisible());
    }

    // Leaving hands the user back to the list the window was opened over,
    // active again, also when the user was in another program's window
    // meanwhile (LibreOffice showing the report): by the cancel button, after
    // a report, and by the close box.
    void leavingHandsBackToTheList_data()
    {
        QTest::addColumn<bool>("report");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("cancel, no report") << false << false;
        QTest::newRow("cancel after a report") << true << false;
        QTest::newRow("close box after a report") << true << true;
    }
    void leavingHandsBackToTheList()
    {
        QFETCH(bool, report);
        QFETCH(bool, closeBox);
        insertThree(currentYearDbPath());
        zdybb *w = report ? reportOf({QStringLiteral("项目名称")}) : openReport(runQuery(false));
        QVERIFY(w);
        QWidget *list = currentYearResultList();
        QVERIFY(list && list->isVisible());
        m_word.setOpen(reports::customReportDocumentPath(), false);
        test::dropActiveWindow();
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), w);
        ui::testing::clearMessages();
        ui::testing::setNextAnswer(ui::Answer::No);
        if (closeBox)
            w->close();
        else
            w->exit2->click();
        QVERIFY(!w->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), list);
    }

    // The copy to the home folder killed before it takes the kept copy's
    // name: after the next start the earlier copy is there as it was, and
    // nothing beside it.
    void keptCopyKilledLeavesNothingAfterTheStart()
    {
        const QByteArray earlier("the copy kept before");
        {
            QFile f(copyPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        QVERIFY(test::killJobAt(QStringLiteral("keepreport"), "rename", 1, copyPath()));
        QCOMPARE(test::startAndExit(), 0);
        QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QFileInfo(copyPath()).fileName()});
        QFile f(copyPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), earlier);
        QCOMPARE(QDir(m_folder->root()).entryList({QStringLiteral(".qolva-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // Leaving after a report: the question, then the copy to the home folder
    // and the deletion of the working file, each refused while the report
    // is open; a failed copy names its target and keeps the window open.
    void leavingAfterReport_data()
    {
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("targetIsFolder");
        QTest::addColumn<QString>("message"); // after the question; "" for none
        QTest::addColumn<bool>("closes");
        QTest::newRow("yes after closing") << false << true << false << QStringLiteral("copied") << true;
        QTest::newRow("no after closing") << false << false << false << QString() << true;
        QTest::newRow("yes while open") << true << true << false << QStringLiteral(" 对不起，输出报表没有关闭！") << false;
        QTest::newRow("no while open") << true << false << false << kOpenWhenLeaving << false;
        QTest::newRow("target not writable") << false << true << true << QStringLiteral("failed") << false;
    }
    void leavingAfterReport()
    {
        QFETCH(bool, stillOpen);
        QFETCH(bool, yes);
        QFETCH(bool, targetIsFolder);
        QFETCH(QString, message);
        QFETCH(bool, closes);

        zdybb *w = reportOf({QStringLiteral("项目名称"), QStringLiteral("成果登记号")});
        QVERIFY(w);
        const QString report = reports::customReportDocumentPath();
        m_word.setOpen(report, stillOpen);
        // An earlier copy is replaced; a folder in its place cannot be. The
        // temporary file of a killed copy does not stay behind.
        QVERIFY(QFile(m_home->filePath(QStringLiteral(".QOLVA查询信息自动报表输出.docx.tmp"))).open(QIODevice::WriteOnly));
        if (targetIsFolder)
            QVERIFY(QDir().mkpath(copyPath() + QStringLiteral("/x")));
        else
            QVERIFY(QFile(copyPath()).open(QIODevice::WriteOnly));

        ui::testing::clearMessages();
        ui::testing::setNextAnswer(yes ? ui::Answer::Yes : ui::Answer::No);
        // No window is active once the question has closed: what follows it
        // still opens over the report window.
        test::dropActiveWindow();
        w->exit2->click();

        const auto &ms = ui::testing::messages();
        QVERIFY(!ms.isEmpty());
        for (const ui::testing::Message &m : ms)
            QCOMPARE(m.owner.data(), static_cast<QWidget *>(w));
        QCOMPARE(ms[0].text, kQuestion);
        QCOMPARE(ms[0].title, QStringLiteral("信息提示"));
        QCOMPARE(ms[0].icon, ui::Icon::None);
        QCOMPARE(ms[0].buttons, ui::Buttons::YesNo);
        QCOMPARE(ms[0].defaultAnswer, ui::Answer::Yes);
        QCOMPARE(ms.size(), message.isEmpty() ? 1 : 2);
        const QString target = QDir::toNativeSeparators(copyPath());
        if (message == QLatin1String("copied")) {
            QCOMPARE(ms[1].text, QStringLiteral("最后一次输出报表已复制到（%1）文件中！").arg(target));
            QCOMPARE(ms[1].icon, ui::Icon::None);
            QCOMPARE(ms[1].buttons, ui::Buttons::Ok);
            QCOMPARE(tableTexts(copyPath()).value(3),
                     QStringList({QStringLiteral("2"), QStringLiteral("O'Neil's 项目"), QString()}));
        } else if (message == QLatin1String("failed")) {
            // The system's reason, in the user's words.
            QCOMPARE(ms[1].text, QStringLiteral("无法将报表复制到文件“%1”：该路径是一个文件夹，不是文件").arg(target));
            QCOMPARE(ms[1].icon, ui::Icon::Critical);
        } else if (!message.isEmpty()) {
            QCOMPARE(ms[1].text, message);
            QCOMPARE(ms[1].icon, message == kOpenWhenLeaving ? ui::Icon::Information : ui::Icon::None);
        }
        if (!(yes && message == QLatin1String("copied")) && !targetIsFolder)
            QCOMPARE(QFileInfo(copyPath()).size(), 0); // the earlier copy stays as it was
        if (yes && !stillOpen)
            QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden).size(), targetIsFolder ? 0 : 1);
        QCOMPARE(!w->isVisible(), closes);
        QCOMPARE(QFileInfo::exists(report), !closes);
    }

    // A lock of another person (a shared folder) beside the report or beside
    // the copy kept in the home folder: 确定 and 取消 ▸ 是 each tell one
    // message naming them, before the word processor is asked, and leave
    // the file byte for byte (or still missing); the window stays. The
    // user's own lock of a word processor that has ended holds nothing.
    void lockOfAnotherPerson_data()
    {
        QTest::addColumn<QString>("step");  // "report" (确定) or "keep" (取消 ▸ 是)
        QTest::addColumn<bool>("present");  // the file is there before
        QTest::addColumn<bool>("others");   // the lock is another person's, else the user's ended one
        QTest::newRow("确定, report missing") << QStringLiteral("report") << false << true;
        QTest::newRow("确定, report missing, the user's ended lock") << QStringLiteral("report") << false << false;
        QTest::newRow("取消 ▸ 是, over the kept copy") << QStringLiteral("keep") << true << true;
        QTest::newRow("取消 ▸ 是, no kept copy yet") << QStringLiteral("keep") << false << true;
        QTest::newRow("取消 ▸ 是, over the kept copy, the user's ended lock") << QStringLiteral("keep") << true << false;
    }
    void lockOfAnotherPerson()
    {
        QFETCH(QString, step);
        QFETCH(bool, present);
        QFETCH(bool, others);
        const bool report = step == QLatin1String("report");
        const QString out = reports::customReportDocumentPath();
        zdybb *w = nullptr;
        if (report) {
            insertThree(currentYearDbPath());
            w = openReport(runQuery(false));
            QVERIFY(w);
            choose(w, {QStringLiteral("项目名称")});
        } else {
            w = reportOf({QStringLiteral("项目名称")});
            QVERIFY(w);
            m_word.setOpen(out, false);
        }
        const QString file = report ? out : copyPath();
        const QByteArray before("the earlier copy");
        if (present) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        }
        QVERIFY(others ? test::writeLockOfAnotherPerson(file) : test::writeOwnEndedLock(file));
        const qsizetype opened = m_word.calls.size();
        ui::testing::clearMessages();

        if (report) {
            w->wc2->click();
        } else {
            ui::testing::setNextAnswer(ui::Answer::Yes);
            w->exit2->click();
        }

        QStringList expected;
        if (!report)
            expected << kQuestion;
        if (others) {
            expected << doc::heldByOtherText(file);
            QVERIFY(expected.last().contains(test::kAnotherPerson));
        } else if (!report) {
            expected << QStringLiteral("最后一次输出报表已复制到（%1）文件中！").arg(QDir::toNativeSeparators(copyPath()));
        }
        QCOMPARE(test::messageTexts(), expected);
        if (others) {
            QCOMPARE(QFileInfo::exists(file), present);
            if (present) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), before);
            }
            QCOMPARE(m_word.calls.size(), opened);
            QVERIFY(w->isVisible());
            QVERIFY(QFileInfo::exists(out) || report);
        } else if (report) {
            QCOMPARE(m_word.calls.size(), opened + 1);
            QCOMPARE(tableTexts(out).value(1), QStringList({QStringLiteral("序号"), QStringLiteral("项目名称")}));
        } else {
            QCOMPARE(tableTexts(copyPath()).value(1), QStringList({QStringLiteral("序号"), QStringLiteral("项目名称")}));
            QVERIFY(!w->isVisible());
        }
    }

    // The close box asks nothing and leaves the report for the next run.
    void closeBoxLeavesTheReport()
    {
        zdybb *w = reportOf({QStringLiteral("项目名称")});
        QVERIFY(w);
        m_word.setOpen(reports::customReportDocumentPath(), false);
        ui::testing::clearMessages();
        w->close();
        deleteClosedWindows();
        QVERIFY(!reports::customReportWindow());
        QVERIFY(ui::testing::messages().isEmpty());
        QVERIFY(QFileInfo::exists(reports::customReportDocumentPath()));
        QVERIFY(!QFileInfo::exists(copyPath()));

        // A new opening starts afresh and the next report replaces the file.
        w = openReport(currentYearResultList());
        QVERIFY(w);
        QCOMPARE(w->lstDestination->count(), 0);
        choose(w, {QStringLiteral("成果登记号")});
        w->wc2->click();
        QVERIFY(ui::testing::messages().isEmpty());
        QCOMPARE(tableTexts(reports::customReportDocumentPath()).value(1),
                 QStringList({QStringLiteral("序号"), QStringLiteral("成果登记号")}));
    }

    // The report opens in LibreOffice without complaint: it converts to PDF,
    // and its plain text holds the values.
    void reportOpensInLibreOffice()
    {
        const QString office = doc::officeProgram();
        if (office.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        const QString cur = currentYearDbPath();
        insertThree(cur);
        insert(cur, QStringLiteral("2020ABC004"), QStringLiteral("控制\x01字符 & <标记>"), QStringLiteral("丁所"),
               QStringLiteral("当年"), QStringLiteral("12345678901.5"));
        zdybb *w = openReport(runQuery(false));
        QVERIFY(w);
        w->CmdMoveAllRight->click();
        w->wc2->click();
        QVERIFY2(ui::testing::messages().isEmpty(), qPrintable(ui::testing::messages().value(0).text));
        const QString out = reports::customReportDocumentPath();

        QTemporaryDir outDir;
        QString error;
        QVERIFY2(doc::convertToPdf({out}, outDir.path(), &error), qPrintable(error));
        QFile pdf(outDir.filePath(QStringLiteral("djbb_print.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");

        QTemporaryDir profile;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                         QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), outDir.path(), out});
        QVERIFY(p.waitForFinished(300000));
        QFile txt(outDir.filePath(QStringLiteral("djbb_print.txt")));
        QVERIFY2(txt.open(QIODevice::ReadOnly), p.readAll().constData());
        const QString text = QString::fromUtf8(txt.readAll());
        for (const QString &v : {QStringLiteral("O'Neil's 项目"), QStringLiteral("2020ABC003"), QStringLiteral("序号"),
                                 QStringLiteral("技术评价方式"), QStringLiteral("控制字符 & <标记>"), QStringLiteral("12345678901.5")})
            QVERIFY2(text.contains(v), qPrintable(v));
    }
};

QTEST_MAIN(TestCustomReport)
#include "test_customreport.moc"

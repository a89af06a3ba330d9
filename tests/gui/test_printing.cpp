// The registration form and the report tables: what the documents hold, the
// preview, and the refusals before it.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <QWidget>

#include <memory>

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "main/resultsummary.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/package.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "project_form/services.h"
#include "project_form/summary.h"
#include "project_form/pickers.h"
#include "project_form/vocabularies.h"
#include "reports/customreport.h"
#include "reports/customreportwindow.h"
#include "reports/registrationform.h"
#include "reports/summarytables.h"
#include "support/fakewordprocessor.h"
#include "support/testsupport.h"

using namespace qolva;

namespace {

// Wraps QString::fromUtf8 so every non-ASCII literal in the SQL, captions and expected texts is
// decoded explicitly as UTF-8.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// The apostrophe and the non-ASCII characters mean any SQL or file path built from the project
// name is exercised with quoting and encoding; init makes it the selected project through
// gSelName.
const QString kName = S("O'Brien的项目");
// Bytes standing for a document the user already had; tests compare a file against them to show
// that a refused or cancelled command left it untouched.
const QByteArray kUserFile("the user's own document");

// True only if the file opened for writing and every byte of kUserFile was written, so a short
// write fails the QVERIFY around each caller.
bool writeUserFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(kUserFile) == kUserFile.size();
}

// A file that cannot be opened reads as an empty QByteArray, so a file that was never created
// compares equal to empty; the "form new" row of documentHeldByAnotherPerson relies on this.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Also holds an apostrophe; init stores it in gSelUnit beside gSelName.
const QString kUnit = S("某某'所");

// A project with every column the form prints.
void insertFull(const QString &date)
{
    db::Connection c(GetConnString());
    // Values are positional, so the 31 columns and the 31 placeholders must stay in step. RYS has
    // blanks around the first name and a 40-character piece, which the form prints cut to 30
    // characters. CHECK1_1, CHECK1_5, CHECK1_10 and CHECK2_3 are the ticked boxes whose captions
    // the form tests expect. Passing an empty date gives the refusal case.
    c.exec(S("INSERT INTO JCSJB (XH_CGDJH,DJ_RQXX,BZHU2,MC_XMZ,MC_DW,XZ_DW,DZ_DW,LXR_DW,DH_DW,ZG_BM,DWS,RYS,CG_MJ,"
             "XM_BMNX,RW_LY,CG_LX,CG_SP,JS_PJ,YY_FW,YY_QK,XM_ZTZ,XM_ZLS,XM_CK,XM_NZZ,XM_NJY,ZR_FW,"
             "CHECK1_1,CHECK1_5,CHECK1_10,CHECK2_3,DJ_RQ) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
           {S("2020ABC001"), date, QVariant(), kName, kUnit, S("企业"), S("地址"), S("联系人"), S("123"), S("部门A"),
            S("单位甲、单位乙"), S(" 张三 、李四五、") + QString(40, QChar(u'长')), S("秘密"), S("5"), S("计划"),
            S("应用技术"), S("鉴定"), S("评价"), S("国内"), S("已应用"), S("0.00"), S("12.5"), S("0"), S(""), S("3"),
            S("国内转让"), 1, 1, 1, 1, S("当年")});
    // The XMJJ row must exist under the same MC_XMZ, because storeSummary only updates it and the
    // summary table of the form is read from it.
    c.exec(S("INSERT INTO XMJJ (MC_XMZ,MC_DW,DJ_RQ) VALUES (?,?,?)"), {kName, kUnit, S("当年")});
}

void storeSummary(const QString &body)
{
    // Builds a document from the summary template in the program folder root, puts body in place
    // of the template's placeholder text, then stores the whole file's bytes in JS_SM of the kName
    // row.
    const QString tmp = paths::root() + QStringLiteral("/s.docx");
    doc::Document::createFromTemplate(project_form::summaryTemplatePath(), tmp);
    {
        doc::Document d = doc::Document::open(tmp);
        d.replaceAll(S("（主要技术内容、技术经济指标、应用推广及效益情况等）"), body);
        d.save();
    }
    QFile f(tmp);
    // QVERIFY returns from this helper only; if the open fails the UPDATE is skipped and the
    // calling test goes on with no stored summary.
    QVERIFY(f.open(QIODevice::ReadOnly));
    db::Connection c(GetConnString());
    c.exec(S("UPDATE XMJJ SET JS_SM = ? WHERE MC_XMZ = ?"), {f.readAll(), kName});
}

using test::tableTexts;

// Message texts recorded by ui::testing since the last clearMessages, in the order shown; an empty
// list means no refusal or error appeared.
QStringList texts()
{
    QStringList out;
    for (const auto &m : ui::testing::messages())
        out << m.text;
    return out;
}

} // namespace

// init gives each slot a fresh program folder, a reset fake word processor and kName/kUnit as the
// selection; cleanup removes the hooks and the fixed date again.
class TestPrinting : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> m_folder;
    // Stands in for the word processor: each request is recorded in calls with its kind, path and
    // whether the window was disabled at the time, and tests inspect that list.
    doc::testing::FakeWordProcessor m_word;
    // Parent handed to the print commands; tests check that it is enabled again once the command
    // returns.
    QWidget m_window;

private Q_SLOTS:
    void init()
    {
        // Created first, so the paths used by every later step of the test resolve inside the new
        // folder.
        m_folder = std::make_unique<test::ProgramFolder>();
        ui::testing::clearMessages();
        // Assigning a default object clears the recorded calls and any setMissing or setOpen state
        // left by the previous test before the fake is installed again.
        m_word = {};
        doc::testing::setWordProcessor(&m_word);
        gSelName = kName;
        gSelUnit = kUnit;
    }
    void cleanup()
    {
        // Hooks are removed before the folder is destroyed, so no script or fake from this test
        // reaches the next one; a null QDate releases the fixed date.
        reports::testing::setDirSelectScript({});
        doc::testing::setWordProcessor(nullptr);
        setFixedToday(QDate());
        m_folder.reset();
    }

    void nameListAndMonth_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Two-character names get two spaces between their characters; three-character names are
        // kept as they are.
        QTest::newRow("two and three") << S("张三、李四五") << S("张  三、李四五");
        // Blanks around a name are trimmed and a 40-character piece is cut to 30, so the result is
        // "王  五、" plus 30 characters.
        QTest::newRow("blanks, long") << (S(" 王五 、") + QString(40, u'长')) << (S("王  五、") + QString(30, u'长'));
        // Leading separators are dropped while the empty piece between 赵六 and 钱七 stays, leaving
        // two separators in a row.
        QTest::newRow("empty pieces") << S("、、赵六、、钱七") << S("赵  六、、钱  七");
        QTest::newRow("empty") << QString() << QString();
    }
    void nameListAndMonth()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(reports::FormatNameList(in), out);
        // The month keeps its digits as written: "09" stays "09" and "1" stays "1", with nothing
        // padded or stripped; these checks run once for each data row.
        QCOMPARE(reports::registrationMonthText(S("2020.09.05")), S("2020年09月"));
        QCOMPARE(reports::registrationMonthText(S("2020.1.5")), S("2020年1月"));
        QCOMPARE(reports::registrationMonthText(S("2020.10.05")), S("2020年10月"));
    }

    // Mode 1: the chosen file holds the filled form with the stored summary,
    // and is previewed while the window waits.
    void formOfAStoredProject()
    {
        insertFull(S("2020.09.05"));
        storeSummary(S("本项目的简介正文"));
        // The proposed file is named from the form title and the XH_CGDJH value, inside temp/
        // under the program folder root.
        const QString out = paths::root() + S("/temp/项目登记表2020ABC001.docx");
        QString proposed;
        // Runs in place of the user on the directory dialog: records the path it proposed, then
        // presses Command1, the button that accepts.
        reports::testing::setDirSelectScript([&](reports::frmDirSelect &d) {
            proposed = d.filePathTxt->text();
            d.Command1->click();
        });
        // Mode 1 asks for the output file through the dialog; the refusals test uses mode 2
        // without a dialog script.
        reports::PrintRegistrationForm(1, &m_window);

        // On failure the first message text is printed, which names the refusal that stopped the
        // form.
        QVERIFY2(texts().isEmpty(), qPrintable(texts().value(0)));
        QCOMPARE(QFileInfo(proposed).absoluteFilePath(), QFileInfo(out).absoluteFilePath());
        QCOMPARE(m_word.calls.size(), 1);
        QCOMPARE(m_word.calls[0].kind, QStringLiteral("preview"));
        QCOMPARE(QFileInfo(m_word.calls[0].path).absoluteFilePath(), QFileInfo(out).absoluteFilePath());
        // The fake saw the window disabled while the preview started, and the window is enabled
        // again afterwards.
        QVERIFY(m_word.calls[0].windowDisabled);
        QVERIFY(m_window.isEnabled());

        // Cell texts of the document's first table as rows of columns; the cells below give
        // 1-based row and column, converted at the lookup.
        const QList<QStringList> t = tableTexts(out);
        const struct {
            int row, col;
            QString text;
        } cells[] = {
            {1, 2, S("2020ABC001")}, {1, 4, S("2020年09月")}, {1, 6, QString()}, {2, 2, kName}, {3, 2, kUnit},
            {3, 4, S("企业")}, {4, 2, S("地址")}, {4, 4, S("联系人")}, {5, 4, S("123")}, {5, 2, S("部门A")},
            {6, 2, S("单位甲、单位乙")}, {7, 2, S("张  三、李四五、") + QString(30, u'长')}, {8, 2, S("秘密")},
            {8, 4, S("5")}, {9, 2, S("计划")}, {10, 2, S("应用技术")}, {11, 2, S("鉴定")}, {11, 4, S("评价")},
            {12, 2, S("国内")}, {13, 2, S("已应用")}, {15, 3, QString()}, {16, 5, S("12.5")}, {16, 7, QString()},
            {16, 3, QString()}, {17, 3, S("3")}, {18, 2, S("国内转让")},
            {14, 2, S("先进制造    新材料    农业    ")}, {13, 4, S("政策因素    ")},
        };
        // A mismatch reports the 1-based row, column and the text actually found there.
        for (const auto &c : cells)
            QVERIFY2(t[c.row - 1][c.col - 1] == c.text, qPrintable(QStringLiteral("(%1,%2) %3").arg(c.row).arg(c.col).arg(t[c.row - 1][c.col - 1])));
        // The second table of the document; its second row holds the summary body stored by
        // storeSummary.
        const QString summary = tableTexts(out, 2)[1][0];
        QVERIFY2(summary.contains(S("本项目的简介正文")), qPrintable(summary));
        // The heading that would introduce the summary elsewhere is not in the written form.
        QVERIFY(!doc::Document::open(out).contains(S("二、项目简介")));
        // The template itself is never written.
        QVERIFY(tableTexts(reports::registrationTemplatePath())[0][1].isEmpty());
    }

    // Each technical-field box prints as its caption, from the stored
    // project and from the edit window, where the high-tech list ticks it
    // when the list's map reaches that box.
    void technicalFieldPrintsItsCaption_data()
    {
        // One data row per caption; the count check stops early because the loop and the Check1
        // indices assume boxes 0 to 10.
        QTest::addColumn<int>("box");
        const QStringList captions = project_form::vocab::techFieldCaptions();
        QCOMPARE(captions.size(), 11);
        for (int i = 0; i < 11; ++i)
            QTest::newRow(qPrintable(captions.at(i))) << i;
    }
    void technicalFieldPrintsItsCaption()
    {
        QFETCH(int, box);
        const QString caption = project_form::vocab::techFieldCaptions().at(box);
        // A ticked box prints as its caption followed by four spaces, as row 14 of the stored form
        // shows for several boxes.
        const QString expected = caption + QStringLiteral("    ");
        insertFull(S("2020.09.05"));
        // Clears the three boxes insertFull ticks and ticks only CHECK1_<box>, so row 14, column 2
        // (index [13][1]) should hold that one caption.
        db::Connection(GetConnString())
            .exec(QStringLiteral("UPDATE JCSJB SET CHECK1_1 = 0, CHECK1_5 = 0, CHECK1_10 = 0, CHECK1_%1 = 1").arg(box));
        reports::testing::setDirSelectScript([](reports::frmDirSelect &d) { d.Command1->click(); });
        reports::PrintRegistrationForm(1, &m_window);
        QVERIFY2(texts().isEmpty(), qPrintable(texts().value(0)));
        QCOMPARE(m_word.calls.size(), 1);
        QCOMPARE(tableTexts(m_word.calls[0].path)[13][1], expected);

        // Unticks the stored box again, so whatever the edit window prints for it comes from the
        // window's own tick.
        db::Connection(GetConnString()).exec(QStringLiteral("UPDATE JCSJB SET CHECK1_%1 = 0").arg(box));
        gEditMode = QStringLiteral("0");
        project_form::showEditWindow(project_form::EditOpener::MainWindow);
        project_form::ProjectWindow *w = project_form::editWindow();
        QVERIFY(w);
        QString field;
        // Looks for a high-tech field that maps to this box; if several do, the last one found is
        // used.
        for (const QString &f : project_form::vocab::highTechFields())
            if (project_form::highTechBox(f) == box)
                field = f;
        // Boxes that no field maps to are ticked directly; otherwise choosing the field in the
        // list must tick the box by itself.
        if (field.isEmpty()) {
            w->Check1[box]->setChecked(true);
        } else {
            QComboBox *list = w->cbo2suoshugaoxinjishulingyu;
            list->setCurrentIndex(list->findText(field));
            QVERIFY(w->Check1[box]->isChecked());
        }
        project_form::previewEditWindow(*w);
        QVERIFY2(texts().isEmpty(), qPrintable(texts().value(0)));
        // Two calls: the stored project's preview above and the edit window's preview.
        QCOMPARE(m_word.calls.size(), 2);
        QCOMPARE(tableTexts(reports::editWindowFormPath())[13][1], expected);
        // Queues No as the answer to any question that closing the windows asks, so the edited
        // project is not saved into the next test.
        ui::testing::setNextAnswer(ui::Answer::No);
        project_form::closeProjectWindows();
    }

    // The refusals: no date, a cancelled file dialog, no word processor.
    void refusals()
    {
        // Empty DJ_RQXX: mode 2 refuses before any dialog, with one message naming the project,
        // and nothing is previewed.
        insertFull(QString());
        reports::PrintRegistrationForm(2, &m_window);
        QCOMPARE(texts(), QStringList{S("项目“") + kName + S("”数据不完整,日期字段没有输入，不允打印！")});
        QVERIFY(m_word.calls.isEmpty());
        QVERIFY(m_window.isEnabled());

        // With a date present, Command2 cancels the dialog: no message, no preview, and no form
        // file left in temp/.
        db::Connection(GetConnString()).exec(S("UPDATE JCSJB SET DJ_RQXX = '2020.1.5'"));
        ui::testing::clearMessages();
        reports::testing::setDirSelectScript([](reports::frmDirSelect &d) { d.Command2->click(); });
        reports::PrintRegistrationForm(1, &m_window);
        QVERIFY(texts().isEmpty());
        QVERIFY(m_word.calls.isEmpty());
        QVERIFY(!QFileInfo::exists(paths::root() + S("/temp/项目登记表2020ABC001.docx")));

        // The fake now reports that no word processor is available; each of the three commands
        // shows exactly one message and gives the window back enabled.
        m_word.setMissing(true);
        reports::PrintRegistrationForm(2, &m_window);
        QCOMPARE(texts().size(), 1);
        QVERIFY(m_window.isEnabled());
        reports::PrintBlankForm(&m_window);
        reports::PrintProjectSummary(&m_window);
        QCOMPARE(texts().size(), 3);
        QVERIFY(m_window.isEnabled());
    }

    // The edit window prints what it shows, unsaved changes included, with
    // its own captions for the ticked boxes.
    void formOfTheEditWindow()
    {
        insertFull(S("2020.09.05"));
        gEditMode = QStringLiteral("0");
        project_form::showEditWindow(project_form::EditOpener::MainWindow);
        project_form::ProjectWindow *w = project_form::editWindow();
        QVERIFY(w);
        // Changes made in the window and not saved; the printed form must carry them instead of
        // the stored values.
        w->Text13->setText(S("0"));
        w->Text5->setText(S("新地址"));
        // This date becomes gRegDate, checked below, and prints as "2021年11月" in row 1, column 4.
        w->DTPicker1->setDate(QDate(2021, 11, 2));
        // Boxes 0 and 10 join the stored 1, 5 and 10, so row 14 lists four captions; box 10 is not
        // repeated.
        w->Check1[0]->setChecked(true);
        w->Check1[10]->setChecked(true);
        project_form::previewEditWindow(*w);

        QVERIFY2(texts().isEmpty(), qPrintable(texts().value(0)));
        const QString out = reports::editWindowFormPath();
        QCOMPARE(m_word.calls.size(), 1);
        QCOMPARE(QFileInfo(m_word.calls[0].path).absoluteFilePath(), QFileInfo(out).absoluteFilePath());
        QVERIFY(m_word.calls[0].windowDisabled);
        // Besides the window itself, both command buttons are enabled again after the preview.
        QVERIFY(w->isEnabled() && w->Command2->isEnabled() && w->Command3->isEnabled());
        QCOMPARE(gRegDate, QDate(2021, 11, 2));
        const QList<QStringList> t = tableTexts(out);
        QCOMPARE(t[0][3], S("2021年11月"));
        QCOMPARE(t[1][1], kName);
        QCOMPARE(t[3][1], S("新地址"));
        QCOMPARE(t[15][2], S("0"));
        QCOMPARE(t[6][1], S("张  三、李四五、") + QString(30, u'长'));
        QCOMPARE(t[13][1], S("电子信息    先进制造    新材料    农业    "));
        // The edit window's caption for the CHECK2 box differs from the stored form's, in line
        // with the comment above this test.
        QCOMPARE(t[12][3], S("政策问题    "));
        // No summary was stored for this project, so the summary table keeps the template's
        // placeholder text.
        QVERIFY(tableTexts(out, 2)[1][0].contains(S("（主要技术内容、技术经济指标、应用推广及效益情况等）")));
        ui::testing::setNextAnswer(ui::Answer::No);
        project_form::closeProjectWindows();
    }

    // The main window's commands: nothing on an empty list, a refusal for
    // several highlighted rows, else the highlighted project's form.
    void mainWindowCommands()
    {
        frm_zhu *w = mainWindow();
        // Form_Load runs before show so the window's actions and ListView1 exist before they are
        // triggered or filled.
        w->Form_Load();
        w->show();
        const auto trigger = [w](const char *name) { w->findChild<QAction *>(QString::fromLatin1(name))->trigger(); };
        // With no project listed, both print actions do nothing: no message and no preview.
        trigger("dj_dyxm");
        trigger("dj_dyxmb");
        QVERIFY(texts().isEmpty());
        QVERIFY(m_word.calls.isEmpty());

        insertFull(S("2020.09.05"));
        test::insertProject(GetConnString(), S("另一项目"), S("单位"));
        FillProjectList(w->ListView1);
        ProjectListView *list = w->ListView1;
        // Highlights both rows so that both actions meet the several-rows refusal.
        for (int r : {0, 1})
            list->selectionModel()->select(list->listModel()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        trigger("dj_dyxm");
        trigger("dj_dyxmb");
        const QString several = S("不允许一次打印多条记录,请您逐条打印");
        // The same refusal text from both actions, but the first uses the information title and
        // icon and the second the application title with no icon.
        QCOMPARE(texts(), (QStringList{several, several}));
        QCOMPARE(ui::testing::messages()[0].title, ui::kInfoTitle);
        QCOMPARE(ui::testing::messages()[0].icon, ui::Icon::Information);
        QCOMPARE(ui::testing::messages()[1].title, gAppTitle);
        QCOMPARE(ui::testing::messages()[1].icon, ui::Icon::None);

        ui::testing::clearMessages();
        // Cleared so that the check below shows the command took the selection from the
        // highlighted row.
        gSelName.clear();
        // The list order is not assumed; the row holding kName is found by its name.
        const int row = list->listModel()->row(0).name == kName ? 0 : 1;
        list->clearSelection();
        list->selectionModel()->select(list->listModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        trigger("dj_dyxm");
        QVERIFY2(texts().isEmpty(), qPrintable(texts().value(0)));
        QCOMPARE(gSelName, kName);
        QCOMPARE(m_word.calls.size(), 1);
        QVERIFY(m_word.calls[0].windowDisabled);
        QVERIFY(w->isEnabled());
        w->close();
    }

    // An existing output file: replaced only after the question (Yes by
    // default on OK, No by default in the browse dialog); No keeps the dialog.
    // While the word processor starts: a busy cursor and the status text in
    // the main window, until the document's lock file appears, or until the
    // process has ended (a start that failed).
    void wordProcessorStartShowsTheWait()
    {
        QMainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, test::kEventWaitMs));
        const QString document = paths::root() + QStringLiteral("/temp/wait.docx");
        // True only while an override cursor is set and its shape is the wait cursor.
        const auto busy = [] { return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor; };
        {
            // Setting the wait cursor and the status text happens on construction; the lock file
            // created next is what ends the wait.
            doc::StartWait wait(document);
            QVERIFY(busy());
            QCOMPARE(main.statusBar()->currentMessage(), doc::StartWait::text());
            QFile lock(doc::lockFilePath(document));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.close();
            QVERIFY(QTest::qWaitFor([&] { return !wait.waiting(); }, test::kEventWaitMs));
            QVERIFY(!busy());
            QVERIFY(main.statusBar()->currentMessage().isEmpty());
            // The lock is removed so the second wait below does not find it and end at once for
            // that reason.
            QFile::remove(lock.fileName());
        }
        QProcess gone;
        // A process that has already ended by the time its pid is handed over, standing for a word
        // processor that failed to start; a "true" command must be on PATH.
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        doc::StartWait wait(document, pid);
        bool ended = false;
        // onEnded fires once the wait sees that the process has gone, and after that the cursor
        // and the status text are cleared.
        wait.onEnded([&] { ended = true; });
        QVERIFY(busy());
        QVERIFY(QTest::qWaitFor([&] { return ended; }, test::kEventWaitMs));
        QVERIFY(!busy());
        QVERIFY(main.statusBar()->currentMessage().isEmpty());
    }

    void outputFileDialog()
    {
        const QString existing = paths::root() + QStringLiteral("/old.docx");
        QVERIFY(writeUserFile(existing));
        const auto unchanged = [&] { return fileBytes(existing) == kUserFile; };
        const QString question = S("文件『") + existing + S("』已经存在，覆盖吗？");

        reports::frmDirSelect d;
        d.filePathTxt->setText(existing);
        // No to the overwrite question after OK: flag stays false, the file is kept, and that
        // question defaulted to Yes.
        ui::testing::setNextAnswer(ui::Answer::No);
        d.Command1->click();
        QVERIFY(!d.flag);
        QVERIFY(QFileInfo::exists(existing));
        QCOMPARE(texts(), QStringList{question});
        QCOMPARE(ui::testing::messages()[0].defaultAnswer, ui::Answer::Yes);

        ui::testing::clearMessages();
        // With scripted dialogs, queueFileName supplies the browse dialog's result and the Yes
        // answers the overwrite question it raises, which there defaults to No.
        ui::testing::setDialogsScripted(true);
        ui::testing::queueFileName(existing);
        ui::testing::setNextAnswer(ui::Answer::Yes);
        d.cmdBrowse->click();
        QCOMPARE(texts(), QStringList{question});
        QCOMPARE(ui::testing::messages()[0].defaultAnswer, ui::Answer::No);
        // The browse dialog starts in the program folder's temp/.
        QCOMPARE(QFileInfo(ui::testing::dialogCalls().last().dir).absolutePath(),
                 QFileInfo(paths::root() + QStringLiteral("/temp/x")).absolutePath());
        // "是" replaces nothing yet: the file stays until a new form replaces it.
        QVERIFY(unchanged());
        // The path agreed in the browse dialog is kept in wdFilePath while the file itself is
        // still untouched.
        QCOMPARE(d.wdFilePath, existing);
        // Agreed once in the browse dialog: "确定" does not ask again.
        d.Command1->click();
        // OK on that same path is accepted with no second question: flag is set and the message
        // list still holds one question.
        QVERIFY(d.flag);
        QCOMPARE(texts(), QStringList{question});
        QVERIFY(unchanged());
        ui::testing::setDialogsScripted(false);
    }

    // "是" in the browse dialog, then "取消": the existing file is untouched
    // and no form is written; "确定" then replaces it with the filled form.
    void cancelAfterYesKeepsTheExistingFile()
    {
        insertFull(S("2020.09.05"));
        const QString existing = paths::root() + QStringLiteral("/temp/mine.docx");
        QVERIFY(writeUserFile(existing));
        // First round: the overwrite is agreed in the browse dialog, then Command2 cancels, so the
        // user's bytes must survive and nothing is previewed.
        ui::testing::setDialogsScripted(true);
        ui::testing::queueFileName(existing);
        ui::testing::setNextAnswer(ui::Answer::Yes);
        reports::testing::setDirSelectScript([](reports::frmDirSelect &d) {
            d.cmdBrowse->click();
            d.Command2->click();
        });
        reports::PrintRegistrationForm(1, &m_window);
        QCOMPARE(fileBytes(existing), kUserFile);
        QVERIFY(m_word.calls.isEmpty());

        ui::testing::queueFileName(existing);
        ui::testing::setNextAnswer(ui::Answer::Yes);
        // Messages are cleared here, so the count of one below covers only the second round, where
        // OK follows the agreed browse.
        ui::testing::clearMessages();
        reports::testing::setDirSelectScript([](reports::frmDirSelect &d) {
            d.cmdBrowse->click();
            d.Command1->click();
        });
        reports::PrintRegistrationForm(1, &m_window);
        ui::testing::setDialogsScripted(false);
        QCOMPARE(texts().count(S("文件『") + existing + S("』已经存在，覆盖吗？")), 1);
        QCOMPARE(tableTexts(existing)[1][1], kName);
        // The file written over the user's document is a filled document, not a template.
        QVERIFY(!doc::Document::open(existing).isTemplate());
    }

    // A project name holding U+0001 (which XML 1.0 cannot carry) still gives a
    // form that is a valid document: the word processor converts it.
    void controlCharacterInANameGivesAValidForm()
    {
        insertFull(S("2020.09.05"));
        // U+0001 is placed in both tables' MC_XMZ and in gSelName so the lookup by name still
        // finds the project.
        const QString name = S("控制") + QChar(0x01) + S("字符");
        db::Connection c(GetConnString());
        c.exec(S("UPDATE JCSJB SET MC_XMZ = ?"), {name});
        c.exec(S("UPDATE XMJJ SET MC_XMZ = ?"), {name});
        gSelName = name;
        const QString out = paths::root() + S("/temp/ctl.docx");
        reports::testing::setDirSelectScript([&](reports::frmDirSelect &d) {
            d.filePathTxt->setText(out);
            d.Command1->click();
        });
        reports::PrintRegistrationForm(1, &m_window);
        QVERIFY2(texts().isEmpty(), qPrintable(texts().join(QLatin1Char('|'))));
        // The printed cell reads without the control character.
        QCOMPARE(tableTexts(out)[1][1], S("控制字符"));
        {
            // No part of the package holds a 0x01 byte; the scope closes the package before
            // LibreOffice reads the file.
            doc::Package pkg(out);
            for (const QString &part : pkg.partNames())
                QVERIFY2(!pkg.bytes(part).contains('\x01'), qPrintable(part));
        }

        // The conversion check needs LibreOffice, so the test is skipped where soffice is not
        // found; the checks above have already run.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed");
        QTemporaryDir work;
        QProcess lo;
        // A user profile inside the temporary directory keeps the conversion away from the user's
        // own profile; the wait below allows up to 180 s.
        lo.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(QUrl::FullyEncoded),
                           QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                           QStringLiteral("pdf"), QStringLiteral("--outdir"), work.path(), out});
        QVERIFY(lo.waitForFinished(180000));
        // A non-empty PDF shows the form opened as a valid document; if not, LibreOffice's stderr
        // is reported.
        QVERIFY2(QFileInfo(work.filePath(QStringLiteral("ctl.pdf"))).size() > 0, lo.readAllStandardError().constData());
    }

    // A template, like every file of the program's own, is refused as the
    // output file and stays as it was.
    void outputFileRefusesATemplate()
    {
        // A template shipped in the program folder, used as the output path to check the refusal
        // of program files.
        const QString own = paths::resolve(QStringLiteral("templete/tempqolva/sample.dotx"));
        QFile f(own);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        reports::frmDirSelect d;
        d.filePathTxt->setText(own);
        // OK refuses without asking to overwrite: flag stays false, one refusal message names the
        // file, and its bytes are unchanged.
        d.Command1->click();
        QVERIFY(!d.flag);
        QCOMPARE(texts(), QStringList{ownFileRefusalText(own)});
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void blankForm()
    {
        // Needs no project data: one preview with the window disabled meanwhile and enabled
        // afterwards.
        reports::PrintBlankForm(&m_window);
        QVERIFY(texts().isEmpty());
        QCOMPARE(m_word.calls.size(), 1);
        QCOMPARE(m_word.calls[0].kind, QStringLiteral("preview"));
        QVERIFY(m_word.calls[0].windowDisabled);
        QVERIFY(m_window.isEnabled());
    }

    // A document the program would write that another person holds open (a
    // lock of another user or computer beside it, in a shared program
    // folder) is refused with one message naming them, wherever it is
    // written; nothing is written or shown.
    void documentHeldByAnotherPerson_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("summary table") << S("summary");
        QTest::newRow("query's summary table") << S("result summary");
        QTest::newRow("custom report's document") << S("custom report");
        QTest::newRow("registration form over an existing file") << S("form over");
        QTest::newRow("registration form to a new file") << S("form new");
        QTest::newRow("summary's print copy, registration form's preview") << S("print copy form");
        QTest::newRow("summary's print copy, project window's print") << S("print copy window");
    }
    void documentHeldByAnotherPerson()
    {
        QFETCH(QString, command);
        insertFull(S("2020.09.05"));
        // The project summary document is the default path; the other commands replace it with
        // their own document or a chosen form file.
        QString path = reports::projectSummaryDocumentPath();
        if (command == S("custom report"))
            path = reports::customReportDocumentPath();
        else if (command.startsWith(S("form")))
            path = paths::root() + S("/temp/登记表.docx");
        else if (command.startsWith(S("print copy")))
            path = project_form::summaryPrintCopyPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // For "form new" only the lock exists, so the command would create a new file; every other
        // row has the user's bytes in place.
        if (command != S("form new"))
            QVERIFY(writeUserFile(path));
        // The fake reports the document as open, and the lock beside it names a user and a
        // computer other than the one running the test.
        m_word.setOpen(path, true);
        QFile lock(doc::lockFilePath(path));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(S("李四,lisi,pc-9.example.org,15.12.2026 14:13,file:///home/lisi/.config/libreoffice/4;").toUtf8());
        lock.close();
        // The refusal text is built from the lock file, and it must name that user and computer.
        const QString held = doc::heldByOtherText(path);
        QVERIFY(held.contains(S("计算机“pc-9.example.org”上的用户“李四（lisi）”")));

        QStringList expected{held};
        if (command == S("summary")) {
            reports::PrintProjectSummary(&m_window);
        } else if (command == S("result summary")) {
            showResultSummaryTable(false, &m_window);
        } else if (command == S("custom report")) {
            QVERIFY(!reports::deleteCustomReportDocument());
        } else if (command == S("form over")) {
            reports::frmDirSelect d;
            d.filePathTxt->setText(path);
            ui::testing::setNextAnswer(ui::Answer::Yes);
            d.Command1->click();
            QVERIFY(!d.flag);
            // Over an existing file the overwrite question comes first, then the held refusal, and
            // flag stays false.
            expected.prepend(S("文件『") + path + S("』已经存在，覆盖吗？"));
        } else if (command == S("print copy form")) {
            reports::PrintRegistrationForm(2, &m_window);
        } else if (command == S("print copy window")) {
            gEditMode = QStringLiteral("0");
            project_form::showEditWindow(project_form::EditOpener::MainWindow);
            project_form::ProjectWindow *w = project_form::editWindow();
            QVERIFY(w);
            project_form::previewEditWindow(*w);
            QVERIFY(w->isEnabled() && w->Command2->isEnabled() && w->Command3->isEnabled());
            ui::testing::setNextAnswer(ui::Answer::No);
            project_form::closeProjectWindows();
        } else {
            reports::testing::setDirSelectScript([path](reports::frmDirSelect &d) {
                d.filePathTxt->setText(path);
                d.Command1->click();
            });
            reports::PrintRegistrationForm(1, &m_window);
        }
        QCOMPARE(texts(), expected);
        QVERIFY(m_word.calls.isEmpty());
        // Either nothing was created for the new file, or the user's bytes are left exactly as
        // they were.
        QCOMPARE(fileBytes(path), command == S("form new") ? QByteArray() : kUserFile);
        QVERIFY(m_window.isEnabled());
    }

    // Both summary tables: one row per project in registration-number order,
    // "*" only for projects registered again; the date in the heading.
    void summaryTables()
    {
        // A fixed date so the heading's year, month and day are known; with no data the two
        // commands give texts differing only in the final "！".
        setFixedToday(QDate(2021, 3, 7));
        reports::PrintProjectSummary(&m_window);
        reports::PrintDepartmentSummary(S("部'门"), nullptr);
        QCOMPARE(texts(), (QStringList{S("数据库中没有相应的数据"), S("数据库中没有相应的数据！")}));
        QVERIFY(m_word.calls.isEmpty());

        db::Connection c(GetConnString());
        const QString sql = S("INSERT INTO JCSJB (XH_CGDJH,ZG_BM,MC_XMZ,MC_DW,DWS,CG_MJ,LNCZ_BJ) VALUES (?,?,?,?,?,?,?)");
        // LNCZ_BJ = 1 marks the registered-again project, the only row expected to carry "*".
        c.exec(sql, {S("2020ABC002"), S("部'门"), kName, S("单位1"), S("甲、乙"), S("秘密"), 1});
        c.exec(sql, {S("2020ABC001"), S("部B"), S("项目B"), S("单位2"), QVariant(), QVariant(), 0});
        // A row with no XH_CGDJH sorts ahead of both numbered rows and is numbered 1.
        c.exec(sql, {QVariant(), S("部B"), S("项目C"), S("单位3"), S("丙"), S("公开"), 0});
        ui::testing::clearMessages();
        const QString out = reports::projectSummaryDocumentPath();
        const QStringList p1{S("1"), QString(), S("项目C"), S("丙"), S("公开"), QString()};
        const QStringList p2{S("2"), S("2020ABC001"), S("项目B"), QString(), QString(), QString()};
        const QStringList p3{S("3"), S("2020ABC002"), kName, S("甲、乙"), S("秘密"), S("*")};

        reports::PrintProjectSummary(&m_window);
        QList<QStringList> t = tableTexts(out);
        // Three heading rows plus one row per project; null values print as empty cells.
        QCOMPARE(t.size(), 6);
        QCOMPARE(t.mid(3), (QList<QStringList>{p1, p2, p3}));
        // The heading's date cells hold year, month and day unpadded: 2021, 3, 7.
        QCOMPARE((QStringList{t[1][3], t[1][5], t[1][7]}), (QStringList{S("2021"), S("3"), S("7")}));

        // The department's apostrophe must still match; only its project is listed, numbered 1 and
        // keeping its "*".
        reports::PrintDepartmentSummary(S("部'门"), nullptr);
        t = tableTexts(out);
        QCOMPARE(t.size(), 4);
        QCOMPARE(t[3], (QStringList{S("1"), S("2020ABC002"), kName, S("甲、乙"), S("秘密"), S("*")}));
        QVERIFY(texts().isEmpty());
        // Two previews in all: the project summary and the department summary.
        QCOMPARE(m_word.calls.size(), 2);
        setFixedToday(QDate());
    }

    void departmentStatistics()
    {
        // With no data only one message is shown and no table is written.
        reports::PrintDepartmentStatistics(&m_window);
        QCOMPARE(texts(), QStringList{S("数据库中没有相应的数据")});
        ui::testing::clearMessages();
        db::Connection c(GetConnString());
        const QString sql = S("INSERT INTO JCSJB (ZG_BM,MC_XMZ,MC_DW) VALUES (?,?,?)");
        c.exec(sql, {S("部'A"), S("1"), S("u")});
        c.exec(sql, {S("部B"), S("2"), S("u")});
        c.exec(sql, {S("部'A"), S("3"), S("u")});
        // The empty department counts as a group of its own; it sorts first with 1, then 部'A with
        // 2 and 部B with 1, and the total row reads 4 for all four projects.
        c.exec(sql, {S(""), S("4"), S("u")});
        reports::PrintDepartmentStatistics(&m_window);
        QVERIFY(texts().isEmpty());
        // The first two table rows are headings and are skipped by mid(2).
        const QList<QStringList> t = tableTexts(reports::departmentStatisticsDocumentPath());
        QCOMPARE(t.mid(2), (QList<QStringList>{{QString(), S("1")}, {S("部'A"), S("2")}, {S("部B"), S("1")}, {S("合计"), S("4")}}));
        QCOMPARE(m_word.calls.size(), 1);
        QVERIFY(m_word.calls[0].windowDisabled);
    }
};

// QTEST_MAIN creates the QApplication that the widgets, dialogs and override cursor need.
QTEST_MAIN(TestPrinting)
#include "test_printing.moc"

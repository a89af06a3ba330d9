// Text the user needs to read is never cut at the font in use: the list
// columns of the project windows, the registration numbers of the result and
// import lists, the boxes of the list dialogs and the output-path box of the
// registration form; and the count blocks of the details pages. With
// QOLVA_SCREENSHOT_DIR set, the windows are also saved as pictures (run under
// a real display).
#include <QtTest>

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "exchange/importwindows.h"
#include "main/frm_djcx.h"
#include "main/resultlists.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "project_form/listdialogs.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "reports/registrationform.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;

namespace {

// Reads the literal as UTF-8, so the Chinese texts written in this file compare equal to the
// window's texts character for character.
QString S(const char *s) { return QString::fromUtf8(s); }

// Does nothing unless QOLVA_SCREENSHOT_DIR is set, so a normal run grabs no pixels. The picture
// goes to <dir>/<name>.png, so "unit-list" gives unit-list.png. With wholeWindow false only the
// given widget is grabbed, not its top-level window.
void screenshot(QWidget *w, const char *name, bool wholeWindow = true)
{
    const QString dir = qEnvironmentVariable("QOLVA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        (wholeWindow ? w->window() : w)->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Every header and every cell of the list shows whole.
void expectWholeColumns(QTreeWidget *lv)
{
    // Two checks per column, each failing with the header caption as its message. The header
    // section must be at least as wide as its own size hint, which covers the caption. The column
    // must be at least as wide as the view's hint for it, which covers the widest cell.
    for (int c = 0; c < lv->columnCount(); ++c) {
        QVERIFY2(lv->header()->sectionSize(c) >= lv->header()->sectionSizeHint(c),
                 qPrintable(lv->headerItem()->text(c)));
        // The cast calls sizeHintForColumn through QAbstractItemView, where it is public;
        // QTreeView declares its override protected.
        QVERIFY2(lv->columnWidth(c) >= static_cast<QAbstractItemView *>(lv)->sizeHintForColumn(c), qPrintable(lv->headerItem()->text(c)));
    }
}

// The first column of a list, the registration number, shows its header and
// every cell whole (a cell with its check box).
void expectWholeFirstColumn(QTreeView *lv)
{
    // Resizes the column to its contents and fails if that made it wider. A column of 120 pixels
    // whose number and check box need 140 reports "name: 140 > 120". The column keeps the fitted
    // width afterwards.
    const int width = lv->columnWidth(0);
    lv->resizeColumnToContents(0);
    QVERIFY2(lv->columnWidth(0) <= width,
             qPrintable(lv->window()->objectName() + QStringLiteral(": %1 > %2").arg(lv->columnWidth(0)).arg(width)));
}

// The box shows its whole text.
void expectWholeText(QLineEdit *box)
{
    // Measures the text in the box's own font against the contents rectangle. The width must be
    // strictly larger, so a text exactly as wide as the area fails.
    const int need = box->fontMetrics().horizontalAdvance(box->text());
    QVERIFY2(box->contentsRect().width() > need, qPrintable(box->objectName() + QLatin1Char(' ') + box->text()));
}

} // namespace

// Qt Test runs init before and cleanup after every slot. Each test therefore starts without a
// list-dialog hook, a directory-select script or an open project window left by the one before.
class TestLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> pf;

private slots:
    void init() { pf = std::make_unique<test::WindowFolder>(); }
    void cleanup()
    {
        ListDialog::testHook = nullptr;
        reports::testing::setDirSelectScript({});
        // The project windows are closed while the folder object still exists; the folder is
        // released last.
        test::closeProjectWindows();
        pf.reset();
    }

    void personListShowsHeadersAndValuesWhole()
    {
        // The entry window opens for the type "基础理论", and page index 1 is brought forward so its
        // lists are laid out.
        showEntryWindow(S("基础理论"));
        ProjectWindow *w = entryWindow();
        QVERIFY(w);
        // A fixed 1366 by 700 size makes the column widths checked below independent of the
        // screen.
        w->resize(1366, 700);
        w->SSTab1->setCurrentIndex(1);
        const QStringList person{S("欧阳某某"), S("男"),         QStringLiteral("1965.03.01"), S("中科院院士"),
                                 S("硕士研究生"), S("否"), S("某某大学某某研究所"), S("主持总体方案设计")};
        const QStringList unit{S("某某大学某某研究所"), S("某某省某某市某某路100号"), QStringLiteral("100000"),
                               S("欧阳某某"), QStringLiteral("010-12345678")};
        // One hook answers both dialogs. The person dialog gets the person fields and the matching
        // date in its picker, every other dialog gets the unit fields, and OK is pressed on each.
        ListDialog::testHook = [&](ListDialog &d) {
            d.prefill(qobject_cast<frmzwanchengrenqingkuang *>(&d) ? person : unit);
            if (auto *p = qobject_cast<frmzwanchengrenqingkuang *>(&d))
                p->dtp1->setDate(QDate(1965, 3, 1));
            d.btnok->click();
        };
        // Each click runs the hook once, adding one person and one unit to the lists whose buttons
        // start with "cmd".
        for (const char *button : {"cmdAddMem", "cmdAddCom"})
            qobject_cast<QPushButton *>(w->control(QString::fromLatin1(button)))->click();
        // Column 0 holds the order number, so the person's third field, the birth date, is column
        // 3.
        QCOMPARE(w->lvWanchengrenqingkuang[0]->topLevelItem(0)->text(3), QStringLiteral("1965.03.01"));
        // The lists of both tabs are checked, including those the clicks above did not fill.
        for (QTreeWidget *lv : {w->lvWanchengrenqingkuang[0], w->lvHezuowanchengqingkuang[0],
                                w->lvWanchengrenqingkuang[1], w->lvHezuowanchengqingkuang[1]})
            expectWholeColumns(lv);
        // With false only the list itself is grabbed, not the whole window.
        screenshot(w->lvWanchengrenqingkuang[0], "person-list", false);
        screenshot(w->lvHezuowanchengqingkuang[0], "unit-list", false);
    }

    // The hover hints that differ between the two windows, each as its
    // window words it.
    void hintsOfEachWindow_data()
    {
        // Each row gives a control name and the exact tool tip expected in the entry window and in
        // the edit window. An empty string expects no tool tip there.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("edit");
        // The control name doubles as the row's tag in the test output.
        const auto row = [](const char *control, const char *entry, const char *edit) {
            QTest::newRow(control) << QString::fromLatin1(control) << S(entry) << S(edit);
        };
        row("Text9", "不支持直接录入，请从详细情况界面录入。", "不支持直接录入，请从基本情况2中录入。");
        row("Text10", "不支持直接录入，请从详细情况界面录入。", "不支持直接录入，请从基本情况2中录入。");
        row("Text12", "不支持直接录入，请基本情况2中进行录入。", "不支持直接录入，请从基本情况2中录入。");
        row("txtHeji_1", "由各级地方投入决定", "");
        row("txtKetilaiyuan3", "凡不属上述分类的科技项目均列入本栏,并请写明具体课题来源",
            "凡不属于上述分类的科技项目均列入本栏,并请写明具体课题来源");
        row("txtChengguotixianxingshi2", "", "请写明具体体现形式");
        row("txt2Zhongtufenlei2", "填写成果转让联系人", "请填写成果转让联系人");
        row("cbo2Pingjiafangshi", "不支持直接录入，请从基本情况", "不支持直接录入，请从基本情况界面录入。");
        row("txtPingjiadanwei", "指对成果做出评价结论的单位，包括：验收单位、评审单位、评价机构等",
            "指对成果做出评价结论的单位，包括：验收单位、评审单位、评价机构等");
    }
    void hintsOfEachWindow()
    {
        QFETCH(QString, control);
        QFETCH(QString, entry);
        QFETCH(QString, edit);
        // Both windows are built anew for each row and never shown; only the tool tips present
        // right after construction are compared.
        ProjectWindow entryWindow(ProjectWindow::Kind::Entry);
        ProjectWindow editWindow(ProjectWindow::Kind::Edit);
        QCOMPARE(entryWindow.control(control)->toolTip(), entry);
        QCOMPARE(editWindow.control(control)->toolTip(), edit);
    }

    // The count blocks: the two patent counts beside their captions, a
    // caption over each box of the rows captioned "知识产权状况" and "制定标准数",
    // the standards in their order; the name lists over several lines.
    void countBlocksAndNameLists()
    {
        // Both window kinds go through the same checks; on page 2 the caption of the software
        // count differs between them.
        for (const auto kind : {ProjectWindow::Kind::Entry, ProjectWindow::Kind::Edit}) {
            ProjectWindow w(kind);
            w.resize(1366, 900);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w, test::kEventWaitMs));
            // Finds the label whose buddy is the named control, or null when no label points at
            // it.
            const auto captionOf = [&w](const char *box) {
                for (QLabel *l : w.findChildren<QLabel *>())
                    if (l->buddy() == w.control(QString::fromLatin1(box)))
                        return l;
                return static_cast<QLabel *>(nullptr);
            };
            // Finds the first label whose text equals the given one exactly, or null.
            const auto labelled = [&w](const QString &text) {
                for (QLabel *l : w.findChildren<QLabel *>())
                    if (l->text() == text)
                        return l;
                return static_cast<QLabel *>(nullptr);
            };
            for (int page : {1, 2}) {
                // The tab is made visible before it becomes current. Pending events are then
                // processed so the geometry read below comes from the laid-out page.
                w.SSTab1->setTabVisible(page, true);
                w.SSTab1->setCurrentIndex(page);
                QCoreApplication::processEvents();
                const QLabel *rights = labelled(S("知识产权状况"));
                QVERIFY(rights);
                // Each pair is a box name and the expected caption of one of the five counts in
                // the row captioned "知识产权状况". The boxes differ between pages 1 and 2.
                const std::vector<std::pair<const char *, const char *>> five =
                    page == 1 ? std::vector<std::pair<const char *, const char *>>{{"txtZhongtufenlei2", "发明专利数"},
                                                                                  {"txtSuozaishengshi", "实用新型数"},
                                                                                  {"txtTongxundizhi", "外观设计数"},
                                                                                  {"txtGuanjianci3", "软件著作权数"},
                                                                                  {"txtYouzhengbianma", "其他"}}
                              : std::vector<std::pair<const char *, const char *>>{
                                    {"txtzhuanlishenqinghao", "发明专利数"},
                                    {"txt2Suozaishengshi", "实用新型专利数"},
                                    {"txt2Tongxundizhi", "外观设计专利数"},
                                    {"txtzhuanlimingcheng", kind == ProjectWindow::Kind::Edit ? "软件著作权" : "软件著作权数"},
                                    {"txt2Youzhengbianma", "其他"}};
                // Only page 2 has the standards row; on page 1 the list stays empty and the loop
                // below does nothing for it.
                std::vector<std::pair<const char *, const char *>> standards;
                if (page == 2)
                    standards = {{"txt2Wangzhi", "国际标准"},
                                 {"txt2Diyiwanchengdanweimingcheng", "国家标准"},
                                 {"txt2Dianziyouxiang", "行业标准"},
                                 {"txt2Lianxidianhua", "地方标准"},
                                 {"txt2Lianxiren", "企业标准"}};
                using Row = std::vector<std::pair<const char *, const char *>>;
                for (const Row *row : std::initializer_list<const Row *>{&five, &standards}) {
                    // left restarts at -1 for each row, so the first box may stand anywhere; each
                    // later box must start right of the box before it.
                    int left = -1;
                    for (const auto &[box, text] : *row) {
                        const QLabel *c = captionOf(box);
                        QVERIFY2(c, box);
                        QCOMPARE(c->text(), S(text));
                        // Each box stands under its caption, the row left to right.
                        const QRect cr(c->mapTo(&w, QPoint()), c->size());
                        const QWidget *b = w.control(QString::fromLatin1(box));
                        const QPoint bp = b->mapTo(&w, QPoint());
                        // QRect::bottom() is the caption's last pixel row, so a box may begin on
                        // that row but not above it.
                        QVERIFY(bp.y() >= cr.bottom());
                        QVERIFY(bp.x() > left);
                        left = bp.x();
                    }
                }
                // The two patent counts stand in one row above the five, each box
                // to the right of its caption, level with it.
                const std::pair<const char *, const char *> patents[2] = {
                    {page == 1 ? "txtGuanjianci1" : "txt2Yishoulizhuanlishu", "已受理专利数"},
                    {page == 1 ? "txtGuanjianci2" : "txt2Yishouquanzhuanlishu", "已授权专利数"}};
                // right tracks the previous box's right edge, so the second caption must start
                // right of the first box.
                int right = -1;
                for (const auto &[box, text] : patents) {
                    const QLabel *c = captionOf(box);
                    QVERIFY2(c, box);
                    QCOMPARE(c->text(), S(text));
                    const QRect cr(c->mapTo(&w, QPoint()), c->size());
                    const QWidget *b = w.control(QString::fromLatin1(box));
                    const QRect br(b->mapTo(&w, QPoint()), b->size());
                    QVERIFY2(cr.right() < br.left() && cr.left() > right, box);
                    // Caption and box count as level when their vertical centres differ by at most
                    // 2 pixels.
                    QVERIFY2(qAbs(cr.center().y() - br.center().y()) <= 2, box);
                    // Both patent boxes must end above the caption of the first of the five boxes.
                    QVERIFY2(br.bottom() < captionOf(five.front().first)->mapTo(&w, QPoint()).y(), box);
                    right = br.right();
                }
                if (page == 2)
                    QVERIFY(labelled(S("制定标准数")));
                screenshot(&w, page == 1 ? "count-block-theory" : "count-block-applied");
            }
            w.SSTab1->setCurrentIndex(0);
            // Twelve copies of one name joined by "、" make a list longer than one line.
            w.Text9->setText(QStringList(12, S("某某研究所")).join(S("、")));
            screenshot(&w, "name-lists");
            // A height of at least three line spacings shows that each name box spans several
            // lines.
            QVERIFY(w.Text9->height() >= 3 * w.Text9->fontMetrics().lineSpacing());
            QVERIFY(w.Text10->height() >= 3 * w.Text10->fontMetrics().lineSpacing());
            QVERIFY(w.Text9->isReadOnly() && w.Text10->isReadOnly());
        }
    }

    // The registration-number columns of the query's result lists and of the
    // import list show a full number beside the row's check box.
    void registrationNumberColumnsShowWholeNumbers()
    {
        // A full-length number fills the registration-number column for the width check.
        const QString number = QStringLiteral("2026GWM1234");
        const auto addProject = [&number](const QString &dbPath, const QString &year) {
            test::insertProject(dbPath, S("甲"), S("一厂"), S("应用技术"), year);
            db::Connection c(dbPath);
            // The UPDATE has no WHERE clause, so every row of JCSJB in that database gets the
            // number.
            c.exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = ?"), {number});
        };
        addProject(currentYearDbPath(), S("当年"));
        addProject(historyDbPath(), QStringLiteral("2019"));
        // false runs the current-year query and true the earlier-year one. The earlier-year list
        // is reached through its ResultListWindow base, so both rounds share the checks.
        for (bool earlier : {false, true}) {
            showQueryWindow(earlier);
            queryWindow()->CmdOK->click();
            ResultListWindow *list = earlier ? static_cast<ResultListWindow *>(earlierYearResultList())
                                             : currentYearResultList();
            QVERIFY(list);
            // Comparing row 0 first makes sure the number reached the list before its column width
            // is judged.
            QCOMPARE(list->ListView1->listModel()->row(0).regNo, number);
            QVERIFY(QTest::qWaitForWindowExposed(list, test::kEventWaitMs));
            screenshot(list, earlier ? "earlier-year-results" : "current-year-results");
            expectWholeFirstColumn(list->ListView1);
            list->close();
            queryWindow()->close();
            // Pending deferred deletions are run, so the closed windows are gone before the next
            // round opens new ones.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        // The import of a file holding that project lists it as already there.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("in.mdb"));
        // The blank exchange database is copied into a temporary folder, so the project is added
        // to the copy only.
        db::copyFileBytes(blankExchangeDbPath(), file);
        addProject(file, S("当年"));
        // The queued name answers the import command's file prompt, so no dialog waits for a user.
        ui::testing::queueFileName(file);
        exchange::runImportCommand(nullptr);
        auto *import = test::topLevel<exchange::frm_drxm>(QStringLiteral("frm_drxm"));
        QVERIFY(import);
        QCOMPARE(import->ListView1->topLevelItem(0)->text(0), number);
        screenshot(import, "import-list");
        expectWholeFirstColumn(import->ListView1);
        import->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Fills the unit dialog with long typical values and checks that each box shows its text
    // whole. It then widens the dialog by 200 pixels and expects the first box to grow with it.
    void unitDialogBoxesShowTypicalTextAndWiden()
    {
        frmzwanchengdanweiqingkuang d(S("添加合作完成单位信息"));
        d.prefill({S("某某省某某大学某某学院某某研究所"), S("某某省某某市某某区某某路100号某某大厦"),
                   QStringLiteral("100000"), S("欧阳某某"), QStringLiteral("010-12345678")});
        d.show();
        for (QLineEdit *box : {d.txt1, d.txt2, d.txt3, d.txt4, d.txt5})
            expectWholeText(box);
        screenshot(&d, "unit-dialog");
        const int before = d.txt1->width();
        d.resize(d.width() + 200, d.height());
        // Events are processed so the layout applies the new size before the width is read.
        QCoreApplication::processEvents();
        QVERIFY(d.txt1->width() > before);
    }

    void outputPathShowsWhole()
    {
        const QString path = pf->path(S("temp/项目登记表2020ABC001.docx"));
        // shown proves that the script ran during IniForm; otherwise the checks inside it could be
        // skipped unnoticed.
        bool shown = false;
        reports::testing::setDirSelectScript([&](reports::frmDirSelect &d) {
            expectWholeText(d.filePathTxt);
            screenshot(&d, "output-path");
            shown = true;
            // Clicking Command2 ends the dialog, so IniForm returns.
            d.Command2->click();
        });
        reports::frmDirSelect d;
        d.IniForm(path);
        QVERIFY(shown);
    }

    void choiceListsShowWholeEntries()
    {
        showEntryWindow(S("基础理论"));
        ProjectWindow *w = entryWindow();
        QVERIFY(w);
        w->SSTab1->setCurrentIndex(1);
        QComboBox *source = w->combo(QStringLiteral("cboKetilaiyuan1"));
        // Choosing "国家科技计划" in the first combo box fills the second one; the count check proves it
        // did.
        source->setCurrentIndex(source->findText(S("国家科技计划")));
        QComboBox *programmes = w->combo(QStringLiteral("cboKetilaiyuan2"));
        QVERIFY(programmes->count() > 0);
        // The popup's font metrics are used both for the list entries and, further down, for the
        // box itself.
        const QFontMetrics fm = programmes->view()->fontMetrics();
        // The popup's minimum width must exceed every entry's text width, so no entry is cut when
        // the list opens.
        for (int i = 0; i < programmes->count(); ++i)
            QVERIFY2(programmes->view()->minimumWidth() > fm.horizontalAdvance(programmes->itemText(i)),
                     qPrintable(programmes->itemText(i)));
        programmes->showPopup();
        screenshot(programmes->view(), "topic-source-list");
        programmes->hidePopup();
        // The box itself shows the longest programme whole.
        w->resize(1366, 700);
        // This programme is taken as the longest. At the 1366-pixel window width the box must be
        // wider than its text.
        programmes->setCurrentIndex(programmes->findText(S("国际热核聚变实验堆（ITER）计划专项")));
        QCoreApplication::processEvents();
        screenshot(programmes->parentWidget(), "topic-source-box", false);
        QVERIFY2(programmes->width() > fm.horizontalAdvance(programmes->currentText()),
                 qPrintable(QString::number(programmes->width())));
    }
};

// QTEST_MAIN provides main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestLayout)
#include "test_layout.moc"

// Text the user needs to read is never cut at the font in use: the list
// columns of the project windows, the boxes of the list dialogs and the
// output-path box of the registration form. With QOLVA_SCREENSHOT_DIR set,
// the windows are also saved as pictures (run under a real display).
#include <QtTest>

#include "app/globals.h"
#include "platform/ui/clock.h"
#include "project_form/listdialogs.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "reports/registrationform.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

void screenshot(QWidget *w, const char *name, bool wholeWindow = true)
{
    const QString dir = qEnvironmentVariable("QOLVA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        (wholeWindow ? w->window() : w)->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Every header and every cell of the list shows whole.
void expectWholeColumns(QTreeWidget *lv)
{
    for (int c = 0; c < lv->columnCount(); ++c) {
        QVERIFY2(lv->header()->sectionSize(c) >= lv->header()->sectionSizeHint(c),
                 qPrintable(lv->headerItem()->text(c)));
        QVERIFY2(lv->columnWidth(c) >= static_cast<QAbstractItemView *>(lv)->sizeHintForColumn(c), qPrintable(lv->headerItem()->text(c)));
    }
}

// The box shows its whole text.
void expectWholeText(QLineEdit *box)
{
    const int need = box->fontMetrics().horizontalAdvance(box->text());
    QVERIFY2(box->contentsRect().width() > need, qPrintable(box->objectName() + QLatin1Char(' ') + box->text()));
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> pf;

private slots:
    void init() { pf = std::make_unique<test::WindowFolder>(); }
    void cleanup()
    {
        ListDialog::testHook = nullptr;
        reports::testing::setDirSelectScript({});
        test::closeProjectWindows();
        pf.reset();
    }

    void personListShowsHeadersAndValuesWhole()
    {
        showEntryWindow(S("基础理论"));
        ProjectWindow *w = entryWindow();
        QVERIFY(w);
        w->resize(1366, 700);
        w->SSTab1->setCurrentIndex(1);
        const QStringList person{S("欧阳某某"), S("男"),         QStringLiteral("1965.03.01"), S("中科院院士"),
                                 S("硕士研究生"), S("否"), S("某某大学某某研究所"), S("主持总体方案设计")};
        const QStringList unit{S("某某大学某某研究所"), S("某某省某某市某某路100号"), QStringLiteral("100000"),
                               S("欧阳某某"), QStringLiteral("010-12345678")};
        ListDialog::testHook = [&](ListDialog &d) {
            d.prefill(qobject_cast<frmzwanchengrenqingkuang *>(&d) ? person : unit);
            if (auto *p = qobject_cast<frmzwanchengrenqingkuang *>(&d))
                p->dtp1->setDate(QDate(1965, 3, 1));
            d.btnok->click();
        };
        for (const char *button : {"cmdAddMem", "cmdAddCom"})
            qobject_cast<QPushButton *>(w->control(QString::fromLatin1(button)))->click();
        QCOMPARE(w->lvWanchengrenqingkuang[0]->topLevelItem(0)->text(3), QStringLiteral("1965.03.01"));
        for (QTreeWidget *lv : {w->lvWanchengrenqingkuang[0], w->lvHezuowanchengqingkuang[0],
                                w->lvWanchengrenqingkuang[1], w->lvHezuowanchengqingkuang[1]})
            expectWholeColumns(lv);
        screenshot(w->lvWanchengrenqingkuang[0], "person-list", false);
        screenshot(w->lvHezuowanchengqingkuang[0], "unit-list", false);
    }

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
        QCoreApplication::processEvents();
        QVERIFY(d.txt1->width() > before);
    }

    void outputPathShowsWhole()
    {
        const QString path = pf->path(S("temp/项目登记表2020ABC001.docx"));
        bool shown = false;
        reports::testing::setDirSelectScript([&](reports::frmDirSelect &d) {
            expectWholeText(d.filePathTxt);
            screenshot(&d, "output-path");
            shown = true;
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
        source->setCurrentIndex(source->findText(S("国家科技计划")));
        QComboBox *programmes = w->combo(QStringLiteral("cboKetilaiyuan2"));
        QVERIFY(programmes->count() > 0);
        const QFontMetrics fm = programmes->view()->fontMetrics();
        for (int i = 0; i < programmes->count(); ++i)
            QVERIFY2(programmes->view()->minimumWidth() > fm.horizontalAdvance(programmes->itemText(i)),
                     qPrintable(programmes->itemText(i)));
        programmes->showPopup();
        screenshot(programmes->view(), "topic-source-list");
        programmes->hidePopup();
        // The box itself shows the longest programme whole.
        w->resize(1366, 700);
        programmes->setCurrentIndex(programmes->findText(S("国际热核聚变实验堆（ITER）计划专项")));
        QCoreApplication::processEvents();
        screenshot(programmes->parentWidget(), "topic-source-box", false);
        QVERIFY2(programmes->width() > fm.horizontalAdvance(programmes->currentText()),
                 qPrintable(QString::number(programmes->width())));
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"

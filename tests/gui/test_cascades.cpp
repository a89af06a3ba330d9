// The detail pages' cascading rows and the subject and high-tech pickers of
// the entry and the edit window.
#include <QtTest>

#include "app/globals.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "project_form/pickers.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Shown as far as the window is concerned (its tab need not be current).
bool shown(const QWidget *w) { return !w->isHidden(); }

const QStringList kIncome[3] = {
    {"txt2Zongshouru", "txt2Chunlirun", "txt2Shijiaoshuijin", "txt2Chukouchuanghui", "txt2Jieyuezijin"},
    {"txt2Hezuozhuanhuaxiaoyi", "txt2Jishurugugujiazhejia"},
    {"txt2Jishuzhuanrangyuxukeshouru", "txt2Zhishichanquanjishuzhuanrangshouru", "txt2Yizhuanrangdanweishu"},
};

} // namespace

class TestCascades : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> pf;

    // The window of the row's kind, shown on the page of the row.
    ProjectWindow *open(bool entry, int page)
    {
        ProjectWindow *w = nullptr;
        if (entry) {
            showEntryWindow(page == 1 ? S("基础理论") : S("应用技术"));
            w = entryWindow();
        } else {
            w = frm_xg();
            w->show();
            w->Text3->setText(gSelName);
            w->Text4->setText(gSelUnit);
            ui::chooseText(w->Combo4, page == 1 ? S("基础理论") : S("应用技术"));
        }
        w->SSTab1->setCurrentIndex(page);
        return w;
    }

    static QString pre(int page) { return page == 1 ? QStringLiteral("cbo") : QStringLiteral("cbo2"); }
    static QString txt(int page) { return page == 1 ? QStringLiteral("txt") : QStringLiteral("txt2"); }

    static void addWindowsAndPages()
    {
        QTest::addColumn<bool>("entry");
        QTest::addColumn<int>("page");
        QTest::newRow("entry, page 1") << true << 1;
        QTest::newRow("entry, page 2") << true << 2;
        QTest::newRow("edit, page 1") << false << 1;
        QTest::newRow("edit, page 2") << false << 2;
    }

private slots:
    void init()
    {
        pf = std::make_unique<test::WindowFolder>();
        gSelName = S("项目");
        gSelUnit = S("单位");
    }

    void cleanup()
    {
        pf.reset();
    }

    void embodimentOtherShowsItsBoxAndKeepsItsText_data()
    {
        QTest::addColumn<bool>("entry");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("another");
        QTest::addColumn<QString>("separator");
        QTest::newRow("entry, page 1") << true << 1 << S("其他") << S("论文") << "Line66_48";
        QTest::newRow("entry, page 2") << true << 2 << S("其他应用技术") << S("新技术") << "Line66_103";
        QTest::newRow("edit, page 1") << false << 1 << S("其他") << S("著作") << "Line66_48";
        QTest::newRow("edit, page 2") << false << 2 << S("其他应用技术") << S("新产品") << "Line66_32";
    }
    void embodimentOtherShowsItsBoxAndKeepsItsText()
    {
        QFETCH(bool, entry);
        QFETCH(int, page);
        QFETCH(QString, other);
        QFETCH(QString, another);
        QFETCH(QString, separator);
        ProjectWindow *w = open(entry, page);
        QComboBox *list = w->combo(pre(page) + QStringLiteral("Chengguotixianxingshi1"));
        QLineEdit *box = w->edit(txt(page) + QStringLiteral("Chengguotixianxingshi2"));
        QWidget *line = w->control(separator);

        ui::chooseText(list, other);
        QVERIFY(shown(box) && box->isEnabled() && shown(line));
        QCOMPARE(w->focusWidget() == box, entry);
        box->setText(S("专用软件"));

        ui::chooseText(list, another);
        QVERIFY(!shown(box) && !box->isEnabled() && !shown(line));
        QCOMPARE(box->text(), S("专用软件"));

        ui::chooseText(list, other);
        QVERIFY(shown(box));
        QCOMPARE(box->text(), S("专用软件"));
    }

    void researchFormShowsBoxOrPartnerList_data() { addWindowsAndPages(); }
    void researchFormShowsBoxOrPartnerList()
    {
        QFETCH(bool, entry);
        QFETCH(int, page);
        ProjectWindow *w = open(entry, page);
        QComboBox *list = w->combo(pre(page) + QStringLiteral("Yanjiuxingshi1"));
        QLineEdit *box = w->edit(txt(page) + QStringLiteral("Yanjiuxingshi2"));
        QComboBox *partner =
            w->combo(page == 1 ? QStringLiteral("cboShehuijingjimubiao") : QStringLiteral("cbo2Chengguotixianxingshi2"));

        ui::chooseText(list, S("合作研究"));
        QVERIFY(shown(partner) && partner->isEnabled() && !shown(box));
        ui::chooseText(partner, S("与院校合作"));

        ui::chooseText(list, S("其他"));
        QVERIFY(shown(box) && box->isEnabled() && !shown(partner));
        QCOMPARE(w->focusWidget() == box, entry);

        ui::chooseText(list, S("独立研究"));
        QVERIFY(!shown(box) && !shown(partner) && !partner->isEnabled());
        QCOMPARE(partner->currentText(), S("与院校合作"));

        // No choice changes nothing.
        ui::chooseText(list, S("合作研究"));
        list->setCurrentIndex(-1);
        QVERIFY(shown(partner));
    }

    void nationalProgrammesAreOneListInBothWindows()
    {
        const QStringList programmes = {
            S("科技重大专项"), S("自然科学基金"), S("重点基础研究发展计划（973计划）"),
            S("高技术研究发展计划（863计划）"), S("科技支撑计划"), S("科技基础条件平台建设"), S("星火计划"),
            S("火炬计划"), S("国家重点新产品计划"), S("国家软科学研究计划"), S("国际科技合作专项"),
            S("国家重点实验室"), S("国家工程技术研究中心"), S("科技基础性工作专项"),
            S("国家野外科学研究观测台站"), S("农业科技成果转化资金"), S("科技富民强县专项行动计划"),
            S("科研院所技术开发研究专项资金"), S("国际热核聚变实验堆（ITER）计划专项"), S("其他")};
        for (bool entry : {true, false}) {
            for (int page : {1, 2}) {
                ProjectWindow *w = open(entry, page);
                QComboBox *source = w->combo(pre(page) + QStringLiteral("Ketilaiyuan1"));
                QComboBox *list = w->combo(pre(page) + QStringLiteral("Ketilaiyuan2"));
                ui::chooseText(source, S("国家科技计划"));
                QVERIFY(shown(list));
                QCOMPARE(items(list), programmes);
                QCOMPARE(list->currentIndex(), -1);
                QCOMPARE(w->Combo3->currentText(), S("国家科技计划"));
            }
        }
    }

    void topicSourceRules_data() { addWindowsAndPages(); }
    void topicSourceRules()
    {
        QFETCH(bool, entry);
        QFETCH(int, page);
        ProjectWindow *w = open(entry, page);
        QComboBox *source = w->combo(pre(page) + QStringLiteral("Ketilaiyuan1"));
        QComboBox *list = w->combo(pre(page) + QStringLiteral("Ketilaiyuan2"));
        QLineEdit *box = w->edit(txt(page) + QStringLiteral("Ketilaiyuan3"));

        // The programme "其他" shows the free-text box beside the list.
        ui::chooseText(source, S("国家科技计划"));
        QVERIFY(!shown(box));
        ui::chooseText(list, S("其他"));
        QVERIFY(shown(list) && shown(box));
        QCOMPARE(w->focusWidget() == box, entry && page == 2);

        ui::chooseText(source, S("部门计划"));
        QVERIFY(!shown(list) && !shown(box));
        QCOMPARE(list->count(), 0);
        QCOMPARE(w->Combo3->currentText(), S("部门计划"));

        ui::chooseText(source, S("其他"));
        QVERIFY(!shown(list) && shown(box));

        // A topic source the task-source list does not hold leaves it without a choice.
        w->Combo3->removeItem(w->Combo3->findText(S("自选")));
        ui::chooseText(source, S("自选"));
        QCOMPARE(w->Combo3->currentIndex(), -1);
        QVERIFY(!shown(list) && !shown(box));
    }

    void enterpriseOffersItsTypesAndOrigins_data() { addWindowsAndPages(); }
    void enterpriseOffersItsTypesAndOrigins()
    {
        QFETCH(bool, entry);
        QFETCH(int, page);
        ProjectWindow *w = open(entry, page);
        QComboBox *nature = w->combo(pre(page) + QStringLiteral("Danweishuxing1"));
        QComboBox *types = w->combo(pre(page) + QStringLiteral("Danweishuxing2"));
        QComboBox *origins = w->combo(pre(page) + QStringLiteral("Danweishuxing3"));
        QLineEdit *box = w->edit(txt(page) + QStringLiteral("Danweishuxing4"));

        ui::chooseText(nature, S("企业"));
        QVERIFY(shown(types) && shown(origins) && !shown(box));
        QCOMPARE(items(types),
                 (QStringList{S("国有企业"), S("集体企业"), S("股份合作企业"), S("联营企业"), S("有限责任公司"),
                              S("股份有限公司"), S("私营企业"), S("个体经营"), S("港、澳、台商投资企业"),
                              S("外商投资企业"), S("其他企业")}));
        QCOMPARE(items(origins), (QStringList{S("科研机构转制型企业"), S("非科研机构转制型企业")}));
        QCOMPARE(types->currentIndex(), -1);

        ui::chooseText(nature, S("其他"));
        QVERIFY(!shown(types) && !shown(origins) && shown(box));
        QCOMPARE(types->count() + origins->count(), 0);
    }

    void applicationStateAgreesWithSituation_data()
    {
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("kept");      // the state's text afterwards
        QTest::addColumn<QString>("reasonRow"); // the reason label, empty when hidden
        QTest::newRow("已应用 refuses 未应用") << true << S("已应用") << S("未应用") << QString() << QString();
        QTest::newRow("已应用 refuses 应用后停用") << false << S("已应用") << S("应用后停用") << QString() << QString();
        QTest::newRow("已应用 takes 试用") << true << S("已应用") << S("试用") << S("试用") << QString();
        QTest::newRow("未应用 refuses 产业化应用") << false << S("未应用") << S("产业化应用") << QString() << QString();
        QTest::newRow("未应用 takes 未应用") << true << S("未应用") << S("未应用") << S("未应用") << S("未应用原因");
        QTest::newRow("未应用 takes 应用后停用")
            << false << S("未应用") << S("应用后停用") << S("应用后停用") << S("停用原因");
        QTest::newRow("none takes 应用后停用") << true << QString() << S("应用后停用") << S("应用后停用") << S("停用原因");
    }
    void applicationStateAgreesWithSituation()
    {
        QFETCH(bool, entry);
        QFETCH(QString, situation);
        QFETCH(QString, state);
        QFETCH(QString, kept);
        QFETCH(QString, reasonRow);
        ProjectWindow *w = open(entry, 2);
        ui::chooseText(w->Combo7, situation);
        QComboBox *list = w->combo(QStringLiteral("cbo2yingyongzhuangtai"));
        ui::chooseText(list, state);
        QCOMPARE(list->currentText(), kept);
        auto *label = qobject_cast<QLabel *>(w->control(QStringLiteral("Label60_130")));
        QCOMPARE(shown(label), !reasonRow.isEmpty());
        for (const char *n : {"Line66_186", "Line66_185", "cbo2Weiyingyonghuotingyongyuanyin1",
                              "cbo2Weiyingyonghuotingyongyuanyin2"})
            QCOMPARE(shown(w->control(QString::fromLatin1(n))), !reasonRow.isEmpty());
        if (!reasonRow.isEmpty())
            QCOMPARE(label->text(), reasonRow);
    }

    void reasonTicksTheBoxAtItsPosition_data()
    {
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("box");
        QTest::addColumn<QStringList>("details");
        QTest::newRow("资金问题") << true << S("资金问题") << 0
                              << QStringList{S("拨款未到位"), S("贷款困难"), S("无资金渠道"), S("协议终止"), S("其他")};
        QTest::newRow("技术问题") << false << S("技术问题") << 1
                              << QStringList{S("技术过时"), S("成熟度不够"), S("成套性差"), S("引进技术冲击"),
                                             S("其他")};
        QTest::newRow("市场问题") << true << S("市场问题") << 2
                              << QStringList{S("进口产品冲击"), S("新产品替代"), S("与市场要求不吻合"),
                                             S("市场信息不灵"), S("其他")};
        QTest::newRow("管理问题, entry") << true << S("管理问题") << 3
                                     << QStringList{S("管理不好"), S("经营不善"), S("其他")};
        QTest::newRow("管理问题, edit") << false << S("管理问题") << 3
                                    << QStringList{S("管理不好"), S("经营不善"), S("其他")};
        QTest::newRow("政策因素") << false << S("政策因素") << 4
                              << QStringList{S("产业政策调整"), S("技术政策调整"), S("金融信贷政策"), S("进出口政策"),
                                             S("其他")};
    }
    void reasonTicksTheBoxAtItsPosition()
    {
        QFETCH(bool, entry);
        QFETCH(QString, reason);
        QFETCH(int, box);
        QFETCH(QStringList, details);
        ProjectWindow *w = open(entry, 2);
        for (QCheckBox *b : w->Check2)
            b->setChecked(true);
        QComboBox *list = w->combo(QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin1"));
        QComboBox *detail = w->combo(QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin2"));
        ui::chooseText(list, reason);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w->Check2[i]->isChecked(), i == box);
        QCOMPARE(items(detail), details);
        QCOMPARE(detail->currentIndex(), -1);

        // No reason: the boxes keep their values, the details are emptied.
        ui::chooseText(detail, details.first());
        list->setCurrentIndex(-1);
        QCOMPARE(detail->count(), 0);
        QVERIFY(w->Check2[box]->isChecked());
    }

    void conversionModeOpensAndClosesIncomeGroups_data()
    {
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("open"); // the group opened, -1 none
        QTest::newRow("自我转化") << true << S("自我转化") << 0;
        QTest::newRow("合作转化") << false << S("合作转化") << 1;
        QTest::newRow("技术转让与许可") << true << S("技术转让与许可") << 2;
        QTest::newRow("未转化, entry") << true << S("未转化") << -1;
        QTest::newRow("未转化, edit") << false << S("未转化") << -1;
    }
    void conversionModeOpensAndClosesIncomeGroups()
    {
        QFETCH(bool, entry);
        QFETCH(QString, mode);
        QFETCH(int, open);
        ProjectWindow *w = this->open(entry, 2);
        for (const QStringList &group : kIncome)
            for (const QString &n : group)
                w->edit(n)->setText(QStringLiteral("12.5"));
        QComboBox *list = w->combo(QStringLiteral("cbo2zhuanhuafangshi1"));
        ui::chooseText(list, mode);
        const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        for (int g = 0; g < 3; ++g) {
            for (const QString &n : kIncome[g]) {
                QLineEdit *e = w->edit(n);
                QCOMPARE(e->isEnabled(), g == open);
                QCOMPARE(e->text(), g == open ? QStringLiteral("12.5") : QStringLiteral("0"));
                QCOMPARE(e->palette().color(QPalette::Base) == grey, g != open);
            }
        }
        QVERIFY(!shown(w->control(QStringLiteral("cbo2zhuanhuafangshi2"))));

        // After "未转化", "自我转化" opens its boxes again, each still "0".
        ui::chooseText(list, S("未转化"));
        ui::chooseText(list, S("自我转化"));
        for (int g = 0; g < 3; ++g) {
            for (const QString &n : kIncome[g]) {
                QCOMPARE(w->edit(n)->isEnabled(), g == 0);
                QCOMPARE(w->edit(n)->text(), QStringLiteral("0"));
            }
        }
        // No choice changes nothing.
        list->setCurrentIndex(-1);
        QVERIFY(w->edit(kIncome[0].first())->isEnabled());
    }

    void subjectPickedOnOnePageLeavesTheOtherAlone_data()
    {
        QTest::addColumn<bool>("entry");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("entry, page 1") << true << 1 << S("先进制造技术") << QStringList{S("加工制造"), S("成形制造")};
        QTest::newRow("entry, page 2")
            << true << 2 << S("材料")
            << QStringList{S("金属材料技术"), S("高分子与复合材料技术"), S("电子功能材料与无机非金属技术")};
        QTest::newRow("edit, page 1") << false << 1 << S("航天")
                                      << QStringList{S("航天总体技术"), S("航天自动控制技术"), S("发动机技术"),
                                                     S("航天机电技术")};
        QTest::newRow("edit, page 2") << false << 2 << S("先进制造技术") << QStringList{S("加工制造"), S("成形制造")};
    }
    void subjectPickedOnOnePageLeavesTheOtherAlone()
    {
        QFETCH(bool, entry);
        QFETCH(int, page);
        QFETCH(QString, subject);
        QFETCH(QStringList, fields);
        ProjectWindow *w = open(entry, page);
        const int otherPage = 3 - page;
        QComboBox *first = w->combo(txt(page) + QStringLiteral("Xuekefenlei1"));
        QComboBox *second = w->combo(txt(page) + QStringLiteral("Xuekefenlei2"));
        QComboBox *otherFirst = w->combo(txt(otherPage) + QStringLiteral("Xuekefenlei1"));
        QComboBox *otherSecond = w->combo(txt(otherPage) + QStringLiteral("Xuekefenlei2"));

        ui::chooseText(otherFirst, S("航空"));
        ui::chooseText(otherSecond, S("飞机总体技术"));
        // A field already chosen on this page is discarded by the next subject.
        ui::chooseText(first, S("航空"));
        ui::chooseText(second, S("航空电子飞控技术"));

        ui::chooseText(first, subject);
        QCOMPARE(items(second), fields);
        QCOMPARE(second->currentIndex(), -1);
        QCOMPARE(second->currentText(), QString());
        QCOMPARE(otherFirst->currentText(), S("航空"));
        QCOMPARE(otherSecond->count(), 5);
        QCOMPARE(otherSecond->currentText(), S("飞机总体技术"));
    }

    void editWindowTakesTypedSubjectsWithoutPicking()
    {
        ProjectWindow *w = open(false, 2);
        QComboBox *first = w->combo(QStringLiteral("txt2Xuekefenlei1"));
        QComboBox *second = w->combo(QStringLiteral("txt2Xuekefenlei2"));
        QVERIFY(first->isEditable() && second->isEditable());
        second->setEditText(S("自拟专业"));
        first->setEditText(S("航天"));
        first->lineEdit()->clear();
        QInputMethodEvent typed;
        typed.setCommitString(S("材料"));
        QCoreApplication::sendEvent(first->lineEdit(), &typed);
        QCOMPARE(first->currentText(), S("材料"));
        QCOMPARE(second->count(), 0);
        QCOMPARE(second->currentText(), S("自拟专业"));
        // Committing the typed text (Enter) or leaving the list picks nothing either.
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(second->count(), 0);
        QCOMPARE(second->currentText(), S("自拟专业"));
        first->lineEdit()->clear();
        typed.setCommitString(S("航天"));
        QCoreApplication::sendEvent(first->lineEdit(), &typed);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(first, &leave);
        QCOMPARE(first->currentText(), S("航天"));
        QCOMPARE(second->count(), 0);
        QCOMPARE(second->currentText(), S("自拟专业"));
        // Choosing from the list still picks.
        QTest::keyClick(first, Qt::Key_Down);
        QCOMPARE(first->currentText(), S("航空"));
        QCOMPARE(second->count(), 5);
        QCOMPARE(second->currentText(), QString());
        QVERIFY(!entryWindow());
        ProjectWindow *e = open(true, 2);
        QVERIFY(!e->combo(QStringLiteral("txt2Xuekefenlei1"))->isEditable());
    }

    // Values put into the edit window as its load does open the rows they call for.
    void storedValuesOpenTheirRowsInTheEditWindow()
    {
        ProjectWindow *w = open(false, 2);
        w->IsLoading = true;
        w->applyFieldValues({
            {QStringLiteral("Combo7"), S("已应用")},
            {QStringLiteral("cbo2yingyongzhuangtai"), S("未应用")},
            {QStringLiteral("Check1_6"), QStringLiteral("1")},
            {QStringLiteral("Check1_10"), QStringLiteral("1")},
            {QStringLiteral("cbo2suoshugaoxinjishulingyu"), S("新能源")},
            {QStringLiteral("Check2_0"), QStringLiteral("1")},
            {QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin1"), S("管理问题")},
            {QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin2"), S("经营不善")},
            {QStringLiteral("cbo2Ketilaiyuan1"), S("国家科技计划")},
            {QStringLiteral("cbo2Ketilaiyuan2"), S("农业科技成果转化资金")},
            {QStringLiteral("cbo2Chengguotixianxingshi1"), S("新材料")},
            {QStringLiteral("txt2Chengguotixianxingshi2"), S("一段较长的体现形式说明文字")},
            {QStringLiteral("cbo2zhuanhuafangshi1"), S("合作转化")},
            {QStringLiteral("txt2Hezuozhuanhuaxiaoyi"), QStringLiteral("35.5")},
        });
        w->IsLoading = false;
        // A state that contradicts the application situation is dropped.
        QCOMPARE(w->combo(QStringLiteral("cbo2yingyongzhuangtai"))->currentIndex(), -1);
        QVERIFY(!shown(w->control(QStringLiteral("Label60_130"))));
        QVERIFY(w->Check1[6]->isChecked());
        QVERIFY(w->Check1[10]->isChecked());
        QVERIFY(!w->Check2[0]->isChecked());
        QVERIFY(w->Check2[3]->isChecked());
        QCOMPARE(w->combo(QStringLiteral("cbo2Weiyingyonghuotingyongyuanyin2"))->currentText(), S("经营不善"));
        QCOMPARE(w->combo(QStringLiteral("cbo2Ketilaiyuan2"))->currentText(), S("农业科技成果转化资金"));
        QLineEdit *form = w->edit(QStringLiteral("txt2Chengguotixianxingshi2"));
        QVERIFY(!shown(form));
        QCOMPARE(form->text(), S("一段较长的体现形式说明文字"));
        QCOMPARE(w->edit(QStringLiteral("txt2Hezuozhuanhuaxiaoyi"))->text(), QStringLiteral("35.5"));
        QVERIFY(w->edit(QStringLiteral("txt2Hezuozhuanhuaxiaoyi"))->isEnabled());
        QVERIFY(!w->edit(QStringLiteral("txt2Zongshouru"))->isEnabled());
        QVERIFY(w->focusWidget() != form);
    }

    void highTechFieldTicksTheSameBoxInBothWindows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("box"); // -1 none
        QTest::newRow("电子信息") << S("电子信息") << 0;
        QTest::newRow("生物医药与医疗器械") << S("生物医药与医疗器械") << 4;
        QTest::newRow("航空航天") << S("航空航天") << 2;
        QTest::newRow("新材料") << S("新材料") << 5;
        QTest::newRow("高技术服务业") << S("高技术服务业") << 3;
        QTest::newRow("新能源") << S("新能源") << 6;
        QTest::newRow("资源与环境") << S("资源与环境") << 7;
        QTest::newRow("核应用技术") << S("核应用技术") << 9;
        QTest::newRow("无") << S("无") << -1;
    }
    void highTechFieldTicksTheSameBoxInBothWindows()
    {
        QFETCH(QString, field);
        QFETCH(int, box);
        QCOMPARE(highTechBox(field), box < 0 ? std::nullopt : std::optional<int>(box));
        for (bool entry : {true, false}) {
            ProjectWindow *w = open(entry, 2);
            for (QCheckBox *b : w->Check1)
                b->setChecked(true);
            ui::chooseText(w->cbo2suoshugaoxinjishulingyu, field);
            QCOMPARE(w->cbo2suoshugaoxinjishulingyu->currentText(), field);
            for (int i = 0; i < 11; ++i) {
                const bool untouched = i == 1 || i == 8 || i == 10;
                QVERIFY2(w->Check1[i]->isChecked() == (untouched || i == box),
                         qPrintable(QStringLiteral("CHECK1_%1 in %2").arg(i).arg(w->objectName())));
            }
        }
    }
};

QTEST_MAIN(TestCascades)
#include "test_cascades.moc"

// The project browse window: what it shows of a stored main record, what its
// two writers store, and what they do to the main window and its list.
#include <QtTest>

#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "project_form/frm_ll.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;
namespace msg = qolva::ui::testing;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// The window closed: it is gone once the pending deletions have run.
bool closedAndGone(const QPointer<frm_ll> &w)
{
    if (browseWindow())
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

const QString kName = S("甲'项目");
const QString kUnit = S("乙'单位");

void exec(const QString &sql, const QVariantList &binds = {})
{
    db::Connection c(gConnString);
    c.exec(sql, binds);
}

// Every column of every JCSJB row, in stored order; NULL shown as <null>.
QList<QVariantMap> mainRows()
{
    db::Connection c(gConnString, db::OpenFlags::ReadOnly);
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM JCSJB ORDER BY rowid"));
    QList<QVariantMap> rows;
    while (q.next()) {
        QVariantMap row;
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i), q.value(i));
        rows << row;
    }
    return rows;
}

// A stored project with a value in every column the window shows.
void storeFullProject(const QString &name, const QString &unit)
{
    test::insertProject(gConnString, name, unit);
    QStringList sets;
    QVariantList binds;
    const QList<std::pair<const char *, QVariant>> values = {
        {"XH_CGDJH", S("2020HKA001")}, {"JC_DAH", S("DA-7")},   {"DZ_DW", S("北京市 海淀区")},
        {"LXR_DW", S("张三")},         {"DH_DW", S("010-1")},   {"DWS", S("甲单位、乙单位")},
        {"RYS", S("张三、李四")},      {"ZG_BM", S("不在代码表的部门")}, {"XM_BMNX", S("10")},
        {"XM_ZTZ", S("12.5")},         {"XM_NZZ", S("3")},      {"XM_NJY", S("0")},
        {"XM_ZLS", QVariant()},        {"XM_CK", S("0.00")},    {"JS_SM", S("简介第一行\n第二行")},
        {"XZ_DW", S("企业")},          {"CG_MJ", S("秘密")},    {"RW_LY", S("部门计划")},
        {"CG_SP", S("国内领先")},      {"JS_PJ", S("鉴定")},    {"YY_QK", S("未应用")},
        {"ZR_FW", S("国内")},          {"YY_FW", S("军用")},    {"DJ_RQXX", S("2019.03.04")},
        {"BZHU2", S("一等奖")},        {"CHECK1_0", 1},         {"CHECK1_9", 1},
        {"CHECK1_10", 1},              {"CHECK2_1", 1},         {"CHECK2_4", 1},
        {"DC_BJ", 1},                  {"JS_LB", S("类别")},    {"WTY_YY", S("原因")},
    };
    for (const auto &[column, value] : values) {
        sets << QString::fromLatin1(column) + QStringLiteral("=?");
        binds << value;
    }
    binds << name << unit;
    exec(QStringLiteral("UPDATE JCSJB SET %1 WHERE MC_XMZ=? AND MC_DW=?").arg(sets.join(QLatin1Char(','))), binds);
}

frm_ll *openBrowse(const QString &name, const QString &unit)
{
    gSelName = name;
    gSelUnit = unit;
    return showBrowseWindow();
}

} // namespace

class TestBrowse : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> pf;

    frm_zhu *mainWin()
    {
        frm_zhu *m = mainWindow();
        m->Form_Load();
        return m;
    }

private slots:
    void init()
    {
        pf = std::make_unique<test::ProgramFolder>();
        setFixedToday(QDate(2020, 6, 15));
        msg::clearMessages();
    }

    void cleanup()
    {
        if (frm_ll *w = browseWindow())
            delete w;
        if (mainWindowExists())
            delete mainWindow();
        setFixedToday(QDate());
        pf.reset();
    }

    void showsTheStoredMainRecord()
    {
        storeFullProject(kName, kUnit);
        frm_ll *w = openBrowse(kName, kUnit);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), S("QOLVA2020版"));
        QCOMPARE(w->Label30->text(), S("浏览项目信息"));
        QCOMPARE(w->Command1->text(), S("保存"));
        QCOMPARE(w->Command4->text(), S("另存"));
        QCOMPARE(w->Command2->text(), S("打印"));
        QCOMPARE(w->Command3->text(), S("退出"));

        QCOMPARE(w->Text1->text(), S("2020HKA001"));
        QCOMPARE(w->Text2->text(), S("DA-7"));
        QCOMPARE(w->Text3->text(), kName);
        QCOMPARE(w->Text4->text(), kUnit);
        QCOMPARE(w->Text5->text(), S("北京市 海淀区"));
        QCOMPARE(w->Text9->toPlainText(), S("甲单位、乙单位"));
        QCOMPARE(w->Text10->toPlainText(), S("张三、李四"));
        QCOMPARE(w->text17->toPlainText(), S("简介第一行\n第二行"));
        QCOMPARE(w->Text11->text(), S("10"));
        // Amounts: a zero, in any spelling, and a Null show as an empty box.
        QCOMPARE(w->Text12->text(), S("12.5"));
        QCOMPARE(w->Text13->text(), S("3"));
        QCOMPARE(w->Text14->text(), QString());
        QCOMPARE(w->Text15->text(), QString());
        QCOMPARE(w->Text16->text(), QString());
        // A text that is not in its code table is shown as stored.
        QCOMPARE(w->Combo11->currentText(), S("不在代码表的部门"));
        QCOMPARE(w->Combo1->currentText(), S("企业"));
        QCOMPARE(w->Combo7->currentText(), S("未应用"));
        QCOMPARE(w->Combo4->count(), 3);
        QCOMPARE(w->Combo4->itemText(0), S("应用技术"));
        QCOMPARE(w->DTPicker1->date(), QDate(2019, 3, 4));
        for (int n = 0; n < 11; ++n)
            QCOMPARE(w->Check1[n]->isChecked(), n == 0 || n == 9 || n == 10);
        // Application status "未应用": the stored reasons stay ticked and usable.
        for (int n = 0; n < 5; ++n) {
            QCOMPARE(w->Check2[n]->isChecked(), n == 1 || n == 4);
            QVERIFY(w->Check2[n]->isEnabled());
        }
        QCOMPARE(w->Check1[4]->text(), S("生物 医疗和医疗器械"));
        QCOMPARE(w->Check1[8]->text(), S("地球 空间 海洋"));
        QCOMPARE(w->Check2[3]->text(), S("政策问题"));
        QCOMPARE(w->Check2[4]->text(), S("其它问题"));
    }

    void nullColumnsLoadEmptyAndTodaysDate()
    {
        test::insertProject(gConnString, kName, kUnit);
        exec(QStringLiteral("UPDATE JCSJB SET CG_LX=NULL"));
        frm_ll *w = openBrowse(kName, kUnit);
        QVERIFY(w);
        for (QLineEdit *e : {w->Text1, w->Text2, w->Text5, w->Text12, w->Text13})
            QCOMPARE(e->text(), QString());
        QCOMPARE(w->Combo4->currentText(), QString());
        QCOMPARE(w->DTPicker1->date(), QDate(2020, 6, 15));
        for (QCheckBox *c : w->Check1)
            QVERIFY(!c->isChecked());
    }

    void saveWritesTheControlsBackAndShowsEveryProject()
    {
        storeFullProject(kName, kUnit);
        test::insertProject(gConnString, S("丙"), S("丁"), S("软科学"));
        frm_zhu *m = mainWin();
        gListSql = ProjectListQuery{QStringLiteral("CG_LX=?"), {S("软科学")}, {}};
        FillProjectList(m->ListView1);
        QCOMPARE(m->ListView1->count(), 1);
        m->setEnabled(false);

        QPointer<frm_ll> w = openBrowse(kName, kUnit);
        QVERIFY(w);
        const QList<QVariantMap> before = mainRows();
        w->Text2->setText(S("  新档案号 "));
        w->Text5->setText(S(" 新地址 "));
        w->Combo7->setEditText(S("自填状态"));
        w->Combo2->setEditText(S("不在表中"));
        w->Text13->setText(QString());
        w->Check1[1]->setChecked(true);
        w->Check1[0]->setChecked(false);
        w->DTPicker1->setDate(QDate(2001, 1, 1));
        w->Command1->click();
        QVERIFY(closedAndGone(w));
        QVERIFY(msg::messages().isEmpty());

        const QList<QVariantMap> after = mainRows();
        QCOMPARE(after.size(), 2);
        const QVariantMap &r = after.at(0);
        QCOMPARE(r.value("MC_XMZ").toString(), kName);
        QCOMPARE(r.value("JC_DAH").toString(), S("  新档案号 "));
        QCOMPARE(r.value("DZ_DW").toString(), S(" 新地址 "));
        QCOMPARE(r.value("YY_QK").toString(), S("自填状态"));
        QCOMPARE(r.value("CG_MJ").toString(), S("不在表中"));
        QCOMPARE(r.value("ZG_BM").toString(), S("不在代码表的部门"));
        // Amounts are stored as the boxes read: a zero shown empty is stored empty.
        QCOMPARE(r.value("XM_ZTZ").toString(), S("12.5"));
        QCOMPARE(r.value("XM_NZZ").toString(), QString());
        QCOMPARE(r.value("XM_NJY").toString(), QString());
        QCOMPARE(r.value("CHECK1_0").toInt(), 0);
        QCOMPARE(r.value("CHECK1_1").toInt(), 1);
        QCOMPARE(r.value("CHECK1_9").toInt(), 1);
        // The reasons were ticked for "未应用"; the status was only typed, so they stay.
        QCOMPARE(r.value("CHECK2_1").toInt(), 1);
        // Untouched by the window: the date, the award, the marks, the year.
        for (const char *column : {"DJ_RQXX", "BZHU2", "DC_BJ", "JS_LB", "WTY_YY", "DJ_RQ", "LNCZ_BJ", "SB_BJ"})
            QCOMPARE(r.value(QString::fromLatin1(column)), before.at(0).value(QString::fromLatin1(column)));
        QCOMPARE(after.at(1), before.at(1));

        QVERIFY(m->isEnabled());
        QCOMPARE(gListSql, ProjectListQuery::all());
        QCOMPARE(m->ListView1->count(), 2);
    }

    void saveOfARenamedProjectCarriesItsRows()
    {
        storeFullProject(kName, kUnit);
        exec(QStringLiteral("INSERT INTO zDetailInfo2 (MC_XMZ, MC_DW) VALUES (?,?)"), {kName, kUnit});
        exec(QStringLiteral("INSERT INTO zCompany (xiangmumingcheng, shenqingdanweimingcheng, name, xuhao) VALUES (?,?,?,1)"),
             {kName, kUnit, S("合作单位")});
        QPointer<frm_ll> w = openBrowse(kName, kUnit);
        QVERIFY(w);
        w->Text3->setText(S(" 新'名称 "));
        w->Command1->click();
        QVERIFY(closedAndGone(w));
        const QString db = gConnString;
        const QString newName = S("新'名称");
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM JCSJB WHERE MC_XMZ=? AND MC_DW=?"), {newName, kUnit}), 1);
        for (const char *table : {"XMJJ", "zDetailInfo2"})
            QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM %1 WHERE MC_XMZ=? AND MC_DW=?").arg(QString::fromLatin1(table)),
                                     {newName, kUnit}),
                     1);
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM zCompany WHERE xiangmumingcheng=? AND shenqingdanweimingcheng=?"),
                                 {newName, kUnit}),
                 1);
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT 1 FROM JCSJB WHERE MC_XMZ=?"), {kName}), 0);
    }

    void renameOntoAnotherProjectIsRefused()
    {
        storeFullProject(kName, kUnit);
        test::insertProject(gConnString, S("丙"), S("丁"));
        QPointer<frm_ll> w = openBrowse(kName, kUnit);
        const QList<QVariantMap> before = mainRows();
        w->Text3->setText(S("丙"));
        w->Text4->setText(S("丁 "));
        w->Command1->click();
        QVERIFY(!w.isNull());
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("项目“丙”已经存在，请察看项目名称或者申请登记单位是否填写正确！"));
        QCOMPARE(mainRows(), before);
    }

    void reasonsAreClearedUnlessNotApplied()
    {
        storeFullProject(kName, kUnit);
        exec(QStringLiteral("UPDATE JCSJB SET YY_QK=?"), {S("已应用")});
        QPointer<frm_ll> w = openBrowse(kName, kUnit);
        for (QCheckBox *c : w->Check2) {
            QVERIFY(!c->isChecked());
            QVERIFY(!c->isEnabled());
        }
        // Typing a status chooses nothing: the rule waits for a choice.
        w->Combo7->setEditText(S("未应用"));
        QVERIFY(!w->Check2[0]->isEnabled());
        const int notApplied = w->Combo7->findText(S("未应用"));
        w->Combo7->setCurrentIndex(notApplied);
        emit w->Combo7->activated(notApplied);
        QVERIFY(w->Check2[0]->isEnabled());
        w->Check2[2]->setChecked(true);
        const int applied = w->Combo7->findText(S("已应用"));
        w->Combo7->setCurrentIndex(applied);
        emit w->Combo7->activated(applied);
        QVERIFY(!w->Check2[2]->isChecked());
        QVERIFY(!w->Check2[2]->isEnabled());

        w->Command1->click();
        const QVariantMap r = mainRows().at(0);
        for (int n = 0; n < 5; ++n)
            QCOMPARE(r.value(QStringLiteral("CHECK2_%1").arg(n)).toInt(), 0);
    }

    void saveAsInsertsAFurtherRecordAndStaysOpen()
    {
        storeFullProject(kName, kUnit);
        test::insertProject(gConnString, S("丙"), S("丁"), S("软科学"));
        frm_zhu *m = mainWin();
        const ProjectListQuery filter{QStringLiteral("CG_LX=?"), {S("应用技术")}, {}};
        gListSql = filter;
        FillProjectList(m->ListView1);
        m->setEnabled(false);

        QPointer<frm_ll> w = openBrowse(kName, kUnit);
        w->Text1->setText(S("2020HKA009"));
        w->DTPicker1->setDate(QDate(2001, 1, 1));
        w->Command4->click();
        w->Command4->click();
        QVERIFY(!w.isNull());
        QVERIFY(msg::messages().isEmpty());
        QVERIFY(!m->isEnabled());
        QCOMPARE(gListSql, filter);
        QCOMPARE(m->ListView1->count(), 3);

        const QList<QVariantMap> rows = mainRows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(2), rows.at(3));
        for (int i : {2, 3}) {
            const QVariantMap &r = rows.at(i);
            QCOMPARE(r.value("MC_XMZ").toString(), kName);
            QCOMPARE(r.value("MC_DW").toString(), kUnit);
            QCOMPARE(r.value("XH_CGDJH").toString(), S("2020HKA009"));
            QCOMPARE(r.value("DJ_RQ").toString(), S("当年"));
            QCOMPARE(r.value("CHECK1_9").toInt(), 1);
            QCOMPARE(r.value("CHECK2_4").toInt(), 1);
            QCOMPARE(r.value("XM_NJY").toString(), QString());
            QVERIFY(r.value("DJ_RQXX").isNull());
            QVERIFY(r.value("BZHU2").isNull());
            QCOMPARE(r.value("DC_BJ").toInt(), 0);
        }
        // The original is as it was.
        QCOMPARE(rows.at(0).value("XH_CGDJH").toString(), S("2020HKA001"));

        // A later save still updates the records under the selection's key.
        w->Text2->setText(S("后来"));
        w->Command1->click();
        QCOMPARE(test::countRows(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE JC_DAH=?"), {S("后来")}), 3);
    }

    void exitSavesNothingAndFreesTheImportWindow()
    {
        storeFullProject(kName, kUnit);
        QWidget import;
        import.setObjectName(QStringLiteral("frm_drxm"));
        import.setEnabled(false);
        QPointer<frm_ll> w = openBrowse(kName, kUnit);
        const QList<QVariantMap> before = mainRows();
        w->Text3->setText(S("改了"));
        w->Command2->click();  // "打印" does nothing
        w->HScroll1->setValue(w->HScroll1->maximum());
        QVERIFY(!w.isNull());
        w->Command3->click();
        QVERIFY(closedAndGone(w));
        QVERIFY(import.isEnabled());
        QVERIFY(msg::messages().isEmpty());
        QCOMPARE(mainRows(), before);
    }

    void scrollMovesTheFieldsUp()
    {
        storeFullProject(kName, kUnit);
        frm_ll *w = openBrowse(kName, kUnit);
        QCOMPARE(w->VScroll1->singleStep(), 100);
        QCOMPARE(w->VScroll1->pageStep(), 800);
        QVERIFY(w->VScroll1->maximum() > 1080);
        QCOMPARE(w->Frame1->y(), 0);
        w->VScroll1->setValue(800);
        QVERIFY(w->Frame1->y() < 0);
        w->VScroll1->setValue(0);
        QCOMPARE(w->Frame1->y(), 0);
    }

    void aMissingProjectOpensNoWindow()
    {
        QVERIFY(!openBrowse(S("无此项目"), S("无")));
        QVERIFY(!browseWindow());
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("未找到该项目，可能已被删除！"));
    }

    void saveOfADeletedProjectKeepsTheWindow()
    {
        storeFullProject(kName, kUnit);
        QPointer<frm_ll> w = openBrowse(kName, kUnit);
        exec(QStringLiteral("DELETE FROM JCSJB"));
        w->Command1->click();
        QVERIFY(!w.isNull());
        QCOMPARE(msg::messages().size(), 1);
        QCOMPARE(msg::messages().at(0).text, S("未找到该项目，可能已被删除！"));
        QVERIFY(mainRows().isEmpty());
    }
};

QTEST_MAIN(TestBrowse)
#include "test_browse.moc"

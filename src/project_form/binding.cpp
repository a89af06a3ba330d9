#include "project_form/binding.h"

#include "platform/ui/choicelist.h"

#include "app/text.h"
#include "platform/ui/clock.h"
#include "project_form/projectwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace qolva::project_form {

namespace {

QList<ColumnControl> pairs(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<ColumnControl> out;
    for (const auto &[column, control] : list)
        out << ColumnControl{QString::fromLatin1(column), QString::fromLatin1(control)};
    return out;
}

// The funding block of a detail page: the boxes are element `page` of their arrays.
QList<ColumnControl> funding(int page)
{
    QList<ColumnControl> out = pairs({{"jingfeitouruzongji", "txtZongji"},
                                      {"guojiatouru", "txtGuojiatouru"},
                                      {"bumentouru", "txtBumentouru"},
                                      {"difangtouruheji", "txtHeji"},
                                      {"shengjitouru", "txtShengjitouru"},
                                      {"dijitouru", "txtDijitouru"},
                                      {"xianjitouru", "txtXianjitouru"},
                                      {"jijintouru", "txtJijintouru"},
                                      {"ziyouzijin", "txtZiyouzijin"},
                                      {"yinhangdaikuan", "txtYinhangdaikuan"},
                                      {"guowaizijin", "txtGuowaizijin"},
                                      {"qitazijin", "txtQitazijin"}});
    for (ColumnControl &c : out)
        c.control += QStringLiteral("_%1").arg(page);
    return out;
}

// Puts one stored value into a control as the load does: a text box takes
// the text whole; a pick-only list chooses the entry of equal text (adding
// it when the list lacks it), or none for a blank text, which runs its handler; an
// editable list takes the text without choosing, so no handler runs; a date
// picker takes the date, today when there is none; a tick box is ticked for 1.
void putLoaded(ProjectWindow &w, const QString &name, const QString &value)
{
    QWidget *c = w.control(name);
    if (auto *e = qobject_cast<QLineEdit *>(c)) {
        e->setText(value);
    } else if (auto *b = qobject_cast<QComboBox *>(c)) {
        if (b->isEditable()) {
            const QSignalBlocker block(b);
            b->setCurrentIndex(-1);
            b->setEditText(value);
        } else {
            int i = b->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (i < 0 && !trimBlanks(value).isEmpty() && name != QLatin1String("Combo6")) {
                // A stored text the list does not offer (an older code, an
                // imported value) is kept: it is added as an entry, so the
                // next save writes it back unchanged. The evaluation list is
                // the exception: it offers only the modes of the project's
                // type, and a mode of another type is not shown.
                ui::appendItems(b, {value});
                i = b->count() - 1;
            }
            b->setCurrentIndex(i);
        }
    } else if (auto *d = qobject_cast<QDateEdit *>(c)) {
        const QDate date = parseDateText(value);
        d->setDate(date.isValid() ? date : today());
    } else if (auto *t = qobject_cast<QCheckBox *>(c)) {
        t->setChecked(wholeOrZero(value) != 0);
    }
}

void putFields(ProjectWindow &w, const QList<ColumnControl> &bindings, const Fields &fields)
{
    for (const ColumnControl &b : bindings)
        putLoaded(w, b.control, fields.value(b.column));
}

void readFields(const QMap<QString, QString> &values, const QList<ColumnControl> &bindings, Fields &fields)
{
    for (const ColumnControl &b : bindings)
        fields.set(b.column, values.value(b.control));
}

// The detail pages' lists that the basic page's handlers chose while the main
// record was put in: back to no choice, so that the detail records decide.
void resetMirrors(ProjectWindow &w)
{
    for (const char *n : {"cboDanweishuxing1", "cbo2Danweishuxing1", "cboDanweishuxing3", "cbo2Danweishuxing3",
                          "cboChengguoshuiping", "cbo2Chengguoshuiping", "cboPingjiafangshi", "cbo2Pingjiafangshi",
                          "cboZhuanrangyixiangyufanwei", "cbo2Zhuanrangyixiangyufanwei"}) {
        if (QComboBox *c = w.combo(QString::fromLatin1(n)))
            c->setCurrentIndex(-1);
    }
}

template <class Row>
void fillList(QTreeWidget *lv, const ListTable<Row> &table, const QList<Row> &rows)
{
    lv->clear();
    if (rows.isEmpty())
        return;
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const Row &row : rows) {
        // The stored numbers are shown as they are, gaps included.
        QStringList texts{row.order};
        for (const auto &f : table.fields)
            texts << row.*(f.second);
        items << new QTreeWidgetItem(texts);
    }
    lv->addTopLevelItems(items);
    lv->setCurrentItem(items.first());
}

template <class Row>
QList<Row> readList(const QTreeWidget *lv, const ListTable<Row> &table)
{
    QList<Row> rows;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lv->topLevelItem(i);
        Row row;
        row.order = item->text(0);
        int k = 0;
        for (const auto &f : table.fields)
            row.*(f.second) = item->text(++k);
        rows << row;
    }
    return rows;
}

} // namespace

const QList<ColumnControl> &mainBindings()
{
    static const QList<ColumnControl> b = [] {
        QList<ColumnControl> out = pairs({{"XH_CGDJH", "Text1"}, {"JC_DAH", "Text2"},   {"MC_XMZ", "Text3"},
                                          {"MC_DW", "Text4"},    {"DZ_DW", "Text5"},    {"LXR_DW", "Text6"},
                                          {"DH_DW", "Text7"},    {"BZHU2", "Combo10"},  {"ZG_BM", "Combo11"},
                                          {"DWS", "Text9"},      {"RYS", "Text10"},     {"XM_BMNX", "Text11"},
                                          {"XM_ZTZ", "Text12"},  {"XM_NZZ", "Text13"},  {"XM_NJY", "Text14"},
                                          {"XM_ZLS", "Text15"},  {"XM_CK", "Text16"},   {"JS_SM", "text17"},
                                          {"XZ_DW", "Combo1"},   {"CG_MJ", "Combo2"},   {"RW_LY", "Combo3"},
                                          {"CG_LX", "Combo4"},   {"CG_SP", "Combo5"},   {"JS_PJ", "Combo6"},
                                          {"YY_QK", "Combo7"},   {"ZR_FW", "Combo8"},   {"YY_FW", "Combo9"},
                                          {"DJ_RQXX", "DTPicker1"}});
        for (int i = 0; i < 11; ++i)
            out << ColumnControl{QStringLiteral("CHECK1_%1").arg(i), QStringLiteral("Check1_%1").arg(i)};
        for (int i = 0; i < 5; ++i)
            out << ColumnControl{QStringLiteral("CHECK2_%1").arg(i), QStringLiteral("Check2_%1").arg(i)};
        return out;
    }();
    return b;
}

const QList<ColumnControl> &basicDetailBindings()
{
    static const QList<ColumnControl> b = [] {
        QList<ColumnControl> out = pairs({{"chengguoshuiping", "cboChengguoshuiping"},
                                          {"suoshugaoxinjishulingyu", "cbo2suoshugaoxinjishulingyu"},
                                          {"guanjianci1", "txtGuanjianci1"},
                                          {"guanjianci2", "txtGuanjianci2"},
                                          {"guanjianci3", "txtGuanjianci3"},
                                          {"chengguotixianxingshi1", "cboChengguotixianxingshi1"},
                                          {"chengguotixianxingshi2", "txtChengguotixianxingshi2"},
                                          {"yanjiuxingshi1", "cboYanjiuxingshi1"},
                                          {"yanjiuxingshi2", "txtYanjiuxingshi2"},
                                          {"zhongtufenlei1", "txtZhongtufenlei1"},
                                          {"zhongtufenlei2", "txt2Zhongtufenlei2"},
                                          {"xuekefenlei1", "txtXuekefenlei1"},
                                          {"xuekefenlei2", "txtXuekefenlei2"},
                                          {"zhanlvexinxingchanye", "cboZhanlvexingxinxingchanye"},
                                          {"shehuijingjimubiao", "cboShehuijingjimubiao"},
                                          {"chengguoyingyonghangye", "cboChengguoyingyonghangye"},
                                          {"ketilaiyuan1", "cboKetilaiyuan1"},
                                          {"ketilaiyuan2", "cboKetilaiyuan2"},
                                          {"ketilaiyuan3", "txtKetilaiyuan3"},
                                          {"ketilixiangmingcheng", "txtKetilixiangmingcheng"},
                                          {"ketilixiangbianhao", "txtLixiangbianhao"}});
        out << funding(0);
        out << pairs({{"pingjiafangshi", "cboPingjiafangshi"},
                      {"pingjiariqi", "dtpPingjiariqi"},
                      {"pingjiabaogaobianhao", "txtPingjiabaogaobianhao"},
                      {"pingjiadanwei", "txtPingjiadanwei"},
                      {"diyiwanchengdanweimingcheng", "txtDiyiwanchengdanweimingcheng"},
                      {"zuzhijigoudaima", "txtZuzhijigoudaima"},
                      {"tongxundizhi", "txtTongxundizhi"},
                      {"danweiyoubian", "txtYouzhengbianma"},
                      {"danweichuanzhen", "txtChuanzhen"},
                      {"danweilianxiren", "txtLianxiren"},
                      {"lianxirendianhua", "txtLianxidianhua"},
                      {"danweiwangzhi", "txtWangzhi"},
                      {"lianxirenmail", "txtDianziyouxiang"},
                      {"danweishuxing1", "cboDanweishuxing1"},
                      {"danweishuxing2", "cboDanweishuxing2"},
                      {"danweishuxing3", "cboDanweishuxing3"},
                      {"danweishuxing4", "txtDanweishuxing4"},
                      {"suozaishengshi", "txtSuozaishengshi"},
                      {"zhuanranglianxiren", "txtChengguozhuanranglianxiren"},
                      {"zhuanrangdianhua", "txt2Chengguozhuanrangdianhua"},
                      {"zhuanrangmail", "txtChengguozhuanrangyouxiang"},
                      {"chengguozhuanrangyixiangyufanwei", "cboZhuanrangyixiangyufanwei"},
                      // The invention-patent count has a column of its own.
                      {"famingzhuanlishu", "txtZhongtufenlei2"}});
        return out;
    }();
    return b;
}

const QList<ColumnControl> &appliedDetailBindings()
{
    static const QList<ColumnControl> b = [] {
        QList<ColumnControl> out = pairs({{"chengguoshuiping", "cbo2Chengguoshuiping"},
                                          {"suoshugaoxinjishulingyu", "cbo2suoshugaoxinjishulingyu"},
                                          {"ruanjianzhuzuoquandengjihao", "txtzhuanlishenqinghao"},
                                          {"ruanjianzhuzuoquanmingcheng", "txtzhuanlimingcheng"},
                                          {"guanjianci1", "txt2Guanjianci1"},
                                          {"guanjianci2", "txt2Guanjianci2"},
                                          {"guanjianci3", "txt2Guanjianci3"},
                                          {"chengguotixianxingshi1", "cbo2Chengguotixianxingshi1"},
                                          {"chengguotixianxingshi2", "cbo2Chengguotixianxingshi2"},
                                          {"chengguotixianxingshi3", "txt2Chengguotixianxingshi2"},
                                          {"yanjiuxingshi1", "cbo2Yanjiuxingshi1"},
                                          {"yanjiuxingshi2", "txt2Yanjiuxingshi2"},
                                          {"zhongtufenlei1", "txt2Zhongtufenlei1"},
                                          {"zhongtufenlei2", "txt2Zhongtufenlei2"},
                                          {"xuekefenlei1", "txt2Xuekefenlei1"},
                                          {"xuekefenlei2", "txt2Xuekefenlei2"},
                                          {"zhanlvexinxingchanye", "cbo2Zhanlvexingxinxingchanye"},
                                          {"chengguoyingyonghangye", "cbo2Chengguoyingyonghangye"},
                                          {"chengguosuochujieduan", "cbo2Chengguosuochujieduan"},
                                          {"chengguoshuxing", "cbo2Chengguoshuxing"},
                                          {"ketilaiyuan1", "cbo2Ketilaiyuan1"},
                                          {"ketilaiyuan2", "cbo2Ketilaiyuan2"},
                                          {"ketilaiyuan3", "txt2Ketilaiyuan3"},
                                          {"ketilixiangmingcheng", "txt2Ketilixiangmingcheng"},
                                          {"ketilixiangbianhao", "txt2Lixiangbianhao"}});
        out << funding(1);
        out << pairs({{"pingjiafangshi", "cbo2Pingjiafangshi"},
                      {"pingjiariqi", "dtp2Pingjiariqi"},
                      {"pingjiabaogaobianhao", "txt2Pingjiabaogaobianhao"},
                      {"pingjiadanwei", "txt2Pingjiadanwei"},
                      {"yishoulishu", "txt2Yishoulizhuanlishu"},
                      {"yishouquanshu", "txt2Yishouquanzhuanlishu"},
                      {"yingyongzhuangtai", "cbo2yingyongzhuangtai"},
                      {"zhuanhuafangshi1", "cbo2zhuanhuafangshi1"},
                      {"zhuanhuafangshi2", "cbo2zhuanhuafangshi2"},
                      {"zhuanhuaxiaoyizongshouru", "txt2Zongshouru"},
                      {"jinglirun", "txt2Chunlirun"},
                      {"shijiaoshuijin", "txt2Shijiaoshuijin"},
                      {"chukouchuanghui", "txt2Chukouchuanghui"},
                      {"jieyuezijin", "txt2Jieyuezijin"},
                      {"hezuozhuanhuashouru", "txt2Hezuozhuanhuaxiaoyi"},
                      {"guquanzhejia", "txt2Jishurugugujiazhejia"},
                      {"jishuzhuanrangyuxukeshouru", "txt2Jishuzhuanrangyuxukeshouru"},
                      {"zhishichanquanzhuanrangshouru", "txt2Zhishichanquanjishuzhuanrangshouru"},
                      {"yizhuanranggeshu", "txt2Yizhuanrangdanweishu"},
                      {"zhuanrangyixiangyufanwei", "cbo2Zhuanrangyixiangyufanwei"},
                      {"weiyingyonghuotingyongyuanyin", "cbo2Weiyingyonghuotingyongyuanyin1"},
                      {"weiyingyonghuotingyongyuanyin2", "cbo2Weiyingyonghuotingyongyuanyin2"},
                      {"diyiwanchengdanweimingcheng", "txt2Diyiwanchengdanweimingcheng"},
                      {"zuzhijigoudaima", "txt2Zuzhijigoudaima"},
                      {"tongxundizhi", "txt2Tongxundizhi"},
                      {"danweiyoubian", "txt2Youzhengbianma"},
                      {"danweichuanzhen", "txt2Chuanzhen"},
                      {"danweilianxiren", "txt2Lianxiren"},
                      {"lianxirendianhua", "txt2Lianxidianhua"},
                      {"danweiwangzhi", "txt2Wangzhi"},
                      {"lianxirenmail", "txt2Dianziyouxiang"},
                      {"danweishuxing1", "cbo2Danweishuxing1"},
                      {"danweishuxing2", "cbo2Danweishuxing2"},
                      {"danweishuxing3", "cbo2Danweishuxing3"},
                      {"danweishuxing4", "txt2Danweishuxing4"},
                      {"suozaishengshi", "txt2Suozaishengshi"},
                      {"zhuanranglianxiren", "txt2Chengguozhuanranglianxiren"},
                      {"zhuanrangdianhua", "txt2Chengguozhuanrangdianhua"},
                      {"zhuanrangmail", "txt2Chengguozhuanrangyouxiang"}});
        return out;
    }();
    return b;
}

int listPage(DetailKind kind) { return kind == DetailKind::Applied ? 1 : 0; }

ProjectRecord recordFromWindow(const ProjectWindow &w, DetailKind kind)
{
    const QMap<QString, QString> values = w.fieldValues();
    ProjectRecord r;
    readFields(values, mainBindings(), r.main);
    readFields(values, basicDetailBindings(), r.basicDetail);
    readFields(values, appliedDetailBindings(), r.appliedDetail);
    if (kind == DetailKind::None)
        return r;
    const int page = listPage(kind);
    r.units = readList(w.lvHezuowanchengqingkuang[page], unitListTable());
    r.persons = readList(w.lvWanchengrenqingkuang[page], personListTable());
    if (kind == DetailKind::Applied)
        r.iprItems = readList(w.lvZhishichanquanqingkuang, iprListTable());
    return r;
}

QString applyRecord(ProjectWindow &w, const ProjectRecord &record, const QString &shownName)
{
    // The name and unit come before the type, the type before the evaluation
    // mode, the application state before the reason boxes: the table's order.
    putFields(w, mainBindings(), record.main);
    resetMirrors(w);
    if (record.basicDetailStored) {
        w.edit(QStringLiteral("txtChengguomingcheng"))->setText(shownName);
        putFields(w, basicDetailBindings(), record.basicDetail);
    }
    fillList(w.lvHezuowanchengqingkuang[0], unitListTable(), record.units);
    fillList(w.lvWanchengrenqingkuang[0], personListTable(), record.persons);
    if (record.appliedDetailStored) {
        w.edit(QStringLiteral("txt2Chengguomingcheng"))->setText(shownName);
        putFields(w, appliedDetailBindings(), record.appliedDetail);
    }
    fillList(w.lvHezuowanchengqingkuang[1], unitListTable(), record.units);
    fillList(w.lvWanchengrenqingkuang[1], personListTable(), record.persons);
    fillList(w.lvZhishichanquanqingkuang, iprListTable(), record.iprItems);
    return record.main.value(QStringLiteral("DJ_RQ"));
}

void fillEmptyCounts(ProjectWindow &w, DetailKind kind)
{
    if (kind == DetailKind::None)
        return;
    const Table &table = kind == DetailKind::Applied ? appliedDetailTable() : basicDetailTable();
    const auto &bindings = kind == DetailKind::Applied ? appliedDetailBindings() : basicDetailBindings();
    for (const ColumnControl &b : bindings) {
        const int i = table.indexOf(b.column);
        if (i < 0 || table.column(i).form != Form::Count)
            continue;
        QLineEdit *box = w.edit(b.control);
        if (box && box->text().isEmpty())
            box->setText(QStringLiteral("0"));
    }
}

} // namespace qolva::project_form

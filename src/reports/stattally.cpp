#include "reports/stattally.h"

#include "app/text.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cmath>
#include <vector>

namespace qolva::reports {

void StatTable::clear()
{
    for (auto &row : m_cells)
        row.fill(0.0);
}

namespace {

// One stored row with its values as text (Null reads as empty text, which
// equals no literal).
class Record {
public:
    explicit Record(const QSqlRecord &r) : m_rec(r) {}
    QString text(const char *field) const
    {
        const QVariant v = m_rec.value(QString::fromLatin1(field));
        return v.isNull() ? QString() : v.toString();
    }
    bool is(const char *field, const char *literal) const
    {
        return text(field) == QString::fromUtf8(literal);
    }
    long long count(const char *field) const { return roundedCount(text(field)); }
    double amount(const char *field) const { return numberOrZero(text(field)); }

private:
    QSqlRecord m_rec;
};

std::vector<Record> fetch(db::Connection &conn, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = conn.exec(sql, binds);
    std::vector<Record> rows;
    while (q.next())
        rows.emplace_back(q.record());
    return rows;
}

struct ProjectKey {
    QString name;
    QString unit;
};

std::vector<ProjectKey> selectProjects(db::Connection &conn, const QStringList &types)
{
    QString sql = QStringLiteral("SELECT MC_XMZ, MC_DW FROM JCSJB WHERE MC_XMZ <> '' AND MC_DW <> '' AND (");
    QVariantList binds;
    for (int i = 0; i < types.size(); ++i) {
        sql += i == 0 ? QStringLiteral("CG_LX = ?") : QStringLiteral(" OR CG_LX = ?");
        binds << types.at(i);
    }
    sql += QStringLiteral(") ORDER BY rowid");
    std::vector<ProjectKey> keys;
    QSqlQuery q = conn.exec(sql, binds);
    while (q.next())
        keys.push_back({q.value(0).toString(), q.value(1).toString()});
    return keys;
}

// The first detail record of a project, when it has one.
std::vector<Record> detailOf(db::Connection &conn, const char *table, const ProjectKey &key)
{
    return fetch(conn,
                 QStringLiteral("SELECT * FROM %1 WHERE MC_XMZ = ? COLLATE BINARY AND MC_DW = ? COLLATE BINARY "
                                "ORDER BY rowid LIMIT 1")
                     .arg(QLatin1String(table)),
                 {key.name, key.unit});
}

// The project's rows of a list table (members, intellectual-property items).
std::vector<Record> listOf(db::Connection &conn, const char *table, const Record &detail)
{
    return fetch(conn,
                 QStringLiteral("SELECT * FROM %1 WHERE xiangmumingcheng = ? COLLATE BINARY "
                                "AND shenqingdanweimingcheng = ? COLLATE BINARY ORDER BY xuhao, rowid")
                     .arg(QLatin1String(table)),
                 {detail.text("MC_XMZ"), detail.text("MC_DW")});
}

// Adds 1 to the row of the first literal the field equals.
void countFirst(StatTable &t, int c, const Record &r, const char *field,
                std::initializer_list<std::pair<int, const char *>> rows)
{
    for (const auto &[row, literal] : rows) {
        if (r.is(field, literal)) {
            t.add(row, c, 1);
            return;
        }
    }
}

// Rows 2-9: evaluation method, tested in this order.
void addEvaluation(StatTable &t, int c, const Record &d)
{
    countFirst(t, c, d, "pingjiafangshi",
               {{2, "鉴定"}, {3, "验收"}, {3, "定型"}, {5, "行业准入"}, {9, "标准审查"},
                {7, "发明专利"}, {8, "结题"}, {9, "其他"}});
}

// Rows 25-68: achievement type, topic source and funds.
void addTypeSourceFunds(StatTable &t, int c, const Record &d)
{
    countFirst(t, c, d, "chengguoleixing", {{25, "应用技术"}, {26, "基础理论"}, {27, "软科学"}});

    if (d.is("ketilaiyuan1", "国家科技计划")) {
        t.add(28, c, 1);
        countFirst(t, c, d, "ketilaiyuan2",
                   {{29, "科技重大专项"},
                    {30, "自然科学基金"},
                    {31, "重点基础研究发展计划（973计划）"},
                    {32, "高技术研究发展计划（863计划）"},
                    {33, "科技支撑计划"},
                    {34, "科技基础条件平台建设"},
                    {35, "星火计划"},
                    {36, "火炬计划"},
                    {37, "国家重点新产品计划"},
                    {38, "国家软科学研究计划"},
                    {39, "国际科技合作专项"},
                    {40, "国家重点实验室"},
                    {41, "国家工程技术研究中心"},
                    {42, "科技型中小企业技术创新基金"},
                    {43, "重大科学仪器设备开发专项"},
                    {44, "科技基础性工作专项"},
                    {45, "国家野外科学研究观测台站"},
                    // The programme list spells this one "资金"; older data "基金".
                    {46, "农业科技成果转化基金"},
                    {46, "农业科技成果转化资金"},
                    {47, "科技富民强县专项行动计划"},
                    {48, "科研院所技术开发研究专项资金"},
                    {49, "国际热核聚变实验堆（ITER）计划专项"},
                    {50, "其他"}});
    } else {
        countFirst(t, c, d, "ketilaiyuan1",
                   // Row 55 takes the topic-source list's "民间基金" as well.
                   {{51, "部门计划"}, {52, "地方计划"}, {53, "部门基金"}, {54, "地方基金"}, {55, "民间资金"},
                    {55, "民间基金"}, {56, "国际合作"}, {57, "横向委托"}, {58, "自选"}, {59, "其他"}});
    }

    static const char *const funds[] = {"jingfeitouruzongji", "guojiatouru",    "bumentouru",
                                        "difangtouruheji",    "jijintouru",     "ziyouzijin",
                                        "yinhangdaikuan",     "guowaizijin",    "qitazijin"};
    for (int i = 0; i < 9; ++i)
        t.add(60 + i, c, d.amount(funds[i]));
}

// Rows 69-85: one member's education, age band and title.
void addMember(StatTable &t, int c, const Record &m, int year)
{
    countFirst(t, c, m, "education",
               {{69, "博士研究生"}, {70, "硕士研究生"}, {71, "本科"}, {72, "大专"}, {73, "中专"}, {74, "其他"}});

    const long long age = year - wholeOrZero(m.text("birthdate").left(4));
    int band = 79;
    if (age >= 0 && age <= 35)
        band = 75;
    else if (age >= 36 && age <= 45)
        band = 76;
    else if (age >= 46 && age <= 55)
        band = 77;
    else if (age >= 56 && age <= 65)
        band = 78;
    t.add(band, c, 1);

    countFirst(t, c, m, "jishuzhicheng",
               {{80, "两院院士"}, {80, "中科院院士"}, {80, "工程院院士"}, {81, "正高"}, {82, "副高"},
                {83, "中级"}, {84, "初级"}, {85, "其他"}});
}

void addMembers(StatTable &t, int c, const std::vector<Record> &members, int year)
{
    for (const Record &m : members)
        addMember(t, c, m, year);
}

// Column 1 and the project's nature columns, in that order.
std::vector<int> columnsOf(const Record &d)
{
    std::vector<int> cols{1};
    const NatureColumns n = natureColumns(d.text("danweishuxing1"), d.text("danweishuxing3"));
    for (int i = 0; i < n.count; ++i)
        cols.push_back(n.columns[size_t(i)]);
    return cols;
}

} // namespace

NatureColumns natureColumns(const QString &nature, const QString &subNature)
{
    NatureColumns n;
    if (nature == QStringLiteral("独立科研机构"))
        n.columns[n.count++] = 2;
    else if (nature == QStringLiteral("大专院校"))
        n.columns[n.count++] = 3;
    else if (nature == QStringLiteral("企业")) {
        n.columns[n.count++] = 4;
        if (subNature == QStringLiteral("科研机构转制型企业"))
            n.columns[n.count++] = 5;
    } else if (nature == QStringLiteral("医疗机构"))
        n.columns[n.count++] = 6;
    else if (nature == QStringLiteral("其他"))
        n.columns[n.count++] = 7;
    return n;
}

long long roundedCount(const QString &text)
{
    const double v = numberOrZero(text);
    if (v > 9.0e18 || v < -9.0e18)
        return 0;
    // The default rounding mode takes a half to the even neighbour.
    return static_cast<long long>(std::nearbyint(v));
}

namespace {

// The first detail record of every selected project that has one, in the
// order of the project table.
template <typename Fn>
void forEachDetail(db::Connection &conn, const QStringList &types, const char *detailTable, Fn fn)
{
    for (const ProjectKey &key : selectProjects(conn, types)) {
        const auto detail = detailOf(conn, detailTable, key);
        if (!detail.empty())
            fn(detail.front());
    }
}

// Where a detail record keeps its intellectual-property counts.
struct PropertyFields {
    const char *filed;
    const char *granted;
    const char *kinds[5];   // rows 12-16
};

// Rows 1-17 of the achievement table from the detail record.
void addProjectAndProperty(StatTable &t, int c, const Record &d, const PropertyFields &f)
{
    t.add(1, c, 1);
    addEvaluation(t, c, d);
    t.add(11, c, double(d.count(f.filed) + d.count(f.granted)));
    for (int i = 0; i < 5; ++i)
        t.add(12 + i, c, double(d.count(f.kinds[i])));
}

} // namespace

void TallyBasicTheoryProjects(db::Connection &conn, StatTable &t)
{
    static const PropertyFields fields{"guanjianci1", "guanjianci2",
                                       {"famingzhuanlishu", "suozaishengshi", "tongxundizhi", "guanjianci3",
                                        "danweiyoubian"}};
    const int year = thisYear();
    forEachDetail(conn, {QStringLiteral("基础理论"), QStringLiteral("软科学")}, "zDetailInfo1", [&](const Record &d) {
        const auto members = listOf(conn, "zGroupMember", d);
        for (int c : columnsOf(d)) {
            addProjectAndProperty(t, c, d, fields);
            t.add(17, c, double(d.count(fields.granted)));
            addTypeSourceFunds(t, c, d);
            addMembers(t, c, members, year);
        }
    });
}

void TallyAppliedTechProjects(db::Connection &conn, StatTable &t)
{
    static const PropertyFields fields{"yishoulishu", "yishouquanshu",
                                       {"ruanjianzhuzuoquandengjihao", "suozaishengshi", "tongxundizhi",
                                        "ruanjianzhuzuoquanmingcheng", "danweiyoubian"}};
    static const char *const standards[] = {"danweiwangzhi", "diyiwanchengdanweimingcheng", "lianxirenmail",
                                            "lianxirendianhua", "danweilianxiren"};
    const int year = thisYear();
    forEachDetail(conn, {QStringLiteral("应用技术")}, "zDetailInfo2", [&](const Record &d) {
        const auto items = listOf(conn, "zZhishichanquan", d);
        const auto members = listOf(conn, "zGroupMember", d);
        for (int c : columnsOf(d)) {
            addProjectAndProperty(t, c, d, fields);
            for (const Record &item : items)
                countFirst(t, c, item, "zhuanlileixing",
                           {{12, "发明专利"}, {13, "实用新型专利"}, {14, "外观设计专利"}, {15, "软件著作权登记"},
                            {16, "其他"}});
            t.add(17, c, double(d.count(fields.granted)));
            long long allStandards = 0;
            for (int i = 0; i < 5; ++i) {
                const long long n = d.count(standards[i]);
                allStandards += n;
                t.add(19 + i, c, double(n));
            }
            t.add(18, c, double(allStandards));
            addTypeSourceFunds(t, c, d);
            addMembers(t, c, members, year);
        }
    });
}

void TallyAppliedTechUse(db::Connection &conn, StatTable &t)
{
    forEachDetail(conn, {QStringLiteral("应用技术")}, "zDetailInfo2", [&](const Record &d) {
        for (int c : columnsOf(d)) {
            countFirst(t, c, d, "chengguoshuxing",
                       {{1, "原始性创新"}, {2, "国外引进消化吸收创新"}, {3, "国内技术二次开发"}});
            countFirst(t, c, d, "chengguoshuiping",
                       {{4, "国际领先"}, {5, "国际先进"}, {6, "国内领先"}, {7, "国内先进"}, {8, "国内一般"},
                        {9, "未评价"}});
            countFirst(t, c, d, "chengguosuochujieduan", {{10, "初期阶段"}, {11, "中期阶段"}, {12, "成熟应用阶段"}});
            countFirst(t, c, d, "suoshugaoxinjishulingyu",
                       {{13, "核"}, {14, "航天"}, {15, "航空"}, {16, "船舶"}, {17, "兵器"}, {18, "军用电子技术"},
                        {19, "材料"}, {20, "技术基础"}, {21, "基础前沿技术"}, {22, "先进制造技术"}});
            countFirst(t, c, d, "chengguoyingyonghangye",
                       {{24, "农林牧渔业"},
                        {25, "采矿业"},
                        {26, "制造业"},
                        {27, "电力、燃气及水的生产和供应业"},
                        {28, "建筑业"},
                        {29, "批发和零售业"},
                        {30, "交通运输、仓储和邮政业"},
                        {31, "住宿和餐饮业"},
                        {32, "信息传输、计算机服务和软件业"},
                        {33, "金融业"},
                        {34, "房地产业"},
                        {35, "租赁和商务服务业"},
                        {36, "科学研究、技术服务和地质勘查业"},
                        {37, "水利、环境和公共设施管理业"},
                        {38, "居民服务和其他服务业"},
                        {39, "教育"},
                        {40, "卫生、社会保障和社会福利业"},
                        {41, "文化、体育和娱乐业"},
                        {42, "公共管理和社会组织"},
                        {43, "国际组织"}});

            const std::initializer_list<std::pair<int, const char *>> reasons = {
                {0, "资金问题"}, {1, "技术问题"}, {2, "市场问题"}, {3, "管理问题"}, {4, "政策因素"}};
            int reasonBase = 0;
            if (d.is("yingyongzhuangtai", "产业化应用")) {
                t.add(44, c, 1);
            } else if (d.is("yingyongzhuangtai", "小批量或小范围应用")) {
                t.add(45, c, 1);
            } else if (d.is("yingyongzhuangtai", "试用")) {
                t.add(46, c, 1);
            } else if (d.is("yingyongzhuangtai", "应用后停用")) {
                t.add(47, c, 1);
                reasonBase = 48;
            } else if (d.is("yingyongzhuangtai", "未应用")) {
                t.add(53, c, 1);
                reasonBase = 54;
            }
            if (reasonBase != 0) {
                for (const auto &[offset, literal] : reasons) {
                    if (d.is("weiyingyonghuotingyongyuanyin", literal)) {
                        t.add(reasonBase + offset, c, 1);
                        break;
                    }
                }
            }

            if (!d.text("zhuanhuafangshi1").isEmpty()) {
                t.add(59, c, 1);
                if (d.is("zhuanhuafangshi1", "自我转化"))
                    t.add(60, c, 1);
            }

            static const char *const incomes[] = {
                "zhuanhuaxiaoyizongshouru", "jinglirun",    "shijiaoshuijin",
                "chukouchuanghui",          "jieyuezijin",  "hezuozhuanhuashouru",
                "guquanzhejia",             "jishuzhuanrangyuxukeshouru", "zhishichanquanzhuanrangshouru"};
            for (int i = 0; i < 9; ++i)
                t.add(61 + i, c, double(d.count(incomes[i])));
        }
    });
}

} // namespace qolva::reports

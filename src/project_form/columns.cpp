/*
 * Builds the column lists of the three project database tables. A Table keeps its columns in
 * insert order and, from its constructor, a hash from column name to position; names() filters
 * columns by their form. Each table accessor builds its Table once, on first call, in a
 * function-local static filled by a lambda, and returns the same reference afterwards. Small
 * helpers turn Latin-1 column names and UTF-8 captions into Column values. Both detail tables open
 * with the same key pair and carry the same funding block.
 */
#include "project_form/columns.h"

#include "project_form/vocabularies.h"

namespace qolva::project_form {

// The index maps each name to its position. QHash::insert replaces an existing key, so a repeated
// name keeps its later position: columns A, B, A give indexOf("A") == 2.
Table::Table(QString name, QList<Column> columns) : m_name(std::move(name)), m_columns(std::move(columns))
{
    for (int i = 0; i < m_columns.size(); ++i)
        m_index.insert(m_columns.at(i).name, i);
}

QStringList Table::names(std::initializer_list<Form> excluded) const
{
    QStringList out;
    // Each column is tested against the excluded forms by a linear search. With the default empty
    // list every name comes back in table order. names({Form::FromMain}) on either detail table
    // drops shangjizhuguandanwei and chengguoleixing.
    for (const Column &c : m_columns) {
        if (std::find(excluded.begin(), excluded.end(), c.form) == excluded.end())
            out << c.name;
    }
    return out;
}

bool isNumberForm(Form f)
{
    // Exactly three forms count as numbers; Check, Date, Award and the others do not.
    return f == Form::Amount || f == Form::AmountHidden || f == Form::Count;
}

namespace {
// Names are read as Latin-1 and captions as UTF-8, since only the captions here hold Chinese text.
// The caption defaults to empty and mainSource is left empty.
Column col(const char *name, Form form, const char *caption = "")
{
    return {QString::fromLatin1(name), form, QString::fromUtf8(caption), {}};
}
Column text(const char *name, const char *caption = "") { return col(name, Form::Text, caption); }
Column amount(const char *name, const char *caption) { return col(name, Form::Amount, caption); }
Column count(const char *name, const char *caption) { return col(name, Form::Count, caption); }
// The only helper that fills mainSource, with the main-table column whose value the detail column
// takes on save.
Column fromMain(const char *name, const char *source, const char *caption)
{
    return {QString::fromLatin1(name), Form::FromMain, QString::fromUtf8(caption), QString::fromLatin1(source)};
}

// The key of a detail row, first in both detail tables.
QList<Column> detailKey()
{
    // The same two names, with Form::Key, that the main table carries, at positions 0 and 1 of
    // each detail table.
    return {col("MC_XMZ", Form::Key, "项目名称"), col("MC_DW", Form::Key, "申请登记单位")};
}

// The funding block that both detail pages carry.
QList<Column> funding()
{
    // Twelve Amount columns, appended as one block, so their order is the same in both detail
    // tables.
    return {amount("jingfeitouruzongji", "总计"),  amount("guojiatouru", "国家投入"),
            amount("bumentouru", "部门投入"),      amount("difangtouruheji", "合计"),
            amount("shengjitouru", "省级投入"),    amount("dijitouru", "地级投入"),
            amount("xianjitouru", "县级投入"),     amount("jijintouru", "基金投入"),
            amount("ziyouzijin", "自有资金"),      amount("yinhangdaikuan", "银行贷款"),
            amount("guowaizijin", "国外资金"),     amount("qitazijin", "其他")};
}
} // namespace

const Table &mainTable()
{
    // The static is initialised on the first call only, and C++11 makes that initialisation
    // thread-safe; the lambda never runs again.
    static const Table t(QStringLiteral("JCSJB"), [] {
        QList<Column> c = {
            text("XH_CGDJH", "成果登记号"),
            col("DJ_RQ", Form::YearTag),
            text("JC_DAH", "基层档案号"),
            col("MC_XMZ", Form::Key, "项目名称"),
            col("MC_DW", Form::Key, "申请登记单位"),
            text("DZ_DW", "通讯地址"),
            text("LXR_DW", "联 系 人"),
            text("DH_DW", "联系电话"),
            text("DWS", "主要完成单位"),
            text("RYS", "主要完成人"),
            text("ZG_BM", "主管部门（单位）"),
            text("XM_BMNX", "保密年限"),
            amount("XM_ZTZ", "项目总投资"),
            col("XM_NZZ", Form::AmountHidden, "年新增产值"),
            col("XM_NJY", Form::AmountHidden, "年节约资金"),
            col("XM_ZLS", Form::AmountHidden, "其中新增利税"),
            col("XM_CK", Form::AmountHidden, "出口创汇"),
            text("JS_SM", "项目简介"),
            text("XZ_DW", "单位性质"),
            text("CG_MJ", "成果密级"),
            text("RW_LY", "任务来源"),
            text("CG_LX", "成果类型"),
            text("CG_SP", "成果水平"),
            text("JS_PJ", "技术评价方式"),
            text("YY_QK", "应用情况"),
            text("ZR_FW", "转让范围"),
            text("YY_FW", "应用范围"),
        };
        // The first 11 captions of the vocabulary become CHECK1_0 to CHECK1_10, so the vocabulary
        // must supply at least 11 captions.
        const QStringList check1 = vocab::techFieldCaptions();
        for (int i = 0; i < 11; ++i)
            c << Column{QStringLiteral("CHECK1_%1").arg(i), Form::Check, check1.at(i), {}};
        // Five more tick boxes, CHECK2_0 to CHECK2_4, with fixed captions.
        const char *check2[] = {"资金问题", "技术问题", "市场问题", "政策问题", "其它问题"};
        for (int i = 0; i < 5; ++i)
            c << Column{QStringLiteral("CHECK2_%1").arg(i), Form::Check, QString::fromUtf8(check2[i]), {}};
        // These two close the table, after the 16 check columns, giving 45 columns in all.
        c << col("DJ_RQXX", Form::Date, "登记日期") << col("BZHU2", Form::Award, "奖  项");
        return c;
    }());
    return t;
}

const Table &basicDetailTable()
{
    static const Table t(QStringLiteral("zDetailInfo1"), [] {
        // Here 22 columns come before funding(), so the funding block takes positions 22 to 33.
        // The whole table has 60 columns, and famingzhuanlishu is last at position 59. A name's
        // form belongs to its table: guanjianci1 is a Count here but Text in the applied table.
        QList<Column> c = detailKey();
        c << count("guanjianci1", "已受理专利数") << count("guanjianci2", "已授权专利数")
          << count("guanjianci3", "软件著作权数") << text("chengguotixianxingshi1", "成果体现形式")
          << text("chengguotixianxingshi2") << text("chengguoshuiping", "成果水平")
          << text("yanjiuxingshi1", "研究形式") << text("yanjiuxingshi2", "请写明具体研究形式")
          << text("xuekefenlei1", "专业分类") << text("xuekefenlei2") << text("zhongtufenlei1", "中图分类")
          << text("zhongtufenlei2", "成果转让联系人") << text("zhanlvexinxingchanye", "战略性新兴产业")
          << text("shehuijingjimubiao", "社会经济目标") << text("chengguoyingyonghangye", "成果应用行业")
          << text("ketilaiyuan1", "课题来源") << text("ketilaiyuan2") << text("ketilaiyuan3")
          << text("ketilixiangmingcheng", "课题立项名称") << text("ketilixiangbianhao", "立项编号");
        c << funding();
        c << text("pingjiafangshi", "评价方式") << text("pingjiadanwei", "评价单位")
          << col("pingjiariqi", Form::Date, "评价日期") << text("pingjiabaogaobianhao", "评价报告编号")
          << text("diyiwanchengdanweimingcheng", "第一完成单位名称") << text("zuzhijigoudaima", "组织机构代码")
          << count("tongxundizhi", "外观设计数") << count("danweiyoubian", "其他")
          << text("danweiwangzhi", "网址") << text("danweichuanzhen", "传真") << text("danweilianxiren", "联系人")
          << text("lianxirendianhua", "联系电话") << text("lianxirenmail") << text("danweishuxing1")
          << text("danweishuxing2") << text("danweishuxing3") << text("danweishuxing4")
          << count("suozaishengshi", "实用新型数")
          << fromMain("shangjizhuguandanwei", "ZG_BM", "主管部门（单位）")
          << text("chengguozhuanrangyixiangyufanwei", "转让意向与范围") << text("zhuanranglianxiren")
          << text("zhuanrangdianhua", "转让联系电话") << text("zhuanrangmail", "邮箱")
          << text("suoshugaoxinjishulingyu", "所属高新技术类别")
          << fromMain("chengguoleixing", "CG_LX", "成果类型") << count("famingzhuanlishu", "发明专利数");
        return c;
    }());
    return t;
}

const Table &appliedDetailTable()
{
    static const Table t(QStringLiteral("zDetailInfo2"), [] {
        // Here 24 columns come before funding(), so the block takes positions 24 to 35, and the
        // table ends at 80 columns. Several names share their spelling with basic-table columns
        // but differ in form, such as diyiwanchengdanweimingcheng, which is Text there and a Count
        // here.
        QList<Column> c = detailKey();
        c << text("guanjianci1") << text("guanjianci2") << text("guanjianci3")
          << text("chengguotixianxingshi1", "成果体现形式") << text("chengguotixianxingshi2")
          << text("chengguotixianxingshi3") << text("chengguoshuxing", "成果属性")
          << text("chengguosuochujieduan", "成果所处阶段") << text("chengguoshuiping", "成果水平")
          << text("yanjiuxingshi1", "研究形式") << text("yanjiuxingshi2") << text("xuekefenlei1", "专业分类")
          << text("xuekefenlei2") << text("zhongtufenlei1") << text("zhongtufenlei2", "成果转让联系人")
          << text("zhanlvexinxingchanye") << text("chengguoyingyonghangye") << text("ketilaiyuan1", "课题来源")
          << text("ketilaiyuan2") << text("ketilaiyuan3") << text("ketilixiangmingcheng", "课题立项名称")
          << text("ketilixiangbianhao", "立项编号");
        c << funding();
        c << text("pingjiafangshi", "评价方式") << text("pingjiadanwei", "评价单位")
          << col("pingjiariqi", Form::Date, "评价日期") << text("pingjiabaogaobianhao", "评价报告编号")
          << amount("yishoulishu", "已受理专利数") << amount("yishouquanshu", "已授权专利数")
          << text("yingyongzhuangtai", "应用状态") << text("zhuanhuafangshi1", "转化方式")
          << text("zhuanhuafangshi2") << amount("zhuanhuaxiaoyizongshouru", "总收入")
          << amount("jinglirun", "纯利润") << amount("shijiaoshuijin", "实交税金")
          << amount("chukouchuanghui", "出口创汇") << amount("jieyuezijin", "节约资金")
          << amount("hezuozhuanhuashouru", "合作转化效益（万元）")
          << amount("guquanzhejia", "其中：技术入股股权折价")
          << amount("jishuzhuanrangyuxukeshouru", "技术转让与许可收入")
          << amount("zhishichanquanzhuanrangshouru", "其中：知识产权技术转让收入")
          << amount("yizhuanranggeshu", "已转让单位数（个）")
          << text("weiyingyonghuotingyongyuanyin", "未应用或停用原因") << text("weiyingyonghuotingyongyuanyin2")
          << text("zhuanrangyixiangyufanwei", "转让意向与范围") << count("diyiwanchengdanweimingcheng", "国家标准")
          << text("zuzhijigoudaima") << count("tongxundizhi", "外观设计专利数") << count("danweiyoubian", "其他")
          << count("danweiwangzhi", "国际标准") << text("danweichuanzhen") << count("danweilianxiren", "企业标准")
          << count("lianxirendianhua", "地方标准") << count("lianxirenmail", "行业标准") << text("danweishuxing1")
          << text("danweishuxing2") << text("danweishuxing3") << text("danweishuxing4")
          << count("suozaishengshi", "实用新型专利数")
          << fromMain("shangjizhuguandanwei", "ZG_BM", "主管部门（单位）") << text("zhuanranglianxiren")
          << text("zhuanrangdianhua", "转让联系电话") << text("zhuanrangmail")
          << count("ruanjianzhuzuoquandengjihao", "发明专利数") << count("ruanjianzhuzuoquanmingcheng", "软件著作权数")
          << text("suoshugaoxinjishulingyu", "所属高新技术类别") << fromMain("chengguoleixing", "CG_LX", "成果类型");
        return c;
    }());
    return t;
}

} // namespace qolva::project_form

#include "project_form/vocabularies.h"

namespace qolva::project_form::vocab {

namespace {
QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}
} // namespace

QStringList achievementLevels()
{
    return list({"国际领先", "国际先进", "国内领先", "国内先进", "国内一般", "未评价"});
}

QStringList subjects()
{
    return list({"核技术", "航天", "航空", "船舶", "兵器", "军用电子", "材料", "技术基础", "基础前沿技术",
                 "先进制造技术"});
}

QStringList subjectFields(const QString &subject)
{
    static const QList<QStringList> fields = {
        list({"核动力技术", "核燃料循环技术", "核基础研究与应用技术", "核安全防护与后处理技术"}),
        list({"航天总体技术", "航天自动控制技术", "发动机技术", "航天机电技术"}),
        list({"飞机总体技术", "飞机发动机技术", "航空电子飞控技术", "飞机机载机电技术", "航空武器火控技术"}),
        list({"舰船总体技术", "舰船动力及保障系统技术", "舰船武器装备", "舰船光电应用技术", "水声及水声对抗技术"}),
        list({"坦克、装甲车辆、车辆及其发动机技术", "火炮、轻武器技术", "光电、火指控及测试技术", "弹药系统技术",
              "引信、火工品、火炸药技术"}),
        list({"雷达、测控技术", "通信、导航及计算机技术", "电子器件技术", "电子元件技术", "网络安全"}),
        list({"金属材料技术", "高分子与复合材料技术", "电子功能材料与无机非金属技术"}),
        list({"军用标准", "国防计量", "科技情报", "软科学", "质量与可靠性"}),
        list({"电子与信息", "材料与化学", "能源与动力", "机械与制造", "交叉与其他"}),
        list({"加工制造", "成形制造"}),
    };
    const int i = subjects().indexOf(subject);
    return i < 0 ? QStringList() : fields.at(i);
}

QStringList theoryForms() { return list({"论文", "著作", "其他"}); }

QStringList appliedForms() { return list({"新技术", "新工艺", "新产品", "新材料", "新装备", "其他应用技术"}); }

QStringList researchForms() { return list({"独立研究", "合作研究", "其他"}); }

QStringList partnerForms() { return list({"与企业合作", "与院校合作", "与研究院所合作"}); }

QStringList emergingIndustries() { return list({"新一代信息技术", "高端装备制造", "新能源", "新材料", "无"}); }

QStringList applicationIndustries()
{
    return list({"采矿业", "制造业", "电力、热力、燃气及水的生产和供应业", "信息传输、软件和信息技术服务业",
                 "科学研究和技术服务"});
}

QStringList topicSources()
{
    return list({"国家科技计划", "部门计划", "地方计划", "部门基金", "地方基金", "民间基金", "国际合作", "横向委托",
                 "自选", "其他"});
}

QStringList evaluationMethods() { return list({"鉴定", "验收", "定型", "发明专利", "标准审查", "其他"}); }

QStringList unitAttributes() { return list({"独立科研机构", "大专院校", "医疗机构", "企业", "其他"}); }

QStringList enterpriseTypes()
{
    return list({"国有企业", "集体企业", "股份合作企业", "联营企业", "有限责任公司", "股份有限公司", "私营企业",
                 "个体经营", "港、澳、台商投资企业", "外商投资企业", "其他企业"});
}

QStringList conversionOrigins() { return list({"科研机构转制型企业", "非科研机构转制型企业"}); }

QStringList transferScopes() { return list({"可国（境）内外转让", "仅限国（境）外转让", "仅限国内转让", "不转让"}); }

QStringList stages() { return list({"初期阶段", "中期阶段", "成熟应用阶段"}); }

QStringList achievementAttributes() { return list({"原始性创新", "国外引进消化吸收创新", "国内技术二次开发"}); }

QStringList applicationStates() { return list({"产业化应用", "小批量或小范围应用", "试用", "应用后停用", "未应用"}); }

QStringList conversionModes() { return list({"自我转化", "合作转化", "技术转让与许可", "未转化"}); }

QStringList nonUseReasons() { return list({"资金问题", "技术问题", "市场问题", "管理问题", "政策因素"}); }

QStringList highTechFields()
{
    return list({"电子信息", "生物医药与医疗器械", "航空航天", "新材料", "高技术服务业", "新能源", "资源与环境",
                 "核应用技术", "无"});
}

QStringList techFieldCaptions()
{
    return list({"电子信息", "先进制造", "航天航空", "其他", "生物 医疗和医疗器械", "新材料", "新能源与高效节能",
                 "环境保护", "地球 空间 海洋", "核应用技术", "农业"});
}

QStringList awards() { return list({"进步奖", "发明奖"}); }

QStringList programmes()
{
    return list({"科技重大专项", "自然科学基金", "重点基础研究发展计划（973计划）", "高技术研究发展计划（863计划）",
                 "科技支撑计划", "科技基础条件平台建设", "星火计划", "火炬计划", "国家重点新产品计划",
                 "国家软科学研究计划", "国际科技合作专项", "国家重点实验室", "国家工程技术研究中心",
                 "科技基础性工作专项", "国家野外科学研究观测台站", "农业科技成果转化资金", "科技富民强县专项行动计划",
                 "科研院所技术开发研究专项资金", "国际热核聚变实验堆（ITER）计划专项", "其他"});
}

QStringList nonUseReasonDetails(int position)
{
    static const QList<QStringList> details = {
        list({"拨款未到位", "贷款困难", "无资金渠道", "协议终止", "其他"}),
        list({"技术过时", "成熟度不够", "成套性差", "引进技术冲击", "其他"}),
        list({"进口产品冲击", "新产品替代", "与市场要求不吻合", "市场信息不灵", "其他"}),
        list({"管理不好", "经营不善", "其他"}),
        list({"产业政策调整", "技术政策调整", "金融信贷政策", "进出口政策", "其他"}),
    };
    return position >= 0 && position < details.size() ? details.at(position) : QStringList();
}

} // namespace qolva::project_form::vocab

#pragma once
// The fixed choice-list vocabularies of the project windows' detail pages,
// shared by the entry and the edit window.

#include <QList>
#include <QString>
#include <QStringList>

namespace qolva::project_form::vocab {

QStringList achievementLevels();      // 成果水平
QStringList subjects();               // 专业分类, first level
QStringList subjectFields(const QString &subject); // second level; empty for an unknown subject
QStringList theoryForms();            // 成果体现形式, basic theory / soft science
QStringList appliedForms();           // 成果体现形式, applied technology
QStringList researchForms();          // 研究形式
QStringList partnerForms();           // cooperation partner
QStringList emergingIndustries();     // 战略性新兴产业
QStringList applicationIndustries();  // 成果应用行业
QStringList topicSources();           // 课题来源, first level
QStringList evaluationMethods();      // 评价方式
QStringList unitAttributes();         // unit attribute, first level
QStringList enterpriseTypes();        // unit attribute, second level for "企业"
QStringList conversionOrigins();      // unit attribute, third level for "企业"
QStringList transferScopes();         // 转让意向与范围
QStringList stages();                 // 成果所处阶段
QStringList achievementAttributes();  // 成果属性
QStringList applicationStates();      // 应用状态
QStringList conversionModes();        // 转化方式, first level
QStringList nonUseReasons();          // 未应用或停用原因, first level
QStringList highTechFields();         // 所属高新技术类别
// Captions of the technical-field boxes Check1(0) .. Check1(10), in index
// order: what the windows show, the stored marks mean and the forms print.
QStringList techFieldCaptions();
QStringList awards();                 // 奖项
QStringList programmes();             // national programmes under "国家科技计划"
// Detail items of the reason for non-application at position 0..4 of
// nonUseReasons(); empty for any other position.
QStringList nonUseReasonDetails(int position);

} // namespace qolva::project_form::vocab

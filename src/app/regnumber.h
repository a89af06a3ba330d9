#pragma once
// The form of a registration number (成果登记号): four digits, the industry
// identifier of a competent department (three capitals) and at least three
// more digits.

#include <QString>

namespace qolva {

inline const QString kRegNumberRuleText = QStringLiteral("成果登记号不符合编码规则！");
inline const QString kRegNumberIndustryText = QStringLiteral("成果登记号中的行业代码有误！");

// True when the number is empty or well formed with an identifier that a
// competent department of the current-year database carries. Otherwise shows
// one message and answers false. The caller trims the number first.
bool CheckRegistrationNumber(const QString &number);

} // namespace qolva

#pragma once
// The input steps the boxes of the project windows are built from: key
// filters, the length limit, the number check, the focus notes, and the two
// number conversions of the totals and derived counts.

#include "platform/ui/messagebox.h"

#include <QString>

class QLineEdit;

namespace qolva::project_form {

inline const QString kNoDirectEntryText = QStringLiteral("不支持直接录入，请从基本情况2界面录入。");
inline const QString kNoDirectEntryTitle = QStringLiteral("信息提示!");
inline const QString kNotNumberText = QStringLiteral("输入的不是合法的数字");
inline const QString kNumberTooLongText = QStringLiteral("最多输入9位整数，2位小数");
inline const QString kPhoneKeysText = QStringLiteral("联系电话只允许输入数字或者“-”！");

// When the box's text without blanks at its ends is longer than n: the
// length message, then the box holds the first n characters of that text.
void LimitTextLen(QLineEdit *box, int n);
// Runs the box's own length rule (the limit given to limitTyping) on a text
// the program has just derived into it; nothing when it has none.
void applyLengthRule(QLineEdit *box);
// The box's length rule on typed and pasted text (never on text set by the
// program, such as a loaded project).
void limitTyping(QLineEdit *box, int n);

// A non-empty text that is not a number is reported; a text longer than 12
// characters is reported and the focus goes back to the box. A read-only
// box is not checked: its text is a derived total (see TooLongNumber).
void CheckNumberText(QLineEdit *box);
// True when the text is a number longer than the amount format allows.
bool TooLongNumber(const QString &text);

// Key steps on a key code (0 drops the key).
void FilterNumberKey(int &code);
void FilterDigitDashKey(int &code);
void RejectIllegalKey(int &code, const QString &title = QStringLiteral("非法字符"));
// editWindow: Enter is refused too and a forbidden key's message is titled
// "非法字符" rather than "信息提示".
void FilterPhoneKey(int &code, bool editWindow);
// True when the key code is on the forbidden list of the main window.
bool isIllegalKey(int code);

// Empties the box when its text is exactly zeroText.
void ClearZeroOnFocus(QLineEdit *box, const QString &zeroText = QStringLiteral("0"));
// The note of a box that takes no typing. An empty title means the program's
// own title.
void WarnNoDirectEntry(const QString &title = kNoDirectEntryTitle, ui::Icon icon = ui::Icon::Critical);

// The number at the start of a text (blanks, tabs and line feeds skipped);
// 0 when there is none.
double LeadingNumber(const QString &text);
// Plain decimal text, rounded to 15 significant digits.
QString NumberToText(double v);

} // namespace qolva::project_form

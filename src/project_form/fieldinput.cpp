/*
 * Implements the input steps that the project windows attach to their boxes. Key filters take a
 * key code by reference and set it to 0 to drop the key, showing a message where a refusal needs
 * one. The length rule is stored as a dynamic property on the box, so applyLengthRule can rerun it
 * after the program sets text. LeadingNumber and NumberToText parse the numbers in box text and
 * format the sums written back into boxes.
 */
#include "project_form/fieldinput.h"

#include "app/globals.h"
#include "app/inputcheck.h"
#include "app/mainwindowlink.h"
#include "app/text.h"
#include "platform/ui/keyrules.h"
#include "project_form/writers.h"

#include <QLineEdit>

#include <cmath>

namespace qolva::project_form {

namespace {
// The dynamic property under which limitTyping records a box's limit; applyLengthRule reads it
// back.
const char *kLimitProperty = "qolvaLengthLimit";
}

void LimitTextLen(QLineEdit *box, int n)
{
    // Length is measured after trimming, and the trimmed text is what gets cut: with n = 3,
    // "abcdef" shows the message and becomes "abc". A text that fits is left untouched, blanks
    // included.
    const QString t = trimBlanks(box->text());
    if (t.size() <= n)
        return;
    ui::info(QStringLiteral("最大输入") + QString::number(n) + QStringLiteral("个字符 "));
    box->setText(t.left(n));
}

void applyLengthRule(QLineEdit *box)
{
    const QVariant n = box->property(kLimitProperty);
    // An invalid QVariant means limitTyping was never called on this box, so derived text there is
    // never cut.
    if (n.isValid())
        LimitTextLen(box, n.toInt());
}

void limitTyping(QLineEdit *box, int n)
{
    box->setProperty(kLimitProperty, n);
    ui::onUserEdit(box, [box, n] { LimitTextLen(box, n); });
}

void CheckNumberText(QLineEdit *box)
{
    const QString t = box->text();
    // Empty text passes without a message, so clearing a box never brings up the number note.
    if (t.isEmpty())
        return;
    if (!readsAsNumber(t)) {
        ui::info(kNotNumberText);
        return;
    }
    // A box the user cannot edit holds totals the program derived; an
    // over-long total is reported at the box the user typed in, and the
    // focus is never held in a box that cannot be shortened.
    if (box->isReadOnly())
        return;
    // Reached only for a number. "1234567890123" (13 characters) is reported and takes the focus
    // back; "123456789.12" (12 characters) passes.
    if (TooLongNumber(t)) {
        ui::info(kNumberTooLongText);
        box->setFocus(Qt::OtherFocusReason);
    }
}

// Every character counts, sign and point included, so "-12345678.99" is exactly 12 and passes.
bool TooLongNumber(const QString &text) { return text.size() > 12 && readsAsNumber(text); }

void FilterNumberKey(int &code)
{
    // Codes 8 and 13 are backspace and carriage return and always pass; any other key that is
    // neither a digit nor the point becomes 0.
    if (!((code >= '0' && code <= '9') || code == '.' || code == 8 || code == 13))
        code = 0;
}

void FilterDigitDashKey(int &code)
{
    if (!((code >= '0' && code <= '9') || code == '-' || code == 8 || code == 13))
        code = 0;
}

bool isIllegalKey(int code)
{
    // The code is turned into its text and looked up in gIllCha; -1 from findChar means the key is
    // not on the list.
    return gIllCha.findChar(ui::keyCodeText(code)) != -1;
}

void RejectIllegalKey(int &code, const QString &title)
{
    if (isIllegalKey(code)) {
        ui::warn(kIllegalCharText, title);
        code = 0;
    }
}

void FilterPhoneKey(int &code, bool editWindow)
{
    // Enter passes only outside the edit window. A refused key shows the phone message and
    // returns, so the illegal-character check sees only keys that passed.
    const bool allowed = (code >= '0' && code <= '9') || code == '-' || code == 8 || (code == 13 && !editWindow);
    if (!allowed) {
        ui::warn(kPhoneKeysText);
        code = 0;
        return;
    }
    RejectIllegalKey(code, editWindow ? kIllegalCharTitle : ui::kInfoTitle);
}

void ClearZeroOnFocus(QLineEdit *box, const QString &zeroText)
{
    if (box->text() == zeroText)
        box->clear();
}

void WarnNoDirectEntry(const QString &title, ui::Icon icon)
{
    ui::msgBox(kNoDirectEntryText, title.isEmpty() ? gAppTitle : title, icon);
}

double LeadingNumber(const QString &text)
{
    // Every space, tab, CR and LF is removed, including those inside the text, so "1 2" reads as
    // 12.
    QString s;
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s += c;
    }
    int i = 0;
    const int n = int(s.size());
    auto digitAt = [&](int k) { return k < n && s.at(k) >= QLatin1Char('0') && s.at(k) <= QLatin1Char('9'); };
    // "&H" or "&O", in either case, starts a hex or octal number that is read digit by digit until
    // a character that is not a digit of that base. "&H1F" gives 31 and "&O17" gives 15; any other
    // letter after "&" gives 0, and no sign is read on this path.
    if (n >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar kind = s.at(1).toUpper();
        const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        if (base == 0)
            return 0;
        double v = 0;
        for (i = 2; i < n; ++i) {
            const int d = QString(s.at(i)).toInt(nullptr, base);
            bool ok = false;
            QString(s.at(i)).toInt(&ok, base);
            if (!ok)
                break;
            v = v * base + d;
        }
        return v;
    }
    QString num;
    // Otherwise an optional sign, then digits with at most one point; a second point or any other
    // character ends the number.
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        num += s.at(i++);
    bool digits = false, point = false;
    while (i < n) {
        if (digitAt(i)) {
            digits = true;
            num += s.at(i++);
        } else if (s.at(i) == QLatin1Char('.') && !point) {
            point = true;
            num += s.at(i++);
        } else {
            break;
        }
    }
    // Text with no digit, such as "-." or "abc", gives 0.
    if (!digits)
        return 0;
    // An exponent marker (e, E, d or D) is kept only when digits follow it: "1.5e3" gives 1500,
    // but "2e" and "2e+" give 2.
    if (i < n && QStringLiteral("eEdD").contains(s.at(i))) {
        int j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exp += s.at(j++);
        if (digitAt(j)) {
            while (digitAt(j))
                exp += s.at(j++);
            num += exp;
        }
    }
    // A trailing point is dropped, so "7." converts as "7".
    if (num.endsWith(QLatin1Char('.')))
        num.chop(1);
    return num.toDouble();
}

QString NumberToText(double v)
{
    // Zero and NaN both give "0", and -0.0 compares equal to 0, so "-0" never appears. Other
    // values are printed with 15 significant digits: 0.1 + 0.2 gives "0.3".
    if (v == 0 || std::isnan(v))
        return QStringLiteral("0");
    return QString::number(v, 'g', 15);
}

} // namespace qolva::project_form

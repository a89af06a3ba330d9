#pragma once
// Text rules shared by the whole program.

#include <QString>

namespace qolva {

// Removes blanks (U+0020 only) at both ends, as the registration form expects.
QString trimBlanks(const QString &s);

// An amount or count box as stored: "0" when the box is empty or blank.
QString TextOrZero(const QString &s);

// True when a text reads as a decimal number (blanks around it allowed).
bool readsAsNumber(const QString &text);

// Reads a stored number leniently: blank or non-numeric text counts as 0.
double numberOrZero(const QString &s);
long long wholeOrZero(const QString &s);

// LIKE patterns built from a value: the value's "%", "_" and "\\" match
// only themselves. Use with kLikeEscape after the pattern's placeholder.
inline const QString kLikeEscape = QStringLiteral(" ESCAPE '\\'");
QString likeEscaped(const QString &value);
// The pattern of "contains value".
QString likeContains(const QString &value);

} // namespace qolva

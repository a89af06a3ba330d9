#pragma once
// "Today" and "this year" for the whole program; tests fix them.

#include <QDate>
#include <QString>

namespace qolva {

QDate today();
int thisYear();
void setFixedToday(const QDate &date);   // an invalid date restores the real clock

// A date as the program stores and shows it: "yyyy.MM.dd".
QString dateText(const QDate &date);
// Reads "yyyy.MM.dd" (also accepts "yyyy-MM-dd" and "yyyy/M/d"); invalid when unreadable.
QDate parseDateText(const QString &text);

} // namespace qolva

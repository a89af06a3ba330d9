#pragma once
// Registration numbers issued per competent department: the department's
// check and next serial, marking the highlighted projects and the issue run.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace qolva::admin {

// Numbering state, kept for the life of the program.
inline QString gRegYear;      // the registration year, upper case
inline QString gIndustryCode; // Code_Comment of the chosen department
inline QString gRegSerial;    // the next serial, at least three digits
inline QString gRegNoPrefix;  // gRegYear followed by gIndustryCode

// A serial written with at least three digits: 7 gives "007", 1000 "1000".
QString serialText(qint64 n);

// The serial that follows a stored tail read as a number ("012" gives "013",
// "1E2" gives "101", "9.5" gives "011").
QString serialAfter(const QString &tail);

// The year proposed at the year prompt: this year, in January the previous one.
QString defaultRegYear(const QDate &today);

// The departments offered by the chooser, in code order.
QStringList departmentChoices(const QString &dbPath);

// Confirms department d: sets gSelName and the department's list query, checks
// its industry identifier and stored numbers, and leaves in gRegSerial the
// highest stored serial and in gIndustryCode the identifier. Shows the refusal
// and answers false when numbering cannot start.
bool confirmDepartment(const QString &dbPath, const QString &d);

// True when the department has a project without a number.
bool hasUnnumbered(const QString &dbPath, const QString &d);

// Clears every mark of JCSJB; writes nothing when there is none.
void clearMarks(const QString &dbPath);

// Which projects an issue run numbers.
enum class IssueScope {
    Marked,    // the chosen projects, marked and cleared in the run's transaction
    Department // every unnumbered project of the department, by applying unit
};

// Reads a start serial typed by the user: a whole number of zero or more.
bool parseSerial(const QString &text, qint64 *value);

// Gives each project of the scope a number gRegNoPrefix + serial from start
// on, stepping over every number already stored in the database. All numbers
// are written in one transaction; on failure nothing is written and DbError
// is thrown. Answers the numbers issued, in order; gRegSerial then holds the
// next serial. With IssueScope::Marked the projects are the JCSJB rows
// chosen (by row id): the run marks exactly them, every other mark
// cleared, numbers the marked rows and clears the marks again, all in its
// one transaction, so no mark outlives the run, whatever its end.
QStringList issueNumbers(const QString &dbPath, IssueScope scope, const QString &department, qint64 start,
                         const QList<qint64> &chosen = {});

} // namespace qolva::admin

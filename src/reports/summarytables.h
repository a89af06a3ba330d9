#pragma once
// The project summary tables ("登记项目汇总表") and the department statistics
// table ("登记项目情况统计"), filled from the current database and shown in
// the word processor's preview. Their working files outlive the job with the
// last table in them.

#include <QString>

#include <functional>

class QWidget;

namespace qolva::reports {

// False, with the message shown, when the word processor holds the report
// document open or a preview still shows it, so that it is not written under
// the user's eyes.
bool reportDocumentIsFree(const QString &out);

QString projectSummaryDocumentPath();      // templete/tempqolva/0.docx
QString departmentStatisticsDocumentPath(); // templete/tempqolva/3.docx

// Each returns at once; `done` runs when the command is over: when the
// table's preview has ended, or when no table was shown.

// Every project of the current database on DJ_XMHZBbs.dotx; the window is
// disabled while the preview shows.
void PrintProjectSummary(QWidget *window, std::function<void()> done = {});
// The projects of one competent department (every project when department
// is empty) on DJ_XMHZBsl.dotx; the chooser's OK button is disabled while
// the preview shows.
void PrintDepartmentSummary(const QString &department, QWidget *okButton, std::function<void()> done = {});
// The number of projects per competent department with a total row.
void PrintDepartmentStatistics(QWidget *window, std::function<void()> done = {});

} // namespace qolva::reports

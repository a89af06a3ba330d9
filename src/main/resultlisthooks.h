#pragma once
// Jobs that the query result lists start but that live elsewhere: the
// summary table of the listed projects and the custom report.

class QWidget;

namespace qolva {

// The summary table of every project of the list's query (gListSql on the
// current database). listWindow is the result list that asked for it;
// earlierYears tells which of the two lists it is.
void showResultSummaryTable(bool earlierYears, QWidget *listWindow);

// The custom report over gReportWhere / gReportBinds on the current database.
void showCustomReport(QWidget *listWindow);

} // namespace qolva

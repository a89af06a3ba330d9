#pragma once
// The summary table of a query result list: every project of the list's
// query, one row each, in a document made from DJ_XMHZB2.dotx and shown for
// preview while the list waits.

#include <QString>

class QWidget;

namespace qolva {

// The working document of the summary table (templete/tempqolva/0.docx).
QString resultSummaryDocumentPath();

// The summary table of every project of the list's query (gListSql on the
// current database). listWindow is the result list that asked for it;
// earlierYears tells which of the two lists it is.
void showResultSummaryTable(bool earlierYears, QWidget *listWindow);

} // namespace qolva

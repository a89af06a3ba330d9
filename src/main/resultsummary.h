#pragma once
// The summary table of a query result list: every project of the list's
// query, one row each, in a document made from DJ_XMHZB2.dotx and shown for
// preview while the list waits.

#include <QString>

namespace qolva {

// The working document of the summary table (templete/tempqolva/0.docx).
QString resultSummaryDocumentPath();
// The custom report's output document (Templete/djbb_print.docx), which the
// current-year list's summary table deletes before it runs.
QString customReportDocumentPath();
// Deletes the custom report's output document; false (with the message
// shown) when it is open in the word processor or cannot be deleted. Sets
// gDeleteResult to 1 when it deleted the file.
bool deleteCustomReportDocument();

} // namespace qolva

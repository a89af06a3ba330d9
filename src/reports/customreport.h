#pragma once
// The custom report: the rows of the last query, in the main-record columns
// the user chose from a fixed catalogue, written into table 1 of the report
// template, one row per record under a heading row of captions.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace qolva::reports {

struct ReportField {
    QString caption; // as listed in the window
    QString column;  // column of JCSJB
};

// The 23 fields the user chooses from, in the order they are listed.
const QList<ReportField> &reportFieldCatalog();

// The column of a caption (blanks at both ends and letter case
// disregarded), or an empty text when the catalogue has no such caption.
QString GetFieldName(const QString &caption);

// The report's column list of the last report, the columns joined by ",".
inline QString gReportFields;

// The chosen fields, in report order, that the catalogue knows.
QList<ReportField> chosenFields(const QStringList &captions);

// Every row of "select <columns> from JCSJB" + where (empty, or " where " and
// a condition with '?' placeholders) with the values bound, in the stored
// order; each value as its text, Null as an empty text. Throws db::DbError.
std::vector<QStringList> readReportRows(const QString &dbPath, const QList<ReportField> &fields,
                                        const QString &where, const QVariantList &binds);

// Writes the report document at outPath from the template: cell (1,1)
// emptied, rows 2 and 3 split into a serial column and one column per field,
// the captions in row 2 and record r in row r + 2. Throws doc::DocError.
void writeReportDocument(const QString &templatePath, const QString &outPath, const QList<ReportField> &fields,
                         const std::vector<QStringList> &rows);

// The report template (Templete/bbSAMPLE.docx).
QString customReportTemplatePath();
// The report document (Templete/djbb_print.docx), which the current-year
// list's summary table also deletes before it runs.
QString customReportDocumentPath();
// Where leaving the window keeps the last report: a fixed file in the home folder.
QString customReportCopyPath();

// Copies the report over the target (the kept copy) through a temporary file
// beside it and a rename, so a failed or interrupted copy leaves the old
// target whole; the temporary file has a fixed name, and the target is
// recorded while it is written (exchange::TargetInWriting), so that the
// start after a kill removes it. False, with the reason in *error, when the
// copy failed; nothing is left of it then.
bool keepReportCopy(const QString &report, const QString &target, QString *error);

} // namespace qolva::reports

#pragma once
// The project summary ("项目简介"): a word-processor document kept whole, as
// the bytes of its file, in the project's XMJJ row (JS_SM). It is edited in
// one working copy, templete/tempqolva/sample.docx, that the word processor
// shows; the blank summary is the template templete/tempqolva/sample.dotx.
//
// The editing procedures (EditNewSummary, EditStoredSummary, SaveSummary,
// CloseSummaryOnUnload, DiscardSummaryOnUnload) are declared with the other
// services of the project windows in services.h. They keep one summary
// session: it starts when the summary button makes or reopens the working
// copy and ends when the summary is stored or discarded, which deletes the
// working copy and clears gSummaryEdited. A document the word processor
// still shows after its session ended is never taken for another project's
// summary.
//
// Names and units are passed as typed: the procedures trim blanks themselves.
// A summary is found by name and unit; in the history database, where one
// project can occur in several years, by name, unit and year tag (gEditYear).

#include <QByteArray>
#include <QString>

class QWidget;

namespace qolva::doc {
class Document;
}

namespace qolva::project_form {

QString summaryTemplatePath();     // templete/tempqolva/sample.dotx
QString summaryWorkingCopyPath();  // templete/tempqolva/sample.docx
QString summaryPrintCopyPath();    // templete/tempqolva/sample_prn.docx
// templete/tempqolva/sample_prn<k>.docx: the award export's copy of the k-th
// project's summary (k from 0, no padding).
QString summaryExportCopyPath(int k);

// For the start: removes the temporary files that a run killed while it wrote
// one of the working copies above left in their folder, in the spelling
// db::replaceFile gives them (".<copy's name>.tmp"); nothing else.
void removeInterruptedCopies();

// The bytes of a summary document on disk. Throws db::DbError, with a text fit
// to show, when the file cannot be read or is empty.
QByteArray readSummaryDocument(const QString &path);

// The blank summary as a document's bytes (made from the template, so typed
// as a document, not a template). Throws doc::DocError when the template
// cannot be read.
QByteArray blankSummaryDocument();
QByteArray blankSummaryDocument(const QString &templatePath);

// Stores the document at path as the project's summary: reads the file first,
// then replaces the project's row in one transaction (DJ_RQ the trimmed
// gEditYear). Returns true once stored. Throws db::DbError when the file is
// unreadable or empty, or the database fails; the stored summary is then
// unchanged.
bool StoreSummaryFile(const QString &name, const QString &unit, const QString &path);

// Writes the project's stored summary into the file at path, replacing the
// file as a whole (it ends with the stored document; one stored with a
// template's type is typed as a document). False, with the
// file untouched, when the project has no stored summary (no row or an
// empty document). Throws db::DbError on a database or file failure; the file
// is then untouched.
bool LoadSummaryFile(const QString &name, const QString &unit, const QString &path);

// Whether the project has a summary row in the current database.
bool hasStoredSummary(const QString &name, const QString &unit);

// Printing the registration form with the stored summary. Prepares the print
// working copy sample_prn.docx: the summary working copy when it holds this
// project's summary (printed from the window whose summary button made it,
// or, with no window given, while that window holds the project stored under
// name and unit), else the project's stored summary (the blank summary
// without one). Refuses with the system's message while the summary is open
// in the word processor: sets gSummaryBusy and returns false. Refuses with
// heldByOtherText, touching nothing, while another person holds the print
// copy open: returns false with gSummaryBusy cleared. Other failures are
// reported and the preparation goes on with what it has.
bool PrepareSummaryForPrint(const QString &name, const QString &unit, const QWidget *printing = nullptr);
// Puts the prepared summary into cell (2,1) of table 2 of the form (its
// content replaced) and removes the summary's heading line "二、项目简介".
// Throws doc::DocError when the form has no such cell or the prepared file
// cannot be read.
void InsertSummaryIntoForm(doc::Document &form);

} // namespace qolva::project_form

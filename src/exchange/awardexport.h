#pragma once
// Export of the highlighted projects into the project databases of the two
// award-application programs under the program folder: VESKAR (progress
// award, NonceData/) and NOLDRI (invention award, PEXU/NonceData/). Each
// project gets its row, its persons, its units and their relations in the
// database of its award, and a summary document "<number>_02.doc" in that
// program's xm_doc folder.
//
// The rows of every project, and SB_BJ in the current-year database, are
// written in one transaction over the current-year database with both award
// databases attached; the documents are made under temporary names and take
// their names just before the commit, and go again when it fails, so a
// committed row always has its document. A failure leaves both award
// databases, the documents and SB_BJ as they were; only the registration
// numbers typed at the prompt stay stored. No DC_BJ mark is left afterwards:
// the rows' commit takes the marks with it, any other end clears them before
// it is told, a failure just after (what another program's lock keeps then
// goes at the next start). The export tells one outcome.
// What an export that did not end left of its documents (the temporary
// ones, and those put in place whose rows did not come) goes when the
// program next starts.

#include "project_form/record.h"

#include <QList>
#include <QString>

#include <functional>

namespace qolva::exchange {

// Receives the progress texts (the main window's Label5); "" clears it.
using ProgressText = std::function<void(const QString &)>;

struct AwardExportResult {
    bool committed = false; // rows and documents are in place
    bool failed = false;    // its failure was told
    // After its failure another program held the current-year database:
    // the marks go once it is free, and the main list is filled then.
    bool marksLeft = false;
    int veskar = 0;         // projects written to VESKAR's database
    int noldri = 0;         // projects written to NOLDRI's database
    qint64 documentsMs = 0; // time spent making the summary documents
    qint64 rowsMs = 0;      // time spent writing the rows, commit included
};

// The menu command over the highlighted projects. Shows "没有选中项目，请您选择"
// and answers false when none is highlighted (nothing else happens); answers
// true once the export ran, whatever its outcome, so the caller refills the
// project list; but false when its marks are left to go once the file is
// free, which fills the list itself.
bool awardExportCommand(const QList<project_form::ProjectKey> &highlighted, const ProgressText &progress);

// The export itself, every question and message through the seams.
AwardExportResult exportToAwardDatabases(const QList<project_form::ProjectKey> &highlighted,
                                         const ProgressText &progress);

// Removes what an export which did not end left in the award programs'
// xm_doc folders: the temporary documents (".qolva-award-<k>.tmp", as the
// export names them), and the documents it put in place before its commit
// whose rows are not in the award database. A folder that is not there is
// left so. Called at start and when an export starts.
void removeLeftoverAwardDocuments();

// Whether a registration number can name the project's document: not
// empty, not "." or "..", no "/" or "\", no control character, and a name
// "<number>_02.doc" that a file system accepts.
bool usableAsDocumentName(const QString &number);

// The summary template as the sibling program keeps it:
// NonceData/template/项目简介.dot, else 项目简介.dotx (any letter case).
// Empty when neither exists.
QString awardSummaryTemplatePath();

} // namespace qolva::exchange

#pragma once
// State shared by the windows. Texts start empty, flags false, numbers 0.

#include <QDate>
#include <QString>
#include <QVariantList>

#include "app/inputcheck.h"

namespace qolva {

// The query of a project list: always over JCSJB, its condition written with
// '?' placeholders and the values bound, never spliced.
struct ProjectListQuery {
    QString where;         // condition without the word WHERE; empty for all rows
    QVariantList binds;    // values for the placeholders of where, in order
    QString orderBy;       // column list from constants; empty for stored order

    static ProjectListQuery all() { return {}; }
    bool operator==(const ProjectListQuery &) const = default;
};

// Database of the current step: a file path. The current-year database from
// start-up; the history database while a window working on it is open.
inline QString gConnString;
inline QString gAppTitle;
inline ProjectListQuery gListSql;
inline ProjectListQuery gLastSql;
inline QString gTypeFilter;
inline int gDeleteMode = 0;
inline int gListCount = 0;
inline QString gSelName;
inline QString gSelUnit;
inline int gSelIndex = 0;
// The year tag DJ_RQ of the chosen row; the earlier-years view loads that year.
inline QString gSelYear;
inline QString gEditMode;
inline QString gEditYear;
inline QDate gRegDate;
inline bool gSummaryEdited = false;
inline bool gSkipWordNotice = false;
inline QString gDocPath;
inline QString gPrintDocPath;
// The last preparation of the summary for printing was refused: the summary
// is open in the word processor.
inline bool gSummaryBusy = false;
// The condition part of the last query run in the query window, and its values.
inline QString gReportWhere;
inline QVariantList gReportBinds;
inline int gDeleteResult = 0;
inline QString gFileName;

// Answers of the three list dialogs: the fields of one row; empty when cancelled.
inline QStringList gUnitRow;
inline QStringList gPersonRow;
inline QStringList gIprRow;

// The two input-check services, loaded by the main window's load; they are
// emptied when the main window goes.
inline IllChar gIllCha;
inline CodeLimit gCodeLimit;

} // namespace qolva

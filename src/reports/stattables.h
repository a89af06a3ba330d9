#pragma once
// The tally tables written into the two achievement statistics documents.

#include <QString>

namespace qolva::doc {
class Document;
}

namespace qolva::reports {

class StatTable;

// A tally value as the documents show it: whole values in plain digits,
// others with at most 15 significant digits.
QString statCellText(double value);

// Writes columns 1-7 of the achievement table into the documents' three
// tables (rows 1-23, 25-59, 60-68 and 69-85). Throws doc::DocError when a
// table or cell is missing.
void writeAchievementTables(doc::Document &d, const StatTable &t);
// Writes columns 1-7 of the applied-achievement table (rows 1-23, 24-43, 44-69).
void writeAppliedTables(doc::Document &d, const StatTable &t);

} // namespace qolva::reports

#pragma once
// Commands of the main window for the national statistics.

#include <QString>

class QLabel;
class QWidget;

namespace qolva::reports {

// Tallies the projects and writes the two achievement statistics documents,
// showing the status text on the label while it runs; opens both in the word
// processor and returns without waiting. Documents of an earlier run that
// are still open are not rewritten.
void nationalTablesCommand(QLabel *status);

// Shows the blank national statistics form with this year filled in; the
// window stays disabled while the preview is open.
void blankNationalTablesCommand(QLabel *status, QWidget *window);

// Writes both national statistics forms into a dBase data file that the user
// chooses.
void nationalDataFileCommand(QWidget *parent);

} // namespace qolva::reports

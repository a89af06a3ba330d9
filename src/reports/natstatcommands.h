#pragma once
// Commands of the main window for the national statistics.

#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace qolva::reports {

// Tallies the projects and writes the two achievement statistics documents,
// showing the status text on the label while it runs; opens both in the word
// processor and returns without waiting. Documents of an earlier run that
// are still open are not rewritten.
void nationalTablesCommand(QLabel *status);

// Shows the blank national statistics form with this year filled in; the
// window stays disabled while the preview is open. Returns at once; `done`
// runs when the preview has ended, or when nothing was shown.
void blankNationalTablesCommand(QLabel *status, QWidget *window, std::function<void()> done = {});

// Writes both national statistics forms into a dBase data file that the user
// chooses.
void nationalDataFileCommand(QWidget *parent);

} // namespace qolva::reports

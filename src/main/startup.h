#pragma once
#include <QStringList>

class QApplication;

namespace qolva {

// Chooses the program folder: --home DIR, else $QOLVA_HOME, else the default.
QString programFolderFromArgs(const QStringList &args);

// The refusal of a program folder that cannot be written.
QString programFolderNotWritableText(const QString &folder);

// The application's name, locale, the standard dialogs' translations and the
// font, set before any window.
void setUpApplication(QApplication &app);

// What the start settles, by the process holding the program folder,
// before anything reads the folder: what killed runs left beside the files
// they were writing, the program's own and others. Every step can run again,
// and each record of a job goes only once what it names is settled, so that
// a start killed on the way is finished by the next.
void settleWhatKilledRunsLeft();

// Start-up: program folder, second-copy refusal, shared state, main window.
// Returns the process exit code once the program ends.
int Main(QApplication &app);
// The same on the given program folder.
int Main(QApplication &app, const QString &programFolder);

} // namespace qolva

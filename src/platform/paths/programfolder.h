#pragma once
// The program folder: one writable folder holding the program's relative
// layout (qolvadata/, templete/, temp/, key.dat). Every path the program
// names goes through resolve(), which accepts the names as the program
// writes them (backslashes, any letter case).

#include <QString>
#include <QStringList>

namespace qolva::paths {

// $XDG_DATA_HOME/qolva (usually ~/.local/share/qolva).
QString defaultRoot();

// Sets the program folder (made absolute; created when missing).
void setRoot(const QString &folder);
QString root();

// The installed blank files (databases and templates) laid out as in a
// program folder, and the sibling programs' blank files (for tests).
QString blankDir();
QString siblingBlankDir();

// Absolute path of a file or folder named relative to the program folder.
// Each component is matched without regard to case; an exact match wins.
// Components that do not exist keep the spelling given.
QString resolve(const QString &relative);
// The same, under another base folder.
QString resolveUnder(const QString &base, const QString &relative);

struct PopulateReport {
    bool newFolder = false;           // the folder received the blank files
    QStringList restored;             // templates put back on a later start
    QStringList missingDatabases;     // databases that are not there (never replaced)
};

// Gives a new program folder (no qolvadata/ yet) the installed blank files;
// on later starts restores missing templates silently and reports missing
// databases, replacing none. The initial password file key.dat is given to a
// new folder only.
PopulateReport populate();

} // namespace qolva::paths

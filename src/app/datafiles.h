#pragma once
// The program's database files, by role, under the program folder.

#include <QString>
#include <QStringList>

namespace qolva {

QString currentYearDbPath();   // qolvadata/QOLVA1.mdb
QString historyDbPath();       // qolvadata/lssj.mdb
QString stagingDbPath();       // qolvadata/temp1.mdb
QString blankExchangeDbPath(); // qolvadata/temp.mdb
QString blankCurrentDbPath();  // qolvadata/bak.mdb

// The sibling award programs' files (they may be absent).
QString siblingCodeDbPath(bool noldri = false);    // [PEXU/]NonceData/CODEdata.mdb
QString siblingProjectDbPath(bool noldri = false); // [PEXU/]NonceData/plomvexdb.mdb

// Every database file above: the program's own and its siblings'.
QStringList ownDatabasePaths();

// The one rule for every file the user chooses as an output: true when the
// path names one of the program's own files: anything in the data folder
// (qolvadata/), in the sibling programs' folders (NonceData/,
// PEXU/NonceData/), under templete/, or key.dat, or the database the program
// is working on. Symbolic links and ".." are resolved and letter case is
// ignored, as the program's own lookups ignore it.
bool isProgramOwnFile(const QString &path);
// The refusal shown for such a target.
QString ownFileRefusalText(const QString &path);

// The connection string of the current step (a database file path).
QString GetConnString();
// The staging database.
QString GetTempConnString();

} // namespace qolva

#pragma once
// The program's database files, by role, under the program folder.

#include <QString>

namespace qolva {

QString currentYearDbPath();   // qolvadata/QOLVA1.mdb
QString historyDbPath();       // qolvadata/lssj.mdb
QString stagingDbPath();       // qolvadata/temp1.mdb
QString blankExchangeDbPath(); // qolvadata/temp.mdb
QString blankCurrentDbPath();  // qolvadata/bak.mdb

// The sibling award programs' files (they may be absent).
QString siblingCodeDbPath(bool noldri = false);    // [PEXU/]NonceData/CODEdata.mdb
QString siblingProjectDbPath(bool noldri = false); // [PEXU/]NonceData/plomvexdb.mdb

// True when path names one of the program's own database files or lies in
// their folder (a target the user picks must never be one of them).
bool isProgramDataFile(const QString &path);

// The connection string of the current step (a database file path).
QString GetConnString();
// The staging database.
QString GetTempConnString();

} // namespace qolva

#pragma once
// What lies beside a database file and may belong to it: a rollback journal
// left by a write that never finished, or a write-ahead log. SQLite keeps no
// mark of the file in either, so it would replay a journal or log of any
// database with the same page size into whatever file it finds beside it.
// These are the facts the open of one of the program's own files decides on
// before SQLite reads anything.

#include <QString>

namespace qolva::db {

class Connection;

// Bytes 18 and 19 of the file's header say write-ahead log.
bool headerSaysWriteAheadLog(const QString &path);

// Another process holds a lock on the file or on its write-ahead log's
// index: it has the file open in write-ahead-log mode, or is writing it.
bool heldByAnotherProgram(const QString &path);

// The file may not be changed: no write permission for anybody, or the
// system refuses writes to it.
bool isReadOnlyFile(const QString &path);

// The refusal for a file that another program holds.
QString heldText(const QString &path);

// Whether a journal or write-ahead log lies beside the file.
bool hasCompanion(const QString &path);

// Runs the installed check of the program's own files on a connection to a
// copy, as if it were the file `asFile` (its tables and columns; the caller
// ran the integrity check). Throws DbError when the copy fails it.
void checkCopyAsOwnFile(Connection &copy, const QString &asFile);

} // namespace qolva::db

#pragma once
// The mark DC_BJ of the running bulk job (export, numbering): set on the
// projects a job works on and cleared when it ends.

#include <QString>
#include <QStringList>

namespace qolva {
namespace db {
class Connection;
}

// True when a row of one of the tables of the connection's main file
// carries the mark.
bool anyMarked(db::Connection &c, const QStringList &tables);

// Clears the mark in the tables of the connection's main file, all at once
// in one transaction of its own. With no mark to clear nothing is written:
// no transaction, no journal, the file's header as it was. Throws DbError.
// Not inside a transaction.
void clearMarksAtOnce(db::Connection &c, const QStringList &tables);

} // namespace qolva

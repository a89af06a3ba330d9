#pragma once
// A change over several database files made in one transaction: every file
// is checked on a connection of its own first (it must be a database and hold
// the tables and columns the change needs), then one connection opens the
// first file and attaches the others before the transaction begins, so the
// commit is atomic across all of them.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

#include "platform/db/database.h"

namespace qolva::admin {

using TableNeeds = QList<QPair<QString, QStringList>>;

// One file of the set under its alias (a fixed name, never user text).
struct SetFile {
    QString path;
    QString alias;
};

// Checks a file on its own connection; throws db::DbError naming it when it
// is missing, no database of this program (an Access file: the layer's
// message) or lacks a table or column.
void requireTables(const QString &path, const TableNeeds &needs, db::OpenFlags flags = db::OpenFlags::Own);

class CodeFileSet {
public:
    CodeFileSet();
    ~CodeFileSet();

    // The four files that carry the code tables. The staging file is left out
    // silently when it is missing or unusable (it holds no code tables a job
    // reads); the others must pass the check.
    void addCodeTableFiles(const TableNeeds &needs);
    // A further file that must pass the check (a sibling program's file, or
    // a file from outside that is only read); use says whether the change
    // writes it.
    enum class Use { Read, Written };
    void addFile(const QString &path, const QString &alias, const TableNeeds &needs, Use use,
                 db::OpenFlags flags = db::OpenFlags::Outside);

    // The code-table files taken, current year first.
    const QList<SetFile> &codeTableFiles() const { return m_own; }

    // Opens the first file, attaches the others and begins the transaction.
    void begin();
    // Runs a statement; %1 in sql stands for the file's alias. A failure
    // throws db::DbError naming the file.
    QSqlQuery exec(const SetFile &file, const QString &sql, const QVariantList &binds = {});
    db::Connection &connection() { return *m_conn; }
    // Commits; a failure throws db::DbError and nothing is changed anywhere.
    void commit();

private:
    QList<SetFile> m_own;
    QList<SetFile> m_all;
    QStringList m_written; // the aliases of the files the change writes
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Transaction> m_tx;
};

} // namespace qolva::admin

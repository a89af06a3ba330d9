#pragma once
// Reading many rows: a statement stepped straight through SQLite, forward
// only, each value read once from the current row and nothing cached beside
// it. For reads that walk whole tables (lists, tallies, summary tables);
// single values and writes keep to Connection::exec.

#include "platform/db/database.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariantList>

struct sqlite3_stmt;

namespace qolva::db {

class RowStream {
public:
    // Prepares and binds the statement on the connection; throws DbError.
    // Values bind as Connection::exec binds them.
    RowStream(Connection &conn, const QString &sql, const QVariantList &binds = {});
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    // Steps to the next row; false after the last. Throws DbError.
    bool next();
    // Values of the current row, columns from 0.
    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    // Text or integer: a value whose utf8() is its text.
    bool isTextual(int column) const;
    // The value as text (Null reads as empty text).
    QString text(int column) const;
    qint64 integer(int column) const;
    // The value's UTF-8 bytes, valid until the next step (empty for Null).
    QByteArrayView utf8(int column) const;

    // Runs the statement again from its first row with new values.
    void rebind(const QVariantList &binds);

private:
    friend class TextRows; // reads the current row's values in place
    void bind(const QVariantList &binds);
    // The failure of the statement's last step, told as the connection tells it.
    DbError failure() const;
    Connection &m_conn;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
};

// Many reads as one: while it lives, the connection holds one read
// transaction (when none is open yet), so that each statement neither takes
// the file lock again nor re-reads the file's pages, and every read sees the
// same state of the file.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Connection &conn);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Connection &m_conn;
    bool m_began = false;
};

// Texts that repeat down a column (years, types, departments) read as one
// shared string instead of a new copy per row.
class SharedTexts {
public:
    QString text(const RowStream &row, int column);

private:
    QHash<QByteArray, QString> m_seen;
};

} // namespace qolva::db

/*
 * Runs one SQLite statement directly on the connection's handle. The constructor prepares and
 * binds it, next() steps it row by row, and the column readers read the current row in place.
 * Every failure becomes a DbError that the connection builds from SQLite's extended error code.
 * ReadSnapshot wraps a series of such reads in one deferred transaction. SharedTexts sits beside a
 * RowStream and hands back one QString for texts that repeat in a column.
 */
#include "platform/db/rowstream.h"

#include <QLocale>
#include <QSqlDriver>

#include <sqlite3.h>

namespace qolva::db {

DbError RowStream::failure() const { return m_conn.failureOf(sqlite3_extended_errcode(m_conn.sqliteHandle())); }

RowStream::RowStream(Connection &conn, const QString &sql, const QVariantList &binds) : m_conn(conn), m_sql(sql)
{
    sqlite3 *db = conn.sqliteHandle();
    const QByteArray utf8 = sql.toUtf8();
    // A statement with nothing to run, such as empty or comment-only SQL, prepares with SQLITE_OK
    // but a null handle, so it is treated as a failure too.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK || !m_stmt) {
        // The error is read before finalizing, while it is still the connection's latest error.
        const DbError e = failure();
        sqlite3_finalize(m_stmt);
        throw e;
    }
    // The constructor throws, so the destructor will not run; a failed bind has to finalize the
    // statement here.
    try {
        bind(binds);
    } catch (...) {
        sqlite3_finalize(m_stmt);
        throw;
    }
}

RowStream::~RowStream() { sqlite3_finalize(m_stmt); }

void RowStream::bind(const QVariantList &binds)
{
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds.at(i);
        // SQLite numbers parameters from 1, so list entry 0 binds to ?1.
        const int at = i + 1;
        int rc = SQLITE_OK;
        // A null text or byte array binds as Null, as the Qt driver binds it.
        const bool null = v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().isNull()) ||
                          (v.metaType().id() == QMetaType::QByteArray && v.toByteArray().isNull());
        if (null) {
            rc = sqlite3_bind_null(m_stmt, at);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b dies at
                // the end of this case.
                rc = sqlite3_bind_blob64(m_stmt, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(m_stmt, at, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, at, v.toDouble());
                break;
            // Any other type, such as a date, binds as the UTF-8 of QVariant::toString().
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(m_stmt, at, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw failure();
    }
}

void RowStream::rebind(const QVariantList &binds)
{
    // The reset rewinds the statement to its first row. Clearing sets every parameter to Null, so
    // a position the new list does not reach does not keep its old value.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    bind(binds);
}

bool RowStream::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw failure();
}

int RowStream::columnCount() const { return sqlite3_column_count(m_stmt); }

QString RowStream::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }

bool RowStream::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

bool RowStream::isTextual(int column) const
{
    const int t = sqlite3_column_type(m_stmt, column);
    // An integer's SQLite text is its decimal digits, the same as text() returns. A real is left
    // out because text() formats it differently from SQLite's own conversion.
    return t == SQLITE_TEXT || t == SQLITE_INTEGER;
}

QString RowStream::text(int column) const
{
    if (sqlite3_column_type(m_stmt, column) == SQLITE_FLOAT) // as QVariant gives a stored real
        return QString::number(sqlite3_column_double(m_stmt, column), 'g', QLocale::FloatingPointShortest);
    // For Null, sqlite3_column_text gives a null pointer, which becomes a null QString. It is
    // called before sqlite3_column_bytes so that the byte count is the length of the UTF-8 form.
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, column)) : QString();
}

qint64 RowStream::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

QByteArrayView RowStream::utf8(int column) const
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return t ? QByteArrayView(t, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

ReadSnapshot::ReadSnapshot(Connection &conn) : m_conn(conn)
{
    // The snapshot begins a transaction only when none is open; otherwise it reads inside the
    // caller's transaction and leaves it alone.
    if (sqlite3_get_autocommit(conn.sqliteHandle()) != 0)
        m_began = conn.tryExec(QStringLiteral("BEGIN DEFERRED"));
}

ReadSnapshot::~ReadSnapshot()
{
    // It commits only a transaction it began itself, and only if that transaction is still open.
    if (m_began && sqlite3_get_autocommit(m_conn.sqliteHandle()) == 0)
        m_conn.tryExec(QStringLiteral("COMMIT"));
}

QString SharedTexts::text(const RowStream &row, int column)
{
    // Null and real values skip the cache and come straight from text().
    if (!row.isTextual(column))
        return row.text(column);
    const QByteArrayView v = row.utf8(column);
    // fromRawData wraps the row's bytes without copying them, just for this lookup.
    const auto found = m_seen.constFind(QByteArray::fromRawData(v.data(), v.size()));
    if (found != m_seen.constEnd())
        return *found;
    const QString t = row.text(column);
    // A column of many different texts gains nothing: only the first few are kept.
    if (m_seen.size() < 256)
        m_seen.insert(v.toByteArray(), t);
    return t;
}

} // namespace qolva::db

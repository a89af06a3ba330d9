/*
 * Builds the set of database files that one change touches and runs the change as a single
 * transaction across them. Each file is checked on its own short-lived connection as it is added.
 * begin() then opens the first file added, attaches the rest under their aliases, and starts a
 * transaction that writes the aliases marked as written. exec() and commit() rethrow database
 * errors with a message naming the file or files. The add calls must come before begin(), and the
 * code-table files are added first so that the current-year file is the one opened.
 */
#include "admin/codefileset.h"

#include <QDir>

#include "app/datafiles.h"

namespace qolva::admin {

namespace {

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// Tables are checked in order: each must exist and hold every listed column, with names compared
// ignoring letter case. The first gap found throws a message naming the file and the missing table
// or column.
void checkNeeds(db::Connection &c, const QString &path, const TableNeeds &needs)
{
    for (const auto &[table, cols] : needs) {
        bool has = false;
        QStringList have;
        try {
            has = c.tableExists(table);
            if (has)
                have = c.columns(table);
        } catch (const db::DbError &e) {
            // A file another program holds is not told as a wrong one.
            if (e.held())
                throw;
            // Any other error while reading the table list is reported as a file that is not this
            // program's database or is damaged.
            throw db::DbError(QStringLiteral("文件“%1”不是本程序的数据库文件或已损坏。").arg(shown(path)));
        }
        if (!has)
            throw db::DbError(QStringLiteral("文件“%1”中缺少数据表 %2。").arg(shown(path), table));
        for (const QString &col : cols)
            if (!have.contains(col, Qt::CaseInsensitive))
                throw db::DbError(QStringLiteral("文件“%1”的数据表 %2 中缺少字段 %3。").arg(shown(path), table, col));
    }
}

} // namespace

// The connection exists only for the check, so no file is left open beside the set's own
// connection.
void requireTables(const QString &path, const TableNeeds &needs, db::OpenFlags flags)
{
    db::Connection c(path, flags);
    checkNeeds(c, path, needs);
}

CodeFileSet::CodeFileSet() = default;
CodeFileSet::~CodeFileSet() = default;

void CodeFileSet::addCodeTableFiles(const TableNeeds &needs)
{
    const QList<SetFile> files{{currentYearDbPath(), QStringLiteral("main")},
                               {historyDbPath(), QStringLiteral("hist")},
                               {stagingDbPath(), QStringLiteral("stag")},
                               {blankCurrentDbPath(), QStringLiteral("blnk")}};
    for (const SetFile &f : files) {
        if (f.alias == QLatin1String("stag")) {
            // Passed over whenever it is not a sound database with the tables.
            try {
                // Any database error here drops the staging file, including one for a file another
                // program holds.
                if (db::fileKind(f.path) != db::FileKind::Sqlite)
                    continue;
                db::Connection c(f.path, db::OpenFlags::Outside);
                c.validateTables(needs);
            } catch (const db::DbError &) {
                continue;
            }
        } else {
            requireTables(f.path, needs);
        }
        // Every file that passes goes into m_own, m_all and m_written alike, so every code-table
        // file taken is also written by the change.
        m_own << f;
        m_all << f;
        m_written << f.alias;
    }
}

void CodeFileSet::addFile(const QString &path, const QString &alias, const TableNeeds &needs, Use use,
                          db::OpenFlags flags)
{
    requireTables(path, needs, flags);
    m_all << SetFile{path, alias};
    if (use == Use::Written)
        m_written << alias;
}

void CodeFileSet::begin()
{
    // The first file added is the one the connection opens, so it is never attached.
    const SetFile &first = m_all.first();
    m_conn = std::make_unique<db::Connection>(first.path);
    // Set before any attachment, so it is in force for every schema of the connection.
    m_conn->tryExec(QStringLiteral("PRAGMA trusted_schema=OFF"));
    // Every file of the connection keeps a rollback journal (the layer sees
    // to it), so the commit is atomic across them.
    for (const SetFile &f : m_all) {
        // Compared by address, not by path, so a second entry with the same path is still
        // attached.
        if (&f == &first)
            continue;
        try {
            m_conn->attach(f.path, f.alias);
        } catch (const db::DbError &e) {
            throw e.retold(QStringLiteral("无法打开数据库文件“%1”：%2").arg(shown(f.path), e.message()));
        }
    }
    // The transaction writes only the aliases in m_written. Files added with Use::Read are
    // attached but not written.
    m_tx = std::make_unique<db::Transaction>(*m_conn, m_written);
}

QSqlQuery CodeFileSet::exec(const SetFile &file, const QString &sql, const QVariantList &binds)
{
    try {
        // The alias fills the lowest-numbered placeholder. For example, "DELETE FROM %1.T" with
        // alias "hist" runs as "DELETE FROM hist.T".
        return m_conn->exec(sql.arg(file.alias), binds);
    } catch (const db::DbError &e) {
        throw e.retold(QStringLiteral("写入数据库文件“%1”时出错，所有文件均未作改动。\n%2").arg(shown(file.path), e.message()));
    }
}

void CodeFileSet::commit()
{
    try {
        m_tx->commit();
    } catch (const db::DbError &e) {
        // The commit spans every file, so the message names all of them, joined between closing
        // and opening quotes.
        QStringList names;
        for (const SetFile &f : m_all)
            names << shown(f.path);
        throw e.retold(QStringLiteral("保存对数据库文件“%1”的修改时出错，所有文件均未作改动。\n%2")
                           .arg(names.join(QStringLiteral("”、“")), e.message()));
    }
}

} // namespace qolva::admin

/*
 * Runs the history database's yearly jobs, each on its own db::Connection over whole files, with
 * no widgets. Archiving and loading attach a second file as kOther and do their deletes, stamps
 * and copies inside one db::Transaction, with each statement wrapped by step so that a DbError
 * names the step that failed. The staging checks open outside files with OpenFlags::Outside and
 * validate an expected table layout. They turn any DbError into a plain no, except the Access
 * refusal, which is thrown before their try. Backup, restore and initialisation work on whole
 * files through the database layer's copy and replace helpers.
 */
#include "exchange/historydb.h"

#include "app/schema.h"
#include "platform/db/database.h"

#include <QDir>
#include <QSqlQuery>

namespace qolva::exchange {

namespace {

// Alias of the second attached file. archiveYear and loadYear qualify its tables with it and
// detach it once their transaction block has closed.
const QString kOther = QStringLiteral("other");

using TableList = QList<QPair<QString, QStringList>>;

// Every column of the seven project tables (and, when asked, the code tables).
TableList fullLayout(bool withCodeTables)
{
    TableList out;
    for (const QString &t : schema::projectTables())
        out.append({t, schema::columnsOf(t)});
    // Both callers pass true: the restore check and the blank-file check each need a whole
    // database.
    if (withCodeTables) {
        for (const QString &t : schema::codeTables())
            out.append({t, schema::columnsOf(t)});
    }
    return out;
}

// Runs one step of a job; a failure names the step.
template <typename F> void step(const QString &what, F &&f)
{
    // The callable runs at once. Only DbError is retold, with the step's text prefixed to the
    // original message; any other exception passes through unchanged.
    try {
        f();
    } catch (const db::DbError &e) {
        throw e.retold(QStringLiteral("%1失败：%2").arg(what, e.message()));
    }
}

// The columns of a project table that the attached file also holds, in their
// defined order: a file written before a column was added still loads.
QString sharedColumns(db::Connection &conn, const QString &table, const QString &alias)
{
    // Matching ignores case, but the names written into SQL come from the schema list. A column
    // missing from an older file is left out, and the INSERT then gives it its default.
    const QStringList have = conn.columns(table, alias);
    QStringList out;
    for (const QString &c : schema::columnsOf(table)) {
        if (have.contains(c, Qt::CaseInsensitive))
            out << c;
    }
    return out.join(QLatin1Char(','));
}

} // namespace

bool hasProjects(const QString &dbPath)
{
    db::Connection conn(dbPath);
    // The query yields a row only when JCSJB has one, so whether the scalar is valid is the
    // answer.
    return conn.scalar(QStringLiteral("SELECT 1 FROM JCSJB LIMIT 1")).isValid();
}

int yearCount(const QString &dbPath, const QString &year)
{
    db::Connection conn(dbPath);
    return conn.scalar(QStringLiteral("SELECT count(*) FROM JCSJB WHERE DJ_RQ = ?"), {year}).toInt();
}

QStringList historyYears(const QString &dbPath)
{
    db::Connection conn(dbPath);
    QSqlQuery q = conn.exec(QStringLiteral("SELECT DJ_RQ FROM JCSJB WHERE DJ_RQ IS NOT NULL GROUP BY DJ_RQ"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void archiveYear(const QString &currentDb, const QString &historyDb, const QString &year, bool replace)
{
    const QString history = QDir::toNativeSeparators(historyDb);
    db::Connection conn(currentDb);
    // Attached before the transaction begins, because SQLite refuses ATTACH inside one. A failure
    // is retold with the history path in native separators.
    step(QStringLiteral("打开历年数据库“%1”").arg(history), [&] { conn.attach(historyDb, kOther); });
    {
        // Both schemas are in the transaction, so the stamps in the current-year file and the rows
        // appended to the history file commit or roll back together.
        db::Transaction tx(conn, {QStringLiteral("main"), kOther});
        const QStringList &tables = schema::projectTables();
        // With replace, the year's old history rows are deleted first, so the append below does
        // not leave two copies of that year side by side.
        if (replace) {
            for (const QString &t : tables)
                step(QStringLiteral("删除历年数据库数据表 %1 中%2年的数据").arg(t, year), [&] {
                    conn.exec(QStringLiteral("DELETE FROM %1.%2 WHERE DJ_RQ = ?").arg(kOther, t), {year});
                });
        }
        // This UPDATE has no WHERE, so every current-year row gets the year and the rows copied
        // below carry it in DJ_RQ. A rollback undoes the stamps too.
        for (const QString &t : tables)
            step(QStringLiteral("写入数据表 %1 的年度").arg(t),
                 [&] { conn.exec(QStringLiteral("UPDATE main.%1 SET DJ_RQ = ?").arg(t), {year}); });
        for (const QString &t : tables) {
            // The same full column list is named on both sides of the INSERT, so each value lands
            // in its namesake whatever the physical column order of either table.
            const QString cols = schema::columnsOf(t).join(QLatin1Char(','));
            step(QStringLiteral("归档数据表 %1 到历年数据库").arg(t), [&] {
                conn.exec(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %3 FROM main.%2").arg(kOther, t, cols));
            });
        }
        // The commit is a step too, so its failure is retold like the others. An exception before
        // this line leaves the block without a commit.
        step(QStringLiteral("提交归档"), [&] { tx.commit(); });
    }
    // The detach comes after the transaction block, because SQLite will not detach a database that
    // an open transaction is using.
    conn.detach(kOther);
}

void refuseAccessFile(const QString &path)
{
    // The layer refuses an Access file with its own message naming the file.
    if (db::isJetFile(path))
        db::Connection probe(path, db::OpenFlags::Outside | db::OpenFlags::ReadOnly);
}

std::optional<QStringList> stagedYears(const QString &stagingDb)
{
    // Called outside the try, so an Access file still reaches the caller as a DbError instead of
    // becoming nothing.
    refuseAccessFile(stagingDb);
    try {
        db::Connection conn(stagingDb, db::OpenFlags::Outside);
        // For each project table, only its two key columns and DJ_RQ are asked for.
        TableList layout;
        for (const QString &t : schema::projectTables()) {
            const auto [name, unit] = schema::keyColumns(t);
            layout.append({t, {name, unit, QStringLiteral("DJ_RQ")}});
        }
        conn.validateTables(layout);
        QSqlQuery q = conn.exec(QStringLiteral("SELECT DJ_RQ FROM JCSJB GROUP BY DJ_RQ"));
        QStringList years;
        while (q.next()) {
            // A single Null year rejects the whole file: loadYear picks rows with DJ_RQ = ?, and a
            // Null never matches that.
            if (q.value(0).isNull())
                return std::nullopt;
            years << q.value(0).toString();
        }
        // An empty JCSJB gives no groups, so it has no years to offer.
        if (years.isEmpty())
            return std::nullopt;
        return years;
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}

void loadYear(const QString &stagingDb, const QString &historyDb, const QString &year, bool replace)
{
    db::Connection conn(historyDb);
    // The attached file comes from outside, so trusted_schema is turned off: its triggers and
    // views may then use only SQL functions that are marked harmless.
    conn.tryExec(QStringLiteral("PRAGMA trusted_schema=OFF"));
    step(QStringLiteral("打开文件“%1”").arg(QDir::toNativeSeparators(stagingDb)),
         [&] { conn.attach(stagingDb, kOther); });
    {
        // Only main is named here, unlike archiveYear, because the staged file is read and never
        // written.
        db::Transaction tx(conn, {QStringLiteral("main")});
        const QStringList &tables = schema::projectTables();
        if (replace) {
            for (const QString &t : tables)
                step(QStringLiteral("删除历年数据库数据表 %1 中%2年的数据").arg(t, year), [&] {
                    conn.exec(QStringLiteral("DELETE FROM main.%1 WHERE DJ_RQ = ?").arg(t), {year});
                });
        }
        for (const QString &t : tables) {
            step(QStringLiteral("导入数据表 %1 到历年数据库").arg(t), [&] {
                // Computed inside the step, so a failure while reading the staged table's columns
                // is retold as this table's import.
                const QString cols = sharedColumns(conn, t, kOther);
                conn.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3.%1 WHERE DJ_RQ = ?").arg(t, cols, kOther),
                          {year});
            });
        }
        step(QStringLiteral("提交导入"), [&] { tx.commit(); });
    }
    conn.detach(kOther);
}

void clearYear(const QString &historyDb, const QString &year)
{
    db::Connection conn(historyDb);
    // All seven deletes share this transaction: either the year goes from every table or from
    // none.
    db::Transaction tx(conn, {QStringLiteral("main")});
    for (const QString &t : schema::projectTables())
        step(QStringLiteral("删除数据表 %1 中%2年的数据").arg(t, year),
             [&] { conn.exec(QStringLiteral("DELETE FROM %1 WHERE DJ_RQ = ?").arg(t), {year}); });
    step(QStringLiteral("提交清除"), [&] { tx.commit(); });
}

void backupHistory(const QString &historyDb, const QString &target)
{
    db::replaceWholeFile(target, [&](const QString &tmp) {
        // Opened, the file is whole: a write-ahead log is in it and a hot
        // journal rolled back.
        db::Connection conn(historyDb);
        step(QStringLiteral("备份到文件“%1”").arg(QDir::toNativeSeparators(target)), [&] {
            // A read transaction: nobody writes the file while its bytes are
            // copied, so the copy is one consistent state.
            conn.exec(QStringLiteral("BEGIN"));
            // A SQLite transaction starts reading only at its first read, so this SELECT takes the
            // shared lock that BEGIN alone does not.
            conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            db::copyFileBytes(historyDb, tmp);
            conn.exec(QStringLiteral("COMMIT"));
        });
    });
}

bool isRestorableFile(const QString &stagingDb)
{
    refuseAccessFile(stagingDb);
    try {
        db::Connection conn(stagingDb, db::OpenFlags::Outside);
        // Unlike stagedYears, every defined column and the code tables are required, because this
        // file replaces the whole history database.
        conn.validateTables(fullLayout(true));
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

void restoreHistory(const QString &stagingDb, const QString &historyDb)
{
    db::replaceWholeFile(historyDb, [&](const QString &tmp) {
        // The bytes go to tmp, not to historyDb, so a failed copy or open leaves the history
        // database as it was.
        db::copyFileBytes(stagingDb, tmp);
        // A backup written in write-ahead-log mode takes the rollback-journal
        // mode of the program's files, which a transaction over the history
        // and the current-year database needs, when it is opened.
        db::Connection conn(tmp);
    });
}

void initialiseCurrentYear(const QString &blankDb, const QString &currentDb)
{
    {
        // The check runs in its own scope, so the blank file's connection is closed before its
        // bytes are copied. A failed check throws before the current-year file is touched.
        db::Connection conn(blankDb);
        conn.validateTables(fullLayout(true));
    }
    db::copyWholeFileOver(blankDb, currentDb);
}

} // namespace qolva::exchange

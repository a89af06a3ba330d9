/*
 * Imports an exchange file into the current-year database in stages. The outside file is copied to
 * the staging file, the copy is checked and its years are read and classified, and then rows are
 * appended, replaced by key, or a whole year is loaded. Every writing job attaches the staged copy
 * as kStaged with trusted_schema off. Rows come across through copyIncoming, which names only the
 * columns both sides share and leaves DC_BJ and DRSC_BJ to their defaults. Appending and replacing
 * each run in one transaction on the current-year file; the year import builds a new file from the
 * blank database and puts it over the current-year file whole.
 */
#include "exchange/importexchange.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/schema.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace qolva::exchange {

namespace {

const QString kStaged = QStringLiteral("st");

// Attaches the staging copy to a connection on one of the program's own
// databases; the staged file's schema is not trusted.
void attachStaged(db::Connection &conn, const QString &staging)
{
    conn.exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
    conn.attach(staging, kStaged);
}

// The columns an incoming row brings: those of the table's definition that
// the staged table has too, except the marks, which take their defaults.
QString incomingColumns(db::Connection &conn, const QString &table)
{
    const QStringList staged = conn.columns(table, kStaged);
    QStringList cols;
    for (const QString &c : schema::columnsOf(table)) {
        // For example, a staged row with DC_BJ set still arrives unmarked, because the column is
        // never named in the INSERT.
        if (c == QLatin1String("DC_BJ") || c == QLatin1String("DRSC_BJ"))
            continue;
        if (staged.contains(c, Qt::CaseInsensitive))
            cols << c;
    }
    return cols.join(QLatin1Char(','));
}

// Appends the staged rows of a table that satisfy condition (written over
// the staged table's alias s).
void copyIncoming(db::Connection &conn, const QString &table, const QString &condition, const QVariantList &binds = {})
{
    const QString cols = incomingColumns(conn, table);
    // The condition sees the staged row as s, and binds fill its '?' placeholders; "1" takes every
    // row.
    conn.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3.%1 AS s WHERE %4")
                  .arg(table, cols, kStaged, condition),
              binds);
}

QString native(const QString &p) { return QDir::toNativeSeparators(p); }

} // namespace

bool stageImportFile(const QString &source)
{
    const QString staging = stagingDbPath();
    try {
        db::stageCopy(source, staging);
        return true;
    } catch (const db::DbError &e) {
        const QString title = QStringLiteral("信息提示!");
        const QFileInfo src(source);
        // The checks run in order: a missing source, then an unreadable source or a read-only
        // staging directory, and otherwise the layer's own message.
        if (!src.exists()) {
            ui::info(QStringLiteral("该文件不存在！"), title);
        } else if (!src.isReadable() || !QFileInfo(QFileInfo(staging).absolutePath()).isWritable()) {
            gFileName.clear();
            ui::info(QStringLiteral("请检查安装目录下‘qolvadata’目录属性的只读问题？将只读变成可读写，"
                                    "同时请将目标文件属性改为可读写再导入！"),
                     title);
        } else {
            ui::error(QStringLiteral("无法复制文件“%1”：%2").arg(native(source), e.message()));
        }
        return false;
    }
}

QStringList validateStagedFile(const QString &staging, const QString &sourceName)
{
    // Messages from the layer name the staging path; this swaps it for the source's path, so the
    // user sees the file they chose.
    const auto named = [&](const db::DbError &e) {
        QString text = e.message();
        text.replace(native(staging), native(sourceName));
        return e.retold(text);
    };
    try {
        db::Connection conn(staging, db::OpenFlags::Outside | db::OpenFlags::ReadOnly);
        QList<QPair<QString, QStringList>> expected;
        for (const QString &table : schema::projectTables()) {
            const auto [name, unit] = schema::keyColumns(table);
            // Besides the keys and DJ_RQ, the marks are required here. JCSJB must also have
            // XH_CGDJH and BZHU2, which findDuplicates reads.
            QStringList cols{name, unit, QStringLiteral("DJ_RQ"), QStringLiteral("DC_BJ"), QStringLiteral("DRSC_BJ")};
            if (table == QLatin1String("JCSJB"))
                cols << QStringLiteral("XH_CGDJH") << QStringLiteral("BZHU2");
            expected.append({table, cols});
        }
        conn.validateTables(expected);
        // IFNULL turns a Null name into an empty one, so both count. The thrown message names the
        // staging path, which named then replaces with the source's path.
        if (conn.scalar(QStringLiteral("SELECT count(*) FROM JCSJB WHERE IFNULL(MC_XMZ,'')=''")).toInt() > 0)
            throw db::DbError(QStringLiteral("文件“%1”中有项目名称为空的项目，不能导入。").arg(native(staging)));
        // A Null year is kept: it comes first in the ascending order and arrives as an empty
        // string.
        QSqlQuery q = conn.exec(QStringLiteral("SELECT DJ_RQ FROM JCSJB GROUP BY DJ_RQ ORDER BY DJ_RQ"));
        QStringList years;
        while (q.next())
            years << q.value(0).toString();
        return years;
    } catch (const db::DbError &e) {
        throw named(e);
    }
}

ImportKind classifyYears(const QStringList &years)
{
    if (years.isEmpty())
        return ImportKind::Empty;
    // {"2019"} gives CurrentYear, {"2018","当年"} gives CurrentYear, and {"2018","2019"} gives
    // MultiYear.
    if (years.size() == 1 || years.contains(QStringLiteral("当年")))
        return ImportKind::CurrentYear;
    return ImportKind::MultiYear;
}

QList<IncomingDuplicate> findDuplicates(const QString &currentDb, const QString &staging)
{
    db::Connection conn(currentDb);
    attachStaged(conn, staging);
    QList<IncomingDuplicate> out;
    {
        // Duplicates are matched on MC_XMZ alone. The query lives in its own block so that its
        // statement is finished before the detach.
        QSqlQuery q = conn.exec(QStringLiteral(
            "SELECT s.XH_CGDJH, s.BZHU2, s.MC_XMZ, s.MC_DW FROM st.JCSJB AS s "
            "WHERE EXISTS (SELECT 1 FROM main.JCSJB AS m WHERE m.MC_XMZ = s.MC_XMZ)"));
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    }
    conn.detach(kStaged);
    return out;
}

void appendImport(const QString &currentDb, const QString &staging)
{
    db::Connection conn(currentDb);
    attachStaged(conn, staging);
    {
        db::Transaction t(conn, {QStringLiteral("main")});
        for (const QString &table : schema::projectTables())
            copyIncoming(conn, table, QStringLiteral("1"));
        t.commit();
    }
    conn.detach(kStaged);
}

void replaceImport(const QString &currentDb, const QString &staging, const QList<ReplaceChoice> &choices)
{
    db::Connection conn(currentDb);
    attachStaged(conn, staging);
    // The decisions by key, in the connection's private temporary schema; a
    // key ticked on any of its rows is replaced.
    conn.exec(QStringLiteral("CREATE TEMP TABLE import_choice (name TEXT COLLATE NOCASE, unit TEXT COLLATE NOCASE, "
                             "overwrite INTEGER NOT NULL, PRIMARY KEY (name, unit))"));
    {
        db::Transaction t(conn, {QStringLiteral("main")});
        QList<QVariantList> rows;
        for (const ReplaceChoice &c : choices)
            rows.append({c.name, c.unit, c.replace ? 1 : 0});
        conn.execEach(QStringLiteral("INSERT INTO temp.import_choice (name, unit, overwrite) VALUES (?,?,?) "
                                     "ON CONFLICT (name, unit) DO UPDATE SET overwrite=max(overwrite, excluded.overwrite)"),
                      rows);
        for (const QString &table : schema::projectTables()) {
            const auto [name, unit] = schema::keyColumns(table);
            // Existing rows of every ticked key go from each of the seven tables before any staged
            // row is copied.
            conn.exec(QStringLiteral("DELETE FROM main.%1 WHERE (%2, %3) IN "
                                     "(SELECT name, unit FROM temp.import_choice WHERE overwrite<>0)")
                          .arg(table, name, unit));
        }
        for (const QString &table : schema::projectTables()) {
            const auto [name, unit] = schema::keyColumns(table);
            // Staged rows are skipped only when their key was explicitly left unticked. Keys that
            // appear in no choice come in as new rows beside the existing ones.
            copyIncoming(conn, table,
                         QStringLiteral("NOT EXISTS (SELECT 1 FROM temp.import_choice AS c "
                                        "WHERE c.overwrite=0 AND c.name=s.%1 AND c.unit=s.%2)")
                             .arg(name, unit));
        }
        t.commit();
    }
    conn.exec(QStringLiteral("DROP TABLE temp.import_choice"));
    conn.detach(kStaged);
}

void importYear(const QString &currentDb, const QString &blankDb, const QString &staging, const QString &year)
{
    // The blank database is written by code-table changes: a journal that a
    // killed change left beside it is rolled back before its bytes are copied.
    {
        db::Connection blank(blankDb);
        blank.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }
    // The new file is assembled in tmp, so the current-year database is touched only once the
    // whole build has succeeded.
    db::replaceWholeFile(currentDb, [&](const QString &tmp) {
        db::copyFileBytes(blankDb, tmp);
        db::Connection conn(tmp);
        attachStaged(conn, staging);
        {
            db::Transaction t(conn, {QStringLiteral("main")});
            for (const QString &table : schema::projectTables())
                copyIncoming(conn, table, QStringLiteral("s.DJ_RQ=?"), {year});
            t.commit();
        }
        conn.detach(kStaged);
    });
}

} // namespace qolva::exchange

/*
 * Exports the current year's fourteen code tables into a library file and imports a library back
 * into every code-table file. Export copies the library template to a file beside the target,
 * checks the copy, attaches the current-year file as src, and copies each table in one transaction
 * before the finished file replaces the target. Import first judges the offered file with
 * inspectCodeLibrary. It then builds a CodeFileSet of the code-table files, with the library
 * attached read-only as lib, and copies each table over. The two command functions wrap these
 * steps in dialogs and turn a thrown db::DbError into a message.
 */
#include "admin/codelibrary.h"

#include "app/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "admin/codefileset.h"
#include "app/datafiles.h"
#include "app/text.h"
#include "exchange/targetloop.h"
#include "platform/db/companions.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modal.h"

namespace qolva::admin {

namespace {

// Written as the single SysOpn.CodeFlag row of an exported library, and compared by
// inspectCodeLibrary.
const QString kMarker = QStringLiteral("qolva");
const QString kFilter = QStringLiteral("Access 数据库文件（*.mdb） (*.mdb)");

// Table numbers start at 1, so n runs from 1 to 14 and picks entry n - 1; for example, 14 picks
// entry 13.
QString libraryTable(int n) { return schema::codeTables().at(n - 1); }

// Every table needs ID, code and exp; table 14 also needs Code_Comment.
TableNeeds codeTableNeeds()
{
    TableNeeds needs;
    for (int n = 1; n <= 14; ++n) {
        QStringList cols{QStringLiteral("ID"), QStringLiteral("code"), QStringLiteral("exp")};
        if (n == 14)
            cols << QStringLiteral("Code_Comment");
        needs.append({libraryTable(n), cols});
    }
    return needs;
}

// A library file must also hold the marker table, which the program's own databases are not asked
// for.
TableNeeds libraryNeeds()
{
    TableNeeds needs = codeTableNeeds();
    needs.append({QStringLiteral("SysOpn"), {QStringLiteral("CodeFlag")}});
    return needs;
}

// The rows of one code table copied from one schema into another, in the
// order the source holds them: table 08's code as one blank, table 14
// without ID and an empty identifier as one blank, Null text as empty text.
QString copyRowsSql(int n, const QString &from, const QString &to)
{
    // All placeholders are filled in one pass, so a to of "%1" survives. With from "lib" the
    // statement reads "INSERT INTO %1.T … FROM lib.T", and CodeFileSet::exec later fills %1 with
    // each file's alias.
    const QString table = libraryTable(n);
    // Table 14 is inserted without ID, which is left to the target table.
    if (n == 14)
        return QStringLiteral("INSERT INTO %1.%3 (code, exp, Code_Comment) SELECT IFNULL(code,''), IFNULL(exp,''), "
                              "CASE WHEN IFNULL(Code_Comment,'') = '' THEN ' ' ELSE Code_Comment END "
                              "FROM %2.%3 ORDER BY rowid")
            .arg(to, from, table);
    const QString code = n == 8 ? QStringLiteral("' '") : QStringLiteral("IFNULL(code,'')");
    return QStringLiteral("INSERT INTO %1.%3 (ID, code, exp) SELECT ID, %4, IFNULL(exp,'') FROM %2.%3 ORDER BY rowid")
        .arg(to, from, table, code);
}

QString templatePath() { return paths::resolve(QStringLiteral("templete\\tempqolva\\djcode.run")); }

} // namespace

void writeCodeLibrary(const QString &target)
{
    const QString source = currentYearDbPath();
    // The source must hold all fourteen tables with their columns before anything is written.
    requireTables(source, codeTableNeeds());
    {
        db::Connection src(source);
        // An empty table stops the export with a message naming it, before the template is copied.
        // The source connection ends with this block, before the copy starts.
        for (int n = 1; n <= 14; ++n)
            if (src.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(libraryTable(n))).toLongLong() == 0)
                throw db::DbError(QStringLiteral("代码表 %1 中没有数据。").arg(libraryTable(n)));
    }
    const QString templ = templatePath();
    db::replaceWholeFile(target, [&](const QString &tmp) {
        if (!QFile::copy(templ, tmp))
            throw db::DbError(QStringLiteral("无法复制代码库模板文件“%1”。").arg(QDir::toNativeSeparators(templ)));
        // Sets read and write for the owner and read for group and others, so the filled copy can
        // be written.
        QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // Checks that the template copy holds the code tables and SysOpn before anything is
        // written into it.
        requireTables(tmp, libraryNeeds());
        db::Connection lib(tmp);
        lib.attach(source, QStringLiteral("src"));
        {
            // Only main is written; src is only read.
            db::Transaction tx(lib, {QStringLiteral("main")});
            for (int n = 1; n <= 14; ++n) {
                // Each table is emptied before its rows are copied, so template rows never mix
                // with the current year's.
                lib.exec(QStringLiteral("DELETE FROM main.%1").arg(libraryTable(n)));
                lib.exec(copyRowsSql(n, QStringLiteral("src"), QStringLiteral("main")));
            }
            lib.exec(QStringLiteral("DELETE FROM main.SysOpn"));
            // SysOpn ends with exactly one row, the marker that inspectCodeLibrary reads back.
            lib.exec(QStringLiteral("INSERT INTO main.SysOpn (CodeFlag) VALUES (?)"), {kMarker});
            tx.commit();
        }
        // Detached after the commit and before the callback returns, so the current-year file is
        // no longer attached when the temporary file takes the target's place.
        lib.detach(QStringLiteral("src"));
    });
}

LibraryVerdict inspectCodeLibrary(const QString &path)
{
    // A Jet file is refused by opening it normally, outside the catch below. This lets the layer's
    // message reach the caller instead of being turned into Invalid.
    if (db::fileKind(path) == db::FileKind::Jet)
        db::Connection refuse(path); // throws the layer's message naming the file
    try {
        // Opened read-only, so judging the file writes nothing into it.
        db::Connection c(path, db::OpenFlags::Outside | db::OpenFlags::ReadOnly);
        // A file lacking SysOpn or CodeFlag ends as Invalid through the catch, not as NotQolva.
        c.validateTables({{QStringLiteral("SysOpn"), {QStringLiteral("CodeFlag")}}});
        QSqlQuery q = c.exec(QStringLiteral("SELECT CodeFlag FROM SysOpn ORDER BY rowid LIMIT 1"));
        // An empty SysOpn gives Invalid. Only a first row whose marker differs gives NotQolva. For
        // example, " qolva " passes after trimming, but "QOLVA" does not.
        if (!q.next())
            return LibraryVerdict::Invalid;
        if (trimBlanks(q.value(0).toString()) != kMarker)
            return LibraryVerdict::NotQolva;
        // Releases the marker query before further statements run on the connection.
        q.finish();
        c.validateTables(codeTableNeeds());
        // SELECT 1 on an empty table returns no row, so the value is invalid and the file is
        // judged Invalid.
        for (int n = 1; n <= 14; ++n)
            if (!c.scalar(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(libraryTable(n))).isValid())
                return LibraryVerdict::Invalid;
    } catch (const db::DbError &e) {
        // A file another program holds is not told as a wrong one.
        if (e.held())
            throw;
        // Every other database error, such as a missing table or a damaged file, makes the file
        // Invalid.
        return LibraryVerdict::Invalid;
    }
    return LibraryVerdict::Library;
}

void importCodeLibrary(const QString &path)
{
    CodeFileSet set;
    // The code-table files are added first, so the current-year file opens the shared connection.
    // The library is attached as lib and is not written.
    set.addCodeTableFiles(codeTableNeeds());
    set.addFile(path, QStringLiteral("lib"), libraryNeeds(), CodeFileSet::Use::Read);
    set.begin();
    // Tables are the outer loop and files the inner one. Every file's table is emptied and
    // refilled from lib inside the one transaction, so a failure in any file leaves all of them as
    // they were.
    for (int n = 1; n <= 14; ++n) {
        for (const SetFile &f : set.codeTableFiles()) {
            set.exec(f, QStringLiteral("DELETE FROM %1.") + libraryTable(n));
            set.exec(f, copyRowsSql(n, QStringLiteral("lib"), QStringLiteral("%1")));
        }
    }
    set.commit();
}

void exportCodeLibraryCommand(QWidget *parent)
{
    const QString failed = QStringLiteral("代码库导出被取消或发生错误！");
    const QString proposal = QDir::homePath() + QStringLiteral("/QOLVA代码库文件.mdb");
    const ui::WindowGuard window(parent);
    QString target;
    for (;;) {
        // The question is asked again after each refusal. An empty name or a closed parent window
        // ends with the failure notice.
        target = ui::saveFileName(QStringLiteral("代码库文件"), proposal, kFilter, window.get());
        if (target.isEmpty() || window.gone()) {
            ui::info(failed);
            return;
        }
        // Only a file that is not one of the program's own databases leaves the loop.
        if (!isProgramOwnFile(target))
            break;
        ui::error(ownFileRefusalText(target));
        if (window.gone()) {
            ui::info(failed);
            return;
        }
    }
    // For a target another program holds, the layer's message is shown; every other error gives
    // only the general failure notice.
    try {
        // The guard lasts for the write only and ends with the try block.
        const exchange::TargetInWriting writing(target);
        writeCodeLibrary(target);
    } catch (const db::DbError &e) {
        // A file another program holds is named.
        if (e.held())
            ui::error(e.message());
        else
            ui::info(failed);
        return;
    }
    ui::info(QStringLiteral("代码库导出成功！"));
}

void importCodeLibraryCommand(QWidget *parent)
{
    const ui::WindowGuard window(parent);
    // The default answer is No, so only an explicit Yes continues.
    if (ui::msgBox(QStringLiteral("导入代码库将覆盖现有系统中的代码，是否继续？"), ui::kInfoTitle, ui::Icon::None,
                   ui::Buttons::YesNo, ui::Answer::No, parent)
        != ui::Answer::Yes)
        return;
    const QString path = ui::openFileName(QStringLiteral("选择代码库文件"), QString(), kFilter, window.get());
    if (path.isEmpty() || window.gone())
        return;
    // A name for a file that does not exist, or for a folder, is refused before any database is
    // opened.
    if (!QFileInfo(path).isFile()) {
        ui::warn(QStringLiteral("你选择的代码库文件不存在！"));
        return;
    }
    LibraryVerdict verdict;
    try {
        // The only errors that get through here are those inspectCodeLibrary lets through: a Jet
        // file, or a file another program holds.
        verdict = inspectCodeLibrary(path);
    } catch (const db::DbError &e) {
        ui::warn(e.message());
        return;
    }
    if (verdict == LibraryVerdict::NotQolva) {
        ui::warn(QStringLiteral("你选择的代码库文件不是QOLVA的代码库文件！"));
        return;
    }
    if (verdict == LibraryVerdict::Invalid) {
        ui::warn(QStringLiteral("你选择的代码库文件不合法，请检查该数据库文件是否正确！"));
        return;
    }
    try {
        importCodeLibrary(path);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    ui::info(QStringLiteral("代码库导入成功！"));
}

} // namespace qolva::admin

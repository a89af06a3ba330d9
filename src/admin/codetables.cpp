/*
 * Lists the nine code tables the maintenance window edits, and carries out reads, checks and
 * changes on them. Reads and usage counts each open a short-lived connection on one file. Add,
 * modify and delete go through beginChange, which builds a CodeFileSet of the four code-table
 * files and, for the department table, the installed sibling databases. It then begins the
 * transaction and leaves the caller to run its statements and commit. Sibling files are reached
 * under fixed aliases chosen by the noldri flag: vcode or ncode for the code databases, vproj or
 * nproj for the project databases.
 */
#include "admin/codetables.h"

#include "admin/codefileset.h"
#include "app/datafiles.h"
#include "platform/db/database.h"
#include "platform/ui/keyrules.h"

#include <QFileInfo>

#include <stdexcept>

namespace qolva::admin {

namespace {

// The sibling programs' department code table and project table; their columns carry other names
// than the program's own tables.
const QString kDeptCodeTable = QStringLiteral("KJCG_CODE_ZD_04");
const QString kSiblingProjects = QStringLiteral("KJCG_DATA_XMJB");

// The index must lie between 0 and size - 1 of maintainedTables(), that is 0 to 8 with nine
// entries. Any other value throws std::out_of_range before a query is built.
const MaintainedTable &tableAt(int index)
{
    const auto &all = maintainedTables();
    if (index < 0 || index >= all.size())
        throw std::out_of_range("code table index");
    return all.at(index);
}

// The columns a change needs in the program's own files; only the department table also needs
// Code_Comment.
QStringList codeColumns(int index)
{
    QStringList cols{QStringLiteral("ID"), QStringLiteral("code"), QStringLiteral("exp")};
    if (index == kDepartmentIndex)
        cols << QStringLiteral("Code_Comment");
    return cols;
}

// A sibling program is installed when its folder (NonceData/, resp.
// PEXU/NonceData/) exists; one that is not is passed over by every change.
bool siblingInstalled(bool noldri) { return QFileInfo(QFileInfo(siblingCodeDbPath(noldri)).absolutePath()).isDir(); }

// Tries false before true, so checks and counts run in that order. The list holds no flag, one, or
// both.
QList<bool> installedSiblings()
{
    QList<bool> out;
    for (bool noldri : {false, true})
        if (siblingInstalled(noldri))
            out << noldri;
    return out;
}

QString codeAlias(bool noldri) { return noldri ? QStringLiteral("ncode") : QStringLiteral("vcode"); }
QString projectAlias(bool noldri) { return noldri ? QStringLiteral("nproj") : QStringLiteral("vproj"); }

// The code databases of the installed siblings, and with projects their
// project databases.
void addDepartmentSiblings(CodeFileSet &set, bool projects)
{
    // A sibling code database must hold the department table with these three columns; a project
    // database needs the department code and name columns.
    const TableNeeds codes{{kDeptCodeTable, {QStringLiteral("code_name"), QStringLiteral("code_mean"), QStringLiteral("Code_Comment")}}};
    const TableNeeds needs{{kSiblingProjects, {QStringLiteral("ZG_BM"), QStringLiteral("ZG_BMMC")}}};
    for (bool noldri : installedSiblings()) {
        // Both kinds of sibling file are marked written, and the default flags open them as
        // outside files.
        set.addFile(siblingCodeDbPath(noldri), codeAlias(noldri), codes, CodeFileSet::Use::Written);
        if (projects)
            set.addFile(siblingProjectDbPath(noldri), projectAlias(noldri), needs, CodeFileSet::Use::Written);
    }
}

// The sibling programs keep an empty identifier as empty text, never Null.
QString siblingText(const QString &s) { return s.isEmpty() ? QStringLiteral("") : s; }

// The alias is paired with the project path when projects is set and with the code path otherwise.
// These match the paths addDepartmentSiblings added, so an error from CodeFileSet::exec names the
// right file.
SetFile siblingFile(const QString &alias, bool noldri, bool projects)
{
    return {projects ? siblingProjectDbPath(noldri) : siblingCodeDbPath(noldri), alias};
}

// Checks every file a change of the table reaches (for a department's rename
// also the stored projects) and begins the transaction over them.
void beginChange(CodeFileSet &set, int index, bool rename)
{
    const bool dept = index == kDepartmentIndex;
    // The program's own files need only the changed table's columns. A department rename also
    // needs JCSJB.ZG_BM, because modifyCode rewrites it.
    TableNeeds needs{{tableAt(index).table, codeColumns(index)}};
    if (dept && rename)
        needs.append({QStringLiteral("JCSJB"), {QStringLiteral("ZG_BM")}});
    // The code-table files go in first, so the current-year file opens the connection and the
    // siblings are attached after it.
    set.addCodeTableFiles(needs);
    if (dept)
        addDepartmentSiblings(set, rename);
    set.begin();
}

} // namespace

const QList<MaintainedTable> &maintainedTables()
{
    // Built once, on the first call. Row order sets the table index, so the department must stay
    // at 1 and secrecy at 2 to match kDepartmentIndex and kSecrecyIndex. Each entry gives the
    // caption, the code table, and the JCSJB column that stores the content.
    static const QList<MaintainedTable> tables{
        {QStringLiteral("单位性质"), QStringLiteral("DJCG_CODE_ZD_02"), QStringLiteral("XZ_DW")},
        {QStringLiteral("主管部门"), QStringLiteral("DJCG_CODE_ZD_14"), QStringLiteral("ZG_BM")},
        {QStringLiteral("密级"), QStringLiteral("DJCG_CODE_ZD_07"), QStringLiteral("CG_MJ")},
        {QStringLiteral("任务来源"), QStringLiteral("DJCG_CODE_ZD_03"), QStringLiteral("RW_LY")},
        {QStringLiteral("成果类型"), QStringLiteral("DJCG_CODE_ZD_01"), QStringLiteral("CG_LX")},
        {QStringLiteral("成果水平"), QStringLiteral("DJCG_CODE_ZD_05"), QStringLiteral("CG_SP")},
        {QStringLiteral("技术评价方式"), QStringLiteral("DJCG_CODE_ZD_10"), QStringLiteral("JS_PJ")},
        {QStringLiteral("转让范围"), QStringLiteral("DJCG_CODE_ZD_09"), QStringLiteral("ZR_FW")},
        {QStringLiteral("应用范围"), QStringLiteral("DJCG_CODE_ZD_04"), QStringLiteral("YY_FW")},
    };
    return tables;
}

QList<CodeEntry> readCodeEntries(int index)
{
    const MaintainedTable &t = tableAt(index);
    db::Connection conn(currentYearDbPath());
    const bool dept = index == kDepartmentIndex;
    // The identifier column is selected only for the department table. For index 1 the query reads
    // "SELECT code, exp, Code_Comment FROM DJCG_CODE_ZD_14 ORDER BY code".
    QSqlQuery q = conn.exec(QStringLiteral("SELECT code, exp%1 FROM %2 ORDER BY code")
                                .arg(dept ? QStringLiteral(", Code_Comment") : QString(), t.table));
    QList<CodeEntry> out;
    while (q.next())
        out << CodeEntry{q.value(0).toString(), q.value(1).toString(), dept ? q.value(2).toString() : QString()};
    return out;
}

bool contentAllowed(const QString &content)
{
    // ASCII letters and digits always pass. Any other character passes only when ui::keyCodeOf
    // gives it a negative code, so one character with a code refuses the whole content. Empty
    // content passes here; the caller refuses it.
    for (QChar c : content) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!ascii && ui::keyCodeOf(c) >= 0)
            return false;
    }
    return true;
}

long long contentUsage(int index, const QString &content)
{
    const MaintainedTable &t = tableAt(index);
    db::Connection conn(currentYearDbPath());
    // Counts projects in the current-year JCSJB by content, not by code; NOCASE folds only ASCII
    // letters.
    return conn.scalar(QStringLiteral("SELECT count(*) FROM JCSJB WHERE %1 = ? COLLATE NOCASE").arg(t.column), {content})
        .toLongLong();
}

void checkSiblingProjectFiles()
{
    // Only installed siblings are checked, so an absent program never fails the test. A missing
    // table or column throws a message naming the file.
    for (bool noldri : installedSiblings())
        requireTables(siblingProjectDbPath(noldri), {{kSiblingProjects, {QStringLiteral("ZG_BM")}}},
                      db::OpenFlags::Outside);
}

long long siblingDepartmentUsage(const QString &code, bool noldri)
{
    // Sibling projects are counted by the department's code, whereas contentUsage counts the
    // program's own projects by content.
    if (!siblingInstalled(noldri))
        return 0;
    db::Connection conn(siblingProjectDbPath(noldri), db::OpenFlags::Outside);
    return conn.scalar(QStringLiteral("SELECT count(*) FROM KJCG_DATA_XMJB WHERE ZG_BM = ? COLLATE NOCASE"), {code})
        .toLongLong();
}

bool codeExists(int index, const QString &code)
{
    const MaintainedTable &t = tableAt(index);
    db::Connection conn(currentYearDbPath());
    // Only the current-year table is asked.
    return conn.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE code = ?").arg(t.table), {code}).toLongLong() > 0;
}

void addCode(int index, const QString &code, const QString &content, const QString &identifier)
{
    const MaintainedTable &t = tableAt(index);
    const bool dept = index == kDepartmentIndex;
    CodeFileSet set;
    beginChange(set, index, false);
    if (dept) {
        // An empty identifier is stored as one blank in the program's own files, while the
        // siblings get empty text through siblingText.
        const QString own = identifier.isEmpty() ? QStringLiteral(" ") : identifier;
        // Department rows are inserted without an ID.
        for (const SetFile &f : set.codeTableFiles())
            set.exec(f, QStringLiteral("INSERT INTO %1.") + t.table + QStringLiteral(" (Code_Comment, code, exp) VALUES (?,?,?)"),
                     {own, code, content});
        for (bool noldri : installedSiblings())
            set.exec(siblingFile(codeAlias(noldri), noldri, false),
                     QStringLiteral("INSERT INTO %1.KJCG_CODE_ZD_04 (code_name, code_mean, Code_Comment) VALUES (?,?,?)"),
                     {code, content, siblingText(identifier)});
    } else {
        const SetFile &current = set.codeTableFiles().first();
        // The new ID is one more than the largest in the current-year table, read inside the
        // transaction, and the same ID goes into all code-table files. A largest ID of 7 gives 8;
        // an empty table, where max is Null, gives 1.
        QSqlQuery q = set.exec(current, QStringLiteral("SELECT max(ID) FROM %1.") + t.table);
        const long long id = (q.next() && !q.value(0).isNull()) ? q.value(0).toLongLong() + 1 : 1;
        // Releases the read before the inserts run on the same connection.
        q.finish();
        for (const SetFile &f : set.codeTableFiles())
            set.exec(f, QStringLiteral("INSERT INTO %1.") + t.table + QStringLiteral(" (ID, code, exp) VALUES (?,?,?)"),
                     {id, code, content});
    }
    set.commit();
}

void modifyCode(int index, const QString &code, const QString &content, const QString &identifier,
                const QString &oldContent)
{
    const MaintainedTable &t = tableAt(index);
    const bool dept = index == kDepartmentIndex;
    CodeFileSet set;
    // rename is passed as true for every table, but only the department table adds JCSJB and the
    // sibling project files to the check.
    beginChange(set, index, true);
    const QList<SetFile> own = set.codeTableFiles();
    if (dept) {
        const QString ownIdentifier = identifier.isEmpty() ? QStringLiteral(" ") : identifier;
        for (const SetFile &f : own)
            set.exec(f, QStringLiteral("UPDATE %1.") + t.table + QStringLiteral(" SET exp = ?, Code_Comment = ? WHERE code = ?"),
                     {content, ownIdentifier, code});
        // Stored projects move from the old name to the new one by exact match on oldContent,
        // which must be the text as it was loaded, untrimmed.
        for (const SetFile &f : own)
            set.exec(f, QStringLiteral("UPDATE %1.JCSJB SET ZG_BM = ? WHERE ZG_BM = ?"), {content, oldContent});
        for (bool noldri : installedSiblings())
            set.exec(siblingFile(codeAlias(noldri), noldri, false),
                     QStringLiteral("UPDATE %1.KJCG_CODE_ZD_04 SET code_mean = ?, Code_Comment = ? WHERE code_name = ?"),
                     {content, siblingText(identifier), code});
        // Sibling projects are matched by code, ignoring ASCII letter case, and take the new name
        // in ZG_BMMC.
        for (bool noldri : installedSiblings())
            set.exec(siblingFile(projectAlias(noldri), noldri, true),
                     QStringLiteral("UPDATE %1.KJCG_DATA_XMJB SET ZG_BMMC = ? WHERE ZG_BM = ? COLLATE NOCASE"),
                     {content, code});
    } else {
        // For the other tables only exp changes; JCSJB keeps its stored text.
        for (const SetFile &f : own)
            set.exec(f, QStringLiteral("UPDATE %1.") + t.table + QStringLiteral(" SET exp = ? WHERE code = ?"), {content, code});
    }
    set.commit();
}

void deleteCode(int index, const QString &code)
{
    const MaintainedTable &t = tableAt(index);
    const bool dept = index == kDepartmentIndex;
    CodeFileSet set;
    beginChange(set, index, false);
    // Runs for every table in all code-table files; only a department code also leaves the sibling
    // code databases. Usage checks are left to the caller.
    for (const SetFile &f : set.codeTableFiles())
        set.exec(f, QStringLiteral("DELETE FROM %1.") + t.table + QStringLiteral(" WHERE code = ?"), {code});
    if (dept) {
        for (bool noldri : installedSiblings())
            set.exec(siblingFile(codeAlias(noldri), noldri, false),
                     QStringLiteral("DELETE FROM %1.KJCG_CODE_ZD_04 WHERE code_name = ?"), {code});
    }
    set.commit();
}

} // namespace qolva::admin

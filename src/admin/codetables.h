#pragma once
// The maintainable code tables and the jobs that change them. A change is
// made in the four databases that carry code tables (current year, history,
// staging, blank) and, for competent departments, in the databases of the
// sibling award programs that are installed (their folder NonceData/, resp.
// PEXU/NonceData/, exists; one that is not is passed over silently): every
// file is checked first, then the change runs in one transaction over all of
// them, so it is made everywhere or nowhere. An installed sibling whose file
// is missing or unusable refuses the change, naming the file.

#include <QList>
#include <QString>
#include <QStringList>

namespace qolva::admin {

// A table of the maintenance window's list; the position in the list is the
// table index (0 to 8).
struct MaintainedTable {
    QString caption; // as listed
    QString table;   // DJCG_CODE_ZD_nn
    QString column;  // the JCSJB column that stores the content
};

inline constexpr int kDepartmentIndex = 1;
inline constexpr int kSecrecyIndex = 2;

const QList<MaintainedTable> &maintainedTables();

// One entry of a code table as the maintenance list shows it.
struct CodeEntry {
    QString code;
    QString content;    // exp
    QString identifier; // Code_Comment (departments), empty for Null
};

// The entries of a table of the current-year database, in code order.
// Throws db::DbError.
QList<CodeEntry> readCodeEntries(int index);

// The content rule: every character an ASCII letter or digit, or a
// double-byte character of the Chinese code page.
bool contentAllowed(const QString &content);

// Projects of the current-year database whose column holds the content
// (equality, ASCII letter case ignored).
long long contentUsage(int index, const QString &content);
// Projects of a sibling program that name the department's code (none when
// the program is not installed).
long long siblingDepartmentUsage(const QString &code, bool noldri);

// Checks the project databases of the installed siblings that a department's
// usage test reads; throws db::DbError naming a missing or unusable file.
void checkSiblingProjectFiles();

// True when the current-year table holds the code.
bool codeExists(int index, const QString &code);

// Adds an entry everywhere; content and code trimmed by the caller. A
// department's empty identifier is stored as one blank in the own files and
// as empty text in the sibling code databases. Throws db::DbError.
void addCode(int index, const QString &code, const QString &content, const QString &identifier);

// Sets the content (and a department's identifier) of the entry with the
// code; a department's new name also reaches the stored projects (from
// oldContent, exactly as loaded) and the sibling programs. Throws db::DbError.
void modifyCode(int index, const QString &code, const QString &content, const QString &identifier,
                const QString &oldContent);

// Deletes the entry with the code everywhere. Throws db::DbError.
void deleteCode(int index, const QString &code);

} // namespace qolva::admin

#pragma once
// The required-field check run before projects leave the current-year
// database (exchange export, archiving the year).

#include <QString>
#include <QStringList>

#include <optional>

namespace qolva::db {
class Connection;
}

namespace qolva::exchange {

enum class CheckScope { Marked, All }; // the projects marked with DC_BJ, or every project

struct IncompleteProject {
    QString name;          // MC_XMZ as stored
    QStringList captions;  // the missing fields' captions, in check order
};

// The first project of the scope, in stored order, that lacks one of the
// thirteen required fields (Null or empty text; a blank counts as filled).
std::optional<IncompleteProject> findIncompleteProject(db::Connection &conn, CheckScope scope);

// "项目“<name>”数据不完整,字段" + captions + "数据未完成，不允许导出！"
QString incompleteProjectText(const IncompleteProject &p);

// Runs the check; when a project is incomplete, clears the export marks of
// JCSJB, zDetailInfo1 and zDetailInfo2 (writing nothing when there are
// none) and then reports it. Answers true when a
// project was incomplete. Throws db::DbError.
bool mustest(db::Connection &conn, CheckScope scope);

} // namespace qolva::exchange

#include "app/ownfiles.h"

#include "app/datafiles.h"
#include "app/schema.h"
#include "platform/db/companions.h"
#include "platform/db/database.h"
#include "platform/ui/lockwait.h"
#include "platform/ui/messagebox.h"

#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace qolva {

namespace {

QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

} // namespace

QStringList expectedTablesOf(const QString &path)
{
    const QString file = canonical(path);
    if (file.isEmpty())
        return {};
    const QStringList project = schema::projectTables();
    const QStringList work = {QStringLiteral("DJ_GFKJB1"), QStringLiteral("DJ_GFKJB2"), QStringLiteral("DCWCR"),
                              QStringLiteral("DCDWS")};
    const auto is = [&file](const QString &own) { return canonical(own) == file; };
    if (is(currentYearDbPath()) || is(blankCurrentDbPath()))
        return project + schema::codeTables() + work;
    if (is(historyDbPath()))
        return project + schema::codeTables();
    // The staging file holds a copy of a file being imported or restored,
    // which may be an exchange file of the project tables alone.
    if (is(stagingDbPath()) || is(blankExchangeDbPath()))
        return project;
    for (bool noldri : {false, true}) {
        if (is(siblingCodeDbPath(noldri)))
            return {QStringLiteral("KJCG_CODE_ZD_04"), QStringLiteral("KJCG_CODE_ZD_26"), QStringLiteral("CodeLimit")};
        if (is(siblingProjectDbPath(noldri)))
            return {QStringLiteral("KJCG_DATA_XMJB"), QStringLiteral("KJCG_DATA_WCR"), QStringLiteral("KJCG_DATA_WCDW"),
                    QStringLiteral("RELATION_XM_WCDW")};
    }
    return {};
}

void settleOwnFiles()
{
    // Only these three are ever replaced as a whole.
    const QStringList replacedWhole = {currentYearDbPath(), historyDbPath(), stagingDbPath()};
    for (const QString &file : ownDatabasePaths())
        db::settleLeftovers(file, replacedWhole.contains(file));
    // Looked up again: a file put back may be spelt otherwise.
    for (const QString &file : ownDatabasePaths()) {
        if (db::fileKind(file) != db::FileKind::Sqlite)
            continue; // its first use names it
        try {
            const QString notice = db::settleCompanions(file, true);
            if (!notice.isEmpty())
                ui::warn(notice);
        } catch (const db::DbError &) {
            // Held by another program, or no copy to check on: the file's
            // first use says so, once.
        }
    }
    // A super-journal whose journals the rollbacks above took away, and
    // which SQLite kept because they did not name it yet, has none left now.
    for (const QString &file : ownDatabasePaths()) {
        const QStringList dead = db::deadSuperJournals(file);
        if (dead.isEmpty() || db::heldByAnotherProgram(file))
            continue;
        for (const QString &super : dead)
            db::removeLeftover(super);
    }
}

void installOwnFileCheck()
{
    db::setBackgroundCheckFailureHandler([](const QString &message) { ui::error(message); });
    db::setNoticeHandler([](const QString &message) { ui::warn(message); });
    // A wait for another program's lock shows a busy cursor, its windows
    // drawn and answering the desktop.
    db::setLockWaitHook(ui::passLockWait);
    // A window that waits for a check shows a busy cursor meanwhile.
    db::setCheckWaitHook([](bool waiting) {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (!app || QThread::currentThread() != app->thread())
            return;
        if (waiting)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
    db::setOwnFileCheck([](db::Connection &conn, const QString &schemaName, const QString &path) {
        const QStringList tables = expectedTablesOf(path);
        if (tables.isEmpty())
            return;
        QList<QPair<QString, QStringList>> expected;
        for (const QString &t : tables)
            expected.append({t, schema::columnsOf(t)});
        conn.validateTables(expected, schemaName, path);
    });
}

} // namespace qolva

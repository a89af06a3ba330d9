// Runs one job of the program on a program folder and ends the process with
// SIGKILL at a chosen point of it, as a crash would:
//   qolva_crashjob HOME JOB POINT N [TARGET]
// JOB is export, delete, number, statfile, award or archive; POINT is one of
// the points of db::testing::setPointHook ("commit", "committed", "rollback",
// "rename", "document"), or "unlink": before SQLite deletes a file, as it
// does at each step of a commit (a commit across attached files deletes its
// master journal, which commits it, then each file's journal); the process is
// killed at the N-th time it reaches POINT, after printing "CRASH". A job that
// never reaches it exits with 3.
#include "admin/regnumbers.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/ownfiles.h"
#include "app/projectrecords.h"
#include "exchange/awardexport.h"
#include "exchange/earlieryearsexport.h"
#include "exchange/historydb.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "reports/statdbf.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstring>

using namespace qolva;

namespace {

// SQLite's own file system, with every deletion passing the point "unlink".
sqlite3_vfs g_vfs;
int (*g_delete)(sqlite3_vfs *, const char *, int) = nullptr;

int deleteAtPoint(sqlite3_vfs *vfs, const char *name, int syncFolder)
{
    db::passPoint("unlink");
    return g_delete(vfs, name, syncFolder);
}

void passDeletionsThroughThePoint()
{
    sqlite3_vfs *base = sqlite3_vfs_find(nullptr);
    g_vfs = *base;
    g_vfs.zName = "qolva-crashjob";
    g_delete = base->xDelete;
    g_vfs.xDelete = deleteAtPoint;
    sqlite3_vfs_register(&g_vfs, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    paths::setRoot(args.at(1));
    installOwnFileCheck();
    gConnString = currentYearDbPath();
    const QString job = args.at(2);
    const QByteArray point = args.at(3).toLatin1();
    const int n = args.at(4).toInt();
    const QString target = args.value(5);
    passDeletionsThroughThePoint();

    int reached = 0;
    db::testing::setPointHook([&](const char *p) {
        if (point == p && ++reached == n) {
            std::fputs("CRASH\n", stdout);
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    });

    try {
        if (job == QLatin1String("export")) {
            exportEarlierYearProjects(historyDbPath(),
                                      {{QStringLiteral("P1"), QStringLiteral("U"), QStringLiteral("2019")}}, target);
        } else if (job == QLatin1String("delete")) {
            deleteProjects(currentYearDbPath(), {{QStringLiteral("P1"), QStringLiteral("U")}});
        } else if (job == QLatin1String("number")) {
            admin::gRegNoPrefix = QStringLiteral("2020ABC");
            db::Connection c(currentYearDbPath());
            const qint64 id = c.scalar(QStringLiteral("SELECT rowid FROM JCSJB WHERE MC_XMZ='P1'")).toLongLong();
            admin::markProjects(currentYearDbPath(), {id});
            admin::issueNumbers(currentYearDbPath(), admin::IssueScope::Marked, QString(), 1);
        } else if (job == QLatin1String("statfile")) {
            std::vector<reports::StatRow> rows;
            {
                db::Connection c(currentYearDbPath());
                rows = reports::nationalStatisticsRows(c);
            }
            reports::writeStatisticsDbf(target, rows);
        } else if (job == QLatin1String("archive")) {
            exchange::archiveYear(currentYearDbPath(), historyDbPath(), QStringLiteral("2022"), false);
        } else if (job == QLatin1String("award")) {
            // Its messages are recorded, not shown.
            ui::testing::setScripted(true);
            exchange::exportToAwardDatabases({{QStringLiteral("P1"), QStringLiteral("U")}, {QStringLiteral("Q1"), QStringLiteral("U")}},
                                             [](const QString &) {});
        } else {
            return 2;
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 3;
}

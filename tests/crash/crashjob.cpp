// Runs one job of the program on a program folder and ends the process with
// SIGKILL at a chosen point of it, as a crash would:
//   qolva_crashjob HOME JOB POINT N [TARGET]
// JOB is export (the earlier-years window's export of P1 of 2019 into
// TARGET), unrecordedexport (the same without the record of its target,
// as the builds before those records wrote it), dataexport (the main window's exchange export of P1 and
// Q1 into TARGET, answering Yes to each question), delete, number,
// statfile, award, archive, save (the edit
// window's save of the first stored project of the current year, with a
// changed contact and a new summary as large as the stored one) or import
// (the exchange file TARGET appended to the current year), loadyear (the
// year 2018 of the file TARGET loaded into the history database),
// codeimport (the code library TARGET imported), codechange (the competent
// department A01 renamed, as the code maintenance window changes it, in
// every file that carries it), importyear (the year 2018 of the exchange
// file TARGET made the current year, as the import of a file of several
// years does), initialise (the current year initialised), restore (the
// history database restored from TARGET), backup (the history database
// backed up into TARGET) or codeexport (the code library exported into
// TARGET), the last four as their commands run, answering Yes to each
// question, keepreport (the custom report's template kept as the last report
// in TARGET, as leaving the report window keeps it), password (the initial
// administrator password changed in the change-password window) or start (what the start
// settles before it reads the folder, as the program's start does it);
// POINT is one of
// the points of db::testing::setPointHook ("commit", "committed",
// "rollback", "rename", "aside", "settle", "document"), or
//   "unlink": before SQLite deletes a file, as it does at each step of a
//       commit (a commit across attached files deletes its master journal,
//       which commits it, then each file's journal);
//   "dbwrite", "dbwrite:<file name>": after SQLite changed bytes of a
//       database file (any, or the one of that name, e.g.
//       "dbwrite:lssj.mdb") while a journal lies beside it: a transaction's
//       pages reached the file, as a cache spill or a commit writes them;
//   "pageone:<file name>": such a write of the file's page 1;
//   "message": while a message box of the job is up;
// the process is killed at the N-th time it reaches POINT, after printing
// "CRASH". A job that never reaches it exits with 3, after printing each
// message it showed on a line of its own after "MESSAGE:". With
// QOLVA_CRASHJOB_UNCHECKED=1 in its environment the job leaves out the check
// of the program's own files, as a run whose files were damaged after it
// checked them.
#include "admin/codelibrary.h"
#include "admin/codetables.h"
#include "admin/passwordwindows.h"
#include "admin/regnumbers.h"
#include "app/datafiles.h"
#include "app/globals.h"
#include "app/ownfiles.h"
#include "app/projectrecords.h"
#include "app/text.h"
#include "exchange/awardexport.h"
#include "exchange/backuprestore.h"
#include "exchange/earlieryearsexport.h"
#include "exchange/exchangeexport.h"
#include "exchange/historydb.h"
#include "exchange/importexchange.h"
#include "exchange/targetloop.h"
#include "main/startup.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "project_form/loader.h"
#include "project_form/savers.h"
#include "reports/customreport.h"
#include "reports/statdbf.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

using namespace qolva;

namespace {

// SQLite's own file system, with every deletion passing the point "unlink"
// and every write into a database file beside its journal "dbwrite".
sqlite3_vfs g_vfs;
int (*g_delete)(sqlite3_vfs *, const char *, int) = nullptr;
int (*g_open)(sqlite3_vfs *, const char *, sqlite3_file *, int, int *) = nullptr;

int deleteAtPoint(sqlite3_vfs *vfs, const char *name, int syncFolder)
{
    db::passPoint("unlink");
    return g_delete(vfs, name, syncFolder);
}

// The database files open through the file system, by their handle: their
// path and their own methods, which the wrapped ones call.
struct OpenDatabase {
    std::string path;
    const sqlite3_io_methods *own = nullptr;
};
std::mutex g_openMutex;
std::map<sqlite3_file *, OpenDatabase> g_openFiles;
// A copy of each set of methods that the file system hands out, with the
// write and the close wrapped.
std::map<const sqlite3_io_methods *, sqlite3_io_methods> g_wrapped;

OpenDatabase openDatabase(sqlite3_file *f)
{
    std::lock_guard lock(g_openMutex);
    return g_openFiles.at(f);
}

int writeAtPoint(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    const OpenDatabase d = openDatabase(f);
    // Only a write that changes the file's bytes counts: SQLite may write a
    // page that it marked as changed with the bytes it had.
    bool changes = false;
    if (::access((d.path + "-journal").c_str(), F_OK) == 0) {
        std::string had(size_t(amount), '\0');
        changes = d.own->xRead(f, had.data(), amount, offset) != SQLITE_OK
                  || std::memcmp(had.data(), data, size_t(amount)) != 0;
    }
    const int rc = d.own->xWrite(f, data, amount, offset);
    if (rc == SQLITE_OK && changes) {
        db::passPoint("dbwrite");
        const std::string::size_type slash = d.path.rfind('/');
        const std::string name = d.path.substr(slash == std::string::npos ? 0 : slash + 1);
        db::passPoint(("dbwrite:" + name).c_str());
        if (offset == 0)
            db::passPoint(("pageone:" + name).c_str());
    }
    return rc;
}

int closeWrapped(sqlite3_file *f)
{
    const OpenDatabase d = openDatabase(f);
    {
        std::lock_guard lock(g_openMutex);
        g_openFiles.erase(f);
    }
    return d.own->xClose(f);
}

int openWrapped(sqlite3_vfs *vfs, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    const int rc = g_open(vfs, name, f, flags, outFlags);
    if (rc != SQLITE_OK || !name || !(flags & SQLITE_OPEN_MAIN_DB) || !f->pMethods)
        return rc;
    std::lock_guard lock(g_openMutex);
    const sqlite3_io_methods *own = f->pMethods;
    auto it = g_wrapped.find(own);
    if (it == g_wrapped.end()) {
        sqlite3_io_methods wrapped = *own;
        wrapped.xWrite = writeAtPoint;
        wrapped.xClose = closeWrapped;
        it = g_wrapped.emplace(own, wrapped).first;
    }
    g_openFiles[f] = {name, own};
    f->pMethods = &it->second;
    return rc;
}

void passFileStepsThroughPoints()
{
    sqlite3_vfs *base = sqlite3_vfs_find(nullptr);
    g_vfs = *base;
    g_vfs.zName = "qolva-crashjob";
    g_delete = base->xDelete;
    g_vfs.xDelete = deleteAtPoint;
    g_open = base->xOpen;
    g_vfs.xOpen = openWrapped;
    sqlite3_vfs_register(&g_vfs, 1);
}

// The edit window's save of the first project of the current year: its
// contact changed and its summary replaced by one as large as the stored
// one. A question or notice of the save ends the job (exit 5).
void saveFirstProject()
{
    project_form::ProjectKey key;
    QString number;
    int summarySize = 0;
    {
        db::Connection c(currentYearDbPath());
        QSqlQuery q = c.exec(QStringLiteral("SELECT MC_XMZ, MC_DW, IFNULL(XH_CGDJH, ''), "
                                            "(SELECT IFNULL(max(length(JS_SM)), 0) FROM XMJJ AS s "
                                            "WHERE s.MC_XMZ = m.MC_XMZ AND s.MC_DW = m.MC_DW) "
                                            "FROM JCSJB AS m ORDER BY rowid LIMIT 1"));
        if (!q.next())
            std::exit(5);
        key = {q.value(0).toString(), q.value(1).toString()};
        number = trimBlanks(q.value(2).toString());
        summarySize = q.value(3).toInt();
    }
    std::optional<project_form::ProjectRecord> record = project_form::loadProject(currentYearDbPath(), key);
    if (!record)
        std::exit(5);
    record->main.set(QStringLiteral("LXR_DW"), QStringLiteral("崩溃前的联系人"));
    record->summary = QByteArray(std::max(summarySize, 16), 'z');
    const auto refuse = [](const project_form::Notice &n) {
        std::fprintf(stderr, "%s\n", n.text.toUtf8().constData());
        std::exit(5);
        return false;
    };
    project_form::Dialogue dialogue;
    dialogue.tell = refuse;
    dialogue.ask = refuse;
    project_form::saveFromEdit(key, number, *record, {}, dialogue);
}

// The exchange file appended to the current year, as the import command
// appends one that holds only new projects of the current year; false when
// the file could not be staged (the command told why).
bool importExchangeFile(const QString &source)
{
    if (!exchange::stageImportFile(source))
        return false;
    // The copy goes with the import window.
    const auto dropCopy = qScopeGuard([] { db::dropStagedCopy(stagingDbPath()); });
    exchange::validateStagedFile(db::stagedCopyOf(stagingDbPath()), source);
    db::putStagedCopy(stagingDbPath(), [](const QString &copy) { exchange::appendImport(currentYearDbPath(), copy); });
    return true;
}

// Messages recorded, not shown, each passing the point "message" while it
// is up.
void scriptMessages()
{
    ui::testing::setScripted(true);
    ui::testing::setWhileShown([](const ui::testing::Message &) { db::passPoint("message"); });
}

} // namespace

int main(int argc, char **argv)
{
    // The exports make their message boxes as the program does, off screen.
    const bool boxes = argc > 2
                       && (std::strcmp(argv[2], "dataexport") == 0 || std::strcmp(argv[2], "award") == 0
                           || std::strcmp(argv[2], "initialise") == 0 || std::strcmp(argv[2], "restore") == 0
                           || std::strcmp(argv[2], "backup") == 0 || std::strcmp(argv[2], "codeexport") == 0
                           || std::strcmp(argv[2], "password") == 0 || std::strcmp(argv[2], "start") == 0);
    if (boxes)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app(boxes ? new QApplication(argc, argv) : new QCoreApplication(argc, argv));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5)
        return 2;
    paths::setRoot(args.at(1));
    if (qgetenv("QOLVA_CRASHJOB_UNCHECKED") != "1")
        installOwnFileCheck();
    // Writes as an earlier build did: "without marks" (the build before the
    // marks on page 1), "random marks" (the release that renewed them at
    // random), "whole marks" (the release before this one).
    const QByteArray earlier = qgetenv("QOLVA_CRASHJOB_WRITES");
    if (earlier == "without marks")
        db::testing::setEarlierWrites(db::testing::EarlierWrites::WithoutMarks);
    else if (earlier == "random marks")
        db::testing::setEarlierWrites(db::testing::EarlierWrites::RandomMarks);
    else if (earlier == "whole marks")
        db::testing::setEarlierWrites(db::testing::EarlierWrites::WholeMarks);
    gConnString = currentYearDbPath();
    const QString job = args.at(2);
    const QByteArray point = args.at(3).toLatin1();
    const int n = args.at(4).toInt();
    const QString target = args.value(5);
    passFileStepsThroughPoints();

    int reached = 0;
    db::testing::setPointHook([&](const char *p) {
        if (point == p && ++reached == n) {
            std::fputs("CRASH\n", stdout);
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    });

    const int code = [&] {
        try {
            if (job == QLatin1String("export") || job == QLatin1String("unrecordedexport")) {
                // As the earlier-years window runs it, its target recorded;
                // unrecorded, as the builds before the records ran it.
                std::optional<exchange::TargetInWriting> writing;
                if (job == QLatin1String("export"))
                    writing.emplace(target);
                exportEarlierYearProjects(historyDbPath(),
                                          {{QStringLiteral("P1"), QStringLiteral("U"), QStringLiteral("2019")}}, target);
            } else if (job == QLatin1String("dataexport")) {
                scriptMessages();
                ui::testing::setDialogsScripted(true);
                ui::testing::setNextAnswer(ui::Answer::Yes); // the export
                ui::testing::setNextAnswer(ui::Answer::Yes); // overwriting the target
                ui::testing::queueFileName(target);
                bool incomplete = false;
                exchange::runExchangeExport(currentYearDbPath(), exchange::ExportCommand::Menu,
                                            {{QStringLiteral("P1"), QStringLiteral("U")}, {QStringLiteral("Q1"), QStringLiteral("U")}},
                                            false, incomplete);
                if (incomplete)
                    return 5;
            } else if (job == QLatin1String("delete")) {
                deleteProjects(currentYearDbPath(), {{QStringLiteral("P1"), QStringLiteral("U")}});
            } else if (job == QLatin1String("number")) {
                admin::gRegNoPrefix = QStringLiteral("2020ABC");
                db::Connection c(currentYearDbPath());
                const qint64 id = c.scalar(QStringLiteral("SELECT rowid FROM JCSJB WHERE MC_XMZ='P1'")).toLongLong();
                admin::issueNumbers(currentYearDbPath(), admin::IssueScope::Marked, QString(), 1, {id});
            } else if (job == QLatin1String("statfile")) {
                std::vector<reports::StatRow> rows;
                {
                    db::Connection c(currentYearDbPath());
                    rows = reports::nationalStatisticsRows(c);
                }
                // As the command runs it, its target recorded.
                const exchange::TargetInWriting writing(target);
                reports::writeStatisticsDbf(target, rows);
            } else if (job == QLatin1String("archive")) {
                exchange::archiveYear(currentYearDbPath(), historyDbPath(), QStringLiteral("2022"), false);
            } else if (job == QLatin1String("save")) {
                ui::testing::setScripted(true);
                saveFirstProject();
            } else if (job == QLatin1String("import")) {
                ui::testing::setScripted(true);
                if (!importExchangeFile(target))
                    return 4;
            } else if (job == QLatin1String("award")) {
                scriptMessages();
                exchange::exportToAwardDatabases({{QStringLiteral("P1"), QStringLiteral("U")}, {QStringLiteral("Q1"), QStringLiteral("U")}},
                                                 [](const QString &) {});
            } else if (job == QLatin1String("loadyear")) {
                // As the command runs it: from the file's copy, which then
                // takes the staging file's place.
                db::stageCopy(target, stagingDbPath());
                const auto dropCopy = qScopeGuard([] { db::dropStagedCopy(stagingDbPath()); });
                db::putStagedCopy(stagingDbPath(), [](const QString &copy) {
                    exchange::loadYear(copy, historyDbPath(), QStringLiteral("2018"), false);
                });
            } else if (job == QLatin1String("codeimport")) {
                admin::importCodeLibrary(target);
            } else if (job == QLatin1String("codechange")) {
                const QString old = db::Connection(currentYearDbPath())
                                        .scalar(QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_14 WHERE code = 'A01'"))
                                        .toString();
                admin::modifyCode(admin::kDepartmentIndex, QStringLiteral("A01"), QStringLiteral("改名的主管部门"),
                                  QString(), old);
            } else if (job == QLatin1String("importyear")) {
                // A file of several earlier years: its year 2018 becomes
                // the current year.
                ui::testing::setScripted(true);
                if (!exchange::stageImportFile(target))
                    return 4;
                const auto dropCopy = qScopeGuard([] { db::dropStagedCopy(stagingDbPath()); });
                db::putStagedCopy(stagingDbPath(), [](const QString &copy) {
                    exchange::importYear(currentYearDbPath(), blankCurrentDbPath(), copy, QStringLiteral("2018"));
                });
            } else if (job == QLatin1String("initialise")) {
                scriptMessages();
                ui::testing::setNextAnswer(ui::Answer::Yes);
                exchange::initialiseCommand(nullptr);
            } else if (job == QLatin1String("restore")) {
                scriptMessages();
                ui::testing::setDialogsScripted(true);
                ui::testing::queueFileName(target);
                ui::testing::setNextAnswer(ui::Answer::Yes);
                exchange::restoreCommand(nullptr);
            } else if (job == QLatin1String("backup")) {
                scriptMessages();
                ui::testing::setDialogsScripted(true);
                ui::testing::queueFileName(target);
                ui::testing::setNextAnswer(ui::Answer::Yes); // overwriting the target
                exchange::backupCommand(nullptr);
            } else if (job == QLatin1String("codeexport")) {
                scriptMessages();
                ui::testing::setDialogsScripted(true);
                ui::testing::queueFileName(target);
                admin::exportCodeLibraryCommand(nullptr);
            } else if (job == QLatin1String("keepreport")) {
                QString error;
                if (!reports::keepReportCopy(reports::customReportTemplatePath(), target, &error)) {
                    std::fprintf(stderr, "%s\n", error.toUtf8().constData());
                    return 4;
                }
            } else if (job == QLatin1String("password")) {
                scriptMessages();
                admin::frm_xgmm window(nullptr);
                window.Text1->setText(QStringLiteral(QOLVA_INITIAL_PASSWORD));
                window.Text2->setText(QStringLiteral("新密码"));
                window.Text3->setText(QStringLiteral("新密码"));
                window.Command1_Click();
            } else if (job == QLatin1String("start")) {
                scriptMessages();
                settleWhatKilledRunsLeft();
            } else {
                return 2;
            }
        } catch (const db::DbError &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 4;
        }
        return 3;
    }();
    for (const ui::testing::Message &m : ui::testing::messages())
        std::printf("MESSAGE:%s\n", m.text.toUtf8().constData());
    return code;
}

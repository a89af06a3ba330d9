// The history database's yearly jobs over generated data: archiving a new
// year, archiving it again (answered Yes), loading a year from a file and
// backing the history database up. The history database already holds as
// many projects of earlier years as the current-year database holds.
//
// Each job runs once per process on fresh copies of prepared files, so the
// peak memory (maxrss_MB) is that of one job. Prepare the files first:
//   bench_history --prepare            (writes them and the sqlite3 scripts)
//   bench_history --benchmark_filter='^Archive/10000$'
// The same statements for the sqlite3 command-line tool are written beside
// the prepared files (archive.sql, again.sql, load.sql); --commands prints
// the shell lines that run them on fresh copies.
#include "app/schema.h"
#include "benchdata.h"
#include "exchange/historydb.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

using namespace qolva;

namespace {

const QString kYear = QStringLiteral("2020");
const int kSizes[] = {1000, 10000};

QString cacheDir(int n) { return QDir::tempPath() + QStringLiteral("/qolva-bench-history/%1").arg(n); }

void copyOrDie(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        std::exit(1);
    }
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

QString sqlList(const QStringList &l) { return l.join(QLatin1Char(',')); }

void writeScript(const QString &path, const QStringList &lines)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream(&f) << lines.join(QLatin1Char('\n')) << '\n';
}

// The statements the jobs run, for the sqlite3 tool.
void writeScripts(const QString &dir)
{
    QStringList del, upd, ins, load;
    for (const QString &t : schema::projectTables()) {
        const QString cols = sqlList(schema::columnsOf(t));
        del << QStringLiteral("DELETE FROM other.%1 WHERE DJ_RQ = '%2';").arg(t, kYear);
        upd << QStringLiteral("UPDATE main.%1 SET DJ_RQ = '%2';").arg(t, kYear);
        ins << QStringLiteral("INSERT INTO other.%1 (%2) SELECT %2 FROM main.%1;").arg(t, cols);
        load << QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM other.%1 WHERE DJ_RQ = '%3';").arg(t, cols, kYear);
    }
    const QString attachHistory = QStringLiteral("ATTACH DATABASE 'lssj.mdb' AS other;");
    writeScript(dir + QStringLiteral("/archive.sql"),
                QStringList{attachHistory, QStringLiteral("BEGIN IMMEDIATE;")} + upd + ins + QStringList{QStringLiteral("COMMIT;")});
    writeScript(dir + QStringLiteral("/again.sql"), QStringList{attachHistory, QStringLiteral("BEGIN IMMEDIATE;")} + del + upd
                                                        + ins + QStringList{QStringLiteral("COMMIT;")});
    writeScript(dir + QStringLiteral("/load.sql"),
                QStringList{QStringLiteral("ATTACH DATABASE 'temp1.mdb' AS other;"), QStringLiteral("BEGIN IMMEDIATE;")}
                    + load + QStringList{QStringLiteral("COMMIT;")});
}

// current.mdb: n current projects; history.mdb: n projects of 2010 … 2019;
// archived/: both after archiving 2020; load.mdb: n projects of 2020.
void prepare(int n)
{
    const QString dir = cacheDir(n);
    if (QFile::exists(dir + QStringLiteral("/ready")))
        return;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir + QStringLiteral("/archived"));
    QTemporaryDir blank;
    paths::setRoot(blank.path());
    paths::populate();
    const QString current = dir + QStringLiteral("/current.mdb");
    const QString history = dir + QStringLiteral("/history.mdb");
    copyOrDie(paths::resolve(QStringLiteral("qolvadata/QOLVA1.mdb")), current);
    copyOrDie(paths::resolve(QStringLiteral("qolvadata/lssj.mdb")), history);
    bench::generateProjects(current, n);
    bench::generateProjects(history, n, {}, n);
    {
        db::Connection c(history);
        db::Transaction tx(c, {QStringLiteral("main")});
        for (const QString &t : schema::projectTables())
            c.exec(QStringLiteral("UPDATE %1 SET DJ_RQ = CAST(2010 + rowid % 10 AS TEXT)").arg(t));
        tx.commit();
    }
    copyOrDie(current, dir + QStringLiteral("/archived/current.mdb"));
    copyOrDie(history, dir + QStringLiteral("/archived/history.mdb"));
    exchange::archiveYear(dir + QStringLiteral("/archived/current.mdb"), dir + QStringLiteral("/archived/history.mdb"),
                          kYear, false);
    copyOrDie(dir + QStringLiteral("/archived/current.mdb"), dir + QStringLiteral("/load.mdb"));
    writeScripts(dir);
    QFile ready(dir + QStringLiteral("/ready"));
    ready.open(QIODevice::WriteOnly);
}

enum class Job { Archive, ArchiveAgain, Load, Backup };

void runJob(benchmark::State &state, Job job)
{
    const int n = int(state.range(0));
    const QString src = cacheDir(n);
    if (!QFile::exists(src + QStringLiteral("/ready"))) {
        state.SkipWithError("run bench_history --prepare first");
        return;
    }
    // The copies live until the end, so removing them is not timed.
    QTemporaryDir work(src + QStringLiteral("/work-XXXXXX"));
    for (auto _ : state) {
        state.PauseTiming();
        const QString cur = work.filePath(QStringLiteral("QOLVA1.mdb"));
        const QString hist = work.filePath(QStringLiteral("lssj.mdb"));
        const QString staging = work.filePath(QStringLiteral("temp1.mdb"));
        const bool archived = job == Job::ArchiveAgain || job == Job::Backup;
        const QString from = archived ? src + QStringLiteral("/archived") : src;
        copyOrDie(from + QStringLiteral("/current.mdb"), cur);
        copyOrDie(from + QStringLiteral("/history.mdb"), hist);
        state.ResumeTiming();
        switch (job) {
        case Job::Archive:
        case Job::ArchiveAgain: // the year is present: replaced, as after Yes
            exchange::archiveYear(cur, hist, kYear, exchange::yearCount(hist, kYear) > 0);
            break;
        case Job::Load: {
            db::copyWholeFileOver(src + QStringLiteral("/load.mdb"), staging);
            const auto years = exchange::stagedYears(staging);
            if (!years || !years->contains(kYear))
                state.SkipWithError("staged file unusable");
            exchange::loadYear(staging, hist, kYear, exchange::yearCount(hist, kYear) > 0);
            break;
        }
        case Job::Backup:
            exchange::backupHistory(hist, work.filePath(QStringLiteral("backup.mdb")));
            break;
        }
    }
    state.counters["maxrss_MB"] = bench::peakMemoryMb();
}

void BM_Archive(benchmark::State &s) { runJob(s, Job::Archive); }
void BM_ArchiveAgain(benchmark::State &s) { runJob(s, Job::ArchiveAgain); }
void BM_LoadYear(benchmark::State &s) { runJob(s, Job::Load); }
void BM_Backup(benchmark::State &s) { runJob(s, Job::Backup); }

} // namespace

BENCHMARK(BM_Archive)->Name("Archive")->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveAgain)->Name("ArchiveAgain")->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadYear)->Name("LoadYear")->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backup)->Name("Backup")->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--prepare") == 0) {
        for (int n : kSizes)
            prepare(n);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--commands") == 0) {
        // Shell lines running the same statements with the sqlite3 tool on fresh copies.
        for (int n : kSizes) {
            const QString d = cacheDir(n);
            const QString w = d + QStringLiteral("/cli");
            const QString cp = QStringLiteral("rm -rf %1 && mkdir %1 && cd %1 && ").arg(w);
            std::printf("archive %d: %s\n", n, qPrintable(cp + QStringLiteral("cp %1/current.mdb QOLVA1.mdb && cp %1/history.mdb lssj.mdb && sqlite3 QOLVA1.mdb < %1/archive.sql").arg(d)));
            std::printf("again %d: %s\n", n, qPrintable(cp + QStringLiteral("cp %1/archived/current.mdb QOLVA1.mdb && cp %1/archived/history.mdb lssj.mdb && sqlite3 QOLVA1.mdb < %1/again.sql").arg(d)));
            std::printf("load %d: %s\n", n, qPrintable(cp + QStringLiteral("cp %1/history.mdb lssj.mdb && cp %1/load.mdb temp1.mdb && sqlite3 lssj.mdb < %1/load.sql").arg(d)));
            std::printf("backup %d: %s\n", n, qPrintable(cp + QStringLiteral("cp %1/archived/history.mdb lssj.mdb && sqlite3 lssj.mdb \".backup backup.mdb\"").arg(d)));
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The start after a crash: the program started as a user starts it
// (bench_startlist, up to the first painting of its list) with the journal
// that a killed save left beside a large current-year file, against the same
// start with nothing beside the file, and against the sqlite3 tool's rollback
// of the same journal on a copy of the file:
//   sqlite3 COPY "SELECT count(*) FROM sqlite_master"   (COPY-journal beside it)
//
// BM_StartWithCrashJournal/<projects>, BM_StartAlone/<projects>,
// BM_ToolRollback/<projects>: a program folder of that many full generated
// projects (bench_startlist --prepare full; 50,000 make a file of about
// 400 MiB), the first of them with a 10 MiB summary, and the journal of that
// project's save killed just before its commit, its pages having reached the
// file (qolva_crashjob HOME save commit 1), are made once. Before each
// iteration the journal is put back beside the file (or the copy), outside
// the time; the time is the whole process. journal_mib is the journal's size.
//
// Run (a few minutes; the first run generates the folder, about half a
// minute, and QOLVA_BENCH_DIR keeps it for later runs):
//   cmake --build build --target bench_crashstart bench_startlist qolva_crashjob
//   QOLVA_BENCH_DIR=/tmp/qolva-bench build/bench/bench_crashstart
// Each benchmark runs a few iterations; --benchmark_repetitions=N repeats
// them, --benchmark_filter=StartWith runs one.
#include "benchdata.h"

#include "platform/db/database.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <map>

using namespace qolva;

namespace {

constexpr qint64 kSummaryBytes = 10 * 1024 * 1024;

struct CrashFolder {
    QString dir;     // the program folder
    QString file;    // its current-year file
    QString journal; // the killed save's journal, kept aside
    QString copy;    // a copy of the file for the sqlite3 tool
    QString failure; // why the folder could not be made
};

bool hot(const QString &journal)
{
    QFile j(journal);
    return j.open(QIODevice::ReadOnly) && j.read(8) == QByteArray::fromHex("d9d505f920a163d7");
}

// Kills the save of the first project just before its commit: its 10 MiB
// summary replaced, the pages that did not fit SQLite's cache already in
// the file.
QString killSave(const QString &dir)
{
    QProcess p;
    p.start(QStringLiteral(QOLVA_CRASHJOB), {dir, QStringLiteral("save"), QStringLiteral("commit"), QStringLiteral("1")});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::CrashExit)
        return QStringLiteral("the save was not killed: ") + QString::fromUtf8(p.readAllStandardError());
    return {};
}

// What lies beside the file: nothing once the journal was rolled back.
bool aloneInItsFolder(const QString &file)
{
    const QFileInfo fi(file);
    return QDir(fi.absolutePath())
        .entryList({fi.fileName() + QStringLiteral("-*"), QStringLiteral(".") + fi.fileName() + QStringLiteral(".*")},
                   QDir::Files | QDir::Hidden)
        .isEmpty();
}

const CrashFolder &crashFolder(int n)
{
    static std::map<int, CrashFolder> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    CrashFolder f;
    const QString base = bench::benchFolder() + QStringLiteral("/crash-full-%1").arg(n);
    f.dir = base;
    f.file = base + QStringLiteral("/qolvadata/QOLVA1.mdb");
    f.journal = base + QStringLiteral(".journal");
    f.copy = base + QStringLiteral("-copy.mdb");
    const QString journalBeside = f.file + QStringLiteral("-journal");
    if (!QFileInfo::exists(f.journal)) {
        QProcess::execute(bench::startListProgram(),
                          {QStringLiteral("--prepare"), QStringLiteral("full"), QString::number(n), base});
        try {
            db::Connection c(f.file);
            c.exec(QStringLiteral("UPDATE XMJJ SET JS_SM = randomblob(?) WHERE rowid = (SELECT s.rowid FROM XMJJ AS s, "
                                  "(SELECT MC_XMZ, MC_DW FROM JCSJB ORDER BY rowid LIMIT 1) AS m "
                                  "WHERE s.MC_XMZ = m.MC_XMZ AND s.MC_DW = m.MC_DW LIMIT 1)"),
                   {kSummaryBytes});
        } catch (const db::DbError &e) {
            f.failure = e.message();
        }
        if (f.failure.isEmpty())
            f.failure = killSave(base);
        if (f.failure.isEmpty() && !hot(journalBeside))
            f.failure = QStringLiteral("the killed save left no journal to roll back");
        if (f.failure.isEmpty() && !QFile::copy(journalBeside, f.journal))
            f.failure = QStringLiteral("cannot keep the journal");
        // The file as it was before the save: every start of the benchmark
        // finds it so, with the journal put back beside it.
        if (f.failure.isEmpty()
            && (bench::runProcess(QStringLiteral("sqlite3"), {f.file, QStringLiteral("SELECT count(*) FROM sqlite_master")}) < 0
                || !aloneInItsFolder(f.file)))
            f.failure = QStringLiteral("the sqlite3 tool did not roll the journal back");
    }
    if (f.failure.isEmpty() && !QFileInfo::exists(f.copy)) {
        QFile::remove(f.copy + QStringLiteral(".part"));
        if (!QFile::copy(f.file, f.copy + QStringLiteral(".part")) || !QFile::rename(f.copy + QStringLiteral(".part"), f.copy))
            f.failure = QStringLiteral("cannot copy the file");
    }
    return made.emplace(n, f).first->second;
}

// Puts the kept journal beside a file, as the killed save left it.
bool putJournalBeside(const CrashFolder &f, const QString &file)
{
    const QString journal = file + QStringLiteral("-journal");
    QFile::remove(journal);
    return QFile::copy(f.journal, journal);
}

enum class Run { StartWithJournal, StartAlone, ToolRollback };

void runStart(benchmark::State &state, Run run)
{
    const CrashFolder &f = crashFolder(int(state.range(0)));
    if (!f.failure.isEmpty()) {
        state.SkipWithError(qPrintable(f.failure));
        return;
    }
    const QString file = run == Run::ToolRollback ? f.copy : f.file;
    for (auto _ : state) {
        if (run != Run::StartAlone && !putJournalBeside(f, file)) {
            state.SkipWithError("cannot put the journal back");
            break;
        }
        const double seconds =
            run == Run::ToolRollback
                ? bench::runProcess(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT count(*) FROM sqlite_master")})
                : bench::runProcess(bench::startListProgram(), {QStringLiteral("--home"), f.dir});
        if (seconds < 0) {
            state.SkipWithError("a process failed");
            break;
        }
        if (!aloneInItsFolder(file)) {
            state.SkipWithError("the journal was not rolled back into the file");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["journal_mib"] = double(QFileInfo(f.journal).size()) / (1024.0 * 1024.0);
}

} // namespace

static void BM_StartWithCrashJournal(benchmark::State &state) { runStart(state, Run::StartWithJournal); }
static void BM_StartAlone(benchmark::State &state) { runStart(state, Run::StartAlone); }
static void BM_ToolRollback(benchmark::State &state) { runStart(state, Run::ToolRollback); }

BENCHMARK(BM_StartWithCrashJournal)->Arg(50000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StartAlone)->Arg(50000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ToolRollback)->Arg(50000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }

// What the window thread costs while it waits for another program's lock:
// its own CPU time and its voluntary context switches (each a wake-up of
// the thread) over a wait of about 4 s, with a window shown. The wait is
// the program's own: another program (the sqlite3 shell) holds the file
// exclusively for 4 s while the window thread writes it.
//
// BM_LockWait/0: a statement waits (SQLite's busy handler); BM_LockWait/1:
// the open waits, the other program's journal beside the file. The time reported is the window thread's CPU time over the
// wait (manual time); cpu_ms_per_4s and wakeups_per_4s are the thread's CPU
// time and voluntary context switches per 4 s of wait, wait_ms the wait's
// length.
//
// Run (about half a minute):
//   cmake --build build --target bench_lockwait
//   build/bench/bench_lockwait
#include "benchdata.h"

#include "platform/db/database.h"
#include "platform/ui/lockwait.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include <sys/resource.h>

using namespace qolva;

namespace {

constexpr int kHoldSeconds = 4;

struct ThreadUse {
    double cpuMs = 0;
    long wakeups = 0;
};

ThreadUse threadUse()
{
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return {(double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1000.0
                + (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1000.0,
            u.ru_nvcsw};
}

// The sqlite3 shell holding the file exclusively, the hold ending by itself
// kHoldSeconds later, with a write (its journal beside the file) or
// without; false when it does not get there.
bool startHolder(QProcess &holder, const QString &path, bool withWrite)
{
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(QStringLiteral("sqlite3"), {path});
    if (!holder.waitForStarted(20000))
        return false;
    holder.write(QStringLiteral("BEGIN EXCLUSIVE;\n%1.shell echo HELD\n.shell sleep %2\nROLLBACK;\n.quit\n")
                     .arg(withWrite ? QStringLiteral("CREATE TABLE bench_holder (x);\n") : QString())
                     .arg(kHoldSeconds)
                     .toUtf8());
    holder.waitForBytesWritten(20000);
    holder.closeWriteChannel();
    QByteArray out;
    while (!(out += holder.readAll()).contains("HELD"))
        if (!holder.waitForReadyRead(20000))
            return false;
    return true;
}

void BM_LockWait(benchmark::State &state)
{
    db::setLockWaitHook(ui::passLockWait);
    const QString dir = bench::benchFolder() + QStringLiteral("/lockwait");
    QDir().mkpath(dir);
    const QString path = bench::databaseWith(dir, 1);
    QWidget window;
    window.resize(400, 300);
    window.show();
    double cpu = 0, wakeups = 0, waited = 0;
    for (auto _ : state) {
        QProcess holder;
        if (!startHolder(holder, path, state.range(0) != 0)) {
            state.SkipWithError("the sqlite3 shell did not hold the file");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const ThreadUse before = threadUse();
        try {
            // The open waits too, while the other program's journal lies
            // beside the file.
            db::Connection c(path);
            c.exec(QStringLiteral("CREATE TABLE bench_waiter (x)"));
            c.exec(QStringLiteral("DROP TABLE bench_waiter"));
        } catch (const db::DbError &) {
            state.SkipWithError("the wait ended without the lock");
            return;
        }
        const ThreadUse after = threadUse();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime((after.cpuMs - before.cpuMs) / 1000.0);
        cpu += after.cpuMs - before.cpuMs;
        wakeups += double(after.wakeups - before.wakeups);
        waited += ms;
        holder.waitForFinished(20000);
    }
    const double per4s = waited > 0 ? 4000.0 / waited : 0;
    state.counters["cpu_ms_per_4s"] = cpu * per4s;
    state.counters["wakeups_per_4s"] = wakeups * per4s;
    state.counters["wait_ms"] = state.iterations() ? waited / double(state.iterations()) : 0;
}

BENCHMARK(BM_LockWait)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }

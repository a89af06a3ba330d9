// The program's CPU time while a preview is shown, against the idle
// program's: a shown document is watched through the kernel's reports of
// its file (inotify) and of the word processor's end (pidfd), with no
// looking in between, so a shown preview should cost nothing measurable.
//
// BM_Idle: the program's event loop with nothing shown. BM_PreviewsShown/<n>:
// the same with n previews shown by the tests' word processor
// (tests/fakeoffice, installed as soffice on PATH for the run; one process
// shows them all, as LibreOffice does). Each iteration lets the event loop
// run for kWindowMs of wall time; the time reported is the program's CPU
// time in that window (manual time), and cpu_ms_per_min the same per minute
// of wall time.
//
// Run (about half a minute):
//   cmake --build build --target bench_previewcpu qolva_fakeoffice
//   build/bench/bench_previewcpu
#include "benchdata.h"

#include "platform/doc/wordprocessor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <ctime>

using namespace qolva;

namespace {

constexpr int kWindowMs = 3000;

double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the event loop for ms of wall time.
void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds, at most ms.
template <typename F> bool runUntil(F done, int ms = 20000)
{
    for (int waited = 0; !done(); waited += 10) {
        if (waited > ms)
            return false;
        runLoop(10);
    }
    return true;
}

// The word processor, the user's folders and the documents of the run.
struct Setting {
    QTemporaryDir dir;
    Setting()
    {
        QDir(dir.path()).mkdir(QStringLiteral("run"));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        QFile program(dir.filePath(QStringLiteral("soffice")));
        if (program.open(QIODevice::WriteOnly)) {
            program.write("#!/bin/sh\n\"" QOLVA_FAKEOFFICE "\" \"$@\"\nexit $?\n");
            program.close();
            program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + qgetenv("PATH"));
        qputenv("QOLVA_FAKE_OFFICE_LOG", QFile::encodeName(dir.filePath(QStringLiteral("log"))));
    }
    QString document(int n) const
    {
        const QString path = dir.filePath(QStringLiteral("document%1.docx").arg(n));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("shown");
        return path;
    }
    // Ends every word processor of the run; their previews end with them.
    void endOffice() const
    {
        QFile log(dir.filePath(QStringLiteral("log")));
        if (!log.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &line : log.readAll().split('\n'))
            if (line.contains(" profile "))
                ::kill(pid_t(line.left(line.indexOf(' ')).toLong()), SIGTERM);
    }
};

Setting &setting()
{
    static Setting s;
    return s;
}

void measure(benchmark::State &state)
{
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        runLoop(kWindowMs);
        const double used = cpuSeconds() - before;
        state.SetIterationTime(used);
        cpu += used;
        wall += kWindowMs / 1000.0;
    }
    state.counters["cpu_ms_per_min"] = wall > 0 ? cpu * 1000.0 * 60.0 / wall : 0;
}

void BM_Idle(benchmark::State &state)
{
    setting();
    runLoop(100);
    measure(state);
}

void BM_PreviewsShown(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        QString error;
        if (!doc::wordProcessor().preview(setting().document(i), nullptr, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    if (!runUntil([n] { return doc::testing::runningPreviews() == n && doc::testing::startingPreviews() == 0; })) {
        state.SkipWithError("the previews were not shown");
        return;
    }
    measure(state);
    state.counters["previews"] = doc::testing::runningPreviews();
    setting().endOffice();
    runUntil([] { return doc::testing::runningPreviews() == 0; });
}

BENCHMARK(BM_Idle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewsShown)->Arg(1)->Arg(2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }

// The user's first action after a start on a large current-year file: the
// program is started as a user starts it (bench_startlist --first-pick);
// once its list is painted, a pick in the main window's type filter, the
// first open of the file after the first list, which waits for the file's
// quick check begun beside that list. Beside it, in the same iteration, the
// sqlite3 tool checks the same file in the foreground:
//   sqlite3 -readonly DIR/qolvadata/QOLVA1.mdb "PRAGMA quick_check"
//
// BM_FirstPick/<projects>/<busy>: a program folder of that many full
// generated projects (bench_startlist --prepare full; 50,000 make about
// 400 MiB), made once; busy processes spin beside the program and the tool
// (0: the machine as it is). The time is the first pick; first_pick_ms and
// again_ms are the first pick and the same pick again (nothing to wait
// for), quick_check_ms the tool's whole process, ratio the first pick over
// the tool. QOLVA_BENCH_DIR=<folder> keeps the folder for later runs.
#include "benchdata.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <vector>

using namespace qolva;

namespace {

// Processes that keep a processor each busy while they live.
class Busy {
public:
    explicit Busy(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            p->waitForStarted();
            m_spinning.push_back(std::move(p));
        }
    }
    ~Busy()
    {
        for (const auto &p : m_spinning) {
            p->kill();
            p->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_spinning;
};

// The number after "name " in a process's output, or -1.
double figure(const QByteArray &out, const QByteArray &name)
{
    const int at = out.indexOf(name + ' ');
    if (at < 0)
        return -1;
    const int from = at + int(name.size()) + 1;
    return out.mid(from, out.indexOf('\n', from) - from).trimmed().toDouble();
}

} // namespace

static void BM_FirstPick(benchmark::State &state)
{
    const QString dir = bench::programFolder("full", int(state.range(0)));
    const QString file = dir + QStringLiteral("/qolvadata/QOLVA1.mdb");
    const Busy busy(int(state.range(1)));
    double pickSum = 0, againSum = 0, toolSum = 0;
    for (auto _ : state) {
        QByteArray out;
        const double whole = bench::runProcess(bench::startListProgram(),
                                               {QStringLiteral("--first-pick"), QStringLiteral("--home"), dir}, &out);
        const double tool = bench::runProcess(QStringLiteral("sqlite3"),
                                              {QStringLiteral("-readonly"), file, QStringLiteral("PRAGMA quick_check")});
        const double pick = figure(out, "first_pick_ms");
        const double again = figure(out, "again_ms");
        if (whole < 0 || tool < 0 || pick < 0 || again < 0) {
            state.SkipWithError("a process failed");
            break;
        }
        state.SetIterationTime(pick / 1000);
        pickSum += pick;
        againSum += again;
        toolSum += tool * 1000;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["first_pick_ms"] = pickSum / n;
    state.counters["again_ms"] = againSum / n;
    state.counters["quick_check_ms"] = toolSum / n;
    state.counters["ratio"] = toolSum > 0 ? pickSum / toolSum : 0;
}

BENCHMARK(BM_FirstPick)->Args({50000, 0})->Args({50000, 8})->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }

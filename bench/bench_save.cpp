// Saving one project: the main record, summary, detail record and lists in one
// transaction. Each save ends in one commit, and with the journal in DELETE
// mode that commit waits for the disk to sync the file (and its journal), so
// the time is dominated by that single sync, not by the number of list rows.
#include "app/datafiles.h"
#include "app/globals.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "project_form/savers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

using namespace qolva;
using namespace qolva::project_form;

namespace {
ProjectRecord sample(const QString &name, int persons, int units)
{
    ProjectRecord r;
    r.main.set(QStringLiteral("MC_XMZ"), name);
    r.main.set(QStringLiteral("MC_DW"), QStringLiteral("中国航天科技集团有限公司第五研究院"));
    r.main.set(QStringLiteral("CG_LX"), kTypeApplied);
    r.main.set(QStringLiteral("DJ_RQXX"), QStringLiteral("2020.10.29"));
    r.main.set(QStringLiteral("XM_ZTZ"), QStringLiteral("1200"));
    for (int i = 0; i < persons; ++i)
        r.persons << PersonRow{QStringLiteral("王建国%1").arg(i), QStringLiteral("男"), QStringLiteral("1970.05.01"),
                               QStringLiteral("研究员"), QStringLiteral("博士研究生"), QStringLiteral("否"),
                               QStringLiteral("北京理工大学"), QStringLiteral("负责总体方案设计与关键技术攻关")};
    for (int i = 0; i < units; ++i)
        r.units << UnitRow{QStringLiteral("协作单位%1").arg(i), QStringLiteral("北京市海淀区中关村南大街5号"),
                           QStringLiteral("100081"), QStringLiteral("李主任"), QStringLiteral("010-68912345")};
    r.summary = QByteArray(20000, 'x');
    return r;
}
} // namespace

// A first save from the entry window: every iteration inserts a new project.
static void BM_SaveNewProject(benchmark::State &state)
{
    const int persons = int(state.range(0)), units = int(state.range(1));
    const SavePlaces places;
    int n = 0;
    for (auto _ : state) {
        EntrySaveState entry;
        const auto r = saveFromEntry(entry, sample(QStringLiteral("新项目%1-%2").arg(persons).arg(n++), persons, units), places);
        benchmark::DoNotOptimize(r.outcome);
    }
}
BENCHMARK(BM_SaveNewProject)->Args({0, 0})->Args({20, 10})->Unit(benchmark::kMillisecond);

// A save from the edit window that rewrites the same project every time.
static void BM_SaveEditedProject(benchmark::State &state)
{
    const int persons = int(state.range(0)), units = int(state.range(1));
    const SavePlaces places;
    const ProjectRecord r = sample(QStringLiteral("编辑项目%1").arg(persons), persons, units);
    EntrySaveState entry;
    saveFromEntry(entry, r, places);  // refused as a duplicate when the benchmark runs again
    for (auto _ : state) {
        const auto res = saveFromEdit(r.key(), QString(), r, places);
        benchmark::DoNotOptimize(res.outcome);
    }
}
BENCHMARK(BM_SaveEditedProject)->Args({0, 0})->Args({20, 10})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    paths::setRoot(dir.path());
    paths::populate();
    gConnString = currentYearDbPath();
    ui::testing::setScripted(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

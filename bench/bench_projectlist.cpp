// Fills the main project list from a current-year database of 1,000, 10,000
// and 100,000 projects. Compare with the sqlite3 tool selecting the same
// columns:  sqlite3 FILE "SELECT XH_CGDJH,BZHU2,MC_XMZ,MC_DW,DJ_RQ,CG_LX,RYS,ZG_BM FROM JCSJB" >/dev/null
#include "benchdata.h"

#include "app/globals.h"
#include "app/projectlist.h"
#include "platform/paths/programfolder.h"
#include "app/datafiles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace qolva;

namespace {
QTemporaryDir *g_dir = nullptr;

QString databaseWith(int n)
{
    static std::map<int, QString> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    const QString path = g_dir->path() + QStringLiteral("/list%1.mdb").arg(n);
    QFile::copy(paths::blankDir() + QStringLiteral("/qolvadata/QOLVA1.mdb"), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    bench::generateProjects(path, n);
    made[n] = path;
    if (qEnvironmentVariableIsSet("QOLVA_BENCH_KEEP"))
        qInfo("database with %d projects: %s", n, qPrintable(path));
    return path;
}
} // namespace

static void BM_FillProjectList(benchmark::State &state)
{
    const int n = int(state.range(0));
    gConnString = databaseWith(n);
    gListSql = ProjectListQuery::all();
    ProjectListView list;
    list.setColumns({QStringLiteral("成果登记号"), QStringLiteral("奖项"), QStringLiteral("项目名称"),
                     QStringLiteral("申报登记单位"), QStringLiteral("年度"), QStringLiteral("成果类型"),
                     QStringLiteral("主要完成人"), QStringLiteral("主管部门")},
                    {1400, 1000, 3500, 4000, 1000, 1200, 4500, 4500});
    setMainProjectList(&list, nullptr);
    for (auto _ : state) {
        FillProjectList(&list);
        benchmark::DoNotOptimize(list.count());
    }
    state.counters["rows"] = list.count();
    setMainProjectList(nullptr, nullptr);
}
BENCHMARK(BM_FillProjectList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    if (qEnvironmentVariableIsSet("QOLVA_BENCH_KEEP"))
        dir.setAutoRemove(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

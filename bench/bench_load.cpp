// Reading one stored project (main record, both detail records, three lists)
// from a current-year database of 1,000 projects: with 20 persons and 10 units,
// and with no list rows. Data side only; no window is filled.
#include "benchdata.h"

#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "project_form/loader.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace qolva;
using namespace qolva::project_form;

namespace {
QTemporaryDir *g_dir = nullptr;

QString databaseWith(int persons, int units)
{
    const QString path = g_dir->path() + QStringLiteral("/load%1-%2.mdb").arg(persons).arg(units);
    if (!QFile::exists(path)) {
        QFile::copy(paths::blankDir() + QStringLiteral("/qolvadata/QOLVA1.mdb"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        bench::generateProjects(path, 1000, {persons, units, 0});
    }
    return path;
}

// The key of a project in the middle of the file.
ProjectKey middleProject(const QString &path)
{
    db::Connection c(path);
    QSqlQuery q = c.exec(QStringLiteral("SELECT MC_XMZ, MC_DW FROM JCSJB LIMIT 1 OFFSET 500"));
    q.next();
    return {q.value(0).toString(), q.value(1).toString()};
}
} // namespace

static void BM_LoadProject(benchmark::State &state)
{
    const QString path = databaseWith(int(state.range(0)), int(state.range(1)));
    const ProjectKey key = middleProject(path);
    for (auto _ : state) {
        const auto r = loadProject(path, key);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LoadProject)->Args({0, 0})->Args({20, 10})->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

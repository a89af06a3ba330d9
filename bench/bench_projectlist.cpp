// The project lists over 1,000, 10,000 and 100,000 generated projects: the
// main list (every project of the current year), the current-year result
// list of a query, the earlier-years list over the history database, and a
// header click sorting the filled list by project name. Each list is read
// beside the sqlite3 tool selecting the same columns of the same rows in the
// same run (BM_Sqlite3Tool_*: the whole tool process, its start included).
//
// BM_StartToList is the whole program, started as a user starts it, up to
// its shown list (bench_startlist), less the same start on the blank
// database, beside the sqlite3 tool on the same file; small rows (a name, a
// unit and a year per project) and full rows.
//
// QOLVA_BENCH_DIR=<folder> keeps the generated databases for later runs.
#include "benchdata.h"

#include "app/globals.h"
#include "app/projectlist.h"
#include "main/querycondition.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QProcess>

#include <algorithm>

using namespace qolva;

namespace {
const QString kListColumns = QStringLiteral("XH_CGDJH,BZHU2,MC_XMZ,MC_DW,DJ_RQ,CG_LX,RYS,ZG_BM,DC_BJ,JCSJB.rowid");

QString currentYear(int n) { return bench::generatedDatabase(bench::benchFolder(), n); }
QString history(int n) { return bench::generatedDatabase(bench::benchFolder(), n, QStringLiteral("qolvadata/lssj.mdb")); }

// What the query window builds for 年度 等于(=) 当年.
ProjectListQuery yearQuery()
{
    QueryCondition c;
    c.field = queryFieldIndex(QStringLiteral("年度"));
    c.op = queryOperatorIndex(kEqualsLabel);
    c.value = QStringLiteral("当年");
    return buildListQuery({c});
}

struct ListWindow {
    ProjectListView list;
    ListWindow()
    {
        list.setColumns({QStringLiteral("成果登记号"), QStringLiteral("奖项"), QStringLiteral("项目名称"),
                         QStringLiteral("申报登记单位"), QStringLiteral("年度"), QStringLiteral("成果类型"),
                         QStringLiteral("主要完成人"), QStringLiteral("主管部门")},
                        {1400, 1000, 3500, 4000, 1000, 1200, 4500, 4500});
        list.resize(1000, 600);
        list.show();
        setMainProjectList(&list, nullptr);
    }
    ~ListWindow() { setMainProjectList(nullptr, nullptr); }
};

void fillList(benchmark::State &state, const QString &db, const ProjectListQuery &query)
{
    gConnString = db;
    gListSql = query;
    ListWindow w;
    for (auto _ : state) {
        FillProjectList(&w.list);
        QApplication::processEvents();   // the list is laid out and painted
        benchmark::DoNotOptimize(w.list.count());
    }
    state.counters["rows"] = w.list.count();
}

void sqliteList(benchmark::State &state, const QString &db, const ProjectListQuery &query)
{
    QString sql = QStringLiteral("SELECT %1 FROM JCSJB").arg(kListColumns);
    if (!query.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + QString(query.where).replace(QStringLiteral("?"), QStringLiteral("'当年'"));
    for (auto _ : state)
        if (!bench::runSqliteTool(db, sql))
            state.SkipWithError("sqlite3 failed");
}
} // namespace

static void BM_MainList(benchmark::State &state) { fillList(state, currentYear(int(state.range(0))), ProjectListQuery::all()); }
static void BM_Sqlite3Tool_MainList(benchmark::State &state)
{
    sqliteList(state, currentYear(int(state.range(0))), ProjectListQuery::all());
}
static void BM_CurrentYearResultList(benchmark::State &state) { fillList(state, currentYear(int(state.range(0))), yearQuery()); }
static void BM_Sqlite3Tool_CurrentYearResultList(benchmark::State &state)
{
    sqliteList(state, currentYear(int(state.range(0))), yearQuery());
}
static void BM_EarlierYearsList(benchmark::State &state) { fillList(state, history(int(state.range(0))), yearQuery()); }
static void BM_Sqlite3Tool_EarlierYearsList(benchmark::State &state)
{
    sqliteList(state, history(int(state.range(0))), yearQuery());
}

// The reading alone, no widget: the rows of the main list in memory.
static void BM_ReadMainListRows(benchmark::State &state)
{
    const QString db = currentYear(int(state.range(0)));
    for (auto _ : state) {
        const auto rows = readProjectRows(db, ProjectListQuery::all());
        benchmark::DoNotOptimize(rows.size());
    }
}

// A click on the 项目名称 header of the filled main list, twice: ascending,
// then descending.
static void BM_SortByHeaderClick(benchmark::State &state)
{
    gConnString = currentYear(int(state.range(0)));
    gListSql = ProjectListQuery::all();
    ListWindow w;
    FillProjectList(&w.list);
    for (auto _ : state) {
        Q_EMIT w.list.header()->sectionClicked(2);
        QApplication::processEvents();
    }
    state.counters["rows"] = w.list.count();
}
static void BM_Sqlite3Tool_SortByName(benchmark::State &state)
{
    const QString db = currentYear(int(state.range(0)));
    for (auto _ : state)
        if (!bench::runSqliteTool(db, QStringLiteral("SELECT %1 FROM JCSJB ORDER BY MC_XMZ").arg(kListColumns)))
            state.SkipWithError("sqlite3 failed");
}

namespace {
const char *const kKinds[] = {"small", "full"};
} // namespace

// Arguments: rows (0 small, 1 full), projects, heap set up as the program
// sets it (1) or left as it is (0). Each iteration starts the program on the
// blank database, then on the list's, then runs the sqlite3 tool on the same
// file; the time is the list's start less the empty start.
static void BM_StartToList(benchmark::State &state)
{
    const char *kind = kKinds[state.range(0)];
    const QString empty = bench::programFolder("small", 0);
    const QString listed = bench::programFolder(kind, int(state.range(1)));
    const QString file = listed + QStringLiteral("/qolvadata/QOLVA1.mdb");
    const QString sql = QStringLiteral("SELECT %1 FROM JCSJB").arg(kListColumns);
    const QStringList heap = state.range(2) ? QStringList() : QStringList{QStringLiteral("--no-heap-tuning")};
    double emptySum = 0, listSum = 0, toolSum = 0, peak = 0;
    for (auto _ : state) {
        QByteArray out;
        const double e = bench::runProcess(bench::startListProgram(), heap + QStringList{QStringLiteral("--home"), empty});
        const double l = bench::runProcess(bench::startListProgram(), heap + QStringList{QStringLiteral("--home"), listed}, &out);
        const double s = bench::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, sql});
        if (e < 0 || l < 0 || s < 0) {
            state.SkipWithError("a process failed");
            break;
        }
        state.SetIterationTime(std::max(0.0, l - e));
        emptySum += e;
        listSum += l;
        toolSum += s;
        peak = std::max(peak, out.mid(out.indexOf("peak_mib ") + 9).trimmed().toDouble());
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["empty_ms"] = emptySum / n * 1000;
    state.counters["start_ms"] = listSum / n * 1000;
    state.counters["sqlite3_ms"] = toolSum / n * 1000;
    state.counters["ratio"] = toolSum > 0 ? (listSum - emptySum) / toolSum : 0;
    state.counters["peak_MiB"] = peak;
}

#define LIST_SIZES Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()
// BM_MainList/0 is the empty start that whole-process timings subtract.
BENCHMARK(BM_MainList)->Arg(0)->LIST_SIZES;
BENCHMARK(BM_Sqlite3Tool_MainList)->LIST_SIZES;
BENCHMARK(BM_ReadMainListRows)->LIST_SIZES;
BENCHMARK(BM_CurrentYearResultList)->LIST_SIZES;
BENCHMARK(BM_Sqlite3Tool_CurrentYearResultList)->LIST_SIZES;
BENCHMARK(BM_EarlierYearsList)->LIST_SIZES;
BENCHMARK(BM_Sqlite3Tool_EarlierYearsList)->LIST_SIZES;
BENCHMARK(BM_SortByHeaderClick)->LIST_SIZES;
BENCHMARK(BM_Sqlite3Tool_SortByName)->LIST_SIZES;
BENCHMARK(BM_StartToList)->ArgsProduct({{0, 1}, {100000}, {1, 0}})->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }

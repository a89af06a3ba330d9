// The tallies over 1,000, 10,000 and 100,000 generated projects: the three
// tallies of the national statistics, and the department statistics table
// (count per competent department, written into its document; the preview is
// a fake that starts nothing). Beside each, the sqlite3 tool runs the same
// aggregates as SQL over the same file in the same run (BM_Sqlite3Tool_*:
// the whole tool process, its start included).
//
// QOLVA_BENCH_DIR=<folder> keeps the generated databases for later runs.
#include "benchdata.h"

#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "reports/stattally.h"
#include "reports/summarytables.h"

#include "support/fakewordprocessor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace qolva;

namespace {
QString currentYear(int n) { return bench::generatedDatabase(bench::benchFolder(), n); }

// The national statistics' aggregates as SQL: projects with their detail
// record, by unit nature, evaluation, type, topic source and funds; their
// members by education, birth year and title; their property items by kind.
QString nationalStatisticsSql()
{
    QString sql;
    const struct {
        const char *detail;
        const char *types;
    } kinds[] = {{"zDetailInfo1", "'基础理论','软科学'"}, {"zDetailInfo2", "'应用技术'"}};
    for (const auto &k : kinds) {
        const QString from = QStringLiteral("FROM JCSJB j JOIN %1 d ON d.MC_XMZ = j.MC_XMZ AND d.MC_DW = j.MC_DW "
                                            "WHERE j.MC_XMZ <> '' AND j.MC_DW <> '' AND j.CG_LX IN (%2)")
                                 .arg(QLatin1String(k.detail), QString::fromUtf8(k.types));
        sql += QStringLiteral("SELECT d.danweishuxing1, d.danweishuxing3, d.pingjiafangshi, d.chengguoleixing, "
                              "d.ketilaiyuan1, d.ketilaiyuan2, count(*), sum(d.jingfeitouruzongji+0), "
                              "sum(d.guojiatouru+0), sum(d.bumentouru+0), sum(d.difangtouruheji+0), "
                              "sum(d.jijintouru+0), sum(d.ziyouzijin+0), sum(d.yinhangdaikuan+0), "
                              "sum(d.guowaizijin+0), sum(d.qitazijin+0) %1 GROUP BY 1,2,3,4,5,6;")
                   .arg(from);
        sql += QStringLiteral("SELECT d.danweishuxing1, d.danweishuxing3, m.education, substr(m.birthdate,1,4), "
                              "m.jishuzhicheng, count(*) %1 AND 1 GROUP BY 1,2,3,4,5;")
                   .arg(QString(from).replace(QStringLiteral("WHERE"),
                                              QStringLiteral("JOIN zGroupMember m ON m.xiangmumingcheng = d.MC_XMZ "
                                                             "AND m.shenqingdanweimingcheng = d.MC_DW WHERE")));
    }
    sql += QStringLiteral(
        "SELECT d.danweishuxing1, d.danweishuxing3, i.zhuanlileixing, count(*) FROM JCSJB j JOIN zDetailInfo2 d "
        "ON d.MC_XMZ = j.MC_XMZ AND d.MC_DW = j.MC_DW JOIN zZhishichanquan i ON i.xiangmumingcheng = d.MC_XMZ "
        "AND i.shenqingdanweimingcheng = d.MC_DW WHERE j.CG_LX = '应用技术' GROUP BY 1,2,3;");
    sql += QStringLiteral(
        "SELECT d.danweishuxing1, d.danweishuxing3, d.chengguoshuxing, d.chengguoshuiping, d.chengguosuochujieduan, "
        "d.suoshugaoxinjishulingyu, d.chengguoyingyonghangye, d.yingyongzhuangtai, d.weiyingyonghuotingyongyuanyin, "
        "d.zhuanhuafangshi1, count(*), sum(d.zhuanhuaxiaoyizongshouru+0), sum(d.jinglirun+0) FROM JCSJB j "
        "JOIN zDetailInfo2 d ON d.MC_XMZ = j.MC_XMZ AND d.MC_DW = j.MC_DW WHERE j.CG_LX = '应用技术' "
        "GROUP BY 1,2,3,4,5,6,7,8,9,10;");
    return sql;
}
} // namespace

static void BM_NationalStatisticsTallies(benchmark::State &state)
{
    const QString path = currentYear(int(state.range(0)));
    for (auto _ : state) {
        reports::StatTable achievement;
        reports::StatTable applied;
        db::Connection conn(path);
        reports::TallyBasicTheoryProjects(conn, achievement);
        reports::TallyAppliedTechUse(conn, applied);
        reports::TallyAppliedTechProjects(conn, achievement);
        benchmark::DoNotOptimize(achievement.at(1, 1) + applied.at(1, 1));
    }
}
static void BM_Sqlite3Tool_NationalStatisticsTallies(benchmark::State &state)
{
    const QString path = currentYear(int(state.range(0)));
    const QString sql = nationalStatisticsSql();
    for (auto _ : state)
        if (!bench::runSqliteTool(path, sql))
            state.SkipWithError("sqlite3 failed");
}

// The department statistics command as the user starts it.
static void BM_DepartmentStatistics(benchmark::State &state)
{
    QTemporaryDir folder;
    paths::setRoot(folder.path());
    paths::populate();
    gConnString = currentYear(int(state.range(0)));
    ui::testing::setScripted(true);
    doc::testing::FakeWordProcessor word;
    doc::testing::setWordProcessor(&word);
    for (auto _ : state)
        reports::PrintDepartmentStatistics(nullptr);
    doc::testing::setWordProcessor(nullptr);
    if (word.calls.size() != int(state.iterations()))
        state.SkipWithError("the table was not shown");
}
static void BM_Sqlite3Tool_DepartmentStatistics(benchmark::State &state)
{
    const QString path = currentYear(int(state.range(0)));
    for (auto _ : state)
        if (!bench::runSqliteTool(path, QStringLiteral("SELECT COALESCE(ZG_BM,'') AS d, COUNT(*) FROM JCSJB GROUP BY d "
                                                       "ORDER BY d")))
            state.SkipWithError("sqlite3 failed");
}

#define TALLY_SIZES Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_NationalStatisticsTallies)->TALLY_SIZES;
BENCHMARK(BM_Sqlite3Tool_NationalStatisticsTallies)->TALLY_SIZES;
BENCHMARK(BM_DepartmentStatistics)->TALLY_SIZES;
BENCHMARK(BM_Sqlite3Tool_DepartmentStatistics)->TALLY_SIZES;

// --print-sql prints the aggregates the sqlite3 tool runs, for timing it alone:
//   sqlite3 -readonly FILE "$(bench_tallies --print-sql)"
int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--print-sql") == 0) {
        std::fputs(nationalStatisticsSql().toUtf8().constData(), stdout);
        return 0;
    }
    return bench::runBenchmarks(argc, argv);
}

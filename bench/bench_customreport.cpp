// The custom report of six fields over every project of a current-year
// database of 1,000 and 10,000 projects: the query, one added table row per
// project and the saved document. The time per row should stay flat as the
// report grows. Peak memory of one size alone:
//   farm-bench -- build/bench/bench_customreport --benchmark_filter=/10000
#include "benchdata.h"

#include "platform/paths/programfolder.h"
#include "reports/customreport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace qolva;

namespace {
QTemporaryDir *g_dir = nullptr;

void BM_CustomReport(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString db = bench::databaseWith(g_dir->path(), n);
    const QList<reports::ReportField> fields = reports::chosenFields(
        {QStringLiteral("成果登记号"), QStringLiteral("项目名称"), QStringLiteral("申请登记单位"),
         QStringLiteral("主要完成人"), QStringLiteral("项目总投资"), QStringLiteral("成果类型")});
    const QString tmpl = paths::blankDir() + QStringLiteral("/templete/bbSAMPLE.docx");
    const QString out = g_dir->filePath(QStringLiteral("djbb_print.docx"));
    size_t rows = 0;
    for (auto _ : state) {
        const std::vector<QStringList> values = reports::readReportRows(db, fields, QString(), {});
        reports::writeReportDocument(tmpl, out, fields, values);
        rows = values.size();
    }
    state.counters["rows"] = double(rows);
    state.counters["doc_kB"] = double(QFileInfo(out).size()) / 1024.0;
    state.counters["peak_MB"] = bench::peakMemoryMb();
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * int64_t(rows));
}
BENCHMARK(BM_CustomReport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

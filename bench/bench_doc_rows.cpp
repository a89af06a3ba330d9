// Document table fills: the summary tables of 1,000, 5,000 and 10,000
// projects. BM_FillSummaryRows is the document alone (one added row and eight
// cell texts per project, the file written once); BM_ProjectSummaryTable and
// BM_ResultSummaryTable are the two commands as the user starts them, over a
// database of generated projects (the preview is a fake that starts
// nothing), beside the sqlite3 tool selecting the same rows in the same run.
// The time per row (items_per_second) should stay flat as the table grows.
//
// QOLVA_BENCH_DIR=<folder> keeps the generated databases for later runs.
#include "benchdata.h"

#include "app/globals.h"
#include "main/resultsummary.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "reports/summarytables.h"

#include "support/fakewordprocessor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

using namespace qolva;

namespace {
void BM_FillSummaryRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString tmpl = paths::blankDir() + QStringLiteral("/templete/tempqolva/DJ_XMHZB2.dotx");
    const QString out = dir.filePath(QStringLiteral("0.docx"));
    for (auto _ : state) {
        doc::Document d = doc::Document::fromTemplate(tmpl, out);
        doc::Table &t = d.table(1);
        for (int n = 1; n < rows; ++n)
            t.addRow();
        for (int n = 1; n <= rows; ++n) {
            t.cell(n + 3, 1).setText(QString::number(n));
            for (int c = 2; c <= 8; ++c)
                t.cell(n + 3, c).setText(QStringLiteral("项目%1-%2 O'Brien & <Co>").arg(n).arg(c));
        }
        d.save();
    }
    state.SetComplexityN(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

// A program folder whose current-year database holds n generated projects.
struct Folder {
    QTemporaryDir dir;
    doc::testing::FakeWordProcessor word;
    explicit Folder(int n)
    {
        paths::setRoot(dir.path());
        paths::populate();
        gConnString = bench::generatedDatabase(bench::benchFolder(), n);
        gListSql = ProjectListQuery::all();
        ui::testing::setScripted(true);
        doc::testing::setWordProcessor(&word);
    }
    ~Folder() { doc::testing::setWordProcessor(nullptr); }
};

template <typename Command>
void runCommand(benchmark::State &state, Command command)
{
    Folder f(int(state.range(0)));
    for (auto _ : state)
        command();
    if (f.word.calls.size() != int(state.iterations()))
        state.SkipWithError("the table was not shown");
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ProjectSummaryTable(benchmark::State &state)
{
    runCommand(state, [] { reports::PrintProjectSummary(nullptr); });
}
void BM_ResultSummaryTable(benchmark::State &state)
{
    runCommand(state, [] { showResultSummaryTable(false, nullptr); });
}
void BM_Sqlite3Tool_SummaryRows(benchmark::State &state)
{
    const QString path = bench::generatedDatabase(bench::benchFolder(), int(state.range(0)));
    for (auto _ : state)
        if (!bench::runSqliteTool(path, QStringLiteral("SELECT XH_CGDJH,MC_XMZ,MC_DW,DWS,RYS,CG_MJ,LNCZ_BJ FROM JCSJB "
                                                       "ORDER BY XH_CGDJH,ZG_BM,MC_DW,JC_DAH ASC")))
            state.SkipWithError("sqlite3 failed");
}

#define TABLE_SIZES Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_FillSummaryRows)->TABLE_SIZES->Complexity(benchmark::oN);
BENCHMARK(BM_ProjectSummaryTable)->TABLE_SIZES->Complexity(benchmark::oN);
BENCHMARK(BM_ResultSummaryTable)->TABLE_SIZES->Complexity(benchmark::oN);
BENCHMARK(BM_Sqlite3Tool_SummaryRows)->TABLE_SIZES;
} // namespace

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }

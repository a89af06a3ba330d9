// Fills the result-list summary table with 250, 500 and 1,000 projects: one
// added row and eight cell texts per project. The time per row should stay
// flat as the table grows.
#include "platform/doc/document.h"
#include "platform/paths/programfolder.h"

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
        doc::Document d = doc::Document::open(tmpl);
        d.convertToDocument();
        doc::Table &t = d.table(1);
        for (int n = 1; n <= rows; ++n) {
            t.addRow();
            t.cell(n + 3, 1).setText(QString::number(n));
            for (int c = 2; c <= 8; ++c)
                t.cell(n + 3, c).setText(QStringLiteral("项目%1-%2 O'Brien & <Co>").arg(n).arg(c));
        }
        t.deleteRow(rows + 4);
        d.saveAs(out);
    }
    state.SetComplexityN(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_FillSummaryRows)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

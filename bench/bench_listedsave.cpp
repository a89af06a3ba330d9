// A save from a project window while the main list shows 100 or 100,000
// projects. The save itself is one transaction whatever the list holds; what
// follows it on the list is:
//   BM_EditSave: the edit window, opened from a result list, rewrites the
//     main list's row of its project, found by the project's key. The project
//     is the list's last row, so the search passes every row.
//   BM_EntrySave: the entry window saves and the main list is filled again
//     from its query, as after every entry save; that fill reads every listed
//     row (bench_projectlist's BM_MainList, beside the sqlite3 tool).
// Arguments: projects stored, projects listed (the last ones stored). Read
// the /100000/100000 figure against /100000/100 (the list alone) and against
// /100/100 (the list and the database's size) of the same run, the cases
// taken in turn:
//   bench_listedsave --benchmark_filter=BM_EditSave --benchmark_repetitions=8
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include "benchdata.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/frm_zhu.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "project_form/services.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;

namespace {

// A program folder whose current-year database holds `stored` generated
// projects, the last `listed` of them shown in the main window's list.
class ListedFolder {
public:
    ListedFolder(int stored, int listed)
    {
        paths::setRoot(m_dir.path());
        paths::populate();
        gConnString = currentYearDbPath();
        bench::generateProjects(gConnString, stored, {0, 0, 0});
        mainWindow()->Form_Load();
        gListSql = listed < stored ? ProjectListQuery{QStringLiteral("rowid > ?"), {stored - listed}, QString()}
                                   : ProjectListQuery::all();
        FillProjectList(mainProjectList());
    }
    ~ListedFolder()
    {
        for (ProjectWindow *w : {entryWindow(), editWindow()}) {
            if (w) {
                ui::testing::setNextAnswer(ui::Answer::No);
                w->close();
            }
        }
        if (frm_zhu *m = mainWindow())
            m->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ProjectListView *list() const { return mainProjectList(); }

private:
    QTemporaryDir m_dir;
};

} // namespace

static void BM_EditSave(benchmark::State &state)
{
    ListedFolder folder(int(state.range(0)), int(state.range(1)));
    const ProjectRows &rows = folder.list()->listModel()->rows();
    gSelName = rows.name(rows.size() - 1);
    gSelUnit = rows.unit(rows.size() - 1);
    gSelIndex = 0;
    gEditMode = QStringLiteral("0");
    showEditWindow(EditOpener::CurrentYearResults);
    ProjectWindow *w = editWindow();
    int n = 0;
    for (auto _ : state) {
        w->Text5->setText(QStringLiteral("北京市海淀区%1号").arg(n++));
        if (saveEdit(*w) != SaveResult::Saved)
            state.SkipWithError("the save failed");
    }
    state.counters["listed"] = double(rows.size());
}
BENCHMARK(BM_EditSave)->Args({100, 100})->Args({100000, 100})->Args({100000, 100000})->Unit(benchmark::kMillisecond);

static void BM_EntrySave(benchmark::State &state)
{
    ListedFolder folder(int(state.range(0)), int(state.range(1)));
    showEntryWindow(QStringLiteral("应用技术"), false);
    ProjectWindow *w = entryWindow();
    w->Text3->setText(QStringLiteral("新录入的项目"));
    w->Text4->setText(QStringLiteral("中国航天科技集团有限公司第五研究院"));
    int n = 0;
    for (auto _ : state) {
        w->Text5->setText(QStringLiteral("北京市海淀区%1号").arg(n++));
        if (saveEntry(*w) != SaveResult::Saved)
            state.SkipWithError("the save failed");
    }
    state.counters["listed"] = double(folder.list()->count());
}
BENCHMARK(BM_EntrySave)->Args({100, 100})->Args({100000, 100})->Args({100000, 100000})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    ui::testing::setScripted(true);
    gSkipWordNotice = true;
    return bench::runBenchmarks(argc, argv);
}

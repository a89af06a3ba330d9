// Opening the edit window on a stored project: the window is built, its
// choice lists filled, the project read and put into every page and list, and
// the window closed again. With 20 persons and 10 units, and with no list rows.
#include "app/datafiles.h"
#include "app/globals.h"
#include "benchdata.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace qolva;
using namespace qolva::project_form;

namespace {
// Appends a project of the given shape and returns its name and unit.
std::pair<QString, QString> projectWith(int persons, int units)
{
    static int next = 0;
    const int n = 100000 + next++;
    bench::generateProjects(gConnString, 1, {persons, units, 0}, n);
    db::Connection c(gConnString, db::OpenFlags::ReadOnly);
    QSqlQuery q = c.exec(QStringLiteral("SELECT MC_XMZ, MC_DW FROM JCSJB ORDER BY rowid DESC LIMIT 1"));
    q.next();
    return {q.value(0).toString(), q.value(1).toString()};
}
} // namespace

static void BM_OpenEditWindow(benchmark::State &state)
{
    const auto [name, unit] = projectWith(int(state.range(0)), int(state.range(1)));
    gSelName = name;
    gSelUnit = unit;
    gEditMode = QStringLiteral("0");
    for (auto _ : state) {
        ProjectWindow *w = frm_xg();
        benchmark::DoNotOptimize(w->Text3->text());
        state.PauseTiming();
        ui::testing::setNextAnswer(ui::Answer::No);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditWindow)->Args({0, 0})->Args({20, 10})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    paths::setRoot(dir.path());
    paths::populate();
    gConnString = currentYearDbPath();
    gSkipWordNotice = true;
    ui::testing::setScripted(true);
    bench::generateProjects(gConnString, 1000, {5, 3, 2});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

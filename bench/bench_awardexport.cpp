// The award export of n highlighted projects (5 persons, 3 units, a summary
// document holding a picture and a numbered list) into VESKAR's database.
// Every iteration starts from blank award databases and empty document
// folders. The counters split the time between the summary documents and
// the rows (one transaction over the current-year database with both award
// databases attached, commit included); peak_rss_MB is the process's peak
// resident memory so far (run one size per process to read it per size).
#include "app/datafiles.h"
#include "app/globals.h"
#include "exchange/awardexport.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "benchdata.h"
#include "unit/doc/docfixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace qolva;

namespace {

QByteArray summaryDocument(const QString &dir)
{
    QByteArray body = "<w:p><w:r><w:t>二、项目简介</w:t></w:r></w:p>";
    for (int i = 0; i < 12; ++i)
        body += "<w:p><w:r><w:t>本项目针对复杂电磁环境下的目标探测问题，研制了新型相控阵雷达信号处理系统，"
                "解决了多目标跟踪与抗干扰等关键技术难题。</w:t></w:r></w:p>";
    body += "<w:p>" + test::pictureRun(609600, 457200) + "</w:p>";
    for (int i = 0; i < 4; ++i)
        body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                "<w:r><w:t>主要技术指标达到国内领先水平</w:t></w:r></w:p>";
    return test::writeSummaryDocx(dir + QStringLiteral("/summary.docx"), body, test::pngImage(64, 48));
}

// The sibling programs' blank files and both document folders.
void resetSiblings(const QString &root)
{
    const QString src = paths::siblingBlankDir();
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString dst = root + QLatin1Char('/') + QDir(src).relativeFilePath(f);
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::remove(dst);
        QFile::copy(f, dst);
        QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
    }
    for (const char *folder : {"/NonceData/xm_doc", "/PEXU/NonceData/xm_doc"}) {
        QDir(root + QLatin1String(folder)).removeRecursively();
        QDir().mkpath(root + QLatin1String(folder));
    }
}

} // namespace

static void BM_AwardExport(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    paths::setRoot(dir.path());
    paths::populate();
    gConnString = currentYearDbPath();
    gAppTitle = QStringLiteral("QOLVA2020版");
    setFixedToday(QDate(2020, 6, 15));
    bench::generateProjects(gConnString, n, {5, 3, 2});
    QList<project_form::ProjectKey> keys;
    {
        db::Connection c(gConnString);
        c.exec(QStringLiteral("UPDATE XMJJ SET JS_SM = ?"), {summaryDocument(dir.path())});
        QSqlQuery q = c.exec(QStringLiteral("SELECT MC_XMZ, MC_DW FROM JCSJB ORDER BY rowid"));
        while (q.next())
            keys.append({q.value(0).toString(), q.value(1).toString()});
    }
    double documentsMs = 0, rowsMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetSiblings(dir.path());
        {
            db::Connection c(gConnString);
            c.exec(QStringLiteral("UPDATE JCSJB SET SB_BJ = 0"));
        }
        ui::testing::clearMessages();
        state.ResumeTiming();
        const auto r = exchange::exportToAwardDatabases(keys, [](const QString &) {});
        if (!r.committed || r.veskar != n)
            state.SkipWithError("the export did not write every project");
        documentsMs += double(r.documentsMs);
        rowsMs += double(r.rowsMs);
    }
    state.counters["documents_ms"] = benchmark::Counter(documentsMs, benchmark::Counter::kAvgIterations);
    state.counters["rows_ms"] = benchmark::Counter(rowsMs, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = bench::peakMemoryMb();
    setFixedToday(QDate());
}
BENCHMARK(BM_AwardExport)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::testing::setScripted(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

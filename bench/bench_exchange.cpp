// Exchange files at 1,000 and 10,000 projects (5 persons, 3 units, 2 IP
// items, a 4 KB summary each): (1) exporting them all, (2) importing that
// file without duplicates into a database holding as many others, (3) the
// replace with every project listed and ticked. One job per process, so
// that the peak memory (ru_maxrss) is the job's own:
//
//   bench_exchange --prepare DIR N       data, program folder and sqlite3 scripts
//   bench_exchange --benchmark_filter=BM_Export DIR    (likewise BM_Import, BM_Replace)
//
// DIR/export.sql, import.sql and replace.sql do the same copies with the
// sqlite3 tool (ATTACH, INSERT ... SELECT, the same column lists and the
// same kind of target), for comparison.
#include "benchdata.h"

#include "app/datafiles.h"
#include "app/schema.h"
#include "exchange/exchangeexport.h"
#include "exchange/importexchange.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <sys/resource.h>

using namespace qolva;

namespace {
QString g_dir;

QString file(const QString &name) { return g_dir + QLatin1Char('/') + name; }

// A plain copy, as cp makes it (the jobs' own copies are flushed to disk).
void copy(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile::copy(from, to);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

QString columns(const QString &table, bool incoming)
{
    if (!incoming)
        return exchange::exchangeColumns(table).join(QLatin1Char(','));
    QStringList cols = schema::columnsOf(table);
    cols.removeAll(QStringLiteral("DC_BJ"));
    cols.removeAll(QStringLiteral("DRSC_BJ"));
    return cols.join(QLatin1Char(','));
}

// The sqlite3 tool's side of each job.
void writeScripts()
{
    const auto write = [](const QString &name, const QString &text) {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
    };
    QString exp = QStringLiteral("ATTACH 'out.mdb' AS dc;\nBEGIN;\n");
    for (const QString &t : schema::projectTables())
        exp += QStringLiteral("UPDATE %1 SET DC_BJ=0 WHERE DC_BJ<>0;\nUPDATE %1 SET DC_BJ=1;\n").arg(t);
    exp += QStringLiteral("COMMIT;\nBEGIN;\n");
    for (const QString &t : schema::projectTables())
        exp += QStringLiteral("INSERT INTO dc.%1 (%2) SELECT %2 FROM main.%1 WHERE DC_BJ<>0;\n").arg(t, columns(t, false));
    exp += QStringLiteral("COMMIT;\nBEGIN;\n");
    for (const QString &t : schema::projectTables())
        exp += QStringLiteral("UPDATE %1 SET DC_BJ=0 WHERE DC_BJ<>0;\n").arg(t);
    exp += QStringLiteral("COMMIT;\n");
    write(QStringLiteral("export.sql"), exp);

    QString imp = QStringLiteral("ATTACH 'stage.mdb' AS st;\nBEGIN;\n");
    QString rep = imp;
    for (const QString &t : schema::projectTables()) {
        const auto [name, unit] = schema::keyColumns(t);
        rep += QStringLiteral("DELETE FROM main.%1 WHERE (%2,%3) IN (SELECT MC_XMZ, MC_DW FROM st.JCSJB);\n").arg(t, name, unit);
    }
    for (const QString &t : schema::projectTables()) {
        const QString line = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM st.%1;\n").arg(t, columns(t, true));
        imp += line;
        rep += line;
    }
    imp += QStringLiteral("COMMIT;\n");
    rep += QStringLiteral("COMMIT;\n");
    write(QStringLiteral("import.sql"), imp);
    write(QStringLiteral("replace.sql"), rep);
}

void prepare(int n)
{
    QDir().mkpath(file(QStringLiteral("prog")));
    paths::setRoot(file(QStringLiteral("prog")));
    paths::populate();
    const QString blank = paths::blankDir() + QStringLiteral("/qolvadata/QOLVA1.mdb");
    copy(blank, file(QStringLiteral("src.mdb")));
    bench::generateProjects(file(QStringLiteral("src.mdb")), n);
    copy(blank, file(QStringLiteral("others.mdb")));
    bench::generateProjects(file(QStringLiteral("others.mdb")), n, {}, 10 * n);
    exchange::writeExchangeFile(file(QStringLiteral("src.mdb")), QStringLiteral("1"), {}, file(QStringLiteral("export.mdb")));
    copy(blankExchangeDbPath(), file(QStringLiteral("blank_exchange.mdb")));
    writeScripts();
}

void report(benchmark::State &state) { state.counters["peak_MB"] = bench::peakMemoryMb(); }

void enterFolder() { paths::setRoot(file(QStringLiteral("prog"))); }

} // namespace

// (1) Mark every project, write the exchange file, clear the marks.
static void BM_Export(benchmark::State &state)
{
    enterFolder();
    const QString src = file(QStringLiteral("src.mdb"));
    for (auto _ : state) {
        {
            db::Connection conn(src);
            exchange::markForExport(conn, {}, true);
        }
        exchange::writeExchangeFile(src, QStringLiteral("DC_BJ<>0"), {}, file(QStringLiteral("out.mdb")));
        db::Connection conn(src);
        db::Transaction t(conn, {QStringLiteral("main")});
        exchange::clearAllExportMarks(conn);
        t.commit();
    }
    report(state);
}
BENCHMARK(BM_Export)->Iterations(1)->Unit(benchmark::kMillisecond);

// (2) Stage and check the file, find no duplicate, append it all.
static void BM_Import(benchmark::State &state)
{
    enterFolder();
    const QString work = file(QStringLiteral("work.mdb"));
    for (auto _ : state) {
        copy(file(QStringLiteral("others.mdb")), work);
        exchange::stageImportFile(file(QStringLiteral("export.mdb")));
        exchange::validateStagedFile(stagingDbPath(), file(QStringLiteral("export.mdb")));
        if (!exchange::findDuplicates(work, stagingDbPath()).isEmpty())
            state.SkipWithError("unexpected duplicates");
        exchange::appendImport(work, stagingDbPath());
    }
    report(state);
}
BENCHMARK(BM_Import)->Iterations(1)->Unit(benchmark::kMillisecond);

// (3) Every incoming project listed and ticked: each replaces its stored twin.
static void BM_Replace(benchmark::State &state)
{
    enterFolder();
    const QString work = file(QStringLiteral("work.mdb"));
    for (auto _ : state) {
        copy(file(QStringLiteral("src.mdb")), work);
        exchange::stageImportFile(file(QStringLiteral("export.mdb")));
        exchange::validateStagedFile(stagingDbPath(), file(QStringLiteral("export.mdb")));
        QList<exchange::ReplaceChoice> choices;
        for (const exchange::IncomingDuplicate &d : exchange::findDuplicates(work, stagingDbPath()))
            choices.append({d.name, d.unit, true});
        exchange::replaceImport(work, stagingDbPath(), choices);
        state.counters["listed"] = double(choices.size());
    }
    report(state);
}
BENCHMARK(BM_Replace)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--prepare") {
        g_dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
        prepare(QByteArray(argv[3]).toInt());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: bench_exchange --prepare DIR N | bench_exchange [benchmark options] DIR\n");
        return 2;
    }
    g_dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

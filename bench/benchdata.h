#pragma once
// Generated project data for the benchmarks: realistic Chinese texts in all
// seven project tables.

#include <QString>
#include <QStringList>

namespace qolva::bench {

struct ProjectShape {
    int persons = 5;
    int units = 3;
    int iprItems = 2;
};

// Appends n projects (numbered from first) to the database at dbPath.
void generateProjects(const QString &dbPath, int n, ProjectShape shape = {}, int first = 0);

// Appends n small projects to the database at dbPath: a name, a unit and a
// year each, nothing else.
void generateSmallProjects(const QString &dbPath, int n);

// A blank current-year database in the folder holding n generated projects,
// made on the first call for that folder and n and reused afterwards.
QString databaseWith(const QString &folder, int n);

// The folder for generated databases: QOLVA_BENCH_DIR when set (kept between
// runs, so that a whole-process timing does not include the generation),
// else a temporary folder removed at exit.
QString benchFolder();

// A copy of the blank database named (relative to the blank folder, e.g.
// "qolvadata/QOLVA1.mdb") under dir holding n generated projects, made once
// per process and reused. Under QOLVA_BENCH_DIR (see benchFolder) a file
// made by an earlier run is reused as it is.
QString generatedDatabase(const QString &dir, int n, const QString &blank = QStringLiteral("qolvadata/QOLVA1.mdb"));

// The process's peak resident memory so far, in MiB.
double peakMemoryMb();

// The main of a benchmark program: the heap set up as the program sets it,
// an offscreen application, then the benchmarks.
int runBenchmarks(int argc, char **argv);

// Runs the sqlite3 tool on a database with one SQL text, its output thrown
// away: the yardstick the benchmarks are read against. False when it fails.
bool runSqliteTool(const QString &dbPath, const QString &sql);

// Runs a process to its end, its standard error thrown away, and its
// standard output too unless out takes it; its wall time in seconds, or -1
// when it failed.
double runProcess(const QString &program, const QStringList &args, QByteArray *out = nullptr);

// The program as bench_startlist starts it, beside the running benchmark.
QString startListProgram();

// A program folder prepared by bench_startlist --prepare (kind "small" or
// "full", n projects) in benchFolder(), made once.
QString programFolder(const char *kind, int n);

} // namespace qolva::bench

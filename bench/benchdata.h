#pragma once
// Generated project data for the benchmarks: realistic Chinese texts in all
// seven project tables.

#include <QString>

namespace qolva::bench {

struct ProjectShape {
    int persons = 5;
    int units = 3;
    int iprItems = 2;
};

// Appends n projects (numbered from first) to the database at dbPath.
void generateProjects(const QString &dbPath, int n, ProjectShape shape = {}, int first = 0);

// A blank current-year database in the folder holding n generated projects,
// made on the first call for that folder and n and reused afterwards.
QString databaseWith(const QString &folder, int n);

} // namespace qolva::bench

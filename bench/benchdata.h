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

} // namespace qolva::bench

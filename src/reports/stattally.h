#pragma once
// Tallies of the national achievement statistics over the current-year database.

#include <QString>

#include <array>

namespace qolva::db {
class Connection;
}

namespace qolva::reports {

// A tally table: rows 0-100, columns 0-10. Column 1 holds every tallied
// project, columns 2-7 the unit natures (5 is the part of 4 converted from
// research institutes).
class StatTable {
public:
    static constexpr int Rows = 101;
    static constexpr int Columns = 11;

    double at(int row, int column) const { return m_cells[row][column]; }
    void add(int row, int column, double value) { m_cells[row][column] += value; }
    void clear();

private:
    std::array<std::array<double, Columns>, Rows> m_cells{};
};

// Columns a project lands in besides column 1, by its detail record's unit
// nature and sub-nature (empty when the nature is none of the five).
struct NatureColumns {
    int count = 0;
    std::array<int, 2> columns{};
};
NatureColumns natureColumns(const QString &nature, const QString &subNature);

// A stored count as a whole number: the nearest integer, a half going to the
// even neighbour; blank or unreadable text counts as 0.
long long roundedCount(const QString &text);

// Adds the basic-theory and soft-science projects into the achievement table.
void TallyBasicTheoryProjects(db::Connection &conn, StatTable &achievement);
// Adds the applied-technology projects into the achievement table.
void TallyAppliedTechProjects(db::Connection &conn, StatTable &achievement);
// Adds the applied-technology use into the applied-achievement table.
void TallyAppliedTechUse(db::Connection &conn, StatTable &applied);

} // namespace qolva::reports

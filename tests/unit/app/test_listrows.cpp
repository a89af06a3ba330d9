// A project list keeps its cells as the bytes the database returned and
// makes text only when asked: every value the view, a command or a sort reads
// is the value the Qt driver reads from the same rows.
#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "platform/db/database.h"
#include "platform/db/rowstream.h"

#include <QCollator>
#include <QSqlQuery>

#include <algorithm>
#include <numeric>

using namespace qolva;

namespace {

const QStringList kColumns = {QStringLiteral("XH_CGDJH"), QStringLiteral("BZHU2"), QStringLiteral("MC_XMZ"),
                              QStringLiteral("MC_DW"),    QStringLiteral("DJ_RQ"), QStringLiteral("CG_LX"),
                              QStringLiteral("RYS"),      QStringLiteral("ZG_BM")};

// The awkward values, each stored in every list column over the rows.
QVariantList awkwardValues()
{
    return {QVariant(),                                     // Null
            QStringLiteral(""),                             // empty
            QStringLiteral("😀 表情 👩‍👩‍👧 ok"),                // emoji, joined
            QString(10000, QChar(0x4E2D)),                  // 10,000 characters
            QStringLiteral("O'Brien %_\\,;\"|"),            // quotes and pattern characters
            QStringLiteral("tab\tline\nend\x01\x1f"),       // control characters
            QStringLiteral(" 前后有空格 "),
            QByteArray("\xff\xfe\x80 not text", 12),        // bytes that are no UTF-8
            QByteArray("a\0b", 3),                          // an inner NUL
            QStringLiteral("123")};
}

// The list's rows as the Qt driver reads them, in the list's order.
struct Expected {
    QList<QVariantList> cells; // the eight columns as QVariants
    QList<bool> checked;
    QList<qint64> rowIds;
};

Expected readByDriver(const QString &file)
{
    Expected e;
    db::Connection c(file, db::OpenFlags::ReadOnly);
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1,DC_BJ,rowid FROM JCSJB").arg(kColumns.join(QLatin1Char(','))));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < 8; ++i)
            row << q.value(i);
        e.cells << row;
        e.checked << (q.value(8).toInt() != 0);
        e.rowIds << q.value(9).toLongLong();
    }
    return e;
}

// The same text, and Null read as a null text.
void expectSameText(const QString &got, const QVariant &want, const char *where, int r, int c)
{
    EXPECT_EQ(got, want.toString()) << where << " row " << r << " column " << c;
    EXPECT_EQ(got.isNull(), want.toString().isNull()) << where << " row " << r << " column " << c;
}

} // namespace

TEST(ListRows, ReadBothWaysTheSameOnAwkwardValues)
{
    test::ProgramFolder folder;
    const QString file = currentYearDbPath();
    const QVariantList values = awkwardValues();
    {
        db::Connection c(file);
        db::Transaction t(c, {QStringLiteral("main")});
        // Enough rows that the texts fill several blocks, and one row longer
        // than the largest block.
        for (int r = 0; r < 400; ++r) {
            QVariantList binds;
            for (int col = 0; col < 8; ++col)
                binds << (r < 40 ? values.at((r + col) % values.size()) : QVariant(QStringLiteral("项目%1-%2").arg(r).arg(col)));
            if (r == 41)
                binds[6] = QString(1600000, QChar(0x4E2D));
            binds << (r % 3 == 0 ? 1 : 0);
            c.exec(QStringLiteral("INSERT INTO JCSJB (%1,DC_BJ) VALUES (?,?,?,?,?,?,?,?,?)").arg(kColumns.join(QLatin1Char(','))),
                   binds);
        }
        t.commit();
    }
    const Expected want = readByDriver(file);
    ASSERT_EQ(want.cells.size(), 400);

    // The rows as the list holds them, read cell by cell, row by row and
    // through the view's model.
    ProjectListModel model;
    model.setRows(readProjectRows(file, ProjectListQuery::all()));
    const ProjectRows &rows = model.rows();
    ASSERT_EQ(rows.size(), want.cells.size());
    // The same rows read as texts through the row stream (the earlier way of the list).
    {
        db::Connection c(file, db::OpenFlags::ReadOnly);
        db::RowStream s(c, QStringLiteral("SELECT %1 FROM JCSJB").arg(kColumns.join(QLatin1Char(','))));
        for (int r = 0; s.next(); ++r)
            for (int col = 0; col < 8; ++col)
                expectSameText(rows.text(r, col), s.text(col), "stream", r, col);
    }
    int r = 0;
    for (const ProjectListRow &row : rows) {
        for (int col = 0; col < 8; ++col) {
            expectSameText(rows.text(r, col), want.cells[r][col], "text", r, col);
            expectSameText(row.column(col), want.cells[r][col], "row", r, col);
            expectSameText(model.data(model.index(r, col), Qt::DisplayRole).toString(), want.cells[r][col], "view", r, col);
        }
        EXPECT_EQ(row.checked, want.checked[r]);
        EXPECT_EQ(model.data(model.index(r, 0), Qt::CheckStateRole).toInt(), want.checked[r] ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(row.rowId, want.rowIds[r]);
        ++r;
    }
    EXPECT_EQ(r, 400);

    // A header click orders the rows as the collation of the driver's texts does.
    for (int col : {2, 6}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
            std::vector<int> positions(size_t(want.cells.size()));
            std::iota(positions.begin(), positions.end(), 0);
            std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
                const int c = coll.compare(want.cells[a][col].toString(), want.cells[b][col].toString());
                return order == Qt::AscendingOrder ? c < 0 : c > 0;
            });
            ProjectListModel sorted;
            sorted.setRows(readProjectRows(file, ProjectListQuery::all()));
            sorted.sort(col, order);
            for (int i = 0; i < int(positions.size()); ++i) {
                ASSERT_EQ(sorted.row(i).rowId, want.rowIds[positions[size_t(i)]]) << "column " << col << " at " << i;
                for (int k = 0; k < 8; ++k)
                    expectSameText(sorted.rows().text(i, k), want.cells[positions[size_t(i)]][k], "sorted", i, k);
            }
        }
    }

    // A row rewritten after an edit, and a tick: the other rows keep their values.
    ProjectListRow edited = model.row(3);
    edited.name = values.at(2).toString();
    edited.persons = QString();
    edited.award = values.at(3).toString();
    model.updateRow(3, edited);
    model.setChecked(4, !want.checked[4]);
    for (int i = 0; i < rows.size(); ++i) {
        const ProjectListRow now = model.row(i);
        for (int col = 0; col < 8; ++col) {
            const QVariant expected = i != 3                                 ? want.cells[i][col]
                                      : col == 2                            ? values.at(2)
                                      : col == 6                            ? QVariant()
                                      : col == 1                            ? values.at(3)
                                                                            : want.cells[i][col];
            expectSameText(now.column(col), expected, "after the edit", i, col);
        }
        EXPECT_EQ(now.checked, i == 4 ? !want.checked[i] : want.checked[i]);
        EXPECT_EQ(now.rowId, want.rowIds[i]);
    }
}

TEST(ListRows, NoRowsAndOneRow)
{
    test::ProgramFolder folder;
    const QString file = currentYearDbPath();
    ProjectRows none = readProjectRows(file, ProjectListQuery::all());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.begin(), none.end());

    test::insertProject(file, QStringLiteral("甲'%_"), QStringLiteral("单位"));
    const ProjectRows one = readProjectRows(file, ProjectListQuery::all());
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].name, QStringLiteral("甲'%_"));
    EXPECT_EQ(one[0].unit, QStringLiteral("单位"));
    EXPECT_TRUE(one[0].regNo.isNull());
    EXPECT_EQ(one[0].year, QStringLiteral("当年"));
}

// A project's row is found by its key cells' bytes: blanks at both ends
// aside, every other character as it stands, within the range asked.
TEST(ListRows, FindKeyComparesTheStoredKeyCells)
{
    test::ProgramFolder folder;
    const QString file = currentYearDbPath();
    EXPECT_EQ(readProjectRows(file, ProjectListQuery::all()).findKey(QStringLiteral("甲"), QStringLiteral("乙")), -1);

    const QString longName(10000, QChar(0x4E2D));
    const QList<std::pair<QString, QString>> stored = {
        {QStringLiteral(" 甲'%_ "), QStringLiteral("单位")},
        {QStringLiteral("甲'%_"), QStringLiteral("单位\\")},
        {QStringLiteral("tab\t甲"), QStringLiteral("单位")},
        {longName, QStringLiteral("单位")},
    };
    for (const auto &[name, unit] : stored)
        test::insertProject(file, name, unit);
    const ProjectRows rows = readProjectRows(file, ProjectListQuery::all());
    ASSERT_EQ(rows.size(), 4);

    const struct {
        QString name, unit;
        qsizetype from, to, found;
    } cases[] = {
        {QStringLiteral("甲'%_"), QStringLiteral(" 单位 "), 0, -1, 0},   // blanks aside, the first row
        {QStringLiteral("甲'%_"), QStringLiteral("单位"), 1, -1, -1},    // from the second row: no plain unit
        {QStringLiteral("甲'%_"), QStringLiteral("单位\\"), 0, -1, 1},
        {QStringLiteral("甲'%_"), QStringLiteral("单位\\"), 0, 1, -1},   // outside the range
        {QStringLiteral("tab\t甲"), QStringLiteral("单位"), 2, 3, 2},    // the range of one row
        {QStringLiteral("甲"), QStringLiteral("单位"), 0, -1, -1},       // a tab is no blank
        {QStringLiteral("甲%"), QStringLiteral("单位"), 0, -1, -1},      // no pattern matching
        {longName, QStringLiteral("单位"), 0, -1, 3},                    // the last row
        {QStringLiteral("甲'%_"), QStringLiteral("单位"), 4, 9, -1},     // a range past the end
    };
    for (const auto &c : cases)
        EXPECT_EQ(rows.findKey(c.name, c.unit, c.from, c.to), c.found) << c.name.left(8).toStdString() << " "
                                                                          << c.unit.toStdString() << " from "
                                                                          << c.from << " to " << c.to;
}

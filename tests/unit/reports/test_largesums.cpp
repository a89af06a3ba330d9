// Sums beyond 32 bits: the national form, the tally and the data file give
// the whole sum in plain digits; a sum that cannot be held writes nothing.
#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/globals.h"
#include "platform/db/database.h"
#include "reports/natforms.h"
#include "reports/statdbf.h"
#include "reports/stattables.h"
#include "reports/stattally.h"

#include <QFile>
#include <QTemporaryDir>

#include <shapefil.h>

using namespace qolva;

namespace {

// Three applied-technology projects of 3, 2 and 2 thousand million.
void insertLargeProjects(const QVariantList &amounts)
{
    // The natures line up with the three projects by index. Each project goes into JCSJB and
    // zDetailInfo2 under the same name and unit, so both the national form and the applied-use
    // tally see it.
    const char *natures[] = {"企业", "医疗机构", "其他"};
    db::Connection c(gConnString);
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("项目%1").arg(i);
        const QString nature = QString::fromUtf8(natures[i]);
        c.exec(QStringLiteral("INSERT INTO JCSJB (MC_XMZ, MC_DW, XZ_DW, CG_LX, XM_ZTZ) VALUES (?, '单位', ?, '应用技术', ?)"),
               {name, nature, amounts.at(i)});
        // zDetailInfo2 receives the amount as the digit text of the bound number, while JCSJB
        // receives the number itself.
        c.exec(QStringLiteral("INSERT INTO zDetailInfo2 (MC_XMZ, MC_DW, danweishuxing1, jinglirun) VALUES (?, '单位', ?, ?)"),
               {name, nature, amounts.at(i).toString()});
    }
}

// Returns the trimmed text of one field from the last record whose field 0 equals code. If the
// file cannot be opened or no record matches, it returns a marker string instead.
QString dbfText(const QString &file, const QString &code, int field)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.dbf"));   // the library reads .dbf names only
    QFile::copy(file, copy);
    DBFHandle h = DBFOpen(QFile::encodeName(copy).constData(), "rb");
    if (!h)
        return QStringLiteral("<unreadable>");
    QString out = QStringLiteral("<no row>");
    for (int r = 0; r < DBFGetRecordCount(h); ++r) {
        if (QString::fromLatin1(DBFReadStringAttribute(h, r, 0)) == code)
            out = QString::fromLatin1(DBFReadStringAttribute(h, r, field)).trimmed();
    }
    DBFClose(h);
    return out;
}

} // namespace

TEST(LargeSums, FormTallyAndDataFileHoldTheWholeSum)
{
    test::ProgramFolder folder;
    // 3, 2 and 2 thousand million add up to 7000000000, which is past the 32-bit range.
    insertLargeProjects({3000000000LL, 2000000000LL, 2000000000LL});
    db::Connection c(gConnString);

    std::vector<reports::StatRow> rows = reports::nationalStatisticsRows(c);
    // Rows carry their code in column 0 and their total in column 1, so the row is found by its
    // code.
    const auto total = std::find_if(rows.begin(), rows.end(),
                                    [](const reports::StatRow &r) { return r.at(0).toString() == QLatin1String("CTZ01"); });
    ASSERT_NE(total, rows.end());
    EXPECT_EQ(total->at(1).toLongLong(), 7000000000LL);

    reports::StatTable t;
    reports::TallyAppliedTechUse(c, t);
    // Row 62, column 1 of the applied-use tally is expected to show the same 7000000000, built
    // from the zDetailInfo2 amounts.
    EXPECT_EQ(reports::statCellText(t.at(62, 1)), QStringLiteral("7000000000"));

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("data.dbf"));
    reports::writeStatisticsDbf(target, rows);
    EXPECT_EQ(dbfText(target, QStringLiteral("CTZ01"), 1), QStringLiteral("7000000000"));
    // Field 4 is the fourth amount column and holds only the enterprise project's 3000000000.
    EXPECT_EQ(dbfText(target, QStringLiteral("CTZ01"), 4), QStringLiteral("3000000000"));
}

TEST(LargeSums, ASumThatCannotBeHeldWritesNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("data.dbf"));
    {
        // Known bytes let the test prove that both failing calls leave the target exactly as it
        // was.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Wider than the data file's 12-digit field.
    EXPECT_THROW(reports::writeStatisticsDbf(target, {{QStringLiteral("CTZ01"), 1000000000000000LL, 0, 0, 0, 0, 0, 0}}),
                 db::DbError);
    // Beyond 64 bits.
    test::ProgramFolder folder;
    // Two amounts of 9e18 overflow a 64-bit sum. The 1 only fills the third project.
    insertLargeProjects({9000000000000000000LL, 9000000000000000000LL, 1LL});
    db::Connection c(gConnString);
    EXPECT_THROW(reports::nationalStatisticsRows(c), db::DbError);
    // The failed build must not leave its temp table behind.
    EXPECT_FALSE(c.tableExists(QStringLiteral("temp")));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

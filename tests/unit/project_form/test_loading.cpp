#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/datafiles.h"
#include "platform/db/database.h"
#include "project_form/loader.h"

using namespace qolva;
using namespace qolva::project_form;

namespace {

const ProjectKey kKey{QStringLiteral("A'B"), QStringLiteral("单位")};

TEST(Loading, ListsComeInNumericOrderAndKeepRowsWithoutNumbers)
{
    test::ProgramFolder folder;
    const QString dbPath = currentYearDbPath();
    test::insertProject(dbPath, kKey.name, kKey.unit);
    {
        db::Connection c(dbPath);
        // stored out of order; one row without a number, one with a number that is not one
        const QVariantList numbers{10, 2, QVariant(), 1, 11, 9, QStringLiteral("x"), 3, 4, 5, 6, 7, 8};
        for (const QVariant &n : numbers)
            c.exec(QStringLiteral("INSERT INTO zGroupMember (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao) "
                                  "VALUES (?,?,?,?)"),
                   {n.isNull() ? QStringLiteral("null") : n.toString(), kKey.name, kKey.unit, n});
    }
    const auto r = loadProject(dbPath, kKey);
    ASSERT_TRUE(r);
    QStringList names;
    for (const PersonRow &p : r->persons)
        names << p.name;
    // the numbered rows are sorted within the places they held; the others stay put
    EXPECT_EQ(names, (QStringList{"1", "2", "null", "3", "4", "5", "x", "6", "7", "8", "9", "10", "11"}));
    EXPECT_TRUE(r->units.isEmpty());
    EXPECT_FALSE(r->basicDetailStored);
    EXPECT_FALSE(r->appliedDetailStored);
}

TEST(Loading, MissingProjectAndEarlierYears)
{
    test::ProgramFolder folder;
    EXPECT_FALSE(loadProject(currentYearDbPath(), kKey));

    const QString history = historyDbPath();
    for (const QString &year : {QStringLiteral("2018"), QStringLiteral("2019")}) {
        test::insertProject(history, kKey.name, kKey.unit, QStringLiteral("应用技术"), year);
        db::Connection c(history);
        c.exec(QStringLiteral("UPDATE JCSJB SET JC_DAH=? WHERE DJ_RQ=?"), {year, year});
        c.exec(QStringLiteral("INSERT INTO zDetailInfo2 (MC_XMZ, MC_DW, pingjiadanwei, DJ_RQ) VALUES (?,?,?,?)"),
               {kKey.name, kKey.unit, year, year});
        c.exec(QStringLiteral("INSERT INTO zCompany (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao, DJ_RQ) "
                              "VALUES (?,?,?,1,?)"),
               {year, kKey.name, kKey.unit, year});
    }
    const auto r = loadProject(history, kKey, QStringLiteral("2019"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->main.value(QStringLiteral("DJ_RQ")), QStringLiteral("2019"));
    EXPECT_EQ(r->main.value(QStringLiteral("JC_DAH")), QStringLiteral("2019"));
    EXPECT_EQ(r->appliedDetail.value(QStringLiteral("pingjiadanwei")), QStringLiteral("2019"));
    ASSERT_EQ(r->units.size(), 1);
    EXPECT_EQ(r->units.at(0).name, QStringLiteral("2019"));
    EXPECT_FALSE(loadProject(history, kKey, QStringLiteral("2020")));
}

TEST(Loading, StoredTextsComeWhole)
{
    test::ProgramFolder folder;
    const QString dbPath = currentYearDbPath();
    const QString longName = QString(150, QChar(0x9879));
    test::insertProject(dbPath, longName, kKey.unit);
    {
        db::Connection c(dbPath);
        c.exec(QStringLiteral("UPDATE JCSJB SET XM_ZTZ=0, XM_NZZ=0.0, XM_CK=12.5, CHECK1_3=1, BZHU2=' '"));
    }
    const auto r = loadProject(dbPath, {longName, kKey.unit});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->main.value(QStringLiteral("MC_XMZ")), longName);
    EXPECT_EQ(r->main.value(QStringLiteral("XM_ZTZ")), QStringLiteral("0"));
    EXPECT_EQ(r->main.value(QStringLiteral("XM_NZZ")), QString());
    EXPECT_EQ(r->main.value(QStringLiteral("XM_CK")), QStringLiteral("12.5"));
    EXPECT_EQ(r->main.value(QStringLiteral("CHECK1_3")), QStringLiteral("1"));
    EXPECT_EQ(r->main.value(QStringLiteral("CHECK1_2")), QStringLiteral("0"));
    EXPECT_EQ(r->main.value(QStringLiteral("BZHU2")), QStringLiteral(" "));
}

} // namespace

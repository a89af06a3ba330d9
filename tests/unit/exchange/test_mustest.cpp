/*
 * Checks that the export check stops at the first project missing a required field, reports that
 * project's empty fields in a single information message, and clears every JCSJB export mark. In
 * the marked-only scope, it checks that no marked incomplete project means a silent pass.
 */
#include <gtest/gtest.h>

#include "app/datafiles.h"
#include "exchange/mustest.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

using namespace qolva;

namespace {
// Columns the check requires; a project with all of them set to 'x' counts as complete.
const char *kRequired[] = {"XZ_DW", "DZ_DW", "LXR_DW", "DH_DW", "RYS", "DWS", "CG_MJ",
                           "RW_LY", "CG_SP", "YY_QK", "YY_FW", "ZR_FW", "ZG_BM"};

// Column names are spliced into the SQL text, while the project name is bound, so its quote needs
// no escaping.
void fillRequired(db::Connection &c, const QString &name)
{
    for (const char *col : kRequired)
        c.exec(QStringLiteral("UPDATE JCSJB SET %1='x' WHERE MC_XMZ=?").arg(QLatin1String(col)), {name});
}
} // namespace

TEST(Mustest, ReportsOnlyTheFirstIncompleteProjectWithItsMissingFields)
{
    test::ProgramFolder pf;
    const QString dbPath = currentYearDbPath();
    test::insertProject(dbPath, QStringLiteral("完整"), QStringLiteral("甲"));
    test::insertProject(dbPath, QStringLiteral("O'Neil"), QStringLiteral("乙"));
    test::insertProject(dbPath, QStringLiteral("第三"), QStringLiteral("丙"));
    db::Connection c(dbPath);
    fillRequired(c, QStringLiteral("完整"));
    fillRequired(c, QStringLiteral("O'Neil"));
    // NULL, '' and a single space: the expected message names only the first two, so a space
    // passes as filled.
    c.exec(QStringLiteral("UPDATE JCSJB SET DH_DW=NULL, ZG_BM='', LXR_DW=' ' WHERE MC_XMZ=?"), {QStringLiteral("O'Neil")});
    c.exec(QStringLiteral("UPDATE JCSJB SET DC_BJ=1"));
    c.exec(QStringLiteral("UPDATE zDetailInfo1 SET DC_BJ=1"));

    ui::testing::clearMessages();
    // True here means export is refused; "第三" is also incomplete but is never reported.
    EXPECT_TRUE(exchange::mustest(c, exchange::CheckScope::All));
    const auto &m = ui::testing::messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].text, QStringLiteral("项目“O'Neil”数据不完整,字段“电话” “主管部门” 数据未完成，不允许导出！"));
    EXPECT_EQ(m[0].title, QStringLiteral("信息提示"));
    EXPECT_EQ(m[0].icon, ui::Icon::Information);
    // The check has cleared every mark it set on JCSJB.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM JCSJB WHERE DC_BJ<>0")).toInt(), 0);

    // Only marked projects are examined in the marked scope; none marked: passes silently.
    ui::testing::clearMessages();
    // No project is marked after the clearing above, so nothing is examined.
    EXPECT_FALSE(exchange::mustest(c, exchange::CheckScope::Marked));
    c.exec(QStringLiteral("UPDATE JCSJB SET DC_BJ=1 WHERE MC_XMZ=?"), {QStringLiteral("完整")});
    // Only the complete project is marked, so the check passes with no message.
    EXPECT_FALSE(exchange::mustest(c, exchange::CheckScope::Marked));
    EXPECT_TRUE(ui::testing::messages().isEmpty());
}

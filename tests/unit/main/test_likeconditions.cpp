// "包含" matches the value's characters as they are: "%", "_" and "\" in a
// value match only themselves.
#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/globals.h"
#include "app/projectlist.h"
#include "main/querycondition.h"

using namespace qolva;

TEST(LikeConditions, WildcardCharactersMatchOnlyThemselves)
{
    test::ProgramFolder folder;
    // "普通项目" and "axb项目" would be caught if "_" or "a_b" acted as wildcards; "c\\\\d项目" holds two
    // backslashes.
    const QStringList names = {QStringLiteral("增长100%的项目"), QStringLiteral("a_b项目"), QStringLiteral("c\\d项目"),
                               QStringLiteral("普通项目"), QStringLiteral("axb项目"), QStringLiteral("c\\\\d项目")};
    for (const QString &n : names)
        test::insertProject(gConnString, n, QStringLiteral("单位"));

    const struct {
        QString value;
        QStringList found;
    } cases[] = {
        {QStringLiteral("%"), {names[0]}},
        {QStringLiteral("_"), {names[1]}},
        {QStringLiteral("a_b"), {names[1]}},
        {QStringLiteral("\\"), {names[2], names[5]}},
        {QStringLiteral("c\\d"), {names[2]}},
        {QStringLiteral("\\\\"), {names[5]}},
        {QStringLiteral("项目"), names},
    };
    // Each case builds a single "包含" condition on the project name and compares the names it finds
    // with the expected set.
    for (const auto &c : cases) {
        QueryCondition cond;
        cond.field = queryFieldIndex(QStringLiteral("项目名称"));
        cond.op = queryOperatorIndex(QStringLiteral("包含(like)"));
        cond.value = c.value;
        // A negative index means the label was not found.
        ASSERT_GE(cond.field, 0);
        ASSERT_GE(cond.op, 0);
        QStringList found;
        for (const ProjectListRow &r : readProjectRows(gConnString, buildListQuery({cond})))
            found << r.name;
        // Both lists are sorted because the query's row order is not fixed.
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        // The value is printed to identify the failing case.
        EXPECT_EQ(found, expected) << c.value.toStdString();
    }
}

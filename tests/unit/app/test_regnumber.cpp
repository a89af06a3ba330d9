#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/regnumber.h"
#include "platform/ui/messagebox.h"

using namespace qolva;
namespace msg = qolva::ui::testing;

namespace {
struct Case {
    const char *number;
    bool accepted;
    const char *message;  // "" when none
};
} // namespace

TEST(RegistrationNumber, FormAndIndustryIdentifier)
{
    test::ProgramFolder folder;
    const Case cases[] = {
        {"", true, ""},
        {"2020GFK01", false, "成果登记号不符合编码规则！"},       // nine characters
        {"2020gfk001", false, "成果登记号不符合编码规则！"},      // lower-case identifier
        {"2020QQQ001", false, "成果登记号中的行业代码有误！"},    // no department's identifier
        {"2020GFK00000001", true, ""},                            // fifteen characters
        {"2020GFK001", true, ""},
        {"2020GFK0 01", false, "成果登记号不符合编码规则！"},
        {"2020GFK0-01", false, "成果登记号不符合编码规则！"},
        {"20A0GFK001", false, "成果登记号不符合编码规则！"},
        {"2020GF1001", false, "成果登记号不符合编码规则！"},
        {"２020GFK001", false, "成果登记号不符合编码规则！"},      // full-width digit
        {" 2020GFK001", false, "成果登记号不符合编码规则！"},     // the caller trims
    };
    for (const Case &c : cases) {
        msg::clearMessages();
        EXPECT_EQ(CheckRegistrationNumber(QString::fromUtf8(c.number)), c.accepted) << c.number;
        if (*c.message) {
            ASSERT_EQ(msg::messages().size(), 1) << c.number;
            EXPECT_EQ(msg::messages().at(0).text, QString::fromUtf8(c.message)) << c.number;
            EXPECT_EQ(msg::messages().at(0).title, QStringLiteral("信息提示"));
            EXPECT_EQ(msg::messages().at(0).icon, ui::Icon::Exclamation);
        } else {
            EXPECT_TRUE(msg::messages().isEmpty()) << c.number;
        }
    }
}

TEST(RegistrationNumber, LooksUpTheCurrentYearWhateverDatabaseIsSelected)
{
    test::ProgramFolder folder;
    gConnString = historyDbPath();
    msg::clearMessages();
    EXPECT_TRUE(CheckRegistrationNumber(QStringLiteral("2020GFK001")));
    EXPECT_TRUE(msg::messages().isEmpty());
}

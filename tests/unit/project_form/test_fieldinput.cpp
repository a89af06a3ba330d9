#include <gtest/gtest.h>

#include "platform/ui/keyrules.h"
#include "project_form/fieldinput.h"

#include <cmath>

using namespace qolva::project_form;

TEST(FieldInput, LeadingNumberReadsTheNumberAtTheStart)
{
    const std::pair<const char *, double> cases[] = {
        {"", 0},        {"abc", 0},    {"12abc", 12},  {"1,5", 1},     {"1.2.3", 1.2}, {"1 2", 12},
        {"1..", 1},     {"2.", 2},     {".", 0},       {"-2", -2},     {" \t-1.5\n", -1.5},
        {"1e3", 1000},  {"1D2", 100},  {"1e", 1},      {"&H1F", 31},   {"&O17", 15},   {"+7", 7},
        {"1e+15", 1e15},
    };
    for (const auto &[text, value] : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(text)), value) << text;
}

TEST(FieldInput, NumberToTextIsPlainDecimalText)
{
    const std::pair<double, const char *> cases[] = {
        {3, "3"},         {3.5, "3.5"},       {1.5 + 2.25, "3.75"}, {0.1 + 0.2, "0.3"}, {0, "0"},
        {-2, "-2"},       {1998, "1998"},     {1234567890.12, "1234567890.12"},       {-0.0, "0"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(NumberToText(value), QString::fromUtf8(text)) << text;
    // What a total writes, the next sum reads back.
    for (double v : {1e15, 1.23456789012345e20, 1e-7})
        EXPECT_DOUBLE_EQ(LeadingNumber(NumberToText(v)), v);
}

TEST(FieldInput, KeyFilters)
{
    struct Case {
        int code;
        int number, digitDash;
    };
    const Case cases[] = {
        {'5', '5', '5'}, {'.', '.', 0}, {'-', 0, '-'}, {'a', 0, 0}, {' ', 0, 0}, {8, 8, 8},
        {13, 13, 13},    {22, 0, 0},    {3, 0, 0},     {qolva::ui::keyCodeOf(QChar(0x4E2D)), 0, 0},
    };
    for (const Case &c : cases) {
        int n = c.code, d = c.code;
        FilterNumberKey(n);
        FilterDigitDashKey(d);
        EXPECT_EQ(n, c.number) << c.code;
        EXPECT_EQ(d, c.digitDash) << c.code;
    }
}

TEST(FieldInput, KeyCodesOfDoubleByteCharactersAreNegative)
{
    EXPECT_EQ(qolva::ui::keyCodeOf(QLatin1Char('\'')), 39);
    // 中 is D6 D0 in the Chinese code page.
    EXPECT_EQ(qolva::ui::keyCodeOf(QChar(0x4E2D)), qint16(0xD6D0));
    EXPECT_EQ(qolva::ui::keyCodeText(qolva::ui::keyCodeOf(QChar(0x4E2D))), QStringLiteral("-10544"));
    EXPECT_EQ(qolva::ui::keyCodeText(39), QStringLiteral("39"));
}

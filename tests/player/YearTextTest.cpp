/*
 * Checks the conversion between year text and an optional number, in both directions.
 */
#include "player/YearText.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

// Nine digits always fit a 32-bit int. 1234567890 would fit too but has ten, so the digit count
// decides, not the value. Spaces around the digits are allowed, spaces between them are not.
TEST (YearText, OnlyOneToNineDigitsMakeAYear)
{
    const struct
    {
        const char* text;
        std::optional<int> year;
    } table[] = {
        { " 1959 ", 1959 },
        { "59a", std::nullopt },
        { "", std::nullopt },
        { "0042", 42 },
        { "   ", std::nullopt },
        { "-1959", std::nullopt },
        { "19 59", std::nullopt },
        { "999999999", 999999999 },
        { "1234567890", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const auto& row : table)
        EXPECT_EQ (YearText::parse (row.text), row.year) << '"' << row.text << '"';
}

TEST (YearText, FormatIsEmptyWithoutAYear)
{
    EXPECT_EQ (YearText::format (1959), "1959");
    EXPECT_EQ (YearText::format (std::nullopt), "");
}

} // namespace
} // namespace orvanthe

/*
 * Checks UrlEncode against a table: letters and digits pass through, every other byte becomes %XX
 * in uppercase hex (including - . _ ~ / \, NUL and bytes above 0x7F), and a space becomes + only
 * when the second argument is true.
 */
#include <gtest/gtest.h>

#include <string>

#include "maker/core/urlencode.h"

namespace maker {
namespace {

struct UrlCase {
    std::string In;
    bool Plus;
    std::string Out;
};

TEST(UrlEncode, Table) {
    const UrlCase cases[] = {
        {"", false, ""},
        {"AZaz09", false, "AZaz09"},
        {"a b", false, "a%20b"},
        {"a b", true, "a+b"},
        {"-._~/\\", false, "%2D%2E%5F%7E%2F%5C"},
        {"sub\\My Page.htm", false, "sub%5CMy%20Page%2Ehtm"},
        {"Notes#2.htm", false, "Notes%232%2Ehtm"},
        {"caf\xC3\xA9", false, "caf%C3%A9"},
        {std::string("a\0b", 3), false, "a%00b"},
        {"\xFF", false, "%FF"},
    };
    for (const UrlCase& c : cases) EXPECT_EQ(UrlEncode(c.In, c.Plus), c.Out) << c.In;
}

// Seventy repetitions of "a." give 140 bytes in and 280 out, so no length cap may cut the result.
TEST(UrlEncode, CutsNothingFromLongText) {
    std::string in;
    std::string expected;
    for (int i = 0; i < 70; ++i) {
        in += "a.";
        expected += "a%2E";
    }
    std::string out = UrlEncode(in, false);
    EXPECT_EQ(out.size(), 280u);
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace maker

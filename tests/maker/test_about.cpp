/*
 * Checks that the saved message shows the first 10 characters of the lines, each followed by
 * "\r\n", and that a trailing newline adds no line.
 */
#include <gtest/gtest.h>

#include "maker/core/abouttext.h"

namespace maker {
namespace {

TEST(AboutCore, SavedMessage) {
    // "Hello\r\nWorld\r\n" cut to 10 characters gives "Hello\r\nWor".
    EXPECT_EQ(AboutSavedMessage({"Hello", "World"}), "Information Saved As Bellow:\rHello\r\nWor\r.....");
    EXPECT_EQ(AboutSavedMessage({}), "Information Saved As Bellow:\r\r.....");
    EXPECT_EQ(AboutSavedMessage({"", "x"}), "Information Saved As Bellow:\r\r\nx\r\n\r.....");
}

TEST(AboutCore, MemoLines) {
    struct Case {
        QString Text;
        QStringList Lines;
    };
    const Case cases[] = {
        {"", {}},
        {"Hello\nWorld", {"Hello", "World"}},
        {"Hello\n", {"Hello"}},
        {"\n\nx", {"", "", "x"}},
        {"\n", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(MemoLines(c.Text), c.Lines) << c.Text.toStdString();
}

}  // namespace
}  // namespace maker

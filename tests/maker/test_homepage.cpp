/*
 * Checks that the start page hint names the folder with exactly one trailing slash, whether or not
 * the given path ends in one, inside a fixed four-line CRLF text.
 */
#include <gtest/gtest.h>

#include "maker/core/homepage.h"

namespace maker {
namespace {

TEST(HomepageCore, StartPageUseMessageHasItsFourLines) {
    const QString expected =
        "If you have saved any start page and want to use that then\r\n"
        "keep the file in : \"/books/my book/\"\r\n"
        "Click on \"Reload\" button, and finally\r\n"
        "select the file for Start Page, from this combobox again.";
    EXPECT_EQ(StartPageUseMessage("/books/my book"), expected);
    EXPECT_EQ(StartPageUseMessage("/books/my book/"), expected);
}

}  // namespace
}  // namespace maker

/*
 * Checks that text with characters of one to four encoded bytes survives toUtf8 and fromUtf8, and
 * that malformed byte sequences make fromUtf8 return no value.
 */
#include <gtest/gtest.h>

#include "model/Utf8.h"

namespace lumora {
namespace {

TEST(Utf8, RoundTripsEveryLength) {
    const std::u32string text = U"a\u00E9\u3000\U0001F3B5｜歌";
    const std::string utf8 = toUtf8(text);
    EXPECT_EQ(utf8, "a\xC3\xA9\xE3\x80\x80\xF0\x9F\x8E\xB5｜歌");
    EXPECT_EQ(fromUtf8(utf8), text);
}

TEST(Utf8, RefusesMalformedText) {
    const char* bad[] = {"\x80", "\xC3", "\xE3\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                         "a\xFF"};
    for (const char* b : bad) {
        EXPECT_FALSE(fromUtf8(b).has_value()) << b;
    }
}

}  // namespace
}  // namespace lumora

/*
 * Checks the GBK encoder and decoder against a table of texts that song files hold. It also checks
 * that input either side cannot convert yields an empty optional.
 */
#include <gtest/gtest.h>

#include "files/GbkCodec.h"

namespace lumora {
namespace {

TEST(GbkCodec, EncodesTheTextsSongFilesHold) {
    GbkEncoder encoder;
    const std::pair<const char*, const char*> cases[] = {
        {"无标题", "\xCE\xDE\xB1\xEA\xCC\xE2"},
        {"和声", "\xBA\xCD\xC9\xF9"},
        {"主旋律", "\xD6\xF7\xD0\xFD\xC2\xC9"},
        {"｜", "\xA3\xFC"},
        {"\u3000", "\xA1\xA1"},
        {"Abc 1", "Abc 1"},
        {"", ""},
    };
    GbkDecoder decoder;
    // Each row is checked in both directions, so the table pins decoding as well as encoding.
    for (const auto& [utf8, gbk] : cases) {
        EXPECT_EQ(encoder.encode(utf8), gbk) << utf8;
        EXPECT_EQ(decoder.decode(gbk), utf8) << utf8;
    }
}

TEST(GbkCodec, RefusesWhatItCannotConvert) {
    GbkEncoder encoder;
    EXPECT_FALSE(encoder.encode("\xF0\x9F\x8E\xB5").has_value());  // a musical note emoji
    EXPECT_FALSE(encoder.encode("\xC3").has_value());
    EXPECT_EQ(encoder.encode("歌"), "\xB8\xE8");  // the converter recovers after a refusal
    GbkDecoder decoder;
    // This is the first byte of the pair for 歌 below, cut short.
    EXPECT_FALSE(decoder.decode("\xB8").has_value());
    EXPECT_FALSE(decoder.decode("\xFF\xFF").has_value());
    EXPECT_EQ(decoder.decode("\xB8\xE8"), "歌");
}

}  // namespace
}  // namespace lumora

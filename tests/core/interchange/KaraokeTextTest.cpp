// Karaoke words and names in the encodings Chinese MIDI files come in: UTF-8,
// GBK (mainland) and Big5 (Taiwan, Hong Kong). A one-character syllable is
// often valid in both GBK and Big5, so the file's texts together decide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/ChineseText.h"
#include "interchange/Readers.h"
#include "interchange/SmfWriter.h"

namespace lumora {
namespace {

using test::Track;

struct Case {
    const char* what;
    std::string title;                   // bytes of the first track's name
    std::vector<std::string> syllables;  // bytes of one lyric event each
    std::string expectedTitle;
    std::vector<std::string> expected;  // UTF-8
};

TEST(KaraokeText, LyricsAndTitleReadBackInTheirEncoding) {
    const std::vector<std::string> moon = {"月", "亮", "代", "表", "我", "的", "心"};
    const std::vector<Case> cases = {
        {"GBK",
         "\xCC\xF0\xC3\xDB\xC3\xDB",
         {"\xD4\xC2", "\xC1\xC1", "\xB4\xFA", "\xB1\xED", "\xCE\xD2", "\xB5\xC4", "\xD0\xC4"},
         "甜蜜蜜",
         moon},
        {"Big5",
         "\xB2\xA2\xBB\x65\xBB\x65",
         {"\xA4\xEB", "\xAB\x47", "\xA5\x4E", "\xAA\xED", "\xA7\xDA", "\xAA\xBA", "\xA4\xDF"},
         "甜蜜蜜",
         moon},
        {"UTF-8", "甜蜜蜜", moon, "甜蜜蜜", moon},
        // Traditional characters of their own in Big5, their simplified forms in GBK.
        {"Big5, traditional",
         "",
         {"\xC5\xFD", "\xA7\xDA", "\xAD\xCC", "\xAC\xF5", "\xB9\xD0", "\xA7\x40", "\xA6\xF1"},
         "",
         {"讓", "我", "們", "紅", "塵", "作", "伴"}},
        {"GBK, simplified",
         "",
         {"\xC8\xC3", "\xCE\xD2", "\xC3\xC7", "\xBA\xEC", "\xB3\xBE", "\xD7\xF7", "\xB0\xE9"},
         "",
         {"让", "我", "们", "红", "尘", "作", "伴"}},
        // One syllable alone: GBK reads these bytes too, as a Cyrillic letter.
        {"Big5, one syllable", "", {"\xA7\xDA"}, "", {"我"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Track conductor;
        if (!c.title.empty()) {
            conductor.name(c.title);
        }
        Track melody;
        for (std::size_t i = 0; i < c.syllables.size(); ++i) {
            const int at = 96 * static_cast<int>(i);
            melody.note(at, 96, 60 + static_cast<int>(i)).meta(at, 0x05, c.syllables[i]);
        }
        const ReadResult read = readMidi(test::smf(1, 96, {conductor.data(), melody.data()}));
        ASSERT_TRUE(read.music) << read.error;
        if (!c.expectedTitle.empty()) {
            EXPECT_EQ(read.music->title, c.expectedTitle);
        }
        std::vector<std::string> lyrics;
        for (const ImportedNote& n : read.music->parts.at(0).notes) {
            lyrics.push_back(n.lyrics.empty() ? "" : n.lyrics[0].text);
        }
        EXPECT_EQ(lyrics, c.expected);
    }
}

TEST(KaraokeText, ATextTheFilesEncodingCannotReadIsReadInTheOther) {
    // \x81\x40 is GBK only (Big5's characters start at \xA1); \xA4\x40 is Big5 only.
    const std::string gbkOnly = "\x81\x40";
    const std::string big5Only = "\xA4\x40";
    ChineseTextDecoder gbkFile(std::vector<std::string_view>{gbkOnly, "\xCE\xD2"});
    EXPECT_FALSE(gbkFile.big5());
    EXPECT_EQ(gbkFile.decode("\xCE\xD2"), "我");
    EXPECT_EQ(gbkFile.decode(big5Only), "一");
    ChineseTextDecoder big5File(std::vector<std::string_view>{big5Only, "\xA7\xDA"});
    EXPECT_TRUE(big5File.big5());
    EXPECT_EQ(big5File.decode("\xA7\xDA"), "我");
    EXPECT_EQ(big5File.decode(gbkOnly), "丂");
    EXPECT_FALSE(big5File.decode("\xFF\xFF").has_value());
}

}  // namespace
}  // namespace lumora

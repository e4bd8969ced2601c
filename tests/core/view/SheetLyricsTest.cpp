#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SheetFixture.h"
#include "view/SheetLayout.h"

namespace lumora::test {
namespace {

// Two verses flowed under one melody: syllables whole, hyphens midway between the syllables
// of a word, an extender under a held one, and each verse's number before its first word.
TEST(SheetLyrics, VersesPrintWholeSyllablesHyphensExtendersAndNumbers) {
    Song song = sheetSong();
    addQuarters(song);
    addQuarters(song);
    const int first = song.SongHeader.EndColumn - 10;  // the first measure's first note
    song.Tracks[3].shuxing = std::string(kKindLyrics);
    song.Tracks[3].geci =
        std::u32string(static_cast<std::size_t>(song.SongHeader.EndColumn), U'\u3000');
    song.Extras.syllables[kLyricsLine] = {{first, {"Hal", true, false}},
                                          {first + 1, {"le", true, false}},
                                          {first + 2, {"lujah", false, true}},
                                          {first + 5, {"sing", false, false}}};
    song.Extras.syllables[3] = {{first, {"Praise", false, false}}};
    NominalSheetMetrics metrics;
    const SheetLayout sheet = layoutSheet(song, metrics, sheetPaper(kA4WidthMm, kA4HeightMm), {});
    const std::vector<const SheetSystem*> systems = systemsOf(sheet);
    ASSERT_EQ(systems.size(), 1U);
    const SheetSystem& system = *systems.front();

    const auto textsOf = [&](const std::string& text) {
        std::vector<const SheetText*> found;
        for (const SheetText& t : system.texts) {
            if (t.text == text) {
                found.push_back(&t);
            }
        }
        return found;
    };
    const auto edges = [&](const std::string& text) {
        const SheetText& t = *textsOf(text).at(0);
        return std::pair{t.x, t.x + metrics.width(text, sheet::kLyricFont)};
    };
    for (const char* word : {"Hal", "le", "lujah", "sing", "Praise"}) {
        ASSERT_EQ(textsOf(word).size(), 1U) << word;
    }
    // Words are centred under their notes and never run into each other.
    const auto [halLeft, halRight] = edges("Hal");
    EXPECT_NEAR((halLeft + halRight) / 2.0, system.x(first), 1e-6);
    const auto [leLeft, leRight] = edges("le");
    const auto [lujahLeft, lujahRight] = edges("lujah");
    EXPECT_LT(halRight, leLeft);
    EXPECT_LT(leRight, lujahLeft);

    // One hyphen in each gap of the word, none after its last syllable.
    std::vector<double> hyphens;
    for (const SheetText* t : textsOf("-")) {
        hyphens.push_back(t->x);
    }
    ASSERT_EQ(hyphens.size(), 2U);
    EXPECT_GT(hyphens[0], halRight);
    EXPECT_LT(hyphens[0], leLeft);
    EXPECT_GT(hyphens[1], leRight);
    EXPECT_LT(hyphens[1], lujahLeft);

    // "lujah" is held over the wordless note after it.
    ASSERT_EQ(system.rules.size(), 1U);
    EXPECT_GT(system.rules[0].left, lujahRight - 1e-6);
    EXPECT_GT(system.rules[0].right, system.x(first + 3));
    EXPECT_LT(system.rules[0].right, system.x(first + 5));
    EXPECT_NEAR(system.rules[0].y, textsOf("lujah")[0]->baseline, 1e-6);

    // The verse numbers stand before the first syllables, verse 1 on line 2.
    ASSERT_EQ(textsOf("1.").size(), 1U);
    ASSERT_EQ(textsOf("2.").size(), 1U);
    EXPECT_LT(textsOf("1.")[0]->x, halLeft);
    EXPECT_LT(textsOf("2.")[0]->x, edges("Praise").first);
    EXPECT_LT(textsOf("1.")[0]->baseline, textsOf("2.")[0]->baseline);
}

}  // namespace
}  // namespace lumora::test

/*
 * Checks how SheetOptions change a laid-out sheet: which lines the print dialog offers and prints,
 * when rows carry part names, a fixed number of measures per system, the heading and credits, and
 * scaling by digit size. Each test fills the fixture's song through the SheetFixture helpers and
 * then calls layoutSheet with the fixture's nominal metrics and A4 paper. Assertions read the
 * result through the rows and the label-font texts of each system. The fixture's song and options
 * are rebuilt for every test, so no state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SheetFixture.h"
#include "arrangement/ArrangementStyle.h"
#include "harmony/Accompaniment.h"
#include "harmony/KeyChordCodes.h"
#include "view/SheetLayout.h"

namespace lumora::test {
namespace {

// Tolerance for comparing layout coordinates, which are doubles computed from font metrics and
// paper sizes.
constexpr double kNear = 1e-6;

// Holds one song, the nominal metrics and A4 paper; tests change the song first and then call
// layout, so every layout sees the song as it stands at that moment.
class SheetOptionsTest : public ::testing::Test {
  protected:
    // Default options give the sheet as it prints with nothing chosen, which the tests use as the
    // baseline.
    SheetLayout layout(const SheetOptions& options = {}) const {
        return layoutSheet(song, metrics, paper, options);
    }

    // Lines 3..5 as arranging a style leaves them: drums, the bass and a string pad.
    void arrange() {
        for (int m = 0; m < 2; ++m) {
            addQuarters(song);
        }
        song.Tracks[3].shuxing = std::string(kKindDrums);
        setCell(song, 3, 1, 1, 5);
        song.Tracks[4].shuxing = std::string(kKindMelody);
        song.Tracks[4].name = kBassLineName;
        song.Tracks[5].shuxing = std::string(kKindMelody);
        song.Tracks[5].name = kStyleLineName;
        song.Tracks[5].yueqi_bianhao = 48;
        for (int line : {4, 5}) {
            setCell(song, line, 1, quarter(1).note);
        }
    }

    Song song = sheetSong();
    NominalSheetMetrics metrics;
    SheetPaper paper = sheetPaper(kA4WidthMm, kA4HeightMm);
};

// Line numbers of a system's rows in drawing order, which lets cases compare whole row lists at
// once.
std::vector<int> rowLines(const SheetSystem& system) {
    std::vector<int> lines;
    for (const SheetRow& row : system.rows) {
        lines.push_back(row.line);
    }
    return lines;
}

// sheetLineChoices returns exactly the six lines that have content, in line order; tracks left
// empty are not offered. The chord, melody and lyric lines start checked, while the drums and both
// generated lines start unchecked.
TEST_F(SheetOptionsTest, TheDialogOffersTheLinesWithReadableNamesAndLeavesGeneratedOnesOff) {
    arrange();
    struct Offered {
        int line;
        std::string name;
        bool on;
    };
    const std::vector<Offered> expected = {
        {0, "和弦", true},      {1, "主旋律", true}, {2, "歌词", true},
        {3, "打击乐器", false}, {4, "低音", false},  {5, "弦乐", false},
    };
    const std::vector<SheetLineChoice> choices = sheetLineChoices(song);
    ASSERT_EQ(choices.size(), expected.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Tags a failure with its index, because the names alone do not show which entry went
        // wrong.
        SCOPED_TRACE(i);
        EXPECT_EQ(choices[i].line, expected[i].line);
        EXPECT_EQ(choices[i].name, expected[i].name);
        EXPECT_EQ(choices[i].shownByDefault, expected[i].on);
    }
}

// Part names are the only texts a system draws in the label font, so filtering on the font
// collects exactly the row names.
std::vector<std::string> labelsOf(const SheetSystem& system) {
    std::vector<std::string> labels;
    for (const SheetText& text : system.texts) {
        if (text.font == sheet::kLabelFont) {
            labels.push_back(text.text);
        }
    }
    return labels;
}

TEST_F(SheetOptionsTest, OnlyTheChosenLinesArePrinted) {
    arrange();
    const struct {
        std::vector<int> chosen;
        std::vector<int> rows;
        std::vector<std::string> labels;
    } cases[] = {
        {{0, 1, 2}, {0, 1, 2}, {}},
        // A chosen drum line needs no separate flag; lines with nothing to read stay out.
        {{1, 3, 9}, {1, 3}, {}},
        // Without the main melody nothing puts it back: a chord chart of chords alone.
        {{0}, {0}, {}},
        {{2, 4}, {2, 4}, {}},
        // Two melodies name their rows; the strings left out are not named either.
        {{1, 3, 4}, {1, 3, 4}, {"主旋律", "打击乐器", "低音"}},
    };
    // Every system of a case must have the same rows. Labels are checked only on the first system,
    // because later systems print shortened names.
    for (const auto& c : cases) {
        SheetOptions options;
        options.lines = c.chosen;
        const SheetLayout sheet = layout(options);
        const std::vector<const SheetSystem*> systems = systemsOf(sheet);
        ASSERT_FALSE(systems.empty());
        for (const SheetSystem* system : systems) {
            EXPECT_EQ(rowLines(*system), c.rows);
        }
        EXPECT_EQ(labelsOf(*systems[0]), c.labels);
    }
    // Every box unchecked: a page with the heading and no music.
    SheetOptions none;
    // emplace engages the optional with an empty vector. That means "nothing chosen", which is
    // different from leaving lines unset, the case checked at the end.
    none.lines.emplace();
    const SheetLayout empty = layout(none);
    // With no lines the layout still makes one page, holding only the heading texts.
    ASSERT_EQ(empty.pages.size(), 1u);
    EXPECT_TRUE(empty.pages[0].systems.empty());
    EXPECT_FALSE(empty.pages[0].texts.empty());

    // Unset, the sheet shows what it showed before: no drums, the generated lines with notes.
    EXPECT_EQ(rowLines(*systemsOf(layout())[0]), (std::vector<int>{0, 1, 2, 4, 5}));
}

// One tune with its chords, words and drums prints no names and starts its music at the margin;
// a second melody names every row again, on every system.
TEST_F(SheetOptionsTest, PartNamesOnlyWhenTheSheetShowsMoreThanOneMelody) {
    // Thirty measures are enough to spread over at least two systems, so the first system and the
    // later ones can be told apart.
    for (int m = 0; m < 30; ++m) {
        addQuarters(song, kChordC);
    }
    song.Tracks[3].shuxing = std::string(kKindDrums);
    setCell(song, 3, 1, 1, 5);
    song.Tracks[6].shuxing = std::string(kKindMelody);
    song.Tracks[6].name = "二胡";
    setCell(song, 6, 1, quarter(3).note);
    SheetOptions both;
    both.withDrums = true;
    // The print dialog's choice leaves the second melody out.
    SheetOptions tune;
    tune.lines = std::vector<int>{0, 1, 2, 3};

    const SheetLayout plain = layout(tune);
    ASSERT_GE(systemsOf(plain).size(), 2u);
    for (const SheetSystem* system : systemsOf(plain)) {
        EXPECT_EQ(rowLines(*system), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_TRUE(labelsOf(*system).empty());
        // With no names to print, the first column starts exactly at the left margin.
        EXPECT_NEAR(system->x(system->firstColumn), paper.marginLeft, kNear);
    }

    const SheetLayout named = layout(both);
    const std::vector<const SheetSystem*> systems = systemsOf(named);
    ASSERT_GE(systems.size(), 2u);
    EXPECT_EQ(labelsOf(*systems[0]), (std::vector<std::string>{"主旋律", "打击乐器", "二胡"}));
    EXPECT_EQ(labelsOf(*systems[1]), (std::vector<std::string>{"主", "打", "二胡"}));
    for (const SheetSystem* system : systems) {
        // Named rows push the music more than 10 units in from the margin on every system.
        EXPECT_GT(system->x(system->firstColumn), paper.marginLeft + 10.0);
    }
}

TEST_F(SheetOptionsTest, MeasuresPerSystemFixesTheCountAndFullSystemsReachTheMargin) {
    for (int m = 0; m < 11; ++m) {
        // Mixed quarters and sixteenths make measures of uneven width, so the fixed count per
        // system has to override the layout's own line breaking.
        addMeasure(song, {{quarter(1)},
                          {quarter(2)},
                          {sixteenth(3)},
                          {sixteenth(4)},
                          {sixteenth(5)},
                          {sixteenth(6)},
                          {quarter(1)}});
    }
    const double right = paper.width - paper.marginRight;
    for (int perSystem = kMinMeasuresPerSystem; perSystem <= kMaxMeasuresPerSystem; ++perSystem) {
        SCOPED_TRACE(perSystem);
        SheetOptions options;
        options.measuresPerSystem = perSystem;
        const SheetLayout sheet = layout(options);
        const std::vector<const SheetSystem*> systems = systemsOf(sheet);
        // The number of systems is the ceiling of 11 / perSystem; for example, 4 per system gives
        // (11 + 3) / 4 = 3 systems of 4, 4 and 3 measures.
        ASSERT_EQ(systems.size(), static_cast<std::size_t>((11 + perSystem - 1) / perSystem));
        for (std::size_t i = 0; i < systems.size(); ++i) {
            const SheetSystem& system = *systems[i];
            EXPECT_EQ(system.firstMeasure, i * static_cast<std::size_t>(perSystem));
            // Every system but the last is full. The last is full only when perSystem divides 11.
            const bool full = i + 1 < systems.size() || 11 % perSystem == 0;
            if (full) {
                // Full systems are stretched so that the last column meets the right margin; a
                // short last system may stop earlier but never passes the margin.
                EXPECT_NEAR(system.x(system.lastColumn), right, kNear);
            }
            EXPECT_LE(system.x(system.lastColumn), right + kNear);
        }
    }
}

TEST_F(SheetOptionsTest, PartNamesAndChordSymbolsAsPrinted) {
    song.Tracks[3].shuxing = std::string(kKindMelody);
    song.Tracks[3].yueqi_bianhao = 40;
    song.Tracks[4].shuxing = std::string(kKindMelody);
    song.Tracks[4].name = "二胡";
    song.Tracks[5].shuxing = std::string(kKindMelody);
    song.Tracks[5].name = kStyleLineName;
    song.Tracks[5].yueqi_bianhao = 25;
    song.Tracks[6].shuxing = std::string(kKindMelody);
    song.Tracks[6].name = kStyleLineName;
    song.Tracks[6].yueqi_bianhao = 52;
    song.Tracks[7].shuxing = std::string(kKindDrums);
    const std::vector<std::pair<int, std::string>> names = {
        {3, "小提琴"}, {4, "二胡"}, {5, "吉他"}, {6, "合唱"}, {7, "打击乐器"}};
    for (const auto& [line, name] : names) {
        EXPECT_EQ(partName(song, line), name) << line;
    }

    // The internal spelling puts the flat or sharp before the root, and the printed form moves it
    // after the root as ♭ or ♯; names with no accidental are printed unchanged.
    const std::vector<std::pair<std::string, std::string>> chords = {
        {"bB7", "B♭7"}, {"#Fm", "F♯m"}, {"C", "C"}, {"Am7", "Am7"}, {"bEm7", "E♭m7"}};
    for (const auto& [internal, printed] : chords) {
        bool found = false;
        // No code is hard-coded here: the loop searches the chord codes above kLastNonChordValue
        // for the one whose internal name matches and stops at the first match.
        for (int code = kLastNonChordValue + 1; code < 256 && !found; ++code) {
            if (getHexianName(static_cast<std::uint8_t>(code)) == internal) {
                EXPECT_EQ(printedChordName(static_cast<std::uint8_t>(code)), printed);
                found = true;
            }
        }
        EXPECT_TRUE(found) << internal;
    }
}

TEST_F(SheetOptionsTest, SubtitleUnderTheTitleAndCreditsAtTheRight) {
    song.SongHeader.Title = "茉莉花";
    // The info entries appear as the subtitle, then the lyricist, composer and arranger credits,
    // in that order.
    song.Extras.info = {"江苏民歌", "佚名", "何仿", "Lumora"};
    addQuarters(song);
    const SheetLayout sheet = layout();
    const std::vector<SheetText>& texts = sheet.pages[0].texts;
    ASSERT_GE(texts.size(), 7u);
    EXPECT_EQ(texts[0].text, "茉莉花");
    EXPECT_EQ(texts[1].text, "江苏民歌");
    EXPECT_EQ(texts[1].font, sheet::kSubtitleFont);
    // The subtitle is centred on the page: its left x plus half its measured width equals half the
    // paper width.
    EXPECT_NEAR(texts[1].x + metrics.width(texts[1].text, texts[1].font) / 2.0, paper.width / 2.0,
                kNear);
    // The subtitle sits more than a fifth of the title's point size below the title's baseline.
    EXPECT_GT(texts[1].baseline, texts[0].baseline + sheet::kTitlePoints * 0.2);
    EXPECT_LT(texts[1].baseline, texts[2].baseline);  // above the key
    const std::vector<std::string> credits = {texts[4].text, texts[5].text, texts[6].text};
    EXPECT_EQ(credits, (std::vector<std::string>{"作词：佚名", "作曲：何仿", "编曲：Lumora"}));
    for (int i : {4, 5, 6}) {
        // Each credit ends exactly at the right margin, so credits of different lengths are
        // right-aligned.
        EXPECT_NEAR(texts[i].x + metrics.width(texts[i].text, texts[i].font),
                    paper.width - paper.marginRight, kNear);
    }
    // The music starts below the last credit.
    EXPECT_GT(systemsOf(sheet)[0]->top(), texts[6].baseline);

    // Names given for one export stand in for the song's own.
    const SheetLayout other = layout({false, "", "民歌"});
    // The third value in the braced options replaces the composer credit for this one layout; the
    // song's own info is not changed.
    EXPECT_EQ(other.pages[0].texts[5].text, "作曲：民歌");
}

TEST_F(SheetOptionsTest, DigitSizeScalesTheWholeSheet) {
    for (int m = 0; m < 24; ++m) {
        addQuarters(song);
    }
    const auto firstSystemMeasures = [&](DigitSize size) {
        SheetOptions options;
        options.digitSize = size;
        const SheetLayout sheet = layout(options);
        // The layout works on paper divided by its scale: multiplying by sheet.scale gives back
        // the real A4 width and margin. Smaller digits therefore fit more measures on a system.
        EXPECT_NEAR(sheet.paper.width * sheet.scale, paper.width, kNear);
        EXPECT_NEAR(sheet.paper.marginLeft * sheet.scale, paper.marginLeft, kNear);
        // The first measure of the second system equals the number of measures the first system
        // holds.
        return systemsOf(sheet)[1]->firstMeasure;
    };
    const std::size_t small = firstSystemMeasures(DigitSize::Small);
    const std::size_t normal = firstSystemMeasures(DigitSize::Normal);
    const std::size_t large = firstSystemMeasures(DigitSize::Large);
    EXPECT_GT(small, normal);
    EXPECT_LT(large, normal);
    // Normal digits, the default, leave the scale at exactly 1.
    EXPECT_EQ(layout().scale, 1.0);
}

}  // namespace
}  // namespace lumora::test

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "SongFixtures.h"
#include "model/LineKinds.h"
#include "view/LyricWords.h"
#include "view/Renderer.h"
#include "view/ScreenWords.h"

namespace lumora::test {
namespace {

constexpr int kLine = 2;
constexpr double kLyricPoints = kScoreFontPoints / 2.0;
constexpr double kFloorPoints = kLyricPoints * kWordFloor;

// A lyrics line of 16 columns at 100 % (12 pixels each): a verse flowed onto notes two
// columns apart, "好" flowed as its column's own character, and "主" typed into column 13.
Song versesSong() {
    Song song = startUpSong();
    song.ScoreGrid.clear();
    song.Tracks[kLine].shuxing = std::string(kKindLyrics);
    song.Tracks[kLine].geci = std::u32string(16, U'\u3000');
    song.Tracks[kLine].geci[4] = U'好';
    song.Tracks[kLine].geci[13] = U'主';
    song.Extras.syllables[kLine] = {
        {0, {"Hal", true, false}},     {2, {"le", true, false}},
        {4, {"好", false, false}},     {6, {"Hallelujah", false, false}},
        {8, {"praise", false, false}}, {10, {"thine", false, false}},
        {12, {"Lord", false, false}},  {15, {"Amen", false, false}}};
    return song;
}

// The room of a word reaches to two pixels (a sixth of a column) before the next word, be it a
// flowed syllable, one that is its column's character, or a typed character; past the view
// too. A hyphen ends its word's room with no gap. The last word has no word after it.
TEST(ScreenWords, EachWholeSyllableHasTheRoomUpToTheNextWord) {
    const Song song = versesSong();
    struct Expected {
        int viewColumn;
        std::string text;
        int x;
        std::optional<int> room;
    };
    const struct {
        int first;
        int count;
        std::vector<Expected> words;
    } cases[] = {
        {0,
         16,
         {{0, "Hal-", 0, 24},
          {2, "le-", 24, 24},
          {6, "Hallelujah", 72, 22},
          {8, "praise", 96, 22},
          {10, "thine", 120, 22},
          {12, "Lord", 144, 10},
          {15, "Amen", 180, std::nullopt}}},
        // Scrolled: words left of the view are not drawn, those right of it still bound.
        {3, 6, {{3, "Hallelujah", 36, 22}, {5, "praise", 60, 22}}},
        // A playback page that starts left of the score.
        {-2, 6, {{2, "Hal-", 24, 24}, {4, "le-", 48, 24}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const std::vector<ScreenWord> words =
            screenWords(song, kLine, ViewLayout{}, c.first, c.count);
        ASSERT_EQ(words.size(), c.words.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].viewColumn, c.words[i].viewColumn) << i;
            EXPECT_EQ(words[i].text, c.words[i].text) << i;
            EXPECT_EQ(words[i].x, c.words[i].x) << i;
            EXPECT_EQ(words[i].room, c.words[i].room) << i;
        }
    }
}

// The stand-in font: Latin letters 6 pixels wide at 9 points, the ellipsis 12.
double nominal(std::string_view text, double points) {
    return RecordingCanvas::nominalWidth(text, points);
}

TEST(ScreenWords, AWordShrinksToItsRoomThenLosesLettersForAnEllipsis) {
    const struct {
        std::string text;
        std::optional<int> room;
        std::string drawn;
        double size;
    } cases[] = {
        {"the", 21, "the", kLyricPoints},
        {"Hallelujah", std::nullopt, "Hallelujah", kLyricPoints},
        // 36 pixels into 30: five sixths of the size.
        {"praise", 30, "praise", kLyricPoints * 30.0 / 36.0},
        // 42 pixels even at the floor: five letters of 4.2 and the ellipsis of 8.4.
        {"Hallelujah", 30, "Halle…", kFloorPoints},
        // The hyphen goes first; with no room for a letter and the ellipsis, the letter alone.
        {"Hallelu-", 22, "Hal…", kFloorPoints},
        {"Hal-", 13, "H…", kFloorPoints},
        {"Hal-", 9, "H", kFloorPoints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.room.value_or(-1)));
        const FittedWord fitted = fitWord(c.text, c.room, kLyricPoints, nominal);
        EXPECT_EQ(fitted.text, c.drawn);
        EXPECT_NEAR(fitted.size, c.size, 1e-9);
    }

    // A font whose widths are not proportional to its size (hinting, side bearings): the first
    // guess is too wide and the word shrinks on until it fits.
    const TextWidth bearings = [](std::string_view text, double points) {
        return nominal(text, points) + 2.0;
    };
    const FittedWord fitted = fitWord("praise", 30, kLyricPoints, bearings);
    EXPECT_EQ(fitted.text, "praise");
    EXPECT_LE(bearings(fitted.text, fitted.size), 30.0);
    EXPECT_GT(bearings(fitted.text, fitted.size + 0.5), 30.0);
}

// Two verses under one melody on lines 2 and 3, 16 columns each: verse 1's syllables and typed
// characters as given, verse 2 flowed from column 6.
Song twoVerses(const LineSyllables& first, const std::u32string& typed = {}) {
    Song song = startUpSong();
    song.ScoreGrid.clear();
    for (const int line : {kLine, kLine + 1}) {
        song.Tracks[static_cast<std::size_t>(line)].shuxing = std::string(kKindLyrics);
        song.Tracks[static_cast<std::size_t>(line)].geci = std::u32string(16, U'\u3000');
    }
    song.Tracks[kLine].geci.replace(0, typed.size(), typed);
    song.Extras.syllables[kLine] = first;
    song.Extras.syllables[kLine + 1] = {{6, {"Praise", false, false}}};
    return song;
}

// At 100 % a column is 12 pixels and the gap before a word 2; "1." is 12 pixels at the row's
// size and 8.4 at the floor. The number stands in the blank columns before the first syllable,
// shrunk when one column is all there is; without a blank column the word moves over for it,
// unless that would cost the word letters. Scrolled past the first syllable, no number.
TEST(ScreenWords, AVerseNumberStandsBeforeTheFirstSyllable) {
    const double floorLabel = kFloorPoints;
    const struct {
        const char* name;
        LineSyllables syllables;
        std::u32string typed;  // characters from column 0
        int first;
        std::optional<ScreenLabel> label;
        std::optional<ScreenWord> word;  // the first syllable as written whole, when it is
    } cases[] = {
        {"room before the first word",
         {{4, {"Hal", false, false}}, {8, {"lo", false, false}}},
         U"",
         0,
         ScreenLabel{"1.", 34, kLyricPoints},
         ScreenWord{4, "Hal", 48, 46}},
        {"one blank column: smaller",
         {{4, {"Hal", false, false}}, {8, {"lo", false, false}}},
         U"　　主",
         0,
         ScreenLabel{"1.", 36, kLyricPoints * 10.0 / 12.0},
         ScreenWord{4, "Hal", 48, 46}},
        {"no blank column: the word moves over",
         {{4, {"Hal", false, false}}, {8, {"lo", false, false}}},
         U"　　　主",
         0,
         ScreenLabel{"1.", 48, floorLabel},
         ScreenWord{4, "Hal", 57, 37}},
        {"first word at the first column",
         {{0, {"好", false, false}}, {2, {"lo", false, false}}},
         U"好",
         0,
         ScreenLabel{"1.", 0, floorLabel},
         ScreenWord{0, "好", 9, 13}},
        {"first word at the view's first column",
         {{4, {"Hal", false, false}}, {8, {"lo", false, false}}},
         U"",
         4,
         ScreenLabel{"1.", 0, floorLabel},
         ScreenWord{0, "Hal", 9, 37}},
        {"moving over would cut the word",
         {{0, {"Hallelujah", false, false}}, {2, {"lo", false, false}}},
         U"",
         0,
         std::nullopt,
         ScreenWord{0, "Hallelujah", 0, 22}},
        {"a page left of the score",
         {{0, {"Hal", false, false}}, {4, {"lo", false, false}}},
         U"",
         -2,
         ScreenLabel{"1.", 10, kLyricPoints},
         ScreenWord{2, "Hal", 24, 46}},
        {"scrolled past the first syllable",
         {{4, {"Hal", false, false}}, {8, {"lo", false, false}}},
         U"",
         5,
         std::nullopt,
         ScreenWord{3, "lo", 36, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Song song = twoVerses(c.syllables, c.typed);
        ASSERT_EQ(verseNumbers(song)[kLine], 1);
        const ScreenLyrics lyrics =
            screenLyrics(song, kLine, ViewLayout{}, c.first, 16, kLyricPoints, nominal);
        ASSERT_EQ(lyrics.label.has_value(), c.label.has_value());
        if (c.label) {
            EXPECT_EQ(lyrics.label->text, c.label->text);
            EXPECT_EQ(lyrics.label->x, c.label->x);
            EXPECT_NEAR(lyrics.label->size, c.label->size, 1e-9);
        }
        ASSERT_FALSE(lyrics.words.empty());
        EXPECT_EQ(lyrics.words.front().viewColumn, c.word->viewColumn);
        EXPECT_EQ(lyrics.words.front().text, c.word->text);
        EXPECT_EQ(lyrics.words.front().x, c.word->x);
        EXPECT_EQ(lyrics.words.front().room, c.word->room);
    }

    // A single verse is not numbered: its words are the row's as ever.
    Song one = twoVerses({{4, {"Hal", false, false}}});
    one.Extras.syllables[kLine + 1].clear();
    const ScreenLyrics single =
        screenLyrics(one, kLine, ViewLayout{}, 0, 16, kLyricPoints, nominal);
    EXPECT_FALSE(single.label);
    const std::vector<ScreenWord> plain = screenWords(one, kLine, ViewLayout{}, 0, 16);
    ASSERT_EQ(single.words.size(), plain.size());
    EXPECT_EQ(single.words.front().x, plain.front().x);
}

// On the score view no word runs into the next: the drawn texts of the row, measured with the
// canvas's font at their size, end before the next word starts. Words that fit are drawn as
// they always were.
TEST(ScreenWords, TheLyricsRowDrawsNoWordIntoTheNext) {
    const Song song = versesSong();
    RecordingCanvas canvas;
    MPaintAll(song, ViewLayout{}, ViewPort{0, 0, 20, 3}, canvas);
    const auto row = std::find_if(canvas.texts.begin(), canvas.texts.end(), [](const DrawnText& t) {
        return t.text.find("好") != std::string::npos;
    });
    ASSERT_NE(row, canvas.texts.end());
    EXPECT_EQ(row->x, 0);
    EXPECT_EQ(row->size, kLyricPoints);
    std::vector<DrawnText> words;
    for (const DrawnText& text : canvas.texts) {
        if (&text != &*row && text.y >= row->y && text.y < row->y + 4) {
            words.push_back(text);
        }
    }
    const struct {
        std::string text;
        bool whole;
        int next;  // the x of the next word
    } expected[] = {
        {"Hal-", true, 24},    {"le-", true, 48}, {"Hal…", false, 96},  {"pra…", false, 120},
        {"thine", false, 144}, {"L", false, 156}, {"Amen", true, 1000},
    };
    ASSERT_EQ(words.size(), std::size(expected));
    for (std::size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i].text);
        EXPECT_EQ(words[i].text, expected[i].text);
        EXPECT_LE(words[i].x + RecordingCanvas::nominalWidth(words[i].text, words[i].size),
                  expected[i].next);
        EXPECT_GE(words[i].size, kFloorPoints);
        EXPECT_EQ(words[i].size == kLyricPoints, expected[i].whole);
        // A smaller word sits lower by the ascent it lost, on the others' baseline.
        EXPECT_EQ(words[i].y > row->y, !expected[i].whole);
    }
    EXPECT_EQ(canvas.fontSize(), kScoreFontPoints);
}

// On the score view a verse number runs into no word: not the syllable after it (moved over
// when there is no blank column before it), nor a typed character before it.
TEST(ScreenWords, TheVerseNumberIsDrawnClearOfTheWords) {
    Song song = twoVerses({{4, {"Hal", false, false}}, {6, {"lo", false, false}}}, U"　　　主");
    song.Tracks[kLine + 1].geci[4] = U'主';
    RecordingCanvas canvas;
    MPaintAll(song, ViewLayout{}, ViewPort{0, 0, 20, 3}, canvas);
    for (const std::string label : {"1.", "2."}) {
        SCOPED_TRACE(label);
        const auto drawn = std::find_if(canvas.texts.begin(), canvas.texts.end(),
                                        [&](const DrawnText& t) { return t.text == label; });
        ASSERT_NE(drawn, canvas.texts.end());
        const double labelEnd = drawn->x + RecordingCanvas::nominalWidth(label, drawn->size);
        // The texts of its row, the row's characters (drawn from 0) apart, in order.
        const DrawnText* characters = nullptr;
        std::vector<DrawnText> row;
        for (const DrawnText& t : canvas.texts) {
            if (t.y + 4 > drawn->y && t.y < drawn->y + 4) {
                if (t.x == 0 && t.text.find("主") != std::string::npos) {
                    characters = &t;
                } else {
                    row.push_back(t);
                }
            }
        }
        ASSERT_NE(characters, nullptr);
        std::sort(row.begin(), row.end(),
                  [](const DrawnText& a, const DrawnText& b) { return a.x < b.x; });
        ASSERT_GE(row.size(), 2U);
        EXPECT_EQ(row.front(), *drawn);
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            EXPECT_LE(row[i].x + RecordingCanvas::nominalWidth(row[i].text, row[i].size),
                      row[i + 1].x)
                << row[i].text;
        }
        // "主" stands in column 3 (pixels 36 to 48): the number starts right of it, or the
        // word it moved does.
        EXPECT_GE(drawn->x, 48);
        EXPECT_LE(labelEnd, row[1].x);
        EXPECT_EQ(characters->size, kLyricPoints);
    }
}

}  // namespace
}  // namespace lumora::test

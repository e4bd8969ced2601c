#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "SongFixtures.h"
#include "model/LineKinds.h"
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

}  // namespace
}  // namespace lumora::test

/*
 * Tests the score view's painting, MPaintAll, its playback twin MPaintAll_TEMP and the arc drawer
 * MyArc, by painting into a RecordingCanvas and comparing the recorded calls with positions worked
 * out by hand. The fixture starts each test from a start-up song with an empty grid, sets line
 * kinds and cells, and paints a ViewPort whose F is the first grid column shown and whose V
 * scrolls the rows from row 2 down. With the default layout a column is 12 px and a row 70 px.
 * Texts sit at the row top plus 10, 22 or 25, and pictures and marks are in twips at 15 per pixel.
 * arcLines supplies the reference arc for the tie and triplet checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "SongFixtures.h"
#include "harmony/KeyChordCodes.h"
#include "model/LineKinds.h"
#include "view/Renderer.h"
#include "view/ViewGeometry.h"

namespace lumora::test {
namespace {

// Note bytes of melody lines: code 1 is the rest, 2..8 the degrees 1..7.
constexpr std::uint8_t degree(int d) {
    return static_cast<std::uint8_t>(d + 1);
}
constexpr std::uint8_t kChordAm = 0x24;  // root A, minor
constexpr std::uint8_t kChordA = 0x20;

struct Extent {
    int minX, maxX, minY, maxY;
};

// Needs at least one line, because front() on an empty vector is undefined. The box is seeded from
// the first line's start point.
Extent extentOf(const std::vector<DrawnLine>& lines) {
    Extent e{lines.front().x1, lines.front().x1, lines.front().y1, lines.front().y1};
    for (const DrawnLine& l : lines) {
        e.minX = std::min({e.minX, l.x1, l.x2});
        e.maxX = std::max({e.maxX, l.x1, l.x2});
        e.minY = std::min({e.minY, l.y1, l.y2});
        e.maxY = std::max({e.maxY, l.y1, l.y2});
    }
    return e;
}

// Draws one arc alone on a fresh canvas and returns its lines. Tests compare the view's output
// with this, so they check where the view places an arc rather than the arc's shape.
std::vector<DrawnLine> arcLines(int row, int viewColumn, int span, const ViewLayout& layout = {}) {
    RecordingCanvas canvas;
    MyArc(canvas, layout, row, viewColumn, span);
    return canvas.lines;
}

// A start-up song with an empty grid: lines 0 and 1 are the chord line and the
// main melody, the others have no kind.
class RendererTest : public ::testing::Test {
  protected:
    RendererTest() : song(startUpSong()) { song.ScoreGrid.clear(); }

    // Starts at 15 pt and requires exactly one clear, so every recorded call comes from this
    // paint.
    RecordingCanvas paint(ViewPort view, const ViewLayout& layout = {}) {
        RecordingCanvas canvas(15);
        MPaintAll(song, layout, view, canvas);
        EXPECT_EQ(canvas.clears, 1);
        return canvas;
    }

    void kind(int line, std::string_view k) { song.Tracks[line].shuxing = std::string(k); }

    Song song;
};

TEST_F(RendererTest, RowsOfEmptyKindAndRowsPastLine20StayBlank) {
    for (int line = 1; line <= 20; ++line) {
        kind(line, line == 19 ? "" : kKindMelody);
        setCell(song, line, 0, degree(line % 7 + 1));
    }
    kind(1, kKindMainMelody);
    // VSCROLL at its maximum: rows 2..4 show lines 18..20, rows 5 and 6 lie past line 20.
    const RecordingCanvas canvas = paint({.F = 0, .V = 16, .LastViewColumn = 3, .LastViewRow = 6});
    const std::vector<DrawnText> expected = {
        {0, 70 * 1 + 22, "2", 18},  // line 1
        {0, 70 * 2 + 22, "5", 18},  // line 18
        {0, 70 * 4 + 22, "7", 18},  // line 20; row 3 (line 19, no kind) stays blank
    };
    EXPECT_EQ(canvas.texts, expected);
    // None of these cells has underlines, dots or ties, so no line may be drawn at all.
    EXPECT_TRUE(canvas.lines.empty());
}

TEST_F(RendererTest, ChordRowIsDrawnOnlyForTheChordKind) {
    setCell(song, 0, 1, kChordAm, 3);
    setCell(song, 1, 1, degree(5));
    const std::vector<DrawnText> melody = {{12, 92, "5", 18}};
    struct Case {
        std::string_view kind;
        bool drawn;
    };
    for (const Case& c : {Case{kKindChord, true}, Case{kKindMelody, false}, Case{"", false},
                          Case{"和声 ", false}}) {
        SCOPED_TRACE(c.kind);
        kind(0, c.kind);
        const RecordingCanvas canvas =
            paint({.F = 0, .V = 0, .LastViewColumn = 3, .LastViewRow = 1});
        std::vector<DrawnText> expected;
        if (c.drawn) {
            // The chord sits in view column 1 (x 12) at y 10 and its pattern name one step below
            // at y 25, both at 12 pt.
            expected = {{12, 10, "Am", 12}, {12, 25, "节奏１", 12}};
        }
        expected.insert(expected.end(), melody.begin(), melody.end());
        EXPECT_EQ(canvas.texts, expected);
    }
}

// One melody cell in view column 2 of row 1: x 24 pixels (360 twips), the
// symbol box's top at 92 pixels (1380 twips with the margin).
TEST_F(RendererTest, MelodyCellsWithUnderlinesDotsAndSymbols) {
    struct Case {
        const char* name;
        std::uint8_t note;
        std::uint8_t attr;
        std::vector<DrawnText> texts;
        std::vector<DrawnLine> lines;
        std::vector<DrawnPicture> pictures;
    };
    const DrawnText two{24, 92, "2", 18};
    // Underlines span the whole 12-px column (24..36) at y 116 and 119, 3 px apart. Dots are 2-px
    // lines at the column's middle (29..31), above the digit at 90 and 93 or below the underlines.
    // Code 22 draws nothing at all.
    const std::vector<Case> cases = {
        {"empty cell", 0, 0, {}, {}, {}},
        {"rest", kCodeRest, 0, {{24, 92, "0", 18}}, {}, {}},
        {"quarter", degree(2), 0x00, {two}, {}, {}},
        {"sixteenth", degree(2), 0x02, {two}, {{24, 116, 36, 116}, {24, 119, 36, 119}}, {}},
        {"sixteenth, dot below",
         degree(2),
         0x92,
         {two},
         {{24, 116, 36, 116}, {24, 119, 36, 119}, {29, 122, 31, 122}},
         {}},
        {"quarter, two dots below",
         degree(2),
         0xA0,
         {two},
         {{29, 116, 31, 116}, {29, 119, 31, 119}},
         {}},
        {"quarter, two dots above",
         degree(2),
         0x20,
         {two},
         {{29, 90, 31, 90}, {29, 93, 31, 93}},
         {}},
        {"octave 8 draws no dots", degree(2), 0x80, {two}, {}, {}},
        {"tie with no note after it", degree(2) | kFlagTie, 0, {two}, {}, {}},
        {"bar line", kCodeBar, 0, {}, {}, {{SymbolPicture::BarLine, 360, 1380, 180, 720}}},
        {"sharp", kCodeSharp, 0, {}, {}, {{SymbolPicture::Sharp, 360, 1380, 180, 360}}},
        {"octave mark",
         kCodeOctaveMark,
         0,
         {},
         {},
         {{SymbolPicture::OctaveMark, 360, 1380, 180, 360}}},
        {"code past the picture list", 22, 0, {}, {}, {}},
    };
    // The grid is cleared for each case so only the one cell is drawn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        song.ScoreGrid.clear();
        setCell(song, 1, 2, c.note, c.attr);
        const RecordingCanvas canvas =
            paint({.F = 0, .V = 0, .LastViewColumn = 4, .LastViewRow = 1});
        EXPECT_EQ(canvas.texts, c.texts);
        EXPECT_EQ(canvas.lines, c.lines);
        EXPECT_EQ(canvas.pictures, c.pictures);
    }
}

TEST_F(RendererTest, BeatRowsWriteBarsContinuesChordsAndPatternNames) {
    kind(2, kKindDrums);
    // In the chord row (y 10) a bar is the text "|" and a continued chord is ".". Pattern names go
    // 15 px lower, and the drums row draws the same way at row 2's top plus 10, which is 150.
    setCell(song, 0, 0, kCodeBar);
    setCell(song, 0, 1, kChordContinue);
    setCell(song, 0, 2, kChordAm, 3);
    setCell(song, 0, 3, kChordA, 0);  // pattern 0: no name
    setCell(song, 0, 4, 0, 10);       // a pattern without a chord
    setCell(song, 1, 0, kCodeBar);
    setCell(song, 2, 0, kCodeBar);
    setCell(song, 2, 1, kChordContinue, 2);
    const RecordingCanvas canvas = paint({.F = 0, .V = 0, .LastViewColumn = 5, .LastViewRow = 2});
    const std::vector<DrawnText> expected = {
        {0, 10, "|", 12},       {12, 10, ".", 12},  {24, 10, "Am", 12},
        {24, 25, "节奏１", 12}, {36, 10, "A", 12},  {48, 25, "节奏２", 12},
        {0, 150, "|", 12},      {12, 150, ".", 12}, {12, 165, "快速１", 12},
    };
    EXPECT_EQ(canvas.texts, expected);
    // In a melody row the bar line is the tall picture.
    const std::vector<DrawnPicture> bar = {{SymbolPicture::BarLine, 0, 1380, 180, 720}};
    EXPECT_EQ(canvas.pictures, bar);
}

TEST_F(RendererTest, LyricsRowShowsColumnFOverViewColumnZero) {
    kind(2, kKindLyrics);
    kind(3, kKindMelody);
    song.Tracks[2].geci = U"｜一二三四五六七八九十";
    struct Case {
        std::int16_t F;
        std::vector<DrawnText> lyrics;
    };
    for (const Case& c :
         {Case{3, {{0, 162, "三四五六七", 9}}}, Case{9, {{0, 162, "九十", 9}}}, Case{20, {}}}) {
        SCOPED_TRACE(c.F);
        song.ScoreGrid.clear();
        setCell(song, 3, c.F, degree(1));
        const RecordingCanvas canvas =
            paint({.F = c.F, .V = 0, .LastViewColumn = 5, .LastViewRow = 3});
        std::vector<DrawnText> expected = c.lyrics;
        // The font is back at full size for the rows below.
        expected.push_back({0, 232, "1", 18});
        EXPECT_EQ(canvas.texts, expected);
    }
}

// The tie goes from view column 3 to the note two columns later, so the span is 2. The centre x is
// 12·3 + 6·2 + 6 = 54 and the half width is 6·2 − 1 = 11. Feet is 10 + 70·row + 6. F 4000 checks
// that the same holds far into the grid.
TEST_F(RendererTest, TieArcReachesFromNoteToNote) {
    // A tie from view column 3 over a dash to the note two columns later.
    for (const std::int16_t F : {0, 10, 4000}) {
        SCOPED_TRACE(F);
        song.ScoreGrid.clear();
        setCell(song, 1, F + 3, degree(3) | kFlagTie);
        setCell(song, 1, F + 4, kCodeDash);
        setCell(song, 1, F + 5, degree(3));
        const RecordingCanvas canvas =
            paint({.F = F, .V = 0, .LastViewColumn = 8, .LastViewRow = 1});
        ASSERT_FALSE(canvas.lines.empty());
        const Extent e = extentOf(canvas.lines);
        const int feet = 10 + 70 + 6;
        EXPECT_EQ(e.minX, 54 - 11);
        EXPECT_EQ(e.maxX, 54 + 11);
        EXPECT_EQ(e.minY, feet - 10);
        EXPECT_LT(e.maxY, feet);
        // The two halves mirror each other about the middle of view column 4.
        for (std::size_t i = 0; i + 1 < canvas.lines.size(); i += 2) {
            const DrawnLine& right = canvas.lines[i];
            const DrawnLine& left = canvas.lines[i + 1];
            EXPECT_EQ(left, (DrawnLine{108 - right.x1, right.y1, 108 - right.x2, right.y2}));
        }
    }
}

// Spans of zero or less draw nothing. Otherwise each half has 6·span segments, interleaved right
// and left, so every line continues the one two places before it. For span 1 at view column 0, cx
// is 12 over 12 lines, and the halves end at x 17 and 7.
TEST(MyArcTest, ArcIsAConnectedCurveAndEmptySpansDrawNothing) {
    for (const int span : {0, -1, -40}) {
        EXPECT_TRUE(arcLines(1, 3, span).empty()) << span;
    }
    for (const int span : {1, 2, 5, 30}) {
        SCOPED_TRACE(span);
        const std::vector<DrawnLine> lines = arcLines(2, 0, span);
        ASSERT_EQ(lines.size(), 2u * 6 * span);
        const int cx = 6 * span + 6;
        const int feet = 10 + 140 + 6;
        // Each half is a path from the crest outwards, falling all the way.
        for (std::size_t i = 2; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].x1, lines[i - 2].x2);
            EXPECT_EQ(lines[i].y1, lines[i - 2].y2);
            EXPECT_GE(lines[i].y2, lines[i].y1);
        }
        EXPECT_EQ(lines[0].y1, feet - 10);
        EXPECT_EQ(lines[lines.size() - 2].x2, cx + 6 * span - 1);
        EXPECT_EQ(lines.back().x2, cx - 6 * span + 1);
    }
}

TEST_F(RendererTest, TiesStartingMoreThan15ColumnsLeftAreNotDrawn) {
    struct Case {
        int start;
        int end;
        bool drawn;
    };
    // F is 40; both arcs would reach into the view.
    for (const Case& c : {Case{25, 45, true}, Case{24, 46, false}, Case{39, 41, true}}) {
        SCOPED_TRACE(c.start);
        song.ScoreGrid.clear();
        setCell(song, 1, c.start, degree(1) | kFlagTie);
        setCell(song, 1, c.end, degree(1));
        const RecordingCanvas canvas =
            paint({.F = 40, .V = 0, .LastViewColumn = 10, .LastViewRow = 1});
        if (c.drawn) {
            EXPECT_EQ(canvas.lines, arcLines(1, c.start - 40, c.end - c.start));
            EXPECT_GE(extentOf(canvas.lines).maxX, 0);
        } else {
            EXPECT_TRUE(canvas.lines.empty());
        }
    }
}

// Two groups of three triplet eighths, at 20..22 and 24..26, separated by a bar at 23. F 19 and 20
// put the first group just inside and exactly at the view's left edge.
TEST_F(RendererTest, TwoTripletGroupsGetTheirMarkAndArcAtAnyScroll) {
    const int groups[] = {20, 24};
    for (const int first : groups) {
        for (int i = 0; i < 3; ++i) {
            setCell(song, 1, first + i, degree(i + 1) | kFlagTriplet, 1);
        }
    }
    setCell(song, 1, 23, kCodeBar);
    for (const std::int16_t F : {0, 7, 19, 20}) {
        SCOPED_TRACE(F);
        const RecordingCanvas canvas =
            paint({.F = F, .V = 0, .LastViewColumn = 30, .LastViewRow = 1});
        std::vector<DrawnMark> marks;
        std::vector<DrawnLine> arcs;
        for (const int first : groups) {
            const int k = first - F;
            // Midway between the first and third notes, 75 twips to the right.
            marks.push_back({(2 * k + 2) * 90 + 75, 1050 + 60});
            const std::vector<DrawnLine> arc = arcLines(1, k, 2);
            arcs.insert(arcs.end(), arc.begin(), arc.end());
        }
        EXPECT_EQ(canvas.marks, marks);
        // The eighth notes' underlines come first, then the arcs.
        ASSERT_EQ(canvas.lines.size(), 6 + arcs.size());
        EXPECT_TRUE(std::equal(arcs.begin(), arcs.end(), canvas.lines.begin() + 6));
    }
}

// With F 12 the group's first note is at view column −2. The mark's x is (2·−2 + 2)·90 + 75 =
// −105, and the arc starting at −2 with span 2 still reaches view column 0.
TEST_F(RendererTest, TripletGroupLeftOfTheViewStillShowsItsArc) {
    for (int i = 0; i < 3; ++i) {
        setCell(song, 1, 10 + i, degree(1) | kFlagTriplet);
    }
    const RecordingCanvas canvas = paint({.F = 12, .V = 0, .LastViewColumn = 10, .LastViewRow = 1});
    const std::vector<DrawnMark> marks = {{(-2 + 0) * 90 + 75, 1110}};
    EXPECT_EQ(canvas.marks, marks);
    EXPECT_EQ(canvas.lines, arcLines(1, -2, 2));
}

// Only two flagged notes come before the bar, so there is no group of three and no mark or arc.
// The two digits are still drawn.
TEST_F(RendererTest, TripletWithoutItsFollowingNotesDrawsNothing) {
    setCell(song, 1, 5, degree(1) | kFlagTriplet);
    setCell(song, 1, 6, degree(2) | kFlagTriplet);
    setCell(song, 1, 7, kCodeBar);
    const RecordingCanvas canvas = paint({.F = 0, .V = 0, .LastViewColumn = 10, .LastViewRow = 1});
    EXPECT_TRUE(canvas.marks.empty());
    EXPECT_TRUE(canvas.lines.empty());
    EXPECT_EQ(canvas.texts.size(), 2u);
}

// F = kLastColumn − 5 puts the grid's last column at view column 5 (x 60), and LastViewColumn 66
// reaches past the grid end. The tie and triplet flags there have no following notes, so only the
// digit, one underline and a dot below are drawn, besides the bar and the drums ".".
TEST_F(RendererTest, ViewReachingPastTheLastColumnShowsTheGridEnd) {
    kind(2, kKindDrums);
    setCell(song, 0, kLastColumn, kCodeBar);
    setCell(song, 1, kLastColumn, degree(4) | kFlagTie | kFlagTriplet, 0x91);
    setCell(song, 2, kLastColumn, kChordContinue);
    const RecordingCanvas canvas =
        paint({.F = kLastColumn - 5, .V = 0, .LastViewColumn = 66, .LastViewRow = 2});
    const std::vector<DrawnText> expected = {
        {60, 10, "|", 12}, {60, 92, "4", 18}, {60, 150, ".", 12}};
    EXPECT_EQ(canvas.texts, expected);
    const std::vector<DrawnLine> lines = {{60, 116, 72, 116}, {65, 119, 67, 119}};
    EXPECT_EQ(canvas.lines, lines);
}

// The expected total is grouped as in the test's name: 2 + 5 for the row and column steps, then
// two underlines and one dot below for column 1. The twin yields only once per row.
TEST_F(RendererTest, YieldsPerRowColumnUnderlineAndDotBelowButTwinOnlyPerRow) {
    setCell(song, 1, 1, degree(1), 0x92);  // two underlines and a dot below
    setCell(song, 1, 2, degree(1), 0x20);  // dots above do not yield
    const ViewPort view{.F = 0, .V = 0, .LastViewColumn = 4, .LastViewRow = 2};
    int yields = 0;
    const auto count = [&yields] { ++yields; };
    RecordingCanvas canvas;
    MPaintAll(song, {}, view, canvas, count);
    EXPECT_EQ(yields, 2 + 5 + 2 + 1);
    yields = 0;
    MPaintAll_TEMP(song, {}, view, 0, canvas, count);
    EXPECT_EQ(yields, 2);
}

// Painting with the twin from begin column 50 at F 0 must draw exactly what MPaintAll draws
// scrolled to F 50. The twin also leaves the font at 18 pt, the size the score canvas starts with.
TEST_F(RendererTest, PlaybackTwinDrawsThePageFromItsBeginColumn) {
    kind(2, kKindLyrics);
    kind(3, kKindDrums);
    song.Tracks[2].geci = std::u32string(80, U'字');
    for (int c = 0; c < 80; c += 4) {
        setCell(song, 0, c, kChordAm, 3);
        setCell(song, 1, c, degree(c % 7 + 1) | kFlagTie, 0x21);
        setCell(song, 1, c + 2, degree(5) | kFlagTriplet, 0x91);
        setCell(song, 3, c, kCodeBar, 2);
    }
    const ViewLayout layout;
    RecordingCanvas page(15);  // TP2 is made with a 15-point font
    MPaintAll_TEMP(song, layout, {.F = 0, .V = 0, .LastViewColumn = 12, .LastViewRow = 3}, 50,
                   page);
    RecordingCanvas score(18);
    MPaintAll(song, layout, {.F = 50, .V = 0, .LastViewColumn = 12, .LastViewRow = 3}, score);
    ASSERT_FALSE(score.texts.empty());
    EXPECT_EQ(page.texts, score.texts);
    EXPECT_EQ(page.lines, score.lines);
    EXPECT_EQ(page.pictures, score.pictures);
    EXPECT_EQ(page.marks, score.marks);
    EXPECT_EQ(page.fontSize(), 18);
}

// The font found on the system measures 13 x 26 pixels: every position
// follows the measured column width and digit height.
TEST_F(RendererTest, MeasuredLayoutValuesFlowThroughEveryPosition) {
    // Values in twips: 195 is 13 px and 390 is 26 px. Texts follow at x = view column × 13 and
    // digit y 93. The bar picture sits at 3 × 195 = 585 and is 2 × 390 = 780 tall, and the tie
    // reference uses the same layout.
    const ViewLayout layout{.ColumnWidth = 195, .DigitHeight = 390};
    ASSERT_EQ(UnderlineGap(layout.DigitHeight), 46);
    setCell(song, 0, 2, kChordAm);
    setCell(song, 1, 2, degree(2), 0x92);
    setCell(song, 1, 3, kCodeBar);
    setCell(song, 1, 4, degree(6) | kFlagTie, 0x20);
    setCell(song, 1, 6, degree(6));
    const RecordingCanvas canvas =
        paint({.F = 0, .V = 0, .LastViewColumn = 8, .LastViewRow = 1}, layout);
    const std::vector<DrawnText> texts = {
        {26, 10, "Am", 12}, {26, 93, "2", 18}, {52, 93, "6", 18}, {78, 93, "6", 18}};
    EXPECT_EQ(canvas.texts, texts);
    const std::vector<DrawnPicture> pictures = {{SymbolPicture::BarLine, 585, 1395, 195, 780}};
    EXPECT_EQ(canvas.pictures, pictures);
    std::vector<DrawnLine> lines = {
        {26, 119, 39, 119}, {26, 122, 39, 122}, {31, 125, 34, 125},  // underlines, dot below
        {57, 90, 60, 90},   {57, 94, 60, 94},                        // dots above
    };
    const std::vector<DrawnLine> tie = arcLines(1, 4, 2, layout);
    lines.insert(lines.end(), tie.begin(), tie.end());
    EXPECT_EQ(canvas.lines, lines);
    EXPECT_EQ(extentOf(tie).minX, 52 + 12 + 6 - 11);
}

}  // namespace
}  // namespace lumora::test

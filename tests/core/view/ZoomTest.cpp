#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "RecordingCanvas.h"
#include "SongFixtures.h"
#include "model/LineKinds.h"
#include "view/Renderer.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

namespace lumora::test {
namespace {

constexpr std::uint8_t kChordAm = 0x24;

TEST(ZoomTest, StepsStayWithinTheLevels) {
    struct Case {
        int from;
        int steps;
        int to;
    };
    for (const Case& c :
         {Case{100, 1, 125}, Case{125, 2, 200}, Case{300, 1, 300}, Case{100, -1, 100},
          Case{200, -1, 150}, Case{250, -9, 100}, Case{100, 9, 300}, Case{110, 1, 125},
          Case{110, -1, 100}, Case{400, -1, 250}, Case{50, 0, 100}}) {
        EXPECT_EQ(stepZoom(c.from, c.steps), c.to) << c.from << " by " << c.steps;
    }
    EXPECT_TRUE(isZoomLevel(150));
    EXPECT_FALSE(isZoomLevel(175));
    EXPECT_FALSE(isZoomLevel(0));
}

// Each level's layout values in whole pixels, the row an even number of them, and the
// steps of the view scaled so that they cover the same part of the screen.
TEST(ZoomTest, FirstRunLevelSuitsTheScreen) {
    struct Case {
        int width;
        double ratio;
        int level;
    };
    const std::vector<Case> cases = {
        {1024, 1.0, 100},
        {1366, 1.0, 100},
        {1599, 1.0, 100},
        {1600, 1.0, 150},
        {1920, 1.0, 150},
        {2560, 1.0, 150},
        {3200, 1.0, 200},
        {3840, 1.0, 200},
        {7680, 1.0, 200},
        // A desktop that already doubles its pixels needs nothing more on 4K...
        {3840, 2.0, 100},
        // ...and one that enlarges by half gets the level at or below the rest.
        {3840, 1.5, 125},
        {1920, 1.25, 100},
        {2560, 0.5, 150},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstRunZoom(c.width, c.ratio), c.level) << c.width << " at " << c.ratio;
        EXPECT_TRUE(isZoomLevel(firstRunZoom(c.width, c.ratio)));
    }
}

TEST(ZoomTest, LayoutValuesAndViewStepsAtEveryLevel) {
    struct Case {
        int percent;
        int columnPixels, digitPixels, linePixels, topMargin, gapPixels, weight;
        int pageColumns, pageTurn, hscrollPage, vscrollPage;
    };
    const Case cases[] = {
        {100, 12, 24, 70, 10, 3, 1, 50, 45, 20, 3},  {125, 15, 30, 88, 12, 4, 1, 40, 36, 16, 2},
        {150, 18, 36, 104, 15, 4, 2, 33, 30, 13, 2}, {200, 24, 48, 140, 20, 6, 2, 25, 22, 10, 2},
        {250, 30, 60, 176, 25, 8, 2, 20, 18, 8, 1},  {300, 36, 72, 210, 30, 9, 3, 17, 15, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        const ViewLayout layout = zoomedLayout({.ViewLeft = 4545, .ViewTop = 600}, c.percent);
        EXPECT_EQ(layout.Zoom, c.percent);
        EXPECT_EQ(layout.ColumnWidth, 15 * c.columnPixels);
        EXPECT_EQ(layout.DigitHeight, 15 * c.digitPixels);
        EXPECT_EQ(layout.LineHeight, 15 * c.linePixels);
        EXPECT_EQ(layout.TopMargin, c.topMargin);
        EXPECT_EQ(UnderlineGap(layout), 15 * c.gapPixels);
        EXPECT_EQ(strokeWeight(layout), c.weight);
        EXPECT_EQ(layout.ViewLeft, 4545);
        EXPECT_EQ(layout.ViewTop, 600);
        EXPECT_EQ(PageColumns(c.percent), c.pageColumns);
        EXPECT_EQ(PageTurnAfter(c.percent), c.pageTurn);
        EXPECT_EQ(HScrollPageStep(c.percent), c.hscrollPage);
        EXPECT_EQ(VScrollPageStep(c.percent), c.vscrollPage);
    }
    // A measured font at 100 % keeps its values, and its own gap, exactly.
    const ViewLayout measured{.ColumnWidth = 196, .DigitHeight = 391};
    const ViewLayout same = zoomedLayout(measured, 100);
    EXPECT_EQ(same.ColumnWidth, 196);
    EXPECT_EQ(same.DigitHeight, 391);
    EXPECT_EQ(UnderlineGap(same), UnderlineGap(391));
    // Enlarged, the measured gap (46 twips) is scaled with the rest: 6.1 pixels at 200 %.
    EXPECT_EQ(UnderlineGap(zoomedLayout({.ColumnWidth = 195, .DigitHeight = 390}, 200)), 90);
}

// The press at a surface pixel finds the cell whose digit is drawn there: cells are whole
// pixels wide and high at every level.
TEST(ZoomTest, CellUnderAPointFollowsTheLevel) {
    for (const int percent : kZoomLevels) {
        SCOPED_TRACE(percent);
        const ViewLayout layout = zoomedLayout({}, percent);
        const int w = layout.ColumnWidth / 15;
        const int h = layout.LineHeight / 15;
        for (const auto& [column, row] : {std::pair{0, 0}, {3, 1}, {40, 2}, {7, 9}}) {
            const ViewCell cell{column, row};
            EXPECT_EQ(viewCellAt(column * w * 15, row * h * 15, layout), cell);
            EXPECT_EQ(viewCellAt(((column + 1) * w - 1) * 15, ((row + 1) * h - 1) * 15, layout),
                      cell);
            EXPECT_EQ(viewCellAt((column + 1) * w * 15, row * h * 15, layout),
                      (ViewCell{column + 1, row}));
        }
    }
    // Surface pixel (30, 150), column 2 of row 2 at 100 %, is column 1 of row 1 at 200 %.
    EXPECT_EQ(viewCellAt(450, 2250, zoomedLayout({}, 200)), (ViewCell{1, 1}));
    EXPECT_EQ(viewCellAt(450, 2250, zoomedLayout({}, 150)), (ViewCell{1, 1}));
}

// The pixels a list of one-pixel lines fills (end points left out, as the canvas does).
std::set<std::pair<int, int>> inkOf(const std::vector<DrawnLine>& lines) {
    std::set<std::pair<int, int>> ink;
    for (const DrawnLine& l : lines) {
        EXPECT_EQ(l.y1, l.y2) << l;
        for (int x = std::min(l.x1, l.x2); x < std::max(l.x1, l.x2); ++x) {
            ink.insert({x, l.y1});
        }
    }
    return ink;
}

// Every pixel of the 100 % ink as a 2 × 2 block.
std::set<std::pair<int, int>> doubled(const std::set<std::pair<int, int>>& ink) {
    std::set<std::pair<int, int>> big;
    for (const auto& [x, y] : ink) {
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                big.insert({2 * x + dx, 2 * y + dy});
            }
        }
    }
    return big;
}

class ZoomPaintTest : public ::testing::Test {
  protected:
    ZoomPaintTest() : song(startUpSong()) {
        song.ScoreGrid.clear();
        song.Tracks[2].shuxing = kKindDrums;
        song.Tracks[3].shuxing = kKindLyrics;
        song.Tracks[3].geci = U"一二三四五六七八九十";
    }

    RecordingCanvas paint(int percent, int lastColumn = 12, int lastRow = 3) {
        RecordingCanvas canvas;
        MPaintAll(song, zoomedLayout({}, percent),
                  {.F = 0,
                   .V = 0,
                   .LastViewColumn = static_cast<std::int16_t>(lastColumn),
                   .LastViewRow = static_cast<std::int16_t>(lastRow)},
                  canvas);
        return canvas;
    }

    Song song;
};

// At 200 % every position, size and box of the drawing is twice what it is at 100 %:
// texts and their font sizes, symbol boxes, the triplet mark, and the underlines, which
// become two pixels thick.
TEST_F(ZoomPaintTest, TwoHundredPercentDoublesEveryLayoutValue) {
    setCell(song, 0, 1, kChordAm, 3);
    setCell(song, 1, 1, 3, 0x02);  // a sixteenth
    setCell(song, 1, 2, kCodeBar);
    setCell(song, 1, 3, kCodeSharp);
    setCell(song, 1, 4, 4 | kFlagTriplet, 0x01);
    setCell(song, 1, 5, 5 | kFlagTriplet, 0x01);
    setCell(song, 1, 6, 6 | kFlagTriplet, 0x01);
    setCell(song, 2, 0, kCodeBar, 2);
    const RecordingCanvas small = paint(100);
    const RecordingCanvas big = paint(200);

    ASSERT_EQ(big.texts.size(), small.texts.size());
    for (std::size_t i = 0; i < small.texts.size(); ++i) {
        const DrawnText& t = small.texts[i];
        EXPECT_EQ(big.texts[i], (DrawnText{2 * t.x, 2 * t.y, t.text, 2 * t.size}));
    }
    ASSERT_EQ(big.pictures.size(), small.pictures.size());
    for (std::size_t i = 0; i < small.pictures.size(); ++i) {
        const DrawnPicture& p = small.pictures[i];
        EXPECT_EQ(big.pictures[i],
                  (DrawnPicture{p.picture, 2 * p.x, 2 * p.y, 2 * p.width, 2 * p.height}));
    }
    ASSERT_EQ(small.marks.size(), 1u);
    const DrawnMark& m = small.marks.front();
    EXPECT_EQ(big.marks, (std::vector<DrawnMark>{{2 * m.x, 2 * m.y, 2 * kTripletMarkTwips}}));

    // The underlines come before the triplet's arc.
    const auto underlines = [](const RecordingCanvas& c) {
        std::vector<DrawnLine> flat;
        std::copy_if(c.lines.begin(), c.lines.end(), std::back_inserter(flat),
                     [](const DrawnLine& l) { return l.y1 == l.y2 && l.x2 - l.x1 >= 12; });
        return flat;
    };
    ASSERT_EQ(underlines(small).size(), 5u);
    EXPECT_EQ(inkOf(underlines(big)), doubled(inkOf(underlines(small))));
}

// Ties and triplet arcs keep their shape: an ellipse twice as wide and high, stroked two
// pixels thick.
TEST_F(ZoomPaintTest, ArcsScaleWithTheLevelAndThicken) {
    setCell(song, 1, 3, 4 | kFlagTie);
    setCell(song, 1, 4, kCodeDash);
    setCell(song, 1, 5, 4);
    struct Extent {
        int minX, maxX, minY, maxY;
    };
    const auto extent = [](const std::vector<DrawnLine>& lines) {
        Extent e{lines.front().x1, lines.front().x1, lines.front().y1, lines.front().y1};
        for (const DrawnLine& l : lines) {
            e.minX = std::min({e.minX, l.x1, l.x2});
            e.maxX = std::max({e.maxX, l.x1, l.x2});
            e.minY = std::min({e.minY, l.y1, l.y2});
            e.maxY = std::max({e.maxY, l.y1, l.y2});
        }
        return e;
    };
    const Extent small = extent(paint(100, 8, 1).lines);
    const RecordingCanvas bigCanvas = paint(200, 8, 1);
    const Extent big = extent(bigCanvas.lines);
    // Centred on the middle of view column 4 (pixel 54, and 108 at 200 %).
    EXPECT_EQ(small.minX + small.maxX, 2 * 54);
    EXPECT_EQ(big.minX + big.maxX, 2 * 108);
    EXPECT_NEAR(big.maxX - big.minX, 2 * (small.maxX - small.minX), 2);
    EXPECT_EQ(big.minY, 2 * small.minY);
    // One stroke per pixel of weight, the second one pixel below the first.
    const std::size_t half = bigCanvas.lines.size() / 2;
    ASSERT_EQ(bigCanvas.lines.size(), 2 * half);
    for (std::size_t i = 0; i < half; ++i) {
        const DrawnLine& a = bigCanvas.lines[i];
        EXPECT_EQ(bigCanvas.lines[half + i], (DrawnLine{a.x1, a.y1 + 1, a.x2, a.y2 + 1}));
    }
}

// Octave dots grow with the level instead of staying one-pixel specks: at 100 % a stroke
// across the middle fifth of the column, enlarged a round dot as tall as it is wide that
// keeps clear of the next step of the ladder.
TEST_F(ZoomPaintTest, OctaveDotsGrowIntoRoundDots) {
    setCell(song, 1, 2, 3, 0xA0);  // two dots below
    setCell(song, 1, 3, 3, 0x20);  // two dots above
    struct Case {
        int percent;
        int dotWidth;
        int dotHeight;
    };
    for (const Case& c : {Case{100, 2, 1}, Case{150, 4, 2}, Case{200, 4, 4}, Case{300, 8, 7}}) {
        SCOPED_TRACE(c.percent);
        const ViewLayout layout = zoomedLayout({}, c.percent);
        const RecordingCanvas canvas = paint(c.percent, 4, 1);
        const std::set<std::pair<int, int>> ink = inkOf(canvas.lines);
        const int column = layout.ColumnWidth / 15;
        const int gap = UnderlineGap(layout) / 15;
        // Split the ink by column and into the dots, which lie more than a pixel apart.
        for (const int k : {2, 3}) {
            std::set<int> rows;
            std::set<int> xs;
            for (const auto& [x, y] : ink) {
                if (x >= k * column && x < (k + 1) * column) {
                    rows.insert(y);
                    xs.insert(x);
                }
            }
            ASSERT_EQ(static_cast<int>(rows.size()), 2 * c.dotHeight);
            EXPECT_EQ(*xs.rbegin() - *xs.begin() + 1, c.dotWidth);
            EXPECT_EQ(*rows.rbegin() - *rows.begin() + 1, gap + c.dotHeight);
            EXPECT_LE(c.dotHeight, gap - 2);
        }
    }
}

// The augmentation dot is the stretched picture at 100 %; enlarged, the picture's thin
// square would become a tall bar, so it is drawn as a round dot a quarter of the column
// across, in the middle of the column and a little above the middle of the digit.
TEST_F(ZoomPaintTest, AugmentationDotIsDrawnRoundWhenEnlarged) {
    setCell(song, 1, 2, kCodeDot);
    const RecordingCanvas plain = paint(100, 4, 1);
    EXPECT_EQ(plain.pictures,
              (std::vector<DrawnPicture>{{SymbolPicture::Dot, 360, 1380, 180, 360}}));
    EXPECT_TRUE(plain.lines.empty());
    for (const int percent : {125, 200, 300}) {
        SCOPED_TRACE(percent);
        const ViewLayout layout = zoomedLayout({}, percent);
        const RecordingCanvas canvas = paint(percent, 4, 1);
        EXPECT_TRUE(canvas.pictures.empty());
        const std::set<std::pair<int, int>> ink = inkOf(canvas.lines);
        ASSERT_FALSE(ink.empty());
        int minX = ink.begin()->first, maxX = minX, minY = ink.begin()->second, maxY = minY;
        for (const auto& [x, y] : ink) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        const int column = layout.ColumnWidth / 15;
        const int size = (column + 2) / 4;
        EXPECT_EQ(maxX - minX + 1, size);
        EXPECT_EQ(maxY - minY + 1, size);
        EXPECT_LE(std::abs((minX + maxX + 1) - 5 * column), 1);  // the middle of column 2
        const int boxTop = layout.TopMargin + layout.LineHeight / 15 + layout.DigitHeight / 30;
        const int digit = layout.DigitHeight / 15;
        EXPECT_GT(minY, boxTop + digit / 4);
        EXPECT_LT(maxY, boxTop + digit * 5 / 8);
    }
}

}  // namespace
}  // namespace lumora::test

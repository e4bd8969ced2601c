#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "SheetFixture.h"
#include "score/MeasureMarks.h"
#include "view/Renderer.h"
#include "view/Zoom.h"

namespace lumora::test {
namespace {

// Five measures of four quarters: bar lines at columns 0, 5, 10, 15, 20 and 25. At 100 % a
// column is 12 pixels; the main melody's row starts at y 80, its symbol box at 92 and a bar
// line reaches down to 140.
class ScreenMarksTest : public ::testing::Test {
  protected:
    ScreenMarksTest() {
        for (int m = 0; m < 5; ++m) {
            addQuarters(song);
        }
    }

    static int closeBar(int measure) { return 5 * (measure + 1); }

    void mark(int measure, const MeasureMarks& marks) {
        writeMeasureMarks(song.ScoreGrid, closeBar(measure), marks);
    }

    RecordingCanvas paint(int zoom = 100,
                          ViewPort view = {.LastViewColumn = 40, .LastViewRow = 2}) const {
        RecordingCanvas canvas;
        MPaintAll(song, zoomedLayout(ViewLayout{}, zoom), view, canvas);
        return canvas;
    }

    // x of the upright strokes of the main melody's bar lines, each one pixel wide.
    static std::set<int> barStrokes(const RecordingCanvas& canvas, int top, int bottom) {
        std::set<int> xs;
        for (const DrawnLine& l : canvas.lines) {
            if (l.x1 == l.x2 && l.y1 == top && l.y2 == bottom) {
                xs.insert(l.x1);
            }
        }
        return xs;
    }

    // Horizontal runs of the repeat dots between the digits' top and bottom.
    static std::vector<DrawnLine> dotRows(const RecordingCanvas& canvas, int top, int bottom) {
        std::vector<DrawnLine> rows;
        for (const DrawnLine& l : canvas.lines) {
            if (l.y1 == l.y2 && l.y1 > top && l.y1 < bottom && l.x2 - l.x1 <= 6) {
                rows.push_back(l);
            }
        }
        return rows;
    }

    static bool barPictureAt(const RecordingCanvas& canvas, int col, int row = 1) {
        return std::any_of(canvas.pictures.begin(), canvas.pictures.end(), [&](const auto& p) {
            return p.picture == SymbolPicture::BarLine && p.x == col * 180 &&
                   p.y == 150 + row * 1050 + 180;
        });
    }

    Song song = sheetSong();
};

TEST_F(ScreenMarksTest, RepeatSignsAndBarStylesReplaceThePlainBarLine) {
    MeasureMarks end;
    end.repeatEnd = true;
    MeasureMarks start;
    start.repeatStart = true;
    MeasureMarks doubleBar;
    doubleBar.bar = BarStyle::Double;
    MeasureMarks finalBar;
    finalBar.bar = BarStyle::Final;
    struct Case {
        const char* name;
        int zoom;
        std::vector<std::pair<int, MeasureMarks>> marks;  // by measure
        std::set<int> strokes;
        int dotsLeft;  // dot rows left of the strokes, and right of them
        int dotsRight;
    };
    // The bar line at column 10 closes measure 1 and opens measure 2.
    const std::vector<Case> cases = {
        {"repeat end, dots thin thick", 100, {{1, end}}, {124, 126, 127, 128}, 4, 0},
        {"repeat start, thick thin dots", 100, {{2, start}}, {123, 124, 125, 127}, 0, 4},
        {"both, thin thick thin", 100, {{1, end}, {2, start}}, {123, 125, 126, 128}, 4, 4},
        {"double bar, two thin", 100, {{1, doubleBar}}, {123, 127}, 0, 0},
        {"final bar, thin thick", 100, {{1, finalBar}}, {122, 125, 126, 127}, 0, 0},
        // At 200 % a column is 24 pixels and every stroke twice as wide.
        {"repeat end at 200 %", 200, {{1, end}}, {248, 249, 252, 253, 254, 255, 256, 257}, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        song = sheetSong();
        for (int m = 0; m < 5; ++m) {
            addQuarters(song);
        }
        for (const auto& [measure, marks] : c.marks) {
            mark(measure, marks);
        }
        const RecordingCanvas canvas = paint(c.zoom);
        const int scale = c.zoom / 100;
        const int top = scale * 92;
        const int bottom = top + scale * 48;
        EXPECT_EQ(barStrokes(canvas, top, bottom), c.strokes);
        EXPECT_FALSE(barPictureAt(canvas, 10)) << "the plain bar's picture is not drawn under it";
        EXPECT_TRUE(c.zoom != 100 || barPictureAt(canvas, 5)) << "other bars stay pictures";
        const std::vector<DrawnLine> dots = dotRows(canvas, top, top + scale * 24);
        const int first = *c.strokes.begin();
        const int last = *c.strokes.rbegin();
        EXPECT_EQ(std::count_if(dots.begin(), dots.end(), [&](auto& l) { return l.x2 <= first; }),
                  c.dotsLeft);
        EXPECT_EQ(std::count_if(dots.begin(), dots.end(), [&](auto& l) { return l.x1 > last; }),
                  c.dotsRight);
    }
}

TEST_F(ScreenMarksTest, EndingsGetABracketWithTheirNumberOverTheMainMelody) {
    MeasureMarks first;
    first.endings = 0b01;
    first.repeatEnd = true;
    MeasureMarks second;
    second.endings = 0b10;
    MeasureMarks opening;
    opening.repeatStart = true;
    mark(1, opening);
    mark(2, first);
    mark(3, second);
    mark(4, second);
    const RecordingCanvas canvas = paint();
    // Bar centres: 5 1/2 pixels into the bar's column, so 126 at column 10, 186 at 15, 306 at
    // 25. The bracket's line lies 18 pixels above the row, its hooks end 5 above it.
    const auto has = [&](DrawnLine l) {
        return std::find(canvas.lines.begin(), canvas.lines.end(), l) != canvas.lines.end();
    };
    // "1." closes with the repeat: hooks at both ends.
    EXPECT_TRUE(has({128, 62, 184, 62}));
    EXPECT_TRUE(has({128, 62, 128, 75}));
    EXPECT_TRUE(has({183, 62, 183, 75}));
    // "2." runs over the two last measures and stays open at its right end.
    EXPECT_TRUE(has({188, 62, 304, 62}));
    EXPECT_TRUE(has({188, 62, 188, 75}));
    EXPECT_FALSE(has({303, 62, 303, 75}));
    const std::vector<DrawnText> numbers = {{131, 64, "1.", 9}, {191, 64, "2.", 9}};
    for (const DrawnText& number : numbers) {
        EXPECT_NE(std::find(canvas.texts.begin(), canvas.texts.end(), number), canvas.texts.end())
            << number;
    }
}

TEST_F(ScreenMarksTest, JumpsInItalicOverTheBarAndSegnoAndCodaAsPaths) {
    MeasureMarks segno;
    segno.segno = true;
    segno.repeatStart = true;
    MeasureMarks thrice;
    thrice.repeatEnd = true;
    thrice.repeatPasses = 3;
    thrice.jump = JumpKind::Fine;
    MeasureMarks coda;
    coda.coda = true;
    coda.jump = JumpKind::DalSegnoAlCoda;
    mark(0, segno);
    mark(1, thrice);
    mark(3, coda);
    const RecordingCanvas canvas = paint();
    const std::vector<DrawnItalic> expected = {
        // The jump ends at its bar line 34 pixels above the row; "×3" ends 5 pixels left of
        // the repeat's bar, in the bracket's tier.
        {126, 46, "Fine", TextAnchor::Right, 9},
        {121, 64, "×3", TextAnchor::Right, 9},
        {246, 46, "D.S. al Coda", TextAnchor::Right, 9},
    };
    EXPECT_EQ(canvas.italics, expected);
    // Scrolled so that the bar of "Fine" lies two columns right of the last one drawn, the
    // text still reaches into the view.
    const RecordingCanvas scrolled = paint(100, {.F = 5, .LastViewColumn = 3, .LastViewRow = 2});
    ASSERT_FALSE(scrolled.italics.empty());
    EXPECT_EQ(scrolled.italics.front(), (DrawnItalic{66, 46, "Fine", TextAnchor::Right, 9}));
    // The Segno (an S and its slash) right of the song's first bar line, the Coda (a ring and
    // its cross) right of the bar at column 15; both 14 pixels tall, centred 27 above the row.
    ASSERT_EQ(canvas.strokes.size(), 5u);
    const auto within = [](const DrawnStroke& s, double left, double right) {
        std::vector<PathPoint> points = {s.path.start};
        for (const auto& piece : s.path.pieces) {
            points.insert(points.end(), {piece.c1, piece.c2, piece.to});
        }
        return std::all_of(points.begin(), points.end(), [&](PathPoint p) {
            return p.x >= left && p.x <= right && p.y >= 53 - 7.5 && p.y <= 53 + 7.5;
        });
    };
    EXPECT_TRUE(within(canvas.strokes[0], 6, 20));
    EXPECT_TRUE(within(canvas.strokes[1], 6, 20));
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_TRUE(within(canvas.strokes[i], 186, 202));
    }
}

TEST_F(ScreenMarksTest, MarksChangeNothingBesideTheirOwnBarsAndAPickupNothingAtAll) {
    const RecordingCanvas plain = paint();
    ASSERT_FALSE(plain.texts.empty());

    // A pickup's length is no sign: the picture stays the same call for call.
    MeasureMarks pickup;
    pickup.length = 96;
    mark(0, pickup);
    const RecordingCanvas withPickup = paint();
    EXPECT_EQ(withPickup.texts, plain.texts);
    EXPECT_EQ(withPickup.lines, plain.lines);
    EXPECT_EQ(withPickup.pictures, plain.pictures);
    EXPECT_TRUE(withPickup.italics.empty() && withPickup.strokes.empty());

    MeasureMarks end;
    end.repeatEnd = true;
    mark(2, end);
    const RecordingCanvas marked = paint();
    EXPECT_EQ(marked.texts, plain.texts);
    std::vector<DrawnPicture> pictures = plain.pictures;
    std::erase_if(pictures, [](const DrawnPicture& p) {
        return p.picture == SymbolPicture::BarLine && p.x == 15 * 180;
    });
    EXPECT_EQ(pictures.size() + 1, plain.pictures.size());
    EXPECT_EQ(marked.pictures, pictures);
    for (const DrawnLine& l : plain.lines) {
        EXPECT_NE(std::find(marked.lines.begin(), marked.lines.end(), l), marked.lines.end()) << l;
    }
}

}  // namespace
}  // namespace lumora::test

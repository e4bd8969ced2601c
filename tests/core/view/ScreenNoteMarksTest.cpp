#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "RecordingCanvas.h"
#include "SheetFixture.h"
#include "score/NoteMarks.h"
#include "view/Renderer.h"
#include "view/Zoom.h"

namespace lumora::test {
namespace {

// Three measures of quarters 1 2 3 5: notes at columns 1-4, 6-9, 11-14, bar lines at 5, 10, 15.
// At 100 % a column is 12 pixels; the main melody's row starts at y 80 and its digits' box
// spans 92..116.
constexpr int kBoxTop = 92;
constexpr int kBoxBottom = 116;

struct Extent {
    double left = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    double top = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::lowest();

    void add(double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    double centre() const { return (left + right) / 2.0; }
    bool empty() const { return left > right; }
};

// The lines drawn in `marked` that `plain` does not draw.
std::vector<DrawnLine> added(const RecordingCanvas& marked, const RecordingCanvas& plain) {
    std::vector<DrawnLine> rest = plain.lines;
    std::vector<DrawnLine> extra;
    for (const DrawnLine& l : marked.lines) {
        const auto same = std::find(rest.begin(), rest.end(), l);
        if (same == rest.end()) {
            extra.push_back(l);
        } else {
            rest.erase(same);
        }
    }
    return extra;
}

// The pixels the lines cover (each drawn up to, not onto, its end).
Extent extentOf(const std::vector<DrawnLine>& lines) {
    Extent e;
    for (const DrawnLine& l : lines) {
        e.add(l.x1, l.y1);
        e.add(l.x2 - (l.x2 > l.x1   ? 1
                      : l.x2 < l.x1 ? -1
                                    : 0),
              l.y2 - (l.y2 > l.y1   ? 1
                      : l.y2 < l.y1 ? -1
                                    : 0));
    }
    return e;
}

class ScreenNoteMarksTest : public ::testing::Test {
  protected:
    ScreenNoteMarksTest() {
        for (int m = 0; m < 3; ++m) {
            addQuarters(song);
        }
    }

    void mark(int col, NoteMark m) {
        NoteMarks marks = readNoteMarks(song.ScoreGrid, col, kMainMelodyLine);
        marks.set(m, true);
        writeNoteMarks(song.ScoreGrid, col, kMainMelodyLine, marks);
    }
    void dynamic(int col, Dynamic d, Hairpin h = Hairpin::None) {
        NoteMarks marks = readNoteMarks(song.ScoreGrid, col, kMainMelodyLine);
        marks.dynamic = d;
        marks.hairpin = h;
        writeNoteMarks(song.ScoreGrid, col, kMainMelodyLine, marks);
    }

    RecordingCanvas paint(int zoom = 100) const {
        RecordingCanvas canvas;
        MPaintAll(song, zoomedLayout(ViewLayout{}, zoom), {.LastViewColumn = 40, .LastViewRow = 2},
                  canvas);
        return canvas;
    }

    // The lines of the arcs: those that end above the digits' box.
    static std::vector<DrawnLine> arcLines(const RecordingCanvas& canvas) {
        std::vector<DrawnLine> arcs;
        std::copy_if(canvas.lines.begin(), canvas.lines.end(), std::back_inserter(arcs),
                     [](const DrawnLine& l) { return l.y1 < kBoxTop && l.y2 < kBoxTop; });
        return arcs;
    }

    Song song = sheetSong();
};

TEST_F(ScreenNoteMarksTest, EachMarkStandsOverItsNoteAndTheBreathMarkAfterIt) {
    const RecordingCanvas plain = paint();
    struct Case {
        NoteMark mark;
        bool text;   // drawn as "tr" rather than strokes
        bool after;  // right of the note's column rather than centred over it
    };
    for (const Case c :
         {Case{NoteMark::Fermata, false, false}, Case{NoteMark::Staccato, false, false},
          Case{NoteMark::Accent, false, false}, Case{NoteMark::Tenuto, false, false},
          Case{NoteMark::Trill, true, false}, Case{NoteMark::Breath, false, true}}) {
        SCOPED_TRACE(std::string(noteMarkName(c.mark)));
        song = sheetSong();
        for (int m = 0; m < 3; ++m) {
            addQuarters(song);
        }
        mark(7, c.mark);  // the 2 of the second measure: column 84..96
        const RecordingCanvas canvas = paint();
        // Everything else stays as without the mark.
        EXPECT_EQ(canvas.texts, plain.texts);
        EXPECT_EQ(added(plain, canvas), std::vector<DrawnLine>{});
        const std::vector<DrawnLine> lines = added(canvas, plain);
        if (c.text) {
            EXPECT_TRUE(lines.empty());
            ASSERT_EQ(canvas.italics.size(), 1u);
            const DrawnItalic& tr = canvas.italics[0];
            EXPECT_EQ(tr.text, "tr");
            EXPECT_LT(tr.y, kBoxTop);
            EXPECT_NEAR(tr.x + RecordingCanvas::nominalWidth("tr", tr.size) / 2.0, 90.0, 1.0);
            continue;
        }
        const Extent e = extentOf(lines);
        ASSERT_FALSE(e.empty());
        EXPECT_LT(e.bottom, kBoxTop);
        EXPECT_GT(e.top, 80 - 12);  // within the top of its row and the arcs' reach
        if (c.after) {
            EXPECT_GT(e.left, 96.0);
            EXPECT_LT(e.right, 108.0);
        } else {
            EXPECT_NEAR(e.centre(), 90.0, 1.0);
        }
    }
}

TEST_F(ScreenNoteMarksTest, MarksStackOverTheOctaveDotsFermataOutermost) {
    for (const std::uint8_t dotsAbove : {0, 2}) {
        SCOPED_TRACE(static_cast<int>(dotsAbove));
        song.ScoreGrid.attr(7, kMainMelodyLine) = static_cast<std::uint8_t>(dotsAbove << 4);
        writeNoteMarks(song.ScoreGrid, 7, kMainMelodyLine, NoteMarks{});
        const RecordingCanvas plain = paint();
        mark(7, NoteMark::Staccato);
        const RecordingCanvas wedge = paint();
        mark(7, NoteMark::Fermata);
        const RecordingCanvas both = paint();
        const Extent w = extentOf(added(wedge, plain));
        const Extent f = extentOf(added(both, wedge));
        ASSERT_FALSE(w.empty());
        ASSERT_FALSE(f.empty());
        EXPECT_LT(f.bottom, w.top);
        EXPECT_NEAR(f.centre(), 90.0, 1.0);
        EXPECT_NEAR(w.centre(), 90.0, 1.0);
        // Clear of the dots: the highest of them is where the plain paint has ink above the box.
        double highestDot = kBoxTop;
        for (const DrawnLine& l : plain.lines) {
            if (l.x1 >= 84 && l.x2 <= 96 && l.y1 == l.y2 && l.y1 < kBoxTop + 4) {
                highestDot = std::min<double>(highestDot, l.y1);
            }
        }
        EXPECT_EQ(highestDot<kBoxTop, dotsAbove> 0);
        EXPECT_LT(w.bottom, highestDot);
    }
}

TEST_F(ScreenNoteMarksTest, DynamicsAndHairpinsStandUnderTheLowestUnderline) {
    dynamic(1, Dynamic::p, Hairpin::Crescendo);
    dynamic(8, Dynamic::f);
    song.ScoreGrid.attr(3, kMainMelodyLine) = 2;  // two underlines under the 3 of measure one
    const RecordingCanvas canvas = paint();
    ASSERT_EQ(canvas.boldItalics.size(), 2u);
    EXPECT_EQ(canvas.boldItalics[0].text, "p");
    EXPECT_EQ(canvas.boldItalics[1].text, "f");
    const int lowestUnderline = kBoxBottom + 3;  // the second step of the ladder
    for (const DrawnItalic& d : canvas.boldItalics) {
        EXPECT_GT(d.y, lowestUnderline);
        EXPECT_LT(d.y, 80 + 70 - 8);  // above the lyrics' row
        EXPECT_EQ(d.y, canvas.boldItalics[0].y);
    }
    EXPECT_NEAR(canvas.boldItalics[0].x + RecordingCanvas::nominalWidth("p", 9) / 2.0, 18.0, 1.0);
    // The crescendo runs from after the p to before the f, opening to the right.
    dynamic(1, Dynamic::p);
    const std::vector<DrawnLine> pin = added(canvas, paint());
    const Extent e = extentOf(pin);
    ASSERT_FALSE(e.empty());
    EXPECT_GT(e.left, 18.0);
    EXPECT_LT(e.right, 102.0);
    EXPECT_GT(e.right, 84.0);
    EXPECT_GT(e.top, canvas.boldItalics[0].y);
    Extent closed;
    Extent open;
    for (const DrawnLine& l : pin) {
        for (const auto& [x, y] : {std::pair{l.x1, l.y1}, std::pair{l.x2, l.y2}}) {
            if (x < e.left + 4) {
                closed.add(x, y);
            } else if (x > e.right - 4) {
                open.add(x, y);
            }
        }
    }
    EXPECT_LE(closed.bottom - closed.top, 2.0);
    EXPECT_GE(open.bottom - open.top, 4.0);
}

TEST_F(ScreenNoteMarksTest, ASlurRunIsOneArcFromItsFirstNoteToItsLastAcrossTheBar) {
    // 2 3 5 | 1 slurred (columns 2, 3, 4, 6), then the 2 at 7 tied to a 2 written at 8.
    for (const int col : {2, 3, 4, 7}) {
        song.ScoreGrid.note(col, kMainMelodyLine) |= kFlagTie;
    }
    song.ScoreGrid.note(8, kMainMelodyLine) = song.ScoreGrid.note(7, kMainMelodyLine) & ~kFlagTie;
    const RecordingCanvas canvas = paint();
    RecordingCanvas expected;
    const ViewLayout layout;
    MyArc(expected, layout, 1, 2, 4);  // the slur
    MyArc(expected, layout, 1, 7, 1);  // the tie
    EXPECT_EQ(arcLines(canvas), expected.lines);
}

TEST_F(ScreenNoteMarksTest, ASlurFromFarLeftOfTheViewIsDrawnWhole) {
    addQuarters(song);
    for (int col = 1; col < 19; ++col) {
        if (col % 5 != 0) {
            song.ScoreGrid.note(col, kMainMelodyLine) |= kFlagTie;
        }
    }
    // Four measures under one slur, from column 1 to 19; the view starts at column 17.
    RecordingCanvas canvas;
    const ViewLayout layout;
    MPaintAll(song, layout, {.F = 17, .LastViewColumn = 10, .LastViewRow = 2}, canvas);
    RecordingCanvas expected;
    MyArc(expected, layout, 1, 1 - 17, 18);
    EXPECT_EQ(arcLines(canvas), expected.lines);
}

TEST_F(ScreenNoteMarksTest, MarksScaleWithTheZoom) {
    const RecordingCanvas plain100 = paint(100);
    const RecordingCanvas plain200 = paint(200);
    mark(7, NoteMark::Accent);
    dynamic(7, Dynamic::mf);
    const Extent at100 = extentOf(added(paint(100), plain100));
    const RecordingCanvas big = paint(200);
    const Extent at200 = extentOf(added(big, plain200));
    EXPECT_NEAR(at200.right - at200.left, 2.0 * (at100.right - at100.left), 2.0);
    EXPECT_NEAR(at200.centre(), 2.0 * at100.centre(), 1.5);
    ASSERT_EQ(big.boldItalics.size(), 1u);
    EXPECT_GT(big.boldItalics[0].y, 2 * kBoxBottom - 20);
}

}  // namespace
}  // namespace lumora::test

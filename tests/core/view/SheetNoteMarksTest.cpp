#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SheetFixture.h"
#include "score/NoteMarks.h"
#include "view/RecordingSheetCanvas.h"
#include "view/SheetNoteMarks.h"
#include "view/SheetPainter.h"

namespace lumora::test {
namespace {

constexpr double kNear = 1e-6;

// Measures of four quarters 1 2 3 5 with a lyric under each: measure m holds columns
// 5m+1 .. 5m+4 and closes at 5m+5.
class SheetNoteMarksTest : public ::testing::Test {
  protected:
    void measures(int count) {
        for (int m = 0; m < count; ++m) {
            addQuarters(song);
        }
    }

    void write(int col, NoteMark mark, Dynamic d = Dynamic::None, Hairpin h = Hairpin::None) {
        NoteMarks marks = readNoteMarks(song.ScoreGrid, col, kMainMelodyLine);
        if (mark != NoteMark{}) {
            marks.set(mark, true);
        }
        marks.dynamic = d == Dynamic::None ? marks.dynamic : d;
        marks.hairpin = h == Hairpin::None ? marks.hairpin : h;
        writeNoteMarks(song.ScoreGrid, col, kMainMelodyLine, marks);
    }

    SheetLayout layout() const {
        return layoutSheet(song, metrics, sheetPaper(kA4WidthMm, kA4HeightMm), {});
    }

    const SheetSystem& engrave() {
        sheet = layout();
        canvas = {};
        paintSheetPage(song, metrics, sheet, 0, canvas);
        return sheet.pages[0].systems[0];
    }

    static const SheetRow& rowOf(const SheetSystem& system, SheetRowKind kind) {
        return *std::find_if(system.rows.begin(), system.rows.end(),
                             [&](const SheetRow& r) { return r.kind == kind; });
    }

    Song song = sheetSong();
    NominalSheetMetrics metrics;
    MelodyRowMetrics m{0.73 * sheet::kDigitPoints};
    SheetLayout sheet;
    RecordingSheetCanvas canvas;
};

TEST_F(SheetNoteMarksTest, MarksStandCentredOverTheirNoteAboveItsDotsFermataOutermost) {
    measures(2);
    song.ScoreGrid.attr(7, kMainMelodyLine) = 0x10;  // a dot above the 2 of measure two
    write(7, NoteMark::Staccato);
    write(7, NoteMark::Fermata);
    write(8, NoteMark::Trill);
    write(9, NoteMark::Breath);
    const SheetSystem& system = engrave();
    const SheetRow& row = rowOf(system, SheetRowKind::Melody);
    // The wedge (outline and middle), the arch, then the breath mark's V.
    ASSERT_EQ(canvas.strokes.size(), 4u);
    const auto lowest = [](const SheetPath& p) {
        double y = p.start.y;
        for (const auto& piece : p.pieces) {
            y = std::max(y, piece.to.y);
        }
        return y;
    };
    const double dotTop = row.baseline + m.dotAbove(0) - m.dotRadius();
    const SheetPath& wedge = canvas.strokes[0].path;
    const SheetPath& arch = canvas.strokes[2].path;
    EXPECT_NEAR(wedge.pieces[0].to.x, system.x(7), kNear);  // its point
    EXPECT_LT(lowest(wedge), dotTop);
    EXPECT_NEAR((arch.start.x + arch.pieces.back().to.x) / 2.0, system.x(7), kNear);
    EXPECT_LT(lowest(arch), wedge.start.y);
    // The fermata's dot under its arch.
    const auto dot = std::find_if(canvas.dots.begin(), canvas.dots.end(), [&](const auto& d) {
        return std::abs(d.x - system.x(7)) < kNear && d.y < dotTop;
    });
    ASSERT_NE(dot, canvas.dots.end());
    EXPECT_GT(dot->y, arch.pieces[0].to.y);

    const auto tr = std::find_if(canvas.texts.begin(), canvas.texts.end(),
                                 [](const auto& t) { return t.text == "tr"; });
    ASSERT_NE(tr, canvas.texts.end());
    EXPECT_EQ(tr->font.face, SheetFace::Italic);
    EXPECT_NEAR(tr->x + metrics.width("tr", tr->font) / 2.0, system.x(8), kNear);
    EXPECT_LT(tr->baseline, row.baseline - m.h);

    // The V after the 5, over the top of the digits, before the bar line.
    const SheetPath& v = canvas.strokes[3].path;
    EXPECT_GT(v.start.x, system.x(9));
    EXPECT_LT(v.pieces.back().to.x, system.x(10));
    EXPECT_LT(lowest(v), row.baseline - m.h / 2.0);
    // The row's ink reaches up over the fermata, and nothing above it overlaps.
    EXPECT_LE(row.top, arch.pieces[0].to.y);
}

TEST_F(SheetNoteMarksTest, MarksOverASlurStandOverItsArc) {
    measures(1);
    song.ScoreGrid.note(2, kMainMelodyLine) |= kFlagTie;
    write(3, NoteMark::Accent);
    engrave();
    ASSERT_EQ(canvas.paths.size(), 1u);
    ASSERT_EQ(canvas.strokes.size(), 1u);
    const SheetPath& slur = canvas.paths[0];
    const double crest = std::min(slur.pieces[0].c1.y, slur.pieces[0].c2.y) * 0.75 +
                         slur.start.y * 0.25;  // a cubic reaches three quarters of its controls
    EXPECT_LT(canvas.strokes[0].path.start.y, crest);
}

TEST_F(SheetNoteMarksTest, RoomIsMadeOnlyInTheSystemsWithMarks) {
    measures(24);
    const SheetLayout plain = layout();
    const std::vector<const SheetSystem*> before = systemsOf(plain);
    ASSERT_GE(before.size(), 3u);
    // A fermata and a dynamic in the second system.
    const int col = before[1]->firstColumn + 1;
    write(col, NoteMark::Fermata, Dynamic::mf);
    const SheetLayout marked = layout();
    const std::vector<const SheetSystem*> after = systemsOf(marked);
    ASSERT_EQ(after.size(), before.size());
    const auto offsets = [](const SheetSystem& s) {
        std::vector<double> ys;
        for (const SheetRow& r : s.rows) {
            ys.insert(ys.end(), {r.top - s.top(), r.baseline - s.top(), r.bottom - s.top()});
        }
        return ys;
    };
    const auto same = [&](std::size_t i) {
        const std::vector<double> a = offsets(*after[i]);
        const std::vector<double> b = offsets(*before[i]);
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](double x, double y) { return std::abs(x - y) < 1e-9; });
    };
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(same(i), i != 1) << "system " << i;
    }
    EXPECT_NEAR(after[0]->top(), before[0]->top(), kNear);
    const SheetSystem& s = *after[1];
    const SheetSystem& p = *before[1];
    const SheetRow& melody = rowOf(s, SheetRowKind::Melody);
    const SheetRow& lyrics = rowOf(s, SheetRowKind::Lyrics);
    // Higher over the digits for the fermata; the words lower for the dynamic.
    EXPECT_GT(melody.baseline - melody.top,
              rowOf(p, SheetRowKind::Melody).baseline - rowOf(p, SheetRowKind::Melody).top);
    EXPECT_GT(lyrics.baseline - melody.baseline,
              rowOf(p, SheetRowKind::Lyrics).baseline - rowOf(p, SheetRowKind::Melody).baseline);
}

TEST_F(SheetNoteMarksTest, DynamicsAndHairpinsStandBetweenTheUnderlinesAndTheWords) {
    measures(2);
    song.ScoreGrid.attr(2, kMainMelodyLine) = 2;  // two underlines
    write(1, NoteMark{}, Dynamic::pp, Hairpin::Crescendo);
    write(7, NoteMark{}, Dynamic::ff);
    write(8, NoteMark{}, Dynamic::None, Hairpin::Diminuendo);
    write(9, NoteMark{}, Dynamic::None, Hairpin::End);
    const SheetSystem& system = engrave();
    const SheetRow& row = rowOf(system, SheetRowKind::Melody);
    const SheetRow& words = rowOf(system, SheetRowKind::Lyrics);
    std::vector<RecordingSheetCanvas::Text> dynamics;
    std::copy_if(canvas.texts.begin(), canvas.texts.end(), std::back_inserter(dynamics),
                 [](const auto& t) { return t.font == sheet::kDynamicFont; });
    ASSERT_EQ(dynamics.size(), 2u);
    EXPECT_EQ(dynamics[0].text, "pp");
    EXPECT_EQ(dynamics[1].text, "ff");
    const double underlines = row.baseline + m.underline(1) + m.underlineThickness();
    for (const auto& d : dynamics) {
        EXPECT_GT(d.baseline - 0.72 * sheet::kDynamicPoints, underlines);
        EXPECT_LT(d.baseline, words.top);
    }
    EXPECT_NEAR(dynamics[0].x + metrics.width("pp", sheet::kDynamicFont) / 2.0, system.x(1), kNear);
    // The crescendo from the pp to the ff, then the diminuendo through the 5 that ends it.
    ASSERT_EQ(canvas.strokes.size(), 4u);
    const auto& cresc = canvas.strokes[0].path;
    EXPECT_GT(cresc.start.x, system.x(1));
    EXPECT_LT(cresc.pieces.back().to.x, system.x(7) - metrics.width("ff", sheet::kDynamicFont) / 2);
    EXPECT_NEAR(cresc.start.y, canvas.strokes[1].path.start.y, kNear);  // closed at its start
    const auto& dim = canvas.strokes[2].path;
    EXPECT_GT(dim.start.x, system.x(7));
    EXPECT_GT(dim.pieces.back().to.x, system.x(9));
    EXPECT_LT(dim.start.y, canvas.strokes[3].path.start.y);  // open at its start
    EXPECT_NEAR(dim.pieces.back().to.y, canvas.strokes[3].path.pieces.back().to.y, kNear);
}

TEST_F(SheetNoteMarksTest, ASlurRunIsOneArcAcrossTheBarAndTiesStayTies) {
    measures(2);
    // 2 3 5 | 1 slurred (columns 2, 3, 4, 6); the 2 at 7 tied to a 2 written at 8.
    for (const int col : {2, 3, 4, 7}) {
        song.ScoreGrid.note(col, kMainMelodyLine) |= kFlagTie;
    }
    song.ScoreGrid.note(8, kMainMelodyLine) = song.ScoreGrid.note(7, kMainMelodyLine) & ~kFlagTie;
    const SheetSystem& system = engrave();
    ASSERT_EQ(canvas.paths.size(), 2u);
    EXPECT_NEAR(canvas.paths[0].start.x, system.x(2), kNear);
    EXPECT_NEAR(canvas.paths[0].pieces[0].to.x, system.x(6), kNear);
    EXPECT_NEAR(canvas.paths[1].start.x, system.x(7), kNear);
    EXPECT_NEAR(canvas.paths[1].pieces[0].to.x, system.x(8), kNear);
}

TEST_F(SheetNoteMarksTest, SlursAndHairpinsCrossingASystemBreakAreTakenUpInTheNext) {
    measures(24);
    const SheetLayout unmarked = layout();  // the systems point into it
    const std::vector<const SheetSystem*> plain = systemsOf(unmarked);
    ASSERT_GE(plain.size(), 2u);
    const int last = plain[0]->lastColumn - 1;   // the 5 ending the first system
    const int next = plain[1]->firstColumn + 2;  // the 2 of the next system's first measure
    // A slur over the 5 and the 1 2 after the break; a crescendo from the 5 to an f on that 2.
    song.ScoreGrid.note(last, kMainMelodyLine) |= kFlagTie;
    song.ScoreGrid.note(next - 1, kMainMelodyLine) |= kFlagTie;
    write(last, NoteMark{}, Dynamic::None, Hairpin::Crescendo);
    write(next, NoteMark{}, Dynamic::f);
    engrave();
    const std::vector<const SheetSystem*> systems = systemsOf(sheet);
    ASSERT_EQ(systems[1]->firstColumn, plain[1]->firstColumn);
    const SheetSystem& one = *systems[0];
    const SheetSystem& two = *systems[1];
    // The slur: to the first system's edge, and from the second's start to the 2.
    ASSERT_EQ(canvas.paths.size(), 2u);
    EXPECT_NEAR(canvas.paths[0].start.x, one.x(last), kNear);
    EXPECT_GT(canvas.paths[0].pieces[0].to.x, one.x(one.lastColumn));
    EXPECT_LT(canvas.paths[1].start.x, two.x(two.firstColumn + 1));
    EXPECT_NEAR(canvas.paths[1].pieces[0].to.x, two.x(next), kNear);
    // The hairpin: closed at the 5, half open at the edge, then half open again up to the f.
    ASSERT_EQ(canvas.strokes.size(), 4u);
    const auto opening = [&](std::size_t first, bool atEnd) {
        const auto& a = canvas.strokes[first].path;
        const auto& b = canvas.strokes[first + 1].path;
        return atEnd ? b.pieces.back().to.y - a.pieces.back().to.y : b.start.y - a.start.y;
    };
    const double open = opening(0, true);
    EXPECT_NEAR(opening(0, false), 0.0, kNear);
    EXPECT_GT(open, 0.0);
    EXPECT_NEAR(opening(2, false), open, kNear);
    EXPECT_NEAR(opening(2, true), 2.0 * open, kNear);
    EXPECT_GT(canvas.strokes[0].path.start.x, one.x(last));
    EXPECT_LT(canvas.strokes[2].path.start.x, two.x(two.firstColumn + 1));
    EXPECT_LT(canvas.strokes[2].path.pieces.back().to.x, two.x(next));
}

}  // namespace
}  // namespace lumora::test

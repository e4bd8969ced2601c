/*
 * Checks how grace notes before a melody note are engraved on the sheet: small digits and
 * accidentals to the left of and above the note, octave dots, the slur and optional slash, and the
 * room the layout makes for them. Each test starts from the fixture's four-measure song and
 * attaches graces to one melody column through grace(). It then lays the song out on A4 with two
 * measures per system and paints page 0 onto a recording canvas. Grace texts are picked out of
 * that recording by point size. Their positions are compared against system.x, the centre of a
 * column's digit, and against the melody row's baseline and top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SheetFixture.h"
#include "score/NoteMarks.h"
#include "view/GraceShapes.h"
#include "view/RecordingSheetCanvas.h"
#include "view/SheetPainter.h"

namespace lumora::test {
namespace {

// Point size of a grace digit. Together with the scaled accidental size, small() uses it as the
// only way to tell grace texts from everything else on the page.
constexpr double kSmallDigit = sheet::kDigitPoints * kGraceScale;

// Measures of four quarters 1 2 3 5 with a lyric under each: measure m holds columns
// 5m+1 .. 5m+4 and closes at 5m+5. Two measures to a system.
class SheetGraceNotesTest : public ::testing::Test {
  protected:
    // Four measures of quarters put notes at 1 to 4, 6 to 9, 11 to 14 and 16 to 19, with bars at
    // 5, 10, 15 and 20. At two measures a system, column 7 is the second note of the first system
    // and column 12 the second note of the second.
    SheetGraceNotesTest() {
        for (int m = 0; m < 4; ++m) {
            addQuarters(song);
        }
        options.measuresPerSystem = 2;
    }

    // Reads the cell's note marks first so its other marks survive, sets only the graces flag, and
    // stores the notes under the same column; a later call for that column replaces the stored
    // notes.
    void grace(int col, const GraceNotes& graces) {
        NoteMarks marks = readNoteMarks(song.ScoreGrid, col, kMainMelodyLine);
        marks.graces = true;
        writeNoteMarks(song.ScoreGrid, col, kMainMelodyLine, marks);
        song.Extras.graces[kMainMelodyLine][col] = graces;
    }

    // The song is passed in, but the tests pass the member song, laid out before and after graces
    // are added.
    SheetLayout layout(const Song& s) const {
        return layoutSheet(s, metrics, sheetPaper(kA4WidthMm, kA4HeightMm), options);
    }

    // Paints page 0 from the member song, so the sheet handed in must have been laid out from that
    // song as it now stands.
    RecordingSheetCanvas engrave(const SheetLayout& sheet) const {
        RecordingSheetCanvas canvas;
        paintSheetPage(song, metrics, sheet, 0, canvas);
        return canvas;
    }

    // Callers rely on every system having a melody row, since the found iterator is dereferenced
    // without a check.
    static const SheetRow& melody(const SheetSystem& system) {
        return *std::find_if(system.rows.begin(), system.rows.end(),
                             [](const SheetRow& r) { return r.kind == SheetRowKind::Melody; });
    }

    // Keeps drawing order. Any other text drawn at either of these two sizes would be counted as a
    // grace text too.
    static std::vector<RecordingSheetCanvas::Text> small(const RecordingSheetCanvas& canvas) {
        std::vector<RecordingSheetCanvas::Text> out;
        std::copy_if(canvas.texts.begin(), canvas.texts.end(), std::back_inserter(out),
                     [](const RecordingSheetCanvas::Text& t) {
                         return t.font.points == kSmallDigit ||
                                t.font.points == sheet::kAccidentalPoints * kGraceScale;
                     });
        return out;
    }

    Song song = sheetSong();
    SheetOptions options;
    NominalSheetMetrics metrics;
    // Yardstick for the vertical checks: row.baseline - h stands for the top of a full-size note
    // digit, as the first test's comment reads it.
    double h = 0.73 * sheet::kDigitPoints;
};

TEST_F(SheetGraceNotesTest, SmallDigitsAndAccidentalsStandToTheUpperLeftOfTheNote) {
    struct Case {
        const char* name;
        std::vector<GraceNote> notes;
        std::vector<std::string> texts;  // in the order drawn
    };
    // The third field of a grace note picks its accidental, as the expected texts show: 1 draws ♯,
    // -1 ♭, 2 ♮ and 0 none. Each accidental is drawn just before its digit.
    const std::vector<Case> cases{
        {"one", {{5, 0, 0}}, {"5"}},
        {"two, the second sharp", {{6, 0, 0}, {4, 0, 1}}, {"6", "♯", "4"}},
        {"four", {{1, 0, -1}, {2, 0, 0}, {3, 0, 2}, {5, 0, 0}}, {"♭", "1", "2", "♮", "3", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round so that only this case's graces are on the page.
        song.Extras.graces[kMainMelodyLine].clear();
        grace(7, {c.notes, false});
        const SheetLayout sheet = layout(song);
        const RecordingSheetCanvas canvas = engrave(sheet);
        const SheetSystem& system = sheet.pages[0].systems[0];
        const SheetRow& row = melody(system);
        const std::vector<RecordingSheetCanvas::Text> texts = small(canvas);
        ASSERT_EQ(texts.size(), c.texts.size());
        // system.x gives the centre of a column's digit, so half a digit's width to the left of it
        // is the note's left edge.
        const double noteLeft = system.x(7) - metrics.width("0", sheet::kDigitFont) / 2.0;
        double right = 0.0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& t = texts[i];
            EXPECT_EQ(t.text, c.texts[i]);
            // Each text starts no further left than where the one before it ends, so the group
            // reads left to right without overlapping.
            EXPECT_GE(t.x, right - 1e-9);
            right = t.x + metrics.width(t.text, t.font);
            // Raised: the small digits' baseline over the note's middle, their top over its top.
            EXPECT_LT(t.baseline, row.baseline - 0.4 * h);
            if (t.font.face == SheetFace::Digit) {
                EXPECT_DOUBLE_EQ(t.font.points, kSmallDigit);
                EXPECT_LT(t.baseline - 0.73 * kSmallDigit, row.baseline - h);
            }
        }
        // The group ends left of the note, but by less than 0.2 h, so it stays tight against the
        // note.
        EXPECT_LT(right, noteLeft);
        EXPECT_GT(right, noteLeft - 0.2 * h);
        // Clear of the note before: its digit's ink ends left of the group.
        EXPECT_GT(texts[0].x, system.x(6) + metrics.width("0", sheet::kDigitFont) / 2.0);
    }
}

TEST_F(SheetGraceNotesTest, OctaveDotsSmallOverOrUnderTheirDigit) {
    // The plain page's dots are counted so the new dots can be told from those the page already
    // draws.
    const RecordingSheetCanvas plain = engrave(layout(song));
    for (const int octave : {2, -3}) {
        SCOPED_TRACE(octave);
        song.Extras.graces[kMainMelodyLine].clear();
        grace(7, {{{5, octave, 0}}, false});
        const RecordingSheetCanvas canvas = engrave(layout(song));
        const std::vector<RecordingSheetCanvas::Text> texts = small(canvas);
        ASSERT_EQ(texts.size(), 1u);
        // Dots count as the grace's own when their x equals the small digit's centre. Octave 2
        // should give two dots over the digit's top, and -3 three dots under its baseline.
        const double cx = texts[0].x + metrics.width("5", texts[0].font) / 2.0;
        std::vector<RecordingSheetCanvas::Dot> dots;
        std::copy_if(canvas.dots.begin(), canvas.dots.end(), std::back_inserter(dots),
                     [&](const RecordingSheetCanvas::Dot& d) { return std::abs(d.x - cx) < 1e-9; });
        ASSERT_EQ(dots.size(), static_cast<std::size_t>(std::abs(octave)));
        // Exactly those dots are added and no other dot appears.
        EXPECT_EQ(canvas.dots.size(), plain.dots.size() + dots.size());
        for (const auto& d : dots) {
            EXPECT_LT(d.radius, 0.1 * h);
            if (octave > 0) {
                EXPECT_LT(d.y, texts[0].baseline - 0.73 * kSmallDigit);
            } else {
                EXPECT_GT(d.y, texts[0].baseline);
            }
        }
    }
}

TEST_F(SheetGraceNotesTest, TheSlurReachesTheNoteAndOnlyShortOnesAreSlashed) {
    const RecordingSheetCanvas plain = engrave(layout(song));
    for (const bool slash : {false, true}) {
        SCOPED_TRACE(slash);
        // grace() replaces the column's notes, so the second round draws the same two notes, this
        // time with the slash.
        grace(7, {{{6, 0, 0}, {5, 0, 0}}, slash});
        const SheetLayout sheet = layout(song);
        const RecordingSheetCanvas canvas = engrave(sheet);
        const SheetSystem& system = sheet.pages[0].systems[0];
        const double noteLeft = system.x(7) - metrics.width("0", sheet::kDigitFont) / 2.0;
        const std::vector<RecordingSheetCanvas::Text> texts = small(canvas);
        ASSERT_EQ(texts.size(), 2u);
        // The new strokes come after the plain page's strokes: first the slur, then the slash when
        // it is asked for.
        ASSERT_EQ(canvas.strokes.size(), plain.strokes.size() + (slash ? 2u : 1u));
        const SheetPath& slur = canvas.strokes[plain.strokes.size()].path;
        const double firstRight = texts[0].x + metrics.width("6", texts[0].font);
        EXPECT_GT(slur.start.x, texts[0].x);
        EXPECT_LT(slur.start.x, firstRight);
        EXPECT_GT(slur.start.y, texts[0].baseline);  // under the small digit
        // The slur ends at the note's left edge, below the note's top and above its baseline.
        EXPECT_NEAR(slur.pieces.back().to.x, noteLeft, 0.5);
        const double noteBaseline = melody(system).baseline;
        EXPECT_GT(slur.pieces.back().to.y, noteBaseline - h);
        EXPECT_LT(slur.pieces.back().to.y, noteBaseline);
        if (slash) {
            // Rising to the right across the first small digit.
            const SheetPath& cut = canvas.strokes.back().path;
            const SheetPoint end = cut.pieces.back().to;
            EXPECT_LT(cut.start.x, texts[0].x);
            EXPECT_GT(end.x, firstRight);
            EXPECT_GT(cut.start.y, texts[0].baseline);
            EXPECT_LT(end.y, texts[0].baseline - 0.73 * kSmallDigit);
        }
    }
}

TEST_F(SheetGraceNotesTest, OnlyASystemWhoseGracesRiseOverItsBarLinesGetsRoomAbove) {
    // A grace with three octave dots above it, in column 12 of the second system, must deepen only
    // that system's melody row above its baseline. The first system keeps both its baseline and
    // its column positions.
    const SheetLayout plain = layout(song);
    // Graces with dots over them before a note of the second system (measure 3).
    grace(12, {{{5, 3, 0}}, false});
    const SheetLayout raised = layout(song);
    const SheetSystem& first = raised.pages[0].systems[0];
    const SheetSystem& second = raised.pages[0].systems[1];
    const SheetSystem& plainSecond = plain.pages[0].systems[1];
    EXPECT_DOUBLE_EQ(melody(first).baseline, melody(plain.pages[0].systems[0]).baseline);
    EXPECT_EQ(first.columnX, plain.pages[0].systems[0].columnX);
    EXPECT_GT(melody(second).baseline - melody(second).top,
              melody(plainSecond).baseline - melody(plainSecond).top + 0.2 * h);
    // The highest dot stays inside the row.
    const RecordingSheetCanvas canvas = engrave(raised);
    // Only small dots between columns 11 and 12 count, which is where the grace's octave dots
    // stand; their top edge must stay inside the row.
    double highest = 1e9;
    for (const auto& d : canvas.dots) {
        if (d.x < second.x(12) && d.x > second.x(11) && d.radius < 0.1 * h) {
            highest = std::min(highest, d.y - d.radius);
        }
    }
    ASSERT_LT(highest, 1e9);
    EXPECT_GE(highest, melody(second).top - 1e-9);
    // A plain grace stays under the bar lines' top: no room taken.
    song.Extras.graces[kMainMelodyLine][12] = {{{5, 0, 0}}, true};
    // Octave 0 with a slash: the row keeps its plain height above the baseline.
    const SheetLayout level = layout(song);
    EXPECT_DOUBLE_EQ(
        melody(level.pages[0].systems[1]).baseline - melody(level.pages[0].systems[1]).top,
        melody(plainSecond).baseline - melody(plainSecond).top);
}

TEST_F(SheetGraceNotesTest, FourGracesWidenTheRoomBeforeTheirNote) {
    // A measure of sixteenths, which stand closer than four small digits are wide.
    song = sheetSong();
    // Sixteen sixteenths fill columns 1 to 16, with the bar at 17; a quarter measure follows.
    addMeasure(song, {{sixteenth(1)},
                      {sixteenth(2)},
                      {sixteenth(3)},
                      {sixteenth(5)},
                      {sixteenth(1)},
                      {sixteenth(2)},
                      {sixteenth(3)},
                      {sixteenth(5)},
                      {sixteenth(1)},
                      {sixteenth(2)},
                      {sixteenth(3)},
                      {sixteenth(5)},
                      {sixteenth(1)},
                      {sixteenth(2)},
                      {sixteenth(3)},
                      {sixteenth(5)}});
    addQuarters(song);
    const SheetLayout plain = layout(song);
    // Four graces, two of them with accidentals, before column 3 give six small texts. The step
    // from column 2 to column 3 must grow by more than a point, and the first text must stay clear
    // of column 2's digit.
    grace(3, {{{1, 0, 1}, {2, 0, 0}, {3, 0, -1}, {5, 0, 0}}, true});
    const SheetLayout wide = layout(song);
    const SheetSystem& p = plain.pages[0].systems[0];
    const SheetSystem& w = wide.pages[0].systems[0];
    EXPECT_GT(w.x(3) - w.x(2), p.x(3) - p.x(2) + 1.0);
    const RecordingSheetCanvas canvas = engrave(wide);
    const std::vector<RecordingSheetCanvas::Text> texts = small(canvas);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_GT(texts[0].x, w.x(2) + metrics.width("0", sheet::kDigitFont) / 2.0);
}

}  // namespace
}  // namespace lumora::test

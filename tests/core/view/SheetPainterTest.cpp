/*
 * Checks how paintSheetPage draws a laid-out melody row onto a RecordingSheetCanvas, which stores
 * texts, dots, rects and paths with their coordinates. The fixture writes two fixed measures into
 * the song, lays them out on A4 paper, and paints page 0 once. It then keeps the first system and
 * row, the digit height h and the width of one digit. Each test finds drawn items by font, text or
 * position relative to system column centres, with y growing downward. Two free-standing tests
 * build their own song to check a tie that crosses a system break and the outline from arcOutline.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SheetFixture.h"
#include "view/RecordingSheetCanvas.h"
#include "view/SheetPainter.h"

namespace lumora::test {
namespace {

// Tolerance for matching painted coordinates against positions computed from the layout.
constexpr double kNear = 1e-6;
constexpr std::uint8_t kTie = kFlagTie;
constexpr std::uint8_t kTriplet = kFlagTriplet;

// A measure with a sharp, octave dots above and below, a dotted quarter and a tie into a
// measure with a triplet and a dash.
class SheetPainterTest : public ::testing::Test {
  protected:
    // The layout must exist before painting, and system and row point into sheet, so sheet must
    // not be laid out again while they are in use.
    SheetPainterTest() {
        // The cells fill columns 1 to 6: the sharp, a 4 with one dot above, a 5, an augmentation
        // dot, an eighth 6 with one dot below, and a 1 tied into the next measure.
        addMeasure(song, {{{kCodeSharp, 0}},
                          {quarter(4, 0x10)},
                          {quarter(5)},
                          {kDot},
                          {eighth(6, 0x90)},
                          {{static_cast<std::uint8_t>(quarter(1).note | kTie), 0}}});
        // The second byte 1 groups the three eighths as one triplet; a bar takes column 7, so this
        // measure fills columns 8 to 13.
        addMeasure(song, {{quarter(1)},
                          {{static_cast<std::uint8_t>(eighth(2).note | kTriplet), 1}},
                          {{static_cast<std::uint8_t>(eighth(3).note | kTriplet), 1}},
                          {{static_cast<std::uint8_t>(eighth(4).note | kTriplet), 1}},
                          {quarter(5)},
                          {kDash}});
        sheet = layoutSheet(song, metrics, sheetPaper(kA4WidthMm, kA4HeightMm), {});
        paintSheetPage(song, metrics, sheet, 0, canvas);
        system = &sheet.pages[0].systems[0];
        row = &system->rows[0];
        // h converts the font's digit-height ratio to sheet units at the digit point size, giving
        // the height a digit stands above its baseline.
        h = metrics.digitHeight() * sheet::kDigitPoints;
        // The width of "0" serves as the width of every digit, so a digit's edges are its column
        // centre plus or minus digit / 2.
        digit = metrics.width("0", sheet::kDigitFont);
    }

    // Centre of a layout column in sheet units.
    double x(int col) const { return system->x(col); }

    // Returns the first recorded dot whose centre lies on cx, or null when none does.
    const RecordingSheetCanvas::Dot* dotAt(double cx) const {
        const auto at = std::find_if(canvas.dots.begin(), canvas.dots.end(),
                                     [&](const auto& d) { return std::abs(d.x - cx) < kNear; });
        return at == canvas.dots.end() ? nullptr : &*at;
    }

    Song song = sheetSong();
    NominalSheetMetrics metrics;
    SheetLayout sheet;
    RecordingSheetCanvas canvas;
    const SheetSystem* system = nullptr;
    const SheetRow* row = nullptr;
    double h = 0.0;
    double digit = 0.0;
};

TEST_F(SheetPainterTest, DigitsStandCentredOnTheirColumnsWithOctaveDotsOverAndUnder) {
    ASSERT_EQ(row->kind, SheetRowKind::Melody);
    // Columns 2..6 and 8..12 hold the notes: "4 5 6 1 | 1 2 3 4 5".
    const std::vector<std::pair<int, std::string>> notes = {{2, "4"},  {3, "5"},  {5, "6"},
                                                            {6, "1"},  {8, "1"},  {9, "2"},
                                                            {10, "3"}, {11, "4"}, {12, "5"}};
    for (const auto& [col, text] : notes) {
        // A digit is drawn from its left edge, so its centre is t.x + digit / 2, and that centre
        // must match the column.
        const auto drawn =
            std::find_if(canvas.texts.begin(), canvas.texts.end(), [&](const auto& t) {
                return t.font == sheet::kDigitFont && t.text == text &&
                       std::abs(t.x + digit / 2.0 - x(col)) < kNear;
            });
        ASSERT_NE(drawn, canvas.texts.end()) << text << " at column " << col;
        EXPECT_EQ(drawn->baseline, row->baseline);
    }
    const MelodyRowMetrics m{h};
    // One dot above the 4, over the top of the digit.
    const auto* above = dotAt(x(2));
    ASSERT_NE(above, nullptr);
    // The whole dot, including its radius, lies above the top of the digit at baseline - h.
    EXPECT_LT(above->y + above->radius, row->baseline - h);
    // One dot under the eighth 6, under its underline.
    const auto* below = dotAt(x(5));
    ASSERT_NE(below, nullptr);
    // The under-dot clears both the first underline and that underline's thickness.
    EXPECT_GT(below->y - below->radius, row->baseline + m.underline(0) + m.underlineThickness());
    EXPECT_GT(above->radius, 0.0);
    EXPECT_EQ(above->radius, below->radius);
}

TEST_F(SheetPainterTest, AugmentationDotDashAndUnderlinesPerBeat) {
    // The dot of the dotted 5 right after it, at half the digit's height.
    const auto dot = std::find_if(canvas.dots.begin(), canvas.dots.end(), [&](const auto& d) {
        // The augmentation dot is picked out by its height alone: it is centred half a digit above
        // the baseline.
        return std::abs(d.y - (row->baseline - h / 2.0)) < kNear;
    });
    ASSERT_NE(dot, canvas.dots.end());
    EXPECT_GT(dot->x - dot->radius, x(3) + digit / 2.0);
    // The dot is closer to the 5 in column 3 than to the 6 in column 5.
    EXPECT_LT(dot->x - x(3), x(5) - dot->x);  // nearer its note than the next

    const MelodyRowMetrics m{h};
    std::vector<RecordingSheetCanvas::Rect> underlines;
    const RecordingSheetCanvas::Rect* dash = nullptr;
    for (const auto& r : canvas.rects) {
        // Rects at the first underline level are underlines; a rect centred on column 13 is the
        // dash.
        if (std::abs(r.y - (row->baseline + m.underline(0))) < kNear) {
            underlines.push_back(r);
        }
        if (std::abs(r.x + r.width / 2.0 - x(13)) < kNear) {
            dash = &r;
        }
    }
    // The eighth alone in its beat, and the triplet's three eighths under one line.
    ASSERT_EQ(underlines.size(), 2u);
    EXPECT_NEAR(underlines[0].x, x(5) - digit / 2.0, kNear);
    EXPECT_NEAR(underlines[0].width, digit, kNear);
    EXPECT_NEAR(underlines[1].x, x(9) - digit / 2.0, kNear);
    EXPECT_NEAR(underlines[1].x + underlines[1].width, x(11) + digit / 2.0, kNear);

    // The dash: a short thick stroke across the middle of the digits' height.
    ASSERT_NE(dash, nullptr);
    EXPECT_NEAR(dash->y + dash->height / 2.0, row->baseline - h / 2.0, kNear);
    EXPECT_LT(dash->width, digit);
    // The dash is thicker than an underline but narrower than a digit.
    EXPECT_GT(dash->height, m.underlineThickness());
}

TEST_F(SheetPainterTest, TiesAreCurvesThickerInTheMiddleAndTripletsGetABracketedThree) {
    // The tie runs from the last 1 of the first measure over the bar to the 1 after it.
    ASSERT_EQ(canvas.paths.size(), 1u);
    const SheetPath& tie = canvas.paths[0];
    ASSERT_EQ(tie.pieces.size(), 2u);
    EXPECT_NEAR(tie.start.x, x(6), kNear);
    EXPECT_NEAR(tie.pieces[0].to.x, x(8), kNear);
    EXPECT_NEAR(tie.pieces[1].to.x, x(6), kNear);
    EXPECT_LT(tie.start.y, row->baseline - h);          // over the digits
    // A smaller y means higher on the page, so the outer curve's control point lies above the
    // inner one's and above the ends.
    EXPECT_LT(tie.pieces[0].c1.y, tie.pieces[1].c2.y);  // the outer curve over the inner
    EXPECT_LT(tie.pieces[0].c1.y, tie.start.y);

    const auto three = std::find_if(canvas.texts.begin(), canvas.texts.end(),
                                    [](const auto& t) { return t.font == sheet::kTripletFont; });
    ASSERT_NE(three, canvas.texts.end());
    EXPECT_EQ(three->text, "3");
    const double width = metrics.width("3", sheet::kTripletFont);
    // The "3" is centred midway between the first and third triplet digits and sits above the
    // digits.
    EXPECT_NEAR(three->x + width / 2.0, (x(9) + x(11)) / 2.0, kNear);
    EXPECT_LT(three->baseline, row->baseline - h);
    // The bracket's ends reach the outer edges of the first and the third digit.
    const auto reaches = [&](double edge) {
        return std::any_of(canvas.rects.begin(), canvas.rects.end(), [&](const auto& r) {
            return r.y < row->baseline - h &&
                   (std::abs(r.x - edge) < kNear || std::abs(r.x + r.width - edge) < kNear);
        });
    };
    EXPECT_TRUE(reaches(x(9) - digit / 2.0));
    EXPECT_TRUE(reaches(x(11) + digit / 2.0));
}

TEST_F(SheetPainterTest, SharpStandsBeforeItsNoteAndTheSongEndsWithADoubleBar) {
    const auto sharp = std::find_if(canvas.texts.begin(), canvas.texts.end(),
                                    [](const auto& t) { return t.text == "♯"; });
    ASSERT_NE(sharp, canvas.texts.end());
    EXPECT_EQ(sharp->font, sheet::kAccidentalFont);
    const double width = metrics.width("♯", sheet::kAccidentalFont);
    // The sharp ends at or less than 1 unit before the left edge of the 4's digit, and it is
    // raised above the baseline.
    EXPECT_LE(sharp->x + width, x(2) - digit / 2.0);
    EXPECT_GT(sharp->x + width, x(2) - digit / 2.0 - 1.0);
    EXPECT_LT(sharp->baseline, row->baseline);

    // A thin bar line between the measures, a thin and a thick one at the end.
    const auto barsAt = [&](double from, double to) {
        std::vector<double> widths;
        for (const auto& r : canvas.rects) {
            if (r.x >= from && r.x + r.width <= to + kNear && r.height > h) {
                widths.push_back(r.width);
            }
        }
        std::sort(widths.begin(), widths.end());
        return widths;
    };
    EXPECT_EQ(barsAt(x(6), x(8)).size(), 1u);
    const std::vector<double> final = barsAt(x(13), x(14));
    ASSERT_EQ(final.size(), 2u);
    // The closing double bar pairs a thin line with one more than three times as wide.
    EXPECT_GT(final[1], 3 * final[0]);
    EXPECT_TRUE(system->endsSong);
}

TEST(SheetPainterBreakTest, ATieOverASystemBreakIsDrawnToTheEdgeAndOnFromTheNextStart) {
    Song song = sheetSong();
    for (int m = 0; m < 12; ++m) {
        addMeasure(song, {{quarter(1)}, {quarter(2)}, {quarter(3)}, {quarter(5)}});
    }
    const NominalSheetMetrics metrics;
    // The first layout only finds where the first system ends. Setting the tie changes the song,
    // so the sheet is laid out again before painting.
    SheetLayout sheet = layoutSheet(song, metrics, sheetPaper(kA4WidthMm, kA4HeightMm), {});
    const SheetSystem first = sheet.pages[0].systems[0];
    const SheetSystem second = sheet.pages[0].systems[1];
    // The column just before the system's last column holds the note that gets the tie.
    const int from = first.lastColumn - 1;
    song.ScoreGrid.note(from, kMainMelodyLine) |= kFlagTie;
    sheet = layoutSheet(song, metrics, sheetPaper(kA4WidthMm, kA4HeightMm), {});

    RecordingSheetCanvas canvas;
    paintSheetPage(song, metrics, sheet, 0, canvas);
    ASSERT_EQ(canvas.paths.size(), 2u);
    const SheetPath& out = canvas.paths[0];
    const SheetPath& in = canvas.paths[1];
    EXPECT_NEAR(out.start.x, first.x(from), kNear);
    // The outgoing half runs past the system's last column toward the edge; the incoming half
    // starts before the next system's first column and ends at its first note.
    EXPECT_GT(out.pieces[0].to.x, first.x(first.lastColumn));
    EXPECT_LT(in.start.x, second.x(second.firstColumn));
    EXPECT_NEAR(in.pieces[0].to.x, second.x(second.firstColumn + 1), kNear);
    // The incoming half is drawn on the second system, below the bottom of the first.
    EXPECT_GT(in.start.y, first.bottom());  // on the second system's row
}

TEST(SheetArcTest, AnArcHasZeroThicknessAtItsEndsAndTheGivenThicknessInTheMiddle) {
    const SheetPath arc = arcOutline(10.0, 50.0, 100.0, 6.0, 1.0);
    // The crest of a cubic with equal control heights lies at 3/4 of them.
    const double outer = 100.0 - 0.75 * (100.0 - arc.pieces[0].c1.y);
    const double inner = 100.0 - 0.75 * (100.0 - arc.pieces[1].c1.y);
    // With y 100 and a height of 6, the outer crest reaches y 94; the inner crest lies exactly the
    // thickness of 1 lower.
    EXPECT_NEAR(outer, 94.0, kNear);
    EXPECT_NEAR(inner - outer, 1.0, kNear);
    // The outer curve ends at the height it started, and the inner one returns to the start x,
    // which closes the outline with zero thickness at both ends.
    EXPECT_NEAR(arc.pieces[0].to.y, arc.start.y, kNear);
    EXPECT_NEAR(arc.pieces[1].to.x, arc.start.x, kNear);
}

}  // namespace
}  // namespace lumora::test

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SheetFixture.h"
#include "score/MeasureMarks.h"
#include "view/RecordingSheetCanvas.h"
#include "view/SheetPainter.h"

namespace lumora::test {
namespace {

constexpr double kNear = 1e-6;

// Measures of four quarters, each five columns: measure m opens at column 5 m.
class SheetMarksTest : public ::testing::Test {
  protected:
    void measures(int count) {
        for (int m = 0; m < count; ++m) {
            addQuarters(song);
        }
    }

    void mark(int measure, const MeasureMarks& marks) {
        writeMeasureMarks(song.ScoreGrid, 5 * (measure + 1), marks);
    }

    const SheetSystem& engrave() {
        sheet = layoutSheet(song, metrics, sheetPaper(kA4WidthMm, kA4HeightMm), {});
        canvas = {};
        paintSheetPage(song, metrics, sheet, 0, canvas);
        return sheet.pages[0].systems[0];
    }

    const SheetText* textOf(const SheetSystem& system, const std::string& text) const {
        const auto at = std::find_if(system.texts.begin(), system.texts.end(),
                                     [&](const SheetText& t) { return t.text == text; });
        return at == system.texts.end() ? nullptr : &*at;
    }

    std::vector<RecordingSheetCanvas::Rect> rectsOfWidth(double width) const {
        std::vector<RecordingSheetCanvas::Rect> rects;
        std::copy_if(canvas.rects.begin(), canvas.rects.end(), std::back_inserter(rects),
                     [&](const auto& r) { return std::abs(r.width - width) < kNear; });
        return rects;
    }

    Song song = sheetSong();
    NominalSheetMetrics metrics;
    SheetLayout sheet;
    RecordingSheetCanvas canvas;
};

TEST_F(SheetMarksTest, RepeatsAreThickThinBarsWithTwoDotsFacingTheRepeatedMusic) {
    measures(4);
    MeasureMarks start;
    start.repeatStart = true;
    MeasureMarks end;
    end.repeatEnd = true;
    mark(1, start);
    mark(2, end);
    const SheetSystem& system = engrave();
    const double h = metrics.digitHeight() * sheet::kDigitPoints;
    const double baseline = system.rows[1].baseline;  // the chord row stands first
    const double opening = system.x(5);
    const double closing = system.x(15);

    // The thick lines: ‖: starts at its bar line, :‖ ends at its own.
    const auto thick = rectsOfWidth(sheet::kThickBarWidth);
    ASSERT_EQ(thick.size(), 3u);  // the song's final bar has the third
    EXPECT_NEAR(thick[0].x, opening, kNear);
    EXPECT_NEAR(thick[1].x + thick[1].width, closing, kNear);
    // Two dots each, in the spaces above and below the digits' middle, on the repeated side.
    for (const auto& [bar, side] : {std::pair{opening, 1.0}, std::pair{closing, -1.0}}) {
        std::vector<double> heights;
        for (const auto& dot : canvas.dots) {
            const double reach = (dot.x - bar) * side;
            if (reach > sheet::kThickBarWidth && reach < 4.0 * sheet::kThickBarWidth) {
                heights.push_back(dot.y - baseline);
            }
        }
        std::sort(heights.begin(), heights.end());
        ASSERT_EQ(heights.size(), 2u);
        EXPECT_NEAR(heights[0], -0.75 * h, kNear);
        EXPECT_NEAR(heights[1], -0.25 * h, kNear);
    }

    // The start's signs take room of their own: its measure is wider than without them; the
    // end's dots stand in the room a bar line always has, and its measure is no narrower than
    // the plain one after it.
    const double startWidth = system.x(10) - system.x(5);
    const double endWidth = system.x(15) - system.x(10);
    const double plainWidth = system.x(20) - system.x(15);
    EXPECT_GE(endWidth, plainWidth - kNear);
    mark(1, MeasureMarks{});
    mark(2, MeasureMarks{});
    const SheetSystem& bare = engrave();
    EXPECT_GT(startWidth, bare.x(10) - bare.x(5) + 5.0);
}

TEST_F(SheetMarksTest, EndingsJumpsAndSignsStandAboveTheSystem) {
    measures(5);
    MeasureMarks segno;
    segno.segno = true;
    MeasureMarks first;
    first.endings = 0b101;
    first.repeatEnd = true;
    first.repeatPasses = 3;
    MeasureMarks second;
    second.endings = 0b010;
    second.jump = JumpKind::DaCapoAlFine;
    MeasureMarks coda;
    coda.coda = true;
    coda.jump = JumpKind::Fine;
    mark(0, segno);
    mark(2, first);
    mark(3, second);
    mark(4, coda);
    const SheetSystem& system = engrave();
    const double rowsTop = system.rows.front().top;

    ASSERT_EQ(system.voltas.size(), 2u);
    const SheetVolta& one = system.voltas[0];
    EXPECT_NEAR(one.left, system.x(10) + 1.0, kNear);
    EXPECT_NEAR(one.right, system.x(15) - 1.0, kNear);
    EXPECT_TRUE(one.leftHook && one.rightHook);
    EXPECT_LT(one.y, one.hookBottom);
    EXPECT_LT(one.hookBottom, rowsTop);
    const SheetVolta& two = system.voltas[1];
    EXPECT_TRUE(two.leftHook);
    EXPECT_FALSE(two.rightHook);

    const SheetText* number = textOf(system, "1.3.");
    ASSERT_NE(number, nullptr);
    EXPECT_GT(number->x, one.left);
    EXPECT_GT(number->baseline, one.y);
    EXPECT_LT(number->baseline, rowsTop);
    ASSERT_NE(textOf(system, "2."), nullptr);
    const SheetText* passes = textOf(system, "×3");
    ASSERT_NE(passes, nullptr);
    EXPECT_LT(passes->x + metrics.width("×3", sheet::kEndingFont), system.x(15));

    // Jumps in italics, their right ends at the bar line, over the brackets.
    for (const auto& [text, bar] : {std::pair{"D.C. al Fine", 20}, std::pair{"Fine", 25}}) {
        const SheetText* jump = textOf(system, text);
        ASSERT_NE(jump, nullptr) << text;
        EXPECT_EQ(jump->font, sheet::kJumpFont);
        EXPECT_NEAR(jump->x + metrics.width(text, sheet::kJumpFont), system.x(bar), kNear);
        EXPECT_LT(jump->baseline, one.y);
    }

    // The Segno at the song's start, the Coda at the last measure's, drawn as strokes.
    ASSERT_EQ(system.signs.size(), 2u);
    EXPECT_EQ(system.signs[0].kind, SheetSignKind::Segno);
    EXPECT_GT(system.signs[0].x, system.x(0));
    EXPECT_LT(system.signs[0].x, system.x(1));
    EXPECT_EQ(system.signs[1].kind, SheetSignKind::Coda);
    EXPECT_GT(system.signs[1].x, system.x(20));
    EXPECT_EQ(canvas.strokes.size(), 5u);

    // The room above: the system starts higher by the two tiers of marks.
    EXPECT_GT(rowsTop - system.top(), 20.0);
}

TEST_F(SheetMarksTest, ABracketOverASystemBreakRunsOnWithoutHookOrNumber) {
    measures(30);
    MeasureMarks ending;
    ending.endings = 0b1;
    for (int m = 2; m < 28; ++m) {
        ending.repeatEnd = m == 27;
        mark(m, ending);
    }
    engrave();
    const std::vector<const SheetSystem*> systems = systemsOf(sheet);
    ASSERT_GE(systems.size(), 3u);
    int pieces = 0;
    int numbers = 0;
    for (const SheetSystem* system : systems) {
        numbers += static_cast<int>(std::count_if(system->texts.begin(), system->texts.end(),
                                                  [](auto& t) { return t.text == "1."; }));
        for (const SheetVolta& volta : system->voltas) {
            const bool first = pieces++ == 0;
            EXPECT_EQ(volta.leftHook, first);
            EXPECT_EQ(volta.rightHook, system == systems.back());
            if (!first) {
                EXPECT_NEAR(volta.left, system->x(system->firstColumn), kNear);
            }
        }
    }
    EXPECT_EQ(pieces, static_cast<int>(systems.size()));
    EXPECT_EQ(numbers, 1);
}

TEST_F(SheetMarksTest, BarNumbersCountThePickupAsMeasureZero) {
    addMeasure(song, {{quarter(5)}});
    MeasureMarks pickup;
    pickup.length = 96;
    writeMeasureMarks(song.ScoreGrid, 2, pickup);
    for (int m = 0; m < 40; ++m) {
        addQuarters(song);
    }
    const SheetLayout engraved =
        layoutSheet(song, metrics, sheetPaper(kA4WidthMm, kA4HeightMm), {});
    const std::vector<const SheetSystem*> systems = systemsOf(engraved);
    ASSERT_GE(systems.size(), 3u);
    for (std::size_t i = 1; i < systems.size(); ++i) {
        // The system's first measure counts from the pickup: its index is its number.
        const SheetSystem& system = *systems[i];
        const auto number = std::find_if(system.texts.begin(), system.texts.end(),
                                         [](auto& t) { return t.font == sheet::kBarNumberFont; });
        ASSERT_NE(number, system.texts.end());
        EXPECT_EQ(number->text, std::to_string(system.firstMeasure));
        EXPECT_EQ(system.marksRoom, 0.0);
    }
}

}  // namespace
}  // namespace lumora::test

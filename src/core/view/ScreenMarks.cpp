#include <algorithm>
#include <cstddef>
#include <string>

#include "score/SongReading.h"
#include "view/MarkSigns.h"
#include "view/ScorePaint.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

namespace lumora {

namespace {

// Places across a bar column in twelfths of the column, at 100 % one pixel each: the plain
// bar line's picture has its stroke in the sixth.
constexpr double kBarCentre = 5.5;
// The main melody always stands in view row 1.
constexpr int kMainMelodyRow = 1;
// Sizes at 100 %, in pixels, up from the top of the main melody's row: the bracket of an
// ending and the "×3" in the lower tier, the jump texts and the signs in the upper one, both
// in the part of the chord row that its chords and pattern names leave blank.
constexpr int kBracketRise = 18;
constexpr int kHookRise = 5;
constexpr int kBracketInset = 2;
constexpr int kNumberInset = 3;
constexpr int kJumpRise = 34;
constexpr int kSignRise = 27;
constexpr int kSignHeight = 14;
constexpr int kSignGap = 4;
constexpr int kPassesGap = 5;
// Columns a sign reaches right of its bar line, and a jump text left of its own.
constexpr int kSignReach = 3;
constexpr int kJumpReach = 16;

// The x of a place across the bar column at view column k, in pixels.
struct BarColumn {
    const ViewLayout& layout;
    int k;

    double unit() const { return layout.ColumnWidth / 15.0 / 12.0; }
    int at(double twelfths) const {
        return roundPixel(k * layout.ColumnWidth / 15.0 + twelfths * unit());
    }
};

// Vertical lines filling the pixels from twelfth a to twelfth b of the column.
void paintStroke(Canvas& canvas, const BarColumn& column, double a, double b, int top, int bottom) {
    const int left = column.at(a);
    const int right = std::max(left + 1, column.at(b));
    for (int x = left; x < right; ++x) {
        canvas.line(x, top, x, bottom);
    }
}

// The two dots of a repeat, in the spaces either side of the digits' middle.
void paintRepeatDots(Canvas& canvas, const ViewLayout& layout, const BarColumn& column, double a,
                     int top) {
    const int left = column.at(a);
    const int right = std::max(left + 1, column.at(a + 2.0));
    const int size = right - left;
    const double digit = layout.DigitHeight / 15.0;
    for (const double place : {0.3, 0.7}) {
        const int middle = top + roundPixel(digit * place);
        paintDot(canvas, left, right, middle - size / 2, size);
    }
}

int barCentre(const ScorePaint& paint, int col) {
    return BarColumn{paint.layout, col - paint.view.F}.at(kBarCentre);
}

void paintVolta(const ScorePaint& paint, const VoltaRun& run, int rowTop) {
    const ViewLayout& layout = paint.layout;
    Canvas& canvas = paint.canvas;
    const SongReading& reading = *paint.reading;
    const int zoom = layout.Zoom;
    const int weight = strokeWeight(layout);
    const int left =
        barCentre(paint, reading.measures[static_cast<std::size_t>(run.first)].openBar) +
        zoomPixels(kBracketInset, zoom);
    const int right =
        barCentre(paint, reading.measures[static_cast<std::size_t>(run.last)].closeBar) -
        zoomPixels(kBracketInset, zoom);
    const int viewRight = roundPixel((paint.view.LastViewColumn + 1) * layout.ColumnWidth / 15.0);
    if (right <= 0 || left >= viewRight || right <= left) {
        return;
    }
    const int y = rowTop - zoomPixels(kBracketRise, zoom);
    const int hookEnd = rowTop - zoomPixels(kHookRise, zoom);
    for (int j = 0; j < weight; ++j) {
        canvas.line(left, y + j, right, y + j);
        canvas.line(left + j, y, left + j, hookEnd);
        if (run.closed) {
            canvas.line(right - 1 - j, y, right - 1 - j, hookEnd);
        }
    }
    canvas.text(left + zoomPixels(kNumberInset, zoom), y + weight + 1, endingText(run.endings));
}

void paintSign(const ScorePaint& paint, const SignShape& sign) {
    for (const BezierPath& stroke : sign.strokes) {
        paint.canvas.strokePath(stroke, sign.strokeWidth);
    }
    const int size = std::max(2, roundPixel(2.0 * sign.dotRadius));
    for (const PathPoint& dot : sign.dots) {
        const int left = roundPixel(dot.x - size / 2.0);
        paintDot(paint.canvas, left, left + size, roundPixel(dot.y - size / 2.0), size);
    }
}

}  // namespace

void paintMarkedBar(const ScorePaint& paint, int row, int viewColumn, const BarLook& look) {
    const ViewLayout& layout = paint.layout;
    Canvas& canvas = paint.canvas;
    const BarColumn column{layout, viewColumn};
    const double boxTop = row * layout.LineHeight + layout.DigitHeight * 0.5;
    const int top = layout.TopMargin + roundPixel(boxTop / 15.0);
    const int bottom = top + roundPixel(2.0 * layout.DigitHeight / 15.0);
    const auto stroke = [&](double a, double b) { paintStroke(canvas, column, a, b, top, bottom); };
    if (look.repeatEnd && look.repeatStart) {
        paintRepeatDots(canvas, layout, column, 0.0, top);
        stroke(3.0, 4.0);
        stroke(5.0, 7.0);
        stroke(8.0, 9.0);
        paintRepeatDots(canvas, layout, column, 10.0, top);
    } else if (look.repeatEnd) {
        paintRepeatDots(canvas, layout, column, 1.0, top);
        stroke(4.0, 5.0);
        stroke(6.0, 9.0);
    } else if (look.repeatStart) {
        stroke(3.0, 6.0);
        stroke(7.0, 8.0);
        paintRepeatDots(canvas, layout, column, 9.0, top);
    } else if (look.style == BarStyle::Double) {
        stroke(3.0, 4.0);
        stroke(7.0, 8.0);
    } else {
        stroke(2.0, 3.0);
        stroke(5.0, 8.0);
    }
}

void paintMeasureMarks(const ScorePaint& paint) {
    const SongReading& reading = *paint.reading;
    const ViewLayout& layout = paint.layout;
    const int zoom = layout.Zoom;
    Canvas& canvas = paint.canvas;
    const int rowTop = layout.TopMargin + roundPixel(kMainMelodyRow * layout.LineHeight / 15.0);
    const double size = canvas.fontSize();
    canvas.setFontSize(size / 2.0);

    for (const VoltaRun& run : voltaRuns(reading)) {
        paintVolta(paint, run, rowTop);
    }
    // Signs reach a column right of their bar, jump texts several columns left of theirs.
    const int first = paint.view.F - kSignReach;
    const int last = paint.view.F + paint.view.LastViewColumn + kJumpReach;
    const int signHeight = zoomPixels(kSignHeight, zoom);
    const int signY = rowTop - zoomPixels(kSignRise, zoom);
    for (const MeasureReading& m : reading.measures) {
        const MeasureMarks& marks = m.marks;
        if (m.openBar >= first && m.openBar <= last && (marks.segno || marks.coda)) {
            // Both at one start stand side by side, the Segno first.
            double x = barCentre(paint, m.openBar) + zoomPixels(kSignGap, zoom) + 0.3 * signHeight;
            if (marks.segno) {
                paintSign(paint, segnoSign(x, signY, signHeight));
                x += 0.8 * signHeight;
            }
            if (marks.coda) {
                paintSign(paint, codaSign(x, signY, signHeight));
            }
        }
        if (m.closeBar < first || m.closeBar > last) {
            continue;
        }
        const int bar = barCentre(paint, m.closeBar);
        if (marks.jump != JumpKind::None) {
            canvas.italicText(bar, rowTop - zoomPixels(kJumpRise, zoom),
                              std::string(jumpText(marks.jump)), TextAnchor::Right);
        }
        const std::string passes = passesText(marks);
        if (!passes.empty()) {
            canvas.italicText(bar - zoomPixels(kPassesGap, zoom),
                              rowTop - zoomPixels(kBracketRise, zoom) + strokeWeight(layout) + 1,
                              passes, TextAnchor::Right);
        }
    }
    canvas.setFontSize(size);
}

}  // namespace lumora

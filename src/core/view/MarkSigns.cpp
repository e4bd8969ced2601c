/*
 * Works out how bars and volta brackets look from the measures' marks, and builds the segno and
 * coda signs as stroked Bézier paths with dots. SignPlacer maps each sign's drawing, laid out in a
 * one-unit box around its centre, onto the canvas at the requested centre and height, so stroke
 * widths and dot radii scale with that height. passesText gives the count printed at a repeat end.
 */
#include "view/MarkSigns.h"

#include <string>

#include "score/SongReading.h"

namespace lumora {

namespace {

// A cubic's control points for a quarter of an ellipse.
constexpr double kQuarterArc = 0.5523;

// The sign's drawing in a box one unit tall centred on the origin, y downwards.
struct SignPlacer {
    // Centre of the sign on the canvas.
    double cx;
    double cy;
    // Canvas length of one unit, the sign's height.
    double size;

    PathPoint at(double x, double y) const { return {cx + x * size, cy + y * size}; }
};

}  // namespace

BarLook barLookAt(const SongReading& reading, int col) {
    BarLook look;
    // A bar column can open one measure and close the one before it. Because the opening bar
    // belongs to the measure it opens, col finds the measure after and col - 1 the one before. At
    // the first bar only a repeat start can show, at the last only the end.
    const int after = reading.measureAt(col);
    if (after >= 0 && reading.measures[static_cast<std::size_t>(after)].openBar == col) {
        look.repeatStart = reading.measures[static_cast<std::size_t>(after)].marks.repeatStart;
    }
    const int before = reading.measureAt(col - 1);
    if (before >= 0 && reading.measures[static_cast<std::size_t>(before)].closeBar == col) {
        const MeasureMarks& marks = reading.measures[static_cast<std::size_t>(before)].marks;
        look.repeatEnd = marks.repeatEnd;
        look.style = marks.bar;
    }
    return look;
}

std::vector<VoltaRun> voltaRuns(const std::vector<MeasureMarks>& measures) {
    std::vector<VoltaRun> runs;
    for (int i = 0; i < static_cast<int>(measures.size()); ++i) {
        const MeasureMarks& marks = measures[static_cast<std::size_t>(i)];
        if (marks.endings == 0) {
            continue;
        }
        // A repeat's end closes the bracket even when the next measure has the same endings.
        if (!runs.empty() && runs.back().last + 1 == i && runs.back().endings == marks.endings &&
            !runs.back().closed) {
            runs.back().last = i;
        } else {
            runs.push_back({i, i, marks.endings, false});
        }
        // The run's last measure decides closed, so a run stays open unless that measure ends a
        // repeat.
        runs.back().closed = marks.repeatEnd;
    }
    return runs;
}

std::vector<VoltaRun> voltaRuns(const SongReading& reading) {
    std::vector<MeasureMarks> marks;
    marks.reserve(reading.measures.size());
    for (const MeasureReading& m : reading.measures) {
        marks.push_back(m.marks);
    }
    return voltaRuns(marks);
}

SignShape segnoSign(double cx, double cy, double height) {
    const SignPlacer p{cx, cy, height};
    SignShape sign;
    // At height 20 the stroke is 1.8 wide and each dot's radius 1.4.
    sign.strokeWidth = 0.09 * height;
    sign.dotRadius = 0.07 * height;
    BezierPath s;
    // The S runs from upper right to lower left in three pieces; the slash crosses it the other
    // way, with a dot on each side.
    s.start = p.at(0.22, -0.30);
    s.cubicTo(p.at(0.14, -0.50), p.at(-0.27, -0.47), p.at(-0.24, -0.22));
    s.cubicTo(p.at(-0.21, -0.02), p.at(0.21, 0.02), p.at(0.24, 0.22));
    s.cubicTo(p.at(0.27, 0.47), p.at(-0.14, 0.50), p.at(-0.22, 0.30));
    sign.strokes.push_back(s);
    BezierPath slash;
    slash.start = p.at(-0.32, 0.46);
    slash.lineTo(p.at(0.32, -0.46));
    sign.strokes.push_back(slash);
    sign.dots = {p.at(-0.30, 0.10), p.at(0.30, -0.10)};
    return sign;
}

SignShape codaSign(double cx, double cy, double height) {
    const SignPlacer p{cx, cy, height};
    SignShape sign;
    sign.strokeWidth = 0.08 * height;
    const double rx = 0.28;
    const double ry = 0.34;
    // The ring is 0.56 wide and 0.68 tall; the cross reaches beyond it, to the full height and 0.9
    // across.
    const double kx = rx * kQuarterArc;
    const double ky = ry * kQuarterArc;
    BezierPath ring;
    ring.start = p.at(0.0, -ry);
    ring.cubicTo(p.at(kx, -ry), p.at(rx, -ky), p.at(rx, 0.0));
    ring.cubicTo(p.at(rx, ky), p.at(kx, ry), p.at(0.0, ry));
    ring.cubicTo(p.at(-kx, ry), p.at(-rx, ky), p.at(-rx, 0.0));
    ring.cubicTo(p.at(-rx, -ky), p.at(-kx, -ry), p.at(0.0, -ry));
    sign.strokes.push_back(ring);
    BezierPath upright;
    upright.start = p.at(0.0, -0.5);
    upright.lineTo(p.at(0.0, 0.5));
    sign.strokes.push_back(upright);
    BezierPath across;
    across.start = p.at(-0.45, 0.0);
    across.lineTo(p.at(0.45, 0.0));
    sign.strokes.push_back(across);
    return sign;
}

std::string passesText(const MeasureMarks& marks) {
    // A count at or below kMinRepeatPasses prints nothing; a count N above it prints ×N.
    if (!marks.repeatEnd || marks.repeatPasses <= kMinRepeatPasses) {
        return {};
    }
    return "×" + std::to_string(marks.repeatPasses);
}

}  // namespace lumora

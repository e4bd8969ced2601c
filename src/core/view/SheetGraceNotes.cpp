/*
 * Measures and draws the small grace-note digits that stand before a note on an engraved sheet.
 * sheetGracesTop and sheetGracesWidth report how high a group reaches above the digits' baseline
 * and how far it reaches left of its note, so the layout can make room for it.
 * paintSheetGraceNotes then draws each group so that it ends a fixed gap before its note's digit,
 * with accidentals, octave dots, a slur into the main note and an optional slash. All sizes follow
 * from the digit height h scaled by kGraceScale. The painting pass advances x by exactly the
 * amounts groupWidth sums, so the two must stay in step.
 */
#include "view/SheetGraceNotes.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "model/Song.h"
#include "view/GraceShapes.h"

namespace lumora {

namespace {

// The main digit and accidental fonts scaled by kGraceScale; groupWidth measures with these same
// fonts, so a change here moves both the width and the drawing.
constexpr SheetFont kGraceDigitFont{SheetFace::Digit, sheet::kDigitPoints* kGraceScale};
constexpr SheetFont kGraceAccidentalFont{SheetFace::Symbol, sheet::kAccidentalPoints* kGraceScale};
// The small digits' baseline above the main one, in h: their ink from a little over the main
// digit's top down to about its middle.
constexpr double kGraceRise = 0.5;
constexpr double kGap = 0.08;  // in h, between the group and its note

// The degree as a one-character string counted from '0': degree 5 gives "5".
std::string digitOf(const GraceNote& n) {
    return std::string(1, static_cast<char>('0' + n.degree));
}

// An accidental of 1 gives a sharp, -1 a flat, and any other nonzero value a natural.
const char* accidentalSign(int accidental) {
    return accidental == 1 ? "♯" : accidental == -1 ? "♭" : "♮";
}

// The room an accidental takes before its digit: the sign's width plus a twentieth of the small
// digit height. A note with no accidental takes none.
double accidentalAdvance(const GraceNote& n, const SheetMetrics& metrics, double small) {
    return n.accidental == 0
               ? 0.0
               : metrics.width(accidentalSign(n.accidental), kGraceAccidentalFont) + 0.05 * small;
}

// The sum over the notes of each accidental's room plus its digit's width. Both the reported width
// and the group's starting x come from this sum.
double groupWidth(const GraceNotes& graces, const SheetMetrics& metrics, double small) {
    double width = 0.0;
    for (const GraceNote& n : graces.notes) {
        width += accidentalAdvance(n, metrics, small) + metrics.width(digitOf(n), kGraceDigitFont);
    }
    return width;
}

// Each stroke is drawn as an open line of the shape's own stroke width.
void paintShape(const SignShape& shape, SheetCanvas& canvas) {
    for (const BezierPath& stroke : shape.strokes) {
        canvas.strokePath(stroke, shape.strokeWidth);
    }
}

}  // namespace

// The offset is negative upward. Only positive octaves count here, because the maximum starts at
// 0. With dots above, the top is the top of the highest small dot; otherwise it is 1.15 small
// heights above the small baseline. The small baseline itself sits kGraceRise * h above the main
// one, so with h = 10 and no dots the result is -5 - 1.15 * small.h.
double sheetGracesTop(const Song& song, int line, int col, const MelodyRowMetrics& m) {
    const GraceNotes* graces = graceNotesAt(song, line, col);
    if (graces == nullptr) {
        return 0.0;
    }
    const MelodyRowMetrics small{m.h * kGraceScale};
    int dots = 0;
    for (const GraceNote& n : graces->notes) {
        dots = std::max(dots, n.octave);
    }
    const double inkTop = dots > 0 ? small.dotAbove(dots - 1) - small.dotRadius() : -1.15 * small.h;
    return -kGraceRise * m.h + inkTop;
}

double sheetGracesWidth(const Song& song, int line, int col, const SheetMetrics& metrics) {
    const GraceNotes* graces = graceNotesAt(song, line, col);
    const double h = metrics.digitHeight() * sheet::kDigitPoints;
    // The gap kGap * h between the group and its note is included, so a caller can reserve the
    // whole reach.
    return graces == nullptr ? 0.0 : groupWidth(*graces, metrics, h * kGraceScale) + kGap * h;
}

void paintSheetGraceNotes(const Song& song, const SheetMetrics& metrics, const SheetSystem& system,
                          const SheetRow& row, SheetCanvas& canvas) {
    const MelodyRowMetrics m{metrics.digitHeight() * sheet::kDigitPoints};
    const MelodyRowMetrics small{m.h * kGraceScale};
    // The width of "0" stands for every main digit. The note's left edge is its column's x less
    // half of it.
    const double digitWidth = metrics.width("0", sheet::kDigitFont);
    const double baseline = row.baseline - kGraceRise * m.h;
    for (int col = system.firstColumn + 1; col < system.lastColumn; ++col) {
        const GraceNotes* graces = graceNotesAt(song, row.line, col);
        if (graces == nullptr) {
            continue;
        }
        const double noteLeft = system.x(col) - digitWidth / 2.0;
        // The x at which the group must start so that, after the loop's advances, it ends exactly
        // kGap * h before the note's left edge.
        double x = noteLeft - kGap * m.h - groupWidth(*graces, metrics, small.h);
        double firstLeft = 0.0;
        double firstRight = 0.0;
        int lowDots = 0;
        for (std::size_t i = 0; i < graces->notes.size(); ++i) {
            const GraceNote& n = graces->notes[i];
            if (n.accidental != 0) {
                // The sign is raised 0.3 small heights above the small baseline.
                canvas.text(x, baseline - 0.3 * small.h, accidentalSign(n.accidental),
                            kGraceAccidentalFont);
                x += accidentalAdvance(n, metrics, small.h);
            }
            const std::string digit = digitOf(n);
            const double width = metrics.width(digit, kGraceDigitFont);
            canvas.text(x, baseline, digit, kGraceDigitFont);
            // Draws one dot per octave step. Dots above use dotAbove(k); dots below use
            // dotBelow(0, k), pulled up by 0.2 small heights.
            for (int k = 0; k < std::abs(n.octave); ++k) {
                const double y =
                    n.octave > 0 ? small.dotAbove(k) : small.dotBelow(0, k) - 0.2 * small.h;
                canvas.fillDot(x + width / 2.0, baseline + y, small.dotRadius());
            }
            // The first digit's extent anchors both the slur's start and the slash.
            if (i == 0) {
                firstLeft = x;
                firstRight = x + width;
            }
            // The deepest low dots in the group, so the slur can start below them.
            lowDots = std::max(lowDots, -n.octave);
            x += width;
        }
        // From under the first small digit, clear of its low dots, to the main digit's left side.
        const double foot = lowDots > 0
                                ? small.dotBelow(0, lowDots - 1) - 0.2 * small.h + small.dotStep()
                                : 0.25 * small.h;
        // The slur runs from 40% across the first small digit, under its ink, to the main digit's
        // left edge at 0.4 h above the main baseline.
        const PathPoint from{firstLeft + 0.4 * (firstRight - firstLeft), baseline + foot};
        const PathPoint to{noteLeft, row.baseline - 0.4 * m.h};
        paintShape(graceSlur(from, to, m.h), canvas);
        if (graces->slash) {
            paintShape(graceSlash(firstLeft, firstRight, baseline - small.h, baseline, m.h),
                       canvas);
        }
    }
}

}  // namespace lumora

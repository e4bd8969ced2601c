/*
 * Builds the note marks, breath mark and hairpins as SignShape strokes and dots, with every size a
 * fraction of `unit`, the height of the digits' ink. noteMarkHeight and noteMarkGap give the room
 * each mark takes, and noteMarksTop adds them up over kStackedMarks to find the stack's top. Each
 * shape is inset by half its stroke width, so the ink, not the stroke's centre line, stays within
 * the given bottom and height.
 */
#include "view/NoteMarkShapes.h"

namespace lumora {

namespace {

// The usual cubic Bézier control-point factor for a quarter of a circle or ellipse; the fermata's
// arch is two such quarters.
constexpr double kQuarterArc = 0.5523;

// Sizes as fractions of the height of the digits' ink.
constexpr double kFermataWidth = 0.9;
constexpr double kFermataHeight = 0.42;
constexpr double kWedgeWidth = 0.24;
constexpr double kWedgeHeight = 0.34;
constexpr double kAccentWidth = 0.6;
constexpr double kAccentHeight = 0.34;
constexpr double kTenutoWidth = 0.6;
constexpr double kTrillHeight = 0.55;
constexpr double kBreathWidth = 0.3;
constexpr double kBreathHeight = 0.35;
constexpr double kStroke = 0.07;
constexpr double kGap = 0.12;
constexpr double kHairpinOpening = 0.45;

}  // namespace

// The breath mark takes no room in the stack, so it gets 0; the tenuto line is exactly one stroke
// tall.
double noteMarkHeight(NoteMark mark, double unit) {
    switch (mark) {
        case NoteMark::Fermata:
            return kFermataHeight * unit;
        case NoteMark::Staccato:
            return kWedgeHeight * unit;
        case NoteMark::Accent:
            return kAccentHeight * unit;
        case NoteMark::Tenuto:
            return kStroke * unit;
        case NoteMark::Trill:
            return kTrillHeight * unit;
        case NoteMark::Breath:
            break;
    }
    return 0.0;
}

double noteMarkGap(double unit) {
    return kGap * unit;
}

// Each mark present takes its own height plus one gap below it, so the first gap separates the
// stack from the note. With unit 100, a staccato and a fermata: 100 - (12 + 34) - (12 + 42) = 0.
double noteMarksTop(const NoteMarks& marks, double bottom, double unit) {
    double y = bottom;
    for (const NoteMark mark : kStackedMarks) {
        if (marks.has(mark)) {
            y -= noteMarkGap(unit) + noteMarkHeight(mark, unit);
        }
    }
    return y;
}

// Trill and Breath come back with a stroke width but no strokes or dots; the trill is drawn as
// text and the breath mark by breathShape.
SignShape noteMarkShape(NoteMark mark, double cx, double bottom, double unit) {
    SignShape shape;
    shape.strokeWidth = kStroke * unit;
    const double half = shape.strokeWidth / 2.0;
    switch (mark) {
        case NoteMark::Fermata: {
            // An arch over a dot, opening downwards; its feet stand on the bottom.
            const double w = kFermataWidth * unit / 2.0;
            // Pulling the crest and the feet in by half a stroke keeps the outer edge of the ink
            // at exactly kFermataHeight * unit above the bottom.
            const double h = kFermataHeight * unit - half;
            const double feet = bottom - half;
            BezierPath arch;
            arch.start = {cx - w, feet};
            arch.cubicTo({cx - w, feet - kQuarterArc * h}, {cx - kQuarterArc * w, feet - h},
                         {cx, feet - h});
            arch.cubicTo({cx + kQuarterArc * w, feet - h}, {cx + w, feet - kQuarterArc * h},
                         {cx + w, feet});
            shape.strokes.push_back(arch);
            shape.dotRadius = 0.06 * unit;
            // The dot's centre sits one radius above the feet line, so it rests on the same
            // baseline as the arch.
            shape.dots.push_back({cx, feet - shape.dotRadius});
            break;
        }
        case NoteMark::Staccato: {
            // A wedge with its point down, drawn as strokes filling it.
            const double w = kWedgeWidth * unit / 2.0;
            const double top = bottom - kWedgeHeight * unit + half;
            // A closed triangle from the top left, down to the point and back; the extra middle
            // stroke fills the inside, which the outline alone leaves open at larger sizes.
            BezierPath wedge;
            wedge.start = {cx - w + half, top};
            wedge.lineTo({cx, bottom - half});
            wedge.lineTo({cx + w - half, top});
            wedge.lineTo({cx - w + half, top});
            shape.strokes.push_back(wedge);
            BezierPath middle;
            middle.start = {cx, top};
            middle.lineTo({cx, bottom - half});
            shape.strokes.push_back(middle);
            break;
        }
        case NoteMark::Accent: {
            const double w = kAccentWidth * unit / 2.0;
            const double h = kAccentHeight * unit;
            // Top left to the right at mid-height, then back to the bottom left: a ">" whose ink
            // spans kAccentHeight.
            BezierPath accent;
            accent.start = {cx - w, bottom - h + half};
            accent.lineTo({cx + w, bottom - h / 2.0});
            accent.lineTo({cx - w, bottom - half});
            shape.strokes.push_back(accent);
            break;
        }
        case NoteMark::Tenuto: {
            const double w = kTenutoWidth * unit / 2.0;
            BezierPath tenuto;
            tenuto.start = {cx - w, bottom - half};
            tenuto.lineTo({cx + w, bottom - half});
            shape.strokes.push_back(tenuto);
            break;
        }
        case NoteMark::Trill:
        case NoteMark::Breath:
            break;
    }
    return shape;
}

SignShape breathShape(double cx, double bottom, double unit) {
    SignShape shape;
    shape.strokeWidth = kStroke * unit;
    const double w = kBreathWidth * unit / 2.0;
    const double half = shape.strokeWidth / 2.0;
    // Two strokes meeting at the bottom, with the tops inset like the staccato's so the ink stays
    // within kBreathHeight.
    BezierPath v;
    v.start = {cx - w, bottom - kBreathHeight * unit + half};
    v.lineTo({cx, bottom - half});
    v.lineTo({cx + w, bottom - kBreathHeight * unit + half});
    shape.strokes.push_back(v);
    return shape;
}

double hairpinOpening(double unit) {
    return kHairpinOpening * unit;
}

// Two straight lines at y plus and minus half the opening at each end; openLeft 0 and openRight 45
// draw a crescendo from a point out to 45 units wide. The strokes are 0.8 as thick as the other
// marks'.
SignShape hairpinShape(double left, double right, double y, double openLeft, double openRight,
                       double unit) {
    SignShape shape;
    shape.strokeWidth = kStroke * unit * 0.8;
    for (const double side : {-0.5, 0.5}) {
        BezierPath line;
        line.start = {left, y + side * openLeft};
        line.lineTo({right, y + side * openRight});
        shape.strokes.push_back(line);
    }
    return shape;
}

}  // namespace lumora

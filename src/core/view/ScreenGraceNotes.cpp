#include <algorithm>
#include <cstdlib>
#include <string>

#include "model/Song.h"
#include "view/GraceShapes.h"
#include "view/ScorePaint.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

namespace lumora {

namespace {

// Where the ink of a digit lies in its box, as fractions of the box's height.
constexpr double kInkTop = 0.22;
constexpr double kInkBottom = 0.8;
// The small digits' box stands this much of the main box above it: their ink from above the
// main digit's top down to about a third of it.
constexpr double kRaise = 0.3;
// Four grace notes with accidentals before a note at the view's right edge still reach into it.
constexpr int kGraceReach = 4;
constexpr double kDigitInk = 0.6;  // of the box, as the marks measure it

struct GracePlaces {
    const ScorePaint& paint;
    int row;

    const ViewLayout& layout() const { return paint.layout; }
    double column() const { return layout().ColumnWidth / 15.0; }
    double box() const { return layout().DigitHeight / 15.0; }
    double small() const { return box() * kGraceScale; }
    double left(int col) const { return (col - paint.view.F) * column(); }
    int boxTop() const {
        return layout().TopMargin +
               roundPixel((row * layout().LineHeight + layout().DigitHeight * 0.5) / 15.0);
    }
};

SymbolPicture accidentalPicture(int accidental) {
    return accidental == 1    ? SymbolPicture::Sharp
           : accidental == -1 ? SymbolPicture::Flat
                              : SymbolPicture::Natural;
}

void paintGroup(const GracePlaces& at, int col, const GraceNotes& graces) {
    Canvas& canvas = at.paint.canvas;
    const ViewLayout& layout = at.layout();
    const double small = at.small();
    const double accidentalWidth = at.column() * kGraceScale;
    const auto digitOf = [](const GraceNote& n) {
        return std::string(1, static_cast<char>('0' + n.degree));
    };
    double width = 0.0;
    for (const GraceNote& n : graces.notes) {
        width += canvas.textWidth(digitOf(n)) + (n.accidental != 0 ? accidentalWidth : 0.0);
    }
    // The group ends where the note's column begins, just before its digit's ink.
    double x = at.left(col) - width;
    const int top = roundPixel(at.boxTop() - kRaise * at.box());
    const double inkTop = top + kInkTop * small;
    const double inkBottom = top + kInkBottom * small;
    const int dot = std::max(2, roundPixel(small / 7.0));
    const int weight = strokeWeight(layout);
    double firstLeft = 0.0;
    double firstRight = 0.0;
    int lowDots = 0;
    for (std::size_t i = 0; i < graces.notes.size(); ++i) {
        const GraceNote& n = graces.notes[i];
        if (n.accidental != 0) {
            canvas.picture(accidentalPicture(n.accidental), roundPixel(x * 15.0), top * 15,
                           roundPixel(accidentalWidth * 15.0), roundPixel(small * 15.0));
            x += accidentalWidth;
        }
        const std::string digit = digitOf(n);
        const double digitWidth = canvas.textWidth(digit);
        canvas.text(roundPixel(x), top, digit);
        const int dotLeft = roundPixel(x + (digitWidth - dot) / 2.0);
        for (int k = 0; k < std::abs(n.octave); ++k) {
            const int y = n.octave > 0 ? roundPixel(inkTop) - (k + 1) * (dot + 1)
                                       : roundPixel(inkBottom) + 1 + k * (dot + 1);
            paintDot(canvas, dotLeft, dotLeft + dot, y, dot);
        }
        if (i == 0) {
            firstLeft = x;
            firstRight = x + digitWidth;
        }
        lowDots = std::max(lowDots, -n.octave);
        x += digitWidth;
    }
    const double unit = kDigitInk * at.box();
    // From under the first small digit, clear of its low dots, to the main digit's left side.
    const PathPoint from{firstLeft + 0.4 * (firstRight - firstLeft),
                         inkBottom + 1.0 + lowDots * (dot + 1)};
    const PathPoint to{at.left(col) + at.column() * 0.1, at.boxTop() + at.box() * 0.45};
    paintShape(canvas, graceSlur(from, to, unit), weight);
    if (graces.slash) {
        paintShape(canvas, graceSlash(firstLeft, firstRight, inkTop, inkBottom, unit), weight);
    }
}

}  // namespace

void paintGraceNotes(const ScorePaint& paint, int row, int line) {
    const int first = std::max<int>(0, paint.view.F);
    const int last = paint.view.F + paint.view.LastViewColumn + kGraceReach;
    Canvas& canvas = paint.canvas;
    const double size = canvas.fontSize();
    bool any = false;
    for (int col = first; col <= last && isColumn(col); ++col) {
        const GraceNotes* graces = graceNotesAt(paint.song, line, col);
        if (graces == nullptr) {
            continue;
        }
        if (!any) {
            canvas.setFontSize(size * kGraceScale);
            any = true;
        }
        paintGroup(GracePlaces{paint, row}, col, *graces);
    }
    if (any) {
        canvas.setFontSize(size);
    }
}

}  // namespace lumora

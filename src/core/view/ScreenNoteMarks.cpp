#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "model/Song.h"
#include "view/NoteMarkShapes.h"
#include "view/NoteSpans.h"
#include "view/ScorePaint.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

namespace lumora {

namespace {

constexpr int kDotAboveDrop = 15;  // twips, as the octave dots of the cells
// The view's 96 dots to the inch, and about the italic face's ascent per pixel of its size.
constexpr double kPixelsPerPoint = 4.0 / 3.0;
constexpr double kItalicAscent = 0.93;
constexpr double kDigitInk = 0.6;

// Where one melody row's notes stand, in pixels.
struct RowPlaces {
    const ScorePaint& paint;
    int row;
    int line;

    const ViewLayout& layout() const { return paint.layout; }
    // The ink of a digit: about three fifths of its box.
    double unit() const { return kDigitInk * layout().DigitHeight / 15.0; }
    double column() const { return layout().ColumnWidth / 15.0; }
    double left(int col) const { return (col - paint.view.F) * column(); }
    double centre(int col) const { return left(col) + column() / 2.0; }
    double boxTop() const { return row * layout().LineHeight + layout().DigitHeight * 0.5; }
    // The top of the digits' box, and the step `i` of the ladder of underlines and low dots.
    int digitTop() const { return layout().TopMargin + roundPixel(boxTop() / 15.0); }
    int step(int i) const {
        return layout().TopMargin + roundPixel((roundPixel(boxTop()) + layout().DigitHeight +
                                                i * UnderlineGap(layout())) /
                                               15.0);
    }
    // The bottom of the marks over the note at col: clear of its octave dots above, if any.
    double marksBottom(int col) const {
        const int octave = paint.song.ScoreGrid.attr(col, line) >> 4;
        int top = digitTop() + 1;
        if (octave >= 1 && octave < 8) {
            top =
                layout().TopMargin + (roundPixel(boxTop()) + (1 - octave) * UnderlineGap(layout()) +
                                      zoomTwips(kDotAboveDrop, layout().Zoom)) /
                                         15;
        }
        return top - noteMarkGap(unit());
    }
};

// A point of a cubic piece at t.
PathPoint pointOn(const PathPoint& from, const BezierPath::Cubic& piece, double t) {
    const double u = 1.0 - t;
    const auto at = [&](double a, double b, double c, double d) {
        return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    };
    return {at(from.x, piece.c1.x, piece.c2.x, piece.to.x),
            at(from.y, piece.c1.y, piece.c2.y, piece.to.y)};
}

}  // namespace

void paintShape(Canvas& canvas, const SignShape& shape, int weight) {
    for (const BezierPath& stroke : shape.strokes) {
        PathPoint from = stroke.start;
        for (const BezierPath::Cubic& piece : stroke.pieces) {
            const double reach = std::hypot(piece.to.x - from.x, piece.to.y - from.y);
            const double bend = std::hypot(piece.c1.x - (2 * from.x + piece.to.x) / 3.0,
                                           piece.c1.y - (2 * from.y + piece.to.y) / 3.0);
            const int steps = bend < 0.25 ? 1 : std::max(2, roundPixel(reach / 2.0));
            PathPoint a = from;
            for (int i = 1; i <= steps; ++i) {
                const PathPoint b = pointOn(from, piece, static_cast<double>(i) / steps);
                const int x1 = roundPixel(a.x);
                const int y1 = roundPixel(a.y);
                const int x2 = roundPixel(b.x);
                const int y2 = roundPixel(b.y);
                const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
                // One pixel past the end, so that the end point is drawn and the pieces join.
                const int endX = steep ? x2 : x2 + (x2 >= x1 ? 1 : -1);
                const int endY = steep ? y2 + (y2 >= y1 ? 1 : -1) : y2;
                for (int j = 0; j < weight; ++j) {
                    const int dx = steep ? j : 0;
                    const int dy = steep ? 0 : j;
                    canvas.line(x1 + dx, y1 + dy, endX + dx, endY + dy);
                }
                a = b;
            }
            from = piece.to;
        }
    }
    const int size = std::max(2, roundPixel(2.0 * shape.dotRadius));
    for (const PathPoint& dot : shape.dots) {
        const int left = roundPixel(dot.x - size / 2.0);
        paintDot(canvas, left, left + size, roundPixel(dot.y - size / 2.0), size);
    }
}

namespace {

// The italic text centred on cx with its baseline at `baseline`.
void centredItalic(Canvas& canvas, double cx, double baseline, std::string_view text, bool bold) {
    const double width = canvas.italicWidth(text, bold);
    const int x = roundPixel(cx - width / 2.0);
    const int y = roundPixel(baseline - kItalicAscent * canvas.fontSize() * kPixelsPerPoint);
    if (bold) {
        canvas.boldItalicText(x, y, text, TextAnchor::Left);
    } else {
        canvas.italicText(x, y, text, TextAnchor::Left);
    }
}

void paintStack(const RowPlaces& at, int col, const NoteMarks& marks) {
    Canvas& canvas = at.paint.canvas;
    const double unit = at.unit();
    const double cx = at.centre(col);
    double bottom = at.marksBottom(col);
    for (const NoteMark mark : kStackedMarks) {
        if (!marks.has(mark)) {
            continue;
        }
        if (mark == NoteMark::Trill) {
            centredItalic(canvas, cx, bottom, kTrillText, false);
        } else {
            paintShape(canvas, noteMarkShape(mark, cx, bottom, unit), strokeWeight(at.layout()));
        }
        bottom -= noteMarkHeight(mark, unit) + noteMarkGap(unit);
    }
    if (marks.has(NoteMark::Breath)) {
        // After the note, over the start of the next column (a quarter's second column).
        paintShape(canvas,
                   breathShape(at.left(col) + at.column() * 1.25, at.digitTop() - 1.0, unit),
                   strokeWeight(at.layout()));
    }
}

// How many steps of underlines and low dots the notes in view reach down.
int lowestStep(const RowPlaces& at) {
    int steps = 0;
    for (int k = 0; k <= at.paint.view.LastViewColumn; ++k) {
        const Cell cell = viewCell(at.paint.song.ScoreGrid, at.paint.view.F + k, at.line);
        const int octave = cell.attr >> 4;
        steps = std::max(steps, (cell.attr & 0x0F) + (octave > 8 ? octave - 8 : 0));
    }
    return steps;
}

}  // namespace

void paintNoteMarks(const ScorePaint& paint, int row, int line) {
    const RowPlaces at{paint, row, line};
    const int first = paint.view.F;
    const int last = first + paint.view.LastViewColumn;
    Canvas& canvas = paint.canvas;
    const double size = canvas.fontSize();
    canvas.setFontSize(size / 2.0);
    bool below = false;
    for (int col = std::max(0, first); col <= last && isColumn(col); ++col) {
        const NoteMarks marks = marksAt(paint.song, line, col);
        if (marks.empty()) {
            continue;
        }
        paintStack(at, col, marks);
        below = below || marks.dynamic != Dynamic::None || marks.hairpin != Hairpin::None;
    }
    const std::vector<HairpinSpan> hairpins = hairpinsIn(paint.song, line, first, last);
    if (below || !hairpins.empty()) {
        // Under the lowest underline or dot of the notes in view, clear of the lyrics' row.
        const double fontPixels = canvas.fontSize() * kPixelsPerPoint;
        const double top = at.step(lowestStep(at)) + 1.0;
        const double baseline = top + kItalicAscent * fontPixels;
        const double middle = top + 0.6 * fontPixels;
        const auto dynamicWidth = [&](int col) {
            const Dynamic d = marksAt(paint.song, line, col).dynamic;
            return d == Dynamic::None ? 0.0 : canvas.italicWidth(dynamicName(d), true);
        };
        for (int col = std::max(0, first); col <= last && isColumn(col); ++col) {
            const Dynamic d = marksAt(paint.song, line, col).dynamic;
            if (d != Dynamic::None) {
                centredItalic(canvas, at.centre(col), baseline, dynamicName(d), true);
            }
        }
        const double gap = noteMarkGap(at.unit());
        for (const HairpinSpan& h : hairpins) {
            const double from = at.centre(h.start) + dynamicWidth(h.start) / 2.0 + gap;
            const double to = h.throughEnd ? at.left(h.end) + at.column()
                              : dynamicWidth(h.end) > 0.0
                                  ? at.centre(h.end) - dynamicWidth(h.end) / 2.0 - gap
                                  : at.left(h.end);
            if (to <= from) {
                continue;
            }
            const double open = hairpinOpening(at.unit());
            const bool crescendo = h.kind == Hairpin::Crescendo;
            paintShape(canvas,
                       hairpinShape(from, to, middle, crescendo ? 0.0 : open,
                                    crescendo ? open : 0.0, at.unit()),
                       strokeWeight(at.layout()));
        }
    }
    canvas.setFontSize(size);
}

}  // namespace lumora

/*
 * Places and paints the marks that belong to single melody notes in one system: the signs stacked
 * over a note, a breath mark after it, and the dynamics and hairpins at the foot of the row.
 * Offsets are measured from the digits' baseline with y growing downwards, so "higher" means more
 * negative. marksBottom finds where a note's stack begins, clear of its raised octave dots and of
 * any tie or slur arc over it. sheetMarksTop lets the layout reserve that height, and
 * paintSheetNoteMarks walks the same stack upwards. sheetDynamicsRoom sizes the room at the foot
 * of the row that the painter then fills from row.bottom.
 */
#include "view/SheetNoteMarks.h"

#include <algorithm>

#include "model/Song.h"
#include "view/NoteMarkShapes.h"
#include "view/NoteSpans.h"

namespace lumora {

namespace {

using sheet::kDynamicDescent;
using sheet::kDynamicFont;
using sheet::kDynamicPoints;
using sheet::kTrillFont;

constexpr double kDigitTop = -1.05;      // the digits' ink, with a hair of white, in h
constexpr double kDynamicGap = 0.25;     // between the lowest underline or dot and the dynamics
constexpr double kDynamicAscent = 0.72;  // of the face's size
constexpr double kBreathBottom = -0.85;  // the breath mark's foot, in h

// Picks the higher of the two obstacles, since std::min of negative offsets is the one nearer the
// top. With two dots above, the stack starts at the top edge of the second dot, dotAbove(1) -
// dotRadius. It then moves up one mark gap.
double marksBottom(const Song& song, int line, int col, const MelodyRowMetrics& m) {
    const std::uint8_t attr = song.ScoreGrid.attr(col, line);
    // Bit 0x80 puts the octave dots under the digit, where they do not block the marks; otherwise
    // bits 4 to 6 count the dots above, 0 to 7.
    const int dots = (attr & 0x80) != 0 ? 0 : (attr >> 4) & 0x07;
    double bottom = dots > 0 ? m.dotAbove(dots - 1) - m.dotRadius() : kDigitTop * m.h;
    if (underArc(song, line, col)) {
        bottom = std::min(bottom, m.arcFoot(dots) - m.arcHeight());
    }
    return bottom - noteMarkGap(m.h);
}

void paintShape(const SignShape& shape, SheetCanvas& canvas) {
    for (const BezierPath& stroke : shape.strokes) {
        canvas.strokePath(stroke, shape.strokeWidth);
    }
    for (const PathPoint& dot : shape.dots) {
        canvas.fillDot(dot.x, dot.y, shape.dotRadius);
    }
}

}  // namespace

double sheetMarksTop(const Song& song, int line, int col, const MelodyRowMetrics& m) {
    const NoteMarks marks = marksAt(song, line, col);
    if (noteMarksTop(marks, 0.0, m.h) == 0.0) {
        return 0.0;  // nothing stacked over it: no walk to the note before
    }
    const double bottom = marksBottom(song, line, col, m);
    const double top = noteMarksTop(marks, bottom, m.h);
    // When the stack adds nothing above its start, the note counts as having no mark over it.
    return top < bottom ? top : 0.0;
}

// Stops at the first hairpin or dynamic found, or at the first column for which isColumn is false.
// The room is in points: (0.72 + 0.24) * 11 + 0.25 * 11 = 13.31.
double sheetDynamicsRoom(const Song& song, int line, int first, int last) {
    bool any = !hairpinsIn(song, line, first, last).empty();
    for (int col = std::max(0, first); !any && col <= last && isColumn(col); ++col) {
        any = marksAt(song, line, col).dynamic != Dynamic::None;
    }
    return any ? (kDynamicAscent + kDynamicDescent) * kDynamicPoints + kDynamicGap * kDynamicPoints
               : 0.0;
}

void paintSheetNoteMarks(const Song& song, const SheetMetrics& metrics, const SheetSystem& system,
                         const SheetRow& row, SheetCanvas& canvas) {
    // h is the digits' height in points: the face's height ratio times its point size.
    const MelodyRowMetrics m{metrics.digitHeight() * sheet::kDigitPoints};
    const int line = row.line;
    // The system's own edge columns are left out; marks are read only between them.
    const int first = system.firstColumn + 1;
    const int last = system.lastColumn - 1;
    const double baseline = row.baseline;
    const double digitWidth = metrics.width("0", sheet::kDigitFont);
    bool below = false;
    for (int col = first; col <= last; ++col) {
        const NoteMarks marks = marksAt(song, line, col);
        if (marks.empty()) {
            continue;
        }
        // Remembers whether any dynamic or hairpin occurs, so the pass at the foot can be skipped
        // when there is none.
        below = below || marks.dynamic != Dynamic::None || marks.hairpin != Hairpin::None;
        const double cx = system.x(col);
        double bottom = baseline + marksBottom(song, line, col, m);
        // kStackedMarks sets the order of the stack from the note upwards; each mark starts where
        // the one below ended.
        for (const NoteMark mark : kStackedMarks) {
            if (!marks.has(mark)) {
                continue;
            }
            if (mark == NoteMark::Trill) {
                const double width = metrics.width(kTrillText, kTrillFont);
                canvas.text(cx - width / 2.0, bottom, kTrillText, kTrillFont);
            } else {
                paintShape(noteMarkShape(mark, cx, bottom, m.h), canvas);
            }
            bottom -= noteMarkHeight(mark, m.h) + noteMarkGap(m.h);
        }
        if (marks.has(NoteMark::Breath)) {
            // After the note, halfway to where the next note would stand.
            paintShape(breathShape(cx + digitWidth, baseline + kBreathBottom * m.h, m.h), canvas);
        }
    }
    const std::vector<HairpinSpan> hairpins = hairpinsIn(song, line, first, last);
    if (!below && hairpins.empty()) {
        return;
    }
    // The dynamics stand at the foot of the row, which the layout made room for.
    const double textBaseline = row.bottom - kDynamicDescent * kDynamicPoints;
    // Hairpins are centred 0.3 of the face size above the text baseline, 3.3 points for an
    // 11-point face.
    const double middle = textBaseline - 0.3 * kDynamicPoints;
    // Gives 0 where a column has no dynamic, so a hairpin end there falls back to the digit's
    // width.
    const auto dynamicWidth = [&](int col) {
        const Dynamic d = marksAt(song, line, col).dynamic;
        return d == Dynamic::None ? 0.0 : metrics.width(dynamicName(d), kDynamicFont);
    };
    for (int col = first; col <= last; ++col) {
        const Dynamic d = marksAt(song, line, col).dynamic;
        if (d != Dynamic::None) {
            const double width = dynamicWidth(col);
            canvas.text(system.x(col) - width / 2.0, textBaseline, dynamicName(d), kDynamicFont);
        }
    }
    const double gap = 0.2 * m.h;
    const double open = hairpinOpening(m.h);
    for (const HairpinSpan& h : hairpins) {
        const bool startsHere = h.start >= first;
        const bool endsHere = h.end <= last;
        // A hairpin that starts in this system begins a gap past the right side of any dynamic at
        // its start column; one carried over from before starts at the system's left edge.
        const double from = startsHere ? system.x(h.start) + dynamicWidth(h.start) / 2.0 + gap
                                       : system.x(system.firstColumn);
        double to = system.x(system.lastColumn) - gap;
        if (endsHere) {
            // Reaches past the end note's ink when it runs through that note; otherwise it stops a
            // gap short of the dynamic at its end, or of the digit when there is none.
            to = h.throughEnd                ? system.x(h.end) + digitWidth / 2.0
                 : dynamicWidth(h.end) > 0.0 ? system.x(h.end) - dynamicWidth(h.end) / 2.0 - gap
                                             : system.x(h.end) - digitWidth / 2.0 - gap;
        }
        // Skips a span squeezed to nothing, for instance when the dynamics at both ends overlap.
        if (to <= from) {
            continue;
        }
        // A hairpin cut by the system's edge stands half open there.
        const double atStart = startsHere ? 0.0 : open / 2.0;
        const double atEnd = endsHere ? open : open / 2.0;
        // A diminuendo mirrors the openings. If it starts and ends here, a crescendo opens from 0
        // to open and a diminuendo closes from open to 0. If it is cut at the start, a crescendo
        // goes from open/2 to open.
        const bool crescendo = h.kind == Hairpin::Crescendo;
        paintShape(hairpinShape(from, to, middle, crescendo ? atStart : open - atStart,
                                crescendo ? atEnd : open - atEnd, m.h),
                   canvas);
    }
}

}  // namespace lumora

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "model/Song.h"
#include "view/MarkSigns.h"
#include "view/NoteSpans.h"
#include "view/Renderer.h"
#include "view/ScorePaint.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

namespace lumora {

namespace {

// Ties and triplet groups that begin up to this many columns left of the view
// still show where their arcs reach into it.
constexpr int kArcLookBehind = 15;
// The code of a melody cell: the note byte without the tie and triplet flags.
constexpr std::uint8_t kMelodyCodeMask = 0x9F;
// Sizes at 100 %; every level scales them.
constexpr int kArcHeight = 10;         // pixels
constexpr int kArcHalfColumn = 6;      // pixels of half-width per column spanned
constexpr int kArcFeetDrop = 6;        // pixels below the top of the view row
constexpr int kTripletMarkRight = 75;  // twips right of the group's midpoint
constexpr int kTripletMarkDrop = 60;   // twips below the top of the view row
constexpr int kDotAboveDrop = 15;      // twips from the symbol box's top to the lowest dot above

// Enlarged, the augmentation dot is drawn round, a quarter of the column across, where the
// symbol picture has its square: in the middle of the column, a little above the middle of
// the symbol box. At 100 % it is the picture.
void paintAugmentationDot(Canvas& canvas, const ViewLayout& layout, int x, double boxTop) {
    const int column = layout.ColumnWidth / 15;
    const int size = std::max(2, roundPixel(column / 4.0));
    const int left = roundPixel(x / 15.0) + (column - size) / 2;
    const int middle =
        layout.TopMargin + roundPixel((boxTop + layout.DigitHeight * 27.0 / 64) / 15.0);
    paintDot(canvas, left, left + size, middle - size / 2, size);
}

// Pass 1: the digit or symbol of every column, its underlines and octave dots.
void paintCells(const ScorePaint& paint, int row, int line) {
    const ViewLayout& layout = paint.layout;
    Canvas& canvas = paint.canvas;
    const int columnWidth = layout.ColumnWidth;
    const int gap = UnderlineGap(layout);
    const int weight = strokeWeight(layout);
    const int dotAboveDrop = zoomTwips(kDotAboveDrop, layout.Zoom);
    // Top of the symbol box inside the view, in twips.
    const double boxTop = row * layout.LineHeight + layout.DigitHeight * 0.5;
    const int A = roundPixel(boxTop);
    // Underlines and the dots below share one ladder of steps under the digit.
    const auto stepY = [&](int i) {
        return layout.TopMargin + roundPixel((A + layout.DigitHeight + i * gap) / 15.0);
    };

    for (int k = 0; k <= paint.view.LastViewColumn; ++k) {
        paint.yieldWithinRow();
        const Cell cell = viewCell(paint.song.ScoreGrid, paint.view.F + k, line);
        const int v = cell.note & kMelodyCodeMask;
        const int x = k * columnWidth;

        const BarLook look = v == kCodeBar && paint.reading != nullptr
                                 ? barLookAt(*paint.reading, paint.view.F + k)
                                 : BarLook{};
        if (!look.plain()) {
            paintMarkedBar(paint, row, k, look);
        } else if (v == kCodeDot && layout.Zoom != kActualSize) {
            paintAugmentationDot(canvas, layout, x, boxTop);
        } else if (v > 8) {
            // Codes past the picture list (a damaged song) show nothing.
            if (v + 1 <= kSymbolPictureCount) {
                // The bar line reaches down through the underlines.
                const int height = v == kCodeBar ? 2 * layout.DigitHeight : layout.DigitHeight;
                canvas.picture(static_cast<SymbolPicture>(v + 1), x,
                               roundPixel(layout.TopMargin * 15 + boxTop), columnWidth, height);
            }
        } else if (v >= 1) {
            canvas.text(roundPixel(x / 15.0), layout.TopMargin + roundPixel(boxTop / 15.0),
                        std::string(1, static_cast<char>('0' + v - 1)));
        }

        const int left = roundPixel(x / 15.0);
        const int right = roundPixel((x + columnWidth) / 15.0);
        const int underlines = cell.attr & 0x0F;
        for (int i = 0; i < underlines; ++i) {
            paint.yieldWithinRow();
            for (int j = 0; j < weight; ++j) {
                canvas.line(left, stepY(i) + j, right, stepY(i) + j);
            }
        }

        // Octave dots: the middle fifth of the column; enlarged, as tall as they are wide
        // as long as two pixels stay free before the next step of the ladder.
        const int dotLeft = roundPixel((x + columnWidth / 5.0 * 2) / 15.0);
        const int dotRight = roundPixel((x + columnWidth / 5.0 * 3) / 15.0);
        const int dotHeight = std::max(weight, std::min(dotRight - dotLeft, gap / 15 - 2));
        const int octave = cell.attr >> 4;
        if (octave > 8) {
            for (int i = underlines; i <= underlines + octave - 9; ++i) {
                paint.yieldWithinRow();
                paintDot(canvas, dotLeft, dotRight, stepY(i), dotHeight);
            }
        } else if (octave < 8) {
            // The lowest dot above lies one pixel below the top of the symbol box.
            for (int i = 1 - octave; i <= 0; ++i) {
                const int y = layout.TopMargin + (A + i * gap + dotAboveDrop) / 15;
                paintDot(canvas, dotLeft, dotRight, y, dotHeight);
            }
        }
    }
}

// Pass 2: an arc from every tied note to the next note or rest of the line, and one arc over
// each run of slurring arcs, from its first note to its last. An arc with no note after it draws
// nothing.
void paintTies(const ScorePaint& paint, int row, int line) {
    const int F = paint.view.F;
    bool first = true;
    for (int k = std::max(-kArcLookBehind, -F); k <= paint.view.LastViewColumn; ++k) {
        const int c = F + k;
        if ((viewCell(paint.song.ScoreGrid, c, line).note & kFlagTie) == 0) {
            continue;
        }
        int from = c;
        int end = arcEnd(paint.song, line, c);
        if (end < 0 && first) {
            // The run of a slur that reaches into the view from further left.
            from = slurRunStart(paint.song, line, c);
            end = from >= 0 && from < F - kArcLookBehind ? arcEnd(paint.song, line, from) : -1;
        }
        first = false;
        if (end >= 0) {
            MyArc(paint.canvas, paint.layout, row, from - F, end - from);
        }
    }
}

// Pass 3: the mark "3" and one arc over each triplet group, found by its first
// note; the scan then goes on after the group's third note. A group whose
// following notes are missing draws nothing.
void paintTriplets(const ScorePaint& paint, int row, int line) {
    const ViewLayout& layout = paint.layout;
    const track& trk = paint.song.Tracks[static_cast<std::size_t>(line)];
    const int F = paint.view.F;
    int k = std::max(-kArcLookBehind, -F);
    while (k <= paint.view.LastViewColumn) {
        const int c = F + k;
        if ((viewCell(paint.song.ScoreGrid, c, line).note & kFlagTriplet) != 0) {
            const int second = trk.nextYin(paint.song, static_cast<std::int16_t>(c));
            const int t =
                second < 0 ? -1 : trk.nextYin(paint.song, static_cast<std::int16_t>(second));
            if (t >= 0) {
                paint.canvas.scaledTripletMark(
                    roundPixel((k + t - F) * layout.ColumnWidth / 2.0 +
                               zoomTwips(kTripletMarkRight, layout.Zoom)),
                    row * layout.LineHeight + zoomTwips(kTripletMarkDrop, layout.Zoom),
                    zoomTwips(kTripletMarkTwips, layout.Zoom));
                MyArc(paint.canvas, layout, row, k, t - c);
                k = t - F + 1;
                continue;
            }
        }
        ++k;
    }
}

}  // namespace

void paintDot(Canvas& canvas, int left, int right, int y, int height) {
    const double middle = (left + right) / 2.0;
    const double halfWidth = (right - left) / 2.0;
    const double halfHeight = height / 2.0;
    for (int j = 0; j < height; ++j) {
        const double dy = (j + 0.5 - halfHeight) / halfHeight;
        const double half = halfWidth * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        canvas.line(roundPixel(middle - half), y + j, roundPixel(middle + half), y + j);
    }
}

void paintMelodyRow(const ScorePaint& paint, int row, int line) {
    paintCells(paint, row, line);
    paintTies(paint, row, line);
    paintTriplets(paint, row, line);
    paintGraceNotes(paint, row, line);
    paintNoteMarks(paint, row, line);
}

void MyArc(Canvas& canvas, const ViewLayout& layout, int row, int viewColumn, int span) {
    if (span <= 0) {
        return;
    }
    const int zoom = layout.Zoom;
    const int y0 = layout.TopMargin + roundPixel(row * layout.LineHeight / 15.0) +
                   zoomPixels(kArcFeetDrop, zoom);
    const int height = zoomPixels(kArcHeight, zoom);
    const int w = zoomPixels(kArcHalfColumn * span, zoom);
    const int cx = roundPixel(viewColumn * layout.ColumnWidth / 15.0) +
                   zoomPixels(kArcHalfColumn * (span + 1), zoom);
    // Enlarged, the arc is stroked again one pixel lower for each pixel of weight.
    for (int j = 0; j < strokeWeight(layout); ++j) {
        const int feet = y0 + j;
        int hPrev = height;
        int e = 0;
        // Both halves at once, from the crest outwards.
        for (int i = 0; i < w; ++i) {
            const double fall = static_cast<double>(height * height) /
                                (static_cast<double>(w) * w) * (static_cast<double>(i) * i);
            const int h = roundPixel(std::sqrt(height * height - fall));
            canvas.line(cx + e, feet - hPrev, cx + i, feet - h);
            canvas.line(cx - e, feet - hPrev, cx - i, feet - h);
            e = i;
            hPrev = h;
        }
    }
}

}  // namespace lumora

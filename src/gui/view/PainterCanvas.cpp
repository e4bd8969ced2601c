/*
 * Draws the score's canvas calls onto a QPainter that another owner has opened and transformed.
 * Text goes through the painter's font, straight lines become filled one-pixel rectangles, slanted
 * lines become round-capped strokes between pixel centres, and symbol pictures are scaled from
 * twips into logical pixels. The constructor sets the font once, and setFontSize sets it again
 * only when CanvasFont::setPoints returns true.
 */
#include "gui/view/PainterCanvas.h"

#include <QFontMetrics>
#include <QPen>
#include <QString>
#include <cstdlib>

#include "gui/view/ScoreFont.h"
#include "gui/view/SymbolPictures.h"
#include "view/ViewLayout.h"

namespace lumora {

namespace {

// Divides every value by kTwipsPerPixel. For example, if it were 15, (150, 30, 300, 45) would give
// the box (10, 2, 20, 3).
QRectF twipsBox(int xTwips, int yTwips, int widthTwips, int heightTwips) {
    constexpr double kPerTwip = 1.0 / kTwipsPerPixel;
    return {xTwips * kPerTwip, yTwips * kPerTwip, widthTwips * kPerTwip, heightTwips * kPerTwip};
}

}  // namespace

PainterCanvas::PainterCanvas(QPainter& painter, QRectF page) : painter_(painter), page_(page) {
    painter_.setFont(font_.font);
    painter_.setPen(Qt::black);
}

void PainterCanvas::clear() {
    painter_.fillRect(page_, Qt::white);
}

void PainterCanvas::setFontSize(double points) {
    if (!font_.setPoints(points)) {
        return;
    }
    painter_.setFont(font_.font);
}

void PainterCanvas::text(int x, int y, std::string_view utf8) {
    // y is the top of the text, but drawText takes a baseline, so the font's ascent is added.
    painter_.drawText(QPointF(x, y + font_.ascent),
                      QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void PainterCanvas::line(int x1, int y1, int x2, int y2) {
    // A zero-length line draws nothing.
    if (x1 == x2 && y1 == y2) {
        return;
    }
    if (y1 == y2) {
        // The pixels from x1 towards x2, x2 itself left out.
        const int from = x2 > x1 ? x1 : x2 + 1;
        // For x1 = 5, x2 = 2: from = 3 and width = 3, which fills pixels 3, 4 and 5, so x1 is kept
        // and x2 is dropped either way round.
        painter_.fillRect(QRectF(from, y1, std::abs(x2 - x1), 1), Qt::black);
    } else if (x1 == x2) {
        const int from = y2 > y1 ? y1 : y2 + 1;
        painter_.fillRect(QRectF(x1, from, 1, std::abs(y2 - y1)), Qt::black);
    } else {
        // The pen stays black after this, so text drawn later keeps its colour.
        painter_.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap));
        painter_.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
    }
}

void PainterCanvas::picture(SymbolPicture picture, int xTwips, int yTwips, int widthTwips,
                            int heightTwips) {
    // An empty or negative box draws nothing.
    if (widthTwips <= 0 || heightTwips <= 0) {
        return;
    }
    painter_.drawImage(twipsBox(xTwips, yTwips, widthTwips, heightTwips), symbolPicture(picture));
}

void PainterCanvas::tripletMark(int xTwips, int yTwips) {
    const QImage& mark = tripletMarkPicture();
    // The mark is drawn at its own size, with only its top-left corner placed.
    painter_.drawImage(QPointF(twipsBox(xTwips, yTwips, 0, 0).topLeft()), mark);
}

void PainterCanvas::invertBox(int xTwips, int yTwips, int widthTwips, int heightTwips) {
    const QPainter::CompositionMode mode = painter_.compositionMode();
    // XOR with white flips every pixel in the box. The old mode is restored so that later fills
    // and text draw normally.
    painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_.fillRect(twipsBox(xTwips, yTwips, widthTwips, heightTwips), Qt::white);
    painter_.setCompositionMode(mode);
}

}  // namespace lumora

/*
 * Draws engraved sheets through a QPainter and measures their text with the same Qt fonts.
 * sheetFont turns each sheet face into a font. QtSheetMetrics measures text at a hundredfold size
 * and caches both the metrics per face and size and every width it has measured.
 * SheetPainterCanvas multiplies sheet coordinates by one factor to get device dots, and keeps one
 * font per face and pixel size. Both classes take their fonts from sheetFont, so the text that is
 * measured and the text that is drawn use the same faces.
 */
#include "gui/view/SheetPainterCanvas.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <cmath>

#include "gui/view/ScoreFont.h"

namespace lumora {

namespace {

// Text is measured at a hundred times its size, so that the measures are exact to a
// hundredth of a point whatever the font engine rounds.
constexpr double kMeasureScale = 100.0;

// A string_view need not end in a null, so the byte count is passed along with the data.
QString qText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

// Every face ends with the same pixel-size rounding, hinting and kerning settings, so a face
// measured at one size and drawn at another keeps its proportions.
QFont sheetFont(SheetFace face, double pixelSize) {
    QFont font;
    switch (face) {
        case SheetFace::Digit:
            font = QFont(QStringLiteral("DejaVu Sans"));
            font.setWeight(QFont::Bold);
            break;
        case SheetFace::Symbol:
            font = QFont(QStringLiteral("DejaVu Sans"));
            break;
        case SheetFace::Italic:
            font = QFont(QStringLiteral("DejaVu Serif"));
            font.setItalic(true);
            font.setWeight(QFont::Bold);
            break;
        case SheetFace::Words:
            font = QFont(QString::fromLatin1(kScoreFontFamily));
            break;
    }
    // The pixel size is whole and at least 1. At 100× measuring scale, 10.5 points asks for 1050
    // pixels, so the rounding costs at most half a hundredth of a point.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    // Without hinting, glyphs are not fitted to the pixel grid, so widths measured large scale
    // down to the drawn size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// The tight box of the digits has a negative top, the distance above the baseline. A top of -73 at
// 100 pixels gives 0.73 of the point size. An empty box keeps the default.
QtSheetMetrics::QtSheetMetrics() {
    const QFontMetricsF metrics(sheetFont(SheetFace::Digit, kMeasureScale));
    const QRectF box = metrics.tightBoundingRect(QStringLiteral("0123456789"));
    if (box.height() > 0) {
        digitHeight_ = -box.top() / kMeasureScale;
    }
}

// Only the first call for a face and size builds the metrics. std::map never moves its nodes, so
// the returned reference stays valid after later insertions.
const QFontMetricsF& QtSheetMetrics::metricsOf(const SheetFont& font) const {
    const auto key = std::make_pair(font.face, font.points);
    auto found = metrics_.find(key);
    if (found == metrics_.end()) {
        found =
            metrics_.emplace(key, QFontMetricsF(sheetFont(font.face, font.points * kMeasureScale)))
                .first;
    }
    return found->second;
}

// The key holds a copy of the text, because the string_view may not outlive the call.
double QtSheetMetrics::width(std::string_view utf8, const SheetFont& font) const {
    auto key = std::make_tuple(font.face, font.points, std::string(utf8));
    const auto found = widths_.find(key);
    if (found != widths_.end()) {
        return found->second;
    }
    // Measured at 100× pixels and divided back, the result is in points. For example, 12-point
    // text measured with a 1200-pixel font that advances 3000 pixels is 30 points wide.
    const double width = metricsOf(font).horizontalAdvance(qText(utf8)) / kMeasureScale;
    widths_.emplace(std::move(key), width);
    return width;
}

SheetPainterCanvas::SheetPainterCanvas(QPainter& painter, double dotsPerPoint)
    : painter_(painter), scale_(dotsPerPoint) {
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter_.setPen(Qt::black);
    painter_.setBrush(Qt::black);
}

void SheetPainterCanvas::text(double x, double baseline, std::string_view utf8,
                              const SheetFont& font) {
    const double pixels = font.points * scale_;
    // The face goes in the high 32 bits and the pixel size in sixteenths in the low bits. 10
    // points at 4 dots per point is 40 pixels, key low part 640. Keys that differ can still give
    // the same font, because sheetFont rounds to whole pixels.
    const quint64 key =
        (static_cast<quint64>(font.face) << 32) | static_cast<quint64>(std::lround(pixels * 16.0));
    auto found = fonts_.constFind(key);
    if (found == fonts_.constEnd()) {
        found = fonts_.insert(key, sheetFont(font.face, pixels));
    }
    painter_.setFont(*found);
    // fillDot leaves the pen off, so the pen is set back before text is drawn.
    painter_.setPen(Qt::black);
    painter_.drawText(device(x, baseline), qText(utf8));
}

void SheetPainterCanvas::fillRect(double x, double y, double width, double height) {
    // Empty or negative rectangles draw nothing.
    if (width <= 0 || height <= 0) {
        return;
    }
    painter_.fillRect(QRectF(device(x, y), QSizeF(width * scale_, height * scale_)), Qt::black);
}

void SheetPainterCanvas::fillDot(double centreX, double centreY, double radius) {
    // With no pen, the dot is exactly the radius and gains no outline width.
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(Qt::black);
    painter_.drawEllipse(device(centreX, centreY), radius * scale_, radius * scale_);
}

void SheetPainterCanvas::fillPath(const SheetPath& path) {
    QPainterPath outline(device(path.start.x, path.start.y));
    for (const SheetPath::Cubic& piece : path.pieces) {
        outline.cubicTo(device(piece.c1.x, piece.c1.y), device(piece.c2.x, piece.c2.y),
                        device(piece.to.x, piece.to.y));
    }
    // Filled shapes are closed back to their start. strokePath leaves its line open.
    outline.closeSubpath();
    painter_.fillPath(outline, Qt::black);
}

void SheetPainterCanvas::strokePath(const SheetPath& path, double width) {
    QPainterPath line(device(path.start.x, path.start.y));
    for (const SheetPath::Cubic& piece : path.pieces) {
        line.cubicTo(device(piece.c1.x, piece.c1.y), device(piece.c2.x, piece.c2.y),
                     device(piece.to.x, piece.to.y));
    }
    // The stroke width is in points and scales like the coordinates. Round caps and joins give
    // ties and slurs soft ends.
    painter_.strokePath(
        line, QPen(Qt::black, width * scale_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

}  // namespace lumora

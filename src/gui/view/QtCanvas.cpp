/*
 * Implements the canvas on an off-screen RGB32 QImage that starts white and takes black ink. One
 * QPainter opens lazily in painter() and stays active from one drawing call to the next; resize()
 * and image() end it, so whoever reads the picture sees every stroke, and the next drawing call
 * opens it again with a black pen and the score font. Positions given in twips go through
 * toPixels, while straight and slanted lines are filled in by hand as runs of rectangles.
 * Stretched symbol pictures, the enlarged triplet mark and the italic faces with their laid-out
 * texts are kept between paints and are looked up by size and device pixel ratio.
 */
#include "gui/view/QtCanvas.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QStaticText>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "gui/view/ScoreFont.h"
#include "gui/view/SymbolPictures.h"
#include "view/ViewLayout.h"

namespace lumora {

namespace {

// Twips to pixels, halves to the even neighbour.
int toPixels(int twips) {
    // std::nearbyint in the default rounding mode rounds to the nearest integer, and halves go to
    // the even neighbour; at 15 twips per pixel, 52 twips are 3.47 and become 3 pixels.
    return static_cast<int>(std::nearbyint(static_cast<double>(twips) / kTwipsPerPixel));
}

// Rounds a / b (b > 0) to the nearest integer, halves upwards, for either sign of a.
int roundedQuotient(int a, int b) {
    // floor((2a + b) / 2b) equals floor(a/b + 1/2). C++ division truncates towards zero, so for a
    // negative numerator the magnitude is rounded up to turn that truncation into a floor.
    // Example: a = -3, b = 2 gives twice = -4 and divisor = 4, so the result is -((4 + 3) / 4) =
    // -1, which is -1.5 rounded upwards; a = 3 gives 8 / 4 = 2.
    const int twice = 2 * a + b;
    const int divisor = 2 * b;
    return twice >= 0 ? twice / divisor : -((-twice + divisor - 1) / divisor);
}

}  // namespace

QtCanvas::QtCanvas(QSize size, qreal devicePixelRatio) {
    // Going through resize gives the constructor the same white picture that a later resize makes.
    resize(size, devicePixelRatio);
}

QtCanvas::~QtCanvas() = default;

void QtCanvas::resize(QSize size, qreal devicePixelRatio) {
    // An active painter is bound to the old picture, so it is ended before image_ is replaced; the
    // next painter() call begins on the new one.
    if (painter_.isActive()) {
        painter_.end();
    }
    size_ = size;
    // The buffer holds device pixels, for example 800x600 at ratio 2 becomes 1600x1200. Setting
    // the ratio lets the painter keep working in logical pixels.
    image_ = QImage(size * devicePixelRatio, QImage::Format_RGB32);
    image_.setDevicePixelRatio(devicePixelRatio);
    image_.fill(Qt::white);
}

QImage& QtCanvas::image() {
    // Ending the painter flushes what it has drawn. Because of that, its state is reset the next
    // time painter() begins it.
    if (painter_.isActive()) {
        painter_.end();
    }
    return image_;
}

QPainter& QtCanvas::painter() {
    // begin() resets the pen and the font, so both are set again each time the painter opens.
    if (!painter_.isActive()) {
        painter_.begin(&image_);
        painter_.setPen(Qt::black);
        painter_.setFont(font_.font);
    }
    return painter_;
}

void QtCanvas::clear() {
    // While the painter is open, the white goes through it; when it is closed, the buffer is
    // filled directly and no painter is opened.
    if (painter_.isActive()) {
        painter_.fillRect(QRect(QPoint(0, 0), size_), Qt::white);
    } else {
        image_.fill(Qt::white);
    }
}

void QtCanvas::setFontSize(double points) {
    if (!font_.setPoints(points)) {
        return;
    }
    // A closed painter takes font_.font when painter() next begins it, so only an open one needs
    // the new font here.
    if (painter_.isActive()) {
        painter_.setFont(font_.font);
    }
}

void QtCanvas::text(int x, int y, std::string_view utf8) {
    // y is the top of the text, and drawText takes a baseline, hence the ascent is added.
    painter().drawText(QPoint(x, y + font_.ascent),
                       QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

double QtCanvas::textWidth(std::string_view utf8) const {
    // The width is measured from the font alone, so it works in a const call and without opening
    // the painter.
    return QFontMetricsF(font_.font)
        .horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// Steps along the longer axis and leaves the end point out; the pixels of each step that share
// a row (or a column) are filled as one run, so straight lines are single rectangles.
void QtCanvas::line(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    // Example: (0,0) to (4,2) gives steps = 4. With dy = 2 the minor coordinates for i = 1..3 are
    // 1, 1 and 2, so the runs are (0,0), then (1..2,1), and the forced last run (3,2); the end
    // point (4,2) is left out.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0) {
        return;
    }
    QPainter& p = painter();
    // On a high-density screen a slanted line (a piece of an arc) is stroked from pixel
    // centre to pixel centre at the device's resolution, so that the arc comes out smooth
    // instead of in steps of whole pixels.
    if (dx != 0 && dy != 0 && image_.devicePixelRatio() > 1.0) {
        // save and restore keep the antialiasing hint and the thin pen from reaching the pixel
        // runs drawn later.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
        p.restore();
        return;
    }
    // On a tie, as for a 45° line, x is the major axis.
    const bool alongX = std::abs(dx) >= std::abs(dy);
    int runStart = 0;
    int runMinor = alongX ? y1 : x1;
    for (int i = 1; i <= steps; ++i) {
        const int minor = i == steps ? runMinor + 1  // forces the last run out
                                     : (alongX ? y1 + roundedQuotient(i * dy, steps)
                                               : x1 + roundedQuotient(i * dx, steps));
        if (minor == runMinor) {
            continue;
        }
        // Pixels runStart..i-1 along the major axis, at runMinor.
        const int length = i - runStart;
        if (alongX) {
            // For a negative dx the run covers x1 - runStart down to x1 - (i - 1), so the
            // rectangle starts at the far end; for example x1 = 10, runStart = 0 and i = 3 fill x
            // = 8..10.
            const int from = dx > 0 ? x1 + runStart : x1 - (i - 1);
            p.fillRect(from, runMinor, length, 1, Qt::black);
        } else {
            const int from = dy > 0 ? y1 + runStart : y1 - (i - 1);
            p.fillRect(runMinor, from, 1, length, Qt::black);
        }
        runStart = i;
        runMinor = minor;
    }
}

const QImage& QtCanvas::stretched(SymbolPicture picture, QSize size) {
    const qreal ratio = image_.devicePixelRatio();
    for (const StretchedPicture& entry : stretched_) {
        // Matching on the ratio as well means a resize to another density scales the picture again
        // instead of reusing one made for the old ratio.
        if (entry.picture == picture && entry.size == size && entry.ratio == ratio) {
            return entry.image;
        }
    }
    QImage image = symbolPicture(picture).scaled(size * ratio, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
    // Example: a 20x30 cell at ratio 2 is scaled to 40x60 device pixels and drawn over 20x30
    // logical ones.
    image.setDevicePixelRatio(ratio);
    stretched_.push_back({picture, size, ratio, std::move(image)});
    return stretched_.back().image;
}

const QImage& QtCanvas::enlargedTripletMark(int side) {
    const qreal ratio = image_.devicePixelRatio();
    const QSize size = QSize(side, side) * ratio;
    // Only one enlargement is kept, so another side or ratio replaces it. FastTransformation
    // repeats whole pixels rather than blending them.
    if (tripletMark_.size() != size || tripletMark_.devicePixelRatio() != ratio) {
        tripletMark_ =
            tripletMarkPicture().scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        tripletMark_.setDevicePixelRatio(ratio);
    }
    return tripletMark_;
}

void QtCanvas::picture(SymbolPicture picture, int xTwips, int yTwips, int widthTwips,
                       int heightTwips) {
    const QSize size(toPixels(widthTwips), toPixels(heightTwips));
    // A width or height of less than half a pixel rounds to 0, and such a picture is skipped
    // rather than scaled to nothing.
    if (size.isEmpty()) {
        return;
    }
    painter().drawImage(QPoint(toPixels(xTwips), toPixels(yTwips)), stretched(picture, size));
}

void QtCanvas::tripletMark(int xTwips, int yTwips) {
    painter().drawImage(QPoint(toPixels(xTwips), toPixels(yTwips)), tripletMarkPicture());
}

void QtCanvas::scaledTripletMark(int xTwips, int yTwips, int sideTwips) {
    const int side = toPixels(sideTwips);
    // Only at its own size on a 1:1 image is the mark drawn unscaled; at a higher ratio even that
    // size is enlarged to device pixels.
    if (side == kTripletMarkSize && image_.devicePixelRatio() == 1.0) {
        tripletMark(xTwips, yTwips);
        return;
    }
    if (side <= 0) {
        return;
    }
    painter().drawImage(QPoint(toPixels(xTwips), toPixels(yTwips)), enlargedTripletMark(side));
}

void QtCanvas::invertBox(int xTwips, int yTwips, int widthTwips, int heightTwips) {
    QPainter& p = painter();
    // XOR with white flips the colour bits of each pixel, so white and black swap and a second
    // call over the same box restores it. The normal mode is set back afterwards because the
    // painter stays open.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(toPixels(xTwips), toPixels(yTwips), toPixels(widthTwips), toPixels(heightTwips),
               Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtCanvas::italicText(int x, int y, std::string_view utf8, TextAnchor anchor) {
    drawItalic(x, y, utf8, anchor, false);
}

void QtCanvas::boldItalicText(int x, int y, std::string_view utf8, TextAnchor anchor) {
    drawItalic(x, y, utf8, anchor, true);
}

// The faces and the laid-out texts are kept from one paint to the next: the marks use a
// handful of short texts (the dynamics, "tr") over and over.
const QtCanvas::KeptText& QtCanvas::italicLaidOut(std::string_view utf8, bool bold) const {
    // QFont::pixelSize is -1 for a font sized in points; the max keeps the face at 1 pixel or
    // more.
    const int pixels = std::max(1, font_.font.pixelSize());
    ItalicFace& face = italics_[bold ? 1 : 0];
    // A new pixel size also drops the kept texts, since they were laid out at the old size.
    if (face.pixels != pixels) {
        face.font = QFont(QStringLiteral("DejaVu Serif"));
        face.font.setItalic(true);
        face.font.setBold(bold);
        face.font.setPixelSize(pixels);
        face.metrics.emplace(face.font);
        face.pixels = pixels;
        face.texts.clear();
    }
    const auto kept = std::find_if(face.texts.begin(), face.texts.end(),
                                   [&](const KeptText& t) { return t.utf8 == utf8; });
    if (kept != face.texts.end()) {
        return *kept;
    }
    // Once 32 texts are kept, all of them are dropped at once rather than one at a time.
    if (face.texts.size() >= kKeptTexts) {
        face.texts.clear();
    }
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), face.font);
    face.texts.push_back(
        {std::string(utf8), std::move(laidOut), face.metrics->horizontalAdvance(text)});
    return face.texts.back();
}

double QtCanvas::italicWidth(std::string_view utf8, bool bold) const {
    return italicLaidOut(utf8, bold).advance;
}

void QtCanvas::drawItalic(int x, int y, std::string_view utf8, TextAnchor anchor, bool bold) {
    const KeptText& kept = italicLaidOut(utf8, bold);
    const ItalicFace& face = italics_[bold ? 1 : 0];
    // With TextAnchor::Right, x is the right edge: x = 500 and an advance of 40 put the left edge
    // at 460.
    const int left = anchor == TextAnchor::Right ? x - kept.advance : x;
    QPainter& p = painter();
    p.setFont(face.font);
    if (bold) {
        // A static text is placed by its top-left corner, its baseline an ascent below.
        p.drawStaticText(QPoint(left, y), kept.text);
    } else {
        p.drawText(QPoint(left, y + face.metrics->ascent()), kept.text.text());
    }
    // The score font goes back onto the painter because it stays open and text() draws with
    // whatever font it has.
    p.setFont(font_.font);
}

void QtCanvas::strokePath(const BezierPath& path, double width) {
    QPainterPath shape(QPointF(path.start.x, path.start.y));
    for (const BezierPath::Cubic& piece : path.pieces) {
        shape.cubicTo(QPointF(piece.c1.x, piece.c1.y), QPointF(piece.c2.x, piece.c2.y),
                      QPointF(piece.to.x, piece.to.y));
    }
    QPainter& p = painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Round caps and joins with no brush stroke the curve without filling a closed path; restore
    // turns antialiasing off again for the pixel lines.
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}

}  // namespace lumora

/*
 * Draws the toolbar and score pictures in code, once, into fixed lists of transparent ARGB images
 * with black ink. drawLists fills every list: digits for the numbered note pictures, vector
 * symbols for the rest, dotted and underlined notes, and a small pixel "3". pictureLists keeps
 * that result in a function-local static built on first use. The public accessors index it by
 * 1-based numbers, so a number outside a list's range throws std::out_of_range from
 * std::array::at.
 */
#include "gui/view/SymbolPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <array>
#include <functional>

#include "gui/view/ScoreFont.h"

namespace lumora {

namespace {

constexpr int kSize = kSymbolPictureSize;

// Array sizes follow the header's counts, and drawLists fills every slot.
struct PictureLists {
    std::array<QImage, kSymbolPictureCount> symbols;
    std::array<QImage, kOctaveDotPictureCount> octaveDots;
    std::array<QImage, kUnderlinePictureCount> underlines;
    QImage tripletMark;
};

// Each picture starts fully transparent, with antialiasing and black pen and brush, before the
// draw callback runs.
QImage drawPicture(int width, int height, const std::function<void(QPainter&)>& draw) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    draw(painter);
    return image;
}

QImage drawPicture(const std::function<void(QPainter&)>& draw) {
    return drawPicture(kSize, kSize, draw);
}

void centredText(QPainter& painter, const QRect& box, int pixelSize, const QString& text,
                 bool bold = false) {
    QFont font(QString::fromLatin1(kScoreFontFamily));
    font.setPixelSize(pixelSize);
    // The score face is light; the toolbar's digits read better heavier.
    font.setBold(bold);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text);
}

// Flat caps end each stroke exactly at its endpoints, so a 3-pixel stroke from y 4 to y 29 covers
// exactly that span.
void strokeLine(QPainter& painter, qreal width, QPointF from, QPointF to) {
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
}

// Pictures 10..22 of ImageList1, those that are not digits. The ones the score shows are
// stretched to a 12 × 26 pixel cell, so their vertical strokes are at least 3 pixels wide.
QImage drawSymbol(SymbolPicture picture) {
    switch (picture) {
        case SymbolPicture::Sharp:
            return drawPicture([](QPainter& p) {
                // The two verticals of the sharp are offset by 2 pixels and its crossbars rise 4
                // pixels to the right.
                strokeLine(p, 3, {12, 4}, {12, 29});
                strokeLine(p, 3, {20, 2}, {20, 27});
                strokeLine(p, 4, {6, 13}, {26, 9});
                strokeLine(p, 4, {6, 23}, {26, 19});
            });
        case SymbolPicture::Flat:
            return drawPicture([](QPainter& p) {
                strokeLine(p, 3, {10, 2}, {10, 30});
                // The bowl is a stroked outline with no brush, so its inside stays transparent.
                QPainterPath bowl({10, 19});
                bowl.cubicTo(16, 12, 27, 14, 22, 22);
                bowl.cubicTo(19, 26, 14, 28, 10, 30);
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(Qt::black, 3));
                p.drawPath(bowl);
            });
        case SymbolPicture::Natural:
            return drawPicture([](QPainter& p) {
                strokeLine(p, 3, {11, 2}, {11, 24});
                strokeLine(p, 3, {21, 8}, {21, 30});
                strokeLine(p, 4, {11, 13}, {21, 10});
                strokeLine(p, 4, {11, 23}, {21, 20});
            });
        case SymbolPicture::BarLine:
            // The bar line fills the whole cell height, 32 pixels, 3 pixels wide.
            return drawPicture([](QPainter& p) { p.fillRect(13, 0, 3, kSize, Qt::black); });
        case SymbolPicture::Dot:
            return drawPicture([](QPainter& p) { p.fillRect(13, 10, 6, 7, Qt::black); });
        case SymbolPicture::Dash:
            return drawPicture([](QPainter& p) { p.fillRect(6, 15, 20, 2, Qt::black); });
        case SymbolPicture::InstrumentMark:
            return drawPicture([](QPainter& p) {
                centredText(p, {0, 0, kSize, 16}, 15, QStringLiteral("乐"));
                centredText(p, {0, 16, kSize, 16}, 15, QStringLiteral("器"));
            });
        case SymbolPicture::TempoMark:
            return drawPicture([](QPainter& p) {
                centredText(p, {0, 0, kSize, 16}, 15, QStringLiteral("速"));
                centredText(p, {0, 16, kSize, 16}, 15, QStringLiteral("度"));
            });
        case SymbolPicture::VolumeMark:
            return drawPicture([](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.drawPolygon(QPolygon({QPoint(2, 27), QPoint(30, 5), QPoint(30, 27)}));
            });
        case SymbolPicture::OctaveMark:
            return drawPicture([](QPainter& p) {
                centredText(p, {0, 0, kSize, 16}, 16, QStringLiteral("8"));
                centredText(p, {0, 16, kSize, 16}, 15, QStringLiteral("度"));
            });
        case SymbolPicture::Triplet:
            return drawPicture([](QPainter& p) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(Qt::black, 2));
                // Qt arc angles are in sixteenths of a degree: from 0 through 180 × 16 draws the
                // upper half of the ellipse.
                p.drawArc(QRectF(4, 3, 24, 14), 0, 180 * 16);
                centredText(p, {0, 11, kSize, 21}, 19, QStringLiteral("3"));
            });
        case SymbolPicture::Tie:
            return drawPicture([](QPainter& p) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(Qt::black, 3));
                p.drawArc(QRectF(3, 9, 26, 18), 0, 180 * 16);
            });
        case SymbolPicture::Eraser:
            return drawPicture([](QPainter& p) {
                // The eraser is drawn around the cell centre, 16,16, and turned 40 degrees. Its
                // filled left part is 9 of its 24 pixels.
                p.translate(16, 16);
                p.rotate(-40);
                p.setPen(QPen(Qt::black, 2));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(-12, -6, 24, 12));
                p.setBrush(Qt::black);
                p.drawRect(QRectF(-12, -6, 9, 12));
            });
        // Any picture without a case of its own, including values the switch does not list, gets
        // the arrow.
        default:
            break;
    }
    // The arrow of the "no tool" button.
    return drawPicture([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(9, 3), QPoint(9, 26), QPoint(14, 21), QPoint(18, 30),
                                QPoint(22, 28), QPoint(18, 19), QPoint(25, 19)}));
    });
}

QImage drawDigit(char digit) {
    return drawPicture([digit](QPainter& p) {
        // One digit fills the whole 32-pixel cell at 26 pixels.
        centredText(p, {0, 0, kSize, kSize}, 26, QString(QChar(digit)));
    });
}

// Octave dots: a note with 0..3 dots, below it (below = true) or above it.
QImage drawOctaveDots(int dots, bool below) {
    return drawPicture([dots, below](QPainter& p) {
        // With no dots the note is a larger, centred digit, not a digit with space kept for dots.
        if (dots == 0) {
            centredText(p, {0, 0, kSize, kSize}, 22, QStringLiteral("1"));
            return;
        }
        // Below: the digit takes rows 0..19 and the dots start at row 20. Above: the digit takes
        // rows 12..31 and the dots go upward from row 9. Three dots below sit at rows 20, 24 and
        // 28; above, at 9, 5 and 1.
        centredText(p, below ? QRect(0, 0, kSize, 20) : QRect(0, 12, kSize, 20), 20,
                    QStringLiteral("1"));
        for (int i = 0; i < dots; ++i) {
            p.fillRect(15, below ? 20 + 4 * i : 9 - 4 * i, 3, 3, Qt::black);
        }
    });
}

// Time: a note with 0..3 underlines.
QImage drawUnderlines(int underlines) {
    return drawPicture([underlines](QPainter& p) {
        centredText(p, {0, 0, kSize, 20}, 20, QStringLiteral("1"));
        for (int i = 0; i < underlines; ++i) {
            // Underlines 2 pixels thick, 4 pixels apart from row 21. The third is at row 29 and
            // ends on row 30 of the 32-pixel cell.
            p.fillRect(6, 21 + 4 * i, 20, 2, Qt::black);
        }
    });
}

// A "3" at its natural size, one pixel per cell of the pattern.
QImage drawTripletMark() {
    static constexpr std::array<const char*, kTripletMarkSize> kRows = {
        ".###.", "....#", "..##.", "....#", ".###.",
    };
    QImage image(kTripletMarkSize, kTripletMarkSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only cells marked '#' are set, to opaque black; all others stay transparent.
    for (int y = 0; y < kTripletMarkSize; ++y) {
        for (int x = 0; x < kTripletMarkSize; ++x) {
            if (kRows[static_cast<std::size_t>(y)][x] == '#') {
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
            }
        }
    }
    return image;
}

PictureLists drawLists() {
    PictureLists lists;
    for (int number = 1; number <= kSymbolPictureCount; ++number) {
        const auto picture = static_cast<SymbolPicture>(number);
        // Numbers from Rest to Digit7 become digits counted from Rest: Rest itself draws '0' and
        // Rest + 3 draws '3'. Slot number - 1 keeps the lists 1-based for callers.
        lists.symbols[static_cast<std::size_t>(number - 1)] =
            number >= static_cast<int>(SymbolPicture::Rest) &&
                    number <= static_cast<int>(SymbolPicture::Digit7)
                ? drawDigit(static_cast<char>('0' + number - static_cast<int>(SymbolPicture::Rest)))
                : drawSymbol(picture);
    }
    // Slots 0..3 hold 0..3 dots below. Slots 4..6 hold 1..3 dots above, at dots + 3, so 3 dots
    // above lands in slot 6. There is no second no-dot picture.
    for (int dots = 0; dots <= 3; ++dots) {
        lists.octaveDots[static_cast<std::size_t>(dots)] = drawOctaveDots(dots, true);
        if (dots > 0) {
            lists.octaveDots[static_cast<std::size_t>(dots + 3)] = drawOctaveDots(dots, false);
        }
    }
    for (int underlines = 0; underlines < kUnderlinePictureCount; ++underlines) {
        lists.underlines[static_cast<std::size_t>(underlines)] = drawUnderlines(underlines);
    }
    lists.tripletMark = drawTripletMark();
    return lists;
}

// The lists are drawn on the first call only, under C++'s thread-safe static initialisation, and
// never change afterwards.
const PictureLists& pictureLists() {
    static const PictureLists lists = drawLists();
    return lists;
}

}  // namespace

const QImage& symbolPicture(int number) {
    // Number 1 is slot 0; numbers 0 and above the count throw std::out_of_range.
    return pictureLists().symbols.at(static_cast<std::size_t>(number - 1));
}

const QImage& symbolPicture(SymbolPicture picture) {
    return symbolPicture(static_cast<int>(picture));
}

const QImage& octaveDotPicture(int number) {
    return pictureLists().octaveDots.at(static_cast<std::size_t>(number - 1));
}

const QImage& underlinePicture(int number) {
    return pictureLists().underlines.at(static_cast<std::size_t>(number - 1));
}

const QImage& tripletMarkPicture() {
    return pictureLists().tripletMark;
}

}  // namespace lumora

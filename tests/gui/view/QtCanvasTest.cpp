// QtCanvas on its QImage, pixel by pixel, and the layout values measured from the score font.
#include <QFontInfo>
#include <QFontMetrics>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QtTest>
#include <algorithm>
#include <cstdlib>

#include "gui/view/QtCanvas.h"
#include "gui/view/ScoreFont.h"
#include "gui/view/SymbolPictures.h"

using namespace lumora;

namespace {

// Pixels darker than `below` (by default those at least half black), row by row.
QList<QPoint> inkPixels(const QImage& image, int below = 128) {
    // Points are listed row by row, left to right, which is the order the expected lists below are
    // written in or sorted into.
    QList<QPoint> ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < below) {
                ink.append({x, y});
            }
        }
    }
    return ink;
}

// Everything not white, the faint edges of text included.
QRect inkBounds(const QImage& image) {
    // The rect starts null, so an image with no ink gives an empty rect, which the tests check
    // with isEmpty.
    QRect bounds;
    for (const QPoint& p : inkPixels(image, 255)) {
        bounds |= QRect(p, QSize(1, 1));
    }
    return bounds;
}

}  // namespace

// Each slot builds its own QtCanvas, white when created. line and text take pixel positions, while
// invertBox, picture and the triplet marks take twips, written here as 15 to a pixel.
class QtCanvasTest : public QObject {
    Q_OBJECT

  private slots:
    // The first point is drawn and the last is left out, whatever the direction. For example,
    // (5,3)-(7,3) inks 5 and 6, (7,3)-(5,3) inks 7 and 6, and a line of no length inks nothing.
    void linesLeaveTheEndPointOut_data() {
        QTest::addColumn<QLine>("line");
        QTest::addColumn<QList<QPoint>>("pixels");
        QTest::newRow("rightwards") << QLine(5, 3, 7, 3) << QList<QPoint>{{5, 3}, {6, 3}};
        QTest::newRow("leftwards") << QLine(7, 3, 5, 3) << QList<QPoint>{{6, 3}, {7, 3}};
        QTest::newRow("downwards") << QLine(4, 5, 4, 7) << QList<QPoint>{{4, 5}, {4, 6}};
        QTest::newRow("upwards") << QLine(4, 7, 4, 5) << QList<QPoint>{{4, 6}, {4, 7}};
        QTest::newRow("one step") << QLine(8, 8, 9, 8) << QList<QPoint>{{8, 8}};
        QTest::newRow("no length") << QLine(4, 4, 4, 4) << QList<QPoint>{};
        // The shallow line (0,0)-(3,1) steps down after two pixels, giving (0,0), (1,0) and (2,1).
        QTest::newRow("shallow") << QLine(0, 0, 3, 1) << QList<QPoint>{{0, 0}, {1, 0}, {2, 1}};
        QTest::newRow("steep, leftwards")
            << QLine(1, 0, 0, 3) << QList<QPoint>{{1, 0}, {1, 1}, {0, 2}};
        QTest::newRow("diagonal") << QLine(3, 3, 0, 0) << QList<QPoint>{{1, 1}, {2, 2}, {3, 3}};
        // The line is clipped, so only the part from x 0 up to the excluded end at 2 shows.
        QTest::newRow("off the picture") << QLine(-5, 2, 2, 2) << QList<QPoint>{{0, 2}, {1, 2}};
    }
    void linesLeaveTheEndPointOut() {
        QFETCH(QLine, line);
        QFETCH(QList<QPoint>, pixels);
        QtCanvas canvas(QSize(12, 12));
        canvas.line(line.x1(), line.y1(), line.x2(), line.y2());
        // The expected lists are in row-major order, so the diagonal drawn from (3,3) reads (1,1),
        // (2,2), (3,3).
        QCOMPARE(inkPixels(canvas.image()), pixels);
    }

    void textHangsFromItsTopLeftCorner() {
        QtCanvas canvas(QSize(60, 80));
        // Metrics of the score font at full size bound where the digit may fall.
        const QFontMetrics metrics(scoreFont(kScoreFontPoints));
        canvas.text(10, 20, "2");
        const QRect digit = inkBounds(canvas.image());
        QVERIFY(!digit.isEmpty());
        // The top must be at 20 or within half the ascent below it, so y names the top of the text
        // rather than its baseline; with a baseline at 20, the ink would sit above 20.
        QVERIFY2(digit.top() >= 20 && digit.top() < 20 + metrics.ascent() / 2,
                 qPrintable(QString::number(digit.top())));
        QVERIFY(digit.bottom() < 20 + metrics.height());
        QVERIFY(digit.left() >= 10 && digit.right() < 10 + metrics.horizontalAdvance('2'));

        // Half the size: about half as tall, still hanging from the point.
        canvas.clear();
        // At half size the ink still starts at or below 20 but higher than before, and its height
        // halves to within 2 pixels.
        canvas.setFontSize(kScoreFontPoints / 2);
        QCOMPARE(canvas.fontSize(), kScoreFontPoints / 2);
        canvas.text(10, 20, "2");
        const QRect small = inkBounds(canvas.image());
        QVERIFY(small.top() >= 20 && small.top() < digit.top());
        QVERIFY2(
            std::abs(2 * small.height() - digit.height()) <= 2,
            qPrintable(QStringLiteral("%1 against %2").arg(small.height()).arg(digit.height())));
    }

    // The score view fits flowed words into their room by this width: the ink of a text stays
    // within it at the lyrics' size, at the smallest a word shrinks to, and enlarged.
    void textWidthReachesToTheInksRightEnd_data() {
        // Three sizes are used: the lyrics' half size, 0.7 of that, and full size. Each size gets
        // five texts: Latin, hyphenated, with an ellipsis, and Chinese.
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("text");
        for (const double points :
             {kScoreFontPoints / 2, kScoreFontPoints / 2 * 0.7, kScoreFontPoints}) {
            for (const char* text : {"Hallelujah", "praise", "Hal-", "pra…", "好一朵"}) {
                QTest::addRow("%s at %.2f", text, points) << points << QString::fromUtf8(text);
            }
        }
    }
    void textWidthReachesToTheInksRightEnd() {
        QFETCH(double, points);
        QFETCH(QString, text);
        QtCanvas canvas(QSize(400, 60));
        canvas.setFontSize(points);
        const QByteArray utf8 = text.toUtf8();
        canvas.text(4, 4, utf8.toStdString());
        const double width = canvas.textWidth(utf8.toStdString());
        const QRect ink = inkBounds(canvas.image());
        QVERIFY(!ink.isEmpty());
        // The ink must end within a pixel after 4 + width and beyond three quarters of the width:
        // at width 100, that is x 80 to 104.
        QVERIFY2(ink.right() < 4 + width + 1.0 && ink.right() > 4 + width * 0.75,
                 qPrintable(QStringLiteral("ink to %1, width %2").arg(ink.right()).arg(width)));
        // Half the size, about half the width.
        canvas.setFontSize(points / 2);
        // Halving the size halves the width to within 20 percent.
        QVERIFY(std::abs(2 * canvas.textWidth(utf8.toStdString()) - width) <= width * 0.2);
    }

    void textLeavesItsBackgroundAlone() {
        QtCanvas canvas(QSize(40, 40));
        // The whole 40 × 40 white canvas is inverted to black.
        canvas.invertBox(0, 0, 40 * kTwipsPerPixel, 40 * kTwipsPerPixel);
        canvas.text(5, 5, "乐");
        // Ink on black: the box stays black around the glyph and under it.
        QCOMPARE(inkPixels(canvas.image()).size(), 40 * 40);
    }

    void invertBoxTwiceRestores() {
        QtCanvas canvas(QSize(40, 40));
        // Text and a line give the box mixed pixels to invert.
        canvas.text(0, 0, "12");
        canvas.line(0, 30, 40, 30);
        const QImage before = canvas.image().copy();
        // Pixels 2..11 across, 3..22 down.
        const QRect box(2, 3, 10, 20);
        canvas.invertBox(box.x() * 15, box.y() * 15, box.width() * 15, box.height() * 15);
        const QImage& once = canvas.image();
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                // Inside the box, each pixel's RGB is flipped by XOR with 0xFFFFFF and its alpha
                // is kept; outside the box nothing changes.
                const QRgb expected =
                    box.contains(x, y) ? before.pixel(x, y) ^ 0x00FFFFFFu : before.pixel(x, y);
                QCOMPARE(once.pixel(x, y), expected);
            }
        }
        // A second inversion undoes the first exactly.
        canvas.invertBox(box.x() * 15, box.y() * 15, box.width() * 15, box.height() * 15);
        QCOMPARE(canvas.image(), before);
    }

    void barLineStretchesIntoANarrowBandOverTheWholeBox() {
        QtCanvas canvas(QSize(40, 80));
        // A 12 × 48 pixel box at (10, 20).
        canvas.picture(SymbolPicture::BarLine, 10 * 15, 20 * 15, 180, 720);
        const QList<QPoint> ink = inkPixels(canvas.image());
        QSet<int> columns;
        QSet<int> rows;
        for (const QPoint& p : ink) {
            columns.insert(p.x());
            rows.insert(p.y());
        }
        // The bar line narrows to one or two pixel columns between x 13 and 15, yet it covers all
        // 48 rows starting from y 20.
        QVERIFY2(columns.size() >= 1 && columns.size() <= 2,
                 qPrintable(QString::number(columns.size())));
        for (int x : columns) {
            QVERIFY2(x >= 10 + 3 && x < 10 + 6, qPrintable(QString::number(x)));
        }
        QCOMPARE(rows.size(), 48);
        QCOMPARE(inkBounds(canvas.image()).top(), 20);
    }

    void picturesKeepTheirTransparentParts() {
        QtCanvas canvas(QSize(30, 30));
        canvas.invertBox(0, 0, 30 * 15, 30 * 15);
        // A 12 × 26 pixel sharp is drawn on black. Only its opaque parts draw, so every one of the
        // 900 pixels stays dark.
        canvas.picture(SymbolPicture::Sharp, 5 * 15, 5 * 15, 180, 390);
        QCOMPARE(inkPixels(canvas.image()).size(), 30 * 30);
    }

    void tripletMarkAtItsNaturalSize() {
        QtCanvas canvas(QSize(20, 20));
        // The mark is placed at (3, 4) in pixels.
        canvas.tripletMark(3 * 15, 4 * 15);
        QList<QPoint> expected;
        const QImage& mark = tripletMarkPicture();
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 0; x < mark.width(); ++x) {
                // The expected pixels are the mark's mostly opaque ones, with alpha above 128,
                // moved by (3, 4) and built row by row like inkPixels.
                if (qAlpha(mark.pixel(x, y)) > 128) {
                    expected.append({x + 3, y + 4});
                }
            }
        }
        QVERIFY(!expected.isEmpty());
        QCOMPARE(inkPixels(canvas.image()), expected);
    }

    // Enlarged, every pixel of the mark becomes a square block, so the "3" stays crisp;
    // at its natural side the scaled mark is the mark itself.
    void scaledTripletMarkKeepsItsPixels() {
        QtCanvas natural(QSize(20, 20));
        natural.tripletMark(3 * 15, 4 * 15);
        QtCanvas same(QSize(20, 20));
        same.scaledTripletMark(3 * 15, 4 * 15, kTripletMarkTwips);
        // At kTripletMarkTwips, the scaled mark matches the natural one pixel for pixel.
        QCOMPARE(same.image(), natural.image());

        QtCanvas doubled(QSize(20, 20));
        doubled.scaledTripletMark(3 * 15, 4 * 15, 2 * kTripletMarkTwips);
        QList<QPoint> expected;
        for (const QPoint& p : inkPixels(natural.image())) {
            // Each natural pixel becomes a 2 × 2 block at its offset from (3, 4), doubled: (5, 4)
            // becomes (7, 4), (8, 4), (7, 5) and (8, 5).
            const QPoint origin(3 + 2 * (p.x() - 3), 4 + 2 * (p.y() - 4));
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
                expected.append(origin + d);
            }
        }
        // The blocks come out in source order, so they are sorted row-major to match inkPixels.
        std::sort(expected.begin(), expected.end(), [](const QPoint& a, const QPoint& b) {
            return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
        });
        QCOMPARE(inkPixels(doubled.image()), expected);
    }

    // On a screen of two device pixels to a pixel the drawing keeps its pixel positions,
    // and text is drawn with the device's pixels, not enlarged from a coarse one.
    void twiceThePixelRatio() {
        // The second argument is the device pixel ratio: the size stays 40 × 40 while the image
        // holds 80 × 80.
        QtCanvas canvas(QSize(40, 40), 2.0);
        QCOMPARE(canvas.size(), QSize(40, 40));
        QCOMPARE(canvas.image().size(), QSize(80, 80));
        QCOMPARE(canvas.image().devicePixelRatio(), 2.0);
        canvas.line(2, 3, 6, 3);
        QList<QPoint> line;
        // The line (2,3)-(6,3) inks pixels 2 to 5, which at ratio 2 are device columns 4 to 11 on
        // rows 6 and 7.
        for (int y = 6; y < 8; ++y) {
            for (int x = 4; x < 12; ++x) {
                line.append({x, y});
            }
        }
        QCOMPARE(inkPixels(canvas.image()), line);

        canvas.clear();
        QVERIFY(inkPixels(canvas.image()).isEmpty());
        canvas.text(4, 4, "2");
        QtCanvas coarse(QSize(40, 40));
        coarse.text(4, 4, "2");
        const QRect fine = inkBounds(canvas.image());
        const QRect plain = inkBounds(coarse.image());
        // The fine digit's top and height are about double the plain digit's.
        QVERIFY2(std::abs(fine.top() - 2 * plain.top()) <= 2 &&
                     std::abs(fine.height() - 2 * plain.height()) <= 3,
                 qPrintable(QStringLiteral("%1+%2 against %3+%4")
                                .arg(fine.top())
                                .arg(fine.height())
                                .arg(plain.top())
                                .arg(plain.height())));
        // The fine drawing must differ from a nearest-pixel enlargement of the coarse one, since
        // its text is rendered at device resolution.
        QImage enlarged = coarse.image().scaled(80, 80);
        enlarged.setDevicePixelRatio(2.0);
        QVERIFY(canvas.image() != enlarged);

        // A symbol picture fills its box in device pixels too.
        canvas.clear();
        canvas.picture(SymbolPicture::BarLine, 0, 0, 12 * 15, 24 * 15);
        const QRect bar = inkBounds(canvas.image());
        // A 12 × 24 pixel box is 24 × 48 device pixels; the bar spans most of the 48 rows and
        // stays within the first 24 columns.
        QVERIFY(bar.height() > 40);
        QVERIFY(bar.right() < 24);
    }

    void clearAndResizeGiveAWhitePicture() {
        QtCanvas canvas(QSize(40, 40));
        canvas.text(0, 0, "7");
        canvas.clear();
        QVERIFY(inkPixels(canvas.image()).isEmpty());
        canvas.text(0, 0, "7");
        // Resizing gives a new white 30 × 50 picture, dropping the 7, and drawing still works on
        // it afterwards.
        canvas.resize(QSize(30, 50));
        QCOMPARE(canvas.image().size(), QSize(30, 50));
        QVERIFY(inkPixels(canvas.image()).isEmpty());
        canvas.text(0, 0, "7");
        QVERIFY(!inkPixels(canvas.image()).isEmpty());
    }

    void layoutComesFromTheScoreFont() {
        // The resolved family must be the score font's own, not a substitute.
        QCOMPARE(QFontInfo(scoreFont(kScoreFontPoints)).family(), QString(kScoreFontFamily));
        // Each size gives 4/3 as many pixels as points: 18 points give 24 pixels.
        for (const auto& [points, pixels] : {std::pair{18.0, 24}, {12.0, 16}, {9.0, 12}}) {
            QCOMPARE(QFontInfo(scoreFont(points)).pixelSize(), pixels);
        }
        const ViewLayout layout = measureViewLayout();
        // ColumnWidth must be a whole number of pixels, checked by dividing and multiplying back;
        // DigitHeight is checked the same way.
        const int column = layout.ColumnWidth / kTwipsPerPixel;
        QCOMPARE(column * kTwipsPerPixel, int{layout.ColumnWidth});
        QCOMPARE(layout.DigitHeight % kTwipsPerPixel, 0);
        // Digits written column by column line up: they share the column's width.
        QCOMPARE(QFontMetrics(scoreFont(kScoreFontPoints)).horizontalAdvance("1234567"),
                 7 * column);
        // The lyrics row relies on a full-width character at half size filling one column.
        QCOMPARE(
            QFontMetrics(scoreFont(kScoreFontPoints / 2)).horizontalAdvance(QStringLiteral("歌")),
            column);
        // A digit drawn by the canvas fits its cell.
        QtCanvas canvas(QSize(40, 60));
        canvas.text(0, 0, "2");
        const QRect digit = inkBounds(canvas.image());
        // The digit's ink must stay left of one column width and above DigitHeight, both taken in
        // pixels.
        QVERIFY(digit.right() < column && digit.bottom() < layout.DigitHeight / kTwipsPerPixel);
    }
};

// Creates the application object the font tests need and runs the slots.
QTEST_MAIN(QtCanvasTest)
#include "QtCanvasTest.moc"

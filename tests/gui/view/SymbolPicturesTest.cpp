// The picture lists of the toolbars and the score, drawn by code.
#include <QtTest>
#include <stdexcept>

#include "gui/view/SymbolPictures.h"

using namespace lumora;

// Registers the enum so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(lumora::SymbolPicture)

namespace {

// Bounding rectangle of every pixel with any alpha at all; it is empty for a fully transparent
// image.
QRect opaqueBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

}  // namespace

class SymbolPicturesTest : public QObject {
    Q_OBJECT

  private slots:
    // One row per picture of each list, numbered from 1 to the list's count; the triplet mark is a
    // single picture with its own size.
    void everyPictureIsBlackInkOnTransparency_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("size");
        for (int n = 1; n <= kSymbolPictureCount; ++n) {
            QTest::addRow("ImageList1 %d", n) << symbolPicture(n) << kSymbolPictureSize;
        }
        for (int n = 1; n <= kOctaveDotPictureCount; ++n) {
            QTest::addRow("Tool_dian %d", n) << octaveDotPicture(n) << kSymbolPictureSize;
        }
        for (int n = 1; n <= kUnderlinePictureCount; ++n) {
            QTest::addRow("Tool_Time %d", n) << underlinePicture(n) << kSymbolPictureSize;
        }
        QTest::addRow("ImageList3") << tripletMarkPicture() << kTripletMarkSize;
    }
    void everyPictureIsBlackInkOnTransparency() {
        QFETCH(QImage, picture);
        QFETCH(int, size);
        QCOMPARE(picture.size(), QSize(size, size));
        QVERIFY(picture.hasAlphaChannel());
        // All four corners must be fully transparent.
        const int last = size - 1;
        for (const QPoint& corner :
             {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
            QCOMPARE(qAlpha(picture.pixel(corner)), 0);
        }
        int solid = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = picture.pixel(x, y);
                // Masking off alpha leaves the colour, which must be black in every pixel,
                // transparent ones included.
                QCOMPARE(pixel & 0x00FFFFFFu, 0u);
                // Counts pixels at least half opaque; at least one is required, so a blank picture
                // fails.
                solid += qAlpha(pixel) >= 128 ? 1 : 0;
            }
        }
        QVERIFY(solid > 0);
    }

    void scoreStrokesWhereTheCellsExpectThem_data() {
        QTest::addColumn<SymbolPicture>("picture");
        QTest::addColumn<QRect>("solid");
        // Three pixels wide just left of the centre, over the whole height.
        QTest::newRow("bar line") << SymbolPicture::BarLine << QRect(13, 0, 3, 32);
        // About 6 × 7, centred a little above the middle.
        QTest::newRow("dot") << SymbolPicture::Dot << QRect(13, 10, 6, 7);
        // Two pixels high across the middle, over the central 20 pixels.
        QTest::newRow("dash") << SymbolPicture::Dash << QRect(6, 15, 20, 2);
    }
    void scoreStrokesWhereTheCellsExpectThem() {
        QFETCH(SymbolPicture, picture);
        QFETCH(QRect, solid);
        const QImage& image = symbolPicture(picture);
        // Bounds must match exactly, so even a faint pixel outside the rectangle fails, and the
        // loop below needs every pixel inside to be fully opaque.
        QCOMPARE(opaqueBounds(image), solid);
        for (int y = solid.top(); y <= solid.bottom(); ++y) {
            for (int x = solid.left(); x <= solid.right(); ++x) {
                QCOMPARE(qAlpha(image.pixel(x, y)), 255);
            }
        }
    }

    void picturesOfAListDiffer() {
        // Compares each pair a < b once, n(n − 1) / 2 comparisons for n pictures; QImage equality
        // compares size, format and pixels.
        const auto distinct = [](auto picture, int count) {
            for (int a = 1; a <= count; ++a) {
                for (int b = a + 1; b <= count; ++b) {
                    if (picture(a) == picture(b)) {
                        return false;
                    }
                }
            }
            return true;
        };
        QVERIFY(distinct([](int n) { return symbolPicture(n); }, kSymbolPictureCount));
        QVERIFY(distinct([](int n) { return octaveDotPicture(n); }, kOctaveDotPictureCount));
        QVERIFY(distinct([](int n) { return underlinePicture(n); }, kUnderlinePictureCount));
    }

    void moreDotsReachFurtherFromTheNote() {
        // Pictures 2..4 put 1..3 dots under the note, 5..7 over it.
        for (int dots = 2; dots <= 3; ++dots) {
            QVERIFY(opaqueBounds(octaveDotPicture(1 + dots)).bottom() >
                    opaqueBounds(octaveDotPicture(dots)).bottom());
            QVERIFY(opaqueBounds(octaveDotPicture(4 + dots)).top() <
                    opaqueBounds(octaveDotPicture(3 + dots)).top());
        }
    }

    void numbersOutsideTheListsAreRefused() {
        // Lists are numbered from 1, so 0 and count + 1 both throw std::out_of_range.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, symbolPicture(0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, symbolPicture(kSymbolPictureCount + 1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, octaveDotPicture(kOctaveDotPictureCount + 1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, underlinePicture(0));
    }
};

QTEST_MAIN(SymbolPicturesTest)
#include "SymbolPicturesTest.moc"

// The main window on a screen of two device pixels to a pixel (QT_SCALE_FACTOR=2): the
// score's pictures are made at that ratio, and the drawing keeps its places in pixels.
#include <QScrollBar>
#include <QtTest>

#include "WindowFixture.h"
#include "gui/view/DrawingSurface.h"

class HighDpiTest : public QObject, public WindowFixture {
    Q_OBJECT

  private slots:
    void init() { openWindow(); }
    void cleanup() { window.reset(); }

    void scorePictureHasTheScreensPixelRatio() {
        QCOMPARE(window->EDITWINDOW->devicePixelRatioF(), 2.0);
        const QImage& picture = window->scorePicture();
        QCOMPARE(picture.devicePixelRatio(), 2.0);
        QCOMPARE(window->EDITWINDOW->keptSize(), window->EDITWINDOW->size());
        QCOMPARE(picture.size(), window->EDITWINDOW->size() * 2);

        // The first measure's opening bar line stands in column 0 of row 1, from the top of
        // the symbol box down two digits; in device pixels at twice those places.
        addMeasureByClick(5, 1);
        const lumora::ViewLayout& layout = window->layout();
        const int boxTop = layout.TopMargin + (layout.LineHeight + layout.DigitHeight / 2) / 15;
        const int boxBottom = boxTop + 2 * layout.DigitHeight / 15;
        const QImage& score = window->scorePicture();
        int top = -1;
        int bottom = -1;
        for (int y = 2 * layout.LineHeight / 15; y < score.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < 2 * layout.ColumnWidth / 15; ++x) {
                ink = ink || qGray(score.pixel(x, y)) < 128;
            }
            if (ink) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        QVERIFY2(top >= 2 * boxTop && top < 2 * boxTop + 4, qPrintable(QString::number(top)));
        QVERIFY2(bottom > 2 * boxBottom - 4 && bottom < 2 * boxBottom,
                 qPrintable(QString::number(bottom)));
    }
};

QTEST_MAIN(HighDpiTest)
#include "HighDpiTest.moc"

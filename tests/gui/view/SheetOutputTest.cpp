// The printed sheets on Qt's devices: the PDF file, the page pictures, the printer, and the
// canvas they share.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/view/PainterCanvas.h"
#include "gui/view/SheetOutput.h"
#include "gui/view/SheetPrint.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"

using namespace lumora;

namespace {

constexpr int kMeasures = 120;
constexpr int kMeasureWidth = 9;

// A chord line, a melody with ties and octave dots, and lyrics: several pages of A4.
Song sheetSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    song.SongHeader.Title = "测试歌曲";
    song.Tracks[2].shuxing = std::string(kKindLyrics);
    CellGrid& grid = song.ScoreGrid;
    for (int m = 0; m < kMeasures; ++m) {
        const int bar = m * kMeasureWidth;
        for (int line = 0; line < 3; ++line) {
            grid.setCell(bar + kMeasureWidth, line, Cell{kCodeBar, 0});
        }
        grid.setCell(bar + 1, 0, Cell{0x60, 1});  // C with the first pattern
        for (int beat = 0; beat < 4; ++beat) {
            const auto note = static_cast<std::uint8_t>(2 + (m + beat) % 7);
            grid.setCell(bar + 1 + 2 * beat, 1,
                         Cell{static_cast<std::uint8_t>(beat == 3 ? note | kFlagTie : note),
                              static_cast<std::uint8_t>(beat == 1 ? 0x90 : 0x00)});
        }
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(kMeasures * kMeasureWidth + 1);
    song.Tracks[2].geci.assign(static_cast<std::size_t>(song.SongHeader.EndColumn) + 1, U'啦');
    return song;
}

int pdfPageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

}  // namespace

class SheetOutputTest : public QObject {
    Q_OBJECT

  private slots:
    void pdfHoldsEveryPageWithTheFontEmbedded() {
        const Song song = sheetSong();
        const int pages = static_cast<int>(
            layoutSheetFor(song, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}))
                .pages.size());
        QVERIFY(pages >= 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("song.pdf"));
        QString error;
        QVERIFY2(writeSheetPdf(song, path, QPageSize(QPageSize::A4), error), qPrintable(error));
        const QByteArray pdf = readAll(path);
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdfPageCount(pdf), pages);
        QVERIFY(pdf.contains("/FontFile2"));

        // Letter is shorter than A4: never fewer pages.
        const QString letter = dir.filePath(QStringLiteral("letter.pdf"));
        QVERIFY2(writeSheetPdf(song, letter, QPageSize(QPageSize::Letter), error),
                 qPrintable(error));
        QVERIFY(pdfPageCount(readAll(letter)) >= pages);
    }

    void pdfIntoAMissingFolderFailsWithAReason() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing/song.pdf"));
        QString error;
        QVERIFY(!writeSheetPdf(sheetSong(), path, QPageSize(QPageSize::A4), error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void pagePicturesOnePerPageWithinTheMargins() {
        const Song song = sheetSong();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("pages"));
        QString error;
        constexpr int kDpi = 40;
        const int written = writeSheetPages(song, folder, kDpi, error);
        QVERIFY2(written >= 2, qPrintable(error));
        QCOMPARE(written,
                 static_cast<int>(layoutSheetFor(song, QPageLayout(QPageSize(QPageSize::A4),
                                                                   QPageLayout::Portrait, {}))
                                      .pages.size()));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), written);
        const int margin = qRound(15.0 / 25.4 * kDpi);  // the narrower margin, at the top
        for (int page = 1; page <= written; ++page) {
            const QImage image(QDir(folder).filePath(sheetPageFileName(page)));
            QCOMPARE(image.size(), QSize(qRound(210 / 25.4 * kDpi), qRound(297 / 25.4 * kDpi)));
            const QRect ink = inkBounds(image);
            QVERIFY2(!ink.isEmpty(), qPrintable(sheetPageFileName(page)));
            QVERIFY(ink.top() >= margin - 2);
            QVERIFY(ink.left() >= margin - 2);
            QVERIFY(ink.bottom() <= image.height() - margin + 2);
        }
        QCOMPARE(sheetPageFileName(12), QStringLiteral("page-012.png"));

        // A file where the folder should be.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(writeSheetPages(song, blocker.fileName(), kDpi, error), -1);
        QVERIFY(!error.isEmpty());
    }

    void printerPrintsTheChosenPages() {
        const Song song = sheetSong();
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const int pages = sheetPageCount(song, printer);
        QVERIFY(pages >= 2);

        printer.setOutputFileName(dir.filePath(QStringLiteral("all.pdf")));
        QVERIFY(printSheet(song, printer));
        QCOMPARE(pdfPageCount(readAll(printer.outputFileName())), pages);

        printer.setOutputFileName(dir.filePath(QStringLiteral("second.pdf")));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, pages + 5);
        QVERIFY(printSheet(song, printer));
        QCOMPARE(pdfPageCount(readAll(printer.outputFileName())), pages - 1);
    }

    // Straight lines fill the pixels the view fills: the end point is left out.
    void straightLinesLeaveTheEndPointOut_data() {
        QTest::addColumn<QLine>("line");
        QTest::addColumn<QList<QPoint>>("pixels");
        QTest::newRow("rightwards") << QLine(5, 3, 7, 3) << QList<QPoint>{{5, 3}, {6, 3}};
        QTest::newRow("leftwards") << QLine(7, 3, 5, 3) << QList<QPoint>{{6, 3}, {7, 3}};
        QTest::newRow("downwards") << QLine(4, 5, 4, 7) << QList<QPoint>{{4, 5}, {4, 6}};
        QTest::newRow("upwards") << QLine(4, 7, 4, 5) << QList<QPoint>{{4, 6}, {4, 7}};
        QTest::newRow("no length") << QLine(4, 4, 4, 4) << QList<QPoint>{};
    }
    void straightLinesLeaveTheEndPointOut() {
        QFETCH(QLine, line);
        QFETCH(QList<QPoint>, pixels);
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PainterCanvas canvas(painter, image.rect());
            canvas.line(line.x1(), line.y1(), line.x2(), line.y2());
        }
        QList<QPoint> ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    ink.append({x, y});
                }
            }
        }
        QCOMPARE(ink, pixels);
    }
};

QTEST_MAIN(SheetOutputTest)
#include "SheetOutputTest.moc"

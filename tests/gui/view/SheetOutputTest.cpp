// The engraved sheets on Qt's devices: the PDF file, the page pictures and the printer.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <utility>
#include <vector>

#include "gui/view/SheetOutput.h"
#include "gui/view/SheetPainterCanvas.h"
#include "gui/view/SheetPrint.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"

using namespace lumora;

namespace {

// Grid columns per measure: notes sit at offsets 1, 3, 5 and 7 from the measure start, and the bar
// line sits at offset 9.
constexpr int kMeasureWidth = 9;
constexpr std::array<std::uint8_t, 4> kChords = {0x60, 0x24, 0xC0, 0xE0};  // C Am F G

// A song-book song: chords, a melody with ties and octave dots, and a line of lyrics.
Song sheetSong(int measures) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    song.SongHeader.Title = "测试歌曲";
    song.Tracks[2].shuxing = std::string(kKindLyrics);
    // The lyric text has one character per grid column, filled with ideographic spaces, plus two
    // spare; 120 measures give 120 × 9 + 2 = 1082 characters, so every lyric index written below
    // stays in range.
    song.Tracks[2].geci.assign(static_cast<std::size_t>(measures * kMeasureWidth) + 2, U'\u3000');
    CellGrid& grid = song.ScoreGrid;
    for (int m = 0; m < measures; ++m) {
        const int bar = m * kMeasureWidth;
        // The bar line goes in the measure's last column on all three rows.
        for (int line = 0; line < 3; ++line) {
            grid.setCell(bar + kMeasureWidth, line, Cell{kCodeBar, 0});
        }
        // The chord sits on row 0 in the measure's first note column; kChords repeats every four
        // measures, so measure 5 takes entry 1.
        grid.setCell(bar + 1, 0, Cell{kChords[static_cast<std::size_t>(m) % kChords.size()], 1});
        for (int beat = 0; beat < 4; ++beat) {
            // Note codes run from 2 to 8 and shift by one per beat and per measure; measure 0 beat
            // 3 gives 2 + 3 = 5, and measure 6 beat 3 gives 2 + 9 % 7 = 4.
            const auto note = static_cast<std::uint8_t>(2 + (m + beat) % 7);
            // The last beat carries kFlagTie, the second beat gets a non-zero second byte, and
            // every note column also gets a lyric syllable on track 2.
            grid.setCell(bar + 1 + 2 * beat, 1,
                         Cell{static_cast<std::uint8_t>(beat == 3 ? note | kFlagTie : note),
                              static_cast<std::uint8_t>(beat == 1 ? 0x90 : 0x00)});
            song.Tracks[2].geci[static_cast<std::size_t>(bar + 1 + 2 * beat)] = U'啦';
        }
    }
    // EndColumn is set one column after the last bar line: 120 measures put the last bar at 1080
    // and give 1081.
    song.SongHeader.EndColumn = static_cast<std::int16_t>(measures * kMeasureWidth + 1);
    return song;
}

// Counts page objects in the raw file; the negative lookahead keeps /Type /Pages, the page tree
// node, out of the count, and Latin-1 maps every byte to one character, so binary streams decode
// without loss.
int pdfPageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// An unopenable file gives empty bytes, so the failure shows up in the comparison that follows
// rather than in the helper.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bounding rectangle of every pixel darker than mid-grey; it is empty when the page has no ink.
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

// Page count from the layout alone, with default options, to compare against what each output
// actually writes.
int pageCount(const Song& song, QPageSize::PageSizeId paper = QPageSize::A4) {
    return static_cast<int>(layoutSheetFor(song, QPageSize(paper), {}).pages.size());
}

// Cancels once `at` pages are done.
SheetProgress cancelAt(int at) {
    // The callback returns false to cancel: at 0 the first call, with done 0, cancels; at 1 the
    // call after the first page cancels.
    return [at](int done, int) { return done < at; };
}

}  // namespace

class SheetOutputTest : public QObject {
    Q_OBJECT

  private slots:
    void pdfHoldsEveryPageAsTextAndVectorsWithTheFontsEmbedded() {
        const Song song = sheetSong(120);
        const int pages = pageCount(song);
        QVERIFY(pages >= 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("song.pdf"));
        QString error;
        // With the default request the file must hold exactly as many pages as the A4 layout
        // counted above.
        QCOMPARE(writeSheetPdf(song, path, {}, error), SheetOutcome::Done);
        const QByteArray pdf = readAll(path);
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdfPageCount(pdf), pages);
        // /FontFile2 is the PDF key for an embedded TrueType font program.
        QVERIFY(pdf.contains("/FontFile2"));
        // Pictures would be image XObjects; the page resources may still name the image ProcSets.
        QVERIFY(!QRegularExpression(QStringLiteral("/Subtype\\s*/Image"))
                     .match(QString::fromLatin1(pdf))
                     .hasMatch());

        // Letter is shorter than A4: never fewer pages.
        const QString letter = dir.filePath(QStringLiteral("letter.pdf"));
        SheetRequest request;
        request.pageSize = QPageSize(QPageSize::Letter);
        QCOMPARE(writeSheetPdf(song, letter, request, error), SheetOutcome::Done);
        QVERIFY(pdfPageCount(readAll(letter)) >= pages);
    }

    // Digits of about 4 mm, and a hundred measures of melody, chords and lyrics on three pages
    // of A4, as a song book prints them.
    void sizesReadAtArmsLength() {
        const QtSheetMetrics metrics;
        // digitHeight times kDigitPoints gives points, and 25.4 / 72 turns points into
        // millimetres, so 11.34 pt comes to 4.0 mm.
        const double digitMm = metrics.digitHeight() * sheet::kDigitPoints * 25.4 / 72.0;
        QVERIFY2(digitMm > 3.6 && digitMm < 4.4, qPrintable(QString::number(digitMm)));
        // Exactly three pages for 100 measures, so any change in layout spacing shows up here.
        QCOMPARE(pageCount(sheetSong(100)), 3);
    }

    void aFailedOrCancelledPdfLeavesTheOldFile() {
        QTemporaryDir dir;
        // The parent folder does not exist, so the write must fail with a message and leave no
        // file.
        const QString missing = dir.filePath(QStringLiteral("missing/song.pdf"));
        QString error;
        QCOMPARE(writeSheetPdf(sheetSong(8), missing, {}, error), SheetOutcome::Failed);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(missing));

        const QString path = dir.filePath(QStringLiteral("song.pdf"));
        // The loop covers a cancel before any page (0) and after the first page (1); neither may
        // leave a file where none was.
        for (const int at : {0, 1}) {
            SheetRequest request;
            request.progress = cancelAt(at);
            error.clear();
            QCOMPARE(writeSheetPdf(sheetSong(120), path, request, error), SheetOutcome::Cancelled);
            QVERIFY(error.isEmpty());
            QVERIFY(!QFile::exists(path));
        }
        // A file already at the path must keep its content "mine" after a cancelled write.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("mine");
        old.close();
        SheetRequest request;
        request.progress = cancelAt(1);
        QCOMPARE(writeSheetPdf(sheetSong(120), path, request, error), SheetOutcome::Cancelled);
        QCOMPARE(readAll(path), QByteArray("mine"));
    }

    void pagePicturesOnePerPageWithinTheMargins() {
        const Song song = sheetSong(120);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("pages"));
        QString error;
        // At 40 dpi an A4 page is 331 × 468 pixels, which keeps the pixel scans below short.
        constexpr int kDpi = 40;
        int written = 0;
        std::vector<std::pair<int, int>> steps;
        SheetRequest request;
        // Records every progress call so the first and last can be checked; returning true never
        // cancels.
        request.progress = [&steps](int done, int total) {
            steps.emplace_back(done, total);
            return true;
        };
        QCOMPARE(writeSheetPages(song, folder, kDpi, request, error, &written), SheetOutcome::Done);
        QCOMPARE(written, pageCount(song));
        // Progress starts at 0 of the total and ends at the total of the total, e.g. (0, 5) and
        // then (5, 5) for five pages.
        QVERIFY(steps.front() == std::make_pair(0, written));
        QVERIFY(steps.back() == std::make_pair(written, written));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), written);
        // 15 mm at 40 dpi is qRound(23.6), i.e. 24 pixels.
        const int margin = qRound(15.0 / 25.4 * kDpi);  // the narrower margin, at the top
        for (int page = 1; page <= written; ++page) {
            const QImage image(QDir(folder).filePath(sheetPageFileName(page)));
            QCOMPARE(image.size(), QSize(qRound(210 / 25.4 * kDpi), qRound(297 / 25.4 * kDpi)));
            const QRect ink = inkBounds(image);
            QVERIFY2(!ink.isEmpty(), qPrintable(sheetPageFileName(page)));
            // Two pixels of slack allow for rounding at this resolution; only the top, left and
            // bottom edges are checked.
            QVERIFY(ink.top() >= margin - 2);
            QVERIFY(ink.left() >= margin - 2);
            QVERIFY(ink.bottom() <= image.height() - margin + 2);
        }
        // Page numbers in file names are zero-padded to three digits.
        QCOMPARE(sheetPageFileName(12), QStringLiteral("page-012.png"));

        // Cancelled: the earlier set stays, and a folder made for the export goes again.
        const QStringList before = QDir(folder).entryList(QDir::Files);
        request.progress = cancelAt(1);
        // A cancelled export into a folder that already holds pictures must leave those files as
        // they were.
        QCOMPARE(writeSheetPages(sheetSong(8), folder, kDpi, request, error),
                 SheetOutcome::Cancelled);
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        // This folder did not exist before the export, so a cancel must leave no folder behind.
        QCOMPARE(writeSheetPages(song, fresh, kDpi, request, error), SheetOutcome::Cancelled);
        QVERIFY(!QFile::exists(fresh));

        // A file where the folder should be.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A plain file at the folder's path makes the export fail with a message.
        QCOMPARE(writeSheetPages(song, blocker.fileName(), kDpi, {}, error), SheetOutcome::Failed);
        QVERIFY(!error.isEmpty());
    }

    void printerPrintsTheChosenPagesAndACancelLeavesNoFile() {
        const Song song = sheetSong(120);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // The page count comes from the printer's own page setup, so it matches what printSheet
        // lays out.
        const int pages = sheetPageCount(song, printer, {});
        QVERIFY(pages >= 2);

        printer.setOutputFileName(dir.filePath(QStringLiteral("all.pdf")));
        QCOMPARE(printSheet(song, printer, {}), SheetOutcome::Done);
        QCOMPARE(pdfPageCount(readAll(printer.outputFileName())), pages);

        printer.setOutputFileName(dir.filePath(QStringLiteral("second.pdf")));
        printer.setPrintRange(QPrinter::PageRange);
        // The range 2 to pages + 5 runs past the end; only pages 2 to the last are printed, pages
        // − 1 in all.
        printer.setFromTo(2, pages + 5);
        QCOMPARE(printSheet(song, printer, {}), SheetOutcome::Done);
        QCOMPARE(pdfPageCount(readAll(printer.outputFileName())), pages - 1);

        printer.setOutputFileName(dir.filePath(QStringLiteral("cancelled.pdf")));
        // The progress callback here is printSheet's fourth argument; after a cancel the printer's
        // PDF must not exist.
        QCOMPARE(printSheet(song, printer, {}, cancelAt(1)), SheetOutcome::Cancelled);
        QVERIFY(!QFile::exists(printer.outputFileName()));
    }
};

QTEST_MAIN(SheetOutputTest)
#include "SheetOutputTest.moc"

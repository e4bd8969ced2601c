#include "gui/view/SheetOutput.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "files/AtomicFile.h"
#include "gui/view/SheetPainterCanvas.h"
#include "model/Song.h"
#include "view/SheetPainter.h"

namespace lumora {

namespace {

// Fine enough that a stroke of the score lands within a hair of where it belongs.
constexpr int kPdfResolution = 1200;
constexpr double kInchMm = 25.4;
constexpr double kPointsPerInch = 72.0;

QPageLayout portraitPaper(const QPageSize& pageSize) {
    return QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

bool writeBytes(const QString& path, const QByteArray& bytes, QString& error) {
    std::string reason;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (!writeFileAtomically(QFile::encodeName(path).toStdString(),
                             std::span(data, static_cast<std::size_t>(bytes.size())), reason)) {
        error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

// The pages of an earlier, longer export: page-NNN.png numbered after last.
std::vector<std::string> pagesAfter(const QDir& dir, int last) {
    static const QRegularExpression pageName(QStringLiteral("^page-(\\d{3,})\\.png$"));
    const QStringList names =
        dir.entryList({QStringLiteral("page-*.png")}, QDir::Files | QDir::System | QDir::Hidden);
    std::vector<std::string> after;
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pageName.match(name);
        bool number = false;
        if (match.hasMatch() && match.captured(1).toInt(&number) > last && number) {
            after.push_back(QFile::encodeName(name).toStdString());
        }
    }
    return after;
}

// The picture as PNG bytes; empty when it cannot be encoded.
QByteArray encodePng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return {};
    }
    return png;
}

bool goOn(const SheetProgress& progress, int done, int total) {
    return !progress || progress(done, total);
}

// The pages into dir, which exists.
SheetOutcome writePages(const Song& song, const QString& dir, int dpi, const SheetRequest& request,
                        QString& error, int* pages) {
    const SheetLayout sheet = layoutSheetFor(song, request.pageSize, request.options);
    const QSizeF mm = portraitPaper(request.pageSize).fullRect(QPageLayout::Millimeter).size();
    const QSize pixels(qRound(mm.width() / kInchMm * dpi), qRound(mm.height() / kInchMm * dpi));
    const int dotsPerMetre = qRound(dpi / kInchMm * 1000.0);

    // Every page is written into a private folder first; only when all of them are there do
    // they take the places of the earlier export's, so that a failure or a cancel leaves the
    // folder as it was.
    std::string reason;
    StagingFolder staging;
    if (!staging.create(QFile::encodeName(dir).toStdString(), reason)) {
        error = QString::fromStdString(reason);
        return SheetOutcome::Failed;
    }
    // Encoding a page as PNG takes about as long as painting it: the next page is painted
    // while the last one is encoded on a second thread, and the pages are written in order.
    const auto stage = [&](int page, std::future<QByteArray>& encoded) {
        const QByteArray png = encoded.get();
        if (png.isEmpty()) {
            error = QStringLiteral("page %1 could not be encoded as PNG").arg(page + 1);
            return false;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(png.constData());
        if (!staging.write(QFile::encodeName(sheetPageFileName(page + 1)).toStdString(),
                           std::span(data, static_cast<std::size_t>(png.size())), reason)) {
            error = QString::fromStdString(reason);
            return false;
        }
        return true;
    };
    const int count = static_cast<int>(sheet.pages.size());
    std::future<QByteArray> encoding;
    for (int page = 0; page < count; ++page) {
        if (!goOn(request.progress, page, count)) {
            return SheetOutcome::Cancelled;
        }
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintSheetPages(painter, dpi, song, sheet, page, page, {});
        }
        // The ink is black on white: grey levels keep the file small.
        image = image.convertToFormat(QImage::Format_Grayscale8);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        if (encoding.valid() && !stage(page - 1, encoding)) {
            return SheetOutcome::Failed;
        }
        encoding = std::async(std::launch::async, encodePng, std::move(image));
    }
    if (encoding.valid() && !stage(count - 1, encoding)) {
        return SheetOutcome::Failed;
    }
    if (!goOn(request.progress, count, count)) {
        return SheetOutcome::Cancelled;
    }
    // The new set takes the old one's place as one change: every page new, or all old.
    std::vector<std::string> names;
    for (int page = 0; page < count; ++page) {
        names.push_back(QFile::encodeName(sheetPageFileName(page + 1)).toStdString());
    }
    if (!staging.replaceSet(names, pagesAfter(QDir(dir), count), reason)) {
        error = QString::fromStdString(reason);
        return SheetOutcome::Failed;
    }
    if (pages != nullptr) {
        *pages = count;
    }
    return SheetOutcome::Done;
}

}  // namespace

SheetLayout layoutSheetFor(const Song& song, const QPageSize& pageSize,
                           const SheetOptions& options) {
    const QSizeF paper = portraitPaper(pageSize).fullRect(QPageLayout::Millimeter).size();
    return layoutSheet(song, QtSheetMetrics(), sheetPaper(paper.width(), paper.height()), options);
}

SheetOutcome paintSheetPages(QPainter& painter, double dotsPerInch, const Song& song,
                             const SheetLayout& sheet, int first, int last,
                             const std::function<bool()>& newPage, const SheetProgress& progress) {
    const QtSheetMetrics metrics;
    SheetPainterCanvas canvas(painter, dotsPerInch / kPointsPerInch * sheet.scale);
    const int total = last - first + 1;
    for (int page = first; page <= last; ++page) {
        if (!goOn(progress, page - first, total)) {
            return SheetOutcome::Cancelled;
        }
        if (page > first && newPage && !newPage()) {
            return SheetOutcome::Failed;
        }
        paintSheetPage(song, metrics, sheet, page, canvas);
    }
    return goOn(progress, total, total) ? SheetOutcome::Done : SheetOutcome::Cancelled;
}

SheetOutcome writeSheetPdf(const Song& song, const QString& path, const SheetRequest& request,
                           QString& error) {
    const SheetLayout sheet = layoutSheetFor(song, request.pageSize, request.options);

    // Into memory first, so that a failure or a cancel leaves an older file as it was.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(portraitPaper(request.pageSize));
        writer.setTitle(QString::fromStdString(song.SongHeader.Title));
        writer.setCreator(QStringLiteral("Lumora"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = QStringLiteral("the PDF document could not be started");
            return SheetOutcome::Failed;
        }
        const int last = static_cast<int>(sheet.pages.size()) - 1;
        const SheetOutcome painted = paintSheetPages(
            painter, writer.resolution(), song, sheet, 0, last,
            [&writer] { return writer.newPage(); }, request.progress);
        painter.end();
        if (painted == SheetOutcome::Failed) {
            error = QStringLiteral("a page of the PDF document could not be started");
        }
        if (painted != SheetOutcome::Done) {
            return painted;
        }
    }
    return writeBytes(path, pdf, error) ? SheetOutcome::Done : SheetOutcome::Failed;
}

SheetOutcome writeSheetPages(const Song& song, const QString& dir, int dpi,
                             const SheetRequest& request, QString& error, int* pages) {
    if (dpi <= 0) {
        error = QStringLiteral("the resolution must be positive");
        return SheetOutcome::Failed;
    }
    // A folder made for this export goes again when the export does not finish.
    const bool made = !QDir(dir).exists();
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("cannot make the folder ") + dir;
        return SheetOutcome::Failed;
    }
    SheetOutcome outcome = writePages(song, dir, dpi, request, error, pages);
    if (outcome != SheetOutcome::Done && made) {
        QDir().rmdir(dir);
    }
    return outcome;
}

QString sheetPageFileName(int page) {
    return QStringLiteral("page-%1.png").arg(page, 3, 10, QLatin1Char('0'));
}

}  // namespace lumora

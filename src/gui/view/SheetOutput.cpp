#include "gui/view/SheetOutput.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <span>
#include <string>

#include "files/AtomicFile.h"
#include "gui/view/PainterCanvas.h"
#include "gui/view/ScoreFont.h"
#include "model/Song.h"
#include "view/SheetPainter.h"

namespace lumora {

namespace {

// Fine enough that a stroke of the score lands within a hair of where it belongs.
constexpr int kPdfResolution = 1200;
constexpr double kInchMm = 25.4;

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

// Removes the pages of an earlier, longer export: page-NNN.png numbered after last.
void removePagesAfter(const QDir& dir, int last) {
    static const QRegularExpression pageName(QStringLiteral("^page-(\\d{3,})\\.png$"));
    const QStringList names =
        dir.entryList({QStringLiteral("page-*.png")}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pageName.match(name);
        bool number = false;
        if (match.hasMatch() && match.captured(1).toInt(&number) > last && number) {
            QFile::remove(dir.filePath(name));
        }
    }
}

}  // namespace

SheetLayout layoutSheetFor(const Song& song, const QPageLayout& pageLayout) {
    const QSizeF paper = pageLayout.fullRect(QPageLayout::Millimeter).size();
    return layoutSheet(song, measureViewLayout(), sheetPaper(paper.width(), paper.height()));
}

bool paintSheetPages(QPainter& painter, double dotsPerInch, const Song& song,
                     const SheetLayout& sheet, int first, int last,
                     const std::function<bool()>& newPage) {
    const ViewLayout layout = measureViewLayout();
    const double scale = dotsPerInch / 96.0 * kSheetScale;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    for (int page = first; page <= last; ++page) {
        if (page > first && newPage && !newPage()) {
            return false;
        }
        painter.save();
        painter.scale(scale, scale);
        PainterCanvas canvas(painter, QRectF(0, 0, sheet.paper.width, sheet.paper.height));
        paintSheetPage(song, layout, sheet, page, canvas);
        painter.restore();
    }
    return true;
}

bool writeSheetPdf(const Song& song, const QString& path, const QPageSize& pageSize,
                   QString& error) {
    const QPageLayout paper = portraitPaper(pageSize);
    const SheetLayout sheet = layoutSheetFor(song, paper);

    // Into memory first, so that a failure leaves an older file as it was.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(paper);
        writer.setTitle(QString::fromStdString(song.SongHeader.Title));
        writer.setCreator(QStringLiteral("Lumora"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = QStringLiteral("the PDF document could not be started");
            return false;
        }
        const int last = static_cast<int>(sheet.pages.size()) - 1;
        const bool painted = paintSheetPages(painter, writer.resolution(), song, sheet, 0, last,
                                             [&writer] { return writer.newPage(); });
        painter.end();
        if (!painted) {
            error = QStringLiteral("a page of the PDF document could not be started");
            return false;
        }
    }
    return writeBytes(path, pdf, error);
}

int writeSheetPages(const Song& song, const QString& dir, int dpi, QString& error,
                    const QPageSize& pageSize) {
    if (dpi <= 0) {
        error = QStringLiteral("the resolution must be positive");
        return -1;
    }
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("cannot make the folder ") + dir;
        return -1;
    }
    const QPageLayout paper = portraitPaper(pageSize);
    const SheetLayout sheet = layoutSheetFor(song, paper);
    const QSizeF mm = paper.fullRect(QPageLayout::Millimeter).size();
    const QSize pixels(qRound(mm.width() / kInchMm * dpi), qRound(mm.height() / kInchMm * dpi));
    const int dotsPerMetre = qRound(dpi / kInchMm * 1000.0);

    // Every page is written into a private folder first; only when all of them are there do
    // they take the places of the earlier export's, so that a failure leaves the folder as
    // it was.
    std::string reason;
    StagingFolder staging;
    if (!staging.create(QFile::encodeName(dir).toStdString(), reason)) {
        error = QString::fromStdString(reason);
        return -1;
    }
    const int count = static_cast<int>(sheet.pages.size());
    for (int page = 0; page < count; ++page) {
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
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            error = QStringLiteral("page %1 could not be encoded as PNG").arg(page + 1);
            return -1;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(png.constData());
        if (!staging.write(QFile::encodeName(sheetPageFileName(page + 1)).toStdString(),
                           std::span(data, static_cast<std::size_t>(png.size())), reason)) {
            error = QString::fromStdString(reason);
            return -1;
        }
    }
    for (int page = 0; page < count; ++page) {
        const QString name = sheetPageFileName(page + 1);
        if (!staging.moveInto(QFile::encodeName(name).toStdString(),
                              QFile::encodeName(QDir(dir).filePath(name)).toStdString(), reason)) {
            error = QString::fromStdString(reason);
            return -1;
        }
    }
    removePagesAfter(QDir(dir), count);
    return count;
}

QString sheetPageFileName(int page) {
    return QStringLiteral("page-%1.png").arg(page, 3, 10, QLatin1Char('0'));
}

}  // namespace lumora

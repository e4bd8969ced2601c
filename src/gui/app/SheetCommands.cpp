// Sheets and interchange from the 文件 menu: print, PDF and MusicXML.
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "files/MusicXmlExport.h"
#include "gui/app/MainWindow.h"
#include "gui/app/WindowServices.h"
#include "gui/view/SheetOutput.h"
#include "gui/view/SheetPrint.h"
#include "model/UiHost.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

namespace {

constexpr char kSavePdfTitle[] = "将歌曲存为PDF文件";
constexpr char kPdfFilter[] = "PDF文件 (*.pdf)";
constexpr char kSaveMusicXmlTitle[] = "将歌曲存为MusicXML文件";
constexpr char kMusicXmlFilter[] = "MusicXML文件 (*.musicxml)";

}  // namespace

// The sheets show the title as the title box has it, as the song file would.
std::unique_ptr<Song> MainWindow::songForSheets() {
    auto copy = live_->withSong([&] { return std::make_unique<Song>(song_); });
    copy->SongHeader.Title = GeQuMingCheng->text().toStdString();
    return copy;
}

void MainWindow::printCommand() {
    QPrinter printer(QPrinter::HighResolution);
    if (!services_->choosePrinter(printer)) {
        return;
    }
    if (!printSheet(*songForSheets(), printer)) {
        services_->showMessage(QStringLiteral("打印不成功。"), QString::fromUtf8(kAppTitle));
    }
}

void MainWindow::exportPdfCommand() {
    const QString path = services_->saveFileName(
        QString::fromUtf8(kSavePdfTitle), QString::fromUtf8(kPdfFilter), QStringLiteral("pdf"),
        fileNameFromTitle(GeQuMingCheng->text(), QStringLiteral("pdf")));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!writeSheetPdf(*songForSheets(), path, QPageSize(QPageSize::A4), error)) {
        services_->showMessage(error, QString::fromUtf8(kAppTitle));
    }
}

void MainWindow::exportMusicXmlCommand() {
    const QString path = services_->saveFileName(
        QString::fromUtf8(kSaveMusicXmlTitle), QString::fromUtf8(kMusicXmlFilter),
        QStringLiteral("musicxml"),
        fileNameFromTitle(GeQuMingCheng->text(), QStringLiteral("musicxml")));
    if (path.isEmpty()) {
        return;
    }
    std::string error;
    if (!SaveMusicXml(*songForSheets(), path.toStdString(), error)) {
        services_->showMessage(QString::fromStdString(error), QString::fromUtf8(kAppTitle));
    }
}

}  // namespace lumora::gui

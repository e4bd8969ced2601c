// Sheets and interchange from the 文件 menu: print, PDF and MusicXML.
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "files/MusicXmlExport.h"
#include "gui/app/MainWindow.h"
#include "gui/app/WindowServices.h"
#include "gui/view/SheetDialogs.h"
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

// The song's lines as the dialogs offer them, the generated ones unchecked.
SheetChoice choiceFor(const Song& song) {
    // Only the lines are set here, and the dialogs fill in the rest of the choice, such as the
    // page size used for PDF.
    SheetChoice choice;
    choice.lines = sheetLineChoices(song);
    return choice;
}

}  // namespace

// The sheets show the title as the title box has it, as the song file would.
std::unique_ptr<Song> MainWindow::songForSheets() {
    // The copy is taken inside live_->withSong, as the other reads of song_ shared with playback
    // are, and belongs to the caller. Its title is then replaced by the title box's text.
    auto copy = live_->withSong([&] { return std::make_unique<Song>(song_); });
    copy->SongHeader.Title = GeQuMingCheng->text().toStdString();
    return copy;
}

void MainWindow::printCommand() {
    QPrinter printer(QPrinter::HighResolution);
    const std::unique_ptr<Song> song = songForSheets();
    SheetChoice choice = choiceFor(*song);
    // A false return means no printer was chosen, so the command ends before any progress box
    // appears.
    if (!services_->choosePrinter(printer, choice)) {
        return;
    }
    // The progress box lives until the command returns. The step lambda captures it by reference,
    // so it must outlive printSheet.
    const std::unique_ptr<ProgressBox> progress =
        services_->showProgress(QString::fromUtf8(kSheetProgressText));
    const SheetOutcome printed =
        printSheet(*song, printer, sheetOptionsOf(choice),
                   [&progress](int done, int total) { return progress->step(done, total); });
    // Only Failed gets a message; every other outcome ends the command quietly.
    if (printed == SheetOutcome::Failed) {
        services_->showMessage(QStringLiteral("打印不成功。"), QString::fromUtf8(kAppTitle));
    }
}

void MainWindow::exportPdfCommand() {
    const std::unique_ptr<Song> song = songForSheets();
    SheetChoice choice = choiceFor(*song);
    // The default file name comes from the title box. The dialog also fills choice, whose page
    // size and options then go into the request.
    const QString path = services_->saveSheetFileName(
        QString::fromUtf8(kSavePdfTitle), QString::fromUtf8(kPdfFilter),
        fileNameFromTitle(GeQuMingCheng->text(), QStringLiteral("pdf")), choice);
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    const std::unique_ptr<ProgressBox> progress =
        services_->showProgress(QString::fromUtf8(kSheetProgressText));
    SheetRequest request;
    request.pageSize = choice.pageSize;
    request.options = sheetOptionsOf(choice);
    request.progress = [&progress](int done, int total) { return progress->step(done, total); };
    QString error;
    // writeSheetPdf fills error, and that text is shown as the message.
    if (writeSheetPdf(*song, path, request, error) == SheetOutcome::Failed) {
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
    // The song copy returned by songForSheets lives until the end of this full expression, which
    // covers the whole SaveMusicXml call.
    if (!SaveMusicXml(*songForSheets(), path.toStdString(), error)) {
        services_->showMessage(QString::fromStdString(error), QString::fromUtf8(kAppTitle));
    }
}

}  // namespace lumora::gui

// The commands of the 功能 menu, the transport buttons, the key button and
// the help entries.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

#include "editing/EditContext.h"
#include "gui/app/AboutWindow.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/GuideWindow.h"
#include "gui/app/MainWindow.h"
#include "gui/harmony/SelectDiao.h"
#include "gui/view/PlaybackView.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

namespace {

// The project's home page, behind every 网站 entry.
constexpr char kHomePage[] = "https://lumora-music.org/";

// The user guide: beside the program when installed, else in the source tree.
QString guidePath() {
    const QStringList candidates = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/lumora/guide.html"),
        QStringLiteral(LUMORA_GUIDE_INSTALLED),
        QStringLiteral(LUMORA_GUIDE_SOURCE),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return candidates.back();
}

}  // namespace

void MainWindow::autoChordsCommand() {
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        autoHexian(ctx, tally_);
    });
}

void MainWindow::autoDrumsCommand() {
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        AutoDrums(ctx);
    });
}

void MainWindow::autoBassCommand() {
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        autoBassLine(ctx, tally_);
    });
}

// PlaySong starts from the top: the first page is the score from column 0.
void MainWindow::playCommand() {
    playView_->EndPlayView();
    live_->PlaySong();
    MPaintAll();
    playView_->BeginPlayView();
    showEditCursor();
}

void MainWindow::menuStopCommand() {
    live_->StopSong();
    endPlayView();
}

void MainWindow::menuPauseCommand() {
    live_->PauseSong();
    endPlayView();
}

// The toolbar's stop starts the next play from the top; its pause keeps the
// column that the menu's pause remembered.
void MainWindow::toolbarStopCommand() {
    live_->withSong([&] { playback_.ResumeColumn = 0; });
    live_->StopSong();
    endPlayView();
}

void MainWindow::toolbarPauseCommand() {
    live_->StopSong();
    endPlayView();
}

// Playback leaves HSCROLL on the last page it turned to; the surface shows
// that page again, so what the user sees is where a click writes.
void MainWindow::endPlayView() {
    playView_->EndPlayView();
    MPaintAll();
}

void MainWindow::keyButtonCommand() {
    if (!selectDiao->display(static_cast<std::uint8_t>(song_.SongHeader.Diao))) {
        return;
    }
    const std::uint8_t diao = selectDiao->Diao;
    // The key change shows the header again; a title typed but not yet saved stays.
    const QString typedTitle = GeQuMingCheng->text();
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        changeSongKey(ctx, diao);
        GeQuMingCheng->setText(typedTitle);
    });
}

void MainWindow::helpCommand() {
    showGuidePage(QUrl::fromLocalFile(guidePath()));
}

void MainWindow::openGuide(const QString& anchor) {
    QUrl page = QUrl::fromLocalFile(guidePath());
    page.setFragment(anchor);
    showGuidePage(page);
}

void MainWindow::showGuidePage(const QUrl& page) {
    if (services_->openUrl(page)) {
        return;
    }
    if (!guide_) {
        guide_ = new GuideWindow(this);
    }
    guide_->showPage(page);
}

void MainWindow::websiteCommand() {
    services_->openUrl(QUrl(QString::fromUtf8(kHomePage)));
}

void MainWindow::aboutCommand() {
    if (!about_) {
        about_ = new AboutWindow(this);
    }
    about_->display();
}

}  // namespace lumora::gui

// 歌曲信息...: the title, subtitle and credits of the song in one dialog.
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "gui/app/MainWindow.h"
#include "gui/app/MusicInfoForm.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

void MainWindow::songInfoCommand() {
    const SongInfo before = live_->withSong([&] { return song_.Extras.info; });
    musicInfo->showSong(GeQuMingCheng->text(), before, Diao_button->text(), JiePai->text(),
                        SUDU_SLIDE->value());
    if (!musicInfo->display()) {
        return;
    }
    const SongInfo after = musicInfo->songInfo();
    live_->withSong([&] { song_.Extras.info = after; });
    // The title box holds the title the song is saved and printed with.
    GeQuMingCheng->setText(musicInfo->GequMingCheng->text());
    // One undo step for the whole dialog; none when nothing changed.
    recordHistory();
}

}  // namespace lumora::gui

#pragma once

#include <QString>
#include <vector>

#include "model/UiHost.h"

namespace lumora::gui {

class MainWindow;

// How the core reaches the main window. While a command holds the song's lock
// (deferring), message boxes and redraws wait until it is released, so that
// the playback tick never waits for the user.
class GuiUiHost : public UiHost {
  public:
    explicit GuiUiHost(MainWindow& window) : window_(window) {}

    void showMessage(std::string_view text, std::string_view title) override;
    void redraw() override;
    void setScrollMax(std::int16_t max) override;
    void setScrollValue(std::int16_t value) override;
    void setCaption(std::string_view caption) override;
    void showSongHeader() override;
    void fillTrackGrid() override;
    void postColumnReached() override;
    void postPlaybackStopped() override;
    std::optional<ChordChoice> chooseChord(std::uint8_t Hexian_zhi,
                                           std::uint8_t Jiezou_zhi) override;
    std::optional<std::uint8_t> chooseDrumPattern(std::uint8_t JieZou) override;
    void openLyricBox(const LyricBox& box) override;

    void beginDeferring() { deferring_ = true; }
    // Shows what waited, then redraws once if a redraw was asked for.
    void endDeferring();

  private:
    struct PendingMessage {
        QString text;
        QString title;
    };

    MainWindow& window_;
    bool deferring_ = false;
    bool redrawPending_ = false;
    std::vector<PendingMessage> pending_;
};

}  // namespace lumora::gui

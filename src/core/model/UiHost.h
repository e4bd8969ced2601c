#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// Title of the editor's refusals.
inline constexpr char kEditorTitle[] = "简谱音乐";
// Title of the other message boxes (file errors and the like).
inline constexpr char kAppTitle[] = "Lumora";

// How core routines reach the screen. The GUI implements it; the command-line
// tool and the tests use RecordingUiHost. No call may block on the user beyond
// a modal message box, and postColumnReached may come from the playback thread.
class UiHost {
  public:
    virtual ~UiHost() = default;

    virtual void showMessage(std::string_view text, std::string_view title) = 0;
    // The one full redraw of the score.
    virtual void redraw() = 0;
    virtual void setScrollMax(std::int16_t max) = 0;
    virtual void setScrollValue(std::int16_t value) = 0;
    virtual void setCaption(std::string_view caption) = 0;
    // The song header or the line properties changed as a whole: the header
    // widgets and the property grid show them again.
    virtual void showSongHeader() = 0;
    virtual void fillTrackGrid() = 0;
    // Playback reached a new column; must only queue work for the GUI thread.
    virtual void postColumnReached() = 0;
};

struct UiMessage {
    std::string text;
    std::string title;
    friend bool operator==(const UiMessage&, const UiMessage&) = default;
};

// Keeps everything it is told, for tests and for lumora-cli.
class RecordingUiHost : public UiHost {
  public:
    void showMessage(std::string_view text, std::string_view title) override {
        messages.push_back({std::string(text), std::string(title)});
    }
    void redraw() override { ++redraws; }
    void setScrollMax(std::int16_t max) override { scrollMax = max; }
    void setScrollValue(std::int16_t value) override { scrollValue = value; }
    void setCaption(std::string_view text) override { caption = text; }
    void showSongHeader() override { ++headerShows; }
    void fillTrackGrid() override { ++gridFills; }
    void postColumnReached() override { ++columnReachedPosts; }

    std::vector<UiMessage> messages;
    std::string caption;
    int redraws = 0;
    int headerShows = 0;
    int gridFills = 0;
    int columnReachedPosts = 0;
    std::int16_t scrollMax = 0;
    std::int16_t scrollValue = 0;
};

}  // namespace lumora

#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/LyricsLine.h"

namespace lumora {

// Title of the editor's refusals.
inline constexpr char kEditorTitle[] = "简谱音乐";
// Title of the other message boxes (file errors and the like).
inline constexpr char kAppTitle[] = "Lumora";

// What the chord dialog hands back when it is confirmed.
struct ChordChoice {
    std::uint8_t hexian = 0;  // chord code
    std::uint8_t JieZou = 0;  // playing-pattern number

    friend bool operator==(const ChordChoice&, const ChordChoice&) = default;
};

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
    // Playback ended by itself (or was stopped); may come from the playback
    // thread and must only queue work for the GUI thread.
    virtual void postPlaybackStopped() = 0;

    // The chord dialog on a chord cell holding chord Hexian_zhi with pattern
    // Jiezou_zhi; nothing when the user cancels.
    virtual std::optional<ChordChoice> chooseChord(std::uint8_t Hexian_zhi,
                                                   std::uint8_t Jiezou_zhi) = 0;
    // The drum-pattern dialog on a drum cell holding pattern JieZou.
    virtual std::optional<std::uint8_t> chooseDrumPattern(std::uint8_t JieZou) = 0;
    // Shows the lyric edit box; when it loses the focus the GUI hands its
    // text to closeLyricBox.
    virtual void openLyricBox(const LyricBox& box) = 0;
};

// Tells the screen nothing and answers every dialog with a cancel: the base
// of hosts that keep only one or two of the calls.
class SilentUiHost : public UiHost {
  public:
    void showMessage(std::string_view, std::string_view) override {}
    void redraw() override {}
    void setScrollMax(std::int16_t) override {}
    void setScrollValue(std::int16_t) override {}
    void setCaption(std::string_view) override {}
    void showSongHeader() override {}
    void fillTrackGrid() override {}
    void postColumnReached() override {}
    void postPlaybackStopped() override {}
    std::optional<ChordChoice> chooseChord(std::uint8_t, std::uint8_t) override {
        return std::nullopt;
    }
    std::optional<std::uint8_t> chooseDrumPattern(std::uint8_t) override { return std::nullopt; }
    void openLyricBox(const LyricBox&) override {}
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
    void postPlaybackStopped() override { ++playbackStoppedPosts; }
    // The dialogs answer from the queued answers, oldest first; with none
    // queued they are cancelled.
    std::optional<ChordChoice> chooseChord(std::uint8_t hexian, std::uint8_t pattern) override {
        chordRequests.push_back({hexian, pattern});
        return takeAnswer(chordAnswers);
    }
    std::optional<std::uint8_t> chooseDrumPattern(std::uint8_t pattern) override {
        drumRequests.push_back(pattern);
        return takeAnswer(drumAnswers);
    }
    void openLyricBox(const LyricBox& box) override { lyricBoxes.push_back(box); }

    std::vector<UiMessage> messages;
    std::string caption;
    int redraws = 0;
    int headerShows = 0;
    int gridFills = 0;
    int columnReachedPosts = 0;
    int playbackStoppedPosts = 0;
    std::int16_t scrollMax = 0;
    std::int16_t scrollValue = 0;

    std::deque<std::optional<ChordChoice>> chordAnswers;
    std::vector<ChordChoice> chordRequests;
    std::deque<std::optional<std::uint8_t>> drumAnswers;
    std::vector<std::uint8_t> drumRequests;
    std::vector<LyricBox> lyricBoxes;

  private:
    template <typename T>
    static std::optional<T> takeAnswer(std::deque<std::optional<T>>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace lumora

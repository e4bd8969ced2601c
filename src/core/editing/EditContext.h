#pragma once

namespace lumora {

struct Song;
struct PlaybackState;
class UiHost;

// What an edit works on: the song, its playback state and the screen.
struct EditContext {
    Song& song;
    PlaybackState& playback;
    UiHost& ui;
};

}  // namespace lumora

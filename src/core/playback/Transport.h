#pragma once

#include <cstdint>

namespace lumora {

struct PlayContext;
struct PlaybackState;
struct Song;
class track;

// Time one tick consumes, in hundredths of a unit: round(tempo x 1.6 / 5).
std::int16_t tempoTicksFor(std::int16_t tempo);

// Whether a line sounds: it has a kind, and not that of a lyrics line.
bool takesPart(const track& line);

// Everything of starting playback but the timer and the playback view: the
// device opens, every sounding line starts over with its program change, and
// the song is played silently up to the column where the last pause stopped.
void beginPlayback(PlayContext& ctx);
// The part of beginPlayback before the silent replay (see FastForward.h).
void startPlayers(PlayContext& ctx);

// The play order of the song for the players; keeps the pass of the
// remembered column when it is still the one a pause remembered.
void preparePlayPlan(const Song& song, PlaybackState& playback);

// Remembers where playback stopped for the next start, then stops.
void pausePlayback(PlayContext& ctx);

// One tick: every playing line advances; when none is left, playback stops.
void PlayTick(PlayContext& ctx);

// Ends playback: closes the device and tells the screen. During the export
// only the loop's flag is cleared.
void StopSong(PlayContext& ctx);

}  // namespace lumora

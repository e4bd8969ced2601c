#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "playback/PlaybackState.h"

namespace lumora {

struct Song;
class MidiOut;
class UiHost;

// The track data of a MIDI file being built by the export.
struct MidiExportBuffer {
    static constexpr std::size_t kCapacity = 6'400'001;  // bytes 0..6,400,000

    std::vector<std::uint8_t> MidiBuffer;
    std::uint8_t DeltaTicks = 0;  // ticks since the last event
    bool overflowed = false;      // some data did not fit; the export stops

    std::size_t MidiWritePos() const { return MidiBuffer.size(); }
    // Appends bytes unless they would run past the capacity.
    void append(std::initializer_list<std::uint8_t> bytes);
};

// What the players and the tick work with.
struct PlayContext {
    Song& song;
    PlaybackState& playback;
    MidiOut& out;
    UiHost& ui;
    MidiExportBuffer* exporter = nullptr;  // where events go while ExportMode is on
};

// SendMidiEvent past its first test: sent or recorded by the export.
void deliverMidiEvent(PlayContext& ctx, std::uint8_t status, std::uint8_t channel, std::uint8_t key,
                      std::int16_t velocity, std::int16_t octave, std::int16_t shift);

// One note on or note off from a player: sent, recorded by the export, or
// dropped while the fast-forward has not reached the paused column. The drop
// is decided here, inline, as the silent replay passes through many notes.
inline void SendMidiEvent(PlayContext& ctx, std::uint8_t status, std::uint8_t channel,
                          std::uint8_t key, std::int16_t velocity, std::int16_t octave,
                          std::int16_t shift) {
    const PlaybackState& p = ctx.playback;
    if (p.ExportMode == 0 && beforeResume(p)) {
        return;
    }
    deliverMidiEvent(ctx, status, channel, key, velocity, octave, shift);
}
// The export's sink for SendMidiEvent.
void WriteMidiEvent(PlayContext& ctx, std::uint8_t status, std::uint8_t channel, std::uint8_t key,
                    std::int16_t velocity, std::int16_t octave, std::int16_t shift);

// A program change straight to the device, whatever the fast-forward does.
void sendProgramChange(PlayContext& ctx, std::uint8_t channel, std::int16_t program);

// The instrument dialog's preview: middle C at velocity 100, straight to the device.
void sendPreviewNote(MidiOut& out, std::uint8_t channel);

}  // namespace lumora

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/PlayContext.h"
#include "playback/TimedMessage.h"

namespace lumora {

struct Song;
struct PlaybackState;
class MidiOut;
class UiHost;

// The text event at the start of every exported track: exactly 14 bytes.
inline constexpr char kMidiMakerText[] = "made by Lumora";

// Plays the song through its players in a tight loop, one MIDI tick per tick,
// with every note event going into the returned track data. The song, its
// tempo and the file name are left as they were.
MidiExportBuffer ExportMidi(Song& song, PlaybackState& playback, MidiOut& out, UiHost& ui);

// The channel messages of exported track data with the moment each sounds,
// at the song's tempo: what a synthesiser must hear to play the file.
std::vector<TimedMessage> exportedMessages(const MidiExportBuffer& buffer, std::int16_t tempo);

// When the exported song ends: its last measure's closing bar, which may come
// after the last message (a song ending in rests).
std::int64_t exportedEndMicros(const MidiExportBuffer& buffer, std::int16_t tempo);

// Track bytes 0..24: the tempo and text events.
void WriteMidiHeader(MidiExportBuffer& buffer, std::int16_t tempo);

// The whole file: header chunk, track chunk and end of track. Empty, with
// error set, when the track data did not fit.
std::vector<std::uint8_t> midiFileImage(MidiExportBuffer& buffer, std::string& error);

// Writes the file; on failure error says why and no file is left half written.
bool SaveMidiFile(const std::string& path, MidiExportBuffer& buffer, std::string& error);

}  // namespace lumora

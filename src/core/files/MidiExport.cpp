#include "files/MidiExport.h"

#include <algorithm>

#include "files/AtomicFile.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/MidiOut.h"
#include "playback/PlaybackState.h"
#include "playback/Transport.h"

namespace lumora {

namespace {

constexpr std::uint8_t kFillerAfter = 96;        // a filler event keeps every delta below 98
constexpr std::int16_t kExportTempoTicks = 100;  // one tick is one time unit, 96 to a quarter
// The players walk no line past EndColumn + 10, and no column holds more than
// a beat for each of the two players a line can have.
constexpr long kWalkSlack = 12;
constexpr long kMostUnitsPerColumn = 2 * 96;

// Ticks after which every line of the song has ended, whatever its cells;
// with repeats and jumps, every measure counts as often as the order plays it.
long tickBound(const Song& song, const PlayPlan& plan, const NoteSounds& sounds) {
    // Every fermata waits once each time the order passes it.
    const long holds = static_cast<long>(sounds.holdUnits) * std::max<long>(1, plan.size());
    if (!plan.active) {
        return (static_cast<long>(song.SongHeader.EndColumn) + kWalkSlack) * kMostUnitsPerColumn +
               holds;
    }
    long columns = kWalkSlack;
    for (const std::int32_t m : plan.order) {
        const auto i = static_cast<std::size_t>(m);
        columns += plan.closeBar[i] - plan.openBar[i] + 1;
    }
    return columns * kMostUnitsPerColumn + holds;
}

// No export outlasts the song played at the slowest tempo a song can have:
// a song in memory may hold any tempo, and a WAV grows with its length.
int exportTempo(std::int16_t tempo) {
    return std::max(tempo, kSlowestTempo);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
    }
}

}  // namespace

void WriteMidiHeader(MidiExportBuffer& buffer, std::int16_t tempo) {
    // Microseconds per quarter note; a tempo below the slider's is taken as its slowest.
    const double perQuarter = 60'000'000.0 / exportTempo(tempo);
    const auto v = static_cast<std::uint32_t>(perQuarter);
    const auto t1 = static_cast<std::uint8_t>(v / 65536);
    const auto t2 = static_cast<std::uint8_t>((v - 65536u * t1) / 256);
    const auto t3 = static_cast<std::uint8_t>(v % 256);
    buffer.append({0x00, 0xFF, 0x51, 0x03, t1, t2, t3});
    buffer.append({0x00, 0xFF, 0x01, static_cast<std::uint8_t>(sizeof(kMidiMakerText) - 1)});
    for (const char c : std::string_view(kMidiMakerText)) {
        buffer.append({static_cast<std::uint8_t>(c)});
    }
}

MidiExportBuffer ExportMidi(Song& song, PlaybackState& playback, MidiOut& out, UiHost& ui) {
    MidiExportBuffer buffer;
    buffer.MidiBuffer.reserve(1 << 16);
    PlayContext ctx{song, playback, out, ui, &buffer};
    playback.ExportMode = -1;
    ui.setScrollValue(0);
    const std::int16_t savedTempo = song.SongHeader.Tempo;
    playback.TempoTicks = kExportTempoTicks;
    playback.IsPlaying = -1;
    buffer.DeltaTicks = 0;
    WriteMidiHeader(buffer, savedTempo);
    for (track& line : song.Tracks) {
        if (takesPart(line)) {
            line.init_savemidi(ctx);
            playback.TrackPlayState[static_cast<std::size_t>(line.LineHao)] = -1;
        }
    }
    playback.PlayColumn = 0;
    preparePlayPlan(song, playback);
    const long ticks = tickBound(song, playback.Plan, playback.Sounds);
    for (long tick = 0; tick < ticks && playback.IsPlaying == -1 && !buffer.overflowed; ++tick) {
        if (buffer.DeltaTicks > kFillerAfter) {
            buffer.append({buffer.DeltaTicks, 0xFF, 0x01, 0x04, 'O', 'r', 'v', 'y'});
            buffer.DeltaTicks = 0;
        }
        PlayTick(ctx);
        ++buffer.DeltaTicks;
    }
    playback.IsPlaying = 0;
    playback.ExportMode = 0;
    return buffer;
}

std::vector<TimedMessage> exportedMessages(const MidiExportBuffer& buffer, std::int16_t tempo) {
    const double microsPerTick = 60'000'000.0 / exportTempo(tempo) / 96.0;
    const std::vector<std::uint8_t>& b = buffer.MidiBuffer;
    std::vector<TimedMessage> messages;
    long ticks = 0;
    std::size_t i = 0;
    while (i + 2 < b.size()) {
        ticks += b[i];
        const std::uint8_t status = b[i + 1];
        if (status == 0xFF) {
            i += 4 + static_cast<std::size_t>(b[i + 3]);  // meta event: tempo, text, filler
            continue;
        }
        const auto micros = static_cast<std::int64_t>(static_cast<double>(ticks) * microsPerTick);
        if ((status & 0xF0) == 0xC0) {
            messages.push_back({micros, shortMessage(status, b[i + 2], b[i + 2])});
            i += 3;
        } else if (i + 3 < b.size()) {
            messages.push_back({micros, shortMessage(status, b[i + 2], b[i + 3])});
            i += 4;
        } else {
            break;
        }
    }
    return messages;
}

std::int64_t exportedEndMicros(const MidiExportBuffer& buffer, std::int16_t tempo) {
    const double microsPerTick = 60'000'000.0 / exportTempo(tempo) / 96.0;
    const std::vector<std::uint8_t>& b = buffer.MidiBuffer;
    long ticks = buffer.DeltaTicks;
    std::size_t i = 0;
    while (i + 2 < b.size()) {
        ticks += b[i];
        const std::uint8_t status = b[i + 1];
        if (status == 0xFF) {
            i += 4 + static_cast<std::size_t>(b[i + 3]);
        } else {
            i += (status & 0xF0) == 0xC0 ? 3 : 4;
        }
    }
    return static_cast<std::int64_t>(static_cast<double>(ticks) * microsPerTick);
}

std::vector<std::uint8_t> midiFileImage(MidiExportBuffer& buffer, std::string& error) {
    buffer.append({buffer.DeltaTicks, 0xFF, 0x2F, 0x00});
    if (buffer.overflowed) {
        error = "the song's MIDI track is longer than 6400001 bytes";
        return {};
    }
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0,    0,   0,   6,   0,
                                      0,   0,   1,   0,   0x60, 'M', 'T', 'r', 'k'};
    put32(file, static_cast<std::uint32_t>(buffer.MidiWritePos()));
    file.insert(file.end(), buffer.MidiBuffer.begin(), buffer.MidiBuffer.end());
    return file;
}

bool SaveMidiFile(const std::string& path, MidiExportBuffer& buffer, std::string& error) {
    const std::vector<std::uint8_t> file = midiFileImage(buffer, error);
    if (file.empty()) {
        return false;
    }
    return writeFileAtomically(path, file, error);
}

}  // namespace lumora

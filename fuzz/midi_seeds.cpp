// Writes MIDI files into a folder, as the starting corpus of midi_fuzz: a song
// of our own MIDI export, and small files of format 0 and 1 with the events
// the reader looks at (names, programs, tempo, key and time signatures, lyrics,
// running status, system exclusive data and a percussion channel).
//
//   midi_seeds OUTDIR

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "editing/EditContext.h"
#include "files/MidiExport.h"
#include "interchange/Readers.h"
#include "model/CellGrid.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/MidiOut.h"
#include "playback/PlaybackState.h"

namespace {

using namespace lumora;
using Bytes = std::vector<std::uint8_t>;

class SilentOut : public MidiOut {
  public:
    void open() override {}
    void close() override {}
    void send(std::uint32_t) override {}
};

void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
    }
}

void chunk(Bytes& out, std::string_view id, const Bytes& data) {
    out.insert(out.end(), id.begin(), id.end());
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// Track data is written out directly: deltas below 128 take one byte.
Bytes file(int format, std::initializer_list<Bytes> tracks) {
    Bytes out;
    chunk(
        out, "MThd",
        {0, static_cast<std::uint8_t>(format), 0, static_cast<std::uint8_t>(tracks.size()), 0, 96});
    for (const Bytes& t : tracks) {
        chunk(out, "MTrk", t);
    }
    return out;
}

// The start-up song's main melody with a quarter, two eighths and a triplet,
// written by the note writer and exported as the editor exports it.
Bytes exportedSong() {
    Song song;
    PlaybackState playback;
    RecordingUiHost ui;
    InitSong(song, ui);
    EditContext edit{song, playback, ui};
    track& melody = song.Tracks[kMainMelodyLine];
    melody.writeYin(edit, 1, 2, 0);
    melody.writeYin(edit, 3, 3, 1);
    melody.writeYin(edit, 4, 4, 1);
    melody.writeYin(edit, 6, 6 | kFlagTriplet, 1);
    SilentOut out;
    MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
    std::string error;
    return midiFileImage(buffer, error);
}

bool write(const std::string& dir, std::string_view name, const Bytes& bytes) {
    const std::string path = dir + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out || bytes.empty()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    // A seed the reader refuses would start the fuzzer outside every file it reads.
    if (const ReadResult read = readMidi(bytes); !read.music) {
        std::fprintf(stderr, "%s is refused: %s\n", path.c_str(), read.error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: midi_seeds OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Bytes conductor = {0, 0xFF, 0x03, 4,    'S', 'o',  'n',  'g', 0,    0xFF, 0x51,
                             3, 0x07, 0xA1, 0x20, 0,   0xFF, 0x58, 4,   6,    3,    24,
                             8, 0,    0xFF, 0x59, 2,   0xFD, 1,    0,   0xFF, 0x2F, 0};
    // Running status, a note on of velocity 0 as note off, a chord and a lyric.
    const Bytes melody = {0,   0xFF, 0x03, 5,    'F', 'l', 'u', 't',  'e',  0,    0xC0, 73,
                          0,   0x90, 60,   80,   0,   64,  80,  0,    0xFF, 0x05, 2,    'l',
                          'a', 48,   60,   0,    0,   64,  0,   0,    62,   80,   0x30, 0x80,
                          62,  0,    0,    0xF0, 3,   1,   2,   0xF7, 0,    0xFF, 0x2F, 0};
    const Bytes drums = {0, 0x99, 36, 100, 24, 36, 0, 0, 0xFF, 0x2F, 0};
    const Bytes single = {0,  0xFF, 0x58, 4,  2,   1,    24,  8, 0,    0x90, 60, 80,
                          32, 0x91, 67,   80, 32,  0x80, 60,  0, 0,    0x81, 67, 0,
                          0,  0xFF, 0x01, 3,  'a', 'b',  'c', 0, 0xFF, 0x2F, 0};
    bool ok = write(dir, "exported.mid", exportedSong());
    ok = write(dir, "format1.mid", file(1, {conductor, melody, drums})) && ok;
    ok = write(dir, "format0.mid", file(0, {single})) && ok;
    return ok ? 0 : 1;
}

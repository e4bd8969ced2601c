// Writes the largest song a song file holds, for timing the exports on it by hand
// (scripts/bench-largest-song): 592 dense 4/4 measures (columns 0..9473), all 21 lines in
// use (chords, the main melody, 16 melodies, a lyrics line of 32767 characters, two drum
// lines). Usage: largest_song OUT.MUS
#include <cstdio>
#include <fstream>
#include <string>

#include "DenseMeasure.h"
#include "files/SongFile.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"

namespace {

using namespace lumora;
using namespace lumora::bench;

constexpr int kMeasures = 592;  // the closing bar at 9472, the most whole measures that fit
constexpr int kLyricsLine = 18;
constexpr int kFirstDrumLine = 19;
constexpr std::size_t kLyricsCharacters = 32767;

std::string_view kindOf(int line) {
    if (line == kChordLine) {
        return kKindChord;
    }
    if (line == kMainMelodyLine) {
        return kKindMainMelody;
    }
    return line == kLyricsLine ? kKindLyrics : line >= kFirstDrumLine ? kKindDrums : kKindMelody;
}

// Starts from InitSong's defaults. It then writes each line whole: its kind, a name, a bar at the
// start of each measure and that measure's cells. Last come the closing bar, EndColumn and the
// lyrics.
Song largestSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    song.SongHeader.Title = "最长的歌";
    CellGrid& grid = song.ScoreGrid;
    for (int line = 0; line < kLines; ++line) {
        const std::string_view kind = kindOf(line);
        track& t = song.Tracks[static_cast<std::size_t>(line)];
        t.shuxing = kind;
        t.name = "声部" + std::to_string(line);
        for (int m = 0; m < kMeasures; ++m) {
            const int bar = m * kMeasureWidth;
            grid.setCell(bar, line, Cell{kCodeBar, 0});
            if (isBeatKind(kind)) {
                for (std::size_t beat = 0; beat < kBeatColumns.size(); ++beat) {
                    // On the chord line the even beats (0, 2, …) get code 96 and the odd beats get
                    // a rest. On drum lines every beat is a rest. Attribute 1 marks only the first
                    // beat of each measure.
                    const std::uint8_t note = kind == kKindChord && beat % 2 == 0 ? 96 : kCodeRest;
                    grid.setCell(bar + kBeatColumns[beat], line,
                                 Cell{note, static_cast<std::uint8_t>(beat == 0 ? 1 : 0)});
                }
            } else {
                writeMelodyMeasure(grid, line, m);
            }
        }
        // This closing bar after the last measure gives measure 591 a bar on both sides.
        grid.setCell(kMeasures * kMeasureWidth, line, Cell{kCodeBar, 0});
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(kMeasures * kMeasureWidth + 1);
    const std::u32string words = U"春眠不觉晓处处闻啼鸟夜来风雨声花落知多少";
    std::u32string& geci = song.Tracks[kLyricsLine].geci;
    geci.clear();
    // Cycles through the 20 characters of words by i % words.size(). This fills the lyrics line to
    // exactly kLyricsCharacters, whatever the number of columns.
    for (std::size_t i = 0; i < kLyricsCharacters; ++i) {
        geci.push_back(words[i % words.size()]);
    }
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: largest_song OUT.MUS\n");
        return 2;
    }
    const Song song = largestSong();
    // A non-empty error means the song could not be encoded. Nothing is written, and the exit code
    // is 1.
    const EncodedSong encoded = encodeSongFile(song, song.SongHeader.Title);
    if (!encoded.error.empty()) {
        std::fprintf(stderr, "largest_song: %s\n", encoded.error.c_str());
        return 1;
    }
    // Decodes the bytes just encoded, so a file that would not open again is never written to
    // disk.
    const DecodedSong decoded = decodeSongFile(encoded.bytes);
    if (decoded.error != SongFileError::None) {
        std::fprintf(stderr, "largest_song: the song does not open: %s\n", decoded.detail.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(encoded.bytes.data()),
              static_cast<std::streamsize>(encoded.bytes.size()));
    // The stream tests false if opening or writing argv[1] failed. That gives exit code 1, against
    // 2 for wrong usage.
    return out ? 0 : 1;
}

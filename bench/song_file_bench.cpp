// Song-file speed on the largest song the editor can hold: 10000 columns, all
// 21 lines in use. Saving and opening must feel instant (a few milliseconds)
// even then; SaveSong includes the flush to disk, so its figure depends on the
// file system under TMPDIR.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "files/SongFile.h"
#include "files/SongFileIO.h"
#include "harmony/KeyChordCodes.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"

namespace {

using namespace lumora;

constexpr int kMeasureWidth = 9;  // a 4/4 measure: bar, then eight columns
constexpr std::int16_t kEndColumn = 10000;

constexpr int kLyricsLine = 2;
constexpr int kFirstDrumLine = 19;

// One 4/4 measure of a melody line, columns 1..8 after the opening bar, as the
// re-layout leaves them (note byte, attribute byte); every layout adds up to 384.
struct MeasureCell {
    int col;
    std::uint8_t note;
    std::uint8_t attr;
};
using MeasureLayout = std::array<MeasureCell, 8>;
constexpr std::array<MeasureLayout, 4> kMelodyLayouts = {{
    // four quarter notes, one an octave up
    {{{1, 2, 0x00}, {3, 4, 0x00}, {5, 6, 0x10}, {7, 5, 0x00}}},
    // eighths, a tied quarter and a rest
    {{{1, 3, 0x01}, {2, 4, 0x01}, {3, 5 | kFlagTie, 0x00}, {5, 5, 0x00}, {7, 1, 0x00}}},
    // a dotted quarter, an eighth, a half note held by a dash
    {{{1, 6, 0x90}, {2, kCodeDot, 0x00}, {3, 7, 0x01}, {5, 8, 0x00}, {6, kCodeDash, 0x00}}},
    // a triplet of eighths, a sharp, two quarters and a rest
    {{{1, 2 | kFlagTriplet, 0x01},
      {2, 3 | kFlagTriplet, 0x01},
      {3, 4 | kFlagTriplet, 0x01},
      {4, kCodeSharp, 0x00},
      {5, 5, 0x00},
      {6, 6, 0x00},
      {7, 1, 0x00}}},
}};

// A full-length song: bar lines every nine columns on every line, a chord line,
// melodies on lines 1..18 except a lyrics line, two drum lines.
Song makeLongSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    song.SongHeader.Title = "长歌";
    song.SongHeader.Comment = "性能测试用的长歌曲";
    song.SongHeader.EndColumn = kEndColumn;
    for (int line = 2; line < kLines; ++line) {
        track& t = song.Tracks[static_cast<std::size_t>(line)];
        t.shuxing = line == kLyricsLine      ? kKindLyrics
                    : line >= kFirstDrumLine ? kKindDrums
                                             : kKindMelody;
        t.name = "声部" + std::to_string(line);
        t.yueqi_bianhao = static_cast<std::int16_t>(line * 3);
    }

    std::mt19937 random(20040101);
    std::uniform_int_distribution<std::size_t> pickLayout(0, kMelodyLayouts.size() - 1);
    std::uniform_int_distribution<int> pickChord(1, 7);
    for (int bar = 0; bar < kEndColumn; bar += kMeasureWidth) {
        for (int line = 0; line < kLines; ++line) {
            song.ScoreGrid.note(bar, line) = kCodeBar;
        }
        if (bar + kMeasureWidth >= kEndColumn) {
            break;  // the closing bar at EndColumn - 1
        }
        for (int beat = 0; beat < 4; ++beat) {
            const int col = bar + 1 + 2 * beat;
            song.ScoreGrid.note(col, kChordLine) =
                beat % 2 == 0 ? static_cast<std::uint8_t>(pickChord(random) << 5) : kChordContinue;
            song.ScoreGrid.attr(col, kChordLine) = 2;
            for (int line = kFirstDrumLine; line < kLines; ++line) {
                song.ScoreGrid.note(col, line) = 1;
                song.ScoreGrid.attr(col, line) = static_cast<std::uint8_t>(line - kFirstDrumLine);
            }
        }
        for (int line = 1; line < kFirstDrumLine; ++line) {
            for (const MeasureCell& cell : kMelodyLayouts[pickLayout(random)]) {
                if (cell.note != 0) {
                    song.ScoreGrid.note(bar + cell.col, line) = cell.note;
                    song.ScoreGrid.attr(bar + cell.col, line) = cell.attr;
                }
            }
        }
    }

    // One lyrics character per column, a syllable under each note of the line.
    std::u32string& geci = song.Tracks[kLyricsLine].geci;
    const std::u32string syllables = U"春风吹绿了江南岸明月何时照我还";
    geci.clear();
    for (int col = 0; col < kEndColumn; ++col) {
        const std::uint8_t code = cellCode(song.ScoreGrid.note(col, kLyricsLine));
        geci += code == kCodeBar ? U'｜'
                : code >= 2 && code <= 8
                    ? syllables[static_cast<std::size_t>(col) % syllables.size()]
                    : U'\u3000';
    }
    return song;
}

const Song& longSong() {
    static const Song song = makeLongSong();
    return song;
}

// A fresh folder under TMPDIR for one benchmark, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / ("lumora-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

void BM_EncodeSongFile(benchmark::State& state) {
    const Song& song = longSong();
    std::size_t bytes = 0;
    for (auto _ : state) {
        EncodedSong encoded = encodeSongFile(song, song.SongHeader.Title);
        if (!encoded.error.empty()) {
            state.SkipWithError(encoded.error.c_str());
            break;
        }
        bytes = encoded.bytes.size();
        benchmark::DoNotOptimize(encoded.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeSongFile)->Unit(benchmark::kMicrosecond);

void BM_DecodeSongFile(benchmark::State& state) {
    const Song& song = longSong();
    const EncodedSong encoded = encodeSongFile(song, song.SongHeader.Title);
    for (auto _ : state) {
        DecodedSong decoded = decodeSongFile(encoded.bytes);
        if (decoded.error != SongFileError::None) {
            state.SkipWithError(decoded.detail.c_str());
            break;
        }
        benchmark::DoNotOptimize(decoded.contents.grid);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * encoded.bytes.size()));
}
BENCHMARK(BM_DecodeSongFile)->Unit(benchmark::kMicrosecond);

void BM_SaveSong(benchmark::State& state) {
    const ScratchDir dir;
    const std::string path = dir.file("长歌.MUS");
    Song song = longSong();
    RecordingUiHost ui;
    for (auto _ : state) {
        const FileOutcome outcome = SaveSong(song, path, song.SongHeader.Title, ui);
        if (!outcome.ok) {
            state.SkipWithError(outcome.detail.c_str());
            break;
        }
    }
}
BENCHMARK(BM_SaveSong)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OpenSong(benchmark::State& state) {
    const ScratchDir dir;
    const std::string path = dir.file("长歌.MUS");
    Song song = longSong();
    RecordingUiHost ui;
    if (!SaveSong(song, path, song.SongHeader.Title, ui).ok) {
        state.SkipWithError("cannot write the song to open");
        return;
    }
    for (auto _ : state) {
        const FileOutcome outcome = OpenSong(song, path, ui);
        if (!outcome.ok) {
            state.SkipWithError(outcome.detail.c_str());
            break;
        }
        benchmark::DoNotOptimize(song.ScoreGrid);
    }
    if (song.ScoreGrid != longSong().ScoreGrid) {
        state.SkipWithError("the opened song differs from the one saved");
    }
}
BENCHMARK(BM_OpenSong)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

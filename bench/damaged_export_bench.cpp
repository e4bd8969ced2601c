// The exports of a short song whose cells are damaged: every cell that is not
// a bar line holds arbitrary bytes, and the lines carry kinds the players do
// not know. The reader refuses such a song, but the exports must still do no
// more work than its length calls for.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "files/MidiExport.h"
#include "files/MusicXmlExport.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"

namespace {

using namespace lumora;

constexpr int kMeasures = 8;  // 4/4: 73 columns

std::unique_ptr<Song> damagedSong(std::uint32_t seed) {
    auto song = std::make_unique<Song>();
    RecordingUiHost ui;
    InitSong(*song, ui);
    const std::array<std::string, 5> kinds = {std::string(kKindMelody), std::string(kKindDrums),
                                              std::string(kKindLyrics), "和声", "歌祠"};
    for (int line = 2; line < kLines; ++line) {
        song->Tracks[static_cast<std::size_t>(line)].shuxing =
            kinds[static_cast<std::size_t>(line) % kinds.size()];
    }
    PlaybackState playback;
    EditContext ctx{*song, playback, ui};
    for (int m = 0; m < kMeasures; ++m) {
        extendScore(ctx);
    }
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    for (int col = 0; col < song->SongHeader.EndColumn; ++col) {
        for (int line = 0; line < kLines; ++line) {
            if (song->ScoreGrid.note(col, line) != kCodeBar) {
                song->ScoreGrid.setCell(col, line, Cell{next(), next()});
            }
        }
    }
    return song;
}

void BM_DamagedMidiExport(benchmark::State& state) {
    const auto damaged = damagedSong(static_cast<std::uint32_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto song = std::make_unique<Song>(*damaged);
        PlaybackState playback;
        NullOut silent;
        RecordingUiHost quiet;
        const MidiExportBuffer buffer = ExportMidi(*song, playback, silent, quiet);
        bytes = buffer.MidiWritePos();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["columns"] = damaged->SongHeader.EndColumn;
    state.counters["track_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DamagedMidiExport)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_DamagedMusicXmlExport(benchmark::State& state) {
    const auto damaged = damagedSong(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(musicXmlDocument(*damaged).size());
    }
}
BENCHMARK(BM_DamagedMusicXmlExport)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Times the automatic chords on a long song whose melody lines hold more
// measures between them than the measure table has numbers for.
#include <benchmark/benchmark.h>

#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "harmony/Accompaniment.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"

namespace {

using namespace lumora;

constexpr int kMeasures = 1000;
constexpr int kLastMelodyLine = 19;

// Quarter notes of changing degrees on lines 1..19, laid out as the editor
// lays them out: a bar line every 9 columns, the beats on the odd columns.
Song melodySong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    for (int line = 2; line <= kLastMelodyLine; ++line) {
        song.Tracks[static_cast<std::size_t>(line)].shuxing = kKindMelody;
    }
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int m = 0; m < kMeasures; ++m) {
        const int start = song.SongHeader.EndColumn;
        extendScore(ctx);
        for (int beat = 0; beat < 4; ++beat) {
            const int col = start + 2 * beat;
            for (int line = 1; line <= kLastMelodyLine; ++line) {
                song.ScoreGrid.setCell(
                    col, line, Cell{static_cast<std::uint8_t>(2 + (m * 3 + beat + line) % 7), 0});
            }
        }
    }
    return song;
}

void BM_AutoHexian19Lines1000Measures(benchmark::State& state) {
    Song song = melodySong();
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx{song, playback, ui};
    MelodyTally tally;
    // The chords go into a song in C, so every run finds and writes the same.
    for (auto _ : state) {
        autoHexian(ctx, tally);
        benchmark::DoNotOptimize(song.ScoreGrid.note(1, kChordLine));
    }
    const int lastMeasureStart = 9 * (kMeasures - 1);
    if (song.ScoreGrid.note(1, kChordLine) <= 30 || song.ScoreGrid.attr(1, kChordLine) != 3 ||
        song.ScoreGrid.note(lastMeasureStart + 1, kChordLine) <= 30) {
        state.SkipWithError("the first and the last measure got no chord");
    }
}
BENCHMARK(BM_AutoHexian19Lines1000Measures)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

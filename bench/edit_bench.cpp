// Times one note written into the first measure of a long song, with the
// re-layout that moves the other 999 measures of all 21 lines.
#include <benchmark/benchmark.h>

#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"

namespace {

using namespace lumora;

constexpr int kMeasures = 1000;

Song longSong(bool allLinesInUse = true) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    for (int line = 2; line < kLines && allLinesInUse; ++line) {
        song.Tracks[static_cast<std::size_t>(line)].shuxing = kKindMelody;
    }
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int m = 0; m < kMeasures; ++m) {
        extendScore(ctx);
    }
    if (!allLinesInUse) {
        // As an opened file leaves them: lines without a kind hold no cells.
        for (int line = 2; line < kLines; ++line) {
            for (int col = 0; col < kColumns; ++col) {
                song.ScoreGrid.setCell(col, line, Cell{});
            }
        }
    }
    return song;
}

void BM_WriteEighthIntoFirstMeasure(benchmark::State& state) {
    const Song original = longSong(state.range(0) != 0);
    PlaybackState playback;
    RecordingUiHost ui;
    for (auto _ : state) {
        state.PauseTiming();
        Song song = original;
        EditContext ctx{song, playback, ui};
        state.ResumeTiming();
        // An eighth on the first quarter rest: the measure gets one column wider.
        song.Tracks[kMainMelodyLine].writeYin(ctx, 1, 6, 1);
        benchmark::DoNotOptimize(song.SongHeader.EndColumn);
        state.PauseTiming();
        if (song.SongHeader.EndColumn != original.SongHeader.EndColumn + 1) {
            state.SkipWithError("the write did not widen the measure");
        }
        state.ResumeTiming();
    }
}
// Argument 1: all 21 lines in use; 0: only the chord line and the melody, the
// other lines empty as after opening a file.
BENCHMARK(BM_WriteEighthIntoFirstMeasure)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RewriteSameValue(benchmark::State& state) {
    Song song = longSong();
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx{song, playback, ui};
    song.Tracks[kMainMelodyLine].writeYin(ctx, 1, 6, 1);
    for (auto _ : state) {
        // Same value over the note: nothing moves.
        song.Tracks[kMainMelodyLine].writeYin(ctx, 1, 5, 1);
        benchmark::DoNotOptimize(song.ScoreGrid.note(1, kMainMelodyLine));
    }
}
BENCHMARK(BM_RewriteSameValue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

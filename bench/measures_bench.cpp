// Whole measures on a 1000-measure 4/4 song with all 21 lines in use: 100
// measures copied, pasted into the middle and deleted again. Each paste or
// delete moves the 500 measures after it on every line and in the lyrics.
#include <benchmark/benchmark.h>

#include <string>

#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/MeasureEdit.h"
#include "editing/NoteWriter.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"

namespace {

using namespace lumora;

constexpr int kMeasures = 1000;
constexpr int kBlockMeasures = 100;
// Measure 500, so each paste or delete has about half the song's measures after it to move.
constexpr int kMiddle = kMeasures / 2;

// Lines 2..16 melodies, 17 and 18 drums, 19 and 20 lyrics. Every beat of a
// melody holds a quarter note (now and then tied to the next), every beat of
// the chord line a chord, every beat of a drum line a pattern, and every
// column of a lyrics line a character.
Song longSong() {
    // Line kinds are set before the 1000 measures are added, so extendScore runs with every line
    // already in use. The cells are written afterwards over what it laid down.
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int line = 2; line < kLines; ++line) {
        setLineKind(ctx, line, line <= 16 ? kKindMelody : line <= 18 ? kKindDrums : kKindLyrics);
    }
    for (int m = 0; m < kMeasures; ++m) {
        extendScore(ctx);
    }
    CellGrid& grid = song.ScoreGrid;
    const int end = song.SongHeader.EndColumn;
    for (int col = 1; col < end; ++col) {
        if (grid.note(col, kMainMelodyLine) != kCodeRest) {
            continue;
        }
        for (int line = 0; line <= 18; ++line) {
            if (line == kChordLine) {
                // Chord codes run from 34 to 223, all with attribute 2. For example, column 200
                // gives 34 + 200 % 190 = 44.
                grid.setCell(col, line, Cell{static_cast<std::uint8_t>(34 + col % 190), 2});
            } else if (line >= 17) {
                grid.attr(col, line) = static_cast<std::uint8_t>(col % 50);
            } else {
                auto note = static_cast<std::uint8_t>(2 + (col + line) % 7);
                if ((col + line) % 11 == 0) {
                    note |= kFlagTie;
                }
                grid.setCell(col, line, Cell{note, static_cast<std::uint8_t>(16 * (line % 2))});
            }
        }
    }
    for (int line = 19; line < kLines; ++line) {
        std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
        for (std::size_t k = 0; k < geci.size(); ++k) {
            geci[k] =
                static_cast<char32_t>(0x4E00 + (k * 7 + static_cast<std::size_t>(line)) % 500);
        }
    }
    return song;
}

MeasureBlock firstHundred(const Song& song) {
    // Measures 1 to 100. A failed copy yields an empty block, which the paste and delete checks
    // then report.
    return copyMeasures(song, {1, kBlockMeasures}).value_or(MeasureBlock{});
}

void BM_Copy100Measures(benchmark::State& state) {
    const Song song = longSong();
    for (auto _ : state) {
        // Both ends are included, as in firstHundred: 500..599 is 100 measures.
        auto block = copyMeasures(song, {kMiddle, kMiddle + kBlockMeasures - 1});
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_Copy100Measures)->Unit(benchmark::kMillisecond);

void BM_Paste100MeasuresIntoTheMiddle(benchmark::State& state) {
    const Song original = longSong();
    const MeasureBlock block = firstHundred(original);
    PlaybackState playback;
    RecordingUiHost ui;
    Song song = original;
    for (auto _ : state) {
        // The song is reset from the untouched original with timing paused. That way every paste
        // starts from the same 1000 measures, and the copy of the song is not counted.
        state.PauseTiming();
        song = original;
        EditContext ctx{song, playback, ui};
        state.ResumeTiming();
        const MeasureEditResult result = insertMeasures(ctx, kMiddle, block);
        benchmark::DoNotOptimize(song.SongHeader.EndColumn);
        state.PauseTiming();
        // The check also runs with timing paused. A paste that took must widen the song by exactly
        // block.width columns.
        if (result != MeasureEditResult::Done ||
            song.SongHeader.EndColumn != original.SongHeader.EndColumn + block.width) {
            state.SkipWithError("the paste did not take");
        }
        state.ResumeTiming();
    }
    state.counters["EndColumn"] = song.SongHeader.EndColumn;
}
BENCHMARK(BM_Paste100MeasuresIntoTheMiddle)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Delete100MeasuresFromTheMiddle(benchmark::State& state) {
    // The 1100-measure song is built once, outside the loop. Each iteration then deletes the 100
    // measures pasted at kMiddle from a fresh copy of it.
    Song pasted = longSong();
    const MeasureBlock block = firstHundred(pasted);
    PlaybackState playback;
    RecordingUiHost ui;
    {
        EditContext ctx{pasted, playback, ui};
        if (insertMeasures(ctx, kMiddle, block) != MeasureEditResult::Done) {
            state.SkipWithError("the paste did not take");
            return;
        }
    }
    Song song = pasted;
    for (auto _ : state) {
        state.PauseTiming();
        song = pasted;
        EditContext ctx{song, playback, ui};
        state.ResumeTiming();
        const MeasureEditResult result =
            deleteMeasures(ctx, {kMiddle, kMiddle + kBlockMeasures - 1});
        benchmark::DoNotOptimize(song.SongHeader.EndColumn);
        state.PauseTiming();
        if (result != MeasureEditResult::Done ||
            song.SongHeader.EndColumn != pasted.SongHeader.EndColumn - block.width) {
            state.SkipWithError("the delete did not take");
        }
        state.ResumeTiming();
    }
    state.counters["EndColumn"] = song.SongHeader.EndColumn;
}
BENCHMARK(BM_Delete100MeasuresFromTheMiddle)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A paste followed by the delete that takes it away again, on one song.
void BM_PasteAndDeleteAgain(benchmark::State& state) {
    // Nothing is reset between iterations. Each delete takes away the paste just made, so the song
    // stays at 1000 measures, and the results go unchecked.
    Song song = longSong();
    const MeasureBlock block = firstHundred(song);
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx{song, playback, ui};
    for (auto _ : state) {
        insertMeasures(ctx, kMiddle, block);
        deleteMeasures(ctx, {kMiddle, kMiddle + kBlockMeasures - 1});
        benchmark::DoNotOptimize(song.SongHeader.EndColumn);
    }
}
BENCHMARK(BM_PasteAndDeleteAgain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

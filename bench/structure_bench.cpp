// A 1000-measure 4/4 song with a melody and chords, plain and full of
// repeats (every four measures |: a b [1. c :| [2. d, and a D.S. al Fine
// through the last hundred): reading the song and unfolding its play order,
// and the MIDI export, which plays every measure as often as the order says.
// The export is also reported per measure played, to compare the two songs.
#include <benchmark/benchmark.h>

#include "editing/EditContext.h"
#include "editing/MarkCommands.h"
#include "editing/NoteWriter.h"
#include "files/MidiExport.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"
#include "score/PlayOrder.h"
#include "score/SongReading.h"

namespace {

using namespace lumora;

constexpr int kMeasures = 1000;

Song longSong(bool repeats) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int m = 0; m < kMeasures; ++m) {
        extendScore(ctx);
    }
    CellGrid& grid = song.ScoreGrid;
    const int end = song.SongHeader.EndColumn;
    for (int col = 1; col < end; ++col) {
        if (grid.note(col, kMainMelodyLine) == kCodeRest) {
            grid.note(col, kMainMelodyLine) = static_cast<std::uint8_t>(2 + col % 7);
            grid.setCell(col, kChordLine, Cell{static_cast<std::uint8_t>(34 + col % 190), 2});
        }
    }
    if (repeats) {
        for (int m = 0; m + 3 < kMeasures; m += 4) {
            toggleMark(ctx, m, m, MarkEntry::RepeatStart);
            toggleMark(ctx, m + 2, m + 2, MarkEntry::Ending1);
            toggleMark(ctx, m + 2, m + 2, MarkEntry::RepeatEnd);
            toggleMark(ctx, m + 3, m + 3, MarkEntry::Ending2);
        }
        toggleMark(ctx, kMeasures - 100, kMeasures - 100, MarkEntry::Segno);
        toggleMark(ctx, kMeasures - 50, kMeasures - 50, MarkEntry::Fine);
        toggleMark(ctx, kMeasures - 1, kMeasures - 1, MarkEntry::DalSegnoAlFine);
    }
    return song;
}

void BM_ReadAndUnfold(benchmark::State& state) {
    const Song song = longSong(state.range(0) != 0);
    std::size_t played = 0;
    for (auto _ : state) {
        const SongReading reading = readSong(song);
        const std::vector<int> order = computePlayOrder(reading);
        played = order.size();
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["measures_played"] = static_cast<double>(played);
}
BENCHMARK(BM_ReadAndUnfold)->Arg(0)->Arg(1)->ArgNames({"repeats"})->Unit(benchmark::kMillisecond);

void BM_MidiExport(benchmark::State& state) {
    Song song = longSong(state.range(0) != 0);
    const double played = static_cast<double>(computePlayOrder(readSong(song)).size());
    NullOut out;
    RecordingUiHost ui;
    std::size_t bytes = 0;
    for (auto _ : state) {
        PlaybackState playback;
        const MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
        bytes = buffer.MidiWritePos();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["measures_played"] = played;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["per_measure_played"] = benchmark::Counter(
        played, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MidiExport)->Arg(0)->Arg(1)->ArgNames({"repeats"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

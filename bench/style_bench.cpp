// Times applying an arrangement style to a 1000-measure song (target: under
// 50 ms): the automatic chords, the chord and drum patterns, the bass line and
// the pad line. Each run starts from the melody alone, as a first application
// does; the copy back to it is left out of the time.
#include <benchmark/benchmark.h>

#include "arrangement/ArrangementStyle.h"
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

// Quarter notes of changing degrees on the main melody, laid out as the
// editor lays them out: a bar line every 9 columns, the beats on the odd columns.
Song melodySong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int m = 0; m < kMeasures; ++m) {
        const int start = song.SongHeader.EndColumn;
        extendScore(ctx);
        for (int beat = 0; beat < 4; ++beat) {
            song.ScoreGrid.setCell(start + 2 * beat, kMainMelodyLine,
                                   Cell{static_cast<std::uint8_t>(2 + (m * 3 + beat) % 7), 0});
        }
    }
    return song;
}

void BM_ApplyStyle1000Measures(benchmark::State& state) {
    const ArrangementStyle& style = arrangementStyles()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(style.id));
    const Song melody = melodySong();
    Song song = melody;
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx{song, playback, ui};
    MelodyTally tally;
    bool changed = true;
    for (auto _ : state) {
        state.PauseTiming();
        song = melody;
        state.ResumeTiming();
        changed = changed && applyStyle(ctx, tally, style);
    }
    const int lastBeat = 9 * (kMeasures - 1) + 1;
    if (!changed || song.ScoreGrid.note(lastBeat, kChordLine) <= 30 ||
        song.ScoreGrid.attr(lastBeat, kChordLine) != style.chords.ending ||
        song.ScoreGrid.note(lastBeat, 3) == kCodeRest) {
        state.SkipWithError("the last measure got no chord, no ending or no bass note");
    }
}
BENCHMARK(BM_ApplyStyle1000Measures)
    ->DenseRange(0, kStyleCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Applying the style again to the song it arranged.
void BM_ReapplyStyle1000Measures(benchmark::State& state) {
    const ArrangementStyle& style = *findStyle("Jazz1");
    Song song = melodySong();
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx{song, playback, ui};
    MelodyTally tally;
    applyStyle(ctx, tally, style);
    for (auto _ : state) {
        benchmark::DoNotOptimize(applyStyle(ctx, tally, style));
    }
}
BENCHMARK(BM_ReapplyStyle1000Measures)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

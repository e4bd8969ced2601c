// Flowing a 500-syllable verse (Chinese characters and hyphenated Latin words, a held
// syllable now and then) into a 1000-measure 4/4 song of quarter notes, and the same
// song's note write in the middle, which keeps every flowed word on its note.
#include <benchmark/benchmark.h>

#include <string>

#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/NoteWriter.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"
#include "score/SongReading.h"

namespace {

using namespace lumora;

constexpr int kMeasures = 1000;
constexpr int kLyrics = 2;

Song longSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int m = 0; m < kMeasures; ++m) {
        extendScore(ctx);
    }
    setLineKind(ctx, kLyrics, kKindLyrics);
    CellGrid& grid = song.ScoreGrid;
    for (int col = 1; col < song.SongHeader.EndColumn; ++col) {
        if (grid.note(col, kMainMelodyLine) == kCodeRest) {
            grid.note(col, kMainMelodyLine) = static_cast<std::uint8_t>(2 + col % 7);
        }
    }
    return song;
}

std::u32string verse() {
    std::u32string text;
    for (int i = 0; i < 100; ++i) {
        text += U"好一朵 Tra-la_ ";  // 6 notes: 3 words, 2 syllables, a held note
    }
    return text;  // 500 syllables and holds, 600 notes
}

void BM_FlowVerse(benchmark::State& state) {
    const Song start = longSong();
    const std::u32string text = verse();
    PlaybackState playback;
    RecordingUiHost ui;
    for (auto _ : state) {
        state.PauseTiming();
        Song song = start;
        EditContext ctx{song, playback, ui};
        state.ResumeTiming();
        benchmark::DoNotOptimize(flowLyrics(ctx, kLyrics, 0, text));
    }
}
BENCHMARK(BM_FlowVerse)->Unit(benchmark::kMillisecond);

// An eighth written into measure 50 of the song with the verse flowed, and without.
void BM_WriteWithWords(benchmark::State& state) {
    Song start = longSong();
    PlaybackState playback;
    RecordingUiHost ui;
    if (state.range(0) != 0) {
        EditContext ctx{start, playback, ui};
        flowLyrics(ctx, kLyrics, 0, verse());
    }
    const int col = readSong(start).measures[50].openBar + 3;
    for (auto _ : state) {
        state.PauseTiming();
        Song song = start;
        EditContext ctx{song, playback, ui};
        state.ResumeTiming();
        song.Tracks[kMainMelodyLine].writeYin(ctx, static_cast<std::int16_t>(col), 3, 1);
    }
}
BENCHMARK(BM_WriteWithWords)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The edit history on a 1000-measure song with every line in use: the time
// record() takes after a note write that moves the rest of the score, undo
// and redo of it, and the memory 500 such writes leave in the history.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/NoteWriter.h"
#include "editing/SongHistory.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"

namespace {

using namespace lumora;

constexpr int kMeasures = 1000;
constexpr char kTitle[] = "长歌";

// Lines 2..16 melodies, 17 drums, 18..20 lyrics.
Song longSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int line = 2; line < kLines; ++line) {
        setLineKind(ctx, line, line <= 16 ? kKindMelody : line == 17 ? kKindDrums : kKindLyrics);
    }
    for (int m = 0; m < kMeasures; ++m) {
        extendScore(ctx);
    }
    return song;
}

void BM_RecordAfterNoteWrite(benchmark::State& state) {
    const Song original = longSong();
    PlaybackState playback;
    RecordingUiHost ui;
    Song song = original;
    SongHistory history;
    std::size_t stepBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        song = original;
        history.reset(song, kTitle);
        const std::size_t bare = history.memoryBytes();
        EditContext ctx{song, playback, ui};
        // An eighth on the first quarter rest: the rest of the score moves a column.
        song.Tracks[kMainMelodyLine].writeYin(ctx, 1, 6, 1);
        state.ResumeTiming();
        const bool stored = history.record(song, kTitle);
        state.PauseTiming();
        if (!stored) {
            state.SkipWithError("the write stored no step");
        }
        stepBytes = history.memoryBytes() - bare;
        state.ResumeTiming();
    }
    state.counters["step_bytes"] = static_cast<double>(stepBytes);
}
BENCHMARK(BM_RecordAfterNoteWrite)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_UndoRedoNoteWrite(benchmark::State& state) {
    Song song = longSong();
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx{song, playback, ui};
    SongHistory history;
    std::string title = kTitle;
    history.reset(song, title);
    song.Tracks[kMainMelodyLine].writeYin(ctx, 1, 6, 1);
    if (!history.record(song, title)) {
        state.SkipWithError("the write stored no step");
    }
    for (auto _ : state) {
        history.undo(song, title);
        history.redo(song, title);
        benchmark::DoNotOptimize(song.SongHeader.EndColumn);
    }
}
BENCHMARK(BM_UndoRedoNoteWrite)->Unit(benchmark::kMicrosecond);

// 500 writes of notes of random pitch and length into the first ten measures
// of random melody lines, each one recorded; the time is that of the writes
// and the records together.
void BM_HistoryOf500NoteWrites(benchmark::State& state) {
    const Song original = longSong();
    PlaybackState playback;
    RecordingUiHost ui;
    for (auto _ : state) {
        state.PauseTiming();
        Song song = original;
        EditContext ctx{song, playback, ui};
        SongHistory history;
        history.reset(song, kTitle);
        const std::size_t bare = history.memoryBytes();
        std::mt19937 random(500u);
        auto pick = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        std::chrono::steady_clock::duration recording{};
        int steps = 0;
        int tries = 0;
        state.ResumeTiming();
        for (; steps < 500 && tries < 10000; ++tries) {
            const int line = pick(1, 16);
            const int col = pick(1, 10 * measureTemplateWidth(kTime44));
            song.Tracks[static_cast<std::size_t>(line)].writeYin(
                ctx, static_cast<std::int16_t>(col), static_cast<std::uint8_t>(pick(2, 8)),
                static_cast<std::uint8_t>(pick(0, 2)));
            const auto start = std::chrono::steady_clock::now();
            steps += history.record(song, kTitle) ? 1 : 0;
            recording += std::chrono::steady_clock::now() - start;
        }
        state.PauseTiming();
        if (steps < 500) {
            state.SkipWithError("fewer than 500 writes changed the song");
        }
        const auto memory = static_cast<double>(history.memoryBytes());
        state.counters["history_MB"] = memory / (1 << 20);
        state.counters["steps_kept"] = static_cast<double>(history.undoCount());
        state.counters["bytes_per_step"] =
            (memory - static_cast<double>(bare)) / static_cast<double>(steps);
        state.counters["record_us_mean"] =
            std::chrono::duration<double, std::micro>(recording).count() / tries;
        state.counters["start_MB"] = static_cast<double>(bare) / (1 << 20);
        state.counters["final_EndColumn"] = song.SongHeader.EndColumn;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryOf500NoteWrites)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

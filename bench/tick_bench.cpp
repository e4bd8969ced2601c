// The cost of one playback tick with every line busy, and of exporting a
// long song with every line busy.
#include <benchmark/benchmark.h>

#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "files/MidiExport.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/MidiOut.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"
#include "playback/Transport.h"

namespace {

using namespace lumora;

class CountingOut : public MidiOut {
  public:
    void open() override {}
    void close() override {}
    void send(std::uint32_t message) override { sum += message; }
    std::uint64_t sum = 0;
};

// Quarter notes on 18 melody lines, a chord with a broken-chord pattern on
// every beat and two drum lines, measure after measure.
Song busySong(int measures) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    for (int line = 2; line < kLines; ++line) {
        song.Tracks[static_cast<std::size_t>(line)].shuxing = line >= 19 ? kKindDrums : kKindMelody;
    }
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int m = 0; m < measures; ++m) {
        const int start = song.SongHeader.EndColumn;
        extendScore(ctx);
        for (int beat = 0; beat < 4; ++beat) {
            const int col = start + 2 * beat;
            song.ScoreGrid.setCell(
                col, kChordLine,
                Cell{static_cast<std::uint8_t>(beat == 0 ? 96 + 32 * (m % 4) : 1),
                     static_cast<std::uint8_t>(beat == 0 ? 2 + m % 9 : 0)});
            for (int line = 1; line < 19; ++line) {
                song.ScoreGrid.setCell(
                    col, line, Cell{static_cast<std::uint8_t>(2 + (m + beat + line) % 7), 0x10});
            }
            for (int line = 19; line < kLines; ++line) {
                song.ScoreGrid.setCell(
                    col, line, Cell{1, static_cast<std::uint8_t>(beat == 0 ? 2 + m % 30 : 0)});
            }
        }
    }
    return song;
}

void BM_PlayTickAllLinesBusy(benchmark::State& state) {
    Song song = busySong(100);
    PlaybackState playback;
    RecordingUiHost ui;
    CountingOut out;
    PlayContext ctx{song, playback, out, ui};
    beginPlayback(ctx);
    for (auto _ : state) {
        if (playback.IsPlaying == 0) {
            state.PauseTiming();
            beginPlayback(ctx);
            state.ResumeTiming();
        }
        PlayTick(ctx);
    }
    benchmark::DoNotOptimize(out.sum);
}
BENCHMARK(BM_PlayTickAllLinesBusy);

void BM_ExportThousandMeasures(benchmark::State& state) {
    Song song = busySong(1000);
    PlaybackState playback;
    RecordingUiHost ui;
    CountingOut out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
        bytes = buffer.MidiWritePos();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["track_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportThousandMeasures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

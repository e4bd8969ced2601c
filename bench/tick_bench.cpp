// The cost of one playback tick with every line busy, and of exporting a
// long song with every line busy.
#include <benchmark/benchmark.h>

#include <array>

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
#include "score/NoteMarks.h"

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

// The busy song with marks on every melody note: a dynamic on each
// measure's first, then staccato, accent and tenuto (no fermata or trill, so
// that it plays as long and strikes as many notes as the unmarked song).
Song markedSong(int measures) {
    Song song = busySong(measures);
    constexpr std::array<Dynamic, 4> kLevels = {Dynamic::p, Dynamic::mf, Dynamic::f, Dynamic::mp};
    constexpr std::array<NoteMark, 3> kMarks = {NoteMark::Staccato, NoteMark::Accent,
                                                NoteMark::Tenuto};
    for (int col = 0; col < song.SongHeader.EndColumn; ++col) {
        for (int line = 1; line < 19; ++line) {
            if (!carriesNoteMarks(song.ScoreGrid.note(col, line))) {
                continue;
            }
            NoteMarks marks;
            marks.set(kMarks[static_cast<std::size_t>(col + line) % kMarks.size()], true);
            if (col % 9 == 1) {
                marks.dynamic = kLevels[static_cast<std::size_t>(col / 9) % kLevels.size()];
            }
            writeNoteMarks(song.ScoreGrid, col, line, marks);
        }
    }
    return song;
}

// The marked song with a short grace note before the first note of every
// measure on every melody line, and a long one before the note after it: it
// strikes more notes than the marked song, each a change inside a note's time.
Song gracedSong(int measures) {
    Song song = markedSong(measures);
    for (int line = 1; line < 19; ++line) {
        int count = 0;
        for (int col = 0; col < song.SongHeader.EndColumn; ++col) {
            if (song.ScoreGrid.note(col, line) == kCodeBar) {
                count = 0;
                continue;
            }
            if (!carriesNoteMarks(song.ScoreGrid.note(col, line)) || ++count > 2) {
                continue;
            }
            NoteMarks marks = readNoteMarks(song.ScoreGrid, col, line);
            marks.graces = true;
            writeNoteMarks(song.ScoreGrid, col, line, marks);
            song.Extras.graces[static_cast<std::size_t>(line)][col] =
                GraceNotes{{{5, 0, 0}}, count == 1};
        }
    }
    return song;
}

void playTicks(benchmark::State& state, Song song) {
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

void BM_PlayTickAllLinesBusy(benchmark::State& state) {
    playTicks(state, busySong(100));
}
BENCHMARK(BM_PlayTickAllLinesBusy);

// Within 15 % of BM_PlayTickAllLinesBusy.
void BM_PlayTickMarkOnEveryNote(benchmark::State& state) {
    playTicks(state, markedSong(100));
}
BENCHMARK(BM_PlayTickMarkOnEveryNote);

// Measured beside BM_PlayTickMarkOnEveryNote.
void BM_PlayTickGraceNotesInEveryMeasure(benchmark::State& state) {
    playTicks(state, gracedSong(100));
}
BENCHMARK(BM_PlayTickGraceNotesInEveryMeasure);

void exportSong(benchmark::State& state, Song song) {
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

void BM_ExportThousandMeasures(benchmark::State& state) {
    exportSong(state, busySong(1000));
}
BENCHMARK(BM_ExportThousandMeasures)->Unit(benchmark::kMillisecond);

// Within 15 % of BM_ExportThousandMeasures.
void BM_ExportThousandMeasuresMarkOnEveryNote(benchmark::State& state) {
    exportSong(state, markedSong(1000));
}
BENCHMARK(BM_ExportThousandMeasuresMarkOnEveryNote)->Unit(benchmark::kMillisecond);

// Measured beside BM_ExportThousandMeasuresMarkOnEveryNote.
void BM_ExportThousandMeasuresGraceNotesInEveryMeasure(benchmark::State& state) {
    exportSong(state, gracedSong(1000));
}
BENCHMARK(BM_ExportThousandMeasuresGraceNotesInEveryMeasure)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

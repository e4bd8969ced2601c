// renderWav of an arranged song (melody, chords, drums, bass and pad in POP1)
// of 4 and of 100 measures at tempo 120, from the messages to the finished
// file, SoundFont load included: with the standard SoundFont and, when it is
// installed, MuseScore's compressed General SoundFont (.sf3) decoded on demand
// and, for comparison, decoded whole. The side-by-side with MuseScore 3 is
// scripts/bench-render-wav.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "arrangement/ArrangementStyle.h"
#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "files/MidiExport.h"
#include "harmony/Accompaniment.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/FluidSynthConfig.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"
#include "playback/WavRender.h"

namespace {

using namespace lumora;

// Both sf3 benchmarks are registered only when a regular file exists at this path; otherwise they
// are left out of the run.
constexpr char kCompressedSoundFont[] = "/usr/share/sounds/sf3/MuseScore_General.sf3";

// The exported messages of a song of quarter notes arranged in POP1.
std::vector<TimedMessage> arrangedSong(int measures) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int m = 0; m < measures; ++m) {
        // The measure that extendScore adds begins at the old EndColumn, so its four quarter notes
        // go at start, start + 2, start + 4 and start + 6.
        const int start = song.SongHeader.EndColumn;
        extendScore(ctx);
        for (int beat = 0; beat < 4; ++beat) {
            // The degree cycles through 2..8; for measure 1, beat 0 it is 2 + (3 + 0) % 7 = 5.
            song.ScoreGrid.setCell(start + 2 * beat, kMainMelodyLine,
                                   Cell{static_cast<std::uint8_t>(2 + (m * 3 + beat) % 7), 0});
        }
    }
    MelodyTally tally;
    // findStyle's result is dereferenced unchecked, so the POP1 style must exist.
    applyStyle(ctx, tally, *findStyle("POP1"));
    // The export runs on its own playback state and a device that discards output, so it only
    // produces the buffer.
    PlaybackState exportState;
    NullOut device;
    const MidiExportBuffer buffer = ExportMidi(song, exportState, device, ui);
    return exportedMessages(buffer, song.SongHeader.Tempo);
}

// Returns the first configured SoundFont path that is a regular file, or an empty string, in which
// case main registers no standard benchmarks.
std::string standardSoundFont() {
    for (const std::string& path : FluidSynthConfig::fromEnvironment().soundFonts) {
        if (std::filesystem::is_regular_file(path)) {
            return path;
        }
    }
    return {};
}

void renderSong(benchmark::State& state, int measures, const std::string& soundFont,
                SampleLoading samples) {
    // The messages and the path are prepared outside the timed loop, so each iteration times
    // renderWav alone; the process id keeps parallel runs from writing the same file.
    const std::vector<TimedMessage> messages = arrangedSong(measures);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("lumora-render-wav-bench-" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    WavRenderOptions options;
    options.soundFont = soundFont;
    options.samples = samples;
    for (auto _ : state) {
        std::string error;
        // On failure the error is reported and the loop stops rather than timing further failing
        // renders.
        if (!renderWav(messages, path, options, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    // sound_s is the length of the rendered sound: the last message's time plus the release tail,
    // e.g. a last message at 8,000,000 µs with a 2000 ms release gives 10 s; with no messages only
    // the release counts.
    state.counters["sound_s"] =
        static_cast<double>(messages.empty() ? 0 : messages.back().micros) / 1e6 +
        options.releaseMillis / 1000.0;
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The lambda captures by value, so each benchmark keeps its own copy of the SoundFont path;
    // each repetition is one render, five repetitions are run and only their aggregates are
    // reported.
    const auto add = [](const std::string& name, int measures, const std::string& soundFont,
                        SampleLoading samples) {
        benchmark::RegisterBenchmark(
            name.c_str(),
            [=](benchmark::State& state) { renderSong(state, measures, soundFont, samples); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    if (const std::string standard = standardSoundFont(); !standard.empty()) {
        for (const int measures : {4, 100}) {
            add("RenderWav/" + std::to_string(measures) + "_measures/standard", measures, standard,
                SampleLoading::CompressedOnDemand);
        }
    }
    if (std::filesystem::is_regular_file(kCompressedSoundFont)) {
        for (const int measures : {4, 100}) {
            add("RenderWav/" + std::to_string(measures) + "_measures/sf3_on_demand", measures,
                kCompressedSoundFont, SampleLoading::CompressedOnDemand);
        }
        // Decoding the whole compressed SoundFont is measured only for the 4-measure song.
        add("RenderWav/4_measures/sf3_decoded_whole", 4, kCompressedSoundFont,
            SampleLoading::AllAtOnce);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

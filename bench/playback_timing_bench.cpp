// Real playback, 30 s unless a number of seconds is given, on both clocks.
//
// The periodic timer: a song of short notes at tempo 100 through the recording
// output: how late each note-on reaches the output against its ideal time (the
// time the MIDI export gives it, counted from the first note-on), how far the
// last one has drifted, and how long PlaySong takes to the first note-on.
// Goals: p99 under 0.5 ms, max under 2 ms, drift within a tick (2 ms), start
// under 50 ms.
//
// The sample clock: quarter notes of a wood block at tempo 125 through the
// embedded synthesiser's "file" driver, which renders in real time into a WAV
// file; the onsets found in it against the ideal frames (goal: every one
// within 2 frames), and PlaySong to the first note-on reaching the synthesiser
// at the start of the step that renders it (goal: within one 2 ms step; a
// sound card adds its buffer of two periods).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PlaybackSupport.h"
#include "WavOnsets.h"

#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "files/MidiExport.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/FluidSynthOut.h"
#include "playback/LivePlayback.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"
#include "playback/RecordingOut.h"

namespace {

using namespace lumora;
using namespace std::chrono;

using lumora::test::evenNotes;

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

class QuietUi : public RecordingUiHost {
  public:
    void postColumnReached() override {}
    void postPlaybackStopped() override {}
};

// Hands everything to the synthesiser and notes when the first note-on reaches it.
class FirstNoteOut : public MidiOut {
  public:
    explicit FirstNoteOut(FluidSynthOut& synth) : synth_(synth) {}
    void open() override { synth_.open(); }
    void close() override { synth_.close(); }
    void send(std::uint32_t message) override {
        if ((message & 0xF0) == 0x90 && !noted_.exchange(true)) {
            firstNote = steady_clock::now();
        }
        synth_.send(message);
    }
    SampleClock* sampleClock() override { return synth_.sampleClock(); }

    steady_clock::time_point firstNote;  // read after playback has stopped

  private:
    FluidSynthOut& synth_;
    std::atomic<bool> noted_{false};
};

// The ideal note-on times of a song: what the export makes of it.
std::vector<std::int64_t> idealNoteOns(const Song& song) {
    Song copy = song;
    PlaybackState exportState;
    NullOut device;
    RecordingUiHost ui;
    const MidiExportBuffer buffer = ExportMidi(copy, exportState, device, ui);
    std::vector<std::int64_t> ideal;
    for (const TimedMessage& m : exportedMessages(buffer, copy.SongHeader.Tempo)) {
        if ((m.message & 0xF0) == 0x90) {
            ideal.push_back(m.micros);
        }
    }
    return ideal;
}

int sampleClockRun(int seconds) {
    const std::string soundFont = [] {
        for (const std::string& path : FluidSynthConfig::fromEnvironment().soundFonts) {
            if (std::filesystem::is_regular_file(path)) {
                return path;
            }
        }
        return std::string();
    }();
    if (soundFont.empty()) {
        std::printf("sample clock: no SoundFont installed, skipped\n");
        return 0;
    }
    const std::string wav = (std::filesystem::temp_directory_path() /
                             ("lumora-clock-bench-" + std::to_string(::getpid()) + ".wav"))
                                .string();
    Song song = evenNotes(seconds * 125 / 240 + 1, 0, 125, true);  // a 4/4 measure lasts 1.92 s
    song.Tracks[kMainMelodyLine].yueqi_bianhao = 115;              // a wood block
    steady_clock::time_point played;
    steady_clock::time_point firstNote;
    bool onClock = false;
    {
        FluidSynthOut synth(FluidSynthConfig{{soundFont}, "file", wav});
        FirstNoteOut out(synth);
        PlaybackState playback;
        QuietUi ui;
        LivePlayback player(song, playback, out, ui);
        out.open();  // the synthesiser loads and the file driver starts
        std::this_thread::sleep_for(milliseconds(200));
        played = steady_clock::now();
        player.PlaySong();
        onClock = player.onSampleClock();
        std::this_thread::sleep_for(seconds * 1s);
        player.StopSong();
        firstNote = out.firstNote;
    }
    const auto sound = lumora::test::readWav(wav);
    std::filesystem::remove(wav);
    if (!onClock || !sound) {
        std::printf("sample clock: the file driver did not run\n");
        return 1;
    }
    const std::int64_t rate = sound->rate;
    const std::vector<std::int64_t> ons = lumora::test::onsets(sound->left, 0.05, rate / 8);
    const std::vector<std::int64_t> ideal = idealNoteOns(song);
    std::vector<double> error;
    for (std::size_t i = 0; i < ons.size() && i < ideal.size(); ++i) {
        const std::int64_t idealFrames = ((ideal[i] - ideal[0]) * rate + 500'000) / 1'000'000;
        error.push_back(std::abs(static_cast<double>((ons[i] - ons[0]) - idealFrames)));
    }
    if (error.size() < 3) {
        std::printf("sample clock: too few onsets found (%zu)\n", ons.size());
        return 1;
    }
    const double maxError = *std::max_element(error.begin(), error.end());
    const double startMs =
        static_cast<double>(duration_cast<microseconds>(firstNote - played).count()) / 1000.0;
    std::printf("sample clock: %zu onsets over %d s at %lld Hz, tempo 125\n", error.size(), seconds,
                static_cast<long long>(rate));
    std::printf("onset error: p99 %.0f frames, max %.0f frames (goal within 2) %s\n",
                percentile(error, 0.99), maxError, maxError <= 2.0 ? "met" : "MISSED");
    // A sound card adds its own buffer: two periods of 256 frames, 5.33 ms at 96 kHz.
    const double buffered = startMs + 2 * 256 * 1000.0 / 96000.0;
    std::printf(
        "PlaySong to the first note-on, applied at the next step: %.3f ms; with a sound "
        "card's two periods %.3f ms (goal: two periods and one step, 7.33 ms)\n",
        startMs, buffered);
    return maxError <= 2.0 ? 0 : 1;
}

int timerRun(int seconds) {
    Song song = evenNotes(seconds * 10 / 24 + 1, 2, 100, false);  // a 4/4 measure lasts 2.4 s
    PlaybackState playback;
    QuietUi ui;
    RecordingOut out;
    out.open();  // the recording's clock starts here
    out.close();
    LivePlayback player(song, playback, out, ui);

    const std::int64_t startMicros = [&] {
        out.send(0);  // marks the moment PlaySong is called on the recording's clock
        return out.takeEvents().back().micros;
    }();
    player.PlaySong();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    player.StopSong();

    std::vector<std::int64_t> ons;
    for (const TimedMessage& m : out.events()) {
        if ((m.message & 0xF0) == 0x90) {
            ons.push_back(m.micros);
        }
    }
    if (ons.size() < 3) {
        std::printf("too few notes recorded (%zu)\n", ons.size());
        return 1;
    }
    const std::vector<std::int64_t> ideal = idealNoteOns(song);
    std::vector<double> lateness;
    for (std::size_t i = 0; i < ons.size() && i < ideal.size(); ++i) {
        lateness.push_back(static_cast<double>((ons[i] - ons[0]) - (ideal[i] - ideal[0])));
    }
    const double drift = lateness.back();
    std::vector<double> late;
    for (double l : lateness) {
        late.push_back(std::max(0.0, l));
    }
    const double p50 = percentile(late, 0.50) / 1000.0;
    const double p99 = percentile(late, 0.99) / 1000.0;
    const double max = *std::max_element(late.begin(), late.end()) / 1000.0;
    const double start = static_cast<double>(ons[0] - startMicros) / 1000.0;
    std::printf("%zu note-ons over %d s at tempo 100\n", ons.size(), seconds);
    std::printf("lateness: p50 %.3f ms, p99 %.3f ms, max %.3f ms (goals 0.5 / 2 ms) %s\n", p50, p99,
                max, p99 < 0.5 && max < 2.0 ? "met" : "MISSED");
    std::printf("drift at the end: %.3f ms (goal within 2 ms) %s\n", drift / 1000.0,
                std::abs(drift) < 2000.0 ? "met" : "MISSED");
    std::printf("PlaySong to first note-on: %.3f ms (goal under 50 ms) %s\n", start,
                start < 50.0 ? "met" : "MISSED");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
    std::printf("periodic timer, recording output\n");
    const int timer = timerRun(seconds);
    std::printf("\n");
    const int clock = sampleClockRun(seconds);
    return timer != 0 ? timer : clock;
}

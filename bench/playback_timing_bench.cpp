// Real playback of a song of short notes at tempo 100 through the recording
// output (30 s unless a number of seconds is given): how late each note-on
// reaches the output against its ideal time (the time the MIDI export gives
// it, counted from the first note-on), how far the last one has drifted, and
// how long PlaySong takes to the first note-on. Goals: p99 under 0.5 ms, max under 2 ms, drift
// within a tick (2 ms), start under 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "files/MidiExport.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/LivePlayback.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"
#include "playback/RecordingOut.h"

namespace {

using namespace lumora;
using namespace std::chrono;

Song sixteenths(int measures) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    song.SongHeader.Tempo = 100;
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int m = 0; m < measures; ++m) {
        const int start = song.SongHeader.EndColumn;
        extendScore(ctx);
        // Sixteen sixteenths written one after another fill the measure.
        for (int i = 0; i < 16; ++i) {
            song.Tracks[kMainMelodyLine].writeYin(ctx, static_cast<std::int16_t>(start + i),
                                                  static_cast<std::uint8_t>(2 + i % 7), 2);
        }
    }
    return song;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

class QuietUi : public RecordingUiHost {
  public:
    void postColumnReached() override {}
    void postPlaybackStopped() override {}
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
    Song song = sixteenths(seconds * 10 / 24 + 1);  // a 4/4 measure lasts 2.4 s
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
    // The ideal times: what the export makes of the same song.
    std::vector<std::int64_t> ideal;
    {
        Song copy = song;
        PlaybackState exportState;
        NullOut device;
        const MidiExportBuffer buffer = ExportMidi(copy, exportState, device, ui);
        for (const TimedMessage& m : exportedMessages(buffer, copy.SongHeader.Tempo)) {
            if ((m.message & 0xF0) == 0x90) {
                ideal.push_back(m.micros);
            }
        }
    }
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

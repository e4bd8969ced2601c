// A start after a pause at columns 10, 2400 and 9400 of a 1000-measure song
// with every line in use: the silent replay to the column event by event (what
// playback does) against the same replay tick by tick. Before any timing, the
// two replays of each column are compared; the program aborts when they differ.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/FastForward.h"
#include "playback/MidiOut.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"
#include "playback/Transport.h"

namespace {

using namespace lumora;

// Keeps every message and counts opens and closes, so two replays can be compared exactly.
class KeepingOut : public MidiOut {
  public:
    void open() override { ++opens; }
    void close() override { ++closes; }
    void send(std::uint32_t message) override { sent.push_back(message); }
    std::vector<std::uint32_t> sent;
    int opens = 0;
    int closes = 0;
};

constexpr int kMeasures = 1000;
constexpr int kLastMelodyLine = 18;  // lines 19 and 20 are drums

// Measures alternate between four quarters (9 columns: the bar, then each
// beat's cell and a spacing column) and a first beat of two eighths (10
// columns): 1000 measures fill the score up to column 9501.
Song fullSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    for (int line = 2; line < kLines; ++line) {
        song.Tracks[static_cast<std::size_t>(line)].shuxing =
            std::string(line > kLastMelodyLine ? kKindDrums : kKindMelody);
    }
    CellGrid& grid = song.ScoreGrid;
    int bar = 0;
    for (int m = 0; m < kMeasures; ++m) {
        const bool eighths = m % 2 == 1;
        // In an eighths measure the first beat covers columns 1 and 2, so the later beats shift by
        // one and the next bar is 10 columns on instead of 9.
        const std::array<int, 4> beats = eighths ? std::array{1, 4, 6, 8} : std::array{1, 3, 5, 7};
        const int next = bar + (eighths ? 10 : 9);
        for (int line = 0; line < kLines; ++line) {
            grid.note(next, line) = kCodeBar;
        }
        for (int b = 0; b < 4; ++b) {
            const int col = bar + beats[static_cast<std::size_t>(b)];
            grid.setCell(col, kChordLine,
                         b == 0 ? Cell{static_cast<std::uint8_t>(96 + 32 * (m % 4)),
                                       static_cast<std::uint8_t>(2 + m % 9)}
                                : Cell{1, 0});
            for (int line = 1; line <= kLastMelodyLine; ++line) {
                auto degree = static_cast<std::uint8_t>(2 + (m + b + line) % 7);
                if (b == 2 && (m + line) % 5 == 0) {
                    degree = kCodeDash;
                } else if (b == 3 && (m + line) % 7 == 0) {
                    degree = kCodeRest;
                } else if (b == 3 && (m + line) % 3 == 0) {
                    degree = static_cast<std::uint8_t>(degree | kFlagTie);
                }
                // Every fourth line carries the 0x10 octave bit; the eighths' halves add the low
                // bit 1 to it.
                const auto octave = static_cast<std::uint8_t>(line % 4 == 0 ? 0x10 : 0x00);
                if (b == 0 && eighths) {
                    grid.setCell(col, line, Cell{degree, static_cast<std::uint8_t>(octave | 1)});
                    grid.setCell(col + 1, line,
                                 Cell{degree, static_cast<std::uint8_t>(octave | 1)});
                } else {
                    grid.setCell(col, line, Cell{degree, octave});
                }
            }
            for (int line = kLastMelodyLine + 1; line < kLines; ++line) {
                // Drum lines get note 1 on every beat; only the first beat's attribute varies, as
                // 2 + (m + line) % 30.
                grid.setCell(col, line,
                             Cell{1, static_cast<std::uint8_t>(b == 0 ? 2 + (m + line) % 30 : 0)});
            }
        }
        bar = next;
    }
    // 500 measures of 9 columns and 500 of 10 put the last bar at 9500, so EndColumn is 9501.
    song.SongHeader.EndColumn = static_cast<std::int16_t>(bar + 1);
    return song;
}

const Song& theSong() {
    // Built once on first use; each Start copies it, so replays never change this instance.
    static const Song song = fullSong();
    return song;
}

// One start of its own copy of the song.
struct Start {
    explicit Start(std::int16_t resume) : song(theSong()) { playback.ResumeColumn = resume; }
    Song song;
    PlaybackState playback;
    RecordingUiHost ui;
    KeepingOut out;
    // Declared last so that it binds to members that are already constructed.
    PlayContext ctx{song, playback, out, ui};
};

[[noreturn]] void differs(int column, const std::string& what) {
    std::fprintf(stderr,
                 "resume_bench: at column %d the event-by-event replay differs from the "
                 "tick-by-tick one: %s\n",
                 column, what.c_str());
    // Aborting stops the whole program, so no timing is reported for replays that disagree.
    std::abort();
}

// Two separate starts from the same column, one replayed event by event and one tick by tick, must
// leave identical players, playback state, device traffic and screen posts.
void checkSameStart(std::int16_t column) {
    Start fast(column);
    Start reference(column);
    startPlayers(fast.ctx);
    fastForwardToResume(fast.ctx);
    startPlayers(reference.ctx);
    fastForwardTickByTick(reference.ctx);
    for (std::size_t i = 0; i < fast.song.Tracks.size(); ++i) {
        if (!(fast.song.Tracks[i] == reference.song.Tracks[i])) {
            differs(column, "the player of line " + std::to_string(i));
        }
    }
    if (!(fast.playback == reference.playback)) {
        differs(column, "the playback state");
    }
    if (fast.out.sent != reference.out.sent || fast.out.opens != reference.out.opens ||
        fast.out.closes != reference.out.closes) {
        differs(column, "what the device got");
    }
    if (fast.ui.columnReachedPosts != reference.ui.columnReachedPosts ||
        fast.ui.playbackStoppedPosts != reference.ui.playbackStoppedPosts) {
        differs(column, "what the screen was told");
    }
    // The reference must actually reach the column, otherwise both replays would stop early and
    // agree trivially.
    if (reference.playback.PlayColumn < column) {
        differs(column, "the song ends before it");  // the benchmark would measure nothing
    }
}

template <void (*Replay)(PlayContext&)>
void BM_Resume(benchmark::State& state) {
    const auto column = static_cast<std::int16_t>(state.range(0));
    // Indexed by column, so columns must lie in 0..10000; each template instantiation has its own
    // array, so the check runs once per column for each replay kind.
    static std::array<bool, 10001> checked{};
    if (!checked[static_cast<std::size_t>(column)]) {
        checkSameStart(column);
        checked[static_cast<std::size_t>(column)] = true;
    }
    // The start is set up outside the timed loop; clearing sent each iteration keeps the recorded
    // messages from growing across iterations.
    Start start(column);
    for (auto _ : state) {
        start.out.sent.clear();
        startPlayers(start.ctx);
        Replay(start.ctx);
        benchmark::DoNotOptimize(start.playback.PlayColumn);
    }
}
// Both replays are timed at the same three columns, near the start, the middle and the end of the
// song.
BENCHMARK_TEMPLATE(BM_Resume, fastForwardToResume)
    ->Name("BM_ResumeEventByEvent")
    ->Arg(10)
    ->Arg(2400)
    ->Arg(9400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Resume, fastForwardTickByTick)
    ->Name("BM_ResumeTickByTick")
    ->Arg(10)
    ->Arg(2400)
    ->Arg(9400)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

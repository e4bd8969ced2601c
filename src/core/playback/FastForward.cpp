#include "playback/FastForward.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/NullOut.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"
#include "playback/Transport.h"

namespace lumora {

void fastForwardTickByTick(PlayContext& ctx) {
    PlaybackState& p = ctx.playback;
    while (beforeResume(p) && p.IsPlaying == -1) {
        PlayTick(ctx);
    }
}

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// Ticks the lines advance between two looks at whether one has reached the
// column; the last stretch is run twice.
constexpr std::int64_t kStretchTicks = 16384;

// Where the silent players' walks go. Every walk reports each column it
// reaches here, and for every column the earliest (tick, line) that reached
// it is kept: from these the columns the tick-by-tick replay would have
// posted are counted afterwards, whatever order the lines ran in.
class WalkLog final : public SilentUiHost {
  public:
    WalkLog(const PlaybackState& own, std::int16_t resume)
        : own_(own), resume_(resume), first_(kColumns, kNever) {}

    void at(std::int64_t tick, int line) { key_ = tick * kLines + line; }
    // Whether a walk has reached the resume column since the last call.
    bool takeReached() { return std::exchange(reached_, false); }

    // The playing line's own PlayColumn has just been raised to the column
    // its walk found; the players keep it one below that walk's start.
    void postColumnReached() override {
        const std::int16_t col = own_.PlayColumn;
        std::int64_t& first = first_[static_cast<std::size_t>(col)];
        first = std::min(first, key_);
        reached_ = reached_ || col >= resume_;
    }

    // Raises PlayColumn and posts "column reached" as the ticks before
    // `stop` would have, one after the other, in line order within a tick.
    void replay(PlayContext& ctx, std::int64_t stop) const {
        const std::int64_t limit = stop == kNever ? kNever : stop * kLines;
        std::int16_t& playColumn = ctx.playback.PlayColumn;
        // A column is posted by the walk that reaches it before any walk has
        // gone as far: going down the columns, by each walk that is earlier
        // than every walk reaching further (at equal tick and line, the
        // lower column came first).
        std::int64_t earliest = kNever;
        int posts = 0;
        std::int16_t top = playColumn;
        for (int col = kLastColumn; col > playColumn; --col) {
            const std::int64_t first = first_[static_cast<std::size_t>(col)];
            if (first >= limit) {
                continue;
            }
            top = std::max(top, static_cast<std::int16_t>(col));
            if (first <= earliest) {
                earliest = first;
                ++posts;
            }
        }
        playColumn = top;
        for (int i = 0; i < posts; ++i) {
            ctx.ui.postColumnReached();
        }
    }

  private:
    const PlaybackState& own_;
    std::int16_t resume_;
    std::vector<std::int64_t> first_;  // by column: tick * kLines + line
    std::int64_t key_ = 0;
    bool reached_ = false;
};

// One sounding line on its way to the column.
struct LineRun {
    track* line = nullptr;
    LineRole role = LineRole::Unused;
    // The line is served by one player alone, whose quiet ticks only count
    // time down; other lines (odd kinds from damaged files) run every tick.
    bool skipsQuietTicks = false;
    bool groups = false;    // a chord or drum player with its pattern groups
    bool chords = false;    // the chord player
    std::int64_t tick = 0;  // the next tick the line runs
};

LineRun lineRun(track& line) {
    LineRun run;
    run.line = &line;
    run.role = lineRole(line.shuxing);
    const bool melody = run.role == LineRole::Melody || line.LineHao == kMainMelodyLine;
    const bool chords = line.LineHao == kChordLine;
    const bool drums = run.role == LineRole::Drums;
    run.skipsQuietTicks = int{melody} + int{chords} + int{drums} == 1;
    run.groups = chords || drums;
    run.chords = chords;
    return run;
}

// The line's players run silently against a playback state of their own:
// nothing reaches the device (the resume column is out of reach), and the
// walks report to the log instead of the screen.
class SilentPlayers {
  public:
    explicit SilentPlayers(PlayContext& ctx)
        : own_(ownState(ctx.playback)),
          log_(own_, ctx.playback.ResumeColumn),
          silent_{ctx.song, own_, out_, log_, nullptr} {}

    PlaybackState& state() { return own_; }
    const WalkLog& log() const { return log_; }

    // Runs the line's ticks before `until`, stopping after a tick in which its
    // walk reached the resume column. Returns that tick, or kNever.
    std::int64_t advance(LineRun& run, std::int64_t until) {
        track& t = *run.line;
        const std::int16_t& playing = own_.TrackPlayState[static_cast<std::size_t>(t.LineHao)];
        while (run.tick < until && playing != 0) {
            if (run.skipsQuietTicks && t.TimeLeft > 0) {
                // Until the line's cell has run out, it reaches no other; its
                // groups step on by themselves.
                const std::int64_t quiet = std::min(ticksUntilDue(t.TimeLeft), until - run.tick);
                t.TimeLeft = static_cast<std::int16_t>(t.TimeLeft - quiet * own_.TempoTicks);
                if (run.groups) {
                    t.advanceGroups(silent_, run.chords, quiet);
                }
                run.tick += quiet;
                continue;
            }
            log_.at(run.tick, t.LineHao);
            own_.PlayColumn = t.CurrentPlayCOL;
            t.Play(silent_, run.role);
            if (log_.takeReached()) {
                return run.tick++;
            }
            ++run.tick;
        }
        return kNever;
    }

  private:
    static PlaybackState ownState(const PlaybackState& p) {
        PlaybackState own = p;
        own.ResumeColumn = std::numeric_limits<std::int16_t>::max();
        return own;
    }

    // Ticks from the coming one on in which `wait` (hundredths of a unit) is still left.
    std::int64_t ticksUntilDue(std::int32_t wait) const {
        const std::int32_t perTick = own_.TempoTicks;
        return (wait + perTick - 1) / perTick;
    }

    PlaybackState own_;
    NullOut out_;
    WalkLog log_;
    PlayContext silent_;
};

}  // namespace

void fastForwardToResume(PlayContext& ctx) {
    PlaybackState& p = ctx.playback;
    // With repeats and jumps the columns are walked more than once, a fermata
    // makes every line wait, and marked notes change within their time: the
    // replay then goes tick by tick.
    if (p.PlayColumn >= p.ResumeColumn || p.IsPlaying != -1 || p.ExportMode != 0 ||
        p.TempoTicks < 1 || p.Plan.active || !p.Sounds.empty()) {
        fastForwardTickByTick(ctx);  // nothing to skip, or notes that are not dropped
        return;
    }
    SilentPlayers players(ctx);
    std::array<LineRun, kLines> runs{};
    std::size_t count = 0;
    for (track& line : ctx.song.Tracks) {
        if (takesPart(line)) {
            runs[count++] = lineRun(line);
        }
    }
    const auto lines = std::span(runs).first(count);

    // Stretch by stretch, every line runs to the stretch's end or to the tick
    // in which its walk reaches the column. Once one has reached it, all start
    // the stretch again from its beginning and stop before the earliest such
    // tick; that tick is left to PlayTick, so that its notes sound.
    std::array<track, kLines> saved;
    std::int64_t stop = kNever;
    for (std::int64_t from = 0;; from += kStretchTicks) {
        const PlaybackState savedState = players.state();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            saved[i] = *lines[i].line;
        }
        std::int64_t reached = kNever;
        bool anyLeft = false;
        for (LineRun& run : lines) {
            reached = std::min(reached, players.advance(run, from + kStretchTicks));
            anyLeft =
                anyLeft ||
                players.state().TrackPlayState[static_cast<std::size_t>(run.line->LineHao)] != 0;
        }
        if (reached == kNever && anyLeft) {
            continue;
        }
        if (reached != kNever) {
            players.state() = savedState;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                *lines[i].line = saved[i];
                lines[i].tick = from;
                players.advance(lines[i], reached);
            }
            stop = reached;
        }
        break;
    }

    for (const LineRun& run : lines) {
        const auto i = static_cast<std::size_t>(run.line->LineHao);
        p.TrackPlayState[i] = players.state().TrackPlayState[i];
    }
    players.log().replay(ctx, stop);
    fastForwardTickByTick(ctx);
}

}  // namespace lumora

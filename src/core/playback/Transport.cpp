/*
 * Starts, steps, pauses and stops live playback over the shared PlaybackState in PlayContext.
 * startPlayers resets that state, opens the output and initialises each sounding line, and
 * preparePlayPlan then builds the play order; beginPlayback follows this with the silent replay.
 * Each PlayTick call advances the sounding lines, and pausePlayback saves a position that the next
 * preparePlayPlan reuses.
 */
#include "playback/Transport.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/FastForward.h"
#include "playback/MidiOut.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"

namespace lumora {

std::int16_t tempoTicksFor(std::int16_t tempo) {
    // A song that says it has no tempo still moves, at the slowest pace.
    const long ticks = std::lround(static_cast<double>(tempo) * 1.6 / 5.0);
    // Example: tempo 120 gives 120 × 0.32 = 38.4, rounded to 38; tempo 0 or any negative tempo is
    // clamped to 1.
    return static_cast<std::int16_t>(std::max(1L, ticks));
}

namespace {

bool sounds(LineRole role) {
    return role != LineRole::Unused && role != LineRole::Lyrics;
}

}  // namespace

bool takesPart(const track& line) {
    return sounds(lineRole(line.shuxing));
}

void beginPlayback(PlayContext& ctx) {
    startPlayers(ctx);
    // Runs after startPlayers so that the replay begins from freshly reset lines, column 0 and a
    // new plan.
    fastForwardToResume(ctx);
}

void startPlayers(PlayContext& ctx) {
    PlaybackState& p = ctx.playback;
    p.ExportMode = 0;
    ctx.ui.setScrollValue(0);
    p.TempoTicks = tempoTicksFor(ctx.song.SongHeader.Tempo);
    p.IsPlaying = -1;
    ctx.out.open();
    for (track& line : ctx.song.Tracks) {
        if (takesPart(line)) {
            line.init(ctx);
            // A nonzero entry marks the line as playing; PlayTick stops the song once every
            // sounding line's entry is 0.
            p.TrackPlayState[static_cast<std::size_t>(line.LineHao)] = -1;
        }
    }
    p.PlayColumn = 0;
    preparePlayPlan(ctx.song, p);
}

void preparePlayPlan(const Song& song, PlaybackState& p) {
    p.Plan = makePlayPlan(song);
    p.Sounds = makeNoteSounds(song);
    p.HoldLeft = 0;
    p.PlayOrderPos = 0;
    // pausePlayback sets both columns equal, so the saved pass position survives; a resume column
    // changed elsewhere is looked up again in the new plan.
    if (p.ResumeOrderColumn != p.ResumeColumn) {
        p.ResumeOrderPos = p.Plan.firstPositionOf(p.ResumeColumn);
        p.ResumeOrderColumn = p.ResumeColumn;
    }
}

void pausePlayback(PlayContext& ctx) {
    PlaybackState& p = ctx.playback;
    p.ResumeColumn = p.PlayColumn;
    p.ResumeOrderPos = p.PlayOrderPos;
    p.ResumeOrderColumn = p.PlayColumn;
    ctx.out.close();
    ctx.playback.IsPlaying = 0;
    ctx.ui.redraw();
}

void PlayTick(PlayContext& ctx) {
    Song& song = ctx.song;
    std::array<LineRole, kLines> roles{};
    bool any = false;
    for (std::size_t i = 0; i < roles.size(); ++i) {
        roles[i] = lineRole(song.Tracks[i].shuxing);
        any = any || (sounds(roles[i]) && ctx.playback.TrackPlayState[i] != 0);
    }
    if (!any) {
        StopSong(ctx);
        return;
    }
    if (ctx.playback.HoldLeft > 0) {
        ctx.playback.HoldLeft -= ctx.playback.TempoTicks;  // a fermata: the song waits
        return;
    }
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (sounds(roles[i])) {
            song.Tracks[i].Play(ctx, roles[i]);
        }
    }
}

void StopSong(PlayContext& ctx) {
    ctx.playback.IsPlaying = 0;
    if (ctx.playback.ExportMode != 0) {
        return;
    }
    ctx.out.close();
    ctx.ui.postPlaybackStopped();
}

}  // namespace lumora

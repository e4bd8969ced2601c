#include "playback/Transport.h"

#include <algorithm>
#include <cmath>

#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/MidiOut.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"

namespace lumora {

std::int16_t tempoTicksFor(std::int16_t tempo) {
    // A song that says it has no tempo still moves, at the slowest pace.
    const long ticks = std::lround(static_cast<double>(tempo) * 1.6 / 5.0);
    return static_cast<std::int16_t>(std::max(1L, ticks));
}

bool takesPart(const track& line) {
    return !line.shuxing.empty() && line.shuxing != kKindLyrics;
}

void beginPlayback(PlayContext& ctx) {
    PlaybackState& p = ctx.playback;
    p.ExportMode = 0;
    ctx.ui.setScrollValue(0);
    p.TempoTicks = tempoTicksFor(ctx.song.SongHeader.Tempo);
    p.IsPlaying = -1;
    ctx.out.open();
    for (track& line : ctx.song.Tracks) {
        if (takesPart(line)) {
            line.init(ctx);
            p.TrackPlayState[static_cast<std::size_t>(line.LineHao)] = -1;
        }
    }
    p.PlayColumn = 0;
    while (p.PlayColumn < p.ResumeColumn && p.IsPlaying == -1) {
        PlayTick(ctx);
    }
}

void pausePlayback(PlayContext& ctx) {
    ctx.playback.ResumeColumn = ctx.playback.PlayColumn;
    ctx.out.close();
    ctx.playback.IsPlaying = 0;
    ctx.ui.redraw();
}

void PlayTick(PlayContext& ctx) {
    Song& song = ctx.song;
    bool any = false;
    for (const track& line : song.Tracks) {
        if (takesPart(line) &&
            ctx.playback.TrackPlayState[static_cast<std::size_t>(line.LineHao)] != 0) {
            any = true;
        }
    }
    if (!any) {
        StopSong(ctx);
        return;
    }
    for (track& line : song.Tracks) {
        if (takesPart(line)) {
            line.Play(ctx);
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

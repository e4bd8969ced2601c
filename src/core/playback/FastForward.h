#pragma once

namespace lumora {

struct PlayContext;

// The silent replay that brings a start after a pause to ResumeColumn: the
// ticks run until a line's walk reaches that column (that tick runs as in real
// playback, and what it sends after the column is reached is heard) or until
// no line is left. Every line jumps from one tick where something happens to
// it (a cell reached, a pattern step due, the line's end) to the next, so the
// cost follows the cells and steps passed, not the ticks. The players, the
// playback state, the device and the screen end up exactly as after
// fastForwardTickByTick.
void fastForwardToResume(PlayContext& ctx);

// The same, one PlayTick after the other.
void fastForwardTickByTick(PlayContext& ctx);

}  // namespace lumora

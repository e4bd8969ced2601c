#pragma once

// Tunes as a hand plays them into a keyboard, for the MIDI reader's tests and
// the import bench: the tempo drifts or changes, onsets and ends come early
// or late, and the file's grid (480 ticks a quarter at 120 a minute) knows
// nothing of the beats.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "interchange/SmfWriter.h"

namespace lumora::test {

// A note as written, in beats (quarter notes) from the start.
struct Written {
    double beat = 0;
    double length = 1;
    int velocity = 72;
    int key = 60;
};

// How a player plays: the tempo of each beat (quarters a minute), onsets and
// ends off by up to jitterMs either way, each note let go 40 ms before its end.
struct Playing {
    std::function<double(int)> tempo;
    double jitterMs = 30;
};

constexpr int kPlayedDivision = 480;
constexpr double kPlayedTicksPerSecond = 960;  // the file says 120 a minute

// Seconds from the start to a point of the tune, beat by beat at its tempo.
inline double secondsAt(const Playing& p, double beat) {
    double s = 0;
    int k = 0;
    for (; k + 1 <= beat; ++k) {
        s += 60.0 / p.tempo(k);
    }
    return s + (beat - k) * 60.0 / p.tempo(k);
}

// Adds the notes as played to a track; the same seed plays them the same way
// each time. Beat k's start is worked out once per note, so a long tune takes
// a while: keep the tempo function cheap.
// onsets, when given, gets the tick each note starts at.
inline void play(Track& track, const std::vector<Written>& notes, const Playing& p, int channel,
                 std::uint32_t seed, std::vector<int>* onsets = nullptr) {
    auto jitter = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1) * p.jitterMs / 1000;
    };
    for (const Written& w : notes) {
        const double on = std::max(0.0, secondsAt(p, w.beat) + jitter());
        const double off =
            std::max(on + 0.05, secondsAt(p, w.beat + w.length) - 0.04 + jitter() / 2);
        const auto tick = static_cast<int>(std::lround(on * kPlayedTicksPerSecond));
        if (onsets != nullptr) {
            onsets->push_back(tick);
        }
        track.note(tick,
                   std::max(10, static_cast<int>(std::lround((off - on) * kPlayedTicksPerSecond))),
                   w.key, channel, w.velocity);
    }
}

}  // namespace lumora::test

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "playback/TimedMessage.h"

namespace lumora {

// When the SoundFont's samples are read.
enum class SampleLoading {
    // A compressed SoundFont (.sf3) decodes those of a program when a channel
    // first selects it, and of that program only the zones the song's notes
    // reach: seconds spared, the same sound. An .sf2 is read whole, which is
    // quick.
    CompressedOnDemand,
    // All of them before the first note.
    AllAtOnce,
};

struct WavRenderOptions {
    int sampleRate = 44100;  // FluidSynth takes 8000..96000
    // Empty: the SoundFont FluidSynthOut would use (LUMORA_SOUNDFONT, then Debian's).
    std::string soundFont;
    // The most time after the last message: the notes still held are let go
    // there, and the file ends where their release and the reverberation fall
    // silent (a tail still sounding then fades out over its last quarter second).
    int releaseMillis = 2000;
    SampleLoading samples = SampleLoading::CompressedOnDemand;
    // When the music ends, if after the last message (a song ending in rests):
    // the release starts there.
    std::int64_t endMicros = 0;
};

// How a caller on another thread follows a render and stops it.
struct WavRenderControl {
    // Set to stop: renderWav then fails with kWavRenderCancelled and leaves
    // no file behind. Read before the SoundFont loads and after every chunk.
    const std::atomic<bool>* cancel = nullptr;
    // Called on the rendering thread after every chunk written (4096 frames at
    // most, fewer where a message falls) with the frames written so far and the
    // frames of the whole file with the full release; the last call has both equal.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
};

inline constexpr char kWavRenderCancelled[] = "the render was cancelled";

// Plays the messages through FluidSynth offline, as fast as it can, into a
// 16-bit stereo PCM WAV file that lasts to the last message (or to endMicros)
// and then as long as the last notes sound, up to the release time. Message
// times become sample frames exactly; FluidSynth starts a note at the first of
// its 64-frame blocks at or after that frame (within 1.5 ms at 44.1 kHz).
// Messages are played in time order. On failure the file at path is left as it
// was and `error` says why.
bool renderWav(std::span<const TimedMessage> messages, const std::string& path,
               const WavRenderOptions& options, std::string& error,
               const WavRenderControl& control = {});

}  // namespace lumora

#pragma once

#include <span>
#include <string>

#include "playback/TimedMessage.h"

namespace lumora {

struct WavRenderOptions {
    int sampleRate = 44100;  // FluidSynth takes 8000..96000
    // Empty: the SoundFont FluidSynthOut would use (LUMORA_SOUNDFONT, then Debian's).
    std::string soundFont;
    // Added after the last message so that the last notes die away.
    int releaseMillis = 2000;
};

// Plays the messages through FluidSynth offline, as fast as it can, into a
// 16-bit stereo PCM WAV file of (last message + release) length. Message times
// become sample frames exactly; FluidSynth starts a note at the first of its
// 64-frame blocks at or after that frame (within 1.5 ms at 44.1 kHz). Messages
// are played in time order. On failure the file at path is left as it was and
// `error` says why.
bool renderWav(std::span<const TimedMessage> messages, const std::string& path,
               const WavRenderOptions& options, std::string& error);

}  // namespace lumora

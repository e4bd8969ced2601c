/*
 * Installs, once per process, handlers that make FluidSynth and libasound print nothing.
 */
#include "playback/AudioLibraryLogs.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <mutex>

namespace lumora {

namespace {

// Matches libasound's error-handler signature and discards every message.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silenceAudioLibraryLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Clears FluidSynth's log function for every level from panic upward.
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        snd_lib_error_set_handler(&ignoreAlsaError);
    });
}

}  // namespace lumora

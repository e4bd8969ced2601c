#pragma once

#include <string>
#include <vector>

namespace lumora {

// Where the embedded synthesiser finds its SoundFont and how it reaches the
// speakers.
struct FluidSynthConfig {
    // Tried in order; the first file that exists and loads is used.
    std::vector<std::string> soundFonts;
    // A FluidSynth audio driver name ("alsa", "pulseaudio", "jack", "file", ...).
    // Empty: PulseAudio (which PipeWire also serves), then ALSA. kNoAudioDriver:
    // no driver at all; the synthesiser then only sounds through
    // FluidSynthOut::render().
    std::string audioDriver;
    // Where the "file" driver writes; empty: FluidSynth's own default name.
    std::string audioFile;

    // LUMORA_SOUNDFONT first, then Debian's General MIDI SoundFonts;
    // LUMORA_AUDIO_DRIVER for the driver, LUMORA_AUDIO_FILE for its file.
    static FluidSynthConfig fromEnvironment();
};

inline constexpr const char* kNoAudioDriver = "null";

// The SoundFonts of Debian's packages, best first.
std::vector<std::string> standardSoundFonts();

}  // namespace lumora

#include "playback/FluidSynthSupport.h"

#include <cstdlib>
#include <filesystem>

#include "playback/AudioLibraryLogs.h"
#include "playback/FluidSynthConfig.h"
#include "playback/ShortMessage.h"

namespace lumora {

std::vector<std::string> standardSoundFonts() {
    return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
            "/usr/share/sounds/sf2/default-GM.sf2"};
}

FluidSynthConfig FluidSynthConfig::fromEnvironment() {
    FluidSynthConfig config;
    if (const char* soundFont = std::getenv("LUMORA_SOUNDFONT"); soundFont && *soundFont) {
        config.soundFonts.emplace_back(soundFont);
    }
    for (std::string& path : standardSoundFonts()) {
        config.soundFonts.push_back(std::move(path));
    }
    if (const char* driver = std::getenv("LUMORA_AUDIO_DRIVER"); driver) {
        config.audioDriver = driver;
    }
    if (const char* file = std::getenv("LUMORA_AUDIO_FILE"); file) {
        config.audioFile = file;
    }
    return config;
}

namespace fluid {

SettingsPtr makeSettings() {
    silenceAudioLibraryLogs();
    SettingsPtr settings(new_fluid_settings());
    if (settings) {
        fluid_settings_setnum(settings.get(), "synth.gain", kGain);
        fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
        // Locking the samples in memory fails without privileges and gains nothing here.
        fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    }
    return settings;
}

std::string loadFirstSoundFont(fluid_synth_t* synth, const std::vector<std::string>& candidates,
                               std::string& why) {
    std::string tried;
    for (const std::string& path : candidates) {
        tried += tried.empty() ? path : ", " + path;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            continue;
        }
        // Checked first: the loader of Debian's FluidSynth complains on stderr about other files.
        if (fluid_is_soundfont(path.c_str()) &&
            fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED) {
            return path;
        }
        tried += " (not a usable SoundFont)";
    }
    why = candidates.empty() ? "no SoundFont given" : "no SoundFont found (tried " + tried + ")";
    return {};
}

void apply(fluid_synth_t* synth, std::uint32_t message) {
    const auto decoded = decodeShortMessage(message);
    if (!decoded) {
        return;
    }
    const int channel = decoded->channel;
    switch (decoded->kind) {
        case ChannelEvent::NoteOff:
            fluid_synth_noteoff(synth, channel, decoded->data1);
            break;
        case ChannelEvent::NoteOn:
            fluid_synth_noteon(synth, channel, decoded->data1, decoded->data2);
            break;
        case ChannelEvent::Controller:
            fluid_synth_cc(synth, channel, decoded->data1, decoded->data2);
            break;
        case ChannelEvent::ProgramChange:
            fluid_synth_program_change(synth, channel, decoded->data1);
            break;
    }
}

}  // namespace fluid
}  // namespace lumora

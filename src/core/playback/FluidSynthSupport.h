#pragma once

#include <fluidsynth.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What FluidSynthOut and renderWav share; only their sources include FluidSynth.
namespace lumora::fluid {

struct SettingsDeleter {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct DriverDeleter {
    void operator()(fluid_audio_driver_t* driver) const { delete_fluid_audio_driver(driver); }
};
struct FileRendererDeleter {
    void operator()(fluid_file_renderer_t* renderer) const { delete_fluid_file_renderer(renderer); }
};
using SettingsPtr = std::unique_ptr<fluid_settings_t, SettingsDeleter>;
using SynthPtr = std::unique_ptr<fluid_synth_t, SynthDeleter>;
using DriverPtr = std::unique_ptr<fluid_audio_driver_t, DriverDeleter>;
using FileRendererPtr = std::unique_ptr<fluid_file_renderer_t, FileRendererDeleter>;

// FluidSynth's default gain of 0.2 leaves one piano note near -32 dBFS;
// this is louder and still leaves headroom for a full band of 21 lines.
constexpr double kGain = 0.5;

// Settings for a synthesiser that runs no threads of its own and keeps quiet.
SettingsPtr makeSettings();

// Loads the first candidate that exists and FluidSynth accepts. Returns its
// path, or an empty string with `why` telling what was tried.
std::string loadFirstSoundFont(fluid_synth_t* synth, const std::vector<std::string>& candidates,
                               std::string& why);

// Plays one short message on the synthesiser.
void apply(fluid_synth_t* synth, std::uint32_t message);

}  // namespace lumora::fluid

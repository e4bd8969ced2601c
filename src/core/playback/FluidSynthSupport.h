#pragma once

#include <fluidsynth.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "playback/SoundFontZones.h"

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

// When loadFirstSoundFont has FluidSynth read a SoundFont's samples.
enum class SampleReading {
    AllAtLoad,
    // A compressed SoundFont (.sf3) decodes the samples of a program when a
    // channel first selects it (FluidSynth's dynamic sample loading): a song
    // then decodes only the instruments it plays, where the whole SoundFont
    // takes seconds. Channels start without a program. That puts the decoding
    // into the program change: right offline, wrong for real time. Plain .sf2
    // files are read whole either way: that is quick, and read one by one
    // some of their samples would sound different (FluidSynth then cuts the
    // loops that run past a sample's end).
    CompressedOnDemand,
};

// A private copy of a SoundFont with patches laid over it. It has no name in
// the file system: FluidSynth opens it as /proc/self/fd/N, and it vanishes
// with the descriptor, however the process ends.
class ScratchSoundFont {
  public:
    ScratchSoundFont() = default;
    ScratchSoundFont(const ScratchSoundFont&) = delete;
    ScratchSoundFont& operator=(const ScratchSoundFont&) = delete;
    ~ScratchSoundFont();

    bool create(const std::string& source, std::span<const ZonePatch> patches);
    std::string path() const;

  private:
    int fd_ = -1;
};

// The notes a render will play, for a compressed SoundFont read on demand: it
// is then loaded through a copy whose instrument zones that no note reaches
// name one small sample, so that selecting a program decodes only what the
// notes play. The copy must outlive the synthesiser.
struct NotesToPlay {
    std::span<const PresetNote> notes;
    ScratchSoundFont& copy;
};

// Loads the first candidate that exists and FluidSynth accepts. Returns the
// path loaded, or an empty string with `why` telling what was tried. An X.sf3
// with an X.sf2 beside it loads the .sf2: the same sounds, already decoded.
std::string loadFirstSoundFont(fluid_synth_t* synth, const std::vector<std::string>& candidates,
                               std::string& why, SampleReading reading = SampleReading::AllAtLoad,
                               const NotesToPlay* toPlay = nullptr);

// Whether the SoundFont loadFirstSoundFont loaded last reads its samples on
// demand, leaving the channels without programs.
bool readsOnDemand(fluid_synth_t* synth);

// Plays one short message on the synthesiser.
void apply(fluid_synth_t* synth, std::uint32_t message);

}  // namespace lumora::fluid

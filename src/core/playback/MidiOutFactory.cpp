/*
 * Maps an output name to a new, unopened MidiOut implementation; the names tested match
 * kMidiOutNames, and the empty name picks the same output as "fluidsynth".
 */
#include "playback/MidiOutFactory.h"

#include "playback/AlsaSeqOut.h"
#include "playback/FluidSynthOut.h"
#include "playback/NullOut.h"
#include "playback/RecordingOut.h"

namespace lumora {

std::unique_ptr<MidiOut> makeMidiOut(std::string_view name) {
    if (name.empty() || name == "fluidsynth") {
        return std::make_unique<FluidSynthOut>();
    }
    if (name == "alsa") {
        return std::make_unique<AlsaSeqOut>();
    }
    if (name == "record") {
        return std::make_unique<RecordingOut>();
    }
    if (name == "null") {
        return std::make_unique<NullOut>();
    }
    return nullptr;
}

}  // namespace lumora

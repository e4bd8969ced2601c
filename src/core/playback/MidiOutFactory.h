#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "playback/MidiOut.h"

namespace lumora {

// The outputs by name, the default first.
inline constexpr std::array<std::string_view, 4> kMidiOutNames = {"fluidsynth", "alsa", "record",
                                                                  "null"};

// "fluidsynth" (also the empty name): FluidSynthOut configured from the
// environment; "alsa": AlsaSeqOut; "record": RecordingOut; "null": NullOut.
// An unknown name yields nullptr, for the caller to report as a usage error.
// Nothing is loaded or opened yet.
std::unique_ptr<MidiOut> makeMidiOut(std::string_view name);

}  // namespace lumora

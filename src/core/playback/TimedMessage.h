#pragma once

#include <cstdint>

namespace lumora {

// A short message (layout in MidiOut.h) with the moment it was sent or is to
// sound, in microseconds from the start of the recording or the song.
struct TimedMessage {
    std::int64_t micros = 0;
    std::uint32_t message = 0;

    friend bool operator==(const TimedMessage&, const TimedMessage&) = default;
};

}  // namespace lumora

// A stand-in until the MIDI reader lands; removed with its arrival.
#include "interchange/Readers.h"

namespace lumora {

ReadResult readMidi(std::span<const std::uint8_t> /*bytes*/) {
    return {std::nullopt, "MIDI files are not supported yet"};
}

}  // namespace lumora

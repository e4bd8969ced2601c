/*
 * Sends a score's bytes to the MIDI reader when they begin with the four-byte MIDI header, and to
 * the MusicXML reader otherwise.
 */
#include "interchange/Readers.h"

#include <algorithm>
#include <array>

namespace lumora {

ReadResult readScore(std::span<const std::uint8_t> bytes) {
    constexpr std::array<std::uint8_t, 4> kMidiHeader = {'M', 'T', 'h', 'd'};
    const bool midi = bytes.size() >= kMidiHeader.size() &&
                      std::equal(kMidiHeader.begin(), kMidiHeader.end(), bytes.begin());
    return midi ? readMidi(bytes) : readMusicXml(bytes);
}

}  // namespace lumora

// Stand-ins until the MIDI and MusicXML readers land; removed with their arrival.
#include "interchange/Readers.h"

namespace lumora {

ReadResult readMidi(std::span<const std::uint8_t> /*bytes*/) {
    return {std::nullopt, "MIDI files are not supported yet"};
}

ReadResult readMusicXml(std::span<const std::uint8_t> /*bytes*/) {
    return {std::nullopt, "MusicXML files are not supported yet"};
}

}  // namespace lumora

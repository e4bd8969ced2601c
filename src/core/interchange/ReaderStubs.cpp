// A stand-in until the MusicXML reader lands; removed with its arrival.
#include "interchange/Readers.h"

namespace lumora {

ReadResult readMusicXml(std::span<const std::uint8_t> /*bytes*/) {
    return {std::nullopt, "MusicXML files are not supported yet"};
}

}  // namespace lumora

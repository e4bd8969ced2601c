/*
 * Maps the three time-signature codes to their display text and to measure length in units. A
 * quarter note is 96 units, so 4/4 gives 4 × 96 = 384.
 */
#include "model/SongHeader.h"

namespace lumora {

std::string timeSignatureText(std::int16_t timeSignature) {
    switch (timeSignature) {
        case kTime44:
            return "4/4";
        case kTime34:
            return "3/4";
        case kTime24:
            return "2/4";
        default:
            return {};
    }
}

int measureUnits(std::int16_t timeSignature) {
    switch (timeSignature) {
        case kTime44:
            return 384;
        case kTime34:
            return 288;
        case kTime24:
            return 192;
        default:
            return 0;
    }
}

}  // namespace lumora

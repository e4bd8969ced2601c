#include "model/CellTime.h"

namespace lumora {

std::int16_t halvedTime(int value, int times) {
    for (int i = 0; i < times && value != 0; ++i) {
        value = detail::halveEven(value);
    }
    return static_cast<std::int16_t>(value);
}

std::int16_t tripletTime(int value) {
    // 2/3 of an integer is never a half, so plain rounding to nearest suffices.
    return static_cast<std::int16_t>((2 * value + 1) / 3);
}

}  // namespace lumora

#include "model/CellTime.h"

namespace lumora {

namespace {

// x / 2 rounded to the nearest integer, halves to the even neighbour.
int halveEven(int x) {
    const int q = x / 2;
    if (x % 2 == 0) {
        return q;
    }
    return (q % 2 == 0) ? q : q + 1;
}

}  // namespace

std::int16_t halvedTime(int value, int times) {
    for (int i = 0; i < times && value != 0; ++i) {
        value = halveEven(value);
    }
    return static_cast<std::int16_t>(value);
}

std::int16_t tripletTime(int value) {
    // 2/3 of an integer is never a half, so plain rounding to nearest suffices.
    return static_cast<std::int16_t>((2 * value + 1) / 3);
}

}  // namespace lumora

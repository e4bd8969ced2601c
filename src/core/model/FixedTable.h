#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace lumora {

// A fixed-size table of N dimensions, each indexed from 0 to its extent - 1,
// with the first index varying slowest.
template <typename T, std::size_t... Extents>
class FixedTable {
  public:
    static constexpr std::size_t kSize = (Extents * ...);

    template <typename... Index>
    T& operator()(Index... index) {
        return cells_[offset(static_cast<std::size_t>(index)...)];
    }
    template <typename... Index>
    const T& operator()(Index... index) const {
        return cells_[offset(static_cast<std::size_t>(index)...)];
    }

    static constexpr std::size_t extent(std::size_t dimension) {
        constexpr std::array<std::size_t, sizeof...(Extents)> extents{Extents...};
        return extents[dimension];
    }

  private:
    template <typename... Index>
    static std::size_t offset(Index... index) {
        static_assert(sizeof...(Index) == sizeof...(Extents));
        // Folded rather than looped, so that the players' lookups compile to
        // a few multiplications.
        std::size_t result = 0;
        ((assert(index < Extents), result = result * Extents + index), ...);
        return result;
    }

    std::array<T, kSize> cells_{};
};

}  // namespace lumora

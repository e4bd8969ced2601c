#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora {

// Little-endian numbers and length-prefixed byte strings, as song files hold them.
class ByteWriter {
  public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u16(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
        }
    }
    // The caller makes sure the text fits a 16-bit length.
    void string(std::string_view bytes) {
        u16(static_cast<std::uint16_t>(bytes.size()));
        raw(bytes);
    }
    void raw(std::string_view bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void reserve(std::size_t n) { bytes_.reserve(n); }

    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

// An extension section of entries led by their count (32 bits), or nothing
// when there are none: a section whose data is empty is not written.
inline std::vector<std::uint8_t> countedSection(std::uint32_t count, ByteWriter& entries) {
    if (count == 0) {
        return {};
    }
    ByteWriter w;
    w.u32(count);
    const std::vector<std::uint8_t> body = entries.take();
    w.raw(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    return w.take();
}

// Reads from a byte range. A read past the end yields zeros and marks the
// reader as failed; callers check failed() at their decision points.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t u8() {
        if (!have(1)) {
            return 0;
        }
        return bytes_[pos_++];
    }
    std::uint16_t u16() {
        if (!have(2)) {
            return 0;
        }
        const auto v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() {
        if (!have(4)) {
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) {
            v = (v << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
        }
        pos_ += 4;
        return v;
    }
    std::string string() { return std::string(view(u16())); }
    // The next n bytes, without copying; empty after a failed read.
    std::span<const std::uint8_t> span(std::size_t n) {
        if (!have(n)) {
            return {};
        }
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

    // The next byte without reading it; 0 at the end.
    std::uint8_t peek() const { return pos_ < bytes_.size() ? bytes_[pos_] : 0; }

    bool failed() const { return failed_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

  private:
    std::string_view view(std::size_t n) {
        const auto s = span(n);
        return {reinterpret_cast<const char*>(s.data()), s.size()};
    }
    bool have(std::size_t n) {
        if (failed_ || n > remaining()) {
            failed_ = true;
            return false;
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace lumora

/*
 * Builds Standard MIDI File bytes in memory for tests. A Track collects events at absolute ticks,
 * and data() turns them into delta-timed track bytes that end in an end-of-track meta event. chunk
 * wraps bytes under a four-letter id and a length, and smf puts an MThd header in front of one
 * MTrk chunk per track.
 */
#pragma once

// A small writer of Standard MIDI Files for the reader's tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::test {

using Bytes = std::vector<std::uint8_t>;

// Writes v as a MIDI variable-length quantity: seven bits per byte, the most significant group
// first, with the high bit set on every byte but the last. 200 gives the groups 0x48 then 0x81,
// which are written reversed as 0x81 0x48; 0 gives one zero byte.
inline void putQuantity(Bytes& out, std::uint32_t v) {
    Bytes groups = {static_cast<std::uint8_t>(v & 0x7F)};
    while ((v >>= 7) != 0) {
        groups.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    }
    out.insert(out.end(), groups.rbegin(), groups.rend());
}

// Big-endian, which is how chunk lengths are stored.
inline void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
    }
}

// Events at absolute ticks; written in tick order (stable), with running
// status when asked.
class Track {
  public:
    Track& event(int tick, Bytes bytes) {
        events_.push_back({tick, std::move(bytes)});
        return *this;
    }
    // Adds a note-on at tick and a note-off with velocity zero at tick + duration. The channel is
    // ORed into the status byte, so it must be 0 to 15.
    Track& note(int tick, int duration, int key, int channel = 0, int velocity = 80) {
        event(tick, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
                     static_cast<std::uint8_t>(velocity)});
        return event(tick + duration, {static_cast<std::uint8_t>(0x80 | channel),
                                       static_cast<std::uint8_t>(key), 0});
    }
    Track& meta(int tick, std::uint8_t type, std::string_view body) {
        Bytes b = {0xFF, type};
        putQuantity(b, static_cast<std::uint32_t>(body.size()));
        b.insert(b.end(), body.begin(), body.end());
        return event(tick, std::move(b));
    }
    Track& name(std::string_view text) { return meta(0, 0x03, text); }
    Track& program(int channel, int program) {
        return event(
            0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)});
    }
    // The tempo meta event holds microseconds per quarter note in three big-endian bytes.
    Track& tempo(int tick, int micros) {
        return meta(
            tick, 0x51,
            std::string{static_cast<char>(micros >> 16), static_cast<char>((micros >> 8) & 0xFF),
                        static_cast<char>(micros & 0xFF)});
    }
    Track& time(int tick, int numerator, int exponent) {
        return meta(tick, 0x58,
                    std::string{static_cast<char>(numerator), static_cast<char>(exponent), 24, 8});
    }
    Track& key(int tick, int fifths, bool minor) {
        return meta(tick, 0x59, std::string{static_cast<char>(fifths), static_cast<char>(minor)});
    }

    // Each event must hold at least one byte, since its first byte is read. The stable sort keeps
    // events at the same tick in the order they were added. With running status, a channel status
    // equal to the last one written is left out. Meta events (0xF0 and up) are always written
    // whole and leave the remembered status as it was.
    Bytes data(bool runningStatus = false) const {
        auto sorted = events_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        Bytes out;
        int last = 0;
        std::uint8_t status = 0;
        for (const auto& [tick, bytes] : sorted) {
            putQuantity(out, static_cast<std::uint32_t>(tick - last));
            last = tick;
            auto from = bytes.begin();
            if (runningStatus && bytes[0] < 0xF0 && bytes[0] == status) {
                ++from;
            }
            status = bytes[0] < 0xF0 ? bytes[0] : status;
            out.insert(out.end(), from, bytes.end());
        }
        out.insert(out.end(), {0, 0xFF, 0x2F, 0});
        return out;
    }

  private:
    std::vector<std::pair<int, Bytes>> events_;
};

inline Bytes chunk(std::string_view id, const Bytes& data) {
    Bytes out(id.begin(), id.end());
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Format and track count go into the low byte of their 16-bit fields, so both must be under 256;
// division is split big-endian.
inline Bytes smf(int format, int division, std::initializer_list<Bytes> tracks) {
    Bytes out = chunk(
        "MThd",
        {0, static_cast<std::uint8_t>(format), 0, static_cast<std::uint8_t>(tracks.size()),
         static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division & 0xFF)});
    for (const Bytes& t : tracks) {
        const Bytes c = chunk("MTrk", t);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

inline Bytes oneTrack(const Track& t, int division = 96) {
    return smf(1, division, {t.data()});
}

}  // namespace lumora::test

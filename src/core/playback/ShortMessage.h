#pragma once

#include <cstdint>
#include <optional>

namespace lumora {

// The channel messages a MIDI output understands, taken apart from a 32-bit
// short message (layout in MidiOut.h).
enum class ChannelEvent : std::uint8_t { NoteOff, NoteOn, Controller, ProgramChange };

struct DecodedMessage {
    ChannelEvent kind;
    std::uint8_t channel;  // 0..15
    std::uint8_t data1;    // key, controller or program, 0..127
    std::uint8_t data2;    // velocity or value, 0..127
};

// Note-on with velocity 0 is a note-off, as MIDI has it. Anything else
// (system messages, pitch bend, aftertouch, a bare data byte, a data byte
// above 127) is not ours to send and yields nothing: better silence than a
// wrong note.
constexpr std::optional<DecodedMessage> decodeShortMessage(std::uint32_t message) {
    const auto status = static_cast<std::uint8_t>(message & 0xFF);
    const auto channel = static_cast<std::uint8_t>(status & 0x0F);
    const auto data1 = static_cast<std::uint8_t>((message >> 8) & 0xFF);
    const auto data2 = static_cast<std::uint8_t>((message >> 16) & 0xFF);
    if (data1 > 127 || data2 > 127) {
        return std::nullopt;
    }
    switch (status & 0xF0) {
        case 0x80:
            return DecodedMessage{ChannelEvent::NoteOff, channel, data1, data2};
        case 0x90:
            return DecodedMessage{data2 == 0 ? ChannelEvent::NoteOff : ChannelEvent::NoteOn,
                                  channel, data1, data2};
        case 0xB0:
            return DecodedMessage{ChannelEvent::Controller, channel, data1, data2};
        case 0xC0:
            return DecodedMessage{ChannelEvent::ProgramChange, channel, data1, 0};
        default:
            return std::nullopt;
    }
}

}  // namespace lumora

#pragma once

#include <cstdint>
#include <string>

namespace lumora {

class SampleClock;

// A MIDI output that takes 32-bit short messages: bits 0-7 the status byte,
// bits 8-15 the first data byte, bits 16-23 the second. Implementations must
// accept send() from the playback thread and open()/close() from any thread,
// and must never block for long or throw.
class MidiOut {
  public:
    virtual ~MidiOut() = default;

    virtual void open() = 0;
    // Closing switches off every note still sounding; it may be called when closed.
    virtual void close() = 0;
    virtual void send(std::uint32_t message) = 0;
    // Why the output makes no sound, once it has found out; empty while it
    // works or has not tried yet.
    virtual std::string problem() const { return {}; }
    // The clock its sound is rendered on, once open() has started an audio
    // output that lets playback run on it; null for outputs without one.
    virtual SampleClock* sampleClock() { return nullptr; }
};

// Short messages as the system forms them.
constexpr std::uint32_t shortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    return static_cast<std::uint32_t>(status) | (static_cast<std::uint32_t>(data1) << 8) |
           (static_cast<std::uint32_t>(data2) << 16);
}

}  // namespace lumora

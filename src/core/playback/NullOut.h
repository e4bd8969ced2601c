#pragma once

#include "playback/MidiOut.h"

namespace lumora {

// An output that drops everything: playback without sound.
class NullOut final : public MidiOut {
  public:
    void open() override {}
    void close() override {}
    void send(std::uint32_t) override {}
};

}  // namespace lumora

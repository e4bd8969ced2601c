#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "playback/MidiOut.h"

namespace lumora {

// An ALSA sequencer client "Lumora" with one output port that other clients
// subscribe to (`aconnect`), for external synthesisers. The client is made at
// the first open() (or prepare()) and kept, so connections survive a stop.
// Messages go out directly to the subscribers, never blocking: when the
// sequencer's buffer is full a message is lost rather than the tick held up.
// close() sends note-off for every note still held and "all notes off" on each
// channel used since open().
//
// Without a sequencer (no /dev/snd/seq) the output stays silent and keeps
// accepting messages; the reason is printed once, in one line on stderr.
class AlsaSeqOut final : public MidiOut {
  public:
    AlsaSeqOut();
    ~AlsaSeqOut() override;
    AlsaSeqOut(const AlsaSeqOut&) = delete;
    AlsaSeqOut& operator=(const AlsaSeqOut&) = delete;

    // Makes the client and port now; returns whether they exist.
    bool prepare();

    void open() override;
    void close() override;
    void send(std::uint32_t message) override;

    // The sequencer address to connect to, -1 before prepare() or without a sequencer.
    int clientId() const;
    int portId() const;
    // Why the output is silent; empty while all is well.
    std::string problem() const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora

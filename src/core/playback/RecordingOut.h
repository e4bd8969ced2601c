#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "playback/MidiOut.h"
#include "playback/TimedMessage.h"

namespace lumora {

// An output that keeps every message with the time it was sent, for tests,
// benchmarks and `play --out record:FILE`. Times are microseconds on the
// steady clock since the first open() (since construction until then), so a
// pause and a new start stay on one timeline. Messages sent while closed are
// kept too: a recording shows everything that reached the device.
// send() may run on the playback thread while another thread reads.
class RecordingOut final : public MidiOut {
  public:
    RecordingOut();

    void open() override;
    void close() override;
    void send(std::uint32_t message) override;

    // A copy of the messages so far / the messages so far, leaving none.
    std::vector<TimedMessage> events() const;
    std::vector<TimedMessage> takeEvents();

    bool isOpen() const;
    int openCount() const;
    int closeCount() const;

    // Writes the messages so far, one line each: microseconds, a space and
    // the message in lowercase hexadecimal, e.g. "600012 0x3e4091".
    bool writeFile(const std::string& path, std::string& error) const;

  private:
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point origin_;
    std::vector<TimedMessage> events_;
    bool open_ = false;
    int opens_ = 0;
    int closes_ = 0;
};

// The text writeFile() writes.
std::string formatRecording(const std::vector<TimedMessage>& events);

}  // namespace lumora

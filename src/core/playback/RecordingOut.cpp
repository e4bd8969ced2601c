/*
 * Records each short message sent to this output with its time since a shared origin, all under
 * one mutex, so the playback thread can send while another thread reads, takes or writes the
 * events. open() moves the origin only on the first open, so a close and a reopen stay on one
 * timeline. writeFile() formats a copy of the events and hands the bytes to an atomic file write.
 */
#include "playback/RecordingOut.h"

#include <array>
#include <cstdio>
#include <span>

#include "files/AtomicFile.h"

namespace lumora {

namespace {

// A playback of several minutes fits without the playback thread reallocating.
constexpr std::size_t kReservedEvents = 1 << 16;

}  // namespace

RecordingOut::RecordingOut() : origin_(std::chrono::steady_clock::now()) {
    // Reserving up front lets send() push without growing the vector in the usual case.
    events_.reserve(kReservedEvents);
}

void RecordingOut::open() {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    // Only the first open moves the origin. Later opens after a close keep it, so times after a
    // restart continue from the earlier ones.
    if (opens_ == 0) {
        origin_ = now;
    }
    ++opens_;
    open_ = true;
}

void RecordingOut::close() {
    const std::lock_guard lock(mutex_);
    ++closes_;
    open_ = false;
}

void RecordingOut::send(std::uint32_t message) {
    // The clock is read before the lock is taken, so waiting on the mutex does not shift the
    // recorded time.
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    // For example, a send 600012 µs after the origin is stored with micros 600012.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - origin_);
    events_.push_back({micros.count(), message});
}

std::vector<TimedMessage> RecordingOut::events() const {
    const std::lock_guard lock(mutex_);
    return events_;
}

std::vector<TimedMessage> RecordingOut::takeEvents() {
    std::vector<TimedMessage> fresh;
    // The replacement buffer is allocated before the lock is taken, so send() is never held up by
    // the allocation. After the swap, events_ starts empty with the reserved capacity.
    fresh.reserve(kReservedEvents);
    const std::lock_guard lock(mutex_);
    fresh.swap(events_);
    return fresh;
}

bool RecordingOut::isOpen() const {
    const std::lock_guard lock(mutex_);
    return open_;
}

int RecordingOut::openCount() const {
    const std::lock_guard lock(mutex_);
    return opens_;
}

int RecordingOut::closeCount() const {
    const std::lock_guard lock(mutex_);
    return closes_;
}

bool RecordingOut::writeFile(const std::string& path, std::string& error) const {
    // events() copies under the lock, so formatting and writing run without holding it.
    const std::string text = formatRecording(events());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return writeFileAtomically(path, std::span(bytes, text.size()), error);
}

std::string formatRecording(const std::vector<TimedMessage>& events) {
    std::string text;
    text.reserve(events.size() * 20);
    for (const TimedMessage& e : events) {
        // 48 bytes hold the widest line: up to 20 characters for a long long, a space, "0x", eight
        // hex digits, a newline and the terminator.
        std::array<char, 48> line{};
        const int n =
            std::snprintf(line.data(), line.size(), "%lld 0x%x\n", static_cast<long long>(e.micros),
                          static_cast<unsigned>(e.message));
        // n is the number of characters written, without the terminator.
        text.append(line.data(), static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace lumora

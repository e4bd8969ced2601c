/*
 * Sends decoded MIDI short messages to an ALSA sequencer port. A hidden Impl holds the sequencer
 * handle, the open flag, and a record of held notes and used channels; every public method takes
 * its mutex first. prepare() creates the client once. open() enables sending only if that
 * succeeded, send() decodes and forwards while open, and close() releases the sounding notes
 * before disabling output.
 */
#include "playback/AlsaSeqOut.h"

#include <alsa/asoundlib.h>

#include <array>
#include <bitset>
#include <cstdio>
#include <mutex>

#include "playback/AudioLibraryLogs.h"
#include "playback/ShortMessage.h"

namespace lumora {

namespace {

// Lets unique_ptr close the sequencer handle, both with the Impl and when a half-made handle is
// dropped.
struct SeqCloser {
    void operator()(snd_seq_t* seq) const { snd_seq_close(seq); }
};
using SeqPtr = std::unique_ptr<snd_seq_t, SeqCloser>;

constexpr int kChannels = 16;
constexpr std::uint8_t kAllNotesOff = 123;

}  // namespace

struct AlsaSeqOut::Impl {
    bool prepare() {
        const std::lock_guard lock(mutex);
        // tried is set before the attempt, so a failed open is never retried; later calls only
        // report whether seq exists.
        if (!tried) {
            tried = true;
            prepareOnce();
        }
        return seq != nullptr;
    }

    void prepareOnce() {
        silenceAudioLibraryLogs();
        snd_seq_t* raw = nullptr;
        if (const int err = snd_seq_open(&raw, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
            err < 0) {
            report(std::string("no ALSA sequencer: ") + snd_strerror(err));
            return;
        }
        // Owning the handle from here means the early return after a failed port creation closes
        // it again.
        SeqPtr opened(raw);
        snd_seq_set_client_name(opened.get(), "Lumora");
        const int p = snd_seq_create_simple_port(
            opened.get(), "Lumora output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (p < 0) {
            report(std::string("cannot create an ALSA sequencer port: ") + snd_strerror(p));
            return;
        }
        // seq is set only once the port exists, so a non-null seq always comes with a valid client
        // and port.
        seq = std::move(opened);
        client = snd_seq_client_id(seq.get());
        port = p;
    }

    void report(const std::string& why) {
        // Only the first failure is kept and printed, which keeps stderr to one line.
        if (problem.empty()) {
            problem = why;
            std::fprintf(stderr, "lumora: no sound: %s\n", why.c_str());
        }
    }

    // Called with the mutex held and the client made.
    void output(const DecodedMessage& m) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // The event is addressed to all subscribers of this port and bypasses the sequencer queue.
        snd_seq_ev_set_source(&ev, port);
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        switch (m.kind) {
            case ChannelEvent::NoteOff:
                snd_seq_ev_set_noteoff(&ev, m.channel, m.data1, m.data2);
                held[m.channel].reset(m.data1);
                break;
            case ChannelEvent::NoteOn:
                snd_seq_ev_set_noteon(&ev, m.channel, m.data1, m.data2);
                held[m.channel].set(m.data1);
                used.set(m.channel);
                break;
            case ChannelEvent::Controller:
                snd_seq_ev_set_controller(&ev, m.channel, m.data1, m.data2);
                break;
            case ChannelEvent::ProgramChange:
                snd_seq_ev_set_pgmchange(&ev, m.channel, m.data1);
                break;
        }
        snd_seq_event_output_direct(seq.get(), &ev);
    }

    // One mutex for all: a sequencer handle is not to be used by two threads at once,
    // and sending never blocks.
    mutable std::mutex mutex;
    bool tried = false;
    SeqPtr seq;
    int client = -1;
    int port = -1;
    // Gates send(): while it is false, messages are dropped, which includes the case with no
    // sequencer.
    bool open = false;
    // held marks, per channel, the keys turned on and not yet turned off. used marks the channels
    // that had a note-on since the last close.
    std::array<std::bitset<128>, kChannels> held{};
    std::bitset<kChannels> used;
    std::string problem;
};

AlsaSeqOut::AlsaSeqOut() : impl_(std::make_unique<Impl>()) {}

AlsaSeqOut::~AlsaSeqOut() {
    close();
}

bool AlsaSeqOut::prepare() {
    return impl_->prepare();
}

void AlsaSeqOut::open() {
    impl_->prepare();
    const std::lock_guard lock(impl_->mutex);
    // open stays false when prepare failed, so send() and close() then do nothing.
    impl_->open = impl_->seq != nullptr;
}

void AlsaSeqOut::close() {
    const std::lock_guard lock(impl_->mutex);
    // Returning here makes the destructor's close() harmless after an explicit close().
    if (!impl_->open) {
        return;
    }
    impl_->open = false;
    for (std::uint8_t channel = 0; channel < kChannels; ++channel) {
        for (std::uint8_t key = 0; key < 128; ++key) {
            if (impl_->held[channel].test(key)) {
                impl_->output({ChannelEvent::NoteOff, channel, key, 0});
            }
        }
        if (impl_->used.test(channel)) {
            // All notes off (controller 123) goes only to channels that had a note-on, after their
            // individual note-offs.
            impl_->output({ChannelEvent::Controller, channel, kAllNotesOff, 0});
        }
    }
    // held needs no reset here, because each note-off sent above already cleared its bit in
    // output().
    impl_->used.reset();
}

void AlsaSeqOut::send(std::uint32_t message) {
    // Decoding happens before taking the lock, and messages that fail to decode are dropped.
    const auto decoded = decodeShortMessage(message);
    const std::lock_guard lock(impl_->mutex);
    if (decoded && impl_->open) {
        impl_->output(*decoded);
    }
}

int AlsaSeqOut::clientId() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->client;
}

int AlsaSeqOut::portId() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->port;
}

std::string AlsaSeqOut::problem() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->problem;
}

}  // namespace lumora

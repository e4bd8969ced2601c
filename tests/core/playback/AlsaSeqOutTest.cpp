/*
 * Tests AlsaSeqOut against the ALSA sequencer. On a machine without /dev/snd/seq it must stay
 * silent and say why only once. On a machine with it, a second client, the Listener, subscribes to
 * its port and checks which events arrive between open, send and close.
 */
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "DeviceTestSupport.h"
#include "playback/AlsaSeqOut.h"

namespace lumora {
namespace {

bool haveSequencer() {
    return std::filesystem::exists("/dev/snd/seq");
}

TEST(AlsaSeqOut, WithoutASequencerStaysSilentWithOneLineSaid) {
    if (haveSequencer()) {
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    }
    AlsaSeqOut out;
    ::testing::internal::CaptureStderr();
    // Two rounds of open, send and close still give only one line on stderr, and that line carries
    // the text problem() returns.
    out.open();
    out.send(0x644091);
    out.close();
    out.open();
    out.send(0x1818C3);
    out.close();
    const auto lines = test::linesOf(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], "lumora: no sound: " + out.problem());
    EXPECT_EQ(out.clientId(), -1);
    EXPECT_EQ(out.portId(), -1);
    EXPECT_FALSE(out.prepare());
}

// Deleter that lets a unique_ptr close the sequencer handle.
struct SeqCloser {
    void operator()(snd_seq_t* seq) const { snd_seq_close(seq); }
};

// A second client that subscribes to Lumora's port and reads what arrives.
class Listener {
  public:
    // On any failure the listener stays unconnected, and the test asserts connected() before
    // reading.
    explicit Listener(const AlsaSeqOut& out) {
        snd_seq_t* raw = nullptr;
        if (snd_seq_open(&raw, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
            return;
        }
        seq_.reset(raw);
        // The port must accept writes and subscriptions so that Lumora's port can be connected to
        // it.
        port_ = snd_seq_create_simple_port(seq_.get(), "listener",
                                           SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_APPLICATION);
        connected_ = port_ >= 0 &&
                     snd_seq_connect_from(seq_.get(), port_, out.clientId(), out.portId()) == 0;
    }
    bool connected() const { return connected_; }

    // The next event, waiting at most a second.
    std::optional<snd_seq_event_t> next() {
        // Makes up to 1000 tries with a 1 ms sleep after each empty read, and skips the notice of
        // the subscription itself.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            snd_seq_event_t* ev = nullptr;
            if (snd_seq_event_input(seq_.get(), &ev) >= 0 && ev) {
                if (ev->type == SND_SEQ_EVENT_PORT_SUBSCRIBED) {
                    continue;
                }
                return *ev;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }

  private:
    std::unique_ptr<snd_seq_t, SeqCloser> seq_;
    int port_ = -1;
    bool connected_ = false;
};

TEST(AlsaSeqOut, SubscribersReceiveTheMessagesAndNoteOffsOnClose) {
    if (!haveSequencer()) {
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq)";
    }
    AlsaSeqOut out;
    ASSERT_TRUE(out.prepare()) << out.problem();
    snd_seq_t* raw = nullptr;
    // A separate blocking client, used only to look up the name of Lumora's client.
    ASSERT_GE(snd_seq_open(&raw, "default", SND_SEQ_OPEN_INPUT, 0), 0);
    std::unique_ptr<snd_seq_t, SeqCloser> query(raw);
    snd_seq_client_info_t* info = nullptr;
    snd_seq_client_info_alloca(&info);
    ASSERT_GE(snd_seq_get_any_client_info(query.get(), out.clientId(), info), 0);
    EXPECT_STREQ(snd_seq_client_info_get_name(info), "Lumora");

    Listener listener(out);
    ASSERT_TRUE(listener.connected());
    // A message sent before open must not reach the listener, so the first event seen is the
    // program change from the second send.
    out.send(0x644091);  // closed: dropped
    out.open();
    out.send(0x1818C3);
    out.send(0x644091);

    auto ev = listener.next();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, SND_SEQ_EVENT_PGMCHANGE);
    EXPECT_EQ(ev->data.control.channel, 3);
    EXPECT_EQ(ev->data.control.value, 24);
    ev = listener.next();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, SND_SEQ_EVENT_NOTEON);
    EXPECT_EQ(ev->data.note.channel, 1);
    EXPECT_EQ(ev->data.note.note, 64);
    EXPECT_EQ(ev->data.note.velocity, 100);

    // Closing must end the note still sounding with a note-off, then send controller 123, All
    // Notes Off, on that note's channel.
    out.close();
    ev = listener.next();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, SND_SEQ_EVENT_NOTEOFF);
    EXPECT_EQ(ev->data.note.channel, 1);
    EXPECT_EQ(ev->data.note.note, 64);
    ev = listener.next();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, SND_SEQ_EVENT_CONTROLLER);
    EXPECT_EQ(ev->data.control.param, 123U);
    EXPECT_EQ(ev->data.control.channel, 1);
}

}  // namespace
}  // namespace lumora

/*
 * Checks the MIDI output layer: decoding packed short messages, choosing an output by name, and
 * the recording output, which keeps every sent message with a time in microseconds. The recording
 * tests drive RecordingOut through open, send and close. They read it with events(), drain it with
 * takeEvents(), and turn it into text with formatRecording or writeFile. One test sends from a
 * second thread while the main thread drains.
 */
#include <gtest/gtest.h>

#include <thread>

#include "DeviceTestSupport.h"
#include "playback/AlsaSeqOut.h"
#include "playback/FluidSynthOut.h"
#include "playback/MidiOutFactory.h"
#include "playback/NullOut.h"
#include "playback/RecordingOut.h"
#include "playback/ShortMessage.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;

// A message is packed with the status byte lowest, then the first and second data bytes. So
// 0x644091 is status 0x91 (note on, channel 1), key 0x40 = 64 and velocity 0x64 = 100. A program
// change carries one data byte, which is why 0x1818C3 decodes with data2 0. Kinds other than note,
// program change and controller decode to nothing.
TEST(ShortMessage, DecodesWhatTheOutputsPlay) {
    struct Case {
        std::uint32_t message;
        std::optional<DecodedMessage> expected;
    };
    const Case cases[] = {
        {0x644091, DecodedMessage{ChannelEvent::NoteOn, 1, 64, 100}},
        {0x644081, DecodedMessage{ChannelEvent::NoteOff, 1, 64, 100}},
        {0x00409F, DecodedMessage{ChannelEvent::NoteOff, 15, 64, 0}},  // velocity 0 releases
        {0x1818C3, DecodedMessage{ChannelEvent::ProgramChange, 3, 24, 0}},
        {0x007BB9, DecodedMessage{ChannelEvent::Controller, 9, 123, 0}},
        {0x643C99, DecodedMessage{ChannelEvent::NoteOn, 9, 60, 100}},
        {0x402000E0, std::nullopt},  // pitch bend
        {0xF8, std::nullopt},        // clock
        {0x6440, std::nullopt},      // a data byte where the status belongs
        {0x64C091, std::nullopt},    // key above 127
        {0xC84091, std::nullopt},    // velocity above 127
    };
    for (const Case& c : cases) {
        const auto decoded = decodeShortMessage(c.message);
        // has_value is asserted first, so the field checks below only dereference expected when
        // both sides hold a message.
        ASSERT_EQ(decoded.has_value(), c.expected.has_value()) << std::hex << c.message;
        if (decoded) {
            EXPECT_EQ(decoded->kind, c.expected->kind) << std::hex << c.message;
            EXPECT_EQ(decoded->channel, c.expected->channel) << std::hex << c.message;
            EXPECT_EQ(decoded->data1, c.expected->data1) << std::hex << c.message;
            EXPECT_EQ(decoded->data2, c.expected->data2) << std::hex << c.message;
        }
    }
}

// Names match exactly and case-sensitively. An empty name picks FluidSynthOut, while near misses
// such as "fluid" or "Null" give a null pointer. Every name listed in kMidiOutNames must build an
// output.
TEST(MidiOutFactory, MakesEachOutputByName) {
    EXPECT_NE(dynamic_cast<FluidSynthOut*>(makeMidiOut("fluidsynth").get()), nullptr);
    EXPECT_NE(dynamic_cast<FluidSynthOut*>(makeMidiOut("").get()), nullptr);
    EXPECT_NE(dynamic_cast<AlsaSeqOut*>(makeMidiOut("alsa").get()), nullptr);
    EXPECT_NE(dynamic_cast<RecordingOut*>(makeMidiOut("record").get()), nullptr);
    EXPECT_NE(dynamic_cast<NullOut*>(makeMidiOut("null").get()), nullptr);
    EXPECT_EQ(makeMidiOut("fluid"), nullptr);
    EXPECT_EQ(makeMidiOut("Null"), nullptr);
    for (std::string_view name : kMidiOutNames) {
        EXPECT_NE(makeMidiOut(name), nullptr) << name;
    }
}

// The clock starts at the first open, so the 300 ms sleep before it must not show in the first
// time. Messages sent while closed are still kept. Reopening does not reset the clock, so times
// keep growing across close and open.
TEST(RecordingOut, KeepsMessagesInOrderOnOneTimelineFromTheFirstOpen) {
    RecordingOut out;
    std::this_thread::sleep_for(300ms);  // before open: not counted
    out.open();
    out.send(0x644091);
    std::this_thread::sleep_for(3ms);
    out.send(0x644081);
    out.close();
    out.send(0x1818C3);  // kept while closed too
    std::this_thread::sleep_for(3ms);
    out.open();
    out.send(0x3E4091);

    const auto events = out.events();
    ASSERT_EQ(events.size(), 4U);
    const std::uint32_t expected[] = {0x644091, 0x644081, 0x1818C3, 0x3E4091};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].message, expected[i]);
    }
    EXPECT_GE(events[0].micros, 0);
    EXPECT_LT(events[0].micros, 300'000);
    EXPECT_GE(events[1].micros - events[0].micros, 3000);
    EXPECT_GE(events[2].micros, events[1].micros);
    EXPECT_GE(events[3].micros - events[2].micros, 3000);  // the second open does not restart
    EXPECT_EQ(out.openCount(), 2);
    EXPECT_EQ(out.closeCount(), 1);
    EXPECT_TRUE(out.isOpen());

    // takeEvents hands back the same list that events() returned and leaves the recording empty,
    // while events() leaves it in place.
    EXPECT_EQ(out.takeEvents(), events);
    EXPECT_TRUE(out.events().empty());
}

// The player thread sends 0 to kCount-1 while this thread keeps draining with takeEvents and also
// reading with events(). The loop ends only once every message has arrived. The checks prove that
// no message is lost, duplicated or reordered across drains, and that times never go backwards.
TEST(RecordingOut, TakesMessagesFromThePlaybackThreadWhileAnotherReads) {
    RecordingOut out;
    out.open();
    constexpr std::uint32_t kCount = 20000;
    std::thread player([&] {
        for (std::uint32_t i = 0; i < kCount; ++i) {
            out.send(i);
        }
    });
    std::vector<TimedMessage> taken;
    while (taken.size() < kCount) {
        for (const TimedMessage& e : out.takeEvents()) {
            taken.push_back(e);
        }
        (void)out.events();
    }
    player.join();
    ASSERT_EQ(taken.size(), kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(taken[i].message, i);
        if (i > 0) {
            ASSERT_GE(taken[i].micros, taken[i - 1].micros);
        }
    }
}

TEST(RecordingOut, WritesOneLinePerMessageInLowercaseHex) {
    // Each event becomes its decimal microsecond time, a space, and the message in lowercase hex
    // with 0x and no leading zeros (0 prints as 0x0), then a newline. An empty list gives an empty
    // string, and events keep their given order rather than being sorted by time.
    EXPECT_EQ(formatRecording({{600012, 0x3e4091}, {0, 0xC0}, {1234567890123, 0x7F7F9F}, {5, 0}}),
              "600012 0x3e4091\n0 0xc0\n1234567890123 0x7f7f9f\n5 0x0\n");
    EXPECT_EQ(formatRecording({}), "");

    TempFolder folder;
    RecordingOut out;
    out.open();
    out.send(0x644091);
    out.send(0xABCDEF);
    const std::string path = folder.file("play.txt");
    std::string error;
    // writeFile writes exactly formatRecording of the current events, here two lines.
    ASSERT_TRUE(out.writeFile(path, error)) << error;
    const auto bytes = test::readBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), formatRecording(out.events()));
    const auto lines = test::linesOf(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[1].ends_with(" 0xabcdef")) << lines[1];

    // A path inside a folder that does not exist fails and leaves a message in error.
    EXPECT_FALSE(out.writeFile(folder.file("missing/play.txt"), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace lumora

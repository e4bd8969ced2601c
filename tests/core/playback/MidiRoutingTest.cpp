/*
 * Sends single events through SendMidiEvent and sendProgramChange and checks what reaches the
 * collecting output or the export buffer. The arguments are status, channel, key, velocity, octave
 * and shift, and each message packs status, key and velocity from the low byte up. Keys 0 and 1,
 * keys outside 0 to 127 once octave and shift are applied, and notes before the resume column are
 * dropped. Program changes still pass during the fast-forward.
 */
#include <gtest/gtest.h>

#include "PlayFixture.h"

namespace lumora {
namespace {

using Routing = test::PlayFixture;
using Msg = test::CollectingOut::Message;

TEST_F(Routing, NoteMessagesCarryKeyAndVelocity) {
    SendMidiEvent(ctx, 0x90, 1, 64, 100, 0, 0);
    SendMidiEvent(ctx, 0x80, 1, 64, 100, 0, 0);
    SendMidiEvent(ctx, 0x90, 0, 60, 100, -1, 0);  // the chord line sounds an octave down
    SendMidiEvent(ctx, 0x90, 1, 62, 100, 0, -3);  // the key's shift
    sendProgramChange(ctx, 3, 24);
    // Octave -1 takes key 60 down to 48 (0x30), and shift -3 takes 62 down to 59 (0x3B).
    const std::vector<std::uint32_t> expected = {0x644091, 0x644081, 0x643090, 0x643B91, 0x1818C3};
    std::vector<std::uint32_t> sent;
    for (const Msg& m : out.messages) {
        sent.push_back(m.value);
    }
    EXPECT_EQ(sent, expected);
}

TEST_F(Routing, KeysZeroAndOneAndTheFastForwardSendNothing) {
    for (int key : {0, 1}) {
        for (int octave : {-1, 0, 1}) {
            SendMidiEvent(ctx, 0x90, 1, static_cast<std::uint8_t>(key), 100,
                          static_cast<std::int16_t>(octave), 12);
        }
    }
    EXPECT_TRUE(out.messages.empty());
    // While PlayColumn is before ResumeColumn, notes are skipped but the program change still goes
    // out.
    playback.ResumeColumn = 20;
    playback.PlayColumn = 19;
    SendMidiEvent(ctx, 0x90, 1, 64, 100, 0, 0);
    sendProgramChange(ctx, 2, 5);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].value, 0x0505C2u);
    playback.PlayColumn = 20;
    SendMidiEvent(ctx, 0x90, 1, 64, 100, 0, 0);
    EXPECT_EQ(out.messages.size(), 2u);
}

TEST_F(Routing, ExportModeFillsTheBufferInstead) {
    MidiExportBuffer buffer;
    ctx.exporter = &buffer;
    playback.ExportMode = -1;
    buffer.DeltaTicks = 17;
    SendMidiEvent(ctx, 0x90, 1, 64, 100, 0, 0);
    SendMidiEvent(ctx, 0x80, 1, 1, 100, 0, 0);  // a rest's key: nothing
    SendMidiEvent(ctx, 0x80, 0, 60, 90, -1, 0);
    EXPECT_TRUE(out.messages.empty());
    // In export mode the pending DeltaTicks comes before the first event and is then zeroed, so
    // the next event gets a delta of 0.
    EXPECT_EQ(buffer.MidiBuffer, (std::vector<std::uint8_t>{17, 0x91, 64, 100, 0, 0x80, 48, 90}));
    EXPECT_EQ(buffer.DeltaTicks, 0);
}

TEST(ExportBuffer, DataPastItsEndStopsTheExport) {
    MidiExportBuffer buffer;
    buffer.MidiBuffer.resize(MidiExportBuffer::kCapacity - 2);
    // Filling exactly to kCapacity is allowed; one byte more sets overflowed and writes nothing
    // past the end.
    buffer.append({1, 2});
    EXPECT_FALSE(buffer.overflowed);
    buffer.append({3});
    EXPECT_TRUE(buffer.overflowed);
    EXPECT_EQ(buffer.MidiWritePos(), MidiExportBuffer::kCapacity);
}

TEST_F(Routing, KeysMidiCannotCarryAreDropped) {
    // 125 + 5 = 130 and 5 - 12 = -7 fall outside 0 to 127, while velocity 300 is clamped to 127.
    SendMidiEvent(ctx, 0x90, 1, 125, 100, 0, 5);
    SendMidiEvent(ctx, 0x90, 0, 5, 100, -1, 0);
    SendMidiEvent(ctx, 0x90, 1, 60, 300, 0, 0);  // a damaged volume is sent at its loudest
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].value, test::noteOn(1, 60, 127));
}

}  // namespace
}  // namespace lumora

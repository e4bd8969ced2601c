/*
 * Builds the start-up song, writes notes into it through the editor, and plays it tick by tick
 * into an output that records each MIDI message with the current tick. playThrough sets the
 * collector's tick before each PlayTick, so a message sent during that tick carries that tick's
 * number.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "SongFixtures.h"
#include "editing/EditContext.h"
#include "playback/MidiOut.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"
#include "playback/Transport.h"

namespace lumora::test {

// Keeps every message with the tick it was sent on.
class CollectingOut : public MidiOut {
  public:
    struct Message {
        int tick;
        std::uint32_t value;
        friend bool operator==(const Message&, const Message&) = default;
    };

    void open() override { ++opens; }
    void close() override { ++closes; }
    void send(std::uint32_t value) override { messages.push_back({tick, value}); }

    // Note ons and note offs only, as (tick, value).
    std::vector<Message> notes() const {
        std::vector<Message> out;
        for (const Message& m : messages) {
            // The low nibble is the channel, so this keeps note offs (0x80) and note ons (0x90) on
            // any channel.
            const std::uint32_t status = m.value & 0xF0;
            if (status == 0x80 || status == 0x90) {
                out.push_back(m);
            }
        }
        return out;
    }

    int tick = 0;
    int opens = 0;
    int closes = 0;
    std::vector<Message> messages;
};

class PlayFixture : public ::testing::Test {
  protected:
    PlayFixture() : song(startUpSong()) {}

    void write(int line, int col, std::uint8_t note, std::uint8_t attr = 0) {
        EditContext edit{song, playback, ui};
        song.Tracks[static_cast<std::size_t>(line)].writeYin(edit, static_cast<std::int16_t>(col),
                                                             note, attr);
    }

    // Starts playback and runs ticks until it stops by itself; returns the ticks run.
    int playThrough(int limit = 200000) {
        // Anything beginPlayback sends is stamped with tick 0.
        out.tick = 0;
        beginPlayback(ctx);
        int ticks = 0;
        // The limit stops a song that never stops by itself; the count returned then equals the
        // limit.
        while (playback.IsPlaying != 0 && ticks < limit) {
            out.tick = ++ticks;
            PlayTick(ctx);
        }
        return ticks;
    }

    Song song;
    PlaybackState playback;
    RecordingUiHost ui;
    CollectingOut out;
    // Declared last so that song, playback, out and ui are built before ctx refers to them.
    PlayContext ctx{song, playback, out, ui};
};

constexpr std::uint32_t noteOn(int channel, int key, int velocity = 100) {
    // Channel in the low nibble, key in the second byte, velocity in the third: noteOn(1, 60) =
    // 0x91 + 0x3C00 + 0x640000 = 0x643C91.
    return static_cast<std::uint32_t>(0x90 + channel + key * 256 + velocity * 65536);
}
constexpr std::uint32_t noteOff(int channel, int key, int velocity = 100) {
    return static_cast<std::uint32_t>(0x80 + channel + key * 256 + velocity * 65536);
}

}  // namespace lumora::test

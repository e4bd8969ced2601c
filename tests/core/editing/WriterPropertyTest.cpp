/*
 * Fuzzes the score writer. Each round draws a line, a column, a character and an attribute byte,
 * then either writes it or, one round in twenty, applies the eraser or the tie tool at that spot
 * instead. Every assertion prints the round's inputs so a failure can be traced.
 */
#include <gtest/gtest.h>

#include <random>

#include "EditFixture.h"
#include "editing/ApplyTool.h"

namespace lumora {
namespace {

// Thousands of random writes of every kind of character, in every time
// signature: after each one the score must still be whole, and a song file
// of it must open again.
class RandomWrites : public test::EditFixture,
                     public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(RandomWrites, KeepEveryMeasureWhole) {
    newSong(GetParam());
    for (int line : {3, 8, 20}) {
        song.Tracks[static_cast<std::size_t>(line)].shuxing = kKindMelody;
    }
    // The seed is fixed but differs per time signature, so each instantiation replays the same
    // sequence when it fails.
    std::mt19937 random(1234u + static_cast<unsigned>(GetParam()));
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int lines[] = {1, 3, 8, 20};
    const std::uint8_t zeroTime[] = {kCodeSharp,          kCodeFlat,      kCodeNatural,
                                     kCodeInstrumentMark, kCodeTempoMark, kCodeVolumeMark,
                                     kCodeOctaveMark};

    for (int i = 0; i < 1500; ++i) {
        const int line = lines[pick(0, 3)];
        // Columns reach up to 12 past the current end, so some writes fall beyond the last
        // measure.
        const int col = pick(0, song.SongHeader.EndColumn + 12);
        const int shift = pick(-3, 3);
        // Time codes 4 to 7 come one draw in ten; otherwise the code is 0 to 3.
        const int timeCode = pick(0, 9) == 0 ? pick(4, 7) : pick(0, 3);
        // The high nibble holds the octave shift, with 128 marking downward: shift -2 and time
        // code 3 give 128+32+3 = 163, while shift 2 and code 1 give 33.
        const auto attr =
            static_cast<std::uint8_t>((shift >= 0 ? 16 * shift : 128 + 16 * -shift) + timeCode);
        std::uint8_t note = 0;
        switch (pick(0, 9)) {
            case 0:
                note = kCodeDot;
                break;
            case 1:
                note = kCodeDash;
                break;
            case 2:
                note = zeroTime[pick(0, 6)];
                break;
            case 3:
                note = static_cast<std::uint8_t>(pick(1, 8) | kFlagTriplet);
                break;
            default:
                note = static_cast<std::uint8_t>(pick(1, 8));
        }
        if (pick(0, 19) == 0) {
            // Now and then the eraser or the tie mark instead of a write.
            EditState state;
            clickTool(state, pick(0, 1) == 0 ? "Rubber" : "YLianYin");
            state.CursorRow = static_cast<std::int16_t>(line == 1 ? 1 : line);
            state.CursorColumn = static_cast<std::int16_t>(col);
            ApplyTool(ctx, state, ScrollPosition{});
            ASSERT_TRUE(test::scoreIsWhole(song)) << "after tool " << i;
            ASSERT_TRUE(test::savedSongOpens(song)) << "after tool " << i;
            continue;
        }
        // Dots and dashes always take the drawn value. Other characters take it half the time, and
        // otherwise keep only the low nibble, which drops the shift.
        const bool plainValue = note == kCodeDot || note == kCodeDash || pick(0, 1) == 0;
        // Codes at or above kCodeSharp are written with attribute 0.
        write(line, col, note,
              plainValue ? static_cast<std::uint8_t>(cellCode(note) >= kCodeSharp ? 0 : attr)
                         : static_cast<std::uint8_t>(attr & 0x0F));
        ASSERT_TRUE(test::scoreIsWhole(song))
            << "after write " << i << ": line " << line << " col " << col << " note " << int(note)
            << " attr " << int(attr);
        ASSERT_TRUE(test::savedSongOpens(song))
            << "after write " << i << ": line " << line << " col " << col << " note " << int(note)
            << " attr " << int(attr);
    }
    // The writes past the end must have appended measures, pushing the end beyond column 100.
    EXPECT_GT(song.SongHeader.EndColumn, 100);
}

INSTANTIATE_TEST_SUITE_P(TimeSignatures, RandomWrites,
                         ::testing::Values(kTime44, kTime34, kTime24));

}  // namespace
}  // namespace lumora

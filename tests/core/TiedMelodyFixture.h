#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "EditFixture.h"
#include "editing/LineProperties.h"
#include "editing/NoteWriter.h"
#include "score/LyricsFlow.h"
#include "score/SongReading.h"

namespace lumora::test {

// The melody the lyrics tests sing to, on the main melody with lyrics on line 2:
//   5 - 3⌒3 | 0 6 5⌒6 6 |
// then empty 4/4 measures. Its sung notes skip a dash, a tied-over note and a rest.
class TiedMelodyFixture : public EditFixture {
  protected:
    static constexpr int kLyrics = 2;

    void writeTiedMelody(int measures) {
        newSong(kTime44);
        for (int m = 0; m < measures; ++m) {
            ASSERT_TRUE(extendScore(ctx));
        }
        ASSERT_TRUE(setLineKind(ctx, kLyrics, kKindLyrics));
        write(kMainMelodyLine, open(0) + 1, 6);
        song.ScoreGrid.note(open(0) + 3, kMainMelodyLine) = kCodeDash;
        write(kMainMelodyLine, open(0) + 5, 4);
        write(kMainMelodyLine, open(0) + 7, 4);
        song.ScoreGrid.note(open(0) + 5, kMainMelodyLine) |= kFlagTie;
        write(kMainMelodyLine, open(1) + 3, 7);
        write(kMainMelodyLine, open(1) + 5, 6);
        write(kMainMelodyLine, open(1) + 7, 7);
        song.ScoreGrid.note(open(1) + 5, kMainMelodyLine) |= kFlagTie;
        ui.messages.clear();
    }

    int open(int m) const { return readSong(song).measures[static_cast<std::size_t>(m)].openBar; }
    // The sung notes of the main melody, in order.
    std::vector<int> notes() const { return sungNoteColumns(song, readSong(song), 1); }
};

}  // namespace lumora::test

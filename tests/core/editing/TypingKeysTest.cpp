#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EditFixture.h"
#include "editing/ApplyTool.h"

namespace lumora {
namespace {

using Cells = std::vector<std::pair<int, int>>;  // note byte, attribute byte

class TypingKeys : public test::EditFixture {
  protected:
    // Presses the keys, by their lumora-cli names, with the cursor on the
    // main melody's first column of a fresh 4/4 song.
    void press(const std::string& keys, bool keep = false, std::int16_t time = kTime44) {
        newSong(time);
        state = EditState{};
        setKeepTimeValue(state, keep);
        state.CursorRow = kMainMelodyLine;
        state.CursorColumn = 1;
        std::istringstream words(keys);
        for (std::string word; words >> word;) {
            if (word.starts_with('@')) {
                state.CursorColumn =
                    static_cast<std::int16_t>(timedColumn(std::stoi(word.substr(1))));
                continue;
            }
            const EditKey key = editKeyFromName(word);
            ASSERT_NE(key, EditKey::Other) << word;
            pressKey(ctx, state, ScrollPosition{}, key);
        }
    }

    // The column of the main melody's timed cell `onset` units into the first measure.
    int timedColumn(int onset) const {
        int at = 0;
        for (int col = 1; song.ScoreGrid.note(col, kMainMelodyLine) != kCodeBar; ++col) {
            const int time = song.Tracks[1].getTime(song, static_cast<std::int16_t>(col));
            if (time > 0 && at == onset) {
                return col;
            }
            at += time;
        }
        ADD_FAILURE() << "no cell starts " << onset << " units into the measure";
        return 1;
    }

    // The main melody's characters of the first measure.
    Cells firstMeasure() const {
        Cells cells;
        for (int col = 1; song.ScoreGrid.note(col, kMainMelodyLine) != kCodeBar; ++col) {
            const Cell c = song.ScoreGrid.cell(col, kMainMelodyLine);
            if (!c.empty()) {
                cells.emplace_back(c.note, c.attr);
            }
        }
        return cells;
    }

    EditState state;
};

TEST_F(TypingKeys, DotDashAndTripletKeysWriteWhatTheToolbarWrites) {
    const int T = kFlagTriplet;
    const std::vector<std::pair<std::string, Cells>> cases = {
        {"5 Space .", {{6, 0}, {13, 0}, {1, 1}, {1, 0}, {1, 0}}},
        {"5 Space -", {{6, 0}, {14, 0}, {1, 0}, {1, 0}}},
        {"5 Space - @192 -", {{6, 0}, {14, 0}, {14, 0}, {1, 0}}},
        {"5 E Space . @144 3 F Space", {{6, 0x10}, {13, 0}, {4, 1}, {1, 0}, {1, 0}}},
        {"3 F T Space", {{4 | T, 1}, {4 | T, 1}, {4 | T, 1}, {1, 0}, {1, 0}, {1, 0}}},
        {"T T 3 F Space", {{4, 1}, {1, 1}, {1, 0}, {1, 0}, {1, 0}}},
    };
    for (const auto& [keys, cells] : cases) {
        press(keys);
        EXPECT_EQ(firstMeasure(), cells) << keys;
        EXPECT_TRUE(messages().empty()) << keys;
    }
    // The dot and the dash leave the tool and its values as they were.
    press("5 E F Space .");
    EXPECT_EQ(state.ToolState, 6);
    EXPECT_EQ(state.TimeCode, 1);
    EXPECT_EQ(state.OctaveShift, 1);
    EXPECT_EQ(state.CursorColumn, 3);
    press("3 F T");
    EXPECT_EQ(state.TripletMode, -1);
    EXPECT_EQ(state.TimeCode, 1);
}

// 保持时值: the underlines and octave dots stay for the next digits; without
// it every digit starts again from none.
TEST_F(TypingKeys, KeepTimeValueHoldsUnderlinesAndOctaves) {
    press("5 E F Space @48 3 Space @144 0 Space @240 2 Space");
    EXPECT_EQ(firstMeasure(), Cells({{6, 0x11}, {4, 0}, {1, 0}, {3, 0}, {1, 1}}));
    press("5 E F Space @48 3 Space @96 0 Space @144 2 Space", true);
    EXPECT_EQ(firstMeasure(), Cells({{6, 0x11}, {4, 0x11}, {1, 1}, {3, 0x11}, {1, 0}, {1, 0}}));

    // The toolbars' choices are held too, and a sharp between notes loses nothing.
    press("5", true);
    clickToolTime(state, 3);
    clickToolDian(state, "X1Dian");
    for (const char* key : {"Space", "8", "@48", "Space", "4", "@48", "Space"}) {
        if (key[0] == '@') {
            state.CursorColumn = static_cast<std::int16_t>(timedColumn(48));
            continue;
        }
        pressKey(ctx, state, ScrollPosition{}, editKeyFromName(key));
    }
    EXPECT_EQ(firstMeasure(), Cells({{6, 0x91}, {9, 0}, {5, 0x91}, {1, 0}, {1, 0}, {1, 0}}));
}

// Space after the last note of a beat passes the spacing column that follows
// the beat (and a bar line), so the next note goes after the one just written
// instead of landing on it once the measure is laid out again.
TEST_F(TypingKeys, SpaceAfterABeatsLastNoteLeavesTheCursorAfterIt) {
    press("3 F Space 3 F F Space 5 F F Space 6 F Space", false, kTime24);
    EXPECT_EQ(firstMeasure(), Cells({{4, 1}, {4, 2}, {6, 2}, {7, 1}, {1, 1}}));
    const int afterSix = timedColumn(144);
    EXPECT_EQ(state.CursorColumn, afterSix);
    EXPECT_EQ(song.ScoreGrid.note(afterSix - 1, kMainMelodyLine), 7);

    for (const char* key : {"1", "F", "Space"}) {
        pressKey(ctx, state, ScrollPosition{}, editKeyFromName(key));
    }
    EXPECT_EQ(firstMeasure(), Cells({{4, 1}, {4, 2}, {6, 2}, {7, 1}, {2, 1}}));

    // The measure is full: the cursor goes past its closing bar, and the next
    // note opens the second measure.
    EXPECT_EQ(state.CursorColumn, song.SongHeader.EndColumn);
    for (const char* key : {"2", "Space"}) {
        pressKey(ctx, state, ScrollPosition{}, editKeyFromName(key));
    }
    EXPECT_EQ(firstMeasure(), Cells({{4, 1}, {4, 2}, {6, 2}, {7, 1}, {2, 1}}));
    const int second = song.SongHeader.EndColumn - 5;  // 2/4: bars 4 columns apart after a beat gap
    EXPECT_EQ(song.ScoreGrid.note(second, kMainMelodyLine), 3);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(test::scoreIsWhole(song));

    // A quarter note per beat with one Space each: 1 2 | 3 5.
    press("1 Space 2 Space 3 Space 5 Space", false, kTime24);
    EXPECT_EQ(firstMeasure(), Cells({{2, 0}, {3, 0}}));
    EXPECT_EQ(notes(kMainMelodyLine, song.SongHeader.EndColumn - 5, song.SongHeader.EndColumn - 3),
              (std::vector<int>{4, 0, 6}));
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace lumora

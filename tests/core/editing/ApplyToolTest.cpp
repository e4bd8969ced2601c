#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditFixture.h"
#include "editing/ApplyTool.h"
#include "editing/LineProperties.h"
#include "editing/LyricsLine.h"
#include "editing/MeasureLayout.h"
#include "harmony/HexianLayout.h"

namespace lumora {
namespace {

using V = std::vector<int>;

class Tools : public test::EditFixture {
  protected:
    Tools() { write(1, 1, 6, 0); }  // one measure: bars at 0 and 9, a 5 at column 1

    void keys(std::initializer_list<EditKey> pressed) {
        for (EditKey k : pressed) {
            pressKey(ctx, state, scroll, k);
        }
    }
    void clickAt(int row, int col) {
        state.CursorRow = static_cast<std::int16_t>(row);
        state.CursorColumn = static_cast<std::int16_t>(col - scroll.HScroll);
        ApplyTool(ctx, state, scroll);
    }

    EditState state;
    ScrollPosition scroll;
};

TEST_F(Tools, KeysChooseAndSpaceWrites) {
    state.CursorRow = 1;
    state.CursorColumn = 3;
    keys({EditKey::Digit5, EditKey::E, EditKey::E, EditKey::F});
    EXPECT_EQ(state.ToolState, 6);
    EXPECT_EQ(state.OctaveShift, 2);
    EXPECT_EQ(state.TimeCode, 1);
    keys({EditKey::Space});
    EXPECT_EQ(song.ScoreGrid.note(3, 1), 6);
    EXPECT_EQ(song.ScoreGrid.attr(3, 1), 0x21);
    EXPECT_EQ(state.CursorColumn, 4);
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Tools, OctaveKeysCycle) {
    keys({EditKey::Digit1, EditKey::E});
    EXPECT_EQ(state.OctaveShift, 1);  // a high 1 from the keys
    keys({EditKey::D, EditKey::D});
    EXPECT_EQ(state.OctaveShift, -2);
    clickTool(state, "Y1");
    clickToolDian(state, "S1Dian");
    EXPECT_EQ(state.OctaveShift, 1);

    keys({EditKey::Digit3});
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        keys({EditKey::D});
        seen.push_back(state.OctaveShift);
    }
    EXPECT_EQ(seen, (V{-1, -2, -3, 0}));
    keys({EditKey::D, EditKey::E});
    EXPECT_EQ(state.OctaveShift, 1);
    keys({EditKey::E, EditKey::E, EditKey::E});
    EXPECT_EQ(state.OctaveShift, 0);

    keys({EditKey::Digit0, EditKey::E});
    EXPECT_EQ(state.OctaveShift, 0);
    keys({EditKey::Digit8});
    EXPECT_EQ(state.ToolState, kCodeSharp);
    keys({EditKey::Q});
    EXPECT_EQ(state.ToolState, kToolEraser);
    keys({EditKey::Esc});
    EXPECT_EQ(state.ToolState, kToolNone);
}

// A 1 with a dot chosen on the toolbar keeps its dot through Space: what the
// pointer shows is what is written, note after note.
TEST_F(Tools, HighOneFromToolbarStaysThroughSpace) {
    clickTool(state, "Y1");
    clickToolDian(state, "S1Dian");
    state.CursorRow = 1;
    state.CursorColumn = 1;
    keys({EditKey::Space});
    EXPECT_EQ(state.OctaveShift, 1);
    state.CursorColumn = 3;  // the next beat
    keys({EditKey::Space});
    EXPECT_EQ(state.OctaveShift, 1);
    EXPECT_EQ(song.ScoreGrid.note(1, 1), 2);
    EXPECT_EQ(song.ScoreGrid.attr(1, 1), 0x10);
    EXPECT_EQ(song.ScoreGrid.note(3, 1), 2);
    EXPECT_EQ(song.ScoreGrid.attr(3, 1), 0x10);
}

TEST_F(Tools, ToolbarsSetTheValues) {
    clickTool(state, "Y5");
    clickToolDian(state, "X2Dian");
    EXPECT_EQ(state.OctaveShift, -2);
    EXPECT_TRUE(clickToolTime(state, 4));
    EXPECT_EQ(state.TimeCode, 2);
    clickTool(state, "Y0");  // a new tool starts without underlines or dots
    EXPECT_EQ(state.TimeCode, 0);
    EXPECT_EQ(state.OctaveShift, 0);
    clickToolDian(state, "S2Dian");
    EXPECT_EQ(state.OctaveShift, 0);  // rests take no dots
    clickTool(state, "YFuDian");
    EXPECT_TRUE(clickToolTime(state, 3));
    EXPECT_EQ(state.TimeCode, 0);  // nor do dots take underlines
    EXPECT_FALSE(clickTool(state, "Y9"));
    EXPECT_FALSE(clickToolDian(state, "S4Dian"));
    EXPECT_FALSE(clickToolTime(state, 6));
}

TEST_F(Tools, TripletModeWritesGroups) {
    clickTool(state, "Y3LianYin");
    EXPECT_EQ(state.TripletMode, -1);
    clickTool(state, "Y3");
    EXPECT_FALSE(isThreeUnderlinesEnabled(state));
    EXPECT_FALSE(clickToolTime(state, 5));
    keys({EditKey::F, EditKey::F, EditKey::F});
    EXPECT_EQ(state.TimeCode, 3);  // the key still reaches three underlines
    EXPECT_TRUE(clickToolTime(state, 3));
    EXPECT_EQ(state.ToolState, 4);
    clickAt(1, 3);
    EXPECT_EQ(notes(1, 3, 5), (V{0x44, 0x44, 0x44}));
    EXPECT_TRUE(test::scoreIsWhole(song));
    clickTool(state, "Y3LianYin");
    EXPECT_EQ(state.TripletMode, 0);
    EXPECT_TRUE(isThreeUnderlinesEnabled(state));
}

// The buttons that look pressed for a state: every key of the Tool and
// Tool_dian toolbars that shows it, then the Tool_Time buttons.
std::vector<std::string> pressedButtons(const EditState& state) {
    static const char* const kKeys[] = {
        "Kong",     "Rubber", "Y0",     "Y1",        "Y2",     "Y3",        "Y4",
        "Y5",       "Y6",     "Y7",     "Y#",        "Yb",     "YHuanYuan", "YFuDian",
        "YFuHeng",  "YYueQi", "YSuDu",  "YYinLiang", "Y8Du",   "Y3LianYin", "YLianYin",
        "KongDian", "X1Dian", "X2Dian", "X3Dian",    "S1Dian", "S2Dian",    "S3Dian"};
    std::vector<std::string> pressed;
    for (const char* key : kKeys) {
        if (showsToolState(state, key)) {
            pressed.emplace_back(key);
        }
    }
    for (int button = 1; button <= 6; ++button) {
        if (showsTimeCode(state, button)) {
            pressed.push_back("Time" + std::to_string(button));
        }
    }
    return pressed;
}

TEST_F(Tools, ButtonsShowTheStateWhateverChoseIt) {
    using S = std::vector<std::string>;
    EXPECT_EQ(pressedButtons(state), (S{"Kong", "KongDian", "Time2"}));
    keys({EditKey::Digit5, EditKey::E, EditKey::E, EditKey::F});
    EXPECT_EQ(pressedButtons(state), (S{"Y5", "S2Dian", "Time3"}));
    keys({EditKey::D, EditKey::F, EditKey::F});
    EXPECT_EQ(pressedButtons(state), (S{"Y5", "X1Dian", "Time5"}));
    clickTool(state, "Y3LianYin");  // the tool stays, its dots and underlines go
    EXPECT_EQ(pressedButtons(state), (S{"Y5", "Y3LianYin", "KongDian", "Time2"}));
    keys({EditKey::Digit8});
    EXPECT_EQ(pressedButtons(state), (S{"Y#", "Y3LianYin", "KongDian", "Time2"}));
    clickTool(state, "YLianYin");
    clickTool(state, "Y3LianYin");
    EXPECT_EQ(pressedButtons(state), (S{"YLianYin", "KongDian", "Time2"}));
    EXPECT_FALSE(showsToolState(state, "Y9"));
}

TEST_F(Tools, EraserTakesOnlyAccidentalsAndMarks) {
    write(1, 1, kCodeSharp);
    ASSERT_EQ(song.ScoreGrid.note(1, 1), kCodeSharp);
    clickTool(state, "Rubber");
    clickAt(1, 2);  // the note
    EXPECT_EQ(messages(),
              std::vector<std::string>{"你不能擦除该音符，但你可以在该位置写上休止符！"});
    EXPECT_EQ(song.ScoreGrid.note(2, 1), 6);
    clickAt(1, 1);
    EXPECT_TRUE(song.ScoreGrid.isEmpty(1, 1));
}

TEST_F(Tools, TieMarksOnlyNotes) {
    write(1, 5, kCodeDash);
    const CellGrid before = song.ScoreGrid;
    clickTool(state, "YLianYin");
    clickAt(1, 3);  // a rest
    clickAt(1, 0);  // the bar
    EXPECT_TRUE(song.ScoreGrid == before);
    clickAt(1, 1);
    EXPECT_EQ(song.ScoreGrid.note(1, 1), 6 | kFlagTie);
}

TEST_F(Tools, ClickBeyondTheEndOnlyAddsAMeasure) {
    clickTool(state, "Y7");
    clickAt(4, 40);
    EXPECT_EQ(song.SongHeader.EndColumn, 19);
    EXPECT_EQ(notes(1, 9, 18), (V{12, 1, 0, 1, 0, 1, 0, 1, 0, 12}));
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Tools, ChordAndDrumCellsOpenTheirDialogs) {
    ui.chordAnswers.push_back(ChordChoice{96, 3});
    clickAt(0, 0);  // bar line: no dialog
    clickAt(0, 2);  // empty cell: no dialog
    EXPECT_TRUE(ui.chordRequests.empty());
    clickAt(0, 3);
    ASSERT_EQ(ui.chordRequests.size(), 1u);
    EXPECT_EQ(ui.chordRequests[0], (ChordChoice{1, 0}));
    EXPECT_EQ(song.ScoreGrid.cell(3, 0), (Cell{96, 3}));
    clickAt(0, 3);  // cancelled this time
    EXPECT_EQ(song.ScoreGrid.cell(3, 0), (Cell{96, 3}));

    ASSERT_TRUE(setLineKind(ctx, 5, kKindDrums));
    ui.drumAnswers.push_back(std::uint8_t{17});
    clickAt(5, 2);
    EXPECT_TRUE(ui.drumRequests.empty());
    clickAt(5, 1);
    EXPECT_EQ(song.ScoreGrid.cell(1, 5), (Cell{kCodeRest, 17}));
    clickAt(5, 9);  // the closing bar of the last measure
    EXPECT_EQ(ui.drumRequests.size(), 1u);
}

TEST_F(Tools, RowsFollowTheVerticalScroll) {
    ASSERT_TRUE(setLineKind(ctx, 7, kKindMelody));
    scroll.VScroll = 4;
    clickTool(state, "Y2");
    clickAt(3, 3);
    EXPECT_EQ(song.ScoreGrid.note(3, 7), 3);
    clickAt(1, 5);
    EXPECT_EQ(song.ScoreGrid.note(5, 1), 3);
    EXPECT_EQ(lineOfRow(0, scroll), 0);
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Tools, LyricBoxEditsOneMeasure) {
    ASSERT_TRUE(setLineKind(ctx, 6, kKindLyrics));
    EXPECT_EQ(song.Tracks[6].geci, FullWidthSpaces(11));
    clickAt(6, 9);
    clickAt(6, 10);
    EXPECT_TRUE(ui.lyricBoxes.empty());  // nothing opens at or past the last bar
    clickAt(6, 3);
    ASSERT_EQ(ui.lyricBoxes.size(), 1u);
    const LyricBox box = ui.lyricBoxes[0];
    EXPECT_EQ(box.line, 6);
    EXPECT_EQ(box.MeasureBegin, 0);
    EXPECT_EQ(box.MeasureEnd, 8);
    // The measure's own columns 1..8, opened with room to type.
    EXPECT_EQ(box.firstColumn(), 1);
    EXPECT_EQ(box.width, 8);
    EXPECT_EQ(box.text, U"");

    // The measure sings one note, the 5 at column 1: the word goes under it.
    closeLyricBox(song, box, toFullWidth(U"ab"), ui);
    EXPECT_EQ(song.Tracks[6].geci, U"\u3000ａ" + FullWidthSpaces(9));
    closeLyricBox(song, box, U"", ui);
    EXPECT_EQ(song.Tracks[6].geci, FullWidthSpaces(11));

    // A widening write keeps the word on its note and pads before the closing bar.
    closeLyricBox(song, box, U"我", ui);
    write(1, 3, 4, 1);
    EXPECT_EQ(song.Tracks[6].geci, U"\u3000我" + FullWidthSpaces(10));
    EXPECT_EQ(song.SongHeader.EndColumn, 11);
}

// A full measure of words stays in its measure; words an older file holds on
// a bar column are shown in the box of neither measure and kept.
TEST_F(Tools, LyricBoxesOfNeighbouringMeasuresDoNotOverlap) {
    clickAt(1, 10);  // a second measure: bars at 0, 9 and 18
    ASSERT_EQ(song.SongHeader.EndColumn, 19);
    ASSERT_TRUE(setLineKind(ctx, 6, kKindLyrics));
    std::u32string& geci = song.Tracks[6].geci;
    geci[9] = U'乙';
    clickAt(6, 3);
    clickAt(6, 12);
    ASSERT_EQ(ui.lyricBoxes.size(), 2u);
    const LyricBox first = ui.lyricBoxes[0];
    const LyricBox second = ui.lyricBoxes[1];
    EXPECT_EQ(second.firstColumn(), 10);
    EXPECT_EQ(second.width, 8);

    closeLyricBox(song, second, U"五六七八九十一二", ui);
    closeLyricBox(song, first, U"一", ui);  // onto the first measure's one note
    EXPECT_EQ(geci, U"\u3000一" + FullWidthSpaces(7) + U"乙五六七八九十一二" + FullWidthSpaces(2));
    const auto reopened = openLyricBox(song, 6, 6, 12);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->text, U"五六七八九十一二");
    // A box's words past its width are cut to it; past its notes they are refused.
    closeLyricBox(song, second, U"五六七八九十一二三", ui);
    closeLyricBox(song, first, U"一二", ui);
    EXPECT_EQ(geci.substr(1, 18),
              U"一" + FullWidthSpaces(7) + U"乙五六七八九十一二" + FullWidthSpaces(1));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "歌词比音符多了 1 个字，没有填写。");
}

TEST(FullWidth, ConvertsHalfWidthCharacters) {
    EXPECT_EQ(toFullWidth(U"a Z~1!"), U"ａ\u3000Ｚ～１！");
    EXPECT_EQ(toFullWidth(U"歌ａ"), U"歌ａ");
}

TEST_F(Tools, KindChangeStartsTheLineOver) {
    write(1, 3, 4, 1);
    test::setCell(song, 0, 1, 96, 3);
    EXPECT_FALSE(setLineKind(ctx, 1, kKindMelody));
    EXPECT_FALSE(setLineKind(ctx, 0, kKindLyrics));
    EXPECT_FALSE(setLineKind(ctx, 4, "主旋律"));
    ASSERT_TRUE(setLineKind(ctx, 4, kKindMelody));
    song.Tracks[4].writeYin(ctx, 1, 2, 2);
    ASSERT_TRUE(setLineKind(ctx, 4, kKindDrums));
    // Only rests and bars are left, in the chord line's columns.
    for (int col = 0; col <= song.SongHeader.EndColumn; ++col) {
        const Cell cell = song.ScoreGrid.cell(col, 4);
        EXPECT_TRUE(cell.empty() || cell == (Cell{kCodeRest, 0}) || cell == (Cell{kCodeBar, 0}))
            << col;
        EXPECT_EQ(cell.empty(), song.ScoreGrid.isEmpty(col, 0)) << col;
    }
    EXPECT_EQ(song.ScoreGrid.cell(1, 4), (Cell{kCodeRest, 0}));
    EXPECT_TRUE(setLineKind(ctx, 4, kKindLyrics));
    EXPECT_EQ(song.Tracks[4].geci, FullWidthSpaces(song.SongHeader.EndColumn + 1));
}

}  // namespace
}  // namespace lumora

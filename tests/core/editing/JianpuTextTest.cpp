/*
 * Tests the jianpu text path from both ends. readJianpuText turns typed notation into per-measure
 * cells and onsets against a TextPlace; writeJianpuText and previewJianpuText apply or check that
 * text against a song; copyMeasures with jianpuText turns measures back into text. The reader
 * tests need no song. The TextEntryTest fixture builds songs through the same write path the
 * editor uses and compares whole score grids before and after. Several tests close the loop:
 * clipboard text of hand-made or randomly edited measures is written back and must leave every
 * cell as it was, and any random text the reader accepts must then be written without refusal.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "EditFixture.h"
#include "editing/ApplyTool.h"
#include "editing/JianpuTextReader.h"
#include "editing/MarkCommands.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "editing/TextEntry.h"
#include "model/CellTime.h"
#include "model/Utf8.h"

namespace lumora {
namespace {

using Cells = std::vector<std::pair<int, int>>;  // note byte, attribute byte

// An empty lengths list: as the pickup test shows, once the listed lengths run out each measure
// takes the full length given beside the list, so with none every measure is full.
constexpr std::array<int, 0> kNoLengths{};

// A 4/4 place: every measure is 384 units, four beats of 96. Measures are numbered in messages
// from firstNumber, so with 3 a fault in the first measure is reported as measure 3 and one in the
// second as measure 4.
TextPlace place44(int firstNumber = 1) {
    return TextPlace{kNoLengths, 384, firstNumber};
}

// Keeps only the (note, attr) pairs of each measure and drops onsets, so a whole reading compares
// with EXPECT_EQ against a literal table.
std::vector<Cells> cellsOf(const JianpuTextReading& reading) {
    std::vector<Cells> measures;
    for (const TextMeasure& m : reading.measures) {
        Cells cells;
        for (const Cell& c : m.cells) {
            cells.emplace_back(c.note, c.attr);
        }
        measures.push_back(cells);
    }
    return measures;
}

// Each text must read without error into exactly the listed measures. An accidental is a cell of
// its own before its note, as the 7-cell accidental case shows. An ideographic space separates
// like a blank, and a text without spaces or bars still splits once a measure is full.
TEST(JianpuTextReader, TextsGiveTheCellsTheNoteWriterTakes) {
    const int T = kFlagTriplet;
    const int tie = kFlagTie;
    struct Case {
        std::string text;
        std::vector<Cells> cells;
    };
    const std::vector<Case> cases = {
        {"1 2 3 4 |", {{{2, 0}, {3, 0}, {4, 0}, {5, 0}}}},
        {"5. 3_ 2 1", {{{6, 0}, {13, 0}, {4, 1}, {3, 0}, {2, 0}}}},
        {"1'_ 2,,__ 0__ 0 0 7'''", {{{2, 0x11}, {3, 0xA2}, {1, 2}, {1, 0}, {1, 0}, {8, 0x30}}}},
        {"#4 b3 \u266E2 1", {{{9, 0}, {5, 0}, {10, 0}, {4, 0}, {11, 0}, {3, 0}, {2, 0}}}},
        {"3[1_ 2_ 3_] 5 - -", {{{2 | T, 1}, {3 | T, 1}, {4 | T, 1}, {6, 0}, {14, 0}, {14, 0}}}},
        {"#3[1_ 2_~ 0_] 5.. 6__ 0 |",
         {{{9, 0},
           {2 | T, 1},
           {3 | T | tie, 1},
           {1 | T, 1},
           {6, 0},
           {13, 0},
           {13, 0},
           {7, 2},
           {1, 0}}}},
        {"5~ - - - | 5.~ 3_ - -",
         {{{6 | tie, 0}, {14, 0}, {14, 0}, {14, 0}},
          {{6 | tie, 0}, {13, 0}, {4, 1}, {14, 0}, {14, 0}}}},
        // Spaces and bar lines may be left out: a full measure ends by itself.
        {"12341'_1'_655",
         {{{2, 0}, {3, 0}, {4, 0}, {5, 0}}, {{2, 0x11}, {2, 0x11}, {7, 0}, {6, 0}, {6, 0}}}},
        {"| 0 0 0 0 | 0 - - - |",
         {{{1, 0}, {1, 0}, {1, 0}, {1, 0}}, {{1, 0}, {14, 0}, {14, 0}, {14, 0}}}},
        {"\u266F1 \u266D2 3 4\u30000 0 0 0",
         {{{9, 0}, {2, 0}, {10, 0}, {3, 0}, {4, 0}, {5, 0}}, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}}},
    };
    for (const Case& c : cases) {
        const JianpuTextReading reading = readJianpuText(c.text, place44());
        ASSERT_TRUE(reading.ok()) << c.text << ": " << reading.error;
        EXPECT_EQ(cellsOf(reading), c.cells) << c.text;
    }
}

// The listed lengths 96 and 192 are used first, then the full 192. The text therefore splits into
// a one-beat pickup "5", then "1_1_2" (48 + 48 + 96), then "3 4".
TEST(JianpuTextReader, MeasuresTakeTheSongsLengthsAndOnsets) {
    // A 2/4 song whose first measure is a pickup of one beat.
    const std::array<int, 2> lengths = {96, 192};
    const TextPlace place{lengths, 192, 0};
    const JianpuTextReading reading = readJianpuText("5 1_1_2 3 4 |", place);
    ASSERT_TRUE(reading.ok()) << reading.error;
    ASSERT_EQ(reading.measures.size(), 3u);
    EXPECT_EQ(reading.measures[0].onsets, std::vector<int>({0}));
    EXPECT_EQ(reading.measures[1].onsets, std::vector<int>({0, 48, 96}));
    EXPECT_EQ(reading.measures[2].onsets, std::vector<int>({0, 96}));

    // The dot is its own cell holding the dotted note's extra half beat (192..240). Each
    // accidental shares its note's onset, and triplet eighths advance by 32, so the measure closes
    // at 352 + 32 = 384.
    const JianpuTextReading accidentals = readJianpuText("1 #2. 3_ 3[4_ b5_ 6_]", place44());
    ASSERT_TRUE(accidentals.ok()) << accidentals.error;
    EXPECT_EQ(accidentals.measures[0].onsets,
              std::vector<int>({0, 96, 96, 192, 240, 288, 320, 320, 352}));

    // With firstNumber 0 the pickup is measure 0, so the overfull "3 4 5" (288 units in a 192-unit
    // measure) is reported as measure 2.
    EXPECT_EQ(readJianpuText("5 | 1 2 | 3 4 5 |", place).error, "第 2 小节多了一拍");
}

// Counting runs on across bars: in "1234 5671 23 |" the short "23" is the third measure read,
// hence measure 5. "||" makes an empty measure, which is reported as short by the full four beats.
TEST(JianpuTextReader, EveryFaultNamesItsMeasure) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 2 3 4 5 |", "第 3 小节多了一拍"},
        {"1 2 3 |", "第 3 小节少了一拍"},
        {"1 2 3", "第 3 小节少了一拍"},
        {"1 2 3 4 | 1 2 |", "第 4 小节少了两拍"},
        {"1 2 3 4_ |", "第 3 小节少了半拍"},
        {"1234 5671 23 |", "第 5 小节少了两拍"},
        {"1 2 3 4__ 5 |", "第 3 小节多了 1/4 拍"},
        {"1 2 3 3[4 5 6]", "第 3 小节多了一拍"},
        {"1 2 3 4 .", "第 3 小节多了半拍"},
        {"1 2 3 4 ||", "第 4 小节少了四拍"},
        {"1 2 3 8", "第 3 小节有不认识的字符“8”"},
        {"1 2 x", "第 3 小节有不认识的字符“x”"},
        {"1 2 3 '4", "第 3 小节的“'”前面没有音符"},
        {"1 2 3 _4", "第 3 小节的“_”前面没有音符"},
        {"1', 2 3 4", "第 3 小节的音符不能同时有高音点和低音点"},
        {"0' 2 3 4", "第 3 小节的休止符不能有高音点或低音点"},
        {"1'''' 2 3 4", "第 3 小节的音符最多有三个高音点或低音点"},
        {"1_____ 2 3 4", "第 3 小节的音符最多有四条减时线"},
        {"0~ 2 3 4", "第 3 小节的休止符不能加连音线"},
        {"~1 2 3 4", "第 3 小节的“~”前面没有音符"},
        {"1 - ~ 2 3", "第 3 小节的“~”前面没有音符"},
        {"1 2 3 4 | . 1 2 3", "第 4 小节的“.”前面没有音符"},
        {"1___. 2 3 4", "第 3 小节：该位置不能写入附点音符。"},
        {"3[1_ 2_ 3_]. 2 3", "第 3 小节：该位置不能写入附点音符。"},
        {"1 2 3 #", "第 3 小节的升降号后面没有音符"},
        {"1 2 3 4 # | 1 2 3 4", "第 3 小节的升降号后面没有音符"},
        {"3[1_ 2_ - 3_] 2 3", "第 3 小节的三连音里不能有“-”"},
        {"3[1_ 2_. 3_] 2 3", "第 3 小节的三连音里不能有“.”"},
        {"3[1_ 2__ 3_] 2 3 4", "第 3 小节的三连音的三个音时值要相同"},
        {"3[1_ 2_] 2 3 4", "第 3 小节的三连音要有三个音"},
        {"3[1_ 2_ 3_ 4_] 2 3 4", "第 3 小节的三连音要有三个音"},
        {"3[1____ 2____ 3____] 2 3 4", "第 3 小节的三连音最多有三条减时线"},
        {"1 2 3 3[1_ 2_ 3_ |", "第 3 小节的三连音没有结束"},
        {"3[1_ 3[2_ 3_] 2 3 4", "第 3 小节的三连音没有结束"},
        {"1 2 3 4]", "第 3 小节的“]”前面没有“3[”"},
        {"", "没有要写入的音符"},
        {" | ", "没有要写入的音符"},
        {"1 2 3 4 \xff", "文字不是 UTF-8 编码"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(readJianpuText(text, place44(3)).error, message) << text;
    }
}

// Lengths are in units of 96 per beat, so 144 is a beat and a half, 32 a third and 120 five
// quarters. The spaced forms fit between the fixed words of the fault messages.
TEST(JianpuTextReader, BeatsAreSaidAsAMusicianSaysThem) {
    const std::vector<std::pair<int, std::string>> cases = {
        {96, "一拍"},     {48, "半拍"},     {144, "一拍半"},    {192, "两拍"},
        {240, "两拍半"},  {24, " 1/4 拍"},  {72, " 3/4 拍"},    {32, " 1/3 拍"},
        {120, " 5/4 拍"}, {1152, " 12 拍"}, {1200, " 12 拍半"}, {960, "十拍"},
    };
    for (const auto& [units, text] : cases) {
        EXPECT_EQ(beatsText(units), text) << units;
    }
}

// Songs here are built through write(), the editor's own note writer, so text written by
// writeJianpuText can be compared cell for cell with hand-made or fresh songs.
class TextEntryTest : public test::EditFixture {
  protected:
    // The note writer's steps as the toolbar makes them: one character at the
    // line's timed cell `onset` units into the measure (from 0).
    void writeAt(int measure, int onset, std::uint8_t note, std::uint8_t attr = 0) {
        // Keeps writing at the song's end column until the 0-based measure index exists, so
        // content can be placed past the current last measure.
        while (measureCount(song) <= measure) {
            write(kMainMelodyLine, song.SongHeader.EndColumn, 0);
        }
        // open is the bar column that starts the measure; the search begins at the column after
        // it.
        const int open = barColumns(song)[static_cast<std::size_t>(measure)];
        int at = 0;
        // Only columns with a time above zero count. A zero-time column, such as one holding an
        // accidental, is passed over, and the write lands on the first timed column whose running
        // onset equals the wanted one.
        for (int col = open + 1;; ++col) {
            const int time = song.Tracks[1].getTime(song, static_cast<std::int16_t>(col));
            if (time > 0 && at == onset) {
                write(kMainMelodyLine, col, note, attr);
                return;
            }
            // Passing the onset means no cell starts there, for example 48 inside a quarter
            // spanning 0..96. A failed ASSERT returns from this void helper instead of looping on.
            ASSERT_LE(at, onset) << "no cell starts at " << onset;
            at += time;
        }
    }

    // A new song with the given time signature, its messages sent to a throwaway host. It is the
    // untouched target that the same text is written into for comparison.
    static Song freshSong(std::int16_t timeSignature) {
        Song fresh = test::startUpSong();
        RecordingUiHost quiet;
        NewSong(fresh, NewSongChoice{.title = "t", .JiePai = timeSignature, .Diao = 3}, quiet);
        return fresh;
    }

    // Defaults to the main melody line. The preview carries the error, the first and last measure
    // numbers and the text as written.
    TextPreview writeText(int index, const std::string& text, int line = kMainMelodyLine) {
        return writeJianpuText(ctx, line, index, text);
    }

    // The text of measures first..last (from 1) as the clipboard has it.
    std::string copiedText(int first, int last) const {
        // copyMeasures takes 1-based measure numbers. A missing block fails the test and yields an
        // empty string.
        const auto block = copyMeasures(song, {first, last});
        EXPECT_TRUE(block.has_value());
        return block ? jianpuText(*block) : std::string();
    }
};

// Three measures typed into a one-measure song add two more. The returned text gains a closing bar
// and equals what the clipboard copies back.
TEST_F(TextEntryTest, WritesMeasureAfterMeasureAndAddsMeasures) {
    newSong(kTime44);
    write(1, 1, 0);
    const TextPreview written = writeText(0, "1 2 3_ 4_ 5 | 5~ - - - | 3[6_ 5_ 4_] 3 0 0");
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.firstNumber, 1);
    EXPECT_EQ(written.lastNumber, 3);
    EXPECT_EQ(written.text, "1 2 3_ 4_ 5 | 5~ - - - | 3[6_ 5_ 4_] 3 0 0 |");
    EXPECT_EQ(measureCount(song), 3);
    EXPECT_EQ(copiedText(1, 3), written.text);
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_TRUE(messages().empty());
}

// The old content holds a sharp, a tempo mark, a triplet cell and a tie. After the write, the grid
// must equal the same text written into a fresh song, so none of the old content survives.
TEST_F(TextEntryTest, OverwritesWhatTheMeasureHeld) {
    newSong(kTime44);
    // Old content with an accidental, a tempo mark, a triplet group and a tie.
    writeAt(0, 0, 2 | kFlagTriplet, 1);
    writeAt(0, 96, 6);
    writeAt(0, 96, kCodeSharp);
    writeAt(0, 192, kCodeTempoMark);
    writeAt(0, 192, 5 | kFlagTie, 2);
    writeAt(1, 0, 8, 0x10);
    const std::string typed = "5. 3_ 2 1 | 5 - 5_ 4_ 3";
    ASSERT_TRUE(writeText(0, typed).ok());

    Song fresh = freshSong(kTime44);
    EditContext freshCtx{fresh, playback, ui};
    ASSERT_TRUE(writeJianpuText(freshCtx, kMainMelodyLine, 0, typed).ok());
    EXPECT_EQ(song.ScoreGrid, fresh.ScoreGrid);
    EXPECT_EQ(copiedText(1, 2), "5. 3_ 2 1 | 5 - 5_ 4_ 3 |");
}

// The reader finds measure 3 overfull before anything is written, so grid, header and redraw count
// all stay as they were.
TEST_F(TextEntryTest, AFaultChangesNothing) {
    newSong(kTime44);
    writeAt(0, 0, 6);
    writeAt(1, 0, 7);
    const Song before = song;
    const int redraws = ui.redraws;
    const TextPreview refused = writeText(1, "1 2 3 4 | 5 6 7 1' 2' |");
    EXPECT_EQ(refused.error, "第 3 小节多了一拍");
    EXPECT_EQ(song.ScoreGrid, before.ScoreGrid);
    EXPECT_EQ(song.SongHeader, before.SongHeader);
    EXPECT_EQ(ui.redraws, redraws);

    // The note writer's own refusal, met on the way, is told with its measure.
    std::string tooLong;
    // 4800 digits make 1200 measures from index 2. The note writer refuses part way when the song
    // cannot grow; that refusal comes back numbered by measure, with the grid unchanged and no
    // message shown.
    for (int i = 0; i < 1200; ++i) {
        tooLong += "1234";
    }
    const TextPreview full = writeText(2, tooLong);
    EXPECT_EQ(full.error, "第 1112 小节：歌曲太长，不能再增加小节。");
    EXPECT_EQ(song.ScoreGrid, before.ScoreGrid);
    EXPECT_TRUE(messages().empty());

    // A line marked as drums is not a melody line, so text is refused there.
    song.Tracks[4].shuxing = std::string(kKindDrums);
    EXPECT_EQ(writeText(0, "1 2 3 4", 4).error, "简谱只能写在旋律声部");
    EXPECT_EQ(song.ScoreGrid, before.ScoreGrid);
}

TEST_F(TextEntryTest, MeasuresAreNumberedAsShownWithAPickup) {
    newSong(kTime24);
    write(1, 1, 0);
    write(1, song.SongHeader.EndColumn, 0);
    // Shortens the first 2/4 measure to 96 units, one beat, so it is shown as measure 0.
    ASSERT_TRUE(setPickup(ctx, 96));
    EXPECT_EQ(textMeasureIndex(song, 1), 0);
    EXPECT_EQ(textMeasureIndex(song, song.SongHeader.EndColumn), 2);

    const TextPreview preview = previewJianpuText(song, 1, "1 2 3 4 5");
    EXPECT_EQ(preview.error, "第 3 小节少了一拍");
    // Written from index 0, the four measures are numbered 0 to 3. The clipboard copy gives "1_1_"
    // back as two separated eighths.
    const TextPreview written = writeText(0, "5 | 1_1_ 2 | 3 - | 5, 6,");
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.firstNumber, 0);
    EXPECT_EQ(written.lastNumber, 3);
    EXPECT_EQ(copiedText(1, 4), "5 | 1_ 1_ 2 | 3 - | 5, 6, |");
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(TextEntryTest, TheCursorsMelodyLineTakesTheText) {
    newSong(kTime44);
    song.Tracks[5].shuxing = std::string(kKindMelody);
    song.Tracks[6].shuxing = std::string(kKindLyrics);
    // A melody line keeps the text, while a lyrics line and the chord line send it to the main
    // melody.
    EXPECT_EQ(textLine(song, 5), 5);
    EXPECT_EQ(textLine(song, 6), kMainMelodyLine);
    EXPECT_EQ(textLine(song, kChordLine), kMainMelodyLine);
    ASSERT_TRUE(writeText(0, "1 2 3 4", 5).ok());
    EXPECT_EQ(song.ScoreGrid.note(1, 5), 2);
    EXPECT_EQ(song.ScoreGrid.note(1, kMainMelodyLine), kCodeRest);
}

// The clipboard text of measures the editor made, written back over them,
// leaves every cell as it was.
TEST_F(TextEntryTest, CopiedTextWrittenBackGivesTheSameCells) {
    newSong(kTime44);
    // Dashes, a dotted note and a rest.
    writeAt(0, 0, 6, 0x10);
    writeAt(0, 96, kCodeDash);
    writeAt(0, 192, kCodeDash);
    // Dots and every underline.
    writeAt(1, 0, 4);
    writeAt(1, 96, kCodeDot);
    writeAt(1, 144, 3, 1);
    writeAt(1, 192, 2, 2);
    // Two cells of 12 units, an eighth of a beat each, at 216 and 228 make the "4___ 4___" pair in
    // the expected text.
    writeAt(1, 216, 5, 3);
    writeAt(1, 228, 5, 3);
    writeAt(1, 240, 6, 2);
    writeAt(1, 264, kCodeDot);
    // Triplets of notes and rests, with a tie out of the group.
    writeAt(2, 0, 2 | kFlagTriplet, 1);
    writeAt(2, 32, 3 | kFlagTriplet, 1);
    writeAt(2, 64, 4 | kFlagTriplet | kFlagTie, 1);
    writeAt(2, 96, 4, 0);
    writeAt(2, 192, 1 | kFlagTriplet, 2);
    writeAt(2, 208, 6 | kFlagTriplet, 2);
    // Octaves, accidentals and a tie over the bar line.
    writeAt(3, 0, 2, 0xB0);
    writeAt(3, 96, 3, 0x21);
    writeAt(3, 96, kCodeFlat);
    writeAt(3, 144, 5, 0x91);
    writeAt(3, 144, kCodeSharp);
    writeAt(3, 192, 5, 0x90);
    writeAt(3, 192, kCodeNatural);
    // The tied 7 at 288 continues into measure 5's first cell, which the expected text shows as
    // "7'~ | 7'.".
    writeAt(3, 288, 8 | kFlagTie, 0x10);
    writeAt(4, 0, 8, 0x10);
    writeAt(4, 96, kCodeDot);
    writeAt(4, 144, 7, 1);
    writeAt(4, 192, 1, 0);
    writeAt(4, 288, 1, 1);
    ASSERT_TRUE(messages().empty());
    ASSERT_EQ(measureCount(song), 5);
    EXPECT_EQ(copiedText(1, 5),
              "5' - - 0 | 3. 2_ 1__ 4___ 4___ 5__. 0___ 0 | 3[1_ 2_ 3_~] 3 3[0__ 5__ 0__] 0_ 0 | "
              "1,,, b2''_ #4,_ \u266E4, 7'~ | 7'. 6_ 0 0_ 0_ |");

    // Each measure alone, then all five at once, is written back over itself and must leave the
    // grid identical.
    const Song made = song;
    for (int m = 1; m <= 5; ++m) {
        const std::string text = copiedText(m, m);
        ASSERT_TRUE(writeText(m - 1, text).ok()) << text;
        EXPECT_EQ(song.ScoreGrid, made.ScoreGrid) << text;
    }
    ASSERT_TRUE(writeText(0, copiedText(1, 5)).ok());
    EXPECT_EQ(song.ScoreGrid, made.ScoreGrid);

    // Typed into a fresh song, the same text gives the same melody.
    Song fresh = freshSong(kTime44);
    EditContext freshCtx{fresh, playback, ui};
    ASSERT_TRUE(writeJianpuText(freshCtx, kMainMelodyLine, 0, copiedText(1, 5)).ok());
    EXPECT_EQ(fresh.ScoreGrid, made.ScoreGrid);
}

// Random editing as the toolbars and keys do it: every measure's clipboard
// text reads back and, written over the measure, changes no cell.
TEST_F(TextEntryTest, RandomMeasuresSurviveTheirText) {
    // For each time signature, 1500 random tool clicks and note writes at random columns, some
    // past the end, build a song. Then every measure's own text is written back over it. The seed
    // depends on the time signature, so each run repeats exactly.
    for (std::int16_t time : {kTime44, kTime34, kTime24}) {
        newSong(time);
        std::mt19937 random(77u + static_cast<unsigned>(time));
        auto pick = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        for (int i = 0; i < 1500; ++i) {
            const int col = pick(1, song.SongHeader.EndColumn + 4);
            const int timeCode = pick(0, 3);
            const int shift = pick(-3, 3);
            EditState state;
            state.CursorRow = kMainMelodyLine;
            state.CursorColumn = static_cast<std::int16_t>(col);
            const int kind = pick(0, 11);
            if (kind == 0) {
                clickTool(state, "YFuDian");
            } else if (kind == 1) {
                clickTool(state, "YFuHeng");
            } else if (kind == 2) {
                clickTool(state, pick(0, 1) == 0 ? "Y#" : "YHuanYuan");
            } else if (kind == 3) {
                clickTool(state, "YLianYin");
            } else {
                state.ToolState = static_cast<std::int16_t>(pick(1, 8));
                state.TimeCode = static_cast<std::int16_t>(timeCode);
                state.OctaveShift = static_cast<std::int16_t>(state.ToolState > 1 ? shift : 0);
                state.TripletMode = pick(0, 5) == 0 ? -1 : 0;
                if (state.TripletMode != 0 && state.TimeCode == 3) {
                    state.TimeCode = 2;
                }
            }
            ApplyTool(ctx, state, ScrollPosition{});
        }
        // Messages from refused random edits are dropped before the write-back stage.
        ui.messages.clear();
        const Song made = song;
        for (int m = 1; m <= measureCount(made); ++m) {
            const std::string text = copiedText(m, m);
            const TextPreview written = writeText(m - 1, text);
            ASSERT_TRUE(written.ok()) << "measure " << m << " '" << text << "': " << written.error;
            ASSERT_EQ(song.ScoreGrid, made.ScoreGrid) << "measure " << m << " '" << text << "'";
        }
    }
}

// Random texts of the notation's characters: whatever the reader accepts fills
// its measures exactly, and the note writer writes it as read, so that a text
// the entry bar shows as right is never refused on Enter.
TEST_F(TextEntryTest, WhatTheReaderAcceptsIsWrittenAsRead) {
    // Digits more often than the rest, so that whole measures come up.
    const std::u32string alphabet = U"01234567123456712345671234567'',,___..--~#b\u266E3[]|   ";
    // A fixed seed keeps the 20000 random texts the same from run to run.
    std::mt19937 random(2024u);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::u32string typed;
        const int length = std::uniform_int_distribution<int>(1, 20)(random);
        for (int k = 0; k < length; ++k) {
            typed += alphabet[std::uniform_int_distribution<std::size_t>(
                0, alphabet.size() - 1)(random)];
        }
        const std::string text = toUtf8(typed);
        // Each text is tried in 4/4 and in 2/4; texts the reader rejects are skipped.
        for (std::int16_t time : {kTime44, kTime24}) {
            const int full = measureUnits(time);
            const JianpuTextReading reading = readJianpuText(text, TextPlace{kNoLengths, full, 1});
            if (!reading.ok()) {
                continue;
            }
            ++accepted;
            for (const TextMeasure& m : reading.measures) {
                const auto count = static_cast<int>(m.cells.size());
                int sum = 0;
                // The lambda returns an empty Cell outside the measure, so melodyCellTime sees
                // each measure on its own. Its cell times must add up to exactly the full measure.
                for (int k = 0; k < count; ++k) {
                    sum += melodyCellTime(
                        [&](int c) {
                            return c >= 0 && c < count ? m.cells[static_cast<std::size_t>(c)]
                                                       : Cell{};
                        },
                        k);
                }
                ASSERT_EQ(sum, full) << text;
            }
            // An accepted text must then write into a fresh song with no error, no message and a
            // whole score.
            Song fresh = freshSong(time);
            RecordingUiHost quiet;
            EditContext freshCtx{fresh, playback, quiet};
            const TextPreview written = writeJianpuText(freshCtx, kMainMelodyLine, 0, text);
            ASSERT_TRUE(written.ok()) << text << ": " << written.error;
            ASSERT_TRUE(quiet.messages.empty()) << text;
            ASSERT_TRUE(test::scoreIsWhole(fresh)) << text;
        }
    }
    // Makes sure enough random texts were accepted for the checks above to have run.
    EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace lumora

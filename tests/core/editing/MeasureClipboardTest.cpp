/*
 * Tests the measure clipboard by building MeasureBlock values by hand with a few helpers. It
 * checks that encodeMeasureBlock and decodeMeasureBlock return each block unchanged, that
 * decodeMeasureBlock returns no value for every damaged or inconsistent payload in a table, and
 * that jianpuText writes the main melody line as numbered-notation text. A fixture-based test
 * copies measures out of a song being edited and out of the same song saved and opened again. Both
 * copies must survive encoding and give the same text. Cells sit column by column, kLines to a
 * column, as setColumn indexes them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "editing/LineProperties.h"
#include "editing/MeasureClipboard.h"
#include "model/LineKinds.h"

namespace lumora {
namespace {

// Melody characters used in the cases; kGap is the default Cell, an empty column between
// characters.
constexpr Cell kBar{kCodeBar, 0};
constexpr Cell kGap{};
constexpr Cell kDot{kCodeDot, 0};
constexpr Cell kDash{kCodeDash, 0};
constexpr Cell kSharp{kCodeSharp, 0};
constexpr Cell kFlat{kCodeFlat, 0};
constexpr Cell kNatural{kCodeNatural, 0};

// Degree 0 (a rest) to 7, with its attribute byte and flags.
Cell note(int degree, std::uint8_t attr = 0, std::uint8_t flags = 0) {
    // Flags are OR'd into the note byte, so a tie or triplet flag rides on the same byte as the
    // degree. The jianpu cases below show the attribute byte's high nibble giving octave dots and
    // its low nibble giving underlines, so 0x11 prints as one dot above and one underline.
    return {static_cast<std::uint8_t>((kCodeRest + degree) | flags), attr};
}

void setColumn(MeasureBlock& block, int col, int line, Cell cell) {
    // Cells are column-major: column col starts at col * kLines, and line picks the cell within
    // that column.
    block.cells[static_cast<std::size_t>(col) * kLines + static_cast<std::size_t>(line)] = cell;
}

// A block with the given main melody; the chord line has the melody's bar
// lines and a quarter rest wherever the melody has something else, the other
// lines hold nothing, as in a song that was opened from a file.
MeasureBlock melodyBlock(const std::vector<Cell>& melody, std::int16_t time = kTime44) {
    MeasureBlock block;
    block.TimeSignature = time;
    block.beatLines[kChordLine] = true;
    block.width = static_cast<int>(melody.size());
    block.cells.resize(melody.size() * kLines);
    for (int col = 0; col < block.width; ++col) {
        const Cell cell = melody[static_cast<std::size_t>(col)];
        setColumn(block, col, kMainMelodyLine, cell);
        // Each melody bar counts a measure and is copied to the chord line, so both lines share
        // the same bar columns. Any other non-empty melody cell, dots and dashes included, gets a
        // rest under it on the chord line.
        if (cell == kBar) {
            ++block.measures;
            setColumn(block, col, kChordLine, kBar);
        } else if (!cell.empty()) {
            setColumn(block, col, kChordLine, note(0));
        }
    }
    return block;
}

// Two 4/4 measures, "5. 3_ 2 1 | #4 - 3_~ 3_ 2 |", with a chord on the chord
// line, a second melody line and the words of a lyrics line.
MeasureBlock twoMeasures() {
    // The block is 18 columns wide, eight up to the first bar and ten up to the second, so the
    // header holds width 0x12 and 2 measures. The damaged cases below patch these figures by one.
    MeasureBlock block = melodyBlock({note(5), kDot, note(3, 1), note(2), kGap, note(1), kGap, kBar,
                                      kSharp, note(4), kGap, kDash, kGap, note(3, 1, kFlagTie),
                                      note(3, 1), note(2, 0x90), kGap, kBar});
    // Puts a raw chord byte over the first rest of the chord line.
    setColumn(block, 0, kChordLine, Cell{224, 3});
    for (int col = 0; col < block.width; ++col) {
        setColumn(block, col, 2, block.cell(col, kMainMelodyLine) == kBar ? kBar : note(0));
    }
    // The string has one character per column, 18 in all, matching the width; a string one
    // character short is rejected below.
    block.lyrics[3] = U"一闪一闪亮晶晶｜满天都是小星星　　｜";
    block.beatLines[20] = true;  // a drum line
    return block;
}

// A cell with its two mark bytes set.
void markCell(MeasureBlock& block, int col, int line, std::uint8_t marks, std::uint8_t dynamics) {
    Cell cell = block.cell(col, line);
    cell.marks = {marks, dynamics};
    setColumn(block, col, line, cell);
}

// twoMeasures with a fermata and a trill, mf and a crescendo on its first note.
MeasureBlock markedNotes() {
    MeasureBlock block = twoMeasures();
    markCell(block, 0, kMainMelodyLine, 0x21, 0x0C);
    return block;
}

TEST(MeasureClipboard, EncodedBlocksDecodeToThemselves) {
    MeasureBlock waltz = melodyBlock(
        {note(1, 0x11), note(2, 0x11), note(3), kGap, note(4, 0xA2), kDash, kGap, kBar}, kTime34);
    // Eight characters, one of them outside the basic plane, for the waltz's eight columns, so
    // characters needing four UTF-8 bytes must round-trip.
    waltz.lyrics[20] = U"ab\U0001F3B5defgh";
    // The widest block that fits after the opening bar: one long measure.
    std::vector<Cell> longest(static_cast<std::size_t>(kLastColumn), note(0));
    longest.back() = kBar;

    for (const MeasureBlock& block :
         {twoMeasures(), waltz, melodyBlock(longest, kTime24), markedNotes()}) {
        const std::string bytes = encodeMeasureBlock(block);
        const auto decoded = decodeMeasureBlock(bytes);
        // Streams the width so a failing block can be told apart.
        ASSERT_TRUE(decoded.has_value()) << block.width;
        EXPECT_EQ(*decoded, block);
    }
}

TEST(MeasureClipboard, DamagedPayloadsDecodeToNothing) {
    const std::string good = encodeMeasureBlock(twoMeasures());
    ASSERT_TRUE(decodeMeasureBlock(good).has_value());

    // Bytes 0..3 magic, 4..5 version, 6..7 time signature, 8..9 measures,
    // 10..11 width, then the cells.
    const auto patched = [&](std::size_t at, std::string bytes) {
        // Overwrites in place without changing the size, so only the patched header field differs
        // from the good payload.
        std::string payload = good;
        payload.replace(at, bytes.size(), bytes);
        return payload;
    };
    // A block changed before it is encoded.
    const auto changed = [](const std::function<void(MeasureBlock&)>& change) {
        MeasureBlock block = twoMeasures();
        change(block);
        return encodeMeasureBlock(block);
    };
    // Index of each line's closing bar, 17 for the 18-wide block.
    const int last = twoMeasures().width - 1;

    // Each name is streamed on failure with a payload that must not decode. The cases cover length
    // (empty, cut short, one byte extra), header fields (magic, versions 0 and 2 even with blank
    // mark planes appended, time signature, measures, width), bars ending every line in use and
    // matching across lines, empty measures, tied bars, marks, lyrics length and UTF-8. For
    // example, the width patches 0x13 and 0x11 each miss the 18 columns of cells by one.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"only the magic", good.substr(0, 4)},
        {"other magic", patched(0, "LUMX")},
        {"version 2", patched(4, std::string("\x02\x00", 2))},
        {"version 0", patched(4, std::string("\x00\x00", 2))},
        {"version 2 whose marks are all blank",
         patched(4, std::string("\x02\x00", 2)) +
             std::string(static_cast<std::size_t>(twoMeasures().width) * kLines * kMarkPlanes,
                         '\0')},
        {"unknown time signature", patched(6, std::string("\x03\x00", 2))},
        {"cut inside the cells", good.substr(0, 40)},
        {"cut inside the lyrics", good.substr(0, good.size() - 3)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"a byte too many", good + '\0'},
        {"a measure more than bars", patched(8, std::string("\x03\x00", 2))},
        {"no measure", changed([](MeasureBlock& b) { b.measures = 0; })},
        {"width one column more than the cells", patched(10, std::string("\x13\x00", 2))},
        {"width one column less than the cells", patched(10, std::string("\x11\x00", 2))},
        {"too wide for the grid",
         [] {
             // A single measure of kColumns columns, one more than the longest block that
             // round-trips above.
             std::vector<Cell> melody(static_cast<std::size_t>(kColumns), note(0));
             melody.back() = kBar;
             return encodeMeasureBlock(melodyBlock(melody));
         }()},
        {"melody does not end on a bar",
         changed([&](MeasureBlock& b) { setColumn(b, last, kMainMelodyLine, note(0)); })},
        {"a line in use does not end on a bar",
         changed([&](MeasureBlock& b) { setColumn(b, last, 2, kGap); })},
        {"bar line one column off on the chord line", changed([](MeasureBlock& b) {
             // Moving the chord line's first bar one column right leaves it with bar columns the
             // melody does not have.
             setColumn(b, 7, kChordLine, note(0));
             setColumn(b, 8, kChordLine, kBar);
         })},
        {"a bar only on an otherwise empty line",
         changed([](MeasureBlock& b) { setColumn(b, 7, 9, kBar); })},
        {"an empty measure", changed([](MeasureBlock& b) {
             // A bar in column 0 on every line in use adds a measure with no columns. Measures is
             // raised to 3 so the count still agrees and only the empty measure is wrong.
             for (int line : {kChordLine, kMainMelodyLine, 2}) {
                 setColumn(b, 0, line, kBar);
             }
             b.measures = 3;
         })},
        {"a tied bar line on the melody", changed([&](MeasureBlock& b) {
             // The closing bar carries the tie flag in its note byte.
             setColumn(b, last, kMainMelodyLine, Cell{kCodeBar | kFlagTie, 0});
         })},
        {"a tied bar line on the chord line", changed([&](MeasureBlock& b) {
             setColumn(b, last, kChordLine, Cell{kCodeBar | kFlagTie, 0});
         })},
        {"a beat line past the last line", patched(good.size() - 2, std::string("\x20", 1))},
        {"note marks with bits no mark uses", encodeMeasureBlock([] {
             MeasureBlock b = markedNotes();
             // Gives the first note a mark byte whose bit, per the case name, no mark uses.
             markCell(b, 0, kMainMelodyLine, 0x40, 0);
             return b;
         }())},
        {"a note mark on a rest", encodeMeasureBlock([] {
             MeasureBlock b = markedNotes();
             markCell(b, 0, 2, 0x01, 0);
             return b;
         }())},
        {"a note mark on a gap", encodeMeasureBlock([] {
             MeasureBlock b = markedNotes();
             // Column 4 of the melody is a gap.
             markCell(b, 4, kMainMelodyLine, 0x01, 0);
             return b;
         }())},
        {"a note mark on a chord line", encodeMeasureBlock([] {
             MeasureBlock b = markedNotes();
             // A note goes on the chord line first, so only the line, not the cell, makes the mark
             // wrong.
             setColumn(b, 1, kChordLine, note(3));
             markCell(b, 1, kChordLine, 0x01, 0);
             return b;
         }())},
        {"lyrics one character short", changed([](MeasureBlock& b) { b.lyrics[3].pop_back(); })},
        {"lyrics not UTF-8",
         [&] {
             // The chord line's lyrics, the first after the cells, are empty: the
             // block's width in bytes, one of which is no UTF-8.
             std::string payload = good;
             // 12 header bytes plus two bytes per cell puts this offset at the first lyrics field,
             // the chord line's.
             const std::size_t lyrics = 12 + twoMeasures().cells.size() * 2;
             // The two zero bytes become a length of 0x12, 18, the block's width. They are
             // followed by 17 letters and a 0xFF byte, which never appears in UTF-8.
             payload.replace(lyrics, 2, std::string("\x12\x00", 2) + std::string(17, 'a') + '\xFF');
             return payload;
         }()},
    };
    for (const auto& [name, payload] : cases) {
        EXPECT_FALSE(decodeMeasureBlock(payload).has_value()) << name;
    }
}

TEST(MeasureClipboard, JianpuTextOfTheMainMelody) {
    const auto tie = kFlagTie;
    const auto triplet = kFlagTriplet;
    // Each case gives a melody line and its expected text. Characters are separated by spaces and
    // a bar prints as "|". Dashes stand alone, while augmentation dots, octave marks, underlines
    // and a trailing "~" tie join their note. Accidentals come before the digit. A run of
    // triplet-flagged cells is wrapped in "3[...]", and gaps and zero-time marks print nothing.
    const std::vector<std::tuple<const char*, std::vector<Cell>, std::string>> cases = {
        {"quarters and a whole note",
         {note(1), kGap, note(2), kGap, note(3), kGap, note(4), kGap, kBar, note(5), kGap, kDash,
          kGap, kDash, kGap, kDash, kGap, kBar},
         "1 2 3 4 | 5 - - - |"},
        {"rests", {note(0), kGap, note(0, 1), note(0, 2), note(0, 2), kBar}, "0 0_ 0__ 0__ |"},
        {"octave dots above and below",
         {note(1, 0x10), note(5, 0x20), note(6, 0x90), note(5, 0xA0), note(3, 0x80), note(2, 0x30),
          kBar},
         "1' 5'' 6, 5,, 3 2''' |"},
        {"dots and underlines together",
         {note(6, 0x91), note(1, 0x12), kBar, note(7, 0xA1), note(7, 0x11), kBar},
         "6,_ 1'__ | 7,,_ 7'_ |"},
        {"augmentation dots join their note",
         {note(5), kDot, note(3, 1), note(2, 1), kDot, note(1, 2), note(6), kDot, kDot, note(7, 3),
          kBar},
         "5. 3_ 2_. 1__ 6.. 7___ |"},
        {"accidentals stand before the digit",
         {kSharp, note(4), kFlat, note(7, 0x11), kNatural, note(3), kSharp, kSharp, note(1), kBar},
         "#4 b7'_ \u266E3 ##1 |"},
        {"an accidental before a dot stays before it",
         {note(5), kSharp, kDot, note(3, 1), kBar},
         "5 #. 3_ |"},
        {"ties after the note and its dots, also over the bar line",
         {note(5, 0, tie), kDash, note(2, 0, tie), kDot, note(1, 1), kBar, note(1, 0, tie), kBar,
          note(1), kBar},
         "5~ - 2.~ 1_ | 1~ | 1 |"},
        {"triplet groups",
         {note(1, 1, triplet), note(2, 1, triplet), note(3, 1, triplet), note(4), kGap,
          note(0, 0, triplet), kSharp, note(5, 0x10, triplet), note(6, 0, triplet | tie), kBar},
         "3[1_ 2_ 3_] 4 3[0 #5' 6~] |"},
        {"a triplet group cut short by the bar line",
         {note(1, 1, triplet), note(2, 1, triplet), kBar, note(3), kBar},
         "3[1_ 2_] | 3 |"},
        {"zero-time marks are left out",
         {Cell{kCodeInstrumentMark, 0}, note(1), Cell{kCodeTempoMark, 0}, Cell{kCodeVolumeMark, 0},
          note(2), Cell{kCodeOctaveMark, 0}, note(3), kBar},
         "1 2 3 |"},
        {"a measure with nothing to write",
         {note(1), kBar, kGap, kBar, note(2), kBar},
         "1 | | 2 |"},
    };
    for (const auto& [name, melody, text] : cases) {
        EXPECT_EQ(jianpuText(melodyBlock(melody)), text) << name;
    }
}

TEST(MeasureClipboard, JianpuTextReadsOnlyTheMainMelody) {
    MeasureBlock block = twoMeasures();
    EXPECT_EQ(jianpuText(block), "5. 3_ 2 1 | #4 - 3_~ 3_ 2, |");
    for (int col = 0; col < block.width - 1; ++col) {
        setColumn(block, col, kChordLine, Cell{224, 0x11});
        setColumn(block, col, 2, note(7, 0x23, kFlagTriplet));
    }
    EXPECT_EQ(jianpuText(block), "5. 3_ 2 1 | #4 - 3_~ 3_ 2, |");
}

using ClipboardFromSong = test::EditFixture;

// Measures copied in the editor, from a song being written (every line has its
// bars) and from the same song saved and opened again (lines without a kind
// hold nothing), travel whole; their text is the melody as it was written.
TEST_F(ClipboardFromSong, CopiedMeasuresTravelWhole) {
    // The write at column 20 lies past the first measure, so the song gets a second one.
    newSong(kTime44);
    write(1, 1, 6, 0x10);  // 5 with a dot above, then an augmentation dot
    write(1, 2, kCodeDot);
    write(1, 20, 2, 0x90);  // a new measure: 1 with a dot below
    setLineKind(ctx, 3, kKindLyrics);
    song.Tracks[3].geci.replace(1, 2, U"星星");
    ASSERT_EQ(measureCount(song), 2);

    // Saved and opened again, so lines with no kind come back empty.
    const EncodedSong saved = encodeSongFile(song, song.SongHeader.Title);
    DecodedSong reopened = decodeSongFile(saved.bytes);
    ASSERT_EQ(reopened.error, SongFileError::None) << reopened.detail;
    Song opened;
    applySongFile(opened, std::move(reopened.contents));
    ASSERT_TRUE(opened.ScoreGrid.isEmpty(0, 12));

    for (const Song* from : {&song, &opened}) {
        const auto block = copyMeasures(*from, {1, 2});
        ASSERT_TRUE(block.has_value());
        // The lyrics were typed into the columns right after the opening bar, so the copy starts
        // with them.
        EXPECT_EQ(block->lyrics[3].substr(0, 2), U"星星");
        EXPECT_EQ(decodeMeasureBlock(encodeMeasureBlock(*block)), block);
        // The beats that were not written show as rests in both copies, so copying does not depend
        // on whether unused lines carry bars.
        EXPECT_EQ(jianpuText(*block), "5'. 0_ 0 0 | 1, 0 0 0 |");
    }
}

}  // namespace
}  // namespace lumora

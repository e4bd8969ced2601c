#include <gtest/gtest.h>

#include "EditFixture.h"
#include "editing/LineProperties.h"
#include "editing/NoteWriter.h"
#include "files/MidiExport.h"
#include "files/SongCheck.h"
#include "harmony/Accompaniment.h"
#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "playback/NullOut.h"

namespace lumora {
namespace {

class Accompaniment : public test::EditFixture {
  protected:
    // Quarter notes of the main melody, measure by measure (0 for a rest).
    void melody(std::initializer_list<std::initializer_list<int>> measures) {
        int start = 1;
        for (const auto& measure : measures) {
            int col = start;
            for (int degree : measure) {
                write(1, col, static_cast<std::uint8_t>(degree + 1), 0);
                col += 2;
            }
            start = song.SongHeader.EndColumn;
        }
    }
    std::vector<int> chordsOnFirstBeats() const {
        std::vector<int> chords;
        for (int col = 1; col < song.SongHeader.EndColumn; ++col) {
            if (song.ScoreGrid.note(col - 1, 0) == kCodeBar) {
                chords.push_back(song.ScoreGrid.note(col, 0));
            }
        }
        return chords;
    }

    // Measures of rests on every line with one chord on each first beat,
    // the song in the given key, and the bass line written from them.
    void bassLineFor(std::uint8_t diao, const std::vector<std::uint8_t>& chords) {
        newSong(kTime44);
        song.SongHeader.Diao = diao;
        for (std::size_t m = 0; m < chords.size(); ++m) {
            test::appendRestMeasure(song);
            song.ScoreGrid.note(firstBeat(m), 0) = chords[m];
        }
        autoBassLine(ctx, tally);
    }
    static int firstBeat(std::size_t measure) { return 1 + 9 * static_cast<int>(measure); }

    // The keys the bass line (line 3, channel 3) strikes when the song is exported.
    std::vector<int> bassKeysHeard() {
        NullOut out;
        const MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
        std::vector<int> keys;
        for (const TimedMessage& m : exportedMessages(buffer, song.SongHeader.Tempo)) {
            const bool noteOn = (m.message & 0xF0) == 0x90 && ((m.message >> 16) & 0x7F) != 0;
            if (noteOn && (m.message & 0x0F) == song.Tracks[3].Chanel) {
                keys.push_back(static_cast<int>((m.message >> 8) & 0x7F));
            }
        }
        return keys;
    }

    static int bassKeyOf(std::uint8_t chord) { return tables().ChordVoicings(5, chord) - 12; }

    MelodyTally tally;
};

TEST_F(Accompaniment, ChordsFollowTheMelody) {
    melody({{1, 3, 5, 3}, {4, 6, 1, 6}, {5, 7, 2, 5}, {6, 1, 3, 6}});
    autoHexian(ctx, tally);
    EXPECT_EQ(chordsOnFirstBeats(), (std::vector<int>{96, 192, 224, 36}));
    EXPECT_TRUE(messages().empty());
    // Pattern 3 on the first chord, 0 on the second, the rest as they were.
    EXPECT_EQ(song.ScoreGrid.attr(1, 0), 3);
    EXPECT_EQ(song.ScoreGrid.attr(10, 0), 0);
}

TEST_F(Accompaniment, AnEvenMelodyWarnsAndUsesTheMinorOrder) {
    melody({{1, 3, 1, 3}});
    autoHexian(ctx, tally);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"对不起,我不能确定该曲的调性，请你编写更长的旋律。"});
    EXPECT_EQ(chordsOnFirstBeats(), std::vector<int>{36});
}

TEST_F(Accompaniment, OnlyEGivesTheFirstChordOfTheOrder) {
    melody({{3, 3, 3, 3}, {5, 5, 5, 5}});  // G wins: major order
    autoHexian(ctx, tally);
    EXPECT_EQ(chordsOnFirstBeats()[0], 96);
    melody({{3, 3, 3, 3}, {6, 6, 6, 6}});  // A wins: minor order
    autoHexian(ctx, tally);
    EXPECT_EQ(chordsOnFirstBeats()[0], 36);
}

TEST_F(Accompaniment, RestsKeepTheChordCellAndKeysMoveTheChords) {
    melody({{1, 4, 5, 1}, {0, 0, 0, 0}, {4, 6, 1, 4}, {5, 7, 2, 5}});
    song.SongHeader.Diao = 4;  // D
    autoHexian(ctx, tally);
    const auto chords = chordsOnFirstBeats();
    EXPECT_EQ(chords[0], 128);  // C in D is "D"
    EXPECT_EQ(chords[1], 1);    // the measure of rests keeps its "."
    EXPECT_EQ(chords[2], 224);  // F -> G
    EXPECT_EQ(chords[3], 32);   // G -> A
    song.SongHeader.Diao = 0x22;
    autoHexian(ctx, tally);
    EXPECT_EQ(getHexianName(static_cast<std::uint8_t>(chordsOnFirstBeats()[0])), "bB");
}

TEST_F(Accompaniment, ATieOverTheBarKeepsItsSharp) {
    melody({{1, 1, 1, 4}, {4, 0, 0, 0}});
    write(1, 7, kCodeSharp);  // #4 on the last beat
    int last = 0;
    for (int col = 1; col < 10; ++col) {
        if (cellCode(song.ScoreGrid.note(col, 1)) == 5) {
            last = col;
        }
    }
    song.ScoreGrid.note(last, 1) |= kFlagTie;
    tallyMelody(song, tally);
    // Measure 1 holds the tied note: a quarter of F sharp (pitch class 6), no F.
    EXPECT_EQ(tally.pitch(6, 1), 96);
    EXPECT_EQ(tally.pitch(5, 1), 0);
}

// A measure that opens with a sharp: the chord line leaves the sharp's column
// empty, and its first beat stands one column later. The chord, the first
// pattern, the bass note and the drum pattern go there, so no line gains a beat.
TEST_F(Accompaniment, AnAccidentalOpeningAMeasureMovesNoBeat) {
    melody({{1, 3, 5, 3}, {4, 6, 1, 6}});
    write(1, 1, kCodeSharp);  // #1 opens the first measure
    ASSERT_EQ(song.ScoreGrid.note(1, 1), kCodeSharp);
    ASSERT_EQ(song.ScoreGrid.note(1, 0), 0);
    autoHexian(ctx, tally);
    autoBassLine(ctx, tally);
    AutoDrums(ctx);
    int bass = -1;
    for (int l = 3; l < kLines && bass < 0; ++l) {
        if (song.Tracks[static_cast<std::size_t>(l)].name == kBassLineName) {
            bass = l;
        }
    }
    ASSERT_GE(bass, 0);
    EXPECT_TRUE(song.ScoreGrid.isEmpty(1, 0));
    EXPECT_GT(song.ScoreGrid.note(2, 0), kLastNonChordValue);
    EXPECT_EQ(song.ScoreGrid.attr(2, 0), 3);  // "节奏1"
    EXPECT_TRUE(song.ScoreGrid.isEmpty(1, bass));
    EXPECT_GT(cellCode(song.ScoreGrid.note(2, bass)), 1);
    const int drums = 2;
    ASSERT_EQ(song.Tracks[drums].shuxing, kKindDrums);
    EXPECT_TRUE(song.ScoreGrid.isEmpty(1, drums));
    EXPECT_NE(song.ScoreGrid.attr(2, drums), 0);  // the drum pattern on the first beat
    for (int line : {0, 1, bass, drums}) {
        EXPECT_EQ(measureTimeFault(song.ScoreGrid, line, line == 0 || line == drums,
                                   song.SongHeader.EndColumn, song.SongHeader.TimeSignature),
                  "")
            << "line " << line;
    }
}

TEST_F(Accompaniment, BassNotesComeFromSlotFive) {
    melody({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    const std::uint8_t chords[] = {96, 192, 224, 36};
    for (int m = 0; m < 4; ++m) {
        song.ScoreGrid.note(1 + 9 * m, 0) = chords[m];
    }
    autoBassLine(ctx, tally);
    const track& bass = song.Tracks[3];
    EXPECT_EQ(bass.name, "自动配置低声部");
    EXPECT_EQ(bass.yueqi_bianhao, 3);
    EXPECT_EQ(bass.shuxing, "旋律");
    const std::vector<std::pair<int, int>> expected = {{2, 144}, {7, 160}, {8, 160}, {7, 160}};
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(song.ScoreGrid.note(1 + 9 * m, 3), expected[m].first) << m;
        EXPECT_EQ(song.ScoreGrid.attr(1 + 9 * m, 3), expected[m].second) << m;
        EXPECT_EQ(song.ScoreGrid.note(3 + 9 * m, 3), kCodeRest);
    }
    // "#C" has a bass key off the scale of C: its beat keeps the rest.
    song.ScoreGrid.note(10, 0) = 112;
    autoBassLine(ctx, tally);
    EXPECT_EQ(song.ScoreGrid.cell(10, 3), (Cell{kCodeRest, 0}));
    EXPECT_TRUE(test::scoreIsWhole(song));
    song.ScoreGrid.note(10, 0) = 192;
    // Run again: the same line is rebuilt.
    song.Tracks[4].shuxing.clear();
    autoBassLine(ctx, tally);
    EXPECT_TRUE(song.Tracks[4].shuxing.empty());
    EXPECT_EQ(song.ScoreGrid.attr(1, 3), 144);
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Accompaniment, BassIsWrittenInTheSongsKey) {
    // 1=F: the F chord's bass is its third A, degree 3 of F, two octaves down;
    // read as a degree of C it would sound D.
    const std::vector<std::uint8_t> chords = {192, 96, 72, 132};  // F C bB Dm
    bassLineFor(6, chords);
    const std::vector<Cell> expected = {{4, 160}, {6, 160}, {5, 160}, {4, 160}};
    for (std::size_t m = 0; m < chords.size(); ++m) {
        EXPECT_EQ(song.ScoreGrid.cell(firstBeat(m), 3), expected[m]) << m;
    }
    EXPECT_EQ(bassKeysHeard(), (std::vector<int>{45, 48, 46, 45}));
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Accompaniment, BassSoundsAnOctaveBelowTheVoicingInEveryKey) {
    // The chords the automatic chords write, moved into each key as a key change moves them.
    const std::vector<std::uint8_t> inC = {96, 192, 224, 36, 132, 164, 226};  // C F G Am Dm Em G7
    const std::uint8_t keys[] = {3, 7,    4,    1,    5,    2,    0x16, 0x13,
                                 6, 0x22, 0x25, 0x21, 0x24, 0x27, 0x23};
    for (const std::uint8_t diao : keys) {
        const bool preferSharp = diao / 16 != 2;
        std::vector<std::uint8_t> chords;
        std::vector<int> expected;
        for (const std::uint8_t c : inC) {
            chords.push_back(transposeHexian(c, (getDiaoOffset(diao) + 12) % 12, preferSharp));
            expected.push_back(bassKeyOf(chords.back()));
        }
        bassLineFor(diao, chords);
        const std::string key = getDiaoName(diao);
        for (std::size_t m = 0; m < chords.size(); ++m) {
            const Cell bass = song.ScoreGrid.cell(firstBeat(m), 3);
            EXPECT_TRUE(bass.note >= 2 && bass.note <= 8) << key << " " << m;
            EXPECT_EQ(bass.attr & 0x0F, 0) << key << " " << m;  // a quarter
        }
        EXPECT_EQ(bassKeysHeard(), expected) << key;
        EXPECT_TRUE(test::scoreIsWhole(song)) << key;
    }
}

TEST_F(Accompaniment, BassOffTheKeysScaleKeepsItsRest) {
    // The bass of E (B) is no degree of F, that of D (A) none of bE, that of
    // #C (#C) none of C; the measures around them still get their notes.
    const struct {
        std::uint8_t diao;
        std::uint8_t chord;
    } cases[] = {{6, 160}, {0x25, 128}, {3, 112}};
    for (const auto& c : cases) {
        bassLineFor(c.diao, {96, c.chord, 96});
        EXPECT_EQ(song.ScoreGrid.cell(firstBeat(1), 3), (Cell{kCodeRest, 0}))
            << getDiaoName(c.diao);
        EXPECT_EQ(bassKeysHeard(), (std::vector<int>{48, 48})) << getDiaoName(c.diao);
        EXPECT_TRUE(test::scoreIsWhole(song));
    }
}

TEST_F(Accompaniment, BassLineRefusals) {
    autoBassLine(ctx, tally);
    EXPECT_EQ(messages(), std::vector<std::string>{"请将歌曲主旋律输完，再试。"});
    melody({{1, 2, 3, 4}});
    for (int l = 3; l < kLines; ++l) {
        song.Tracks[static_cast<std::size_t>(l)].shuxing = kKindMelody;
    }
    const CellGrid before = song.ScoreGrid;
    ui.messages.clear();
    autoBassLine(ctx, tally);
    EXPECT_EQ(messages(), std::vector<std::string>{"没有空间供您配置低声部"});
    EXPECT_TRUE(song.ScoreGrid == before);
}

TEST_F(Accompaniment, DrumPatternFollowsTimeAndTempo) {
    struct Case {
        std::int16_t time;
        std::int16_t tempo;
        int pattern;
    };
    const Case cases[] = {{kTime44, 150, 2},  {kTime44, 149, 5}, {kTime44, 100, 6},
                          {kTime24, 99, 17},  {kTime44, 79, 30}, {kTime34, 130, 14},
                          {kTime34, 129, 31}, {kTime34, 80, 31}, {kTime34, 79, 32}};
    for (const Case& c : cases) {
        newSong(c.time);
        write(1, 1, 2, 0);
        song.SongHeader.Tempo = c.tempo;
        AutoDrums(ctx);
        EXPECT_EQ(song.Tracks[2].shuxing, "打击乐器");
        EXPECT_EQ(song.ScoreGrid.attr(1, 2), c.pattern) << c.time << " " << c.tempo;
        EXPECT_TRUE(test::scoreIsWhole(song));
    }
}

TEST_F(Accompaniment, DrumsGoToTheLastDrumLine) {
    write(1, 1, 2, 0);
    ASSERT_TRUE(setLineKind(ctx, 7, kKindDrums));
    ASSERT_TRUE(setLineKind(ctx, 12, kKindDrums));
    song.ScoreGrid.attr(3, 7) = 9;
    song.ScoreGrid.attr(3, 12) = 9;
    const int fillsBefore = ui.gridFills;
    AutoDrums(ctx);
    EXPECT_EQ(song.ScoreGrid.attr(3, 7), 9);
    EXPECT_EQ(song.ScoreGrid.attr(3, 12), 0);
    EXPECT_EQ(song.ScoreGrid.attr(1, 12), 6);
    EXPECT_EQ(ui.gridFills, fillsBefore + 1);  // the grid shows the drum line's kind

    for (int l = 2; l < kLines; ++l) {
        song.Tracks[static_cast<std::size_t>(l)].shuxing = kKindLyrics;
    }
    const CellGrid before = song.ScoreGrid;
    AutoDrums(ctx);
    EXPECT_EQ(messages(), std::vector<std::string>{"找不到合适的行来配置打击乐器，请将某一行的属性"
                                                   "设为'打击乐器'再试一次。"});
    EXPECT_TRUE(song.ScoreGrid == before);
}

TEST_F(Accompaniment, KeyChangesMoveTheChordsOnly) {
    melody({{1, 2, 3, 4}});
    const std::uint8_t chords[] = {96, 192, 224, 36};
    for (int i = 0; i < 4; ++i) {
        song.ScoreGrid.note(1 + 2 * i, 0) = chords[i];
    }
    const CellGrid melodyBefore = song.ScoreGrid;
    changeSongKey(ctx, 7);  // C to G
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        names.push_back(getHexianName(song.ScoreGrid.note(1 + 2 * i, 0)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"G", "C", "D", "Em"}));
    EXPECT_EQ(song.SongHeader.Diao, 7);
    EXPECT_EQ(ShowSongHeader(song).keyButton, "1=G");
    for (int col = 0; col < 10; ++col) {
        EXPECT_EQ(song.ScoreGrid.note(col, 1), melodyBefore.note(col, 1));
    }

    changeSongKey(ctx, 3);
    changeSongKey(ctx, 0x22);  // C to bB and back
    EXPECT_EQ(getHexianName(song.ScoreGrid.note(1, 0)), "bB");
    EXPECT_EQ(getHexianName(song.ScoreGrid.note(3, 0)), "bE");
    changeSongKey(ctx, 3);
    EXPECT_EQ(song.ScoreGrid.note(1, 0), 96);
    EXPECT_EQ(song.ScoreGrid.note(3, 0), 192);

    song.ScoreGrid.note(1, 0) = 112;  // #C
    song.SongHeader.Diao = 0x16;
    changeSongKey(ctx, 0x27);  // #F to bG: no move, new names
    EXPECT_EQ(song.ScoreGrid.note(1, 0), 136);
}

TEST_F(Accompaniment, LongSongsStayInsideTheTally) {
    for (int l = 2; l < 20; ++l) {
        song.Tracks[static_cast<std::size_t>(l)].shuxing = kKindMelody;
    }
    for (int m = 0; m < 700; ++m) {
        const int start = song.SongHeader.EndColumn;
        ASSERT_TRUE(extendScore(ctx));
        for (int l = 1; l < 20; ++l) {
            song.ScoreGrid.note(start, l) = static_cast<std::uint8_t>(2 + (m + l) % 7);
        }
    }
    autoHexian(ctx, tally);  // 19 lines x 700 measures: more numbers than the tally holds
    EXPECT_EQ(tally.lastMeasure, kMeasureSlots - 1);
    EXPECT_NE(song.ScoreGrid.note(1, 0), 1);
}

}  // namespace
}  // namespace lumora

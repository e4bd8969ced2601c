#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EditFixture.h"
#include "files/MidiExport.h"
#include "harmony/KeyChordCodes.h"
#include "interchange/ImportChoices.h"
#include "interchange/ImportedMusic.h"
#include "playback/NullOut.h"

namespace lumora {
namespace {

using test::scoreIsWhole;

// A note written as (onset, duration, pitch) in units.
ImportedNote note(int onset, int duration, int pitch, bool triplet = false) {
    ImportedNote n;
    n.onset = onset;
    n.duration = duration;
    n.pitch = pitch;
    n.triplet = triplet;
    return n;
}

ImportedMusic melody(std::vector<ImportedNote> notes, int beats = 4, int fifths = 0) {
    ImportedMusic music;
    music.beatsPerMeasure = beats;
    music.keyFifths = fifths;
    music.tempo = 100;  // 6250 microseconds a unit: the export's times are whole units
    music.parts.push_back(ImportedPart{"Melody", 0, std::move(notes), {}});
    return music;
}

class Import : public ::testing::Test {
  protected:
    ImportOutcome build(const ImportedMusic& music) {
        ImportOutcome outcome = buildImportedSong(music, song, ui);
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_TRUE(scoreIsWhole(song));
        EXPECT_TRUE(test::savedSongOpens(song));
        return outcome;
    }

    // What a channel (the main melody's by default) sounds, as (onset, key),
    // through our MIDI export.
    std::vector<std::pair<int, int>> heard(std::uint32_t channel = 1) {
        PlaybackState playback;
        NullOut out;
        RecordingUiHost quiet;
        const MidiExportBuffer buffer = ExportMidi(song, playback, out, quiet);
        std::vector<std::pair<int, int>> notes;
        for (const TimedMessage& m : exportedMessages(buffer, song.SongHeader.Tempo)) {
            const std::uint32_t status = m.message & 0xFF;
            if (status == 0x90 + channel && ((m.message >> 16) & 0xFF) != 0) {
                notes.emplace_back(static_cast<int>(m.micros / 6250),
                                   static_cast<int>((m.message >> 8) & 0xFF));
            }
        }
        return notes;
    }

    // The measure's cells on a line in a short form: digits with "_" per
    // underline, "'" or "," per octave dot, "~" for a tie and "3" for a
    // triplet; "#", "b", "n" for the accidentals, "." dot, "-" dash.
    std::string measure(int line, int m) const {
        const CellGrid& grid = song.ScoreGrid;
        int bars = 0;
        std::string out;
        for (int c = 0; c < song.SongHeader.EndColumn; ++c) {
            const Cell cell = grid.cell(c, line);
            if (cell.note == kCodeBar) {
                if (++bars > m + 1) {
                    break;
                }
                continue;
            }
            if (bars != m + 1 || cell.note == 0) {
                continue;
            }
            const std::uint8_t code = cellCode(cell.note);
            std::string text;
            if (code >= 1 && code <= 8) {
                text = std::to_string(code - 1);
                const int dots = (cell.attr >> 4) & 7;
                text +=
                    std::string(static_cast<std::size_t>(dots), (cell.attr & 0x80) ? ',' : '\'');
                text += std::string(static_cast<std::size_t>(cell.attr & 0x0F), '_');
            } else {
                text = code == kCodeDot       ? "."
                       : code == kCodeDash    ? "-"
                       : code == kCodeSharp   ? "#"
                       : code == kCodeFlat    ? "b"
                       : code == kCodeNatural ? "n"
                                              : "?";
            }
            if ((cell.note & kFlagTie) != 0) {
                text += "~";
            }
            if ((cell.note & kFlagTriplet) != 0) {
                text += "3";
            }
            // An accidental stands against the note it acts on.
            const bool glued =
                out.empty() || out.back() == '#' || out.back() == 'b' || out.back() == 'n';
            out += glued ? text : " " + text;
        }
        return out;
    }

    Song song = test::startUpSong();
    RecordingUiHost ui;
};

std::vector<std::pair<int, int>> struck(const ImportedMusic& music, std::size_t part = 0) {
    std::vector<std::pair<int, int>> notes;
    for (const ImportedNote& n : music.parts[part].notes) {
        if (n.pitch >= 0) {
            notes.emplace_back(n.onset, n.pitch);
        }
    }
    return notes;
}

// A melody with every pitch class, octaves up and down, ties over the bar,
// dots, dashes, sixteenths and a triplet group, played back in several keys.
TEST_F(Import, MelodySoundsAsReadInEveryKey) {
    const std::vector<ImportedNote> tune = {
        note(0, 96, 60),         note(96, 48, 61),        note(144, 48, 62),
        note(192, 144, 63),      note(336, 96, 64),       note(432, 24, 65),
        note(456, 24, 66),       note(480, 48, 67),       note(528, 32, 68, true),
        note(560, 32, 69, true), note(592, 32, 70, true), note(624, 72, 71),
        note(696, 24, 72),       note(720, 192, 48),      note(912, 96, 84),
        note(1008, 120, 55),     note(1128, 24, 94),      note(1152, 384, 41)};
    const std::pair<int, bool> keys[] = {{0, false}, {-1, false}, {-3, false},
                                         {6, false}, {0, true},   {4, true}};
    for (const auto& [fifths, minor] : keys) {
        SCOPED_TRACE(fifths);
        for (int transpose : {0, 5}) {
            std::vector<ImportedNote> notes = tune;
            for (ImportedNote& n : notes) {
                n.pitch += transpose;
            }
            ImportedMusic music = melody(notes, 4, fifths);
            music.minor = minor;
            const ImportOutcome outcome = build(music);
            EXPECT_TRUE(outcome.warnings.empty());
            EXPECT_EQ(heard(), struck(music)) << transpose;
        }
    }
}

TEST_F(Import, KeyTempoAndTitle) {
    const std::tuple<int, bool, std::string> keys[] = {
        {0, false, "C"},  {0, true, "C"}, {-1, false, "F"},  {-3, false, "bE"},
        {6, false, "#F"}, {3, true, "A"}, {-7, false, "bC"}, {7, false, "#C"}};
    for (const auto& [fifths, minor, name] : keys) {
        ImportedMusic music = melody({note(0, 96, 60)}, 4, fifths);
        music.minor = minor;
        build(music);
        EXPECT_EQ(getDiaoName(static_cast<std::uint8_t>(song.SongHeader.Diao)), name) << fifths;
    }
    const std::pair<int, int> tempos[] = {{30, 60}, {60, 60}, {144, 144}, {200, 200}, {400, 200}};
    for (const auto& [given, kept] : tempos) {
        ImportedMusic music = melody({note(0, 96, 60)});
        music.tempo = given;
        music.title = "茉莉花";
        const ImportOutcome outcome = build(music);
        EXPECT_EQ(song.SongHeader.Tempo, kept);
        EXPECT_EQ(outcome.warnings.size(), given == kept ? 0U : 1U) << given;
        EXPECT_EQ(song.SongHeader.Title, "茉莉花");
    }
    EXPECT_EQ(ui.caption, "Lumora---无标题.MUS");
}

// A key the user picks is written as chosen, or as the key that sounds the same
// when it lies beyond seven sharps or flats; the music sounds as read either way.
TEST_F(Import, ChosenKeyAndMainPart) {
    const std::vector<std::string> signatureKeys = {"C", "G",  "D",  "A",  "E",  "B",  "#F", "#C",
                                                    "F", "bB", "bE", "bA", "bD", "bG", "bC"};
    const ImportedMusic tune = melody({note(0, 96, 61), note(96, 96, 66), note(192, 192, 70)});
    for (const std::string name : {"C",  "G",  "D",  "A",  "E",  "B",  "#F", "#C", "F",  "bB", "bE",
                                   "bA", "bD", "bG", "bC", "#D", "#G", "#A", "#E", "#B", "bF"}) {
        SCOPED_TRACE(name);
        const auto diao = static_cast<std::uint8_t>(diaoFromName(name));
        ImportedMusic music = tune;
        music.keyFifths = keyFifthsOfDiao(diao);
        build(music);
        const auto built = static_cast<std::uint8_t>(song.SongHeader.Diao);
        if (std::ranges::find(signatureKeys, name) != signatureKeys.end()) {
            EXPECT_EQ(built, diao);
        } else {
            EXPECT_NE(built, diao);
            EXPECT_EQ((getDiaoOffset(built) + 12) % 12, (getDiaoOffset(diao) + 12) % 12);
        }
        EXPECT_EQ(heard(), struck(tune));
    }

    ImportedMusic music = tune;
    for (const char* name : {"B", "C", "D"}) {
        music.parts.push_back(ImportedPart{name, 0, {note(0, 96, 50)}, {}});
    }
    EXPECT_FALSE(putPartFirst(music, 4));
    EXPECT_TRUE(putPartFirst(music, 2));
    std::vector<std::string> order;
    for (const ImportedPart& part : music.parts) {
        order.push_back(part.name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"C", "Melody", "B", "D"}));
}

// How jianpu writes durations: one measure of 4/4 each, in 1=C.
TEST_F(Import, DurationsAsJianpuWritesThem) {
    const std::pair<std::vector<ImportedNote>, std::string> cases[] = {
        {{note(0, 384, 60)}, "1 - - -"},
        {{note(0, 192, 60), note(192, 96, 62), note(288, 96, 64)}, "1 - 2 3"},
        {{note(0, 288, 60)}, "1 - - 0"},
        {{note(0, 144, 60), note(144, 48, 62), note(192, 192, 64)}, "1 . 2_ 3 -"},
        {{note(0, 72, 60), note(72, 24, 62), note(96, 48, 64), note(144, 48, 65)},
         "1_ . 2__ 3_ 4_ 0 0"},
        {{note(0, 24, 60), note(24, 24, 62), note(48, 36, 64), note(84, 12, 65)},
         "1__ 2__ 3__ . 4___ 0 0 0"},
        {{note(48, 96, 60), note(144, 48, 62)}, "0_ 1_~ 1_ 2_ 0 0"},
        {{note(0, 240, 60)}, "1~ - 1_ 0_ 0"},
        {{note(96, 32, 60, true), note(128, 32, 62, true), note(160, 32, 64, true)},
         "0 1_3 2_3 3_3 0 0"},
        {{note(0, 16, 67, true), note(16, 16, 65, true), note(32, 16, 64, true), note(48, 48, 62)},
         "5__3 4__3 3__3 2_ 0 0 0"},
        {{note(0, 64, 60, true), note(64, 64, 62, true), note(128, 64, 64, true)}, "13 23 33 0 0"},
    };
    for (const auto& [notes, written] : cases) {
        build(melody(notes));
        EXPECT_EQ(measure(kMainMelodyLine, 0), written);
    }
}

TEST_F(Import, TiesOverTheBarAndOtherTimeSignatures) {
    build(melody({note(0, 96, 60), note(96, 384, 64)}));
    EXPECT_EQ(measure(kMainMelodyLine, 0), "1 3~ - -");
    EXPECT_EQ(measure(kMainMelodyLine, 1), "3 0 0 0");

    build(melody({note(0, 288, 60), note(288, 144, 62), note(432, 144, 66)}, 3));
    EXPECT_EQ(song.SongHeader.TimeSignature, kTime34);
    EXPECT_EQ(measure(kMainMelodyLine, 0), "1 - -");
    EXPECT_EQ(measure(kMainMelodyLine, 1), "2 . #4_~ 4");
    EXPECT_EQ(heard(), (std::vector<std::pair<int, int>>{{0, 60}, {288, 62}, {432, 66}}));

    build(melody({note(48, 384, 79)}, 2));
    EXPECT_EQ(song.SongHeader.TimeSignature, kTime24);
    EXPECT_EQ(measure(kMainMelodyLine, 0), "0_ 5'_~ 5'~");
    EXPECT_EQ(measure(kMainMelodyLine, 1), "5'~ -");
    EXPECT_EQ(measure(kMainMelodyLine, 2), "5'_ 0_ 0");
    EXPECT_EQ(heard(), (std::vector<std::pair<int, int>>{{48, 79}}));
}

// Accidentals last to the bar line: a second sharp on the same degree is not
// written, a natural cancels, and the next measure starts over.
TEST_F(Import, AccidentalsLastToTheBarLine) {
    const ImportedMusic music = melody({note(0, 96, 66), note(96, 48, 78), note(144, 48, 65),
                                        note(192, 96, 70), note(288, 96, 68), note(384, 96, 66),
                                        note(480, 96, 61), note(576, 96, 63), note(672, 96, 61)});
    build(music);
    EXPECT_EQ(measure(kMainMelodyLine, 0), "#4 4'_ n4_ b7 #5");
    EXPECT_EQ(measure(kMainMelodyLine, 1), "#4 #1 b3 1");
    EXPECT_EQ(heard(), struck(music));

    // A flat after a sharp on one degree needs the natural first.
    build(melody({note(0, 96, 68), note(96, 96, 67), note(192, 96, 66), note(288, 96, 68)}, 4, -1));
    EXPECT_EQ(heard(), (std::vector<std::pair<int, int>>{{0, 68}, {96, 67}, {192, 66}, {288, 68}}));
}

// A note the source spells with a letter keeps that degree when one sharp or
// flat or none reaches it: Fb in Eb major is b2 and E is #1, G# is #3 and Ab
// is 4 even under a chord that spells G#; B# in C is #7
// an octave down and Cb is b1 an octave up. A double flat and a note without
// a letter are spelled as if the source had none (the #1 after b1 needs its
// natural: accidentals act on the degree in every octave).
TEST_F(Import, SourceSpellingKeepsItsDegree) {
    const auto spelt = [](int onset, int pitch, int letter) {
        ImportedNote n = note(onset, 96, pitch);
        n.letter = letter;
        return n;
    };
    constexpr int A = 1, B = 2, C = 3, E = 5, F = 6, G = 7;
    ImportedMusic music =
        melody({spelt(0, 64, F), spelt(96, 64, E), spelt(192, 68, G), spelt(288, 68, A)}, 4, -3);
    // The chord's own spelling of its third (E major: G#, #3) gives way to the source's Ab.
    music.chords = {{288, 4, false, ImportedChordKind::Major}};
    build(music);
    EXPECT_EQ(measure(kMainMelodyLine, 0), "b2 #1 #3 4");
    EXPECT_EQ(heard(), struck(music));

    music = melody({spelt(0, 60, B), spelt(96, 71, C), spelt(192, 69, B), spelt(288, 61, 0)});
    build(music);
    EXPECT_EQ(measure(kMainMelodyLine, 0), "#7, b1' 6 n#1");
    EXPECT_EQ(heard(), struck(music));
}

// An out-of-key tone of the chord in force is spelled as the chord spells it;
// other tones, and tones without a chord, as a jianpu reader expects them.
TEST_F(Import, ChordsSpellTheirTones) {
    ImportedMusic music = melody({note(0, 96, 68), note(96, 96, 70), note(192, 96, 70),
                                  note(288, 96, 63), note(384, 96, 68), note(480, 288, 68)});
    music.chords = {{0, 8, true, ImportedChordKind::Major},
                    {96, 6, false, ImportedChordKind::Major},
                    {288, 11, false, ImportedChordKind::Seventh},
                    {384, 5, false, ImportedChordKind::Minor},
                    {480, 0, false, ImportedChordKind::Major}};
    build(music);
    // The sharp on a degree flattened before needs the natural first.
    EXPECT_EQ(measure(kMainMelodyLine, 0), "b6 n#6 6 #2");
    EXPECT_EQ(measure(kMainMelodyLine, 1), "b6 #5 - -");
    EXPECT_EQ(heard(), struck(music));

    music.chords.clear();
    build(music);
    EXPECT_EQ(measure(kMainMelodyLine, 0), "#5 b7 7 b3");
}

TEST_F(Import, OctaveDotsFoldBackBeyondThree) {
    const ImportOutcome outcome =
        build(melody({note(0, 96, 24), note(96, 96, 107), note(192, 96, 12), note(288, 96, 120)}));
    EXPECT_EQ(measure(kMainMelodyLine, 0), "1,,, 7''' 1,,, 1'''");
    ASSERT_EQ(outcome.warnings.size(), 1U);
}

TEST_F(Import, OffGridNotesMoveWithOneWarning) {
    const ImportOutcome outcome =
        build(melody({note(0, 90, 60), note(90, 100, 62), note(192, 96, 64), note(290, 94, 65)}));
    EXPECT_EQ(heard(), (std::vector<std::pair<int, int>>{{0, 60}, {96, 62}, {192, 64}, {288, 65}}));
    ASSERT_EQ(outcome.warnings.size(), 1U);
    EXPECT_TRUE(outcome.warnings[0].starts_with("3个")) << outcome.warnings[0];
}

TEST_F(Import, UnequalTripletsAndOverlapsBecomePlainValues) {
    ImportOutcome outcome =
        build(melody({note(0, 64, 60, true), note(64, 32, 62, true), note(96, 96, 64)}));
    EXPECT_EQ(heard(), (std::vector<std::pair<int, int>>{{0, 60}, {60, 62}, {96, 64}}));
    EXPECT_EQ(outcome.warnings.size(), 1U);

    // A chord keeps its top note; a lower note inside a longer one is left out;
    // a note that holds into the next one ends there.
    outcome = build(melody({note(0, 96, 60), note(0, 96, 67), note(96, 192, 72), note(120, 24, 65),
                            note(240, 96, 71), note(288, 96, 69)}));
    EXPECT_EQ(heard(), (std::vector<std::pair<int, int>>{{0, 67}, {96, 72}, {240, 71}, {288, 69}}));
    EXPECT_EQ(outcome.warnings.size(), 1U);
}

TEST_F(Import, PartsLyricsAndChords) {
    ImportedMusic music =
        melody({note(0, 48, 60), note(48, 48, 62), note(96, 192, 64), note(288, 96, 65)});
    const std::string words[] = {"茉", "莉", "花", "ab"};
    for (std::size_t i = 0; i < 4; ++i) {
        music.parts[0].notes[i].lyrics = {Syllable{words[i]}};
    }
    music.parts.push_back(ImportedPart{"Bass", 33, {note(0, 384, 36)}, {}});
    music.chords = {{0, 0, false, ImportedChordKind::Major},
                    {96, 9, false, ImportedChordKind::Minor},
                    {200, 10, true, ImportedChordKind::Seventh},
                    {220, 7, false, ImportedChordKind::Major},
                    {288, 1, false, ImportedChordKind::MinorSeventh}};
    const ImportOutcome outcome = build(music);
    ASSERT_EQ(outcome.warnings.size(), 1U);  // the chord on a beat that has one
    EXPECT_TRUE(outcome.warnings[0].starts_with("1个")) << outcome.warnings[0];

    EXPECT_EQ(song.Tracks[1].name, "Melody");
    EXPECT_EQ(song.Tracks[2].shuxing, kKindLyrics);
    EXPECT_EQ(song.Tracks[3].shuxing, kKindMelody);
    EXPECT_EQ(song.Tracks[3].name, "Bass");
    EXPECT_EQ(song.Tracks[3].yueqi_bianhao, 33);
    EXPECT_EQ(measure(3, 0), "1,, - - -");

    std::vector<int> noteColumns;
    std::vector<std::string> chords;
    for (int c = 1; c < song.SongHeader.EndColumn - 1; ++c) {
        const std::uint8_t code = cellCode(song.ScoreGrid.note(c, kMainMelodyLine));
        if (code >= 2 && code <= 8) {
            noteColumns.push_back(c);
        }
        const std::uint8_t chord = song.ScoreGrid.note(c, kChordLine);
        if (chord > kLastNonChordValue) {
            chords.push_back(getHexianName(chord));
        }
    }
    ASSERT_EQ(noteColumns.size(), 4U);
    const std::u32string& geci = song.Tracks[2].geci;
    EXPECT_EQ(geci[static_cast<std::size_t>(noteColumns[0])], U'茉');
    EXPECT_EQ(geci[static_cast<std::size_t>(noteColumns[1])], U'莉');
    EXPECT_EQ(geci[static_cast<std::size_t>(noteColumns[2])], U'花');
    // A word is kept whole on its note; the line's text holds its first letter.
    EXPECT_EQ(geci.substr(static_cast<std::size_t>(noteColumns[3]), 2), U"ａ\u3000");
    EXPECT_EQ(song.Extras.syllables[2].at(noteColumns[3]), Syllable{"ab"});
    EXPECT_EQ(song.Extras.syllables[2].at(noteColumns[0]), Syllable{"茉"});
    EXPECT_EQ(chords, (std::vector<std::string>{"C", "Am", "bB7", "#Cm7"}));
}

TEST_F(Import, PartsBeyondTheLinesAreNamed) {
    ImportedMusic music = melody({note(0, 96, 60)});
    for (int p = 1; p <= 20; ++p) {
        ImportedPart part{"P" + std::to_string(p), p, {note(0, 96, 60 + p)}, {}};
        if (p == 3) {
            part.notes[0].lyrics = {Syllable{"啊"}};
        }
        music.parts.push_back(part);
    }
    const ImportOutcome outcome = build(music);
    EXPECT_EQ(song.Tracks[20].name, "P18");
    EXPECT_EQ(song.Tracks[20].yueqi_bianhao, 18);
    // No melody sounds on the drum channel, and the first 14 parts have channels of their own.
    std::vector<int> channels;
    for (const track& t : song.Tracks) {
        if (t.shuxing == kKindMelody || t.shuxing == kKindMainMelody) {
            channels.push_back(t.Chanel);
        }
    }
    ASSERT_EQ(channels.size(), 19U);
    EXPECT_EQ(std::ranges::count(channels, 9), 0);
    std::vector<int> first(channels.begin(), channels.begin() + 14);
    std::ranges::sort(first);
    EXPECT_EQ(std::ranges::adjacent_find(first), first.end());
    EXPECT_EQ(song.Tracks[5].shuxing, kKindLyrics);
    ASSERT_EQ(outcome.warnings.size(), 1U);
    EXPECT_NE(outcome.warnings[0].find("P19、P20"), std::string::npos) << outcome.warnings[0];
}

TEST_F(Import, EachVerseHasALyricsLineWhileLinesAreLeft) {
    // The main melody sings three verses (the second with a hyphen and an
    // extender); every other part one verse and takes two lines.
    ImportedMusic music = melody({note(0, 96, 60), note(96, 96, 62), note(192, 96, 64)});
    std::vector<ImportedNote>& notes = music.parts[0].notes;
    notes[0].lyrics = {Syllable{"一"}, Syllable{"Tra", true}, Syllable{"三"}};
    notes[1].lyrics = {Syllable{"二"}, Syllable{"la", false, true}};
    notes[2].lyrics = {Syllable{"三"}};
    for (const auto& [extraParts, mainVerses, warning] :
         {std::tuple{8, 3, ""}, std::tuple{9, 1, "这些歌词没有导入：Melody第2段、Melody第3段。"}}) {
        SCOPED_TRACE(extraParts);
        ImportedMusic withParts = music;
        for (int p = 1; p <= extraParts; ++p) {
            ImportedPart part{"P" + std::to_string(p), p, {note(0, 96, 60 + p)}, {}};
            part.notes[0].lyrics = {Syllable{"啊"}};
            withParts.parts.push_back(part);
        }
        const ImportOutcome outcome = build(withParts);
        ASSERT_TRUE(outcome.ok);
        std::vector<std::string> warnings = outcome.warnings;
        EXPECT_EQ(warnings, std::vector<std::string>(*warning ? 1 : 0,
                                                     std::string("乐谱最多有21行，") + warning));
        std::vector<std::string> kinds;
        for (const track& t : song.Tracks) {
            kinds.push_back(t.shuxing);
        }
        const auto lyricsLines = static_cast<std::size_t>(2 + mainVerses);
        for (std::size_t line = 2; line < lyricsLines; ++line) {
            EXPECT_EQ(kinds[line], kKindLyrics) << line;
        }
        for (int p = 0; p < extraParts; ++p) {
            EXPECT_EQ(kinds[lyricsLines + 2 * static_cast<std::size_t>(p)], kKindMelody);
            EXPECT_EQ(kinds[lyricsLines + 2 * static_cast<std::size_t>(p) + 1], kKindLyrics);
        }
    }
    // Verse 2 (of the first build) keeps its hyphen and extender, and the
    // note under the extender has no word.
    build(music);
    std::vector<int> noteColumns;
    for (int c = 1; c < song.SongHeader.EndColumn - 1; ++c) {
        const std::uint8_t code = cellCode(song.ScoreGrid.note(c, kMainMelodyLine));
        if (code >= 2 && code <= 8) {
            noteColumns.push_back(c);
        }
    }
    ASSERT_EQ(noteColumns.size(), 3U);
    EXPECT_EQ(song.Extras.syllables[3], (LineSyllables{{noteColumns[0], Syllable{"Tra", true}},
                                                       {noteColumns[1], {"la", false, true}}}));
    const std::u32string& geci = song.Tracks[3].geci;
    EXPECT_EQ(geci[static_cast<std::size_t>(noteColumns[0])], U'Ｔ');
    EXPECT_EQ(geci[static_cast<std::size_t>(noteColumns[2])], U'\u3000');
    EXPECT_EQ(song.Extras.syllables[2].size(), 3U);
    EXPECT_EQ(song.Extras.syllables[4], (LineSyllables{{noteColumns[0], Syllable{"三"}}}));
}

TEST_F(Import, ASyllableTooLongForTheSongFileIsCutAtAWholeCharacter) {
    ImportedMusic music = melody({note(0, 384, 60)});
    std::string word;
    for (int i = 0; i < 100; ++i) {
        word += "啊";  // three bytes each
    }
    music.parts[0].notes[0].lyrics = {Syllable{word}};
    build(music);  // which saves the song and opens it again
    ASSERT_EQ(song.Extras.syllables[2].size(), 1U);
    EXPECT_EQ(song.Extras.syllables[2].begin()->second.text, word.substr(0, 85 * 3));
}

TEST_F(Import, TooLongSongIsRefusedAndTheSongKept) {
    song.SongHeader.Title = "kept";
    const Song before = song;
    std::vector<ImportedNote> notes;
    for (int i = 0; i < 1200 * 4; ++i) {
        notes.push_back(note(i * 96, 96, 60 + i % 12));
    }
    const ImportOutcome outcome = buildImportedSong(melody(notes), song, ui);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "歌曲太长，不能再增加小节。");
    EXPECT_TRUE(song.ScoreGrid == before.ScoreGrid);
    EXPECT_EQ(song.SongHeader, before.SongHeader);
    EXPECT_EQ(ui.redraws, 0);

    // A note far out, as a damaged file may claim, is refused before any measure is made.
    for (const ImportedNote& far : {note(2'000'000'000, 96, 60), note(0, 2'000'000'000, 60)}) {
        const ImportOutcome refused = buildImportedSong(melody({far}), song, ui);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, "歌曲太长，不能再增加小节。");
    }
    EXPECT_TRUE(song.ScoreGrid == before.ScoreGrid);
}

// Melodies drawn at random on the grid (plain values from thirty-seconds to
// whole notes, triplet groups on the beat, rests between, all registers), three
// parts at a time under random chords, in every key and time signature: what
// each part's line plays is what was read.
TEST_F(Import, RandomMelodiesSoundAsRead) {
    std::mt19937 random(16);
    auto randomPart = [&random] {
        std::vector<ImportedNote> notes;
        int time = 0;
        while (time < 40 * 96) {
            const int pitch = 40 + static_cast<int>(random() % 60);
            if (time % 96 == 0 && random() % 6 == 0) {
                const int length = random() % 2 == 0 ? 32 : 16;
                for (int k = 0; k < 3; ++k) {
                    const bool rest = random() % 5 == 0;
                    notes.push_back(note(time, length, rest ? -1 : pitch + k, true));
                    time += length;
                }
                continue;
            }
            const int length = 12 * (1 + static_cast<int>(random() % 40));
            if (random() % 7 != 0) {
                notes.push_back(note(time, length, pitch));
            }
            time += length;
        }
        return notes;
    };
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        ImportedMusic music = melody(randomPart(), 2 + round % 3, round % 15 - 7);
        for (int p = 1; p < 3; ++p) {
            music.parts.push_back(ImportedPart{"", 0, randomPart(), {}});
        }
        // Chords now and then, whose spelling the out-of-key tones under them follow.
        for (int onset = 0; onset < 40 * 96; onset += 96 * (1 + static_cast<int>(random() % 3))) {
            music.chords.push_back({onset, static_cast<int>(random() % 12), random() % 2 == 0,
                                    static_cast<ImportedChordKind>(random() % 4)});
        }
        const ImportOutcome outcome = build(music);
        EXPECT_TRUE(outcome.warnings.empty());
        for (std::size_t p = 0; p < 3; ++p) {
            EXPECT_EQ(heard(static_cast<std::uint32_t>(p + 1)), struck(music, p)) << p;
        }
    }
}

}  // namespace
}  // namespace lumora

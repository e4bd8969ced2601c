/*
 * Covers the MIDI reader: each test builds a file in memory with the Track, smf and oneTrack
 * helpers, reads it back, and checks the result. The checks cover notes as (onset, duration,
 * pitch) in units of 96 a quarter, parts, tempo, key, metre, lyrics and warnings, or, for damaged
 * input, the refusal text. notesOf, readOk and warned turn a read into values a single EXPECT can
 * compare. The final fixture writes a melody into a song's grid and exports it with ExportMidi. It
 * then reads the file back and builds a new song from the import, so the importer is checked
 * against the exporter, including that both songs sound the same note-ons.
 */
#include "interchange/Readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "PlayFixture.h"
#include "files/MidiExport.h"
#include "interchange/SmfWriter.h"
#include "model/CellTime.h"

namespace lumora {
namespace {

using test::Bytes;
using test::chunk;
using test::oneTrack;
using test::smf;
using test::Track;

// --- What the reader gives ------------------------------------------------------------------

using NoteList = std::vector<std::tuple<int, int, int>>;  // onset, duration, pitch

// Flattens a part into tuples, so a whole note list compares and prints in one expectation.
NoteList notesOf(const ImportedPart& part) {
    NoteList out;
    for (const ImportedNote& n : part.notes) {
        out.emplace_back(n.onset, n.duration, n.pitch);
    }
    return out;
}

// Stricter than a bare success check: a read that returns music but still sets an error text fails
// too.
ImportedMusic readOk(const Bytes& file) {
    ReadResult r = readMidi(file);
    EXPECT_TRUE(r.music.has_value()) << r.error;
    EXPECT_TRUE(r.error.empty()) << r.error;
    return r.music.value_or(ImportedMusic{});
}

// Matches a phrase anywhere in any warning, so tests can check one key phrase instead of the whole
// wording.
bool warned(const ImportedMusic& m, std::string_view part) {
    return std::any_of(m.warnings.begin(), m.warnings.end(),
                       [&](const std::string& w) { return w.find(part) != std::string::npos; });
}

constexpr std::string_view kRefusal = "不能读取 MIDI 文件：";

// --- Notes and tracks -----------------------------------------------------------------------

TEST(MidiReader, MelodyInAnyDivisionComesIn96thsOfAQuarter) {
    // Units are always 96 a quarter, whatever the division. At 480, a quarter/4 of 120 ticks
    // becomes 24 units and 3q/4 (360 ticks) becomes 72. 120 checks a division that is not a power
    // of two.
    for (const int division : {96, 480, 1024, 120}) {
        SCOPED_TRACE(division);
        const int q = division;
        Track t;
        t.note(0, q, 60).note(q, q / 2, 62).note(q + q / 2, q / 2, 64).note(2 * q, 2 * q, 67);
        t.note(4 * q, q / 4, 72).note(4 * q + q / 4, 3 * q / 4, 71);
        const ImportedMusic m = readOk(oneTrack(t, division));
        ASSERT_EQ(m.parts.size(), 1u);
        EXPECT_EQ(notesOf(m.parts[0]), (NoteList{{0, 96, 60},
                                                 {96, 48, 62},
                                                 {144, 48, 64},
                                                 {192, 192, 67},
                                                 {384, 24, 72},
                                                 {408, 72, 71}}));
        EXPECT_TRUE(m.warnings.empty());
        EXPECT_EQ(m.beatsPerMeasure, 4);
        // With no tempo, signature, key or name in the file, the defaults are 120 a minute, 4/4, C
        // major and the default title.
        EXPECT_EQ(m.tempo, 120);
        EXPECT_EQ(m.keyFifths, 0);
        EXPECT_FALSE(m.minor);
        EXPECT_EQ(m.title, "无标题");
    }
}

TEST(MidiReader, APickupKeepsItsPlaceInTheFirstMeasure) {
    // The file's time 0 is the first measure's start, also before a pickup.
    Track t;
    // 3/4 with the first note at tick 192, beat 3 of measure 1. The onset must stay at 192, not be
    // shifted to 0.
    t.time(0, 3, 2).note(192, 96, 55).note(288, 288, 60);
    const ImportedMusic m = readOk(oneTrack(t));
    EXPECT_EQ(m.beatsPerMeasure, 3);
    EXPECT_EQ(notesOf(m.parts.at(0)), (NoteList{{192, 96, 55}, {288, 288, 60}}));
}

TEST(MidiReader, FormatOneTracksBecomePartsWithNamesAndPrograms) {
    Track conductor;
    // The tempo of 400000 microseconds a quarter is 60,000,000 / 400,000 = 150 a minute. Only this
    // first tempo is expected, though a second follows at tick 960.
    conductor.name("小河淌水").tempo(0, 400000).tempo(960, 600000);
    Track empty;
    // A program change but no notes: the track yields no part, which is why two parts are expected
    // from four tracks.
    empty.name("Empty").program(2, 40);
    Track flute;
    // Two program changes at tick 0 on channel 0; the part is expected to keep 73.
    flute.name("Flute").program(0, 73).program(0, 5).note(0, 96, 72);
    Track bass;  // its program comes from the conductor's channel
    // Channel 3 without a program of its own. It must pick up the program 32 that the conductor
    // track sets for that channel on the next line.
    bass.name("Bass").note(0, 192, 40, 3);
    conductor.program(3, 32);
    const ImportedMusic m =
        readOk(smf(1, 96, {conductor.data(), empty.data(), flute.data(), bass.data()}));
    EXPECT_EQ(m.title, "小河淌水");
    EXPECT_EQ(m.tempo, 150);
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[0].name, "Flute");
    EXPECT_EQ(m.parts[0].program, 73);
    EXPECT_EQ(notesOf(m.parts[0]), (NoteList{{0, 96, 72}}));
    EXPECT_EQ(m.parts[1].name, "Bass");
    EXPECT_EQ(m.parts[1].program, 32);
    EXPECT_EQ(notesOf(m.parts[1]), (NoteList{{0, 192, 40}}));
}

TEST(MidiReader, FormatZeroChannelsBecomeParts) {
    Track t;
    // 333333 microseconds gives 60,000,000 / 333,333 ≈ 180.0002, read as 180. In format 0 the
    // parts come from channels: channel 1's notes first, then channel 4's. The track's name
    // becomes the title, not a part name.
    t.name("Song").tempo(0, 333333).program(4, 24).program(1, 0);
    t.note(0, 96, 48, 4).note(0, 48, 76, 1).note(48, 48, 74, 1).note(96, 96, 50, 4);
    const ImportedMusic m = readOk(smf(0, 96, {t.data()}));
    EXPECT_EQ(m.title, "Song");
    EXPECT_EQ(m.tempo, 180);
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(notesOf(m.parts[0]), (NoteList{{0, 48, 76}, {48, 48, 74}}));
    EXPECT_EQ(m.parts[1].program, 24);
    EXPECT_EQ(notesOf(m.parts[1]), (NoteList{{0, 96, 48}, {96, 96, 50}}));
    EXPECT_TRUE(m.parts[0].name.empty());
}

TEST(MidiReader, RunningStatusAndSilentNoteOnsReadAsPlainEvents) {
    Track plain;
    plain.program(0, 10);
    // Copied after the program change and before any notes, so both tracks start alike.
    Track silent = plain;
    for (int i = 0; i < 8; ++i) {
        plain.note(48 * i, 48, 60 + i);
        // A note on with velocity 0 stands for a note off, as SMF allows. The reader must pair it
        // with the note on just as a real note off would.
        silent.event(48 * i, {0x90, static_cast<std::uint8_t>(60 + i), 90});
        silent.event(48 * i + 48, {0x90, static_cast<std::uint8_t>(60 + i), 0});
    }
    // A meta event between two running-status events leaves the status as it was.
    silent.meta(96, 0x01, "x");
    // The test requires data(true) to give fewer bytes than data(), so the compact track must rely
    // on running status.
    const Bytes compact = silent.data(true);
    EXPECT_LT(compact.size(), silent.data().size());
    // The reference is the same melody written with ordinary note ons and offs.
    const NoteList expected = notesOf(readOk(oneTrack(plain)).parts.at(0));
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(notesOf(readOk(smf(0, 96, {compact})).parts.at(0)), expected);
    // The program change written before the notes must survive the compact encoding.
    EXPECT_EQ(readOk(smf(0, 96, {compact})).parts.at(0).program, 10);
}

TEST(MidiReader, TheHighestSoundingNoteWins) {
    struct Case {
        const char* what;
        NoteList in;
        NoteList out;
    };
    // Each row is input notes and the single melody line expected, with the highest sounding note
    // kept at every moment. In the last row, the same key struck again at 48 cuts the first note
    // to 48 units.
    const Case cases[] = {
        {"a chord keeps its top note", {{0, 96, 60}, {0, 96, 67}, {0, 96, 64}}, {{0, 96, 67}}},
        {"a higher note cuts the lower one",
         {{0, 192, 60}, {96, 96, 64}},
         {{0, 96, 60}, {96, 96, 64}}},
        {"a lower note under a sounding one is left out",
         {{0, 192, 67}, {96, 48, 60}, {192, 96, 62}},
         {{0, 192, 67}, {192, 96, 62}}},
        {"a melody over held bass notes",
         {{0, 384, 36}, {0, 96, 72}, {96, 96, 74}, {192, 192, 76}},
         {{0, 96, 72}, {96, 96, 74}, {192, 192, 76}}},
        {"the same key struck again while it sounds",
         {{0, 96, 60}, {48, 96, 60}},
         {{0, 48, 60}, {48, 96, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Track t;
        for (const auto& [onset, duration, key] : c.in) {
            t.note(onset, duration, key);
        }
        EXPECT_EQ(notesOf(readOk(oneTrack(t)).parts.at(0)), c.out);
    }
}

TEST(MidiReader, PercussionIsLeftOutWithAWarning) {
    Track drums;
    // Channel 9 is the one the reader treats as percussion.
    drums.name("Drums").note(0, 24, 36, 9).note(96, 24, 38, 9);
    Track melody;
    melody.name("Melody").note(0, 96, 67);
    const ImportedMusic m = readOk(smf(1, 96, {drums.data(), melody.data()}));
    ASSERT_EQ(m.parts.size(), 1u);
    EXPECT_EQ(m.parts[0].name, "Melody");
    // One warning, which counts the dropped drum track.
    EXPECT_EQ(m.warnings, std::vector<std::string>{"第 10 通道的打击乐没有导入（1 个音轨）。"});

    // With nothing but drums left there is no note to import, so the file is refused instead of
    // read empty.
    const ReadResult onlyDrums = readMidi(smf(1, 96, {drums.data()}));
    EXPECT_FALSE(onlyDrums.music);
    EXPECT_EQ(onlyDrums.error, std::string(kRefusal) + "文件里只有打击乐，没有可以导入的音符。");
}

TEST(MidiReader, TheFirstKeySignatureGivesTheKey) {
    struct Case {
        int fifths;
        bool minor;
    };
    for (const Case c :
         {Case{0, false}, Case{-3, true}, Case{2, false}, Case{7, false}, Case{-7, true}}) {
        Track t;
        t.note(0, 96, 60).key(0, c.fifths, c.minor);
        const ImportedMusic m = readOk(oneTrack(t));
        EXPECT_EQ(m.keyFifths, c.fifths);
        EXPECT_EQ(m.minor, c.minor);
        EXPECT_TRUE(m.warnings.empty());
    }

    // Changes, however many, give one warning; the same key again gives none.
    Track changes;
    // Four key signatures with three changes. The first (-1, minor) must give the key, and one
    // warning must cover all the changes.
    changes.key(0, -1, true)
        .note(0, 96, 62)
        .key(384, 2, false)
        .key(768, -1, true)
        .key(1152, 3, false);
    Track repeated;
    // The same signature written again at 384 is no change and must bring no warning.
    repeated.key(0, 1, false).note(0, 96, 62).key(384, 1, false);
    const ImportedMusic changed = readOk(oneTrack(changes));
    EXPECT_EQ(changed.keyFifths, -1);
    EXPECT_TRUE(changed.minor);
    EXPECT_EQ(changed.warnings.size(), 1u);
    EXPECT_TRUE(warned(changed, "换调"));
    EXPECT_TRUE(readOk(oneTrack(repeated)).warnings.empty());
}

TEST(MidiReader, TimeSignaturesMapToTwoThreeOrFourQuarters) {
    // A signature a song cannot hold is no reason to refuse: a single note
    // tells no metre, so the song goes in 4/4.
    struct Case {
        int numerator;
        int exponent;
        int beats;
        const char* named;  // in the warning; empty for none
        bool held = true;   // whether a song can hold the signature
    };
    // The exponent is the power of two giving the denominator. So 6/8 is 6 eighths = 3 quarters →
    // 3, 12/16 → 3, 4/8 → 2 and 2/2 → 4, each with a warning that names the file's signature. 7/8
    // (3.5 quarters), 9/8 (4.5), 5/4, 1/4, 4/1 and 0/4 cannot be held, so they come in as 4/4.
    const Case cases[] = {
        {4, 2, 4, ""},           {3, 2, 3, ""},           {2, 2, 2, ""},
        {2, 1, 4, "2/2"},        {6, 3, 3, "6/8"},        {12, 4, 3, "12/16"},
        {4, 3, 2, "4/8"},        {5, 2, 4, "5/4", false}, {7, 3, 4, "7/8", false},
        {9, 3, 4, "9/8", false}, {1, 2, 4, "1/4", false}, {4, 0, 4, "4/1", false},
        {0, 2, 4, "0/4", false},
    };
    for (const Case& c : cases) {
        // named is empty for the three plain signatures, which leaves those traces blank.
        SCOPED_TRACE(c.named);
        Track t;
        t.time(0, c.numerator, c.exponent).note(0, 96, 60);
        const ReadResult r = readMidi(oneTrack(t));
        ASSERT_TRUE(r.music) << r.error;
        EXPECT_EQ(r.music->beatsPerMeasure, c.beats);
        if (!c.held) {
            EXPECT_EQ(
                r.music->warnings,
                std::vector<std::string>{std::string("拍号 ") + c.named +
                                         " 的小节不是 2、3 或 4 个四分音符长，按 4/4 拍导入。"});
        } else if (*c.named != 0) {
            EXPECT_EQ(r.music->warnings,
                      std::vector<std::string>{std::string("拍号 ") + c.named + " 按 " +
                                               std::to_string(c.beats) + "/4 拍导入。"});
        } else {
            EXPECT_TRUE(r.music->warnings.empty());
        }
    }

    Track none;
    none.note(0, 96, 60);
    EXPECT_EQ(readOk(oneTrack(none)).beatsPerMeasure, 4);
    // The first signature counts, wherever its track is; a later one is warned about.
    Track later;
    // A second signature one 3/4 measure later (tick 288) leaves the metre at 3 but must be warned
    // about.
    later.time(0, 3, 2).note(0, 96, 60).time(288, 2, 2);
    const ImportedMusic m = readOk(oneTrack(later));
    EXPECT_EQ(m.beatsPerMeasure, 3);
    EXPECT_TRUE(warned(m, "中途改变拍号"));
}

// --- Quantisation ---------------------------------------------------------------------------

TEST(MidiReader, APlayedMelodyLandsOnTheGridWithOneWarning) {
    // 480 ticks a quarter, 5 ticks a unit: onsets up to 2 units early or late and
    // ends played short stay within the tolerance unless they are far off.
    Track t;
    // Onset 5 ticks is 1 unit, on time. The end at 475 ticks is unit 95, so the note reads as 0 to
    // 96.
    t.note(5, 470, 60);    // on time
    // Onset 470 is 94 units, two early of 96. Its 200 ticks are 40 units, 8 short of an eighth.
    // This is one of the two notes the expected warning counts.
    t.note(470, 200, 62);  // 2 units early, ends 10 units short: moved
    t.note(730, 230, 64);  // 2 units late
    // 990 / 5 = 198 units, 6 past 192, so the note is moved. Its 900 ticks (180 units) come in as
    // 192.
    t.note(990, 900, 65);  // 6 units late: moved
    // 1923 ticks is 384.6 units, close enough to 384 that it is not counted as moved.
    t.note(1920 + 3, 240, 67);
    const ImportedMusic m = readOk(oneTrack(t, 480));
    EXPECT_EQ(notesOf(m.parts.at(0)),
              (NoteList{{0, 96, 60}, {96, 48, 62}, {144, 48, 64}, {192, 192, 65}, {384, 48, 67}}));
    EXPECT_EQ(m.warnings, std::vector<std::string>{
                              "2 个音符不在十六分音符或三连音的位置上，已移到最近的位置。"});
    for (const ImportedNote& n : m.parts[0].notes) {
        EXPECT_FALSE(n.triplet);
    }
}

TEST(MidiReader, EachBeatTakesTheGridThatFitsItsOnsets) {
    Track t;
    // Beat 0: a played triplet; beat 1: sixteenths; beat 2: two eighths (both grids
    // fit, sixteenths win); beat 3: a quarter triplet note and an eighth of the triplet.
    t.note(0, 160, 60).note(165, 150, 62).note(315, 165, 64);
    t.note(480, 120, 65).note(600, 120, 67).note(720, 120, 69).note(840, 120, 71);
    t.note(960, 240, 72).note(1200, 240, 71);
    // Ticks 1440 and 1760 are units 288 and 352, 64 apart: two thirds of a beat. That fits the
    // triplet grid of beat 3 and not the sixteenths.
    t.note(1440, 320, 69).note(1760, 160, 67);
    // 10 ticks is 2 units, expected to lengthen to 24, one sixteenth.
    t.note(1920, 10, 60);  // very short: one sixteenth
    const ImportedMusic m = readOk(oneTrack(t, 480));
    const auto& notes = m.parts.at(0).notes;
    EXPECT_EQ(notesOf(m.parts[0]), (NoteList{{0, 32, 60},
                                             {32, 32, 62},
                                             {64, 32, 64},
                                             {96, 24, 65},
                                             {120, 24, 67},
                                             {144, 24, 69},
                                             {168, 24, 71},
                                             {192, 48, 72},
                                             {240, 48, 71},
                                             {288, 64, 69},
                                             {352, 32, 67},
                                             {384, 24, 60}}));
    std::vector<bool> triplets;
    for (const ImportedNote& n : notes) {
        triplets.push_back(n.triplet);
    }
    // Only the first beat's three notes and beat 3's two notes are triplets.
    EXPECT_EQ(triplets, (std::vector<bool>{true, true, true, false, false, false, false, false,
                                           false, true, true, false}));
}

// --- Lyrics ---------------------------------------------------------------------------------

// The note's syllable as typed: "Tra-" when it goes on with a hyphen.
std::string wordOf(const ImportedNote& n) {
    if (n.lyrics.empty()) {
        return {};
    }
    // The hyphen flag is shown as a trailing "-", so one string captures both the syllable and
    // whether the word goes on.
    return n.lyrics[0].text + (n.lyrics[0].hyphen ? "-" : "");
}

TEST(MidiReader, LyricsGoToTheNoteThatStartsWithThem) {
    Track t;
    t.note(0, 96, 60).note(96, 96, 62).note(192, 96, 64).note(288, 96, 65);
    // The byte string at 96 must come in as the second note's syllable without its trailing space.
    // "lost" at 150 starts with no note, so it is expected to attach to none. The leading "/" of
    // "/Tra-" is dropped and its "-" becomes the hyphen flag.
    t.meta(0, 0x05, "你")
        .meta(96, 0x05, "\xBA\xC3 ")
        .meta(150, 0x05, "lost")
        .meta(288, 0x05, "/Tra-");
    // This text event falls on the third note's onset, but lyric events are present, so that note
    // must stay without words.
    t.meta(192, 0x01, "text");  // lyric events win over text events
    const ImportedMusic m = readOk(oneTrack(t));
    std::vector<std::string> lyrics;
    for (const ImportedNote& n : m.parts.at(0).notes) {
        lyrics.push_back(wordOf(n));
    }
    EXPECT_EQ(lyrics, (std::vector<std::string>{"你", "好", "", "Tra-"}));

    // Without lyric events the text events are the lyrics, less karaoke headers.
    Track texts;
    // The "@T" karaoke header must be skipped, so the first note gets "Hel" and not the header.
    texts.note(0, 96, 60)
        .note(96, 96, 62)
        .meta(0, 0x01, "@TTitle")
        .meta(0, 0x01, "Hel")
        .meta(96, 0x01, "lo");
    const ImportedMusic read = readOk(oneTrack(texts));
    const std::vector<ImportedNote>& notes = read.parts.at(0).notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(wordOf(notes[0]), "Hel");
    EXPECT_EQ(wordOf(notes[1]), "lo");
}

TEST(MidiReader, KaraokeSyllablesWithoutASpaceBeforeThemGoOnTheWord) {
    // Words start with a space or a line mark; letters only join letters.
    Track t;
    // "\" marks a line. Expected: "Hel" gets a hyphen because "lo" follows without a space. "lo "
    // ends its word with the space. " Tra-" and " 你" each start a word. "好" joins "你" without a
    // hyphen, because only letters join letters.
    const std::vector<std::string> texts = {"\\Hel", "lo ", "world", " Tra-", "la", " 你", "好"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // One quarter per syllable, with each lyric at its note's onset.
        t.note(96 * static_cast<int>(i), 96, 60).meta(96 * static_cast<int>(i), 0x05, texts[i]);
    }
    const ImportedMusic m = readOk(oneTrack(t));
    std::vector<std::string> lyrics;
    for (const ImportedNote& n : m.parts.at(0).notes) {
        lyrics.push_back(wordOf(n));
    }
    EXPECT_EQ(lyrics, (std::vector<std::string>{"Hel-", "lo", "world", "Tra-", "la", "你", "好"}));
}

TEST(MidiReader, AWordsTrackWithoutNotesSingsWithTheMainMelody) {
    Track conductor;
    // This text event is not in either expected list, even in the karaoke case, where text events
    // supply the lyrics.
    conductor.name("Title").meta(0, 0x01, "Copyright nobody");  // no lyric
    Track melody;
    melody.note(0, 96, 60).note(96, 96, 62).note(192, 96, 64);
    Track second;
    // A second part on channel 1; its notes must get no words.
    second.note(0, 96, 48, 1).note(96, 96, 50, 1);
    Track karaoke;
    karaoke.meta(0, 0x01, "@KMIDI KARAOKE FILE").meta(0, 0x01, "\\Do").meta(96, 0x01, "re");
    Track words;
    words.meta(192, 0x05, "mi");
    // The same file layout is tried with text events and with lyric events as the words track. In
    // each case the lyrics must land on part 0, the melody, by onset.
    for (const auto& [what, wordsTrack, expected] :
         {std::tuple{"text events of a karaoke file", karaoke.data(),
                     std::vector<std::string>{"Do", "re", ""}},
          std::tuple{"lyric events", words.data(), std::vector<std::string>{"", "", "mi"}}}) {
        SCOPED_TRACE(what);
        const ImportedMusic m =
            readOk(smf(1, 96, {conductor.data(), wordsTrack, melody.data(), second.data()}));
        ASSERT_EQ(m.parts.size(), 2u);
        std::vector<std::string> lyrics;
        for (const ImportedNote& n : m.parts[0].notes) {
            lyrics.push_back(wordOf(n));
        }
        EXPECT_EQ(lyrics, expected);
        for (const ImportedNote& n : m.parts[1].notes) {
            EXPECT_TRUE(n.lyrics.empty());
        }
    }
}

// --- Damaged and unsupported files ----------------------------------------------------------

TEST(MidiReader, DamagedFilesAreRefusedWithAReason) {
    Track good;
    good.note(0, 96, 60).note(96, 96, 62);
    const Bytes valid = oneTrack(good);

    auto withTrack = [](Bytes data) { return smf(0, 96, {data}); };
    Bytes pastEnd = valid;
    // In SMF the header chunk takes bytes 0 to 13 and the track's 4-byte length sits at 18 to 21.
    // Adding one to byte 21, the low byte, claims one byte more than the file holds.
    pastEnd[21] += 1;  // the track's length, one byte more than there is
    Bytes gigabyte = valid;
    // Byte 18 is the high byte of the track length, so 0x40 claims at least 0x40000000 bytes, far
    // past the file's end.
    gigabyte[18] = 0x40;  // 1 GB claimed for the track
    Bytes header = valid;
    // Byte 7 is the low byte of the header's length, normally 6. With 200 the header claims to run
    // past the end.
    header[7] = 200;

    struct Case {
        const char* what;
        Bytes file;
        std::string_view reason;
    };
    // Variable-length numbers take at most four bytes, each but the last with its high bit set. So
    // four 0xFF or 0x81 bytes followed by a fifth exceed the limit. Four bytes ending in 0x7F are
    // the largest valid length, longer than any track here. A first byte below 0x80 has no earlier
    // status to run on. 0xF2 is a system event SMF tracks do not carry.
    const Case cases[] = {
        {"empty", {}, "这不是 MIDI 文件"},
        {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "这不是 MIDI 文件"},
        {"truncated header",
         {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1},
         "文件头的长度超出了文件的末尾"},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 1, 0, 1}, "文件头不完整"},
        {"header length past the end", header, "文件头的长度超出了文件的末尾"},
        {"track length past the end", pastEnd, "数据块的长度超出了文件的末尾"},
        {"1 GB claimed", gigabyte, "数据块的长度超出了文件的末尾"},
        {"no track", smf(1, 96, {}), "文件里没有音轨"},
        {"no notes", withTrack({0, 0xFF, 0x2F, 0}), "文件里没有音符"},
        {"a tempo and a time signature, no notes", oneTrack(Track{}.tempo(0, 500000).time(0, 3, 2)),
         "文件里没有音符"},
        {"five-byte delta", withTrack({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 60, 64}),
         "时间差的长度超过四个字节"},
        {"five-byte meta length", withTrack({0, 0xFF, 0x01, 0x81, 0x81, 0x81, 0x81, 0x01}),
         "元事件的长度超过四个字节"},
        {"five-byte sysex length", withTrack({0, 0xF0, 0x81, 0x81, 0x81, 0x81, 0x01}),
         "系统专用事件的长度超过四个字节"},
        {"meta longer than its track", withTrack({0, 0xFF, 0x01, 0x7F, 'a'}),
         "在一个事件的中间结束"},
        {"huge sysex length", withTrack({0, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0}),
         "在一个事件的中间结束"},
        {"event cut off", withTrack({0, 0x90, 60}), "在一个事件的中间结束"},
        {"delta cut off", withTrack({0, 0x90, 60, 64, 0x81}), "在一个事件的中间结束"},
        {"running status without a status", withTrack({0, 60, 64}), "事件缺少状态字节"},
        {"system event", withTrack({0, 0xF2, 0, 0}), "未知的事件类型"},
        {"format 2", smf(2, 96, {good.data()}), "格式 2"},
        {"format 7", smf(7, 96, {good.data()}), "未知的 MIDI 文件格式 7"},
        {"SMPTE division", smf(1, 0xE728, {good.data()}), "SMPTE"},
        {"no ticks a quarter", smf(1, 0, {good.data()}), "每个四分音符的时钟数为 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = readMidi(c.file);
        EXPECT_FALSE(r.music);
        // rfind with position 0 can only match at the start, so this checks that the error begins
        // with the refusal prefix.
        EXPECT_EQ(r.error.rfind(kRefusal, 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(MidiReader, EveryCutOfAFileIsReadOrRefused) {
    Track t;
    t.name("Cut").tempo(0, 500000).key(0, 2, false).time(0, 3, 2).program(0, 5);
    // A sysex event of two data bytes is included, so the cuts also fall inside a sysex length and
    // its data.
    t.note(0, 96, 60).note(96, 48, 62).meta(96, 0x05, "la").event(100, {0xF0, 2, 1, 0xF7});
    const Bytes file = oneTrack(t);
    for (std::size_t n = 0; n < file.size(); ++n) {
        // Each cut short of the whole file must give exactly one of music or an error, never both
        // and never neither.
        const ReadResult r = readMidi(std::span(file).first(n));
        EXPECT_NE(r.music.has_value(), !r.error.empty()) << n;
    }
    // Whatever follows the end of the track in its chunk, and a chunk of
    // another kind, are passed over.
    Bytes data = t.data();
    // Two stray bytes after the track's end event, still inside the track chunk.
    data.insert(data.end(), {0x55, 0x66});
    Bytes padded = smf(1, 96, {data});
    // A chunk of an unknown type after the tracks. It must be skipped, and the notes read as
    // before.
    const Bytes other = chunk("XFIH", {1, 2, 3});
    padded.insert(padded.end(), other.begin(), other.end());
    EXPECT_EQ(notesOf(readOk(padded).parts.at(0)), (NoteList{{0, 96, 60}, {96, 48, 62}}));
}

// --- Songs of our own MIDI export -----------------------------------------------------------

class ExportedSong : public test::PlayFixture {
  protected:
    // The column where a cell of the main melody starts at the given time, or -1.
    int columnAt(int units) const {
        // Sums the cell times of the main melody from column 1 on. A column matches only if it
        // starts exactly at units and has a time of its own, so a cell of time 0 is passed over.
        int time = 0;
        for (int col = 1; col < song.SongHeader.EndColumn; ++col) {
            const int t =
                melodyCellTime([&](int c) { return song.ScoreGrid.cell(c, kMainMelodyLine); }, col);
            if (time == units && t > 0) {
                return col;
            }
            time += t;
        }
        return -1;
    }
    void writeAt(int units, std::uint8_t note, std::uint8_t attr = 0) {
        // Keeps writing rests after the song's end until some column starts at the requested time.
        // It loops until columnAt finds one.
        while (columnAt(units) < 0) {
            write(kMainMelodyLine, song.SongHeader.EndColumn + 20, kCodeRest);
        }
        write(kMainMelodyLine, columnAt(units), note, attr);
    }
    // Quarters, eighths, a triplet, a held note and sixteenths over two measures.
    void writeMelody() {
        // Units of 96 a quarter. attr 1 writes eighths and attr 2 sixteenths; each triplet note
        // takes 32 units (192, 224, 256).
        writeAt(0, 2);      // 1, a quarter: C4
        writeAt(96, 3, 1);  // 2 and 3, eighths
        writeAt(144, 4, 1);
        writeAt(192, 6 | kFlagTriplet, 1);  // a triplet 5 6 7
        writeAt(224, 7 | kFlagTriplet, 1);
        writeAt(256, 8 | kFlagTriplet, 1);
        writeAt(288, 7);  // 6, a quarter
        writeAt(384, 6);  // 5 held for two beats
        // The dash at 480 continues the note at 384 over a second beat, which is why the note at
        // index 7 must read 192 units long.
        writeAt(480, kCodeDash);
        writeAt(672, 2, 2);  // 1 2 3 4, sixteenths
        writeAt(696, 3, 2);
        writeAt(720, 4, 2);
        writeAt(744, 5, 2);
    }
    // The main melody's note ons as (unit, key), at tempo 100 (6250 microseconds a unit).
    static std::vector<std::pair<int, int>> heard(Song& s) {
        PlaybackState quietPlayback;
        test::CollectingOut quietOut;
        RecordingUiHost quietUi;
        const MidiExportBuffer buffer = ExportMidi(s, quietPlayback, quietOut, quietUi);
        std::vector<std::pair<int, int>> notes;
        for (const TimedMessage& m : exportedMessages(buffer, s.SongHeader.Tempo)) {
            // Status byte 0x91 is a note on for channel index 1, and velocity 0 is skipped as a
            // note off. Bits 8 to 14 hold the key.
            if ((m.message & 0xFF) == 0x91 && ((m.message >> 16) & 0x7F) != 0) {
                // At tempo 100 a quarter lasts 600000 microseconds, and / 96 gives 6250 a unit, so
                // onsets come back in the same units as the score.
                notes.emplace_back(static_cast<int>(m.micros / 6250),
                                   static_cast<int>((m.message >> 8) & 0x7F));
            }
        }
        return notes;
    }
    ImportedMusic exportAndRead() {
        // ExportMidi gives a message buffer and midiFileImage turns it into file bytes.
        // midiFileImage must report no error before the bytes go to the reader.
        MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
        std::string error;
        const std::vector<std::uint8_t> file = midiFileImage(buffer, error);
        EXPECT_TRUE(error.empty()) << error;
        return readOk(file);
    }
};

TEST_F(ExportedSong, MainMelodyComesBackWithItsPitchesAndOnsets) {
    // Tempo 90 must survive the export as the read tempo.
    song.SongHeader.Tempo = 90;
    writeMelody();
    test::setCell(song, kChordLine, 1, 0x60, 3);  // C, played on channel 0
    const ImportedMusic m = exportAndRead();
    EXPECT_EQ(m.tempo, 90);
    // The chord cell adds a second part beside the main melody.
    EXPECT_EQ(m.parts.size(), 2u);
    ASSERT_FALSE(m.parts.empty());
    std::vector<std::pair<int, int>> melody;
    std::vector<int> triplets;
    for (const ImportedNote& n : m.parts[0].notes) {
        melody.emplace_back(n.onset, n.pitch);
        if (n.triplet) {
            triplets.push_back(n.onset);
        }
    }
    // The dash at 480 adds no onset, so twelve onsets are expected from thirteen cells.
    EXPECT_EQ(melody, (std::vector<std::pair<int, int>>{{0, 60},
                                                        {96, 62},
                                                        {144, 64},
                                                        {192, 67},
                                                        {224, 69},
                                                        {256, 71},
                                                        {288, 69},
                                                        {384, 67},
                                                        {672, 60},
                                                        {696, 62},
                                                        {720, 64},
                                                        {744, 65}}));
    EXPECT_EQ(triplets, (std::vector<int>{192, 224, 256}));
    // The note at 384 together with its dash spans two beats.
    EXPECT_EQ(m.parts[0].notes[7].duration, 192);
    // Our own text events are no lyrics.
    for (const ImportedNote& n : m.parts[0].notes) {
        EXPECT_TRUE(n.lyrics.empty());
    }
}

TEST_F(ExportedSong, ASongBuiltOfTheImportSoundsAsTheOriginal) {
    song.SongHeader.Tempo = 100;
    writeMelody();
    const ImportedMusic m = exportAndRead();
    Song imported = test::startUpSong();
    RecordingUiHost importUi;
    // The import must build a song without errors or warnings.
    const ImportOutcome outcome = buildImportedSong(m, imported, importUi);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(outcome.warnings.empty()) << outcome.warnings.at(0);
    const auto original = heard(song);
    ASSERT_EQ(original.size(), 12u);
    // Both songs are compared by the note ons they export, in units, so any moved onset or changed
    // pitch shows up.
    EXPECT_EQ(heard(imported), original);
}

}  // namespace
}  // namespace lumora

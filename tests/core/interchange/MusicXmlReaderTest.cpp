/*
 * Unit tests for readMusicXml, which turns MusicXML bytes into ImportedMusic. Small builders
 * (attributes, note, partwise, onePart) assemble score text, and each test reads it through read
 * or music and compares the result. Results are compared as (onset, duration, pitch, triplet)
 * tuples from notesOf. In every expectation a quarter note is 96 units, a 4/4 measure is 384, and
 * MIDI pitch 60 is C4. Later tests wrap the same scores in zip archives built in memory, or in
 * UTF-16 text, and check the refusal messages for damaged input.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "interchange/MusicXmlReader.h"

namespace lumora {
namespace {

// --- Small scores --------------------------------------------------------------------------

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    // The span points into the caller's text and copies nothing, so the text must outlive the
    // read.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Callers pass temporaries; these stay alive until the end of the full expression, which covers
// the whole read.
ReadResult read(std::string_view text) {
    return readMusicXml(bytesOf(text));
}

// <attributes> with divisions, a key and a time signature.
std::string attributes(int divisions, int fifths = 0, std::string_view beats = "4",
                       std::string_view beatType = "4", std::string_view mode = "major") {
    // The defaults give C major in 4/4; divisions is the number of duration units per quarter
    // note.
    return "<attributes><divisions>" + std::to_string(divisions) + "</divisions><key><fifths>" +
           std::to_string(fifths) + "</fifths><mode>" + std::string(mode) +
           "</mode></key><time><beats>" + std::string(beats) + "</beats><beat-type>" +
           std::string(beatType) + "</beat-type></time></attributes>";
}

// A note such as "C#4" or "Bb3", or "R" for a rest, with what follows the duration.
std::string note(std::string_view name, int duration, std::string_view extra = "",
                 std::string_view voice = "1") {
    // Parses names such as "C#4" or "Bb3": the letter is the step, an optional '#' or 'b' becomes
    // alter 1 or -1, and the rest is the octave. For example, "Bb3" gives step B, alter -1, octave
    // 3.
    std::string pitch;
    if (name == "R") {
        pitch = "<rest/>";
    } else {
        std::string alter;
        std::string_view octave = name.substr(1);
        // The name needs at least two characters, or front() is called on an empty view.
        if (octave.front() == '#' || octave.front() == 'b') {
            alter = octave.front() == '#' ? "1" : "-1";
            octave.remove_prefix(1);
        }
        pitch = "<pitch><step>" + std::string(1, name[0]) + "</step>" +
                (alter.empty() ? "" : "<alter>" + alter + "</alter>") + "<octave>" +
                std::string(octave) + "</octave></pitch>";
    }
    // Anything in extra (ties, lyrics, notations, time-modification, chord) is placed after the
    // voice element.
    return "<note>" + pitch + "<duration>" + std::to_string(duration) + "</duration><voice>" +
           std::string(voice) + "</voice>" + std::string(extra) + "</note>";
}

// One part as text: its id is used both in part-list and on the part element, and each entry of
// measures becomes one numbered measure.
struct PartText {
    std::string id;
    std::string header;  // what score-part holds
    std::vector<std::string> measures;
};

// Builds a partwise score in which the header (work or movement titles) comes before part-list,
// each part's header goes inside its score-part, and measures are numbered from 1.
std::string partwise(const std::vector<PartText>& parts, std::string_view header = "") {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">";
    text += header;
    text += "<part-list>";
    for (const PartText& p : parts) {
        text += "<score-part id=\"" + p.id + "\">" + p.header + "</score-part>";
    }
    text += "</part-list>";
    for (const PartText& p : parts) {
        text += "<part id=\"" + p.id + "\">";
        for (std::size_t m = 0; m < p.measures.size(); ++m) {
            text +=
                "<measure number=\"" + std::to_string(m + 1) + "\">" + p.measures[m] + "</measure>";
        }
        text += "</part>";
    }
    return text + "</score-partwise>";
}

// A single part with id P1 named Melody, used by most tests.
std::string onePart(const std::vector<std::string>& measures, std::string_view header = "") {
    return partwise({{"P1", "<part-name>Melody</part-name>", measures}}, header);
}

// On a failed read, this records a test failure carrying the error text and returns an empty
// ImportedMusic, so the test can go on to its remaining checks.
ImportedMusic music(const std::string& text) {
    ReadResult r = read(text);
    EXPECT_TRUE(r.music) << r.error;
    return r.music ? std::move(*r.music) : ImportedMusic{};
}

// (onset, duration, pitch, triplet) of a part's notes; rests as pitch -1.
using N = std::tuple<int, int, int, bool>;
// Without withRests, entries with negative pitch (rests) are dropped, leaving only sounding notes.
std::vector<N> notesOf(const ImportedPart& part, bool withRests = false) {
    std::vector<N> out;
    for (const ImportedNote& n : part.notes) {
        if (withRests || n.pitch >= 0) {
            out.emplace_back(n.onset, n.duration, n.pitch, n.triplet);
        }
    }
    return out;
}

// Returns an empty list when no part was imported, so a comparison fails instead of indexing an
// empty vector.
std::vector<N> mainNotes(const std::string& text) {
    const ImportedMusic m = music(text);
    return m.parts.empty() ? std::vector<N>{} : notesOf(m.parts.front());
}

// --- Mapping -------------------------------------------------------------------------------

TEST(MusicXmlReader, TimeSignaturesMapOrAreRefusedByName) {
    // Each case is one beats/beat-type pair with the quarters per measure it is read as, and
    // whether a warning is expected.
    struct Case {
        std::string beats;
        std::string beatType;
        int quarters;  // 0: refused
        bool warned;
    };
    // Every accepted case comes out as 2, 3 or 4 quarters. Signatures needing any other length,
    // and the non-numeric "x", are refused. The ones rewritten from another unit, such as 6/8
    // becoming 3/4, also carry one warning.
    const Case cases[] = {
        {"4", "4", 4, false}, {"3", "4", 3, false},  {"2", "4", 2, false},  {"2", "2", 4, true},
        {"6", "8", 3, true},  {"4", "8", 2, true},   {"3+3", "8", 3, true}, {"5", "4", 0, false},
        {"7", "8", 0, false}, {"12", "8", 0, false}, {"3", "8", 0, false},  {"x", "4", 0, false},
    };
    for (const Case& c : cases) {
        const std::string shown = c.beats + "/" + c.beatType;
        SCOPED_TRACE(shown);
        // With divisions 1, a single quarter note is enough to make the measure readable.
        const ReadResult r = read(onePart({attributes(1, 0, c.beats, c.beatType) + note("C4", 1)}));
        if (c.quarters == 0) {
            EXPECT_FALSE(r.music);
            // A refusal gives no music, and its error must contain the signature exactly as
            // written, such as "5/4".
            EXPECT_NE(r.error.find("拍号 " + shown), std::string::npos) << r.error;
            continue;
        }
        ASSERT_TRUE(r.music) << r.error;
        EXPECT_EQ(r.music->beatsPerMeasure, c.quarters);
        if (c.warned) {
            ASSERT_EQ(r.music->warnings.size(), 1u);
            // The warning names the written signature followed by the quarter-based one it was
            // read as.
            EXPECT_NE(
                r.music->warnings[0].find(shown + " 写成了 " + std::to_string(c.quarters) + "/4"),
                std::string::npos);
        } else {
            EXPECT_TRUE(r.music->warnings.empty());
        }
    }
}

TEST(MusicXmlReader, FirstKeyAndModeWithOneWarningForLaterChanges) {
    // Fifths -3 with mode minor should come through unchanged with no warning.
    const ImportedMusic minor =
        music(onePart({attributes(1, -3, "4", "4", "minor") + note("C4", 4)}));
    EXPECT_EQ(minor.keyFifths, -3);
    EXPECT_TRUE(minor.minor);
    EXPECT_TRUE(minor.warnings.empty());

    // Two changes, one warning; repeating the same key is no change.
    const std::string changes = onePart({
        attributes(1, 2) + note("D4", 4),
        "<attributes><key><fifths>2</fifths></key></attributes>" + note("D4", 4),
        "<attributes><key><fifths>-1</fifths></key></attributes>" + note("F4", 4),
        "<attributes><key><fifths>4</fifths></key></attributes>" + note("E4", 4),
    });
    // The first key (two sharps) is kept for the whole piece. Measure 2 repeats it, so only the
    // moves to -1 and then to 4 count as changes, and together they give a single warning.
    const ImportedMusic changed = music(changes);
    EXPECT_EQ(changed.keyFifths, 2);
    EXPECT_FALSE(changed.minor);
    ASSERT_EQ(changed.warnings.size(), 1u);
    EXPECT_NE(changed.warnings[0].find("转调"), std::string::npos);
    // The notes keep their sounding pitches.
    EXPECT_EQ(notesOf(changed.parts[0]), (std::vector<N>{{0, 384, 62, false},
                                                         {384, 384, 62, false},
                                                         {768, 384, 65, false},
                                                         {1152, 384, 64, false}}));
}

// Each case gives a written pitch, the MIDI number it sounds at, and the letter recorded for it.
// The extremes C-1 = 0 and G9 = 127 mark the MIDI range.
TEST(MusicXmlReader, PitchesSoundAsWrittenOrTransposed) {
    // The sounding key and the letter it is spelled with (1 = A .. 7 = G).
    const std::tuple<std::string, int, int> cases[] = {
        {"<step>C</step><octave>4</octave>", 60, 3},
        {"<step>A</step><octave>4</octave>", 69, 1},
        {"<step>B</step><alter>-1</alter><octave>3</octave>", 58, 2},
        {"<step>B</step><alter>1</alter><octave>3</octave>", 60, 2},
        {"<step>C</step><alter>-1</alter><octave>4</octave>", 59, 3},
        {"<step>F</step><alter>2</alter><octave>5</octave>", 79, 6},
        {"<step>C</step><octave>-1</octave>", 0, 3},
        {"<step>G</step><octave>9</octave>", 127, 7},
    };
    // The note here is raw XML without a voice element, so the reader must also accept notes that
    // carry no voice.
    for (const auto& [pitch, key, letter] : cases) {
        const std::string n = "<note><pitch>" + pitch + "</pitch><duration>4</duration></note>";
        // Each note lasts 4 divisions at 1 division per quarter, so the expected duration is 384.
        const ImportedMusic read = music(onePart({attributes(1) + n}));
        EXPECT_EQ(notesOf(read.parts[0]), (std::vector<N>{{0, 384, key, false}})) << pitch;
        EXPECT_EQ(read.parts[0].notes[0].letter, letter) << pitch;
    }
    // A B-flat clarinet's written D sounds C; its written key of two sharps is C's.
    const ImportedMusic clarinet = music(onePart(
        {"<attributes><divisions>1</divisions><key><fifths>2</fifths></key><time><beats>4</beats>"
         "<beat-type>4</beat-type></time><transpose><diatonic>-1</diatonic><chromatic>-2"
         "</chromatic></transpose></attributes>" +
         note("D5", 4)}));
    // The transpose element has chromatic -2, so written D5 (74) sounds two semitones lower at 72.
    // The key moves by the same interval, from two sharps to none.
    EXPECT_EQ(notesOf(clarinet.parts[0]), (std::vector<N>{{0, 384, 72, false}}));
    EXPECT_EQ(clarinet.parts[0].notes[0].letter, 0);  // written D, sounding C: no spelling
    EXPECT_EQ(clarinet.keyFifths, 0);
}

// Each case writes a measure numbered 0 with divisions 2, followed by one full measure of C4. For
// example, G4 of 2 divisions is a quarter of 96 units, so it starts at 384 - 96 = 288, and the
// next measure starts at 384.
TEST(MusicXmlReader, PickupIsPaddedInFront) {
    struct Case {
        std::string firstMeasureAttributes;
        std::string firstMeasure;
        std::vector<N> expected;
    };
    const Case cases[] = {
        // One quarter before the first full measure of 4/4, marked implicit.
        {" implicit=\"yes\"", note("G4", 2), {{288, 96, 67, false}, {384, 384, 60, false}}},
        // Not marked, but shorter than 3/4: an eighth pickup.
        {"", note("G4", 1), {{336, 48, 67, false}, {384, 384, 60, false}}},
        // A full first measure is no pickup.
        {"", note("G4", 8), {{0, 384, 67, false}, {384, 384, 60, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstMeasure);
        // This score has no XML declaration and an empty score-part, so the reader must accept
        // both.
        const std::string text =
            "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
            "<measure number=\"0\"" +
            c.firstMeasureAttributes + ">" + attributes(2) + c.firstMeasure +
            "</measure><measure number=\"1\">" + note("C4", 8) +
            "</measure></part></score-partwise>";
        // The third case's eight divisions fill 4/4, so nothing is shifted.
        EXPECT_EQ(mainNotes(text), c.expected);
    }
    // 3/4: a quarter pickup moves the music by the two missing quarters.
    EXPECT_EQ(mainNotes(onePart({attributes(1, 0, "3", "4") + note("E4", 1), note("F4", 3)})),
              (std::vector<N>{{192, 96, 64, false}, {288, 288, 65, false}}));
}

// The tie rules are shown by two traces, with divisions 2 in the first and divisions 3 in the
// second.
TEST(MusicXmlReader, TiesMergeOnlyTheSamePitch) {
    const std::string tieStart = "<tie type=\"start\"/>";
    const std::string tieStop = "<tie type=\"stop\"/>";
    // With divisions 2, the rest takes 0-192. C4 starts at 192 and is tied across the bar through
    // 96 + 96, giving one note of length 384 ending at 576. E4 tied to F4 stays as two notes, and
    // the two G4s tied through notations merge into 768 + 384.
    const std::vector<N> notes = mainNotes(onePart({
        attributes(2) + note("R", 4) + note("C4", 4, tieStart),
        // Across the bar line and on into a third note.
        note("C4", 2, tieStop + tieStart) + note("C4", 2, tieStop) +
            // A tie to another pitch strikes the second note.
            note("E4", 2, tieStart) + note("F4", 2, tieStop),
        // Ties written only as notations count as well.
        note("G4", 4, "<notations><tied type=\"start\"/></notations>") +
            note("G4", 4, "<notations><tied type=\"stop\"/></notations>"),
    }));
    EXPECT_EQ(notes, (std::vector<N>{{192, 192 + 96 + 96, 60, false},
                                     {576, 96, 64, false},
                                     {672, 96, 65, false},
                                     {768, 384, 67, false}}));

    // Triplets tie among themselves; a tie into or out of a triplet group keeps the group whole.
    const std::string triplet =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
        "</time-modification>";
    // With divisions 3, C4 of 3 is the non-triplet quarter 0-96. The two tied triplet C4s merge
    // into 96 + 32 + 32 = 64, and the triplet E4 (160, 32) stays separate from the tied E4 of 6
    // divisions (192, 192). The tie is not followed into or out of the group, so the triplet group
    // keeps exactly 96-192.
    EXPECT_EQ(
        mainNotes(onePart({attributes(3) + note("C4", 3, tieStart) +
                           note("C4", 1, tieStop + tieStart + triplet) +
                           note("C4", 1, tieStop + tieStart + triplet) +
                           note("E4", 1, triplet + tieStart) + note("E4", 6, tieStop)})),
        (std::vector<N>{
            {0, 96, 60, false}, {96, 64, 60, true}, {160, 32, 64, true}, {192, 192, 64, false}}));
}

// With divisions 3, one division is 32 units, so three triplet eighths fill 0-96 and are flagged
// as triplets.
TEST(MusicXmlReader, TripletsAreMarkedAndOtherTupletsMovedWithOneWarning) {
    const std::string triplet =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
        "</time-modification>";
    // Divisions of 3 hold a triplet eighth exactly: one division.
    const ImportedMusic m =
        music(onePart({attributes(3) + note("E4", 1, triplet) + note("D4", 1, triplet) +
                       note("C4", 1, triplet) + note("G4", 3) + note("A4", 6)}));
    EXPECT_EQ(notesOf(m.parts[0]), (std::vector<N>{{0, 32, 64, true},
                                                   {32, 32, 62, true},
                                                   {64, 32, 60, true},
                                                   {96, 96, 67, false},
                                                   {192, 192, 69, false}}));
    EXPECT_TRUE(m.warnings.empty());

    // Five sixteenths in a quarter (19.2 units each) land on the thirty-second grid.
    const std::string quintuplet =
        "<time-modification><actual-notes>5</actual-notes><normal-notes>4</normal-notes>"
        "</time-modification>";
    // With divisions 5, each quintuplet sixteenth is 96 / 5 = 19.2 units. The onsets 0, 19.2,
    // 38.4, 57.6 and 76.8 snap to the 12-unit grid as 0, 24, 36, 60 and 72, and each duration runs
    // to the next onset, giving 24, 12, 24, 12, 24.
    std::string measure = attributes(5);
    for (const char* name : {"C4", "D4", "E4", "F4", "G4"}) {
        measure += note(name, 1, quintuplet);
    }
    // Fifteen divisions are 288 units, filling the measure from 96 to 384.
    measure += note("C5", 15);
    const ImportedMusic q = music(onePart({measure}));
    EXPECT_EQ(notesOf(q.parts[0]), (std::vector<N>{{0, 24, 60, false},
                                                   {24, 12, 62, false},
                                                   {36, 24, 64, false},
                                                   {60, 12, 65, false},
                                                   {72, 24, 67, false},
                                                   {96, 288, 72, false}}));
    // There is one warning for the whole group, and its text begins with the count 5.
    ASSERT_EQ(q.warnings.size(), 1u);
    EXPECT_TRUE(q.warnings[0].starts_with("5个非三连音")) << q.warnings[0];
}

// The first chord (C4, G4, E4) keeps G4 (67) in place of C4. A4 over F4 keeps A4, and D4 over B3
// keeps D4. The lyric written on C4 ends up on the note that was kept.
TEST(MusicXmlReader, ChordsKeepTheirTopNoteAndGraceNotesNoTime) {
    const std::string chord = "<chord/>";
    const ImportedMusic m = music(onePart({
        attributes(1) + note("C4", 1, "<lyric><text>a</text></lyric>") + note("G4", 1, chord) +
            note("E4", 1, chord) +
            // The top note first; a grace note before the next one takes no time.
            note("A4", 1) + note("F4", 1, chord) +
            "<note><grace/><pitch><step>B</step><octave>5</octave></pitch><voice>1</voice></note>" +
            note("D4", 2) + note("B3", 2, chord),
    }));
    // The grace B5 has no duration and adds no entry, so D4 starts at 192, right after A4 ends.
    EXPECT_EQ(notesOf(m.parts[0]),
              (std::vector<N>{{0, 96, 67, false}, {96, 96, 69, false}, {192, 192, 62, false}}));
    ASSERT_EQ(m.parts[0].notes[0].lyrics.size(), 1u);
    EXPECT_EQ(m.parts[0].notes[0].lyrics[0].text, "a");
}

// The piano-like measure uses backup to write voice 2 and voice 5 over voice 1, so only E5 and D5
// stay. In the damaged case, a backup of 100 is clamped to the measure start 0, the forward of 2
// moves to 192, and D5 lands at 192. A part written only in voice 2 keeps that voice.
TEST(MusicXmlReader, OnlyTheFirstVoiceIsKept) {
    // Two voices in one staff and a second staff, as notation programs write a piano part.
    const std::string measure = attributes(2) + note("E5", 4) + note("D5", 4) +
                                "<backup><duration>8</duration></backup>" + note("C4", 8, "", "2") +
                                "<backup><duration>8</duration></backup>" + note("C3", 2, "", "5") +
                                "<forward><duration>6</duration></forward>";
    const ImportedMusic m = music(onePart({measure, note("F5", 8)}));
    EXPECT_EQ(notesOf(m.parts[0]),
              (std::vector<N>{{0, 192, 76, false}, {192, 192, 74, false}, {384, 384, 77, false}}));
    // The single warning starts with 2, the number of notes dropped from the other voices (C4 and
    // C3).
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_TRUE(m.warnings[0].starts_with("2个第二声部")) << m.warnings[0];

    // A backup past the bar line (a damaged file) stops at it.
    EXPECT_EQ(mainNotes(onePart({attributes(1) + note("E5", 1) +
                                 "<backup><duration>100</duration></backup>" +
                                 "<forward><duration>2</duration></forward>" + note("D5", 2)})),
              (std::vector<N>{{0, 96, 76, false}, {192, 192, 74, false}}));

    // A part whose music is written in voice 2 keeps voice 2.
    EXPECT_EQ(mainNotes(onePart({attributes(1) + note("A4", 4, "", "2")})),
              (std::vector<N>{{0, 384, 69, false}}));
}

// A note's syllables by verse as they would be typed: "Hel-" goes on with a
// hyphen, "们_" is held by an extender.
std::vector<std::string> versesOf(const ImportedNote& n) {
    // Gives one string per verse slot. An empty text still takes its slot, so later verses keep
    // their positions.
    std::vector<std::string> verses;
    for (const Syllable& s : n.lyrics) {
        verses.push_back(s.text + (s.hyphen ? "-" : "") + (s.extend ? "_" : ""));
    }
    return verses;
}

// Verses are ordered by number whatever order they are written in, and named numbers such as
// "chorus" come after all numeric ones.
TEST(MusicXmlReader, EveryLyricNumberIsAVerse) {
    auto lyric = [](std::string_view number, std::string_view syllabic, std::string_view text,
                    std::string_view more = "") {
        return "<lyric number=\"" + std::string(number) + "\"><syllabic>" + std::string(syllabic) +
               "</syllabic><text>" + std::string(text) + "</text>" + std::string(more) + "</lyric>";
    };
    // The note under verse 1's extender stop gets an empty verse 1. The rest's lyric "r" is
    // dropped, yet the rest stays in the note list as an empty entry. The elided "a" and "b" join
    // as "ab" and take the hyphen from the final begin. " don't\n  stop " is trimmed and its inner
    // whitespace collapses to one space.
    const ImportedMusic m = music(onePart({
        // Verse 2 met first still comes second; "chorus" comes after the numbers.
        attributes(1) + note("C4", 1, lyric("2", "begin", "Hel") + lyric("1", "single", "我")) +
            note("D4", 1, lyric("1", "single", "们", "<extend/>") + lyric("2", "end", "lo")) +
            // Under verse 1's extender: only its stop, no word.
            note("E4", 1,
                 "<lyric number=\"1\"><extend type=\"stop\"/></lyric>" +
                     lyric("2", "middle", "x", "<extend type=\"start\"/>")) +
            note("R", 1, lyric("1", "single", "r")),
        // An elision joins two syllables; the last syllabic says how the word goes on.
        note("G4", 1,
             "<lyric number=\"1\"><syllabic>end</syllabic><text>a</text><elision/>"
             "<syllabic>begin</syllabic><text>b</text></lyric>" +
                 lyric("chorus", "single", "c")) +
            note("A4", 3, lyric("1", "single", " don't\n  stop ")),
    }));
    std::vector<std::vector<std::string>> verses;
    for (const ImportedNote& n : m.parts[0].notes) {
        verses.push_back(versesOf(n));
    }
    EXPECT_EQ(
        verses,
        (std::vector<std::vector<std::string>>{
            {"我", "Hel-"}, {"们_", "lo"}, {"", "x-_"}, {}, {"ab-", "", "c"}, {"don't stop"}}));

    // Verses beyond what a part could have lines for are left out, and said so.
    std::string many;
    // Verses are written from 20 down to 1.
    for (int v = 20; v >= 1; --v) {
        many += lyric(std::to_string(v), "single", std::to_string(v));
    }
    const ImportedMusic crowded = music(onePart({attributes(1) + note("C4", 4, many)}));
    const std::vector<std::string> kept = versesOf(crowded.parts[0].notes[0]);
    // Only 19 verses survive. They are 2 through 20, so verse 1, which is written last, is the one
    // left out.
    ASSERT_EQ(kept.size(), 19U);
    EXPECT_EQ(kept.front(), "2");
    EXPECT_EQ(kept.back(), "20");
    // The whole warning text is compared exactly, so any change to its wording breaks this check.
    EXPECT_EQ(crowded.warnings,
              std::vector<std::string>{"有的声部歌词多于19段，多出的段没有导入。"});

    // Lyrics without a number are verse 1.
    const ImportedMusic plain =
        music(onePart({attributes(1) + note("C4", 4, "<lyric><text>啊</text></lyric>")}));
    EXPECT_EQ(versesOf(plain.parts[0].notes[0]), (std::vector<std::string>{"啊"}));
}

// Each case gives a root step, an alter, and a MusicXML kind, along with the root pitch class (0 =
// C .. 11 = B), whether the root is spelled flat, and the one of four kinds it is reduced to.
TEST(MusicXmlReader, HarmoniesBecomeChordsOfOurFourKinds) {
    struct Case {
        std::string step;
        int alter;
        std::string kind;
        int root;
        bool flat;
        ImportedChordKind expected;
    };
    using K = ImportedChordKind;
    // Extended and altered kinds collapse onto their base. Diminished reads as Minor,
    // half-diminished as MinorSeventh, major-seventh, suspended and augmented as Major, and
    // dominant-ninth as Seventh. The Cb case wraps round to 11.
    const Case cases[] = {
        {"C", 0, "major", 0, false, K::Major},
        {"A", 0, "minor", 9, false, K::Minor},
        {"G", 0, "dominant", 7, false, K::Seventh},
        {"B", -1, "minor-seventh", 10, true, K::MinorSeventh},
        {"F", 1, "major", 6, false, K::Major},
        {"C", -1, "major", 11, true, K::Major},
        {"D", 0, "diminished", 2, false, K::Minor},
        {"E", 0, "half-diminished", 4, false, K::MinorSeventh},
        {"G", 0, "major-seventh", 7, false, K::Major},
        {"A", 0, "suspended-fourth", 9, false, K::Major},
        {"D", 0, "dominant-ninth", 2, false, K::Seventh},
        {"E", 0, "minor-sixth", 4, false, K::Minor},
        {"C", 0, "augmented", 0, false, K::Major},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step + " " + c.kind);
        const std::string harmony =
            "<harmony><root><root-step>" + c.step + "</root-step>" +
            (c.alter != 0 ? "<root-alter>" + std::to_string(c.alter) + "</root-alter>" : "") +
            "</root><kind>" + c.kind + "</kind></harmony>";
        const ImportedMusic m = music(onePart({attributes(1) + harmony + note("C4", 4)}));
        ASSERT_EQ(m.chords.size(), 1u);
        EXPECT_EQ(m.chords[0].root, c.root);
        EXPECT_EQ(m.chords[0].flat, c.flat);
        EXPECT_EQ(m.chords[0].kind, c.expected);
    }
    // Onsets: where the next note starts, moved by an offset and by the pickup; "none" is no chord.
    auto harmony = [](std::string_view step, std::string_view more = "") {
        return "<harmony><root><root-step>" + std::string(step) + "</root-step></root><kind>major" +
               "</kind>" + std::string(more) + "</harmony>";
    };
    // With divisions 2, measure 1 holds only a quarter and so becomes a pickup: F lands at 384 -
    // 96 = 288. C lands at 384. G has offset 2 (96 units) before D4 at 576, so it lands at 672.
    // The harmony of kind none adds no chord.
    const ImportedMusic m = music(onePart({
        attributes(2) + harmony("F") + note("C4", 2),
        harmony("C") + note("C4", 4) + harmony("G", "<offset>2</offset>") + note("D4", 4) +
            "<harmony><root><root-step>D</root-step></root><kind>none</kind></harmony>",
    }));
    std::vector<std::pair<int, int>> chords;
    for (const ImportedChord& c : m.chords) {
        chords.emplace_back(c.onset, c.root);
    }
    EXPECT_EQ(chords, (std::vector<std::pair<int, int>>{{288, 5}, {384, 0}, {672, 7}}));
}

TEST(MusicXmlReader, TitleAndTempo) {
    struct Case {
        std::string header;
        std::string direction;
        std::string title;
        int tempo;
    };
    // Builds a direction with a metronome mark; dots is put after the beat unit, as in
    // beat-unit-dot.
    auto metronome = [](std::string_view unit, std::string_view dots, std::string_view perMinute) {
        return "<direction><direction-type><metronome><beat-unit>" + std::string(unit) +
               "</beat-unit>" + std::string(dots) + "<per-minute>" + std::string(perMinute) +
               "</per-minute></metronome></direction-type></direction>";
    };
    const std::string work = "<work><work-title> 茉莉花 </work-title></work>";
    const std::string movement = "<movement-title>Movement</movement-title>";
    // The tempo is converted to quarters per minute. A half at 60 gives 120, a dotted quarter at
    // 60 gives 90, and an eighth at "c. 120" gives 60, as in the expected values. A sound tempo of
    // 101.6 rounds to 102 and wins over the metronome beside it. With no tempo at all, the result
    // is 120. The work title is trimmed, and an empty work title falls back to the movement title.
    // With neither title, a fixed default title is used.
    const Case cases[] = {
        {work + movement, "<direction><sound tempo=\"88\"/></direction>", "茉莉花", 88},
        {movement, metronome("quarter", "", "100"), "Movement", 100},
        {"<work><work-title></work-title></work>" + movement, metronome("half", "", "60"),
         "Movement", 120},
        {"", metronome("quarter", "<beat-unit-dot/>", "60"), "无标题", 90},
        {"", metronome("eighth", "", "c. 120"), "无标题", 60},
        // The sound of a direction is the tempo it plays; the first tempo counts.
        {"",
         "<direction><direction-type><metronome><beat-unit>half</beat-unit><per-minute>50"
         "</per-minute></metronome></direction-type><sound tempo=\"101.6\"/></direction>" +
             metronome("quarter", "", "70"),
         "无标题", 102},
        {"", "", "无标题", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header + c.direction);
        const ImportedMusic m =
            music(onePart({attributes(1) + c.direction + note("C4", 4)}, c.header));
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.tempo, c.tempo);
    }
}

// Of the four parts, those with only rests (P1) or only unpitched notes (P3) are dropped. The rest
// keep their score order and names, and their 1-based midi-program becomes 0-based, so 41 becomes
// 40.
TEST(MusicXmlReader, PartsWithNotesInOrderWithNamesAndPrograms) {
    auto header = [](std::string_view name, int program) {
        return "<part-name>" + std::string(name) +
               "</part-name><score-instrument id=\"I\"><instrument-name>x</instrument-name>"
               "</score-instrument><midi-instrument id=\"I\"><midi-channel>1</midi-channel>"
               "<midi-program>" +
               std::to_string(program) + "</midi-program></midi-instrument>";
    };
    // An unpitched note, as used for percussion, has only a display position and no pitch.
    const std::string drums =
        "<note><unpitched><display-step>C</display-step><display-octave>5</display-octave>"
        "</unpitched><duration>4</duration></note>";
    const ImportedMusic m = music(partwise({
        {"P1", header("Rests", 1), {attributes(1) + note("R", 4), note("R", 4)}},
        {"P2", header("Violin", 41), {attributes(1) + note("R", 4), note("A4", 4)}},
        {"P3", header("Drums", 1), {attributes(1) + drums}},
        {"P4", header("Cello", 43), {attributes(1) + note("C3", 4)}},
    }));
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[0].name, "Violin");
    EXPECT_EQ(m.parts[0].program, 40);
    EXPECT_EQ(notesOf(m.parts[0]), (std::vector<N>{{384, 384, 69, false}}));
    EXPECT_EQ(m.parts[1].name, "Cello");
    EXPECT_EQ(m.parts[1].program, 42);
    // Rests are handed over (or left as gaps), never overlapping notes.
    for (const ImportedPart& p : m.parts) {
        for (std::size_t i = 1; i < p.notes.size(); ++i) {
            // Within each kept part, a note must end no later than the next one starts.
            EXPECT_LE(p.notes[i - 1].onset + p.notes[i - 1].duration, p.notes[i].onset);
        }
    }
}

// Measures here contain parts instead of parts containing measures. Each part's notes still come
// out in measure order, with E3 = 52 and F3 = 53.
TEST(MusicXmlReader, TimewiseScoresReadAsPartwise) {
    const std::string timewise =
        "<score-timewise><work><work-title>T</work-title></work><part-list><score-part id=\"A\">"
        "<part-name>One</part-name></score-part><score-part id=\"B\"><part-name>Two</part-name>"
        "</score-part></part-list><measure number=\"1\"><part id=\"A\">" +
        attributes(1) + note("C4", 4) + "</part><part id=\"B\">" + attributes(1) + note("E3", 4) +
        "</part></measure><measure number=\"2\"><part id=\"A\">" + note("D4", 4) +
        "</part><part id=\"B\">" + note("F3", 4) + "</part></measure></score-timewise>";
    const ImportedMusic m = music(timewise);
    EXPECT_EQ(m.title, "T");
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[0].name, "One");
    EXPECT_EQ(notesOf(m.parts[0]), (std::vector<N>{{0, 384, 60, false}, {384, 384, 62, false}}));
    EXPECT_EQ(notesOf(m.parts[1]), (std::vector<N>{{0, 384, 52, false}, {384, 384, 53, false}}));
}

// --- Compressed scores and damaged files -----------------------------------------------------

// A zip archive made in memory with libzip; stored (not deflated) when asked.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files,
                  bool stored = false) {
    // Writes into a growable memory buffer. zip_source_keep holds an extra reference, so zip_close
    // does not free the buffer, and the finished bytes can then be read back from it.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, data] : files) {
        // The entry does not copy or free the caller's data, so files must stay alive until
        // zip_close writes the archive.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0);
        if (stored) {
            // When stored is set, entries are left uncompressed, so each entry's size fields in
            // the central directory equal the size of its data. The damaged-file test depends on
            // this.
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    EXPECT_EQ(zip_close(archive), 0);
    std::string bytes;
    // The buffer is reopened for reading, its size is taken by seeking to the end, and then the
    // whole buffer is read from the start.
    EXPECT_EQ(zip_source_open(buffer), 0);
    zip_source_seek(buffer, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    EXPECT_EQ(zip_source_read(buffer, bytes.data(), bytes.size()),
              static_cast<zip_int64_t>(bytes.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// Gives container.xml text whose single rootfile points at path.
std::string containerFor(std::string_view path) {
    return "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"" +
           std::string(path) +
           "\" media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>";
}

// A quarter C4 followed by a quarter G4 at divisions 1, which becomes the notes in kScoreNotes.
const std::string kScore = onePart({attributes(1) + note("C4", 2) + note("G4", 2)});
const std::vector<N> kScoreNotes = {{0, 192, 60, false}, {192, 192, 67, false}};

TEST(MusicXmlReader, CompressedScoresFollowTheirContainer) {
    // The container names the score; the decoy outside it is not read.
    const std::string decoy = onePart({attributes(1) + note("A4", 4)});
    // Here container.xml names music/song.musicxml, so a.xml is never read even though it is a
    // valid score.
    EXPECT_EQ(mainNotes(zipOf({{"META-INF/container.xml", containerFor("music/song.musicxml")},
                               {"a.xml", decoy},
                               {"music/song.musicxml", kScore}})),
              kScoreNotes);
    // Without a container, the first MusicXML file outside META-INF.
    EXPECT_EQ(
        mainNotes(zipOf({{"readme.txt", "x"}, {"META-INF/other.xml", decoy}, {"song.XML", kScore}},
                        true)),
        kScoreNotes);
}

TEST(MusicXmlReader, Utf16TextWithAByteOrderMark) {
    // Some notation programs write UTF-16; the score here is ASCII, so each byte gains a zero.
    std::string utf16 = "\xFF\xFE";
    // FF FE is the little-endian byte order mark, and each ASCII byte followed by a zero is the
    // same character in UTF-16LE.
    for (const char c : kScore) {
        utf16 += c;
        utf16 += '\0';
    }
    EXPECT_EQ(mainNotes(utf16), kScoreNotes);
}

TEST(MusicXmlReader, DamagedFilesAreRefusedWithAReason) {
    // Stored, so the real sizes are small and easy to find.
    std::string bomb =
        zipOf({{"META-INF/container.xml", containerFor("s.xml")}, {"s.xml", kScore}}, true);
    // Claim a gigabyte for s.xml in the central directory.
    const std::size_t central = bomb.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // Bytes 24-27 of the entry hold the uncompressed size in little-endian order. Setting the top
    // byte to 0x40 makes it 0x40000000, one gigabyte.
    for (std::size_t i = 0; i < 4; ++i) {
        bomb[central + 24 + i] = i == 3 ? '\x40' : '\0';
    }
    // Claim ZIP64 sizes for s.xml without a ZIP64 record.
    std::string zip64 =
        zipOf({{"META-INF/container.xml", containerFor("s.xml")}, {"s.xml", kScore}}, true);
    // The offset found in bomb is reused, since this archive is built from the same files in the
    // same way. Bytes 20-27 hold the compressed and uncompressed sizes, and all-0xFF values claim
    // a ZIP64 size with no matching extra record.
    std::fill_n(zip64.begin() + static_cast<std::ptrdiff_t>(central) + 20, 8, '\xFF');
    struct Case {
        std::string name;
        std::string bytes;
        std::string reason;
    };
    // Each case needs only its reason to appear somewhere in the error. Invalid text and cut-off
    // XML share one reason, while zip input is told apart by what is missing or claimed. "too
    // long" uses two notes of 999999999 quarters.
    const Case cases[] = {
        {"empty", "", "不是 XML 文件"},
        {"text", "hello", "不是 XML 文件"},
        {"truncated", kScore.substr(0, kScore.size() / 2), "不是 XML 文件"},
        {"other document", "<html><body/></html>", "根元素是 <html>"},
        {"no notes", onePart({attributes(1) + note("R", 4)}), "没有音符"},
        {"garbage zip", std::string("PK\x03\x04garbage", 11), "不是可以读取的 .mxl 文件"},
        {"no score in zip", zipOf({{"readme.txt", "x"}}), "也没有 MusicXML 文件"},
        {"container names a missing file",
         zipOf({{"META-INF/container.xml", containerFor("gone.xml")}, {"s.xml", kScore}}),
         "乐谱 gone.xml"},
        {"container is no XML", zipOf({{"META-INF/container.xml", "<container"}}),
         "container.xml 不是 XML"},
        {"zip bomb claim", bomb, "大于 64 MB"},
        {"ZIP64 size without its record", zip64, "claims a ZIP64 size"},
        {"senza misura",
         onePart({"<attributes><divisions>1</divisions><time><senza-misura/></time></attributes>" +
                  note("C4", 4)}),
         "没有拍号"},
        {"too long", onePart({attributes(1) + note("C4", 999999999), note("C4", 999999999)}),
         "太长"},
    };
    // Every case must refuse, give no music, and start the error with the same fixed prefix before
    // the reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = read(c.bytes);
        EXPECT_FALSE(r.music);
        EXPECT_TRUE(r.error.starts_with("不能读取 MusicXML 文件：")) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

}  // namespace
}  // namespace lumora

/*
 * Tests that reading MusicXML turns bar lines, endings, repeat signs, segno and coda signs, and
 * jump words or sounds into per-measure marks at the right onsets. They also check that a short
 * first measure becomes the pickup, that building a song puts each mark on its measure, and that
 * exporting the song and reading it again gives the same marks and play order. Helpers assemble
 * one-part score text of four quarters per measure, read it with readMusicXml, and flatten
 * measureMarks into (onset, marks) pairs. The StructureImport fixture owns the Song and
 * RecordingUiHost that build() fills and checks.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EditFixture.h"
#include "files/MusicXmlExport.h"
#include "interchange/ImportedMusic.h"
#include "interchange/MusicXmlMarks.h"
#include "interchange/MusicXmlReader.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "score/PlayOrder.h"
#include "score/SongReading.h"

namespace lumora {
namespace {

// --- Scores of four quarter notes a measure ----------------------------------------------

std::string quarters() {
    // Each note lasts one division, which is a quarter under the divisions of 1 that kAttributes
    // sets, so the four notes fill one 4/4 measure.
    std::string out;
    for (const char* step : {"C", "D", "E", "F"}) {
        out += std::string("<note><pitch><step>") + step +
               "</step><octave>4</octave></pitch><duration>1</duration><voice>1</voice>"
               "<type>quarter</type></note>";
    }
    return out;
}

// One division per quarter, no sharps or flats, 4/4 time; written only into measure 1, and the
// measures after it go on under it.
const std::string kAttributes =
    "<attributes><divisions>1</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
    "<beat-type>4</beat-type></time></attributes>";

// One part; each measure's text stands around its four quarters as {before, after}.
std::string score(const std::vector<std::pair<std::string, std::string>>& measures,
                  std::string_view firstMeasure = "") {
    // Measures are numbered from 1 in the order given.
    std::string text =
        "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"/></part-list>"
        "<part id=\"P1\">";
    for (std::size_t m = 0; m < measures.size(); ++m) {
        text += "<measure number=\"" + std::to_string(m + 1) + "\">";
        text += m == 0 ? kAttributes : "";
        text += measures[m].first;
        // firstMeasure replaces only measure 1's four quarters, so a test can make that measure
        // short, as the pickup test does with a single eighth.
        text += m == 0 && !firstMeasure.empty() ? std::string(firstMeasure) : quarters();
        text += measures[m].second + "</measure>";
    }
    return text + "</part></score-partwise>";
}

// Text goes in as its raw bytes. A failed read records a test failure with the reader's error and
// yields an empty ImportedMusic, so the test goes on and fails on its own checks.
ImportedMusic read(const std::string& text) {
    const ReadResult r =
        readMusicXml({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    EXPECT_TRUE(r.music) << r.error;
    return r.music ? *r.music : ImportedMusic{};
}

std::string barline(std::string_view location, std::string_view inside) {
    return "<barline location=\"" + std::string(location) + "\">" + std::string(inside) +
           "</barline>";
}

std::string words(std::string_view text, std::string_view sound = "") {
    return "<direction><direction-type><words>" + std::string(text) + "</words></direction-type>" +
           std::string(sound) + "</direction>";
}

// Starts from a default MeasureMarks and lets the lambda set fields, so an expected value names
// only what differs from the defaults.
MeasureMarks marks(auto&& set) {
    MeasureMarks m;
    set(m);
    return m;
}

using Marked = std::vector<std::pair<int, MeasureMarks>>;

// Keeping the onset beside the marks makes a comparison check both where each mark lands and in
// what order the entries come.
Marked marked(const ImportedMusic& music) {
    Marked out;
    for (const ImportedMeasureMarks& m : music.measureMarks) {
        out.emplace_back(m.onset, m.marks);
    }
    return out;
}

// --- Reading -----------------------------------------------------------------------------

TEST(MusicXmlStructure, JumpWordsInCommonSpellings) {
    // Case, dots, spaces and the "al" forms all vary, and each must map to the same kind.
    const std::pair<std::string_view, JumpKind> known[] = {
        {"Fine", JumpKind::Fine},
        {"FINE", JumpKind::Fine},
        {"To Coda", JumpKind::ToCoda},
        {"to coda", JumpKind::ToCoda},
        {"D.C.", JumpKind::DaCapo},
        {"Da Capo", JumpKind::DaCapo},
        {"D. C. al Fine", JumpKind::DaCapoAlFine},
        {"d.c. al coda", JumpKind::DaCapoAlCoda},
        {"D.S.", JumpKind::DalSegno},
        {"Dal Segno al Fine", JumpKind::DalSegnoAlFine},
        {"DS al Coda", JumpKind::DalSegnoAlCoda},
    };
    for (const auto& [text, kind] : known) {
        EXPECT_EQ(jumpOfWords(text), kind) << text;
    }
    // Text that only contains or starts like a jump, such as "Finale", a bare "Coda" or "D.C. 2x",
    // must give no jump.
    for (const std::string_view text : {"", "dolce", "Coda", "rit.", "D.C. 2x", "Finale"}) {
        EXPECT_EQ(jumpOfWords(text), std::nullopt) << text;
    }
}

TEST(MusicXmlStructure, MarksOfEachMeasureWhereverTheScorePutsThem) {
    const std::string text = score({
        // 1: ‖: and a Segno sign.
        {barline("left", "<bar-style>heavy-light</bar-style><repeat direction=\"forward\"/>") +
             "<direction><direction-type><segno/></direction-type></direction>",
         ""},
        // 2: ending "1, 3" over one measure closed by :‖ ×3.
        {barline("left", "<ending number=\"1, 3\" type=\"start\"/>"),
         barline("right",
                 "<bar-style>light-heavy</bar-style><ending number=\"1, 3\" type=\"stop\"/>"
                 "<repeat direction=\"backward\" times=\"3\"/>")},
        // 3, 4: ending 2 over two measures, left open; the words say more than the sound.
        {barline("left", "<ending number=\"2\" type=\"start\">2.</ending>"), ""},
        {"", words("D.S. al Fine", "<sound dalsegno=\"s\"/>") +
                 barline("right",
                         "<bar-style>light-light</bar-style>"
                         "<ending number=\"2\" type=\"discontinue\"/>")},
        // 5: Fine by its sound alone; a Coda on the closing bar line marks measure 6.
        {"", "<sound fine=\"yes\"/>" + barline("right", "<coda/>")},
        // 6: a double bar written as the left bar line of 7 closes it.
        {"", ""},
        // 7: a final bar in the middle, and D.C. by its sound alone.
        {barline("left", "<bar-style>light-light</bar-style>"),
         "<direction><direction-type><words>x</words></direction-type>"
         "<sound dacapo=\"yes\"/></direction>" +
             barline("right", "<bar-style>light-heavy</bar-style>")},
        // 8: the final bar that ends the song is no mark.
        {"", barline("right", "<bar-style>light-heavy</bar-style>")},
    });
    // Measures are 384 units apart, so measure n starts at (n − 1) × 384: measure 7 is at 2304.
    // Measure 8 has no entry because the final bar that ends the song is no mark. Measure 6 at
    // 1920 gets its coda from measure 5's right bar line and its double bar from measure 7's left
    // one.
    const Marked expected = {
        {0, marks([](MeasureMarks& m) { m.repeatStart = m.segno = true; })},
        {384, marks([](MeasureMarks& m) {
             // Ending "1, 3" sets bit 0 for ending 1 and bit 2 for ending 3.
             m.endings = 0b101;
             m.repeatEnd = true;
             m.repeatPasses = 3;
         })},
        {768, marks([](MeasureMarks& m) { m.endings = 0b10; })},
        {1152, marks([](MeasureMarks& m) {
             // Measure 4 still lies under ending 2, which started in measure 3. Its words, not its
             // plain dalsegno sound, decide the jump, and light-light becomes Double.
             m.endings = 0b10;
             m.jump = JumpKind::DalSegnoAlFine;
             m.bar = BarStyle::Double;
         })},
        {1536, marks([](MeasureMarks& m) { m.jump = JumpKind::Fine; })},
        {1920, marks([](MeasureMarks& m) {
             m.coda = true;
             m.bar = BarStyle::Double;
         })},
        {2304, marks([](MeasureMarks& m) {
             m.jump = JumpKind::DaCapo;
             m.bar = BarStyle::Final;
         })},
    };
    const ImportedMusic music = read(text);
    EXPECT_EQ(marked(music), expected);
    // The first measure is full, so there is no pickup.
    EXPECT_EQ(music.pickup, 0);
}

TEST(MusicXmlStructure, RepeatTimesAndEndingNumbersOutOfRangeAreTamed) {
    const std::string text = score({
        {"", barline("right", "<repeat direction=\"backward\" times=\"12\"/>")},
        {"", barline("right", "<repeat direction=\"backward\" times=\"one\"/>")},
        {barline("left", "<ending number=\"9\" type=\"start\"/>"),
         barline("right", "<ending number=\"9\" type=\"stop\"/>")},
        {barline("left", "<ending number=\"1,2\" type=\"start\"/>"),
         barline("right", "<ending number=\"1,2\" type=\"stop\"/>")},
    });
    // times="12" is held to kMaxRepeatPasses, while times="one" leaves the default passes and only
    // the repeat end. Ending 9 is dropped, so measure 3 at 768 has no entry at all, and "1,2"
    // without a space still gives bits 0 and 1.
    const Marked expected = {
        {0, marks([](MeasureMarks& m) {
             m.repeatEnd = true;
             m.repeatPasses = kMaxRepeatPasses;
         })},
        {384, marks([](MeasureMarks& m) { m.repeatEnd = true; })},
        {1152, marks([](MeasureMarks& m) { m.endings = 0b11; })},
    };
    EXPECT_EQ(marked(read(text)), expected);
}

TEST(MusicXmlStructure, AShortFirstMeasureIsThePickupAndTheMarksMoveWithTheMusic) {
    const std::string eighth =
        "<note><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration>"
        "<voice>1</voice><type>eighth</type></note>";
    // Measure 1 holds just one eighth in place of its four quarters.
    std::string text = score({{"", ""},
                              {barline("left", "<repeat direction=\"forward\"/>"), ""},
                              {"", barline("right", "<repeat direction=\"backward\"/>")}},
                             eighth);
    // Eighths need two divisions to the quarter.
    for (std::size_t at = text.find("<duration>1</duration><voice>1</voice><type>quarter");
         at != std::string::npos;
         at = text.find("<duration>1</duration><voice>1</voice><type>quarter", at)) {
        // Replaces the 22 characters of "<duration>1</duration>" in every quarter, so the quarters
        // become two divisions long while the eighth keeps its one.
        text.replace(at, 22, "<duration>2</duration>");
    }
    // Replaces the 12 characters of "<divisions>1" so that two divisions make a quarter.
    text.replace(text.find("<divisions>1"), 12, "<divisions>2");
    const ImportedMusic music = read(text);
    // A measure of four quarters is 384 units, so a quarter is 96 and the eighth pickup is 48.
    EXPECT_EQ(music.pickup, 48);
    // The measure after the pickup starts at 384, not at 48, so the pickup sits at the end of a
    // whole first measure, from 336 to 384, as melody() places it.
    const Marked expected = {{384, marks([](MeasureMarks& m) { m.repeatStart = true; })},
                             {768, marks([](MeasureMarks& m) { m.repeatEnd = true; })}};
    EXPECT_EQ(marked(music), expected);
}

// --- The song built of it, and written out again ---------------------------------------

class StructureImport : public ::testing::Test {
  protected:
    // Builds into the fixture's song and checks that the build worked, the score is whole and the
    // saved song opens again; the outcome is returned so tests can look at its warnings.
    ImportOutcome build(const ImportedMusic& music) {
        ImportOutcome outcome = buildImportedSong(music, song, ui);
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_TRUE(test::scoreIsWhole(song));
        EXPECT_TRUE(test::savedSongOpens(song));
        return outcome;
    }

    // One entry per measure of the song as read back, with the pickup measure first when there is
    // one.
    std::vector<MeasureMarks> songMarks() const {
        std::vector<MeasureMarks> out;
        for (const MeasureReading& m : readSong(song).measures) {
            out.push_back(m.marks);
        }
        return out;
    }

    Song song;
    RecordingUiHost ui;
};

// A melody of quarter notes from `from` (units) to the end of measure `measures`, after a
// pickup of `pickup` units, with the marks given by measure (0 is the pickup when there is one).
ImportedMusic melody(int pickup, int measures,
                     const std::vector<std::pair<int, MeasureMarks>>& byMeasure) {
    ImportedMusic music;
    music.tempo = 100;
    music.pickup = pickup;
    ImportedPart part{"Melody", 0, {}, {}};
    // Pickup notes fill the end of the first 384-unit slot: with a pickup of 144, start is 240 and
    // the pickup notes fall at 240, 288 and 336.
    const int start = pickup > 0 ? 384 - pickup : 0;
    // With a pickup, slot 0 holds it, so the notes run one measure further: a pickup of 144 with 3
    // measures goes from 240 up to 1535.
    for (int onset = start; onset < (measures + (pickup > 0 ? 1 : 0)) * 384; onset += 48) {
        ImportedNote n;
        n.onset = onset;
        n.duration = 48;
        // Pitches climb by semitone from 60 and wrap every 12 notes, so neighbouring notes differ.
        n.pitch = 60 + (onset / 48) % 12;
        part.notes.push_back(n);
    }
    music.parts.push_back(std::move(part));
    for (const auto& [measure, marks] : byMeasure) {
        // A mark for measure m goes at m × 384, except that measure 0, the pickup, takes its first
        // note's onset.
        music.measureMarks.push_back({measure * 384 + (measure == 0 ? start : 0), marks});
    }
    return music;
}

TEST_F(StructureImport, ThePickupAndTheMarksLandOnTheirMeasures) {
    const ImportedMusic music = melody(144, 3,
                                       {{1, marks([](MeasureMarks& m) { m.repeatStart = true; })},
                                        {2, marks([](MeasureMarks& m) {
                                             m.repeatEnd = true;
                                             m.endings = 1;
                                         })},
                                        {3, marks([](MeasureMarks& m) {
                                             m.endings = 2;
                                             m.bar = BarStyle::Double;
                                         })}});
    const ImportOutcome outcome = build(music);
    EXPECT_TRUE(outcome.warnings.empty());
    const SongReading r = readSong(song);
    ASSERT_EQ(r.measures.size(), 4u);
    EXPECT_TRUE(r.hasPickup);
    // The pickup keeps its 144 units and is numbered 0, so counting starts at the measure after
    // it.
    EXPECT_EQ(r.measures[0].units, 144);
    EXPECT_EQ(r.measures[0].number, 0);
    // The play order runs 0, 1, 2, goes back from measure 2's repeat to 1, then leaves out ending
    // 1 (measure 2) and plays measure 3 under ending 2.
    EXPECT_EQ(computePlayOrder(r), (std::vector<int>{0, 1, 2, 1, 3}));
    EXPECT_EQ(r.measures[2].marks.endings, 1);
    EXPECT_EQ(r.measures[3].marks.bar, BarStyle::Double);
}

TEST_F(StructureImport, APickupIsWrittenOnTheBeatsOfAWholeMeasureWithItsWords) {
    // An eighth and a quarter before the first measure: 5_ 6, with a word under the 5.
    ImportedMusic music;
    music.pickup = 144;
    ImportedPart part{"Melody", 0, {}, {}};
    // Fields go onset, duration, pitch first, as melody() sets them; the last field carries this
    // note's syllable.
    part.notes.push_back({240, 48, 67, 0, false, {Syllable{"我"}}});
    part.notes.push_back({288, 96, 69, 0, false, {}});
    part.notes.push_back({384, 384, 60, 0, false, {Syllable{"们"}}});
    music.parts.push_back(std::move(part));
    build(music);
    const SongReading r = readSong(song);
    ASSERT_EQ(r.measures.size(), 2u);
    EXPECT_EQ(r.measures[0].units, 144);
    const std::vector<NoteEvent> events = readLineEvents(song, r, kMainMelodyLine);
    ASSERT_EQ(events.size(), 3u);
    // The pickup's notes read back at onsets 0 and 48 rather than their imported 240 and 288, so
    // within the pickup measure they start from its beginning.
    EXPECT_EQ(std::make_tuple(events[0].code, events[0].timeCode, events[0].onset),
              std::make_tuple(6, 1, 0));
    EXPECT_EQ(std::make_tuple(events[1].code, events[1].timeCode, events[1].onset),
              std::make_tuple(7, 0, 48));
    // The first line whose role is Lyrics holds the words.
    int lyricsLine = -1;
    for (int line = 0; line < kLines; ++line) {
        if (lineRole(song.Tracks[static_cast<std::size_t>(line)].shuxing) == LineRole::Lyrics) {
            lyricsLine = line;
            break;
        }
    }
    ASSERT_GE(lyricsLine, 0);
    const std::u32string& words = song.Tracks[static_cast<std::size_t>(lyricsLine)].geci;
    // Each event's column indexes into that line's lyric text, so each syllable must sit at the
    // column of its note.
    EXPECT_EQ(words[static_cast<std::size_t>(events[0].column)], U'我');
    EXPECT_EQ(words[static_cast<std::size_t>(events[2].column)], U'们');
}

TEST_F(StructureImport, APickupTheSongCannotHoldIsPaddedWithAWarning) {
    // Two triplet quarters: what is left of the beat is no plain value.
    ImportedMusic music = melody(0, 2, {});
    // 64 units are two triplet quarters, which leaves no plain note value to fill the pickup.
    music.pickup = 64;
    const ImportOutcome outcome = build(music);
    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_EQ(outcome.warnings[0],
              "弱起小节的长度不能写成简谱的弱起小节，已在前面用休止符补成完整的小节。");
    // After the padding with rests, the first measure is a full measure and no longer a pickup.
    EXPECT_FALSE(readSong(song).hasPickup);
}

TEST_F(StructureImport, AMarkedMeasureOfRestsAtTheEndIsKept) {
    // The notes fill only measure 0, while the mark sits on measure 2, so measures 1 and 2 hold
    // only rests.
    const ImportedMusic music =
        melody(0, 1, {{2, marks([](MeasureMarks& m) { m.jump = JumpKind::DaCapo; })}});
    build(music);
    const std::vector<MeasureMarks> got = songMarks();
    // The song still reaches the marked measure and keeps its jump.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].jump, JumpKind::DaCapo);
}

// The exported document, parsed.
struct Exported {
    pugi::xml_document doc;
    std::string text;
    // Walks index siblings from the first measure. With too few measures it returns pugixml's
    // empty node, so later child and attribute calls give empty values and the checks fail instead
    // of crashing.
    pugi::xml_node measure(std::size_t index) const {
        pugi::xml_node m = doc.child("score-partwise").child("part").child("measure");
        for (std::size_t i = 0; i < index && m; ++i) {
            m = m.next_sibling("measure");
        }
        return m;
    }
};

TEST_F(StructureImport, ExportWritesEveryMarkAndReadsBackTheSame) {
    // Wraps marks() for use inside this test's list.
    const auto mark = [](auto&& set) { return marks(set); };
    const ImportedMusic music =
        melody(96, 7,
               {{1, mark([](MeasureMarks& m) { m.repeatStart = m.segno = true; })},
                {2, mark([](MeasureMarks& m) {
                     m.endings = 0b101;
                     m.repeatEnd = true;
                     m.jump = JumpKind::ToCoda;
                 })},
                {3, mark([](MeasureMarks& m) {
                     m.endings = 0b10;
                     m.repeatEnd = true;
                     m.repeatPasses = 3;
                 })},
                {4, mark([](MeasureMarks& m) {
                     m.jump = JumpKind::DalSegnoAlCoda;
                     m.bar = BarStyle::Double;
                 })},
                {5, mark([](MeasureMarks& m) {
                     m.coda = true;
                     m.bar = BarStyle::Final;
                 })},
                {6, mark([](MeasureMarks& m) { m.endings = 1; })},
                {7, mark([](MeasureMarks& m) {
                     m.endings = 1;
                     m.jump = JumpKind::Fine;
                 })}});
    build(music);
    const std::vector<MeasureMarks> before = songMarks();

    Exported x;
    x.text = musicXmlDocument(song);
    ASSERT_TRUE(x.doc.load_string(x.text.c_str()));
    // The pickup: measure 0, not counted, one quarter long.
    EXPECT_STREQ(x.measure(0).attribute("number").value(), "0");
    EXPECT_STREQ(x.measure(0).attribute("implicit").value(), "yes");
    int pickup = 0;
    for (const pugi::xml_node n : x.measure(0).children("note")) {
        pickup += n.child("duration").text().as_int();
    }
    // The note durations in measure 0 add up to 96, the pickup length given to melody().
    EXPECT_EQ(pickup, 96);
    EXPECT_STREQ(x.measure(1).attribute("number").value(), "1");
    EXPECT_FALSE(x.measure(1).attribute("implicit"));
    // Endings: a bracket closes onto its repeat, the last one is left open; times only past two.
    const auto right = [&](std::size_t m) {
        return x.measure(m).find_child_by_attribute("barline", "location", "right");
    };
    // Measure 2 closes its "1, 3" bracket with a stop where it repeats, and writes no times
    // because its passes were left at the default.
    EXPECT_STREQ(right(2).child("ending").attribute("type").value(), "stop");
    EXPECT_STREQ(right(2).child("ending").attribute("number").value(), "1, 3");
    EXPECT_FALSE(right(2).child("repeat").attribute("times"));
    // Only a count of passes past two is written, so measure 3's three passes appear as times="3".
    EXPECT_STREQ(right(3).child("repeat").attribute("times").value(), "3");
    // Measures 6 and 7 both lie under ending 1, so the bracket only closes at measure 7, where it
    // is left open as discontinue.
    EXPECT_FALSE(right(6).child("ending"));  // the bracket goes on over measure 7
    EXPECT_STREQ(right(7).child("ending").attribute("type").value(), "discontinue");
    // The Final bar of measure 5 is written as light-heavy and the Double bar of measure 4 as
    // light-light.
    EXPECT_STREQ(right(5).child_value("bar-style"), "light-heavy");
    EXPECT_STREQ(right(4).child_value("bar-style"), "light-light");
    // Jumps as words with the sound that plays them.
    const auto sound = [&](std::size_t m) {
        return x.measure(m).child("direction").child("sound");
    };
    // The jump is written both as words and as a sound, with the sound's dalsegno naming the
    // segno.
    EXPECT_STREQ(sound(4).attribute("dalsegno").value(), "segno");
    EXPECT_STREQ(x.measure(4).child("direction").child("direction-type").child_value("words"),
                 "D.S. al Coda");

    // Read back: the same song structure.
    const ImportedMusic again = read(x.text);
    EXPECT_EQ(again.pickup, 96);
    // The first song is kept aside because build() fills the fixture's song again, and the two
    // play orders are compared afterwards.
    Song first = std::move(song);
    build(again);
    // Marks and play order after the round trip must match the first build measure for measure.
    EXPECT_EQ(songMarks(), before);
    EXPECT_EQ(computePlayOrder(readSong(song)), computePlayOrder(readSong(first)));
}

}  // namespace
}  // namespace lumora

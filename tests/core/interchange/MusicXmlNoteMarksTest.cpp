#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EditFixture.h"
#include "files/MusicXmlExport.h"
#include "interchange/ImportedMusic.h"
#include "interchange/MusicXmlReader.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "score/SongReading.h"

namespace lumora {
namespace {

// --- Small scores: 4/4, a quarter note is one division ------------------------------------

const std::string kAttributes =
    "<attributes><divisions>1</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
    "<beat-type>4</beat-type></time></attributes>";

std::string note(std::string_view step, int octave, int duration = 1,
                 std::string_view notations = "", std::string_view beforeVoice = "") {
    std::string n = "<note><pitch><step>" + std::string(step) + "</step><octave>" +
                    std::to_string(octave) + "</octave></pitch><duration>" +
                    std::to_string(duration) + "</duration>" + std::string(beforeVoice) +
                    "<voice>1</voice>";
    if (!notations.empty()) {
        n += "<notations>" + std::string(notations) + "</notations>";
    }
    return n + "</note>";
}

std::string rest(int duration) {
    return "<note><rest/><duration>" + std::to_string(duration) +
           "</duration><voice>1</voice></note>";
}

std::string grace(std::string_view step, bool slash, std::string_view more = "") {
    return std::string("<note>") + (slash ? "<grace slash=\"yes\"/>" : "<grace/>") +
           std::string(more) + "<pitch><step>" + std::string(step) +
           "</step><octave>5</octave></pitch><voice>1</voice><type>eighth</type></note>";
}

std::string direction(std::string_view inside, std::string_view after = "") {
    return "<direction><direction-type>" + std::string(inside) + "</direction-type>" +
           std::string(after) + "</direction>";
}

std::string dynamic(std::string_view name) {
    return direction("<dynamics><" + std::string(name) + "/></dynamics>");
}

std::string wedge(std::string_view type) {
    return direction("<wedge type=\"" + std::string(type) + "\"/>");
}

std::string slur(std::string_view type, int number = 1) {
    return "<slur type=\"" + std::string(type) + "\" number=\"" + std::to_string(number) + "\"/>";
}

std::string score(const std::vector<std::string>& measures) {
    std::string text =
        "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"/></part-list>"
        "<part id=\"P1\">";
    for (std::size_t m = 0; m < measures.size(); ++m) {
        text += "<measure number=\"" + std::to_string(m + 1) + "\">" + (m == 0 ? kAttributes : "") +
                measures[m] + "</measure>";
    }
    return text + "</part></score-partwise>";
}

ImportedMusic read(const std::string& text) {
    const ReadResult r =
        readMusicXml({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    EXPECT_TRUE(r.music) << r.error;
    return r.music ? *r.music : ImportedMusic{};
}

NoteMarks with(std::initializer_list<NoteMark> marks, Dynamic d = Dynamic::None,
               Hairpin h = Hairpin::None) {
    NoteMarks m;
    for (const NoteMark mark : marks) {
        m.set(mark, true);
    }
    m.dynamic = d;
    m.hairpin = h;
    return m;
}

// (onset, pitch, marks, slurred on) of the notes of the first part.
using Marked = std::tuple<int, int, NoteMarks, bool>;
std::vector<Marked> marked(const ImportedMusic& music) {
    std::vector<Marked> out;
    for (const ImportedNote& n : music.parts.at(0).notes) {
        if (n.pitch >= 0) {
            out.emplace_back(n.onset, n.pitch, n.marks, n.slurNext);
        }
    }
    return out;
}

// --- Reading ----------------------------------------------------------------------------

TEST(MusicXmlNoteMarks, EachMarkOnItsNoteAndTheNearestForTheRest) {
    struct Case {
        std::string notations;
        NoteMarks expected;
        std::string_view change;  // named in the warning, or empty
    };
    const std::vector<Case> cases = {
        {"<fermata type=\"upright\"/>", with({NoteMark::Fermata}), ""},
        {"<fermata type=\"inverted\"/>", with({NoteMark::Fermata}), ""},
        {"<articulations><breath-mark/></articulations>", with({NoteMark::Breath}), ""},
        {"<articulations><staccato/><accent/><tenuto/></articulations>",
         with({NoteMark::Staccato, NoteMark::Accent, NoteMark::Tenuto}), ""},
        {"<ornaments><trill-mark/></ornaments>", with({NoteMark::Trill}), ""},
        {"<dynamics><mp/></dynamics>", with({}, Dynamic::mp), ""},
        {"<dynamics><sf/></dynamics>", with({}, Dynamic::sf), ""},
        {"<dynamics><fff/></dynamics>", with({}, Dynamic::ff), "fff→ff"},
        {"<dynamics><pppp/></dynamics>", with({}, Dynamic::pp), "pppp→pp"},
        {"<dynamics><fp/></dynamics>", with({}, Dynamic::f), "fp→f"},
        {"<dynamics><sfz/></dynamics>", with({}, Dynamic::sf), "sfz→sf"},
        {"<articulations><staccatissimo/></articulations>", with({NoteMark::Staccato}),
         "staccatissimo→staccato"},
        {"<articulations><strong-accent/></articulations>", with({NoteMark::Accent}),
         "strong-accent→accent"},
        // Marks our notes have nothing for are left out without a word.
        {"<ornaments><turn/></ornaments><dynamics><other-dynamics>sfffz</other-dynamics>"
         "</dynamics><articulations><stress/></articulations>",
         with({}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notations);
        const ImportedMusic m = read(score({note("C", 4, 4, c.notations)}));
        ASSERT_EQ(marked(m).size(), 1u);
        EXPECT_EQ(std::get<2>(marked(m)[0]), c.expected);
        if (c.change.empty()) {
            EXPECT_TRUE(m.warnings.empty()) << m.warnings[0];
        } else {
            ASSERT_EQ(m.warnings.size(), 1u);
            EXPECT_NE(m.warnings[0].find(c.change), std::string::npos) << m.warnings[0];
        }
    }

    // Every change is named once in one line, in the order met.
    const ImportedMusic many = read(score({note("C", 4, 1, "<dynamics><fp/></dynamics>") +
                                           note("D", 4, 1, "<dynamics><sfz/></dynamics>") +
                                           note("E", 4, 1, "<dynamics><fp/></dynamics>") +
                                           note("F", 4, 1, "<dynamics><ff/></dynamics>")}));
    ASSERT_EQ(many.warnings.size(), 1u);
    EXPECT_EQ(many.warnings[0], "这些记号简谱里没有，改为最接近的记号：fp→f、sfz→sf。");
}

TEST(MusicXmlNoteMarks, DirectionsGoToTheNoteAtOrAfterTheirTime) {
    const ImportedMusic m = read(score({
        // p before the first note, a crescendo from the second; at the end of the measure
        // its stop, and an f put back by its offset onto the rest: both go to the next note.
        dynamic("p") + note("C", 4) + wedge("crescendo") + note("D", 4) + note("E", 4) + rest(1) +
            wedge("stop") + direction("<dynamics><f/></dynamics>", "<offset>-1</offset>"),
        // "dim." words with their dashes, and a start that outranks a stop.
        note("G", 4) + direction("<words>dim.</words>") + note("A", 4) +
            direction("<dashes type=\"stop\"/>") + wedge("stop") + wedge("diminuendo") +
            note("B", 4) + wedge("stop") + note("C", 5),
        note("D", 5, 4) + direction("<words>Cresc.</words>") + dynamic("ff"),
    }));
    const std::vector<Marked> expected = {
        {0, 60, with({}, Dynamic::p), false},
        {96, 62, with({}, Dynamic::None, Hairpin::Crescendo), false},
        {192, 64, with({}, Dynamic::None), false},
        {384, 67, with({}, Dynamic::f, Hairpin::End), false},
        {480, 69, with({}, Dynamic::None, Hairpin::Diminuendo), false},
        {576, 71, with({}, Dynamic::None, Hairpin::Diminuendo), false},
        {672, 72, with({}, Dynamic::None, Hairpin::End), false},
        {768, 74, with({}), false},
    };
    // The words and the ff after the last note have no note left to go to.
    EXPECT_EQ(marked(m), expected);
}

TEST(MusicXmlNoteMarks, SlursRunFromNoteToNoteOverBarsAndTies) {
    const ImportedMusic m = read(score({
        // A slur over C E, the next one from G over the bar line and a tie to B.
        note("C", 4, 1, slur("start")) + note("E", 4, 1, slur("stop")) +
            note("G", 4, 1, slur("start", 2)) +
            note("A", 4, 1, "<tied type=\"start\"/>", "<tie type=\"start\"/>"),
        note("A", 4, 1, "<tied type=\"stop\"/>", "<tie type=\"stop\"/>") +
            note("B", 4, 1, slur("stop", 2)) +
            // A slur stopped and started on one note goes on; one of a single note is none.
            note("C", 5, 1, slur("start")) + note("D", 5, 1, slur("stop") + slur("start")) +
            note("E", 5, 1, slur("stop")),
        note("F", 5, 1, slur("start") + slur("stop")) + note("G", 5) +
            // A stop with no start before it ends nothing.
            note("A", 5, 1, slur("stop", 3)) + note("B", 5),
        note("C", 6, 4),
    }));
    std::vector<bool> slurred;
    for (const Marked& n : marked(m)) {
        slurred.push_back(std::get<3>(n));
    }
    EXPECT_EQ(slurred, (std::vector<bool>{true, false, true, true, false, true, true, false, false,
                                          false, false, false, false}));
    EXPECT_EQ(std::get<0>(marked(m)[3]), 288);  // the tied A is one note
}

// (onset of the main note, grace pitches, slash) of the first part's notes with grace notes.
using Graced = std::tuple<int, std::vector<int>, bool>;
std::vector<Graced> graced(const ImportedMusic& music) {
    std::vector<Graced> out;
    for (const ImportedNote& n : music.parts.at(0).notes) {
        if (!n.graces.empty()) {
            std::vector<int> pitches;
            for (const ImportedGrace& g : n.graces) {
                pitches.push_back(g.pitch);
            }
            out.emplace_back(n.onset, pitches, n.graceSlash);
        }
    }
    return out;
}

TEST(MusicXmlNoteMarks, GraceNotesGoToTheNextNoteAndShiftNothing) {
    const auto measures = [](bool graces) {
        const auto g = [&](std::string_view step, bool slash, std::string_view more = "") {
            return graces ? grace(step, slash, more) : std::string();
        };
        return std::vector<std::string>{
            // Before the first note of a measure, a chord of graces, after the last note.
            g("D", true) + note("C", 4, 1, slur("start")) + g("E", false) +
                g("G", false, "<chord/>") + note("D", 4, 2) + note("E", 4, 1, slur("stop")) +
                g("F", true),
            // Inside a tie and before a chord.
            note("F", 4, 2, "<tied type=\"start\"/>", "<tie type=\"start\"/>") + g("A", true) +
                note("F", 4, 1, "<tied type=\"stop\"/>", "<tie type=\"stop\"/>") + g("B", false) +
                note("G", 4) + note("C", 4, 1, "", "<chord/>"),
        };
    };
    const ImportedMusic plain = read(score(measures(false)));
    const ImportedMusic withGraces = read(score(measures(true)));
    ASSERT_EQ(marked(plain).size(), 5u);
    EXPECT_EQ(marked(withGraces), marked(plain));
    EXPECT_TRUE(plain.warnings.empty());
    // The chord's top grace note; the one after the last note of a measure leads into the
    // next measure's first; the one before the tied-on end of a note has no note to lead into.
    EXPECT_EQ(graced(withGraces),
              (std::vector<Graced>{
                  {0, {74}, true}, {96, {79}, false}, {384, {77}, true}, {672, {83}, false}}));
    EXPECT_EQ(withGraces.warnings,
              std::vector<std::string>{
                  "1个倚音没有导入：它们后面没有新奏出的音符（是休止符、延音线连着的音或曲末）。"});
}

TEST(MusicXmlNoteMarks, GraceNotesKeptAndLeftOut) {
    struct Case {
        std::string measure;
        std::vector<Graced> expected;
        std::vector<std::string> warnings;
    };
    const std::string kBeyondFour = "1个倚音没有导入：一个音前最多写4个倚音，只保留了最后4个。";
    const std::string kAlone =
        "个倚音没有导入：它们后面没有新奏出的音符（是休止符、延音线连着的音或曲末）。";
    const std::vector<Case> cases = {
        // A run: slashed when any of them is.
        {grace("C", false) + grace("D", true) + note("E", 4, 4), {{0, {72, 74}, true}}, {}},
        // Five before one note: the last four lead into it.
        {grace("C", false) + grace("D", false) + grace("E", false) + grace("F", false) +
             grace("G", false) + note("A", 4, 4),
         {{0, {74, 76, 77, 79}, false}},
         {kBeyondFour}},
        // Before a rest and at the end of the part.
        {note("C", 4, 1) + grace("D", true) + rest(2) + note("E", 4) + grace("F", true) +
             grace("G", true),
         {},
         {"3" + kAlone}},
        // An accidental and an octave of their own.
        {"<note><grace/><pitch><step>F</step><alter>1</alter><octave>3</octave></pitch>"
         "<voice>1</voice><type>16th</type></note>" +
             note("G", 3, 4),
         {{0, {54}, false}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measure);
        const ImportedMusic m = read(score({c.measure}));
        EXPECT_EQ(graced(m), c.expected);
        EXPECT_EQ(m.warnings, c.warnings);
    }
    // Grace notes of a second voice go with its notes.
    const ImportedMusic voices =
        read(score({note("C", 5, 4) + "<backup><duration>4</duration></backup>" +
                    "<note><grace/><pitch><step>B</step><octave>3</octave>"
                    "</pitch><voice>2</voice></note>" +
                    "<note><pitch><step>C</step><octave>4</octave></pitch>"
                    "<duration>4</duration><voice>2</voice></note>"}));
    EXPECT_TRUE(graced(voices).empty());
    EXPECT_EQ(voices.warnings.size(), 1u);
}

// --- Built into a song, and written out again ---------------------------------------------

class MarksImport : public ::testing::Test {
  protected:
    ImportOutcome build(const ImportedMusic& music) {
        ImportOutcome outcome = buildImportedSong(music, song, ui);
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_TRUE(test::scoreIsWhole(song));
        EXPECT_TRUE(test::savedSongOpens(song));
        return outcome;
    }

    std::vector<NoteEvent> events() const {
        std::vector<NoteEvent> notes;
        for (const NoteEvent& e : readLineEvents(song, readSong(song), kMainMelodyLine)) {
            if (e.code >= 2) {
                notes.push_back(e);
            }
        }
        return notes;
    }

    ImportedMusic exportedAndRead() const { return read(musicXmlDocument(song)); }

    Song song;
    RecordingUiHost ui;
};

ImportedNote marked(int onset, int duration, int pitch, NoteMarks marks = {},
                    bool slurNext = false) {
    ImportedNote n;
    n.onset = onset;
    n.duration = duration;
    n.pitch = pitch;
    n.marks = marks;
    n.slurNext = slurNext;
    return n;
}

TEST_F(MarksImport, MarksLandOnTheirNotesAndSlursBecomeArcs) {
    ImportedMusic music;
    music.tempo = 100;
    music.parts.push_back(
        {"Melody",
         0,
         {
             marked(0, 96, 60, with({NoteMark::Staccato}, Dynamic::p), true),
             marked(96, 192, 62, with({}, Dynamic::None, Hairpin::Crescendo), true),
             // A half note over the bar line: the fermata on its start, the
             // breath after its end.
             marked(288, 192, 64, with({NoteMark::Fermata, NoteMark::Breath})),
             // Slurs the song cannot hold: to the same pitch, over a rest.
             marked(480, 96, 65, with({}, Dynamic::f, Hairpin::End), true),
             marked(576, 96, 65, {}, true),
             marked(768, 96, 67, with({NoteMark::Trill})),
         },
         {}});
    const ImportOutcome outcome = build(music);
    EXPECT_EQ(outcome.warnings,
              std::vector<std::string>{
                  "2处圆滑线没有写入：它连着的两个音音高相同（会读成延音线），或中间隔着休止符。"});
    const std::vector<NoteEvent> notes = events();
    ASSERT_EQ(notes.size(), 7u);  // the half note is two tied quarters
    EXPECT_EQ(notes[0].marks, with({NoteMark::Staccato}, Dynamic::p));
    EXPECT_EQ(notes[1].marks, with({}, Dynamic::None, Hairpin::Crescendo));
    EXPECT_EQ(notes[2].marks, with({NoteMark::Fermata}));
    EXPECT_TRUE(notes[2].tie);
    EXPECT_EQ(notes[3].marks, with({NoteMark::Breath}));
    EXPECT_EQ(notes[4].marks, with({}, Dynamic::f, Hairpin::End));
    EXPECT_EQ(notes[6].marks, with({NoteMark::Trill}));
    // One slur over the first three notes; none from the F on.
    EXPECT_EQ(notes[0].slurStart, notes[0].column);
    EXPECT_EQ(notes[0].slurEnd, notes[2].column);
    EXPECT_TRUE(notes[1].slur);
    EXPECT_FALSE(notes[2].slur);
    for (std::size_t i = 3; i < notes.size(); ++i) {
        EXPECT_FALSE(notes[i].tieNext) << i;
    }
}

TEST_F(MarksImport, MarksOfAPickupStayOnTheirNotes) {
    // A pickup of one quarter, padded in front as the readers give it.
    ImportedMusic music;
    music.tempo = 100;
    music.pickup = 96;
    music.parts.push_back({"Melody",
                           0,
                           {
                               marked(288, 96, 67, with({NoteMark::Accent}), true),
                               marked(384, 192, 72, with({NoteMark::Fermata}, Dynamic::f)),
                               marked(576, 192, 71, with({}, Dynamic::p)),
                           },
                           {}});
    build(music);
    ASSERT_TRUE(readSong(song).hasPickup);
    const std::vector<NoteEvent> notes = events();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].marks, with({NoteMark::Accent}));
    EXPECT_TRUE(notes[0].slur);
    EXPECT_EQ(notes[1].marks, with({NoteMark::Fermata}, Dynamic::f));
    EXPECT_EQ(notes[2].marks, with({}, Dynamic::p));
}

// A score with every mark, read, built, written and read again, keeps every one.
TEST_F(MarksImport, EveryMarkComesBackFromOurExport) {
    const std::string source = score({
        dynamic("p") +
            note("C", 4, 1, slur("start") + "<articulations><staccato/></articulations>") +
            note("D", 4, 1, "<articulations><accent/></articulations>") +
            note("E", 4, 1, "<articulations><tenuto/></articulations>") +
            note("F", 4, 1, slur("stop") + "<fermata/>"),
        wedge("crescendo") + note("G", 4) +
            note("A", 4, 1, "<ornaments><trill-mark/></ornaments>") + wedge("stop") + dynamic("f") +
            note("B", 4, 1, "<articulations><breath-mark/></articulations>") +
            note("C", 5, 1, slur("start")),
        note("D", 5, 4, "<tied type=\"start\"/>", "<tie type=\"start\"/>"),
        note("D", 5, 1, "<tied type=\"stop\"/>", "<tie type=\"stop\"/>") + dynamic("mf") +
            note("E", 5, 1, slur("stop")) + dynamic("mp") + note("C", 5) + dynamic("ff") +
            note("B", 4),
        dynamic("sf") + note("A", 4) + dynamic("pp") + wedge("diminuendo") + note("G", 4) +
            note("F", 4) + note("E", 4),
    });
    // The last measure's diminuendo has no end: ours stops it after the last note.
    const ImportedMusic first = read(source);
    build(first);
    const std::string ours = musicXmlDocument(song);
    const ImportedMusic again = read(ours);
    EXPECT_EQ(marked(again), marked(first));
    EXPECT_TRUE(again.warnings.empty());
    EXPECT_NE(ours.rfind("<wedge type=\"stop\""), std::string::npos);
    EXPECT_GT(ours.rfind("<wedge type=\"stop\""), ours.rfind("<wedge type=\"diminuendo\""));
    // The second slur goes over the bar line and a tie: the song holds it as two runs of
    // slurring arcs, joined by the tie, and writes it as one slur again.
    const std::vector<NoteEvent> notes = events();
    EXPECT_EQ(std::ranges::count_if(notes, [](const NoteEvent& e) { return e.slur; }), 5);
    std::size_t starts = 0;
    for (std::size_t at = ours.find("<slur type=\"start\""); at != std::string::npos;
         at = ours.find("<slur type=\"start\"", at + 1)) {
        ++starts;
    }
    EXPECT_EQ(starts, 2u);
    build(again);
    EXPECT_EQ(musicXmlDocument(song), ours);
}

// Grace notes are spelled in the song's key as its notes are, written out before their note and
// read back the same; the notes after them keep their times.
TEST_F(MarksImport, GraceNotesAreSpelledInTheKeyAndComeBackFromOurExport) {
    std::string source = score({
        grace("C", true, "") + note("D", 4, 2) + grace("E", false) + grace("F", false) +
            note("G", 4, 2),
        "<note><grace slash=\"yes\"/><pitch><step>A</step><alter>1</alter><octave>3</octave>"
        "</pitch><voice>1</voice><type>eighth</type></note>" +
            note("B", 3, 4),
    });
    // D major: C5 is the seventh degree sharpened by the key, F5 a flat third an octave up.
    source.replace(source.find("<fifths>0</fifths>"), 18, "<fifths>2</fifths>");
    const ImportedMusic first = read(source);
    build(first);
    std::vector<std::pair<GraceNotes, int>> graces;  // with the column of their note
    for (const NoteEvent& e : events()) {
        if (!e.graces.empty()) {
            graces.emplace_back(GraceNotes{e.graces, e.graceSlash}, e.column);
        }
    }
    ASSERT_EQ(graces.size(), 3u);
    EXPECT_EQ(graces[0].first, (GraceNotes{{{7, 0, -1}}, true}));
    EXPECT_EQ(graces[1].first, (GraceNotes{{{2, 1, 0}, {3, 1, -1}}, false}));
    EXPECT_EQ(graces[2].first, (GraceNotes{{{5, -1, 1}}, true}));

    const std::string ours = musicXmlDocument(song);
    EXPECT_NE(ours.find("<grace slash=\"yes\""), std::string::npos);
    const ImportedMusic again = read(ours);
    EXPECT_EQ(graced(again), graced(first));
    EXPECT_EQ(marked(again), marked(first));
    EXPECT_TRUE(again.warnings.empty());
    build(again);
    EXPECT_EQ(musicXmlDocument(song), ours);
}

}  // namespace
}  // namespace lumora

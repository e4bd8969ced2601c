/*
 * Checks the MusicXML export by parsing its text back with a small strict XML reader and comparing
 * what it finds with expected values. XmlReader builds a Node tree, and readPart flattens one part
 * into ReadNotes with onsets in divisions from the part's start. written renders a note as a short
 * string so whole measures compare at a glance. The fixture's part re-exports and re-parses into
 * document on every call, so ReadNote pointers and direct reads of document hold only until the
 * next call. Sounding notes are compared with the MIDI export's note-ons, and one test reads the
 * export back through readMusicXml.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <stdlib.h>

#include "PlayFixture.h"
#include "files/MidiExport.h"
#include "files/MusicXmlExport.h"
#include "files/MusicXmlWriter.h"
#include "interchange/MusicXmlReader.h"
#include "model/LineKinds.h"
#include "model/Utf8.h"

namespace lumora {
namespace {

// --- A reader for the documents the exporter writes ---------------------------------------

struct Node {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
    std::vector<Node> children;

    // First child with that name, or nullptr when there is none; all below returns every match in
    // document order.
    const Node* child(std::string_view n) const {
        for (const Node& c : children) {
            if (c.name == n) {
                return &c;
            }
        }
        return nullptr;
    }
    std::vector<const Node*> all(std::string_view n) const {
        std::vector<const Node*> found;
        for (const Node& c : children) {
            if (c.name == n) {
                found.push_back(&c);
            }
        }
        return found;
    }
    // A missing child reads as empty text.
    std::string childText(std::string_view n) const {
        const Node* c = child(n);
        return c != nullptr ? c->text : std::string();
    }
    // A missing child reads as 0; text that does not start with a number makes std::stoi throw.
    int number(std::string_view n) const {
        const Node* c = child(n);
        return c != nullptr ? std::stoi(c->text) : 0;
    }
};

// Parses elements, attributes, text and the five predefined entities; anything
// else, or a closing tag that does not match, makes the document malformed.
class XmlReader {
  public:
    // Holds a view, not a copy, so the text must outlive the reader, as it does in parsed.
    explicit XmlReader(std::string_view text) : s_(text) {}

    // Succeeds only with a single root element after any prolog and nothing but white space after
    // it.
    std::optional<Node> document() {
        skipProlog();
        Node root;
        if (!element(root)) {
            return std::nullopt;
        }
        skipSpace();
        if (pos_ != s_.size()) {
            return std::nullopt;
        }
        return root;
    }

  private:
    void skipSpace() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) {
            ++pos_;
        }
    }
    // Skips declarations and other constructs opening with "<?" or "<!", each up to the first '>'
    // after it, with any white space between them.
    void skipProlog() {
        for (;;) {
            skipSpace();
            if (s_.substr(pos_, 2) == "<?" || s_.substr(pos_, 2) == "<!") {
                pos_ = s_.find('>', pos_) + 1;
            } else {
                return;
            }
        }
    }
    // Takes letters, digits, '-' and '_' only and may return empty, which every caller treats as
    // malformed.
    std::string name() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                    s_[pos_] == '-' || s_[pos_] == '_')) {
            ++pos_;
        }
        return std::string(s_.substr(start, pos_ - start));
    }
    // Appends raw to out with the five named entities replaced. A bare '<', an '&' with no ';', or
    // any other entity, numeric ones included, fails. For "a&amp;b" i jumps to the ';' and out
    // gets "a&b".
    bool decoded(std::string_view raw, std::string& out) {
        static const std::map<std::string_view, char> kEntities = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '<') {
                return false;
            }
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const std::size_t semicolon = raw.find(';', i);
            if (semicolon == std::string_view::npos) {
                return false;
            }
            const auto e = kEntities.find(raw.substr(i + 1, semicolon - i - 1));
            if (e == kEntities.end()) {
                return false;
            }
            out += e->second;
            i = semicolon;
        }
        return true;
    }
    // Reads one element from its '<': first the attributes, then text and child elements up to a
    // matching close tag. It returns false on the first thing it cannot take.
    bool element(Node& node) {
        if (pos_ >= s_.size() || s_[pos_] != '<') {
            return false;
        }
        ++pos_;
        node.name = name();
        if (node.name.empty()) {
            return false;
        }
        for (;;) {
            skipSpace();
            if (s_.substr(pos_, 2) == "/>") {
                pos_ += 2;
                return true;
            }
            if (s_.substr(pos_, 1) == ">") {
                ++pos_;
                break;
            }
            // Attributes must read key="value", with no space around '=' and double quotes only.
            const std::string key = name();
            if (key.empty() || s_.substr(pos_, 2) != "=\"") {
                return false;
            }
            const std::size_t end = s_.find('"', pos_ + 2);
            if (end == std::string_view::npos ||
                !decoded(s_.substr(pos_ + 2, end - pos_ - 2), node.attributes[key])) {
                return false;
            }
            pos_ = end + 1;
        }
        // Text up to the next '<' is appended to node.text; then either the close tag ends the
        // element or a child element is parsed recursively.
        for (;;) {
            const std::size_t lt = s_.find('<', pos_);
            if (lt == std::string_view::npos || !decoded(s_.substr(pos_, lt - pos_), node.text)) {
                return false;
            }
            pos_ = lt;
            if (s_.substr(pos_, 2) == "</") {
                pos_ += 2;
                // The close tag must repeat the element's name exactly, with no space before '>'.
                if (name() != node.name || s_.substr(pos_, 1) != ">") {
                    return false;
                }
                ++pos_;
                if (!node.children.empty()) {
                    node.text.clear();  // indentation between children
                }
                return true;
            }
            node.children.emplace_back();
            if (!element(node.children.back())) {
                return false;
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// A malformed document fails the current test with the whole text printed, and yields an empty
// Node.
Node parsed(const std::string& text) {
    std::optional<Node> root = XmlReader(text).document();
    EXPECT_TRUE(root.has_value()) << "not well-formed:\n" << text;
    return root.value_or(Node{});
}

// One <note> with where it starts, counted from the start of the part.
struct ReadNote {
    // measure counts from 0 within the part; onset and duration are in the document's divisions,
    // 96 to a quarter in these songs.
    int measure = 0;
    int onset = 0;
    int duration = 0;
    bool rest = false;
    int key = 0;
    // Points into the fixture's document and is valid only until the document is parsed again.
    const Node* node = nullptr;

    // True when node has a child of that name whose type attribute, if type is given, equals it. A
    // matching child without a type attribute makes at throw.
    bool has(std::string_view name, std::string_view type = {}) const {
        for (const Node* n : node->all(name)) {
            if (type.empty() || n->attributes.at("type") == type) {
                return true;
            }
        }
        return false;
    }
    bool tieStart() const { return has("tie", "start"); }
    bool tieStop() const { return has("tie", "stop"); }
};

// C4 gives 12 * 5 + 0 = 60 and F#4 gives 60 + 5 + 1 = 66. A step letter outside C to B makes at
// throw.
int midiKey(const Node& pitch) {
    static const std::map<std::string, int> kNatural = {{"C", 0}, {"D", 2}, {"E", 4}, {"F", 5},
                                                        {"G", 7}, {"A", 9}, {"B", 11}};
    return 12 * (pitch.number("octave") + 1) + kNatural.at(pitch.childText("step")) +
           pitch.number("alter");
}

struct ReadPart {
    std::vector<ReadNote> notes;
    std::vector<int> measureTimes;
    // (position from the part's start, root step, root alter, kind)
    std::vector<std::tuple<int, std::string, int, std::string>> harmonies;
};

// Walks measures in order. pos sums the durations of the measure's notes, so each onset is start +
// pos, and a harmony lands at start + pos plus its offset. Every other element moves nothing.
ReadPart readPart(const Node& part) {
    ReadPart out;
    int start = 0;
    for (const Node* measure : part.all("measure")) {
        int pos = 0;
        for (const Node& n : measure->children) {
            if (n.name == "note") {
                ReadNote note;
                note.measure = static_cast<int>(out.measureTimes.size());
                note.onset = start + pos;
                note.duration = n.number("duration");
                note.rest = n.child("rest") != nullptr;
                note.key = note.rest ? 0 : midiKey(*n.child("pitch"));
                note.node = &n;
                out.notes.push_back(note);
                pos += note.duration;
            } else if (n.name == "harmony") {
                const Node& root = *n.child("root");
                out.harmonies.emplace_back(start + pos + n.number("offset"),
                                           root.childText("root-step"), root.number("root-alter"),
                                           n.childText("kind"));
            }
        }
        // Each measure's total becomes its time and moves the next measure's start.
        out.measureTimes.push_back(pos);
        start += pos;
    }
    return out;
}

// (onset, key) of every note struck: tied-on notes and rests strike nothing.
std::vector<std::pair<int, int>> struck(const ReadPart& part) {
    std::vector<std::pair<int, int>> out;
    for (const ReadNote& n : part.notes) {
        if (!n.rest && !n.tieStop()) {
            out.emplace_back(n.onset, n.key);
        }
    }
    return out;
}

// The written form of a note, for comparing whole measures at a glance:
// "~" before: tied from the note before; "~" after: tied to the next;
// "/3" a triplet value, "[" and "]" the ends of its bracket, "!x" the accidental shown.
std::string written(const ReadNote& n) {
    std::ostringstream s;
    const Node& node = *n.node;
    if (n.tieStop()) {
        s << '~';
    }
    if (n.rest) {
        s << "rest";
    } else {
        const Node& pitch = *node.child("pitch");
        const int alter = pitch.number("alter");
        // alter 1 gives '#', -1 gives 'b', 2 gives "##": step B, alter -1, octave 4 reads "Bb4".
        s << pitch.childText("step") << (alter > 0 ? std::string(alter, '#') : "")
          << (alter < 0 ? std::string(-alter, 'b') : "") << pitch.number("octave");
    }
    // The type text, then one '.' per dot element, as in "quarter.".
    s << ' ' << node.childText("type") << std::string(node.all("dot").size(), '.');
    if (node.child("time-modification") != nullptr) {
        s << "/3";
    }
    if (const Node* notations = node.child("notations")) {
        // A tuplet of type start adds " [" and any other type adds " ]", so a stop reads as the
        // bracket's end.
        for (const Node* t : notations->all("tuplet")) {
            s << (t->attributes.at("type") == "start" ? " [" : " ]");
        }
    }
    if (node.child("accidental") != nullptr) {
        s << " !" << node.childText("accidental");
    }
    if (n.tieStart()) {
        s << '~';
    }
    return s.str();
}

std::vector<std::string> writtenMeasure(const ReadPart& part, int measure) {
    std::vector<std::string> out;
    for (const ReadNote& n : part.notes) {
        if (n.measure == measure) {
            out.push_back(written(n));
        }
    }
    return out;
}

// --- Songs ---------------------------------------------------------------------------------

constexpr std::uint8_t kTie = kFlagTie;
constexpr std::uint8_t kTriplet = kFlagTriplet;
constexpr Cell kDot{kCodeDot, 0};
constexpr Cell kDash{kCodeDash, 0};
constexpr Cell kSharp{kCodeSharp, 0};
constexpr Cell kFlat{kCodeFlat, 0};
constexpr Cell kNatural{kCodeNatural, 0};

// Degree 1..7 with time code t and octave dots (negative: below).
Cell note(int degree, int t = 0, int octave = 0, std::uint8_t flags = 0) {
    // The octave times 16 is added to the time code, with 128 added below the middle octave.
    // note(1, 0, -1) gives code 2 and attribute 128 + 16 = 144, and note(5, 2, 1) gives code 6 and
    // attribute 18. The expected strings show time codes 0 to 3 as quarter, eighth, 16th and 32nd.
    const int attr = octave >= 0 ? 16 * octave + t : 128 + 16 * -octave + t;
    return {static_cast<std::uint8_t>((degree + 1) | flags), static_cast<std::uint8_t>(attr)};
}
Cell rest(int t = 0, std::uint8_t flags = 0) {
    return {static_cast<std::uint8_t>(kCodeRest | flags), static_cast<std::uint8_t>(t)};
}

using LineMeasures = std::vector<std::vector<Cell>>;

// Chord-line cells: chord codes, or 1 to go on with the chord before.
std::vector<Cell> chords(std::initializer_list<std::uint8_t> codes) {
    std::vector<Cell> cells;
    for (const std::uint8_t code : codes) {
        cells.push_back({code, 0});
    }
    return cells;
}

// Lays the given lines out measure by measure with their bar lines in the same
// columns on all 21 lines; every measure is as wide as its fullest line.
// Returns the first column of each measure's content.
std::vector<int> layOut(Song& song, const std::map<int, LineMeasures>& lines) {
    // Clears the grid first, so every call starts from an empty score.
    song.ScoreGrid.clear();
    std::size_t measures = 0;
    for (const auto& [line, cells] : lines) {
        measures = std::max(measures, cells.size());
    }
    std::vector<int> starts;
    int col = 0;
    // Each pass writes a bar on every line; the pass after the last measure writes only the
    // closing bar and stops.
    for (std::size_t m = 0;; ++m) {
        for (int line = 0; line < kLines; ++line) {
            test::setCell(song, line, col, kCodeBar);
        }
        if (m == measures) {
            break;
        }
        starts.push_back(col + 1);
        std::size_t width = 0;
        for (const auto& [line, cells] : lines) {
            if (m < cells.size()) {
                for (std::size_t i = 0; i < cells[m].size(); ++i) {
                    song.ScoreGrid.setCell(col + 1 + static_cast<int>(i), line, cells[m][i]);
                }
                width = std::max(width, cells[m].size());
            }
        }
        // The next bar goes one column past the widest line's cells, so shorter lines leave empty
        // cells before it.
        col += static_cast<int>(width) + 1;
    }
    // One measure of four cells puts bars at 0 and 5, returns {1} and sets EndColumn to 6. The end
    // column is always one past the closing bar.
    song.SongHeader.EndColumn = static_cast<std::int16_t>(col + 1);
    return starts;
}

// Four measures of 4/4 with octave dots, accidentals, a triplet group, ties to the
// same and to another pitch, dots, and dashes inside a measure and across a bar line.
const LineMeasures kMelody = {
    {note(1, 0, -1), kSharp, note(4, 1), note(4, 1), note(5), kDot, rest(1)},
    {note(3, 1, 0, kTriplet), note(2, 1, 0, kTriplet), note(1, 1, 1, kTriplet), kFlat, note(7),
     note(2, 1), note(3, 1), note(6, 0, 0, kTie)},
    {note(6), kDash, note(5, 2, 1), note(3, 2), note(2, 1, 0, kTie), note(1, 1), note(7, 1, -1)},
    {kDash, note(1, 0, -2), kDot, note(7, 1), note(5)},
};

class MusicXmlExport : public test::PlayFixture {
  protected:
    // Exports and parses afresh into document, so a ReadPart taken before this call points into a
    // discarded tree.
    ReadPart part(std::size_t index) {
        document = parsed(musicXmlDocument(song));
        const std::vector<const Node*> parts = document.all("part");
        EXPECT_LT(index, parts.size());
        return index < parts.size() ? readPart(*parts[index]) : ReadPart{};
    }

    // (tick, key) of the note ons the MIDI export gives a channel; at tempo 125
    // a tick is exactly 5000 microseconds.
    std::vector<std::pair<int, int>> midiNoteOns(int channel) {
        // Sets the tempo on the song itself, so later exports in the same test carry 125 as well.
        // A quarter then lasts 480000 microseconds, and 480000 / 96 = 5000, so one tick equals one
        // division.
        song.SongHeader.Tempo = 125;
        Song copy = song;
        const MidiExportBuffer buffer = ExportMidi(copy, playback, out, ui);
        std::vector<std::pair<int, int>> ons;
        for (const TimedMessage& m : exportedMessages(buffer, song.SongHeader.Tempo)) {
            // The status byte counts channels from 0. A note on with velocity 0 acts as a note off
            // in MIDI and is skipped; the key is the second byte and the velocity the third.
            const std::uint32_t status = m.message & 0xFF;
            if (status == 0x90u + static_cast<std::uint32_t>(channel) &&
                ((m.message >> 16) & 0x7F) != 0) {
                EXPECT_EQ(m.micros % 5000, 0);
                ons.emplace_back(static_cast<int>(m.micros / 5000),
                                 static_cast<int>((m.message >> 8) & 0x7F));
            }
        }
        return ons;
    }

    Node document;
};

TEST_F(MusicXmlExport, NotesSoundAsTheMidiExportPlaysThem) {
    layOut(song, {{kMainMelodyLine, kMelody}});
    // Keys that shift up, fold down from #F on, and lie beyond seven sharps or flats.
    for (const int diao : {0x03, 0x07, 0x16, 0x22, 0x14, 0x23, 0x15, 0x01}) {
        SCOPED_TRACE(diao);
        song.SongHeader.Diao = static_cast<std::int16_t>(diao);
        const ReadPart main = part(0);
        // Each 4/4 measure is 4 × 96 = 384 divisions, whatever the key.
        EXPECT_EQ(main.measureTimes, (std::vector<int>{384, 384, 384, 384}));
        const auto ons = midiNoteOns(1);
        // The measures strike 4 + 7 + 5 + 3 notes. The tied-on A4 and the dash opening the last
        // measure strike nothing; the tie from D4 to C4 joins different pitches, so C4 is struck.
        EXPECT_EQ(ons.size(), 19u);
        EXPECT_EQ(struck(main), ons);
    }
}

TEST_F(MusicXmlExport, DotsDashesTiesAndTripletsInWrittenForm) {
    layOut(song, {{kMainMelodyLine, kMelody}});
    const ReadPart main = part(0);
    using V = std::vector<std::string>;
    EXPECT_EQ(writtenMeasure(main, 0),
              (V{"C3 quarter", "F#4 eighth !sharp", "F#4 eighth", "G4 quarter.", "rest eighth"}));
    EXPECT_EQ(writtenMeasure(main, 1),
              (V{"E4 eighth/3 [", "D4 eighth/3", "C5 eighth/3 ]", "Bb4 quarter !flat", "D4 eighth",
                 "E4 eighth", "A4 quarter~"}));
    // The tied-on note takes the dash after it; the tie to another pitch is no tie.
    EXPECT_EQ(writtenMeasure(main, 2),
              (V{"~A4 half", "G5 16th", "E4 16th", "D4 eighth", "C4 eighth", "B3 eighth~"}));
    // A dash that opens a measure goes on with the note before the bar line.
    EXPECT_EQ(writtenMeasure(main, 3),
              (V{"~B3 quarter", "C2 quarter.", "B4 eighth", "G4 quarter"}));
    // What sounds tied is drawn tied.
    for (const ReadNote& n : main.notes) {
        // Tie elements give what sounds tied and tied notations what is drawn; both must list the
        // same types in the same order.
        std::vector<std::string> ties;
        std::vector<std::string> arcs;
        for (const Node* t : n.node->all("tie")) {
            ties.push_back(t->attributes.at("type"));
        }
        if (const Node* notations = n.node->child("notations")) {
            for (const Node* t : notations->all("tied")) {
                arcs.push_back(t->attributes.at("type"));
            }
        }
        EXPECT_EQ(ties, arcs) << written(n);
    }
}

TEST_F(MusicXmlExport, LongValuesAndTripletsWithDashes) {
    using V = std::vector<std::string>;
    struct Case {
        std::vector<Cell> cells;
        V expected;
    };
    // Each case fills one 4/4 measure. A quarter, two dashes and a dot give 96 × 3 + 48 = 336, a
    // double-dotted half, and the eighth rest completes 384. Three triplet quarters take 192,
    // leaving two plain quarters.
    const Case cases[] = {
        {{note(1), kDash, kDash, kDash}, {"C4 whole"}},
        {{note(1), kDash, kDash, rest()}, {"C4 half.", "rest quarter"}},
        {{note(1), kDash, kDash, kDot, rest(1)}, {"C4 half..", "rest eighth"}},
        {{note(1, 1), kDot, kDot, rest(3), note(2), kDash, rest()},
         {"C4 eighth..", "rest 32nd", "D4 half", "rest quarter"}},
        // A dash after a triplet cannot join its value: a plain quarter tied to it.
        {{note(1, 0, 0, kTriplet), note(2, 0, 0, kTriplet), note(3, 0, 0, kTriplet), kDash, rest()},
         {"C4 quarter/3 [", "D4 quarter/3", "E4 quarter/3 ]~", "~E4 quarter", "rest quarter"}},
        {{rest(), kDash, note(5, 0, 0, kTie), note(5)},
         {"rest half", "G4 quarter~", "~G4 quarter"}},
    };
    for (const Case& c : cases) {
        // Each case is laid out as the only measure; layOut clears what the case before left.
        layOut(song, {{kMainMelodyLine, {c.cells}}});
        const ReadPart main = part(0);
        EXPECT_EQ(writtenMeasure(main, 0), c.expected);
        EXPECT_EQ(main.measureTimes, std::vector<int>{384});
    }
}

TEST_F(MusicXmlExport, KeySignatureAndSpelling) {
    using V = std::vector<std::string>;
    struct Case {
        int diao;
        int fifths;
        LineMeasures melody;
        std::vector<V> expected;
    };
    const Case cases[] = {
        // F: the sharp 4 is B natural and acts on every octave of the degree; a natural
        // sign takes it back, and so does the bar line.
        {0x06,
         -1,
         {{note(4, 1), kSharp, note(4, 1), note(4, 1), note(4, 1, 1), kNatural, note(4), note(1)},
          {note(4), note(7), note(1), note(3)}},
         {{"Bb4 eighth", "B4 eighth !natural", "B4 eighth", "B5 eighth !natural",
           "Bb4 quarter !flat", "F4 quarter"},
          {"Bb4 quarter", "E5 quarter", "F4 quarter", "A4 quarter"}}},
        // #F sounds below the written pitch; its seventh degree is E sharp.
        {0x16,
         6,
         {{note(1), note(7), kFlat, note(7), note(4)}},
         {{"F#3 quarter", "E#4 quarter", "E4 quarter !natural", "B3 quarter"}}},
        // #D is written as bE; two sharps on degree 3 make G double sharp.
        {0x14,
         -3,
         {{note(1), note(3), kSharp, kSharp, note(3), note(6, 0, 0)}},
         {{"Eb4 quarter", "G4 quarter", "G##4 quarter !double-sharp", "C5 quarter"}}},
        {0x01,
         3,
         {{note(1), note(3), note(7, 0, -1), note(4)}},
         {{"A3 quarter", "C#4 quarter", "G#3 quarter", "D4 quarter"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diao);
        song.SongHeader.Diao = static_cast<std::int16_t>(c.diao);
        layOut(song, {{kMainMelodyLine, c.melody}});
        const ReadPart main = part(0);
        // Reads document directly, relying on the part(0) call just above to have parsed this
        // song.
        const Node& attributes = *document.child("part")->child("measure")->child("attributes");
        // Following MusicXML, fifths counts sharps as positive and flats as negative.
        EXPECT_EQ(attributes.child("key")->number("fifths"), c.fifths);
        for (std::size_t m = 0; m < c.expected.size(); ++m) {
            EXPECT_EQ(writtenMeasure(main, static_cast<int>(m)), c.expected[m]);
        }
    }
}

TEST_F(MusicXmlExport, ChordLineBecomesHarmoniesOfTheMainMelody) {
    // Beats without a chord hold the continue mark; the chords fall on notes and inside them.
    const std::uint8_t kC = 96, kAm = 36, kG7 = 0xE2, kCm7 = 0x66, kSharpC7 = 0x72, kFlatBm7 = 0x4E;
    // Positions are divisions from the part's start: 192 is the third beat of the first measure,
    // and 384 + 96 is the second beat of the next.
    layOut(
        song,
        {{kChordLine,
          {chords({kC, 1, kAm, 1}), chords({1, kG7, kCm7, 1}), chords({kSharpC7, kFlatBm7, 1, 1})}},
         {kMainMelodyLine,
          {{note(1), kDash, kDash, kDash},
           {note(1), note(2), note(3, 1), note(4, 1), note(5)},
           {note(1, 0, 0, kTie), note(1), rest(), rest()}}},
         {3, {{rest(), rest(), rest(), rest()}}}});
    song.Tracks[3].shuxing = kKindMelody;
    const ReadPart main = part(0);
    using H = std::tuple<int, std::string, int, std::string>;
    EXPECT_EQ(main.harmonies, (std::vector<H>{{0, "C", 0, "major"},
                                              {192, "A", 0, "minor"},
                                              {384 + 96, "G", 0, "dominant"},
                                              {384 + 192, "C", 0, "minor-seventh"},
                                              {768, "C", 1, "dominant"},
                                              {768 + 96, "B", -1, "minor-seventh"}}));
    EXPECT_TRUE(part(1).harmonies.empty());
}

TEST_F(MusicXmlExport, PartsAndLyrics) {
    // Line 2 holds the main melody's words; lines 5 and 6 are two verses of line 3,
    // whose nearest melody line above is 3 (line 4 holds drums).
    const std::u32string kSpace = U"\u3000";
    layOut(song, {{kMainMelodyLine, {{note(1), note(2), kDash, note(3, 1), kDot, rest(2)}}},
                  {3, {{note(5, 0, -1), note(6, 0, -1), note(7, 0, -1), note(1)}}},
                  {4, {{{1, 0}, {1, 0}, {1, 0}, {1, 0}}}}});
    // Columns: bar 0; main melody 1 2 dash 3 4 dot 6 rest; bar 7.
    song.Tracks[2].shuxing = kKindLyrics;
    // By column: '｜' on bar 0, 我 under 1, a space under 2, 爱 on the dash, & under 4, a space on
    // the dot, '<' on the rest and a space on the closing bar. The & and < also test escaping.
    song.Tracks[2].geci = U"｜我" + kSpace + U"爱&" + kSpace + U"<" + kSpace + kSpace;
    song.Tracks[3].shuxing = kKindMelody;
    song.Tracks[3].name = "二声部";
    song.Tracks[3].yueqi_bianhao = 40;
    song.Tracks[3].Chanel = 5;
    song.Tracks[4].shuxing = kKindDrums;
    song.Tracks[5].shuxing = kKindLyrics;
    song.Tracks[5].geci = kSpace + U"一二三四" + kSpace + kSpace + kSpace;
    song.Tracks[6].shuxing = kKindLyrics;
    song.Tracks[6].geci = kSpace + U"ａ" + kSpace + U"ｂ";
    song.Tracks[7].shuxing = kKindDrums;

    const ReadPart main = part(0);
    const Node& list = *document.child("part-list");
    ASSERT_EQ(list.all("score-part").size(), 2u);
    ASSERT_EQ(document.all("part").size(), 2u);
    std::vector<std::tuple<std::string, std::string, int, int>> seen;
    for (const Node* p : list.all("score-part")) {
        const Node& midi = *p->child("midi-instrument");
        seen.emplace_back(p->attributes.at("id"), p->childText("part-name"),
                          midi.number("midi-channel"), midi.number("midi-program"));
    }
    // Channels and programs are written counted from 1: Chanel 5 appears as 6, and yueqi_bianhao
    // 40 as 41.
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, std::string, int, int>>{
                        {"P1", "主旋律", 2, 1}, {"P2", "二声部", 6, 41}}));

    auto lyrics = [](const ReadPart& part) {
        std::vector<std::string> out;
        for (const ReadNote& n : part.notes) {
            std::string texts;
            for (const Node* l : n.node->all("lyric")) {
                texts += l->attributes.at("number") + ":" + l->childText("text") + " ";
            }
            out.push_back(texts);
        }
        return out;
    };
    // The characters on the dash's and on the rest's column belong to no note.
    EXPECT_EQ(lyrics(main), (std::vector<std::string>{"1:我 ", "", "1:& ", ""}));
    const ReadPart second = part(1);
    EXPECT_EQ(lyrics(second),
              (std::vector<std::string>{"1:一 2:ａ ", "1:二 ", "1:三 2:ｂ ", "1:四 "}));
    EXPECT_EQ(struck(second), midiNoteOns(5));
}

TEST_F(MusicXmlExport, FlowedSyllablesAreWrittenWhole) {
    layOut(song, {{kMainMelodyLine,
                   {{note(1), note(2), note(3), note(5)}, {note(6), note(5), note(3), note(1)}}}});
    // Columns: bar 0; 1 2 3 4; bar 5; 6 7 8 9; bar 10.
    const std::u32string kSpace = U"\u3000";
    song.Tracks[2].shuxing = kKindLyrics;
    song.Tracks[2].geci = kSpace + U"Ｔｌｌ" + kSpace + kSpace + U"Ｈ啊" + kSpace + kSpace;
    // As the expected output shows, the second field joins a syllable to the next one (begin,
    // middle), and the third adds an extend line. "ny" on column 9 reads middle because "ma" joins
    // it.
    song.Extras.syllables[2] = {{1, {"Tra", true}}, {2, {"la", true}}, {3, {"la", false, true}},
                                {6, {"Hey"}},       {8, {"ma", true}}, {9, {"ny", true}}};
    // A held note's entry has no text; characters typed without a syllable stay as they are.
    song.Tracks[3].shuxing = kKindLyrics;
    // Seven spaces put 二 on column 7, under the same note as 啊.
    song.Tracks[3].geci = std::u32string(7, U'\u3000') + U"二";
    song.Extras.syllables[3] = {{1, {"Hey"}}, {2, {"you", false, true}}, {3, {}}};

    auto lyrics = [](const ReadPart& part) {
        std::vector<std::string> out;
        for (const ReadNote& n : part.notes) {
            std::string texts;
            for (const Node* l : n.node->all("lyric")) {
                texts += l->attributes.at("number") + ":" + l->childText("syllabic") + ":" +
                         l->childText("text") + (l->child("extend") ? "_" : "") + " ";
            }
            out.push_back(texts);
        }
        return out;
    };
    EXPECT_EQ(lyrics(part(0)),
              (std::vector<std::string>{
                  "1:begin:Tra 2:single:Hey ", "1:middle:la 2:single:you_ ", "1:end:la_ ", "",
                  "1:single:Hey ", "1:single:啊 2:single:二 ", "1:begin:ma ", "1:middle:ny "}));
}

TEST_F(MusicXmlExport, EmptySongsAndTimeSignatures) {
    struct Case {
        std::int16_t timeSignature;
        int beats;
        std::string rest;
    };
    for (const Case& c :
         {Case{0, 4, "rest whole"}, Case{1, 3, "rest half."}, Case{2, 2, "rest half"}}) {
        song.SongHeader.TimeSignature = c.timeSignature;
        // The start-up song has no measure yet; a song of one measure of rests.
        for (const bool withMeasure : {false, true}) {
            if (withMeasure) {
                // beats quarter rests fill one measure of 96 × beats divisions.
                std::vector<Cell> rests(static_cast<std::size_t>(c.beats), rest());
                layOut(song, {{kMainMelodyLine, {rests}}});
            }
            const ReadPart main = part(0);
            const Node& time =
                *document.child("part")->child("measure")->child("attributes")->child("time");
            EXPECT_EQ(time.number("beats"), c.beats);
            EXPECT_EQ(main.measureTimes, std::vector<int>{96 * c.beats});
            // Without a measure the export still writes one, a whole-measure rest whose written
            // value follows the beats: whole, dotted half or half.
            if (!withMeasure) {
                EXPECT_EQ(writtenMeasure(main, 0), std::vector<std::string>{c.rest});
            }
        }
        // layOut changed the song, so the next time signature starts again from a start-up song.
        song = test::startUpSong();
    }
}

TEST_F(MusicXmlExport, HeaderTextsAndTempo) {
    // The \x01 control character must vanish, while the markup characters come back unchanged from
    // their escaped form.
    song.SongHeader.Title = "Tom & \"Jerry\" <1> 'x'\x01";
    song.SongHeader.Tempo = 88;
    layOut(song, {{kMainMelodyLine, {{note(1), note(2), note(3), note(4)}}}});
    const std::string text = musicXmlDocument(song);
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    const Node root = parsed(text);
    EXPECT_EQ(root.name, "score-partwise");
    EXPECT_EQ(root.attributes.at("version"), "4.0");
    EXPECT_EQ(root.child("work")->childText("work-title"), "Tom & \"Jerry\" <1> 'x'");
    const Node& measure = *root.child("part")->child("measure");
    // 96 divisions to the quarter, the unit in which all the onsets and durations in these tests
    // are counted.
    EXPECT_EQ(measure.child("attributes")->number("divisions"), 96);
    EXPECT_EQ(measure.child("direction")->child("sound")->attributes.at("tempo"), "88");
}

// The reader takes back what the exporter writes: the main melody as the MIDI
// export strikes it (at tempo 125 a tick is a unit), with the lengths its dots,
// dashes, ties and triplets give, the chord line and the lyrics under the melody.
TEST_F(MusicXmlExport, ReadBackByTheReader) {
    const std::uint8_t kC = 96, kAm = 36, kG7 = 0xE2, kCm7 = 0x66, kSharpC7 = 0x72, kFlatBm7 = 0x4E;
    layOut(song, {{kChordLine,
                   {chords({kC, 1, kAm, 1}), chords({1, kG7, kCm7, 1}),
                    chords({kSharpC7, kFlatBm7, 1, 1}), chords({1, 1, 1, 1})}},
                  {kMainMelodyLine, kMelody}});
    // Words under the first measure's 1, first 4 and 5 (columns 1, 3 and 5).
    song.Tracks[2].shuxing = kKindLyrics;
    song.Tracks[2].geci = std::u32string(10, U'\u3000');
    song.Tracks[2].geci[1] = U'一';
    song.Tracks[2].geci[3] = U'二';
    song.Tracks[2].geci[5] = U'三';
    // Called before the document is rendered. It sets tempo 125, which the reader must then
    // report, and at that tempo MIDI ticks equal divisions, so onsets compare directly.
    const auto ons = midiNoteOns(1);
    const std::string text = musicXmlDocument(song);
    const ReadResult read =
        readMusicXml(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(read.music) << read.error;
    const ImportedMusic& music = *read.music;
    EXPECT_TRUE(music.warnings.empty());
    EXPECT_EQ(music.beatsPerMeasure, 4);
    EXPECT_EQ(music.tempo, 125);
    ASSERT_EQ(music.parts.size(), 1u);

    std::vector<std::pair<int, int>> struck;
    std::vector<std::tuple<int, int, bool>> lengths;
    std::vector<std::pair<int, std::u32string>> words;
    for (const ImportedNote& n : music.parts[0].notes) {
        if (n.pitch >= 0) {
            struck.emplace_back(n.onset, n.pitch);
            lengths.emplace_back(n.onset, n.duration, n.triplet);
        }
        if (!n.lyrics.empty()) {
            words.emplace_back(n.onset, fromUtf8(n.lyrics[0].text).value_or(U"?"));
        }
    }
    EXPECT_EQ(struck, ons);
    // The reader merges tied notes. A4 at 672 is a quarter tied into a half, 96 + 192 = 288, and
    // B3 at 1104 is an eighth tied into the dash opening the last measure, 48 + 96 = 144. Triplet
    // eighths last 48 × 2 / 3 = 32.
    EXPECT_EQ(lengths, (std::vector<std::tuple<int, int, bool>>{{0, 96, false},
                                                                {96, 48, false},
                                                                {144, 48, false},
                                                                {192, 144, false},
                                                                {384, 32, true},
                                                                {416, 32, true},
                                                                {448, 32, true},
                                                                {480, 96, false},
                                                                {576, 48, false},
                                                                {624, 48, false},
                                                                {672, 288, false},
                                                                {960, 24, false},
                                                                {984, 24, false},
                                                                {1008, 48, false},
                                                                {1056, 48, false},
                                                                {1104, 144, false},
                                                                {1248, 144, false},
                                                                {1392, 48, false},
                                                                {1440, 96, false}}));
    // Columns 1, 3 and 5 hold C3, the first F#4 and G4, at 0, 96 and 192; the sharp sign's column
    // carries no word.
    EXPECT_EQ(words,
              (std::vector<std::pair<int, std::u32string>>{{0, U"一"}, {96, U"二"}, {192, U"三"}}));

    using K = ImportedChordKind;
    std::vector<std::tuple<int, int, bool, K>> chordsRead;
    for (const ImportedChord& c : music.chords) {
        chordsRead.emplace_back(c.onset, c.root, c.flat, c.kind);
    }
    // Roots read back as semitones above C with a flat flag: A is 9, G is 7, and B flat is 10 with
    // the flag set. The dominant kind reads back as Seventh.
    EXPECT_EQ(chordsRead,
              (std::vector<std::tuple<int, int, bool, K>>{{0, 0, false, K::Major},
                                                          {192, 9, false, K::Minor},
                                                          {384 + 96, 7, false, K::Seventh},
                                                          {384 + 192, 0, false, K::MinorSeventh},
                                                          {768, 1, false, K::Seventh},
                                                          {768 + 96, 10, true, K::MinorSeventh}}));
}

// Markup characters are the XML library's to escape; HeaderTextsAndTempo reads them back.
TEST(XmlCharacters, CharactersXmlCannotCarry) {
    // Control characters other than tab and newline are dropped, as are U+FFFE, U+FFFF and bytes
    // that are not UTF-8. Everything else passes through, markup included.
    const std::pair<std::string, std::string> cases[] = {
        {"a&b<c>d", "a&b<c>d"},
        {"\"'", "\"'"},
        {"歌\t\n", "歌\t\n"},
        {"x\x01\x1Fy", "xy"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF!", "!"},  // U+FFFE, U+FFFF
        {"ok\xFF\xFE!", "ok!"},              // no UTF-8: the ASCII stays
    };
    for (const auto& [in, expected] : cases) {
        EXPECT_EQ(xmlCharacters(in), expected) << in;
    }
}

TEST_F(MusicXmlExport, SaveWritesTheDocumentOrSaysWhy) {
    layOut(song, {{kMainMelodyLine, {{note(1), note(2), note(3), note(4)}}}});
    // mkdtemp replaces the XXXXXX in place and creates the directory, returning nullptr on
    // failure.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-musicxml-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string path = (dir / "song.musicxml").string();
    std::string error;
    ASSERT_TRUE(SaveMusicXml(song, path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    // The file must hold exactly the document text, byte for byte.
    EXPECT_EQ(written, musicXmlDocument(song));

    // A path through a directory that does not exist must fail and fill error.
    EXPECT_FALSE(SaveMusicXml(song, (dir / "missing" / "song.musicxml").string(), error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumora

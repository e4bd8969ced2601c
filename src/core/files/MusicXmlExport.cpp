#include "files/MusicXmlExport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "files/AtomicFile.h"
#include "files/MusicXmlMarksExport.h"
#include "files/MusicXmlNoteMarksExport.h"
#include "files/MusicXmlWriter.h"
#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/Utf8.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

// Durations are written in the song's own time units.
constexpr int kDivisions = 96;
constexpr int kMiddleC = 60;
// Semitones of each degree (1..7) above the first, and the first's key, as
// the players sound a grace note before the song's key.
constexpr std::array<int, 8> kGraceDegreeSemitones = {0, 0, 2, 4, 5, 7, 9, 11};
constexpr int kGraceFirstDegreeKey = 60;

constexpr std::array<char, 7> kStepNames = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};
constexpr std::array<int, 7> kNaturalPitchClass = {0, 2, 4, 5, 7, 9, 11};
// Steps (C = 0) in the order sharps enter a key signature; flats enter the other way
// round. The same order, from F, names the tonic of each key signature.
constexpr std::array<int, 7> kFifthsOrder = {3, 0, 4, 1, 5, 2, 6};

// Plain note values, whole to 128th, in time units.
constexpr std::array<int, 8> kPlainValues = {384, 192, 96, 48, 24, 12, 6, 3};

struct Pitch {
    int step = 0;  // C = 0 .. B = 6
    int alter = 0;
    int octave = 4;
};

int signatureAlter(int fifths, int step) {
    for (int i = 0; i < std::abs(fifths); ++i) {
        const auto k = static_cast<std::size_t>(fifths > 0 ? i : 6 - i);
        if (kFifthsOrder[k] == step) {
            return fifths > 0 ? 1 : -1;
        }
    }
    return 0;
}

Pitch pitchOnStep(int key, int step) {
    const int natural = kNaturalPitchClass[static_cast<std::size_t>(step)];
    int alter = ((key - natural) % 12 + 12) % 12;
    if (alter > 6) {
        alter -= 12;
    }
    return {step, alter, (key - alter - natural) / 12 - 1};
}

// The written degree names the step (degree 1 on the tonic's letter), so a
// sharp 4 in C is F sharp, not G flat. Only accidentals piled up beyond a
// double sharp or flat fall back on the key's preference for sharps or flats.
Pitch spellKey(int key, int degree, int fifths) {
    if (degree >= 1 && degree <= 7) {
        const int tonic = kFifthsOrder[static_cast<std::size_t>(((fifths + 1) % 7 + 7) % 7)];
        const Pitch p = pitchOnStep(key, (tonic + degree - 1) % 7);
        if (std::abs(p.alter) <= 2) {
            return p;
        }
    }
    constexpr std::array<int, 12> kSharpSteps = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    constexpr std::array<int, 12> kFlatSteps = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    const auto pc = static_cast<std::size_t>((key % 12 + 12) % 12);
    return pitchOnStep(key, fifths < 0 ? kFlatSteps[pc] : kSharpSteps[pc]);
}

std::string_view typeName(int value) {
    switch (value) {
        case 384:
            return "whole";
        case 192:
            return "half";
        case 96:
            return "quarter";
        case 48:
            return "eighth";
        case 24:
            return "16th";
        case 12:
            return "32nd";
        case 6:
            return "64th";
        default:
            return "128th";
    }
}

std::string_view accidentalName(int alter) {
    switch (alter) {
        case -2:
            return "flat-flat";
        case -1:
            return "flat";
        case 1:
            return "sharp";
        case 2:
            return "double-sharp";
        default:
            return "natural";
    }
}

// One written note: a plain value with dots, or two thirds of a plain value.
struct Piece {
    int duration = 0;
    int value = 0;  // the plain value its type names
    int dots = 0;
    bool triplet = false;
};

bool isTripletValue(int time) {
    return time % 2 == 0 && std::ranges::find(kPlainValues, time * 3 / 2) != kPlainValues.end();
}

// A time as notes tied together: one triplet value when plain values cannot
// make the time up, then the longest plain values with up to three dots.
void appendPieces(int time, std::vector<Piece>& pieces) {
    if (time % 3 != 0) {
        for (const int value : kPlainValues) {
            const int t = value * 2 / 3;
            if (t <= time && t % 3 == time % 3) {
                pieces.push_back({t, value, 0, true});
                time -= t;
                break;
            }
        }
    }
    while (time >= 3) {
        Piece best;
        for (const int value : kPlainValues) {
            int duration = value;
            int added = value;
            for (int dots = 0; dots <= 3; ++dots) {
                if (dots > 0) {
                    if (added % 2 != 0) {
                        break;
                    }
                    added /= 2;
                    duration += added;
                }
                if (duration <= time && duration > best.duration) {
                    best = {duration, value, dots, false};
                }
            }
        }
        pieces.push_back(best);
        time -= best.duration;
    }
    if (time > 0) {
        pieces.push_back({time, 3, 0, false});  // a single unit: no note value is that short
    }
}

// A note or rest as the melody player strikes it, with the dots and dashes that
// lengthen it within its measure.
struct Sound {
    int column = -1;  // -1: a rest that fills a short measure
    bool rest = true;
    int key = 0;  // the sounding MIDI key of a note
    Pitch pitch;
    int tripletTime = 0;  // the cell's own time when it is one of a triplet group
    int plainTime = 0;    // the rest of its time
    bool tieStart = false;
    bool tieStop = false;
    bool tupletStart = false;
    bool tupletStop = false;

    int time() const { return tripletTime + plainTime; }

    std::vector<Piece> pieces() const {
        std::vector<Piece> out;
        if (tripletTime > 0) {
            out.push_back({tripletTime, tripletTime * 3 / 2, 0, true});
        }
        appendPieces(plainTime, out);
        return out;
    }
};

using Measures = std::vector<std::vector<Sound>>;

struct Harmony {
    int time = 0;  // from the start of the measure
    std::uint8_t code = 0;
};

// What every part shares: the song read as music (the measures between the
// main melody's bar lines, with their marks and lengths) and the key.
struct Frame {
    SongReading reading;
    std::vector<int> bars;
    int measureTime = 0;
    int beats = 4;
    int fifths = 0;
    int shift = 0;

    std::size_t measureCount() const { return bars.size() < 2 ? 1 : bars.size() - 1; }
    // A pickup, or a last measure left short to complete it, has a length of its own.
    int lengthOf(std::size_t m) const {
        return m < reading.measures.size() && reading.measures[m].marks.length > 0
                   ? reading.measures[m].units
                   : measureTime;
    }
};

Frame frameOf(const Song& song) {
    Frame frame;
    const int units = measureUnits(song.SongHeader.TimeSignature);
    frame.measureTime = units > 0 ? units : measureUnits(kTime44);
    frame.beats = frame.measureTime / 96;
    const auto diao = static_cast<std::uint8_t>(song.SongHeader.Diao);
    frame.fifths = keyFifthsOfDiao(diao);
    frame.shift = melodyKeyShift(diao);
    frame.reading = readSong(song);
    for (const MeasureReading& m : frame.reading.measures) {
        frame.bars.push_back(m.openBar);
    }
    if (!frame.reading.measures.empty()) {
        frame.bars.push_back(frame.reading.measures.back().closeBar);
    }
    return frame;
}

// Pads a short measure with a rest and brackets each whole triplet group.
void finishMeasure(std::vector<Sound>& sounds, int measureTime) {
    int total = 0;
    for (const Sound& s : sounds) {
        total += s.time();
    }
    if (total < measureTime) {
        Sound fill;
        fill.plainTime = measureTime - total;
        sounds.push_back(fill);
    }
    std::vector<Sound*> triplets;
    for (Sound& s : sounds) {
        if (s.tripletTime > 0) {
            triplets.push_back(&s);
        }
    }
    for (std::size_t i = 0; i + 2 < triplets.size(); i += 3) {
        triplets[i]->tupletStart = true;
        triplets[i + 2]->tupletStop = true;
    }
}

// Walks a melody line as the melody player does: accidentals act on their
// degree until the next bar line, a tie to the same key strikes nothing new,
// dots and dashes lengthen what sounds, and the song's key moves every note.
Measures melodySounds(const Song& song, int line, const Frame& frame) {
    Measures measures(frame.measureCount());
    const track& t = song.Tracks[static_cast<std::size_t>(line)];
    const CellGrid& grid = song.ScoreGrid;
    std::array<int, 9> accidentals{};
    bool tieNext = false;
    struct Place {
        std::size_t measure;
        std::size_t index;
    };
    std::optional<Place> last;

    // What goes on sounding into a cell that strikes nothing: the previous note, tied to it.
    auto carryOn = [&](int col) {
        Sound s;
        s.column = col;
        if (last) {
            Sound& before = measures[last->measure][last->index];
            if (!before.rest) {
                s.rest = false;
                s.key = before.key;
                s.pitch = before.pitch;
                s.tieStop = true;
                before.tieStart = true;
            }
        }
        return s;
    };

    std::size_t m = 0;
    // A main melody without two bar lines (a damaged song) has no measure to walk.
    const bool walled = frame.bars.size() >= 2;
    const int begin = walled ? frame.bars.front() + 1 : 0;
    const int end = walled ? frame.bars.back() : 0;
    for (int c = begin; c < end; ++c) {
        if (c == frame.bars[m + 1]) {
            ++m;
        }
        const std::uint8_t v = grid.note(c, line);
        if (v == 0) {
            continue;
        }
        const auto col = static_cast<std::int16_t>(c);
        if (t.IsYinPlay(song, col) == 0) {
            if (v == kCodeBar) {
                accidentals.fill(0);
            } else if (v == kCodeSharp || v == kCodeFlat || v == kCodeNatural) {
                const std::int16_t next = t.nextYin(song, col);
                if (next >= 0) {
                    int& a = accidentals[cellCode(grid.note(next, line))];
                    a = v == kCodeSharp ? a + 1 : v == kCodeFlat ? a - 1 : 0;
                }
            }
            continue;
        }
        const int time = t.getTime(song, col);
        if (time <= 0) {
            continue;  // sounds for a single tick in playback; no note value holds it
        }
        std::vector<Sound>& sounds = measures[m];
        if (v == kCodeDot || v == kCodeDash) {
            if (last && last->measure == m) {
                sounds[last->index].plainTime += time;
            } else {
                Sound s = carryOn(c);
                s.plainTime = time;
                sounds.push_back(s);
                last = Place{m, sounds.size() - 1};
            }
            continue;
        }
        Sound s;
        if (tieNext) {
            tieNext = false;
            s = carryOn(c);
        } else {
            s.column = c;
            const std::uint8_t code = cellCode(v);
            if (code != kCodeRest) {
                const auto key =
                    static_cast<std::uint8_t>(t.getYinGao(song, col) + accidentals[code]);
                const int sounding = key + frame.shift;
                // Keys 0 and 1, and keys beyond MIDI, are never sent: the cell is silent.
                if (key > 1 && sounding >= 0 && sounding <= 127) {
                    s.rest = false;
                    s.key = sounding;
                    s.pitch = spellKey(sounding, code - 1, frame.fifths);
                }
            }
        }
        if ((v & kFlagTriplet) != 0 && isTripletValue(time)) {
            s.tripletTime = time;
        } else {
            s.plainTime = time;
        }
        sounds.push_back(s);
        last = Place{m, sounds.size() - 1};
        if ((v & kFlagTie) != 0) {
            const std::int16_t next = t.nextYin(song, col);
            tieNext = next >= 0 && t.getYinGao(song, col) == t.getYinGao(song, next);
        }
    }
    for (std::size_t k = 0; k < measures.size(); ++k) {
        finishMeasure(measures[k], frame.lengthOf(k));
    }
    return measures;
}

// The chords of the chord line, measure by measure: one beat for every cell
// that is not empty, as the chord player counts them.
std::vector<std::vector<Harmony>> chordLine(const Song& song, const Frame& frame) {
    std::vector<std::vector<Harmony>> harmonies(frame.measureCount());
    for (std::size_t m = 0; m + 1 < frame.bars.size(); ++m) {
        int beat = 0;
        for (int c = frame.bars[m] + 1; c < frame.bars[m + 1]; ++c) {
            const std::uint8_t v = song.ScoreGrid.note(c, kChordLine);
            if (v == 0 || v == kCodeBar) {
                continue;
            }
            if (v > kLastNonChordValue && v / 32 != 0) {
                harmonies[m].push_back({96 * beat, v});
            }
            ++beat;
        }
    }
    return harmonies;
}

struct PartLine {
    int line = kMainMelodyLine;
    std::vector<int> lyricsLines;
};

// The main melody, then every "旋律" line in line order. A lyrics line belongs
// to the nearest of them above it, which is the last one found so far.
std::vector<PartLine> partLines(const Song& song) {
    std::vector<PartLine> parts(1);
    for (int line = kMainMelodyLine + 1; line < kLines; ++line) {
        const LineRole role = lineRole(song.Tracks[static_cast<std::size_t>(line)].shuxing);
        if (role == LineRole::Melody) {
            parts.push_back({line, {}});
        } else if (role == LineRole::Lyrics) {
            parts.back().lyricsLines.push_back(line);
        }
    }
    return parts;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

void writePartList(XmlWriter& x, const Song& song, std::span<const PartLine> parts) {
    x.open("part-list");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const track& t = song.Tracks[static_cast<std::size_t>(parts[i].line)];
        const std::string id = "P" + std::to_string(i + 1);
        const int program = std::clamp<int>(t.yueqi_bianhao, 0, 127);
        x.open("score-part", {{"id", id}});
        x.element("part-name", t.name.empty() ? t.shuxing : t.name);
        x.open("score-instrument", {{"id", id + "-I1"}});
        x.element("instrument-name",
                  trimmed(tables().InstrumentNames[static_cast<std::size_t>(program)]));
        x.close();
        x.open("midi-instrument", {{"id", id + "-I1"}});
        x.element("midi-channel", std::to_string(std::clamp<int>(t.Chanel, 0, 15) + 1));
        x.element("midi-program", std::to_string(program + 1));
        x.close();
        x.close();
    }
    x.close();
}

void writeAttributes(XmlWriter& x, const Frame& frame, bool bassClef) {
    x.open("attributes");
    x.element("divisions", std::to_string(kDivisions));
    x.open("key");
    x.element("fifths", std::to_string(frame.fifths));
    x.close();
    x.open("time");
    x.element("beats", std::to_string(frame.beats));
    x.element("beat-type", "4");
    x.close();
    x.open("clef");
    x.element("sign", bassClef ? "F" : "G");
    x.element("line", bassClef ? "4" : "2");
    x.close();
    x.close();
}

void writeTempo(XmlWriter& x, int tempo) {
    const std::string perMinute = std::to_string(tempo);
    x.open("direction", {{"placement", "above"}});
    x.open("direction-type");
    x.open("metronome");
    x.element("beat-unit", "quarter");
    x.element("per-minute", perMinute);
    x.close();
    x.close();
    x.empty("sound", {{"tempo", perMinute}});
    x.close();
}

// A harmony written where the next note starts, at position pos of the measure.
void writeHarmony(XmlWriter& x, const Harmony& h, int pos) {
    static constexpr std::string_view kRootLetters = "ABCDEFG";
    int alter = 0;
    if ((h.code & kChordSharp) != 0) {
        alter += 1;
    }
    if ((h.code & kChordFlat) != 0) {
        alter -= 1;
    }
    const bool minor = (h.code & kChordMinor) != 0;
    const bool seventh = (h.code & kChordSeventh) != 0;
    x.open("harmony");
    x.open("root");
    x.element("root-step", kRootLetters.substr(static_cast<std::size_t>(h.code / 32 - 1), 1));
    if (alter != 0) {
        x.element("root-alter", std::to_string(alter));
    }
    x.close();
    x.element("kind",
              seventh ? (minor ? "minor-seventh" : "dominant") : (minor ? "minor" : "major"));
    if (h.time != pos) {
        x.element("offset", std::to_string(h.time - pos));
    }
    x.close();
}

struct Lyric {
    int number = 0;
    std::string text;
    std::string_view syllabic = "single";
    bool extend = false;
};

struct NoteDetails {
    bool tieStart = false;
    bool tieStop = false;
    bool tupletStart = false;
    bool tupletStop = false;
    std::string_view accidental;
    std::span<const Lyric> lyrics;
    PieceMarks marks;
};

void writeNote(XmlWriter& x, const Sound& s, const Piece& piece, const NoteDetails& marks) {
    x.open("note");
    if (s.rest) {
        x.empty("rest");
    } else {
        x.open("pitch");
        x.element("step", std::string(1, kStepNames[static_cast<std::size_t>(s.pitch.step)]));
        if (s.pitch.alter != 0) {
            x.element("alter", std::to_string(s.pitch.alter));
        }
        x.element("octave", std::to_string(s.pitch.octave));
        x.close();
    }
    x.element("duration", std::to_string(piece.duration));
    if (marks.tieStop) {
        x.empty("tie", {{"type", "stop"}});
    }
    if (marks.tieStart) {
        x.empty("tie", {{"type", "start"}});
    }
    x.element("voice", "1");
    x.element("type", typeName(piece.value));
    for (int d = 0; d < piece.dots; ++d) {
        x.empty("dot");
    }
    if (!marks.accidental.empty()) {
        x.element("accidental", marks.accidental);
    }
    if (piece.triplet) {
        x.open("time-modification");
        x.element("actual-notes", "3");
        x.element("normal-notes", "2");
        x.close();
    }
    if (marks.tieStart || marks.tieStop || marks.tupletStart || marks.tupletStop ||
        marks.marks.any()) {
        x.open("notations");
        if (marks.tieStop) {
            x.empty("tied", {{"type", "stop"}});
        }
        if (marks.tieStart) {
            x.empty("tied", {{"type", "start"}});
        }
        if (marks.tupletStart) {
            x.empty("tuplet", {{"type", "start"}, {"bracket", "yes"}});
        }
        if (marks.tupletStop) {
            x.empty("tuplet", {{"type", "stop"}});
        }
        writePieceNotations(x, marks.marks);
        x.close();
    }
    for (const Lyric& lyric : marks.lyrics) {
        x.open("lyric", {{"number", std::to_string(lyric.number)}});
        x.element("syllabic", lyric.syllabic);
        x.element("text", lyric.text);
        if (lyric.extend) {
            x.empty("extend");
        }
        x.close();
    }
    x.close();
}

// Where a flowed syllable stands in its word: a hyphen before it or after it.
std::string_view syllabicOf(const LineSyllables& line, LineSyllables::const_iterator at) {
    bool joined = false;  // to the syllable before
    for (auto it = at; it != line.begin();) {
        --it;
        if (!it->second.text.empty()) {
            joined = it->second.hyphen;
            break;
        }
    }
    if (at->second.hyphen) {
        return joined ? "middle" : "begin";
    }
    return joined ? "end" : "single";
}

// The syllables under a column: one per lyrics line that has a flowed
// syllable or holds a character there.
std::vector<Lyric> lyricsAt(const Song& song, std::span<const int> lyricsLines, int col) {
    std::vector<Lyric> lyrics;
    for (std::size_t i = 0; i < lyricsLines.size(); ++i) {
        const auto line = static_cast<std::size_t>(lyricsLines[i]);
        const LineSyllables& syllables = song.Extras.syllables[line];
        if (const auto at = syllables.find(col); at != syllables.end()) {
            if (!at->second.text.empty()) {
                lyrics.push_back({static_cast<int>(i + 1), at->second.text,
                                  syllabicOf(syllables, at), at->second.extend});
            }
            continue;
        }
        const std::u32string& geci = song.Tracks[line].geci;
        if (col < 0 || static_cast<std::size_t>(col) >= geci.size()) {
            continue;
        }
        const char32_t c = geci[static_cast<std::size_t>(col)];
        if (c != U' ' && c != U'\u3000') {
            lyrics.push_back({static_cast<int>(i + 1), toUtf8(std::u32string(1, c))});
        }
    }
    return lyrics;
}

// The alteration each step and octave has reached in a measure: the key
// signature's until a note changes it.
class AlterationsInForce {
  public:
    explicit AlterationsInForce(int fifths) : fifths_(fifths) {}

    // The accidental the note must show, if any; the note's alteration is in force afterwards.
    std::string_view accidentalFor(const Pitch& p) {
        auto found = std::ranges::find_if(
            entries_, [&](const Entry& e) { return e.step == p.step && e.octave == p.octave; });
        if (found == entries_.end()) {
            entries_.push_back({p.step, p.octave, signatureAlter(fifths_, p.step)});
            found = entries_.end() - 1;
        }
        if (found->alter == p.alter) {
            return {};
        }
        found->alter = p.alter;
        return accidentalName(p.alter);
    }

  private:
    struct Entry {
        int step;
        int octave;
        int alter;
    };
    int fifths_;
    std::vector<Entry> entries_;
};

// The grace notes before the note at col, as their own notes without a
// duration: eighths for one, sixteenths for a run, as engravers write them.
// Their keys are the player's: the degree in the song's key, moved only by
// their own accidentals.
void writeGraceNotes(XmlWriter& x, const Song& song, const Frame& frame, int line, int col,
                     AlterationsInForce& inForce) {
    if (!readNoteMarks(song.ScoreGrid, col, line).graces) {
        return;
    }
    const LineGraces& graces = song.Extras.graces[static_cast<std::size_t>(line)];
    const auto found = graces.find(col);
    if (found == graces.end() || !validGraceNotes(found->second)) {
        return;
    }
    const GraceNotes& g = found->second;
    const std::string_view type = g.notes.size() == 1 ? "eighth" : "16th";
    for (const GraceNote& n : g.notes) {
        const int sharpOrFlat = n.accidental == 1 ? 1 : n.accidental == -1 ? -1 : 0;
        const int key = kGraceFirstDegreeKey +
                        kGraceDegreeSemitones[static_cast<std::size_t>(n.degree)] + 12 * n.octave +
                        sharpOrFlat + frame.shift;
        if (key < 0 || key > 127) {
            continue;
        }
        const Pitch p = spellKey(key, n.degree, frame.fifths);
        x.open("note");
        if (g.slash) {
            x.empty("grace", {{"slash", "yes"}});
        } else {
            x.empty("grace");
        }
        x.open("pitch");
        x.element("step", std::string(1, kStepNames[static_cast<std::size_t>(p.step)]));
        if (p.alter != 0) {
            x.element("alter", std::to_string(p.alter));
        }
        x.element("octave", std::to_string(p.octave));
        x.close();
        x.element("voice", "1");
        x.element("type", type);
        if (const std::string_view accidental = inForce.accidentalFor(p); !accidental.empty()) {
            x.element("accidental", accidental);
        }
        x.close();
    }
}

bool lowPart(const Measures& measures) {
    long sum = 0;
    long notes = 0;
    for (const auto& sounds : measures) {
        for (const Sound& s : sounds) {
            if (!s.rest) {
                sum += s.key;
                ++notes;
            }
        }
    }
    return notes > 0 && sum < kMiddleC * notes;
}

void writePart(XmlWriter& x, const Song& song, const Frame& frame, const PartLine& part,
               std::size_t index, std::span<const std::vector<Harmony>> harmonies) {
    const Measures measures = melodySounds(song, part.line, frame);
    NoteMarkWriter noteMarks(song, frame.reading, part.line);
    x.open("part", {{"id", "P" + std::to_string(index + 1)}});
    for (std::size_t m = 0; m < measures.size(); ++m) {
        const SongReading& reading = frame.reading;
        const int number =
            m < reading.measures.size() ? reading.measures[m].number : static_cast<int>(m + 1);
        // A pickup is measure 0, left out of the count.
        if (m == 0 && reading.hasPickup) {
            x.open("measure", {{"number", std::to_string(number)}, {"implicit", "yes"}});
        } else {
            x.open("measure", {{"number", std::to_string(number)}});
        }
        if (m == 0) {
            writeAttributes(x, frame, lowPart(measures));
            if (index == 0 && song.SongHeader.Tempo > 0) {
                writeTempo(x, song.SongHeader.Tempo);
            }
        }
        writeOpeningMarks(x, reading, m, index == 0);
        const std::span<const Harmony> chords = m < harmonies.size()
                                                    ? std::span<const Harmony>(harmonies[m])
                                                    : std::span<const Harmony>();
        std::size_t nextChord = 0;
        AlterationsInForce inForce(frame.fifths);
        int pos = 0;
        for (const Sound& s : measures[m]) {
            const std::vector<Piece> pieces = s.pieces();
            // A tied-on note keeps the accidental of the note it continues.
            const std::string_view accidental =
                s.rest || s.tieStop ? std::string_view() : inForce.accidentalFor(s.pitch);
            const std::vector<Lyric> lyrics =
                s.rest ? std::vector<Lyric>() : lyricsAt(song, part.lyricsLines, s.column);
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                while (nextChord < chords.size() &&
                       chords[nextChord].time < pos + pieces[i].duration) {
                    writeHarmony(x, chords[nextChord++], pos);
                }
                const bool first = i == 0;
                const bool lastPiece = i + 1 == pieces.size();
                NoteDetails marks;
                if (!s.rest) {
                    marks.tieStop = first ? s.tieStop : true;
                    marks.tieStart = lastPiece ? s.tieStart : true;
                    if (first) {
                        noteMarks.directionsBefore(x, s.column);
                        if (!s.tieStop) {
                            writeGraceNotes(x, song, frame, part.line, s.column, inForce);
                        }
                    }
                    marks.marks = noteMarks.piece(s.column, first, lastPiece);
                }
                marks.tupletStart = first && s.tupletStart;
                marks.tupletStop = first && s.tupletStop;
                if (first) {
                    marks.accidental = accidental;
                    marks.lyrics = lyrics;
                }
                writeNote(x, s, pieces[i], marks);
                pos += pieces[i].duration;
            }
        }
        while (nextChord < chords.size()) {
            writeHarmony(x, chords[nextChord++], pos);
        }
        if (m + 1 == measures.size()) {
            noteMarks.finish(x);
        }
        writeClosingMarks(x, reading, m, index == 0);
        x.close();
    }
    x.close();
}

}  // namespace

std::string musicXmlDocument(const Song& song) {
    XmlWriter x("score-partwise",
                "score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                "\"http://www.musicxml.org/dtds/partwise.dtd\"",
                {{"version", "4.0"}});
    const Frame frame = frameOf(song);
    const std::vector<PartLine> parts = partLines(song);
    const std::vector<std::vector<Harmony>> harmonies = chordLine(song, frame);

    x.open("work");
    x.element("work-title", song.SongHeader.Title);
    x.close();
    x.open("identification");
    x.open("encoding");
    x.element("software", "Lumora");
    x.close();
    x.close();
    writePartList(x, song, parts);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        writePart(x, song, frame, parts[i], i,
                  i == 0 ? std::span<const std::vector<Harmony>>(harmonies)
                         : std::span<const std::vector<Harmony>>());
    }
    return x.text();
}

bool SaveMusicXml(const Song& song, const std::string& path, std::string& error) {
    const std::string text = musicXmlDocument(song);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return writeFileAtomically(path, std::span<const std::uint8_t>(bytes, text.size()), error);
}

}  // namespace lumora

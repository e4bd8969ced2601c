#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/LyricsLine.h"
#include "editing/MeasureLayout.h"
#include "editing/NoteWriter.h"
#include "editing/ToolState.h"
#include "files/GbkCodec.h"
#include "harmony/KeyChordCodes.h"
#include "interchange/ChordFinder.h"
#include "interchange/ImportedMusic.h"
#include "interchange/ImportedNoteMarks.h"
#include "interchange/ImportedStructure.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

constexpr int kBeat = 96;
constexpr int kGrid = 12;  // a thirty-second note
constexpr int kMaxOctaveDots = 3;
constexpr int kMaxExtraParts = 18;
// Far beyond the end of any song the grid holds (2000 measures of 4/4); a
// note or chord past it makes the song too long before anything is laid out.
constexpr int kLatestUnit = 2000 * 4 * kBeat;

// Key codes by fifths from C, -7 (bC) .. 7 (#C).
constexpr std::array<std::uint8_t, 15> kDiaoByFifths = {35, 39, 36, 33, 37, 34, 6, 3,
                                                        7,  4,  1,  5,  2,  22, 19};

// Degree (1..7) and accidental of each pitch class above the tonic, as a
// jianpu reader spells it: #1, b3, #4, #5, b7.
struct Spelling {
    int degree;
    int accidental;
};
constexpr std::array<Spelling, 12> kSpelling = {{{1, 0},
                                                 {1, 1},
                                                 {2, 0},
                                                 {3, -1},
                                                 {3, 0},
                                                 {4, 0},
                                                 {4, 1},
                                                 {5, 0},
                                                 {5, 1},
                                                 {6, 0},
                                                 {7, -1},
                                                 {7, 0}}};

// Chord roots by pitch class: letter (1 A .. 7 G) with a sharp, or with a flat.
struct RootSpelling {
    std::uint8_t sharp;
    std::uint8_t flat;
};
constexpr std::array<RootSpelling, 12> kRootSpelling = {
    {{3 * 32, 3 * 32},
     {3 * 32 + kChordSharp, 4 * 32 + kChordFlat},
     {4 * 32, 4 * 32},
     {4 * 32 + kChordSharp, 5 * 32 + kChordFlat},
     {5 * 32, 5 * 32},
     {6 * 32, 6 * 32},
     {6 * 32 + kChordSharp, 7 * 32 + kChordFlat},
     {7 * 32, 7 * 32},
     {7 * 32 + kChordSharp, 1 * 32 + kChordFlat},
     {1 * 32, 1 * 32},
     {1 * 32 + kChordSharp, 2 * 32 + kChordFlat},
     {2 * 32, 2 * 32}}};

int floorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int roundToGrid(int units) {
    return floorDiv(units + kGrid / 2, kGrid) * kGrid;
}

// A stretch of one part after rounding: a note (pitch >= 0) or, inside a
// triplet group, a rest. Stretches never overlap.
struct Stretch {
    int onset = 0;
    int end = 0;
    int pitch = -1;
    int letter = 0;                // as ImportedNote::letter
    int tripletCode = -1;          // the group's time code, or -1 for a plain value
    std::vector<Syllable> lyrics;  // by verse
    NoteMarks marks{};
    bool slurNext = false;
    std::vector<ImportedGrace> graces{};
    bool graceSlash = false;
};

struct PartCounts {
    int moved = 0;
    int overlapping = 0;
    int brokenTriplets = 0;
};

// The time code of a triplet note of this sounding length, or -1.
int tripletCodeOf(int duration) {
    switch (duration) {
        case 64:
            return 0;
        case 32:
            return 1;
        case 16:
            return 2;
        default:
            return -1;
    }
}

// The notes of one part with overlaps taken apart: a note that starts while
// another sounds ends that one, unless it is a lower note lying inside it (an
// inner voice), which is left out.
std::vector<ImportedNote> topNotes(const ImportedPart& part, PartCounts& counts) {
    std::vector<ImportedNote> notes;
    for (const ImportedNote& n : part.notes) {
        if (n.duration > 0 && n.onset >= 0 && (n.pitch >= 0 || n.triplet)) {
            notes.push_back(n);
        }
    }
    std::ranges::stable_sort(notes, [](const ImportedNote& a, const ImportedNote& b) {
        return a.onset != b.onset ? a.onset < b.onset : a.pitch > b.pitch;
    });
    std::vector<ImportedNote> kept;
    for (ImportedNote& n : notes) {
        if (!kept.empty()) {
            ImportedNote& k = kept.back();
            const int kEnd = k.onset + k.duration;
            if (n.onset < kEnd) {
                const bool inside = n.onset + n.duration <= kEnd;
                if (k.pitch >= 0 && n.pitch >= 0) {
                    ++counts.overlapping;
                }
                if (n.onset == k.onset || (inside && n.pitch < k.pitch)) {
                    continue;
                }
                k.duration = n.onset - k.onset;
            }
        }
        kept.push_back(std::move(n));
    }
    return kept;
}

// Whether notes i, i+1, i+2 form a triplet group the song can hold: three
// triplet notes of one value, one after the other, within one measure.
int tripletGroupAt(const std::vector<ImportedNote>& notes, std::size_t i, int measure) {
    if (i + 2 >= notes.size()) {
        return -1;
    }
    const ImportedNote& first = notes[i];
    const int code = tripletCodeOf(first.duration);
    if (code < 0 || first.onset % kGrid != 0) {
        return -1;
    }
    for (std::size_t k = 1; k < 3; ++k) {
        const ImportedNote& n = notes[i + k];
        if (!n.triplet || n.duration != first.duration ||
            n.onset != first.onset + static_cast<int>(k) * first.duration) {
            return -1;
        }
    }
    const int end = first.onset + 3 * first.duration;
    return first.onset / measure == (end - 1) / measure ? code : -1;
}

// The part on the song's grid: triplet groups as they are, every other note
// rounded to thirty-seconds; rests outside triplet groups are dropped (gaps
// are rests).
std::vector<Stretch> quantise(const ImportedPart& part, int measure, PartCounts& counts) {
    const std::vector<ImportedNote> notes = topNotes(part, counts);
    std::vector<Stretch> out;
    for (std::size_t i = 0; i < notes.size();) {
        const ImportedNote& n = notes[i];
        if (n.triplet) {
            if (const int code = tripletGroupAt(notes, i, measure); code >= 0) {
                for (std::size_t k = 0; k < 3; ++k) {
                    const ImportedNote& m = notes[i + k];
                    out.push_back({m.onset, m.onset + m.duration, m.pitch, m.letter, code, m.lyrics,
                                   m.marks, m.slurNext, m.graces, m.graceSlash});
                }
                i += 3;
                continue;
            }
            if (n.pitch >= 0) {
                ++counts.brokenTriplets;
            }
        }
        ++i;
        if (n.pitch < 0) {
            continue;
        }
        Stretch s{roundToGrid(n.onset),
                  roundToGrid(n.onset + n.duration),
                  n.pitch,
                  n.letter,
                  -1,
                  n.lyrics,
                  n.marks,
                  n.slurNext,
                  n.graces,
                  n.graceSlash};
        if (s.end <= s.onset) {
            s.end = s.onset + kGrid;
        }
        if (!n.triplet && (s.onset != n.onset || s.end != n.onset + n.duration)) {
            ++counts.moved;
        }
        out.push_back(std::move(s));
    }
    // Triplet groups keep their place; a plain note that rounding brought
    // into one starts after it or ends before it, and of two plain notes the
    // earlier one ends where the later one starts.
    std::vector<std::pair<int, int>> groups;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].tripletCode >= 0 && (groups.empty() || groups.back().second <= out[i].onset)) {
            const int length = 3 * (out[i].end - out[i].onset);
            groups.emplace_back(out[i].onset, out[i].onset + length);
        }
    }
    std::vector<Stretch> plain;
    std::vector<Stretch> placed;
    for (Stretch& s : out) {
        if (s.tripletCode >= 0) {
            placed.push_back(std::move(s));
            continue;
        }
        for (const auto& [from, to] : groups) {
            if (s.onset >= from && s.onset < to) {
                s.onset = to;
            } else if (s.onset < from && s.end > from) {
                s.end = from;
            }
        }
        if (s.end > s.onset) {
            plain.push_back(std::move(s));
        }
    }
    std::ranges::stable_sort(plain, {}, &Stretch::onset);
    std::vector<Stretch> kept;
    for (Stretch& s : plain) {
        if (!kept.empty() && kept.back().end > s.onset) {
            if (kept.back().onset == s.onset) {
                continue;  // rounded onto a note already placed
            }
            kept.back().end = s.onset;
        }
        kept.push_back(std::move(s));
    }
    std::ranges::move(kept, std::back_inserter(placed));
    std::ranges::stable_sort(placed, {}, &Stretch::onset);
    return placed;
}

// A written pitch: the note code 2..8, the accidental against the key's
// scale and the octave dots (negative below).
struct Written {
    std::uint8_t code = kCodeRest;
    int accidental = 0;
    int octave = 0;
};

// Spells pitches in the song's key: as the source spells them when it does
// (its letter gives the degree, if one sharp or flat or none reaches the
// pitch from there), otherwise an out-of-key tone as a jianpu reader expects
// it (#1, b3, #4, #5, b7), or as the chord in force at the note's onset
// spells it when the tone belongs to that chord (b6 under bA, #6 under #F).
class Speller {
  public:
    Speller(std::uint8_t diao, const std::vector<ImportedChord>& chords)
        : keyShift_(melodyKeyShift(diao)), tonicLetter_(diao % 16), chords_(chords) {
        std::ranges::stable_sort(chords_, {}, &ImportedChord::onset);
    }

    Written spell(int pitch, int letter, int onset) {
        const int rel = pitch - keyShift_ - 60;
        int octave = floorDiv(rel, 12);
        const int pitchClass = rel - 12 * octave;
        const Spelling plain = kSpelling[static_cast<std::size_t>(pitchClass)];
        Written w{static_cast<std::uint8_t>(plain.degree + 1), plain.accidental, octave};
        const std::optional<Written> spelt = spelledAs(rel, letter);
        if (spelt) {
            w = *spelt;
        } else if (plain.accidental != 0) {
            if (const auto chordDegree = degreeInChord(pitch, onset)) {
                const int natural = kNaturalClass[static_cast<std::size_t>(*chordDegree - 1)];
                const int accidental = pitchClass - natural;
                if (accidental == 1 || accidental == -1) {
                    w.code = static_cast<std::uint8_t>(*chordDegree + 1);
                    w.accidental = accidental;
                }
            }
        }
        if (w.octave > kMaxOctaveDots || w.octave < -kMaxOctaveDots) {
            folded_ = true;
            w.octave = std::clamp(w.octave, -kMaxOctaveDots, kMaxOctaveDots);
        }
        return w;
    }

    bool folded() const { return folded_; }

  private:
    static constexpr std::array<int, 7> kNaturalClass = {0, 2, 4, 5, 7, 9, 11};

    // The pitch rel semitones above the tonic written on the degree of the
    // letter (1 = A .. 7 = G), if at most one sharp or flat reaches it from
    // there; B#, Cb and their like keep their octave as spelt.
    std::optional<Written> spelledAs(int rel, int letter) const {
        if (letter < 1 || letter > 7 || tonicLetter_ < 1 || tonicLetter_ > 7) {
            return std::nullopt;
        }
        const int degree = ((letter - tonicLetter_) % 7 + 7) % 7;
        const int natural = kNaturalClass[static_cast<std::size_t>(degree)];
        int accidental = ((rel - natural) % 12 + 12) % 12;
        if (accidental > 6) {
            accidental -= 12;
        }
        if (accidental < -1 || accidental > 1) {
            return std::nullopt;
        }
        return Written{static_cast<std::uint8_t>(degree + 2), accidental,
                       floorDiv(rel - natural - accidental, 12)};
    }

    // The degree (1..7) the chord at onset names this pitch with, if it is
    // one of the chord's tones: the letters of root, third, fifth and seventh
    // counted from the tonic's letter.
    std::optional<int> degreeInChord(int pitch, int onset) const {
        const auto after = std::ranges::upper_bound(chords_, onset, {}, &ImportedChord::onset);
        if (after == chords_.begin() || tonicLetter_ < 1 || tonicLetter_ > 7) {
            return std::nullopt;
        }
        const ImportedChord& chord = *std::prev(after);
        const int root = ((chord.root % 12) + 12) % 12;
        const bool minor =
            chord.kind == ImportedChordKind::Minor || chord.kind == ImportedChordKind::MinorSeventh;
        const bool seventh = chord.kind == ImportedChordKind::Seventh ||
                             chord.kind == ImportedChordKind::MinorSeventh;
        const std::array<int, 4> intervals = {0, minor ? 3 : 4, 7, seventh ? 10 : -1};
        const RootSpelling spelling = kRootSpelling[static_cast<std::size_t>(root)];
        const int rootLetter = (chord.flat ? spelling.flat : spelling.sharp) / 32;
        for (std::size_t k = 0; k < intervals.size(); ++k) {
            if (intervals[k] >= 0 && (root + intervals[k]) % 12 == ((pitch % 12) + 12) % 12) {
                const int letter = rootLetter - 1 + 2 * static_cast<int>(k);
                return ((letter - (tonicLetter_ - 1)) % 7 + 7) % 7 + 1;
            }
        }
        return std::nullopt;
    }

    int keyShift_;
    int tonicLetter_;
    std::vector<ImportedChord> chords_;
    bool folded_ = false;
};

// One character of a measure before it becomes a cell.
enum class AtomKind { Note, Dot, Dash };
struct Atom {
    AtomKind kind = AtomKind::Note;
    int timeCode = 0;
};

// A note or rest from `from` to `to` within one measure (units from its
// opening bar), as jianpu writes it: whole beats from a beat as the digit and
// dashes (a dotted quarter as quarter and dot), the rest beat by beat in
// underlined values, a dotted eighth or sixteenth where it starts its beat
// or half beat. A rest is never dotted nor dashed.
std::vector<Atom> atomsOf(int from, int to, bool rest) {
    std::vector<Atom> atoms;
    int pos = from;
    while (pos < to) {
        const int left = to - pos;
        if (pos % kBeat == 0 && left >= kBeat && !rest) {
            if (left == kBeat + kBeat / 2) {
                atoms.push_back({AtomKind::Note, 0});
                atoms.push_back({AtomKind::Dot, 0});
                pos = to;
                continue;
            }
            const int beats = left / kBeat;
            atoms.push_back({AtomKind::Note, 0});
            for (int b = 1; b < beats; ++b) {
                atoms.push_back({AtomKind::Dash, 0});
            }
            pos += beats * kBeat;
            continue;
        }
        const int chunk = std::min(to, (pos / kBeat + 1) * kBeat) - pos;
        if (!rest && chunk == 72 && pos % kBeat == 0) {
            atoms.push_back({AtomKind::Note, 1});
            atoms.push_back({AtomKind::Dot, 0});
        } else if (!rest && chunk == 36 && pos % 24 == 0) {
            atoms.push_back({AtomKind::Note, 2});
            atoms.push_back({AtomKind::Dot, 0});
        } else {
            for (const std::uint8_t code : splitIntoTimeCodes(chunk)) {
                atoms.push_back({AtomKind::Note, code});
            }
        }
        pos += chunk;
    }
    return atoms;
}

// The cells of one line's measure, from its opening bar on. The accidentals
// written so far in the measure are kept as the melody player counts them:
// they act on their degree until the bar line, a natural cancels them.
class MeasureCells {
  public:
    explicit MeasureCells(Speller& speller) : speller_(speller) {
        cells_.push_back(Cell{kCodeBar, 0});
    }

    void rests(int from, int to) {
        for (const Atom& a : atomsOf(from, to, true)) {
            cells_.push_back(Cell{kCodeRest, static_cast<std::uint8_t>(a.timeCode)});
        }
    }

    // A note from `from` to `to` of one that starts at `onset` (units from
    // the start of the song); `struck` false when it carries on a note tied
    // from the measure before, `tiedOn` when it goes on into the next.
    void note(int from, int to, int pitch, int letter, int onset, bool struck, bool tiedOn) {
        const Written w = speller_.spell(pitch, letter, onset);
        if (struck) {
            markAccidental(w);
        }
        std::size_t lastNote = 0;
        for (const Atom& a : atomsOf(from, to, false)) {
            if (a.kind == AtomKind::Note) {
                if (lastNote != 0) {
                    cells_[lastNote].note |= kFlagTie;
                }
                lastNote = cells_.size();
                cells_.push_back(Cell{w.code, composeAttribute(a.timeCode, w.octave)});
            } else {
                cells_.push_back(Cell{a.kind == AtomKind::Dot ? kCodeDot : kCodeDash, 0});
            }
        }
        if (tiedOn && lastNote != 0) {
            cells_[lastNote].note |= kFlagTie;
        }
    }

    void triplet(int pitch, int letter, int onset, int code) {
        if (pitch < 0) {
            cells_.push_back(Cell{static_cast<std::uint8_t>(kCodeRest | kFlagTriplet),
                                  static_cast<std::uint8_t>(code)});
            return;
        }
        const Written w = speller_.spell(pitch, letter, onset);
        markAccidental(w);
        cells_.push_back(Cell{static_cast<std::uint8_t>(w.code | kFlagTriplet),
                              composeAttribute(code, w.octave)});
    }

    const std::vector<Cell>& cells() const { return cells_; }

  private:
    void markAccidental(const Written& w) {
        int& state = accidentals_[w.code];
        if (state == w.accidental) {
            return;
        }
        if (w.accidental == 0 || state != 0) {
            cells_.push_back(Cell{kCodeNatural, 0});
            state = 0;
        }
        if (w.accidental != 0) {
            cells_.push_back(Cell{w.accidental > 0 ? kCodeSharp : kCodeFlat, 0});
            state = w.accidental;
        }
    }

    Speller& speller_;
    std::array<int, 9> accidentals_{};
    std::vector<Cell> cells_;
};

// Where each part goes: its melody line and the lyrics lines of its verses under it.
struct PartPlace {
    std::size_t part = 0;
    int line = 0;
    std::vector<std::pair<std::size_t, int>> verseLines;  // (verse, lyrics line)
    std::vector<Stretch> stretches;
    std::size_t next = 0;  // the first stretch not yet written in full
};

// The channel of the n-th part's line: 1..15 in turn without 9, which General
// MIDI keeps for the drums (and 0, the chord line's).
std::uint8_t melodyChannel(std::size_t n) {
    constexpr std::array<std::uint8_t, 14> kChannels = {1, 2,  3,  4,  5,  6,  7,
                                                        8, 10, 11, 12, 13, 14, 15};
    return kChannels[n % kChannels.size()];
}

// The verses that have a syllable on some note of the part, in order.
std::vector<std::size_t> versesOf(const ImportedPart& part) {
    std::vector<bool> sung;
    for (const ImportedNote& n : part.notes) {
        sung.resize(std::max(sung.size(), n.lyrics.size()));
        for (std::size_t v = 0; v < n.lyrics.size(); ++v) {
            sung[v] = sung[v] || !n.lyrics[v].text.empty();
        }
    }
    std::vector<std::size_t> verses;
    for (std::size_t v = 0; v < sung.size(); ++v) {
        if (sung[v]) {
            verses.push_back(v);
        }
    }
    return verses;
}

std::string partName(const ImportedPart& part, std::size_t index) {
    return part.name.empty() ? "声部" + std::to_string(index + 1) : part.name;
}

// Writes one line's measure [start, start + length) of its part; a pickup
// holds only its last part, from start + skip on, with the beats where the
// whole measure has them.
std::vector<Cell> lineMeasure(PartPlace& place, int start, int length, Speller& speller, int skip) {
    MeasureCells cells(speller);
    const int end = start + length;
    int pos = start + skip;
    std::size_t i = place.next;
    for (; i < place.stretches.size() && place.stretches[i].onset < end; ++i) {
        const Stretch& s = place.stretches[i];
        if (s.end <= start) {
            continue;
        }
        const int from = std::max(s.onset, start + skip);
        if (from > pos) {
            cells.rests(pos - start, from - start);
        }
        if (s.tripletCode >= 0) {
            cells.triplet(s.pitch, s.letter, s.onset, s.tripletCode);
        } else {
            const int to = std::min(s.end, end);
            cells.note(from - start, to - start, s.pitch, s.letter, s.onset, s.onset >= start,
                       s.end > end);
        }
        pos = std::min(s.end, end);
        if (s.end > end) {
            break;
        }
    }
    place.next = i;
    if (pos < end) {
        cells.rests(pos - start, length);
    }
    return cells.cells();
}

// The column of each note or rest that starts at a time of the measure whose
// opening bar is at B, by its time from that bar.
std::vector<std::pair<int, int>> startColumns(const Song& song, int line, int B) {
    std::vector<std::pair<int, int>> starts;
    const track& t = song.Tracks[static_cast<std::size_t>(line)];
    int time = 0;
    for (int c = B + 1; c < song.SongHeader.EndColumn; ++c) {
        const std::uint8_t v = song.ScoreGrid.note(c, line);
        if (v == kCodeBar) {
            starts.emplace_back(time, c);
            break;
        }
        const std::uint8_t code = cellCode(v);
        if (code >= 1 && code <= 8) {
            starts.emplace_back(time, c);
        }
        time += t.getTime(song, static_cast<std::int16_t>(c));
    }
    return starts;
}

// Puts the syllables of the part's notes that start in the measure under
// their notes, each verse on its lyrics line: whole among the song's
// syllables, and its first character in the line's text.
void writeLyrics(Song& song, const PartPlace& place, int B, int start, int length,
                 GbkEncoder& gbk) {
    if (place.verseLines.empty()) {
        return;
    }
    const auto starts = startColumns(song, place.line, B);
    for (const Stretch& s : place.stretches) {
        if (s.onset < start) {
            continue;
        }
        if (s.onset >= start + length) {
            break;
        }
        const auto at = std::ranges::find_if(
            starts, [&](const auto& st) { return st.first == s.onset - start; });
        if (at == starts.end()) {
            continue;
        }
        const auto col = static_cast<std::size_t>(at->second);
        for (const auto& [verse, line] : place.verseLines) {
            if (verse >= s.lyrics.size() || s.lyrics[verse].text.empty()) {
                continue;
            }
            std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
            if (col < geci.size()) {
                geci[col] = lyricsColumnCharacter(s.lyrics[verse], gbk);
                song.Extras.syllables[static_cast<std::size_t>(line)][at->second] =
                    fittedSyllable(s.lyrics[verse]);
            }
        }
    }
}

std::uint8_t chordCode(const ImportedChord& chord) {
    const RootSpelling r = kRootSpelling[static_cast<std::size_t>(((chord.root % 12) + 12) % 12)];
    std::uint8_t code = chord.flat ? r.flat : r.sharp;
    switch (chord.kind) {
        case ImportedChordKind::Minor:
            code |= kChordMinor;
            break;
        case ImportedChordKind::Seventh:
            code |= kChordSeventh;
            break;
        case ImportedChordKind::MinorSeventh:
            code |= kChordMinor | kChordSeventh;
            break;
        case ImportedChordKind::Major:
            break;
    }
    return code;
}

// The chord line's pattern for chords heard in a file: "分解和弦" in the
// figure of the metre, whose every group lasts the measure, so that the
// bar line, which starts the pattern again, cuts none.
std::uint8_t brokenChordPattern(int beatsPerMeasure) {
    switch (beatsPerMeasure) {
        case 3:
            return 20;
        case 2:
            return 21;
        default:
            return 2;
    }
}

// The chords of a song, sorted by onset. Heard chords are spelled for the
// key, and one that the chord before already holds is left out: the chord
// line shows a name, and starts its pattern again, only where one is written.
std::vector<ImportedChord> songChords(const ImportedMusic& music, int fifths) {
    std::vector<ImportedChord> chords = music.chords;
    std::ranges::stable_sort(chords, {}, &ImportedChord::onset);
    if (!music.chordsHeard) {
        return chords;
    }
    std::vector<ImportedChord> changes;
    for (ImportedChord chord : chords) {
        chord.root = ((chord.root % 12) + 12) % 12;
        chord.flat = chordRootFlat(chord.root, fifths);
        if (changes.empty() || changes.back().root != chord.root ||
            changes.back().kind != chord.kind) {
            changes.push_back(chord);
        }
    }
    return changes;
}

// The chord of each beat of the measure on the chord line, from chords
// sorted by onset; a beat keeps the first chord that starts in it. The first
// chord written gets the pattern, if any (0 for none), which is then spent.
// Gives the number of chords left out.
int writeChords(Song& song, const std::vector<ImportedChord>& chords, int B, int start, int length,
                std::uint8_t& pattern) {
    std::vector<int> beatColumns;
    for (int c = B + 1; c < song.SongHeader.EndColumn; ++c) {
        const std::uint8_t v = song.ScoreGrid.note(c, kChordLine);
        if (v == kCodeBar) {
            break;
        }
        if (v != 0) {
            beatColumns.push_back(c);
        }
    }
    std::vector<bool> taken(beatColumns.size(), false);
    int leftOut = 0;
    for (auto it = std::ranges::lower_bound(chords, start, {}, &ImportedChord::onset);
         it != chords.end() && it->onset < start + length; ++it) {
        const auto beat = static_cast<std::size_t>((it->onset - start) / kBeat);
        if (beat < beatColumns.size() && !taken[beat]) {
            taken[beat] = true;
            song.ScoreGrid.setCell(beatColumns[beat], kChordLine, Cell{chordCode(*it), pattern});
            pattern = 0;
        } else {
            ++leftOut;
        }
    }
    return leftOut;
}

// Writes every part's cells of the measure just added (opening bar at B, the
// song's last measure) one after the other from the opening bar, each line
// closed by its own bar, and lays the measure out once: the layout walks each
// line by time and puts them all in step, as after a write.
bool layOutMeasure(EditContext& ctx, std::vector<PartPlace>& places, std::int16_t B, int start,
                   int length, int skip, Speller& speller) {
    Song& song = ctx.song;
    CellGrid& grid = song.ScoreGrid;
    const int templateClosing = song.SongHeader.EndColumn - 1;
    int closing = templateClosing;
    std::vector<std::vector<Cell>> lines;
    lines.reserve(places.size());
    for (PartPlace& place : places) {
        lines.push_back(lineMeasure(place, start, length, speller, skip));
        closing = std::max(closing, B + static_cast<int>(lines.back().size()));
    }
    if (closing > kLastColumn) {
        return false;
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        const int line = places[i].line;
        const std::vector<Cell>& cells = lines[i];
        for (int c = B + 1; c <= closing; ++c) {
            grid.setCell(c, line, Cell{});
        }
        for (std::size_t k = 1; k < cells.size(); ++k) {
            grid.setCell(B + static_cast<int>(k), line, cells[k]);
        }
        grid.setCell(B + static_cast<int>(cells.size()), line, Cell{kCodeBar, 0});
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(closing + 1);
    for (track& t : song.Tracks) {
        if (t.shuxing == kKindLyrics) {
            t.geci += FullWidthSpaces(closing - templateClosing);
        }
    }
    return RelayoutMeasure(ctx, B, static_cast<std::int16_t>(closing - 1));
}

std::int16_t timeSignatureOf(int beats) {
    switch (beats) {
        case 4:
            return kTime44;
        case 3:
            return kTime34;
        case 2:
            return kTime24;
        default:
            return -1;
    }
}

}  // namespace

ImportOutcome buildImportedSong(const ImportedMusic& music, Song& song, UiHost& ui) {
    ImportOutcome outcome;
    outcome.warnings = music.warnings;
    const std::int16_t timeSignature = timeSignatureOf(music.beatsPerMeasure);
    if (timeSignature < 0) {
        outcome.error = "不支持每小节" + std::to_string(music.beatsPerMeasure) + "拍的拍号。";
        return outcome;
    }
    const int measure = music.beatsPerMeasure * kBeat;
    const int fifths = std::clamp(music.keyFifths, -7, 7);
    const std::uint8_t diao = kDiaoByFifths[static_cast<std::size_t>(fifths + 7)];

    const bool beyond =
        std::ranges::any_of(music.chords,
                            [](const ImportedChord& c) { return c.onset > kLatestUnit; }) ||
        std::ranges::any_of(music.parts, [](const ImportedPart& part) {
            return std::ranges::any_of(part.notes, [](const ImportedNote& n) {
                return n.onset > kLatestUnit || n.duration > kLatestUnit;
            });
        });
    if (beyond) {
        outcome.error = kSongTooLongMessage;
        return outcome;
    }

    RecordingUiHost quiet;
    PlaybackState playback;
    Song built;
    InitSong(built, quiet);
    NewSong(built,
            NewSongChoice{.title = music.title.empty() ? kUntitledTitle : music.title,
                          .JiePai = timeSignature,
                          .Diao = diao},
            quiet);
    EditContext ctx{built, playback, quiet};
    const int tempo = std::clamp(music.tempo, int{kSlowestTempo}, int{kFastestTempo});
    if (tempo != music.tempo) {
        outcome.warnings.push_back("速度每分钟" + std::to_string(music.tempo) + "拍超出范围，改为" +
                                   std::to_string(tempo) + "拍。");
    }
    built.SongHeader.Tempo = static_cast<std::int16_t>(tempo);

    // The parts on their lines; those that find no line are named in one
    // warning. Each part that fits has its melody line and its first verse's
    // lyrics line; the lines left over go to further verses, part by part.
    std::vector<std::vector<std::size_t>> verses;
    std::vector<bool> fits;
    int spare = kLines - (kMainMelodyLine + 1);
    for (std::size_t p = 0; p < music.parts.size(); ++p) {
        verses.push_back(versesOf(music.parts[p]));
        const int needed = (p == 0 ? 0 : 1) + (verses.back().empty() ? 0 : 1);
        fits.push_back(p == 0 || (p <= kMaxExtraParts && needed <= spare));
        if (fits.back()) {
            spare = std::max(0, spare - needed);
        }
    }
    PartCounts counts;
    std::vector<PartPlace> places;
    std::string leftOut;
    std::string versesLeftOut;
    int nextLine = kMainMelodyLine + 1;
    for (std::size_t p = 0; p < music.parts.size(); ++p) {
        const ImportedPart& part = music.parts[p];
        PartPlace place;
        place.part = p;
        if (!fits[p]) {
            leftOut += (leftOut.empty() ? "" : "、") + partName(part, p);
            continue;
        }
        if (p == 0) {
            place.line = kMainMelodyLine;
        } else {
            place.line = nextLine++;
            setLineKind(ctx, place.line, kKindMelody);
        }
        for (std::size_t k = 0; k < verses[p].size(); ++k) {
            const bool room = nextLine < kLines && (k == 0 || spare > 0);
            if (!room) {
                versesLeftOut += (versesLeftOut.empty() ? "" : "、") + partName(part, p) + "第" +
                                 std::to_string(verses[p][k] + 1) + "段";
                continue;
            }
            spare -= k == 0 ? 0 : 1;
            place.verseLines.emplace_back(verses[p][k], nextLine);
            setLineKind(ctx, nextLine++, kKindLyrics);
        }
        track& t = built.Tracks[static_cast<std::size_t>(place.line)];
        if (!part.name.empty()) {
            t.name = part.name;
        }
        t.yueqi_bianhao = static_cast<std::int16_t>(std::clamp(part.program, 0, 127));
        t.Chanel = melodyChannel(places.size());
        place.stretches = quantise(part, measure, counts);
        places.push_back(std::move(place));
    }
    if (!leftOut.empty()) {
        outcome.warnings.push_back("乐谱最多有21行，这些声部没有导入：" + leftOut + "。");
    }
    if (!versesLeftOut.empty()) {
        outcome.warnings.push_back("乐谱最多有21行，这些歌词没有导入：" + versesLeftOut + "。");
    }

    int last = 0;
    for (const PartPlace& place : places) {
        if (!place.stretches.empty()) {
            last = std::max(last, place.stretches.back().end);
        }
    }
    for (const ImportedChord& chord : music.chords) {
        last = std::max(last, chord.onset + 1);
    }
    const int measures =
        std::max({1, (last + measure - 1) / measure, measuresMarked(music, measure)});

    const std::vector<ImportedChord> chords = songChords(music, fifths);
    Speller speller(diao, chords);
    GbkEncoder gbk;
    int chordsLeftOut = 0;
    std::uint8_t pattern = music.chordsHeard ? brokenChordPattern(music.beatsPerMeasure) : 0;
    // A pickup is made before its notes are written, so that they are laid out in it as in any
    // measure; one the song cannot hold is padded in front with rests like the rest of the music.
    const bool pickup = music.pickup > 0 && startWithPickup(ctx, music.pickup, outcome.warnings);
    for (int m = 0; m < measures; ++m) {
        auto B = static_cast<std::int16_t>(built.SongHeader.EndColumn - 1);
        // A pickup's notes are the end of a padded first measure.
        const int skip = m == 0 && pickup ? measure - music.pickup : 0;
        if (skip > 0) {
            B = static_cast<std::int16_t>(readSong(built).measures.front().openBar);
        } else if (!extendScore(ctx)) {
            outcome.error = kSongTooLongMessage;
            return outcome;
        }
        const int start = m * measure + skip;
        const int length = measure - skip;
        if (!layOutMeasure(ctx, places, B, m * measure, measure, skip, speller)) {
            outcome.error = kSongTooLongMessage;
            return outcome;
        }
        for (const PartPlace& place : places) {
            writeLyrics(built, place, B, start, length, gbk);
        }
        chordsLeftOut += writeChords(built, chords, B, start, length, pattern);
    }

    applyImportedStructure(ctx, music, measure);

    // Marks go on the notes once every measure stands where it stays.
    const int padding = pickup ? measure - music.pickup : 0;
    int slursLeftOut = 0;
    for (const PartPlace& place : places) {
        std::vector<PlacedNote> notes;
        for (const Stretch& s : place.stretches) {
            if (s.pitch >= 0) {
                GraceNotes graces;
                graces.slash = s.graceSlash;
                for (const ImportedGrace& g : s.graces) {
                    const Written w = speller.spell(g.pitch, g.letter, s.onset);
                    graces.notes.push_back({w.code - 1, w.octave, w.accidental});
                }
                notes.push_back({s.onset - padding, s.end - padding, s.marks, s.slurNext, graces});
            }
        }
        slursLeftOut += writeImportedMarks(built, place.line, notes);
    }

    if (counts.moved > 0) {
        outcome.warnings.push_back(std::to_string(counts.moved) +
                                   "个音符的时值不在三十二分音符的网格上，已移到最近的位置。");
    }
    if (counts.brokenTriplets > 0) {
        outcome.warnings.push_back(std::to_string(counts.brokenTriplets) +
                                   "个三连音不是三个等长的音符，已写成最接近的普通时值。");
    }
    if (counts.overlapping > 0) {
        outcome.warnings.push_back(std::to_string(counts.overlapping) +
                                   "个音符与别的音符重叠，只保留了最高的音。");
    }
    if (chordsLeftOut > 0) {
        outcome.warnings.push_back(std::to_string(chordsLeftOut) +
                                   "个和弦与同一拍上先出现的和弦重叠，没有写入。");
    }
    if (slursLeftOut > 0) {
        outcome.warnings.push_back(
            std::to_string(slursLeftOut) +
            "处圆滑线没有写入：它连着的两个音音高相同（会读成延音线），或中间隔着休止符。");
    }
    if (speller.folded()) {
        outcome.warnings.push_back("有的音超出了上下三个八度点，已移到最近的八度。");
    }

    song = std::move(built);
    ui.fillTrackGrid();
    ui.setCaption(song.Caption);
    ui.showSongHeader();
    ui.setScrollMax(song.SongHeader.EndColumn);
    ui.redraw();
    outcome.ok = true;
    return outcome;
}

}  // namespace lumora

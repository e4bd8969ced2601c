/*
 * Turns a voice's note notations and directions into note marks, dynamics, hairpins and slur
 * numbers. Notation marks are read note by note through notations(). Direction dynamics and
 * hairpins are stored with their time in timed_, and placeOnNotes() gives them to notes only once
 * the whole voice is read. A mark with no exact counterpart becomes the nearest one through the
 * lookup tables, and each such substitution is recorded once in changes_. takeChanges() merges
 * those records across parts and nearestMarksWarning() joins them into one line, while
 * SlurFollower carries the open slur numbers from one kept note to the next.
 */
#include "interchange/MusicXmlNoteMarks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace lumora {

namespace {

// Pairs an element name found inside <dynamics> with the Dynamic it is read as; both tables are
// searched by this name.
struct NamedDynamic {
    std::string_view name;
    Dynamic dynamic;
};

// The dynamics a note holds as they are.
constexpr std::array<NamedDynamic, 7> kExact = {{{"pp", Dynamic::pp},
                                                 {"p", Dynamic::p},
                                                 {"mp", Dynamic::mp},
                                                 {"mf", Dynamic::mf},
                                                 {"f", Dynamic::f},
                                                 {"ff", Dynamic::ff},
                                                 {"sf", Dynamic::sf}}};
// The rest, each as the nearest of those: softer and louder ones at the
// ends of the range, sudden accents as sf, fp and pf by the loudness they
// strike with.
constexpr std::array<NamedDynamic, 18> kNearest = {{{"ppp", Dynamic::pp},
                                                    {"pppp", Dynamic::pp},
                                                    {"ppppp", Dynamic::pp},
                                                    {"pppppp", Dynamic::pp},
                                                    {"n", Dynamic::pp},
                                                    {"fff", Dynamic::ff},
                                                    {"ffff", Dynamic::ff},
                                                    {"fffff", Dynamic::ff},
                                                    {"ffffff", Dynamic::ff},
                                                    {"fp", Dynamic::f},
                                                    {"pf", Dynamic::p},
                                                    {"sfp", Dynamic::sf},
                                                    {"sfpp", Dynamic::sf},
                                                    {"sfz", Dynamic::sf},
                                                    {"sffz", Dynamic::sf},
                                                    {"sfzp", Dynamic::sf},
                                                    {"fz", Dynamic::sf},
                                                    {"rf", Dynamic::sf}}};

// exact is false when the articulation is stored as a neighbouring mark, which makes notations()
// record the substitution.
struct NamedMark {
    std::string_view name;
    NoteMark mark;
    bool exact;
};

// Searched by the child's element name inside <articulations>. Names not listed, such as a
// detached-legato, are skipped without setting a bit or recording a change.
constexpr std::array<NamedMark, 8> kArticulations = {{{"staccato", NoteMark::Staccato, true},
                                                      {"accent", NoteMark::Accent, true},
                                                      {"tenuto", NoteMark::Tenuto, true},
                                                      {"breath-mark", NoteMark::Breath, true},
                                                      {"staccatissimo", NoteMark::Staccato, false},
                                                      {"spiccato", NoteMark::Staccato, false},
                                                      {"strong-accent", NoteMark::Accent, false},
                                                      {"caesura", NoteMark::Breath, false}}};

// Missing, empty, partly numeric ("2a") or out-of-range numbers all read as 1, so an unnumbered
// start and an unnumbered stop pair up as slur 1.
int slurNumber(const pugi::xml_node& slur) {
    const std::string_view text = slur.attribute("number").value();
    int number = 1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return ec == std::errc() && end == text.data() + text.size() ? number : 1;
}

// Lower-cases each byte with std::tolower and drops every space, tab, CR and LF, also those inside
// the text, so "Cresc ." compares as "cresc.".
std::string lowered(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// The hairpin the words of a direction start: "cresc.", "crescendo",
// "dim.", "diminuendo", "decresc." ... in any case.
Hairpin hairpinOfWords(std::string_view text) {
    // Only the whole text is compared, with or without one trailing dot: "Dim." matches, but
    // "cresc. poco a poco" becomes "cresc.pocoapoco" and gives None.
    const std::string word = lowered(text);
    for (const std::string_view start : {"cresc", "crescendo"}) {
        if (word == start || word == std::string(start) + ".") {
            return Hairpin::Crescendo;
        }
    }
    for (const std::string_view start : {"dim", "dimin", "diminuendo", "decresc", "decrescendo"}) {
        if (word == start || word == std::string(start) + ".") {
            return Hairpin::Diminuendo;
        }
    }
    return Hairpin::None;
}

}  // namespace

// Mark bits are OR-ed, the dynamic already held wins over the other's, and slur numbers are
// appended as they come, so a number can appear twice.
void NoteNotations::add(const NoteNotations& other) {
    marks.marks = static_cast<std::uint8_t>(marks.marks | other.marks.marks);
    if (marks.dynamic == Dynamic::None) {
        marks.dynamic = other.marks.dynamic;
    }
    slurStarts.insert(slurStarts.end(), other.slurStarts.begin(), other.slurStarts.end());
    slurStops.insert(slurStops.end(), other.slurStops.begin(), other.slurStops.end());
}

// Keys the change as "from→to" and keeps only its first occurrence, so ten fff in a voice add one
// entry, in the order first met.
void MusicXmlNoteMarkReader::nearest(std::string_view from, std::string_view to) {
    const std::string change = std::string(from) + "→" + std::string(to);
    if (std::ranges::find(changes_, change) == changes_.end()) {
        changes_.push_back(change);
    }
}

// Takes the first child either table knows and ignores the rest of the <dynamics>; unknown
// children are passed over. An exact name returns silently, while a nearest one also records
// from→dynamicName(result).
Dynamic MusicXmlNoteMarkReader::dynamicOf(const pugi::xml_node& dynamics) {
    for (const pugi::xml_node d : dynamics.children()) {
        const std::string_view name = d.name();
        if (const auto* exact = std::ranges::find(kExact, name, &NamedDynamic::name);
            exact != kExact.end()) {
            return exact->dynamic;
        }
        if (const auto* near = std::ranges::find(kNearest, name, &NamedDynamic::name);
            near != kNearest.end()) {
            nearest(name, dynamicName(near->dynamic));
            return near->dynamic;
        }
    }
    return Dynamic::None;
}

// Every <notations> of the note is scanned. Slurs of any type other than start or stop are
// ignored, and a trill counts only as a trill-mark inside <ornaments>.
NoteNotations MusicXmlNoteMarkReader::notations(const pugi::xml_node& note) {
    NoteNotations out;
    for (const pugi::xml_node notations : note.children("notations")) {
        for (const pugi::xml_node n : notations.children()) {
            const std::string_view name = n.name();
            if (name == "slur") {
                const std::string_view type = n.attribute("type").value();
                if (type == "start") {
                    out.slurStarts.push_back(slurNumber(n));
                } else if (type == "stop") {
                    out.slurStops.push_back(slurNumber(n));
                }
            } else if (name == "fermata") {
                out.marks.set(NoteMark::Fermata, true);
            } else if (name == "ornaments") {
                if (n.child("trill-mark")) {
                    out.marks.set(NoteMark::Trill, true);
                }
            } else if (name == "articulations") {
                for (const pugi::xml_node a : n.children()) {
                    const auto* found = std::ranges::find(
                        kArticulations, std::string_view(a.name()), &NamedMark::name);
                    if (found == kArticulations.end()) {
                        continue;
                    }
                    out.marks.set(found->mark, true);
                    if (!found->exact) {
                        nearest(found->name, noteMarkName(found->mark));
                    }
                }
            } else if (name == "dynamics") {
                // A <dynamics> that yields nothing keeps a dynamic read from an earlier <dynamics>
                // of the same note.
                if (const Dynamic d = dynamicOf(n); d != Dynamic::None) {
                    out.marks.dynamic = d;
                }
            }
        }
    }
    return out;
}

// The offset is in divisions and is scaled into units, then the time is clamped at zero. E.g.
// divisions 4 gives 24 units per division, so time 480 with offset -2 becomes 432. Offsets that
// are not finite or not below 1e9 in size are ignored.
void MusicXmlNoteMarkReader::direction(const pugi::xml_node& direction, double time,
                                       double unitsPerDivision) {
    if (const pugi::xml_node offset = direction.child("offset")) {
        double value = 0;
        const std::string_view text = offset.child_value();
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && std::isfinite(value) && std::abs(value) < 1e9) {
            time = std::max(0.0, time + value * unitsPerDivision);
        }
    }
    for (const pugi::xml_node type : direction.children("direction-type")) {
        for (const pugi::xml_node d : type.children()) {
            const std::string_view name = d.name();
            // Each child of each direction-type becomes its own entry, so a direction holding both
            // dynamics and a wedge stores two marks at the same time.
            Timed mark{time, Dynamic::None, Hairpin::None};
            if (name == "dynamics") {
                mark.dynamic = dynamicOf(d);
            } else if (name == "wedge") {
                const std::string_view kind = d.attribute("type").value();
                mark.hairpin = kind == "crescendo"    ? Hairpin::Crescendo
                               : kind == "diminuendo" ? Hairpin::Diminuendo
                               : kind == "stop"       ? Hairpin::End
                                                      : Hairpin::None;
            } else if (name == "words") {
                mark.hairpin = hairpinOfWords(d.child_value());
                // Remembers that a text crescendo or diminuendo is running, so that a later dashes
                // stop can end it; wedges do not touch this flag.
                wordsHairpin_ = wordsHairpin_ || mark.hairpin != Hairpin::None;
            } else if (name == "dashes" && wordsHairpin_ &&
                       std::string_view(d.attribute("type").value()) == "stop") {
                // Only dashes that follow recognized hairpin words end a hairpin; the dashes after
                // other words give nothing, and the stop clears the flag.
                mark.hairpin = Hairpin::End;
                wordsHairpin_ = false;
            }
            // Words, tempo marks and other direction content that yield neither a dynamic nor a
            // hairpin leave no entry.
            if (mark.dynamic != Dynamic::None || mark.hairpin != Hairpin::None) {
                timed_.push_back(mark);
            }
        }
    }
}

// Works on a sorted copy so the reader stays const; stable_sort keeps marks at one time in the
// order read. The note cursor only moves forward, and each mark goes to the first pitched note
// whose onset is no more than 0.5 units before the mark, e.g. a mark at 192.4 lands on a note at
// 192. Several marks can land on one note, and a later dynamic replaces an earlier one.
void MusicXmlNoteMarkReader::placeOnNotes(std::vector<ImportedNote>& notes) const {
    std::vector<Timed> timed = timed_;
    std::ranges::stable_sort(timed, {}, &Timed::time);
    auto from = notes.begin();
    for (const Timed& t : timed) {
        from = std::find_if(from, notes.end(), [&](const ImportedNote& n) {
            return n.onset + 0.5 >= t.time && n.pitch >= 0;
        });
        if (from == notes.end()) {
            // Once no pitched note is left, this mark and all the later ones are dropped.
            return;
        }
        NoteMarks& m = from->marks;
        if (t.dynamic != Dynamic::None) {
            m.dynamic = t.dynamic;
        }
        // A hairpin that starts on a note ends the one before there as well.
        if (t.hairpin == Hairpin::Crescendo || t.hairpin == Hairpin::Diminuendo ||
            (t.hairpin == Hairpin::End && m.hairpin == Hairpin::None)) {
            // An End only fills an empty slot, so a stop and a new start at one time keep the
            // start, whichever of them came first.
            m.hairpin = t.hairpin;
        }
    }
}

// Appends this voice's changes to the list shared by all parts, skipping any already there, so the
// score's warning names each change once.
void MusicXmlNoteMarkReader::takeChanges(std::vector<std::string>& into) const {
    for (const std::string& change : changes_) {
        if (std::ranges::find(into, change) == into.end()) {
            into.push_back(change);
        }
    }
}

// An empty list gives an empty string, which the caller takes as no warning. Otherwise the result
// is a fixed lead-in, then the changes in order joined by an ideographic comma, then a closing
// full stop.
std::string nearestMarksWarning(const std::vector<std::string>& changes) {
    if (changes.empty()) {
        return {};
    }
    std::string out = "这些记号简谱里没有，改为最接近的记号：";
    for (std::size_t i = 0; i < changes.size(); ++i) {
        out += (i == 0 ? "" : "、") + changes[i];
    }
    return out + "。";
}

// Stops are handled before starts, so a note that ends slur 1 and begins a new slur 1 leaves it
// open. A start is dropped when its number is already open. It is also dropped when this note
// stopped that number with no open slur to close, which is a slur starting and stopping on one
// note.
void SlurFollower::apply(const NoteNotations& n) {
    std::vector<int> strayStops;
    for (const int number : n.slurStops) {
        if (const auto open = std::ranges::find(open_, number); open != open_.end()) {
            open_.erase(open);
        } else {
            strayStops.push_back(number);
        }
    }
    for (const int number : n.slurStarts) {
        if (std::ranges::find(strayStops, number) == strayStops.end() &&
            std::ranges::find(open_, number) == open_.end()) {
            open_.push_back(number);
        }
    }
}

}  // namespace lumora

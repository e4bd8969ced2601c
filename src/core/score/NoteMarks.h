#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/CellGrid.h"

namespace lumora {

// The marks a melody-type line writes on one note. They live in the mark
// planes of the note's own cell, so that whatever moves the note moves them:
//   plane 2: bit 0 fermata, bit 1 breath after the note, bit 2 staccato,
//     bit 3 accent, bit 4 tenuto, bit 5 trill, bit 6 grace notes stand
//     before the note (which ones: the line's entry for the note's column in
//     SongExtras::graces); bit 7 stays clear;
//   plane 3: bits 0..2 the dynamic at the note (Dynamic), bits 3..4 the
//     hairpin mark (Hairpin); bits 5..7 stay clear.
// A hairpin runs from the note that starts it to the next note on its line
// that has a dynamic, ends a hairpin or starts another one. Only notes (not
// rests, dots, dashes or bars) carry these bytes; the bar cells of the main
// melody use the same planes for the measure's marks (score/MeasureMarks.h).
enum class Dynamic : std::uint8_t { None = 0, pp, p, mp, mf, f, ff, sf };
inline constexpr int kDynamics = 8;

enum class Hairpin : std::uint8_t { None = 0, Crescendo = 1, Diminuendo = 2, End = 3 };

enum class NoteMark : std::uint8_t {
    Fermata = 0x01,
    Breath = 0x02,
    Staccato = 0x04,
    Accent = 0x08,
    Tenuto = 0x10,
    Trill = 0x20,
};
inline constexpr int kNoteMarkKinds = 6;

struct NoteMarks {
    std::uint8_t marks = 0;  // NoteMark bits
    Dynamic dynamic = Dynamic::None;
    Hairpin hairpin = Hairpin::None;
    bool graces = false;  // grace notes stand before the note

    bool has(NoteMark m) const { return (marks & static_cast<std::uint8_t>(m)) != 0; }
    void set(NoteMark m, bool on) {
        const auto bit = static_cast<std::uint8_t>(m);
        marks = static_cast<std::uint8_t>(on ? marks | bit : marks & ~bit);
    }
    bool empty() const { return *this == NoteMarks{}; }
    // Whether the note carries a mark other than its grace flag.
    bool marked() const {
        return marks != 0 || dynamic != Dynamic::None || hairpin != Hairpin::None;
    }
    friend bool operator==(const NoteMarks&, const NoteMarks&) = default;
};

// What the two mark bytes of a note say, or nothing for bits no mark uses.
std::optional<NoteMarks> decodeNoteMarks(std::uint8_t marks, std::uint8_t dynamics);
void encodeNoteMarks(const NoteMarks& m, std::uint8_t& marks, std::uint8_t& dynamics);

NoteMarks readNoteMarks(const CellGrid& grid, int col, int line);
void writeNoteMarks(CellGrid& grid, int col, int line, const NoteMarks& m);

// Whether a cell's note byte is a note (degrees 1..7) that can carry marks.
constexpr bool carriesNoteMarks(std::uint8_t noteByte) {
    const std::uint8_t code = cellCode(noteByte);
    return code >= 2 && code <= 8;
}

// The names the command line and the dump use: "fermata" ... "trill";
// "pp" ... "sf"; "cresc", "dim", "end".
std::string_view noteMarkName(NoteMark m);
std::optional<NoteMark> parseNoteMarkName(std::string_view name);
NoteMark noteMarkAt(int index);  // 0..kNoteMarkKinds-1, in bit order
std::string_view dynamicName(Dynamic d);
std::optional<Dynamic> parseDynamicName(std::string_view name);
std::string_view hairpinName(Hairpin h);
std::optional<Hairpin> parseHairpinName(std::string_view name);

// The velocity a dynamic sets (sf is an accent on one note and sets none: 0).
int dynamicVelocity(Dynamic d);

}  // namespace lumora

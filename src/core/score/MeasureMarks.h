#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/CellGrid.h"

namespace lumora {

// How the bar line that closes a measure is drawn.
enum class BarStyle : std::uint8_t { Plain = 0, Double = 1, Final = 2 };

// The jump written at the end of a measure ("To Coda", "Fine", "D.C." ...).
enum class JumpKind : std::uint8_t {
    None = 0,
    ToCoda,
    Fine,
    DaCapo,
    DaCapoAlFine,
    DaCapoAlCoda,
    DalSegno,
    DalSegnoAlFine,
    DalSegnoAlCoda,
};
inline constexpr int kJumpKinds = 9;

inline constexpr int kMinRepeatPasses = 2;
inline constexpr int kMaxRepeatPasses = 9;
inline constexpr int kMaxEnding = 8;  // endings are numbered 1..8
// A measure's own length is kept in 32nds (12 units); 0 means the time signature's.
inline constexpr int kLengthStep = 12;
inline constexpr int kMaxMeasureLength = 255 * kLengthStep;

// Everything of the song's structure that belongs to one measure. The marks
// live in the mark planes of the measure's closing bar cell, on the chord line
// and the main melody (the two lines every song has), so that whatever moves
// the measure's columns moves its marks:
//   plane 2, main melody: bit 0 repeat start (‖: before the measure), bit 1
//     repeat end (:‖ after it), bit 2 Segno and bit 3 Coda at its start,
//     bits 4..5 the closing bar's style;
//   plane 3, main melody: bits 0..3 the jump at its end, bits 4..6 the
//     repeat's passes less two;
//   plane 2, chord line: the endings the measure belongs to (bit n-1: ending n);
//   plane 3, chord line: the measure's own length in 32nds, 0 for a whole measure.
struct MeasureMarks {
    bool repeatStart = false;
    bool repeatEnd = false;
    int repeatPasses = kMinRepeatPasses;  // how often the section is played
    std::uint8_t endings = 0;
    bool segno = false;
    bool coda = false;
    JumpKind jump = JumpKind::None;
    BarStyle bar = BarStyle::Plain;
    int length = 0;  // units; 0: as the time signature says

    bool empty() const { return *this == MeasureMarks{}; }
    bool inEnding(int pass) const {
        return pass >= 1 && pass <= kMaxEnding && ((endings >> (pass - 1)) & 1) != 0;
    }
    friend bool operator==(const MeasureMarks&, const MeasureMarks&) = default;
};

// Where the length mark stands in the chord line's bar cell (Cell::marks).
inline constexpr std::size_t kLengthMarkPlane = 1;

// The four mark bytes of a closing bar, in the order of MeasureMarks' comment
// (melody plane 2, melody plane 3, chord plane 2, chord plane 3).
struct MarkBytes {
    std::uint8_t flags = 0;
    std::uint8_t jump = 0;
    std::uint8_t endings = 0;
    std::uint8_t length = 0;

    bool empty() const { return flags == 0 && jump == 0 && endings == 0 && length == 0; }
    friend bool operator==(const MarkBytes&, const MarkBytes&) = default;
};

MarkBytes markBytesAt(const CellGrid& grid, int closingBar);
void setMarkBytes(CellGrid& grid, int closingBar, MarkBytes bytes);

// What the bytes say, or nothing when no editor could have written them
// (an unknown jump or bar style, bits no mark uses, a length that is not a
// whole number of units the note writer can fill).
std::optional<MeasureMarks> decodeMarks(MarkBytes bytes);
MarkBytes encodeMarks(const MeasureMarks& marks);

MeasureMarks readMeasureMarks(const CellGrid& grid, int closingBar);
void writeMeasureMarks(CellGrid& grid, int closingBar, const MeasureMarks& marks);

// The command-line names of the jumps: "segno" and "coda" are not jumps but
// are named beside them; see parseJumpName.
std::string_view jumpName(JumpKind kind);
// The text printed over the bar: "To Coda", "Fine", "D.C.", "D.C. al Fine"...
std::string_view jumpText(JumpKind kind);
std::optional<JumpKind> parseJumpName(std::string_view name);
// "1." "2." "1.3." for the endings mask; empty for none.
std::string endingText(std::uint8_t endings);
// The endings mask of "1", "2", "1,3"; nothing for an empty or bad list.
std::optional<std::uint8_t> parseEndingList(std::string_view list);

}  // namespace lumora

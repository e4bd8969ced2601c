/*
 * Packs a measure's structure marks into four bytes of its closing bar cell, reads them back, and
 * names jumps and endings for the command line. markBytesAt and setMarkBytes move the raw bytes
 * between the grid and a MarkBytes. decodeMarks and encodeMarks convert between MarkBytes and
 * MeasureMarks, and readMeasureMarks and writeMeasureMarks chain both steps for one column. Bytes
 * that fail decoding read as empty marks, and encoding only produces forms that decoding accepts.
 */
#include "score/MeasureMarks.h"

#include <algorithm>
#include <array>

#include "model/LineKinds.h"

namespace lumora {

namespace {

constexpr std::uint8_t kRepeatStartBit = 0x01;
constexpr std::uint8_t kRepeatEndBit = 0x02;
constexpr std::uint8_t kSegnoBit = 0x04;
constexpr std::uint8_t kCodaBit = 0x08;
constexpr int kBarStyleShift = 4;
// Bits 0..5 hold the four flags and two bar-style bits; bits 6 and 7 must stay clear.
constexpr std::uint8_t kFlagBits = 0x3F;

struct JumpNames {
    std::string_view name;
    std::string_view text;
};

// Indexed by JumpKind's value, so the order must follow the enum; entry 0 stands for None.
constexpr std::array<JumpNames, kJumpKinds> kJumpNames = {{
    {"", ""},
    {"tocoda", "To Coda"},
    {"fine", "Fine"},
    {"dc", "D.C."},
    {"dcalfine", "D.C. al Fine"},
    {"dcalcoda", "D.C. al Coda"},
    {"ds", "D.S."},
    {"dsalfine", "D.S. al Fine"},
    {"dsalcoda", "D.S. al Coda"},
}};

// Offset 0 is the flags and endings plane; offset 1 is the jump and length plane.
std::uint8_t& plane(CellGrid& grid, int offset, int col, int line) {
    return grid.at(kMarkPlane + offset, col, line);
}

}  // namespace

MarkBytes markBytesAt(const CellGrid& grid, int closingBar) {
    return {grid.at(kMarkPlane, closingBar, kMainMelodyLine),
            grid.at(kMarkPlane + 1, closingBar, kMainMelodyLine),
            grid.at(kMarkPlane, closingBar, kChordLine),
            grid.at(kMarkPlane + 1, closingBar, kChordLine)};
}

void setMarkBytes(CellGrid& grid, int closingBar, MarkBytes bytes) {
    plane(grid, 0, closingBar, kMainMelodyLine) = bytes.flags;
    plane(grid, 1, closingBar, kMainMelodyLine) = bytes.jump;
    plane(grid, 0, closingBar, kChordLine) = bytes.endings;
    plane(grid, 1, closingBar, kChordLine) = bytes.length;
}

std::optional<MeasureMarks> decodeMarks(MarkBytes bytes) {
    // Rejects bytes that no encoding yields, so any decoded value encodes back to the same four
    // bytes.
    if ((bytes.flags & ~kFlagBits) != 0) {
        return std::nullopt;
    }
    const int style = bytes.flags >> kBarStyleShift;
    const int jump = bytes.jump & 0x0F;
    // High nibble 0 means two passes and 7 means nine, so nibbles 8 to 15 fail below.
    const int passes = (bytes.jump >> 4) + kMinRepeatPasses;
    // Style 3 has no BarStyle.
    if (style > static_cast<int>(BarStyle::Final) || jump >= kJumpKinds ||
        passes > kMaxRepeatPasses) {
        return std::nullopt;
    }
    MeasureMarks m;
    m.repeatStart = (bytes.flags & kRepeatStartBit) != 0;
    m.repeatEnd = (bytes.flags & kRepeatEndBit) != 0;
    m.segno = (bytes.flags & kSegnoBit) != 0;
    m.coda = (bytes.flags & kCodaBit) != 0;
    m.bar = static_cast<BarStyle>(style);
    m.jump = static_cast<JumpKind>(jump);
    m.repeatPasses = passes;
    // Passes mean something only at a repeat's end.
    if (!m.repeatEnd && passes != kMinRepeatPasses) {
        return std::nullopt;
    }
    m.endings = bytes.endings;
    // Example: byte 16 gives 192 units.
    m.length = bytes.length * kLengthStep;
    return m;
}

MarkBytes encodeMarks(const MeasureMarks& m) {
    MarkBytes b;
    b.flags = static_cast<std::uint8_t>((m.repeatStart ? kRepeatStartBit : 0) |
                                        (m.repeatEnd ? kRepeatEndBit : 0) |
                                        (m.segno ? kSegnoBit : 0) | (m.coda ? kCodaBit : 0) |
                                        (static_cast<int>(m.bar) << kBarStyleShift));
    // Without a repeat end, the passes are stored as the minimum, since decodeMarks rejects
    // anything else there.
    const int passes = m.repeatEnd ? std::clamp(m.repeatPasses, kMinRepeatPasses, kMaxRepeatPasses)
                                   : kMinRepeatPasses;
    // Example: three passes with DalSegno (6) give 0x16.
    b.jump = static_cast<std::uint8_t>(static_cast<int>(m.jump) | (passes - kMinRepeatPasses) << 4);
    b.endings = m.endings;
    // Rounds down to whole 32nds: 100 units store 8 and read back as 96; negative lengths store 0.
    b.length = static_cast<std::uint8_t>(std::clamp(m.length / kLengthStep, 0, 255));
    return b;
}

MeasureMarks readMeasureMarks(const CellGrid& grid, int closingBar) {
    // A non-column reads as no marks, and so do bytes that decodeMarks rejects.
    if (!isColumn(closingBar)) {
        return {};
    }
    return decodeMarks(markBytesAt(grid, closingBar)).value_or(MeasureMarks{});
}

void writeMeasureMarks(CellGrid& grid, int closingBar, const MeasureMarks& marks) {
    if (isColumn(closingBar)) {
        setMarkBytes(grid, closingBar, encodeMarks(marks));
    }
}

std::string_view jumpName(JumpKind kind) {
    // Uses the enum's value as the index into the nine entries.
    return kJumpNames[static_cast<std::size_t>(kind)].name;
}

std::string_view jumpText(JumpKind kind) {
    return kJumpNames[static_cast<std::size_t>(kind)].text;
}

std::optional<JumpKind> parseJumpName(std::string_view name) {
    // Starts at 1, so no name yields None.
    for (std::size_t k = 1; k < kJumpNames.size(); ++k) {
        if (kJumpNames[k].name == name) {
            return static_cast<JumpKind>(k);
        }
    }
    return std::nullopt;
}

std::string endingText(std::uint8_t endings) {
    std::string text;
    for (int n = 1; n <= kMaxEnding; ++n) {
        // Bit n-1 is ending n: mask 5 gives "1.3.".
        if (((endings >> (n - 1)) & 1) != 0) {
            text += std::to_string(n) + ".";
        }
    }
    return text;
}

std::optional<std::uint8_t> parseEndingList(std::string_view list) {
    std::uint8_t mask = 0;
    bool expectDigit = true;
    // Digits 1..8 and commas must alternate, starting and ending with a digit. "1,3" gives 5;
    // "13", "1,,3" and "1," fail; a repeated digit sets the same bit.
    for (const char c : list) {
        if (expectDigit && c >= '1' && c <= '0' + kMaxEnding) {
            mask = static_cast<std::uint8_t>(mask | 1 << (c - '1'));
            expectDigit = false;
        } else if (!expectDigit && c == ',') {
            expectDigit = true;
        } else {
            return std::nullopt;
        }
    }
    // An empty list fails here too.
    if (expectDigit) {
        return std::nullopt;
    }
    return mask;
}

}  // namespace lumora

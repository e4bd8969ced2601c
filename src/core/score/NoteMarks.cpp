/*
 * Converts a note's two mark bytes to and from NoteMarks, and maps mark, dynamic and hairpin kinds
 * to names and dynamics to velocities. readNoteMarks and writeNoteMarks decode from, or encode
 * straight into, the cell's two mark planes. Bytes that fail decoding read as empty marks. The
 * tables are indexed by enum value or bit position, so their order must follow the enums.
 */
#include "score/NoteMarks.h"

#include <array>

namespace lumora {

namespace {

constexpr std::uint8_t kMarkBits = 0x3F;
constexpr std::uint8_t kGraceBit = 0x40;
constexpr std::uint8_t kDynamicBits = 0x07;
constexpr int kHairpinShift = 3;
constexpr std::uint8_t kDynamicsByteBits = 0x1F;

// Entry i names the mark 1 << i.
constexpr std::array<std::string_view, kNoteMarkKinds> kMarkNames = {
    "fermata", "breath", "staccato", "accent", "tenuto", "trill"};
constexpr std::array<std::string_view, kDynamics> kDynamicNames = {"",   "pp", "p",  "mp",
                                                                   "mf", "f",  "ff", "sf"};
// Indexed by Dynamic value: mf gives 80, while None and sf give 0.
constexpr std::array<int, kDynamics> kVelocities = {0, 33, 49, 64, 80, 96, 112, 0};
constexpr std::array<std::string_view, 4> kHairpinNames = {"", "cresc", "dim", "end"};

}  // namespace

std::optional<NoteMarks> decodeNoteMarks(std::uint8_t marks, std::uint8_t dynamics) {
    // Only bit 7 of the mark byte and bits 5..7 of the dynamics byte are refused. Every value left
    // maps to a Dynamic and a Hairpin, since three bits cover 0..7 and two cover 0..3.
    if ((marks & ~(kMarkBits | kGraceBit)) != 0 || (dynamics & ~kDynamicsByteBits) != 0) {
        return std::nullopt;
    }
    NoteMarks m;
    m.marks = static_cast<std::uint8_t>(marks & kMarkBits);
    m.graces = (marks & kGraceBit) != 0;
    m.dynamic = static_cast<Dynamic>(dynamics & kDynamicBits);
    m.hairpin = static_cast<Hairpin>(dynamics >> kHairpinShift);
    return m;
}

void encodeNoteMarks(const NoteMarks& m, std::uint8_t& marks, std::uint8_t& dynamics) {
    // Mark bits above trill are masked off before the grace bit is added.
    marks = static_cast<std::uint8_t>((m.marks & kMarkBits) | (m.graces ? kGraceBit : 0));
    dynamics = static_cast<std::uint8_t>(static_cast<std::uint8_t>(m.dynamic) |
                                         (static_cast<std::uint8_t>(m.hairpin) << kHairpinShift));
}

NoteMarks readNoteMarks(const CellGrid& grid, int col, int line) {
    return decodeNoteMarks(grid.at(kMarkPlane, col, line), grid.at(kMarkPlane + 1, col, line))
        .value_or(NoteMarks{});
}

void writeNoteMarks(CellGrid& grid, int col, int line, const NoteMarks& m) {
    // Encodes straight into the grid's bytes through the references.
    encodeNoteMarks(m, grid.at(kMarkPlane, col, line), grid.at(kMarkPlane + 1, col, line));
}

NoteMark noteMarkAt(int index) {
    // Example: index 3 gives 0x08, Accent.
    return static_cast<NoteMark>(1 << index);
}

std::string_view noteMarkName(NoteMark m) {
    // A value that is not one of the six single bits, such as two marks combined, has no name and
    // gets an empty view.
    for (int i = 0; i < kNoteMarkKinds; ++i) {
        if (noteMarkAt(i) == m) {
            return kMarkNames[static_cast<std::size_t>(i)];
        }
    }
    return {};
}

std::optional<NoteMark> parseNoteMarkName(std::string_view name) {
    for (int i = 0; i < kNoteMarkKinds; ++i) {
        if (kMarkNames[static_cast<std::size_t>(i)] == name) {
            return noteMarkAt(i);
        }
    }
    return std::nullopt;
}

std::string_view dynamicName(Dynamic d) {
    // Masking with 7 keeps any value inside the eight-entry table.
    return kDynamicNames[static_cast<std::size_t>(d) & kDynamicBits];
}

std::optional<Dynamic> parseDynamicName(std::string_view name) {
    // Starts at 1, so None has no name to parse; the same holds for hairpins below.
    for (std::size_t i = 1; i < kDynamicNames.size(); ++i) {
        if (kDynamicNames[i] == name) {
            return static_cast<Dynamic>(i);
        }
    }
    return std::nullopt;
}

std::string_view hairpinName(Hairpin h) {
    // Masking with 3 keeps any value inside the four names.
    return kHairpinNames[static_cast<std::size_t>(h) & 3];
}

std::optional<Hairpin> parseHairpinName(std::string_view name) {
    for (std::size_t i = 1; i < kHairpinNames.size(); ++i) {
        if (kHairpinNames[i] == name) {
            return static_cast<Hairpin>(i);
        }
    }
    return std::nullopt;
}

int dynamicVelocity(Dynamic d) {
    return kVelocities[static_cast<std::size_t>(d) & kDynamicBits];
}

}  // namespace lumora

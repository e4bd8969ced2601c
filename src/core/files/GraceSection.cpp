/*
 * Turns each line's grace notes into a counted section of fixed-width entries and reads such a
 * section back into the lines. Decoding checks each entry's bounds, order and note limits, and
 * returns an empty text on success or the reason for refusal.
 */
#include "files/GraceSection.h"

#include "files/ByteIO.h"

namespace lumora {

namespace {

// The only flag bit defined; decoding refuses an entry with any other bit set.
constexpr std::uint8_t kSlash = 0x01;

}  // namespace

std::vector<std::uint8_t> encodeGraces(const std::array<LineGraces, kLines>& lines) {
    ByteWriter entries;
    std::uint32_t count = 0;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        // Each entry takes 5 bytes plus 3 per grace note, and count is passed on for the section's
        // 32-bit count.
        for (const auto& [col, graces] : lines[line]) {
            entries.u8(static_cast<std::uint8_t>(line));
            entries.u16(static_cast<std::uint16_t>(col));
            entries.u8(graces.slash ? kSlash : 0);
            entries.u8(static_cast<std::uint8_t>(graces.notes.size()));
            for (const GraceNote& n : graces.notes) {
                entries.u8(static_cast<std::uint8_t>(n.degree));
                entries.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(n.octave)));
                entries.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(n.accidental)));
            }
            ++count;
        }
    }
    return countedSection(count, entries);
}

const char* decodeGraces(std::span<const std::uint8_t> body, std::array<LineGraces, kLines>& lines,
                         int firstColumn, int lastColumn) {
    ByteReader r(body);
    const std::uint32_t count = r.u32();
    // A zero count is refused, so a present section always holds at least one entry.
    if (r.failed() || count == 0) {
        return "the grace notes section is empty or cut short";
    }
    int previous = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t line = r.u8();
        const std::uint16_t col = r.u16();
        const std::uint8_t flags = r.u8();
        const std::uint8_t size = r.u8();
        GraceNotes graces;
        graces.slash = (flags & kSlash) != 0;
        // Reading stops at kMaxGraceNotes even when size is larger; such an entry is then refused
        // as damaged below.
        for (int n = 0; n < size && n < kMaxGraceNotes; ++n) {
            GraceNote note;
            note.degree = r.u8();
            note.octave = static_cast<std::int8_t>(r.u8());
            note.accidental = static_cast<std::int8_t>(r.u8());
            graces.notes.push_back(note);
        }
        if (r.failed()) {
            return "the grace notes section is cut short";
        }
        // place orders entries across lines, so requiring it to rise strictly refuses both
        // duplicate and out-of-order entries.
        const int place = line * kColumns + col;
        if (line >= kLines || col < firstColumn || col > lastColumn || place <= previous) {
            return "grace notes stand outside the score or out of order";
        }
        if ((flags & ~kSlash) != 0 || size > kMaxGraceNotes || !validGraceNotes(graces)) {
            return "grace notes are damaged";
        }
        previous = place;
        // Entries before a failing one are already stored in lines when an error is returned.
        lines[line][col] = std::move(graces);
    }
    // Bytes left over after the last entry also make the section invalid.
    return r.remaining() == 0 ? "" : "the grace notes do not fill their section";
}

}  // namespace lumora

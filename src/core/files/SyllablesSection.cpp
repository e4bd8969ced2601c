/*
 * Writes and reads the flowed syllables of the extension block. encodeSyllables walks the lines in
 * order and packs each syllable's line, column, join flags and text after a count. decodeSyllables
 * checks each entry's range, order, flags, size and UTF-8 before storing it in extras under its
 * line and column.
 */
#include "files/SyllablesSection.h"

#include "files/ByteIO.h"
#include "model/Utf8.h"

namespace lumora {

namespace {

// Join flag bits; any other bit set marks an entry as damaged.
constexpr std::uint8_t kHyphen = 0x01;
constexpr std::uint8_t kExtend = 0x02;

}  // namespace

std::vector<std::uint8_t> encodeSyllables(const SongExtras& extras) {
    ByteWriter entries;
    std::uint32_t count = 0;
    for (std::size_t line = 0; line < extras.syllables.size(); ++line) {
        for (const auto& [col, syllable] : extras.syllables[line]) {
            // The line is narrowed to 8 bits and the column to 16 bits.
            entries.u8(static_cast<std::uint8_t>(line));
            entries.u16(static_cast<std::uint16_t>(col));
            entries.u8(static_cast<std::uint8_t>((syllable.hyphen ? kHyphen : 0) |
                                                 (syllable.extend ? kExtend : 0)));
            entries.string(syllable.text);
            ++count;
        }
    }
    // The section opens with the 32-bit count of entries that follow.
    return countedSection(count, entries);
}

const char* decodeSyllables(std::span<const std::uint8_t> body, SongExtras& extras) {
    ByteReader r(body);
    const std::uint32_t count = r.u32();
    // A section that holds no syllables is refused.
    if (r.failed() || count == 0) {
        return "the syllables section is empty or cut short";
    }
    int previous = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t line = r.u8();
        const std::uint16_t col = r.u16();
        const std::uint8_t joins = r.u8();
        const std::string text = r.string();
        if (r.failed()) {
            return "the syllables section is cut short";
        }
        const int place = line * kColumns + col;
        // Column 0 can never hold a syllable.
        if (line >= kLines || col < 1 || col > kLastColumn || place <= previous) {
            return "a syllable stands outside the score or out of order";
        }
        if ((joins & ~(kHyphen | kExtend)) != 0 || text.size() > kMaxSyllableBytes ||
            !fromUtf8(text)) {
            return "a syllable is damaged";
        }
        previous = place;
        extras.syllables[line][col] =
            Syllable{text, (joins & kHyphen) != 0, (joins & kExtend) != 0};
    }
    // Bytes left after the last entry make the section invalid.
    return r.remaining() == 0 ? "" : "the syllables do not fill their section";
}

}  // namespace lumora

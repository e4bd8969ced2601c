/*
 * Writes and reads the extension block that follows the song record. encodeSongExtension asks each
 * section encoder for its bytes and drops the empty ones. It frames the rest by tag and length and
 * wraps them in magic, version and payload length; with no sections at all it returns nothing.
 * decodeSongExtension checks that framing and hands each section to its decoder, sending marks
 * into the grid and the other sections into extras. Decoding needs the record's cells already in
 * the grid: note marks must land on a note that carries them, and a nonzero mark byte already
 * present counts as a repeated entry.
 */
#include "files/SongExtension.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "files/ByteIO.h"
#include "files/GraceSection.h"
#include "files/NamesSection.h"
#include "files/SongInfoSection.h"
#include "files/SyllablesSection.h"
#include "model/Song.h"
#include "score/MeasureMarks.h"
#include "score/NoteMarks.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

constexpr std::string_view kMagic = "LumoraX1";
// Magic, version and payload length: 14 bytes before the payload.
constexpr std::size_t kHeaderBytes = 8 + 2 + 4;
// Per measure mark: the closing bar's column and its four mark bytes.
constexpr std::size_t kMarkEntryBytes = 2 + 4;
// Per note mark: column, line and the two mark bytes.
constexpr std::size_t kNoteMarkEntryBytes = 2 + 1 + 2;

// The marks of every marked measure, or nothing when no measure has any.
std::vector<std::uint8_t> encodeMeasureMarks(const Song& song) {
    if (!song.ScoreGrid.hasMarks()) {
        return {};
    }
    ByteWriter marks;
    std::uint32_t count = 0;
    // readSong gives each measure's closing bar. Entries follow the order of reading.measures, and
    // bars with no mark bytes are left out.
    const SongReading reading = readSong(song);
    for (const MeasureReading& m : reading.measures) {
        const MarkBytes b = markBytesAt(song.ScoreGrid, m.closeBar);
        if (b.empty()) {
            continue;
        }
        marks.u16(static_cast<std::uint16_t>(m.closeBar));
        marks.u8(b.flags);
        marks.u8(b.jump);
        marks.u8(b.endings);
        marks.u8(b.length);
        ++count;
    }
    return countedSection(count, marks);
}

// Empty when the section reads well, else why not.
const char* decodeMeasureMarks(std::span<const std::uint8_t> body, CellGrid& grid) {
    ByteReader s(body);
    const std::uint32_t count = s.u32();
    // The count must fill the rest exactly: a count of 3 needs 18 bytes, no more and no less.
    if (s.failed() || s.remaining() != static_cast<std::size_t>(count) * kMarkEntryBytes) {
        return "the measure marks do not fill their section";
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t col = s.u16();
        MarkBytes b;
        b.flags = s.u8();
        b.jump = s.u8();
        b.endings = s.u8();
        b.length = s.u8();
        // Column 0 is refused, as are mark bytes that are all empty. Whether the column holds a
        // bar is left to marksFault in songFileFault.
        if (col < 1 || col > kLastColumn || b.empty()) {
            return "a measure mark stands outside the score";
        }
        // Marks already on this column mean an earlier entry named it.
        if (!markBytesAt(grid, col).empty()) {
            return "a bar carries its marks twice";
        }
        setMarkBytes(grid, col, b);
    }
    // An empty string means the section was read.
    return "";
}

// The marks of every marked note, column by column, or nothing when no note
// has any. Bar cells keep their marks in the measure marks' section.
std::vector<std::uint8_t> encodeNoteMarksSection(const Song& song) {
    if (!song.ScoreGrid.hasMarks()) {
        return {};
    }
    const CellGrid& grid = song.ScoreGrid;
    ByteWriter marks;
    std::uint32_t count = 0;
    // Columns stop at EndColumn - 1 and never reach kColumns.
    const int end = std::min<int>(song.SongHeader.EndColumn, kColumns);
    for (int col = 0; col < end; ++col) {
        for (int line = 0; line < kLines; ++line) {
            const Cell cell = grid.cell(col, line);
            if (!carriesNoteMarks(cell.note) || cell.marks == decltype(cell.marks){}) {
                continue;
            }
            marks.u16(static_cast<std::uint16_t>(col));
            marks.u8(static_cast<std::uint8_t>(line));
            marks.u8(cell.marks[0]);
            marks.u8(cell.marks[1]);
            ++count;
        }
    }
    return countedSection(count, marks);
}

const char* decodeNoteMarksSection(std::span<const std::uint8_t> body, CellGrid& grid) {
    ByteReader s(body);
    const std::uint32_t count = s.u32();
    if (s.failed() || s.remaining() != static_cast<std::size_t>(count) * kNoteMarkEntryBytes) {
        return "the note marks do not fill their section";
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t col = s.u16();
        const std::uint8_t line = s.u8();
        const std::uint8_t marks = s.u8();
        const std::uint8_t dynamics = s.u8();
        // col is unsigned, so only its upper bound needs a test; an entry with both bytes zero
        // would mark nothing and is refused.
        if (col > kLastColumn || !isLine(line) || (marks == 0 && dynamics == 0)) {
            return "a note mark stands outside the score";
        }
        // The record's cells are read by now; bar cells keep their marks in section 1.
        if (!carriesNoteMarks(grid.note(col, line))) {
            return "a note mark stands off its note";
        }
        // Nonzero mark bytes here come from an earlier entry for the same cell.
        if (grid.at(kMarkPlane, col, line) != 0 || grid.at(kMarkPlane + 1, col, line) != 0) {
            return "a note carries its marks twice";
        }
        grid.at(kMarkPlane, col, line) = marks;
        grid.at(kMarkPlane + 1, col, line) = dynamics;
    }
    return "";
}

}  // namespace

std::vector<std::uint8_t> encodeSongExtension(const Song& song) {
    ByteWriter sections;
    // Each section is framed as a tag, a 32-bit length and its bytes; an empty body writes
    // nothing, not even its tag.
    const auto add = [&](ExtensionSection tag, const std::vector<std::uint8_t>& body) {
        if (body.empty()) {
            return;
        }
        sections.u16(static_cast<std::uint16_t>(tag));
        sections.u32(static_cast<std::uint32_t>(body.size()));
        sections.raw(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    };
    add(ExtensionSection::MeasureMarks, encodeMeasureMarks(song));
    add(ExtensionSection::Names, encodeNamesSection(song.Extras.names));
    add(ExtensionSection::SongInfo, encodeSongInfo(song.Extras.info));
    add(ExtensionSection::Syllables, encodeSyllables(song.Extras));
    add(ExtensionSection::NoteMarks, encodeNoteMarksSection(song));
    add(ExtensionSection::Graces, encodeGraces(song.Extras.graces));
    const std::vector<std::uint8_t> payload = sections.take();
    // With no section at all, no block is written and the file ends with the record.
    if (payload.empty()) {
        return {};
    }
    ByteWriter w;
    w.raw(kMagic);
    w.u16(kExtensionVersion);
    w.u32(static_cast<std::uint32_t>(payload.size()));
    w.raw(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    return w.take();
}

ExtensionResult decodeSongExtension(std::span<const std::uint8_t> rest, CellGrid& grid,
                                    SongExtras& extras, std::string& detail) {
    // Bytes that do not begin with the magic count as no block, not as damage.
    if (rest.size() < kMagic.size() ||
        !std::equal(kMagic.begin(), kMagic.end(), rest.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        return ExtensionResult::None;
    }
    const auto damaged = [&](const char* why) {
        detail = why;
        return ExtensionResult::Damaged;
    };
    ByteReader r(rest.subspan(kMagic.size()));
    const std::uint16_t version = r.u16();
    const std::uint32_t length = r.u32();
    if (r.failed()) {
        return damaged("the extension block ends inside its header");
    }
    // The version is compared before the length, so a block of another version is passed over
    // whatever follows it.
    if (version != kExtensionVersion) {
        return ExtensionResult::None;  // written by a later Lumora; the record alone is read
    }
    const std::span<const std::uint8_t> payload = r.span(length);
    // The block must end exactly where the file does: with 100 bytes after the record, length must
    // be 86.
    if (r.failed() || rest.size() - kHeaderBytes != length) {
        return damaged("the extension block's length does not match the file");
    }
    ByteReader p(payload);
    // Only tags below 16 are tracked; a higher tag that repeats is passed over each time, like any
    // unknown tag.
    std::array<bool, 16> seen{};
    while (p.remaining() > 0) {
        const std::uint16_t tag = p.u16();
        const std::uint32_t size = p.u32();
        const std::span<const std::uint8_t> body = p.span(size);
        if (p.failed()) {
            return damaged("a section of the extension block is cut short");
        }
        if (tag < seen.size()) {
            if (seen[tag]) {
                return damaged("a section stands twice in the extension block");
            }
            seen[tag] = true;
        }
        const char* fault = "";
        switch (static_cast<ExtensionSection>(tag)) {
            case ExtensionSection::MeasureMarks:
                fault = decodeMeasureMarks(body, grid);
                break;
            case ExtensionSection::Names:
                fault = decodeNamesSection(body, extras.names);
                break;
            case ExtensionSection::SongInfo:
                fault = decodeSongInfo(body, extras.info);
                break;
            case ExtensionSection::Syllables:
                fault = decodeSyllables(body, extras);
                break;
            case ExtensionSection::NoteMarks:
                fault = decodeNoteMarksSection(body, grid);
                break;
            case ExtensionSection::Graces:
                fault = decodeGraces(body, extras.graces);
                break;
            default:
                break;  // a section a later Lumora added: passed over
        }
        // Decoders write into grid and extras as they go, so a damaged result can leave part of a
        // block read; decodeSongFile then returns Unreadable instead of what it built.
        if (*fault != '\0') {
            return damaged(fault);
        }
    }
    return ExtensionResult::Read;
}

}  // namespace lumora

#include "editing/MeasureClipboard.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "files/ByteIO.h"
#include "files/GraceSection.h"
#include "model/LineKinds.h"
#include "model/Utf8.h"
#include "score/MeasureMarks.h"
#include "score/NoteMarks.h"

namespace lumora {

namespace {

constexpr std::string_view kMagic = "LUMM";
constexpr std::uint16_t kVersion = 1;
// Version 2 is version 1 followed by the mark bytes of every cell (mark plane
// after mark plane, cells in the same order); a block without marks keeps version 1.
constexpr std::uint16_t kVersionWithMarks = 2;
// Version 3 is version 2 followed by the grace notes of the block's notes (as
// the song file's grace notes section holds them, by the column in the
// block); a block without grace notes keeps version 2 or 1.
constexpr std::uint16_t kVersionWithGraces = 3;

// The block goes in after an opening bar, so at most every column but the first.
constexpr int kMaxWidth = kLastColumn;

bool isBarCell(Cell cell) {
    return cellCode(cell.note) == kCodeBar;
}

// The main melody's bar columns, when they close every measure and the block;
// nothing when a measure would be empty, a bar line carries flags or the count
// of bars is not the number of measures.
std::optional<std::vector<bool>> melodyBars(const MeasureBlock& block) {
    std::vector<bool> bars(static_cast<std::size_t>(block.width), false);
    int count = 0;
    bool previousIsBar = true;  // the opening bar stands just before the block
    for (int col = 0; col < block.width; ++col) {
        const Cell cell = block.cell(col, kMainMelodyLine);
        if (!isBarCell(cell)) {
            previousIsBar = false;
            continue;
        }
        if (cell.note != kCodeBar || previousIsBar) {
            return std::nullopt;
        }
        bars[static_cast<std::size_t>(col)] = true;
        previousIsBar = true;
        ++count;
    }
    if (!previousIsBar || count != block.measures) {
        return std::nullopt;
    }
    return bars;
}

// Measure marks stand only on the measures' closing bars, of the chord line
// and the main melody, note marks only on the notes of lines that do not go by
// beats; each is one the editor writes.
bool marksWhereTheyBelong(const MeasureBlock& block) {
    for (int col = 0; col < block.width; ++col) {
        const bool bar = block.cell(col, kMainMelodyLine).note == kCodeBar;
        for (int line = 0; line < kLines; ++line) {
            const Cell cell = block.cell(col, line);
            const bool marked = cell.marks != decltype(cell.marks){};
            if (!marked || (bar && (line == kChordLine || line == kMainMelodyLine))) {
                continue;
            }
            const bool onNote =
                !block.beatLines[static_cast<std::size_t>(line)] && carriesNoteMarks(cell.note);
            if (!onNote || !decodeNoteMarks(cell.marks[0], cell.marks[1])) {
                return false;
            }
        }
        if (bar) {
            const Cell melody = block.cell(col, kMainMelodyLine);
            const Cell chord = block.cell(col, kChordLine);
            if (!decodeMarks({melody.marks[0], melody.marks[1], chord.marks[0], chord.marks[1]})) {
                return false;
            }
        }
    }
    return true;
}

bool hasGraces(const MeasureBlock& block) {
    return std::any_of(block.graces.begin(), block.graces.end(),
                       [](const LineGraces& line) { return !line.empty(); });
}

// Every note with the grace flag has its grace notes in the block and every
// grace note entry stands on such a note.
bool gracesOnTheirNotes(const MeasureBlock& block) {
    for (int line = 0; line < kLines; ++line) {
        const LineGraces& graces = block.graces[static_cast<std::size_t>(line)];
        for (int col = 0; col < block.width; ++col) {
            const Cell cell = block.cell(col, line);
            const bool flagged =
                carriesNoteMarks(cell.note) &&
                decodeNoteMarks(cell.marks[0], cell.marks[1]).value_or(NoteMarks{}).graces;
            if (flagged != graces.contains(col)) {
                return false;
            }
        }
        if (!graces.empty() && graces.rbegin()->first >= block.width) {
            return false;
        }
    }
    return true;
}

// Every line either holds nothing at all (a line without a kind, whose cells a
// song file does not keep) or has its bar lines where the main melody has them.
bool barsAligned(const MeasureBlock& block, const std::vector<bool>& bars) {
    for (int line = 0; line < kLines; ++line) {
        bool empty = true;
        bool aligned = true;
        for (int col = 0; col < block.width; ++col) {
            const Cell cell = block.cell(col, line);
            empty = empty && cell.empty();
            const bool bar = isBarCell(cell);
            aligned = aligned && bar == bars[static_cast<std::size_t>(col)] &&
                      (!bar || cell.note == kCodeBar);
        }
        if (!empty && !aligned) {
            return false;
        }
    }
    return true;
}

// Builds the text of the main melody token by token. A token is finished when
// the next one starts or its measure ends: the augmentation dots that follow a
// note join it before then, and its tie and the end of its triplet group after.
class JianpuWriter {
  public:
    void add(Cell cell) {
        const std::uint8_t code = cellCode(cell.note);
        if (code == kCodeBar) {
            closeMeasure();
        } else if (code >= kCodeRest && code <= kCodeRest + 7) {
            addNote(cell, code);
        } else if (code == kCodeDash) {
            start("-");
        } else if (code == kCodeDot) {
            // Accidentals written before a dot stay before it.
            if (tokens_.empty() || !accidentals_.empty()) {
                start(".");
            } else {
                tokens_.back() += '.';
            }
        } else if (code == kCodeSharp) {
            accidentals_ += '#';
        } else if (code == kCodeFlat) {
            accidentals_ += 'b';
        } else if (code == kCodeNatural) {
            accidentals_ += "\u266E";
        }
        // Empty columns, the zero-time marks and unknown codes have no text.
    }

    std::string take() {
        if (!tokens_.empty() || !accidentals_.empty()) {
            closeMeasure();
        }
        return std::move(text_);
    }

  private:
    void addNote(Cell cell, std::uint8_t code) {
        std::string token(1, static_cast<char>('0' + (code - kCodeRest)));
        if (code != kCodeRest) {
            // High nibble 1..7: dots above; 9..15: 1..7 dots below; 0 and 8: none.
            const int octave = cell.attr >> 4;
            if (octave >= 1 && octave <= 7) {
                token.append(static_cast<std::size_t>(octave), '\'');
            } else if (octave > 8) {
                token.append(static_cast<std::size_t>(octave - 8), ',');
            }
        }
        token.append(static_cast<std::size_t>(cell.attr & 0x0F), '_');
        const bool triplet = (cell.note & kFlagTriplet) != 0;
        if (triplet && tripletNotes_ == 0) {
            token.insert(0, "3[");
        }
        start(token);
        if ((cell.note & kFlagTie) != 0) {
            tail_ += '~';
        }
        if (triplet && ++tripletNotes_ == 3) {
            tail_ += ']';
            tripletNotes_ = 0;
        }
    }

    void finishToken() {
        if (!tokens_.empty()) {
            tokens_.back() += tail_;
        }
        tail_.clear();
    }

    // A new token, with the accidentals written before it.
    void start(const std::string& token) {
        finishToken();
        tokens_.push_back(accidentals_ + token);
        accidentals_.clear();
    }

    void closeMeasure() {
        if (!accidentals_.empty()) {
            start("");
        }
        if (tripletNotes_ > 0) {
            // A group cut short by the bar line still closes in its measure.
            tail_ += ']';
            tripletNotes_ = 0;
        }
        finishToken();
        for (const std::string& token : tokens_) {
            if (!text_.empty()) {
                text_ += ' ';
            }
            text_ += token;
        }
        tokens_.clear();
        text_ += text_.empty() ? "|" : " |";
    }

    std::string text_;
    std::vector<std::string> tokens_;  // of the current measure
    std::string tail_;                 // what the last token gets when it is finished
    std::string accidentals_;          // waiting for the token they stand before
    int tripletNotes_ = 0;             // notes of the open triplet group
};

}  // namespace

std::string encodeMeasureBlock(const MeasureBlock& block) {
    const bool marked = std::any_of(block.cells.begin(), block.cells.end(),
                                    [](const Cell& c) { return c.marks != decltype(c.marks){}; });
    ByteWriter w;
    w.reserve(16 + block.cells.size() * (marked ? 2 + kMarkPlanes : 2));
    w.raw(kMagic);
    const bool graced = hasGraces(block);
    w.u16(graced ? kVersionWithGraces : marked ? kVersionWithMarks : kVersion);
    w.i16(block.TimeSignature);
    w.u16(static_cast<std::uint16_t>(block.measures));
    w.u16(static_cast<std::uint16_t>(block.width));
    for (const Cell& cell : block.cells) {
        w.u8(cell.note);
        w.u8(cell.attr);
    }
    for (const std::u32string& lyrics : block.lyrics) {
        w.string(toUtf8(lyrics));
    }
    std::uint32_t beatLines = 0;
    for (std::size_t line = 0; line < block.beatLines.size(); ++line) {
        beatLines |= block.beatLines[line] ? std::uint32_t{1} << line : 0;
    }
    w.u32(beatLines);
    if (marked) {
        for (std::size_t m = 0; m < kMarkPlanes; ++m) {
            for (const Cell& cell : block.cells) {
                w.u8(cell.marks[m]);
            }
        }
    }
    if (graced) {
        const std::vector<std::uint8_t> graces = encodeGraces(block.graces);
        w.raw(std::string_view(reinterpret_cast<const char*>(graces.data()), graces.size()));
    }
    const std::vector<std::uint8_t> bytes = w.take();
    return {bytes.begin(), bytes.end()};
}

std::optional<MeasureBlock> decodeMeasureBlock(std::string_view bytes) {
    ByteReader r(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const auto magic = r.span(kMagic.size());
    if (r.failed() || !std::equal(magic.begin(), magic.end(), kMagic.begin())) {
        return std::nullopt;
    }
    const std::uint16_t version = r.u16();
    if (version != kVersion && version != kVersionWithMarks && version != kVersionWithGraces) {
        return std::nullopt;
    }
    MeasureBlock block;
    block.TimeSignature = r.i16();
    block.measures = r.u16();
    block.width = r.u16();
    if (r.failed() || measureUnits(block.TimeSignature) == 0 || block.measures < 1 ||
        block.width < 2 * block.measures || block.width > kMaxWidth) {
        return std::nullopt;
    }

    const auto cellCount = static_cast<std::size_t>(block.width) * kLines;
    const auto cells = r.span(cellCount * 2);
    if (r.failed()) {
        return std::nullopt;
    }
    block.cells.resize(cellCount);
    for (std::size_t i = 0; i < cellCount; ++i) {
        block.cells[i] = Cell{cells[2 * i], cells[2 * i + 1]};
    }

    for (std::u32string& lyrics : block.lyrics) {
        const std::string utf8 = r.string();
        if (r.failed()) {
            return std::nullopt;
        }
        auto decoded = fromUtf8(utf8);
        if (!decoded ||
            (!decoded->empty() && decoded->size() != static_cast<std::size_t>(block.width))) {
            return std::nullopt;
        }
        lyrics = std::move(*decoded);
    }
    const std::uint32_t beatLines = r.u32();
    if (r.failed() || (beatLines >> kLines) != 0) {
        return std::nullopt;
    }
    for (std::size_t line = 0; line < block.beatLines.size(); ++line) {
        block.beatLines[line] = ((beatLines >> line) & 1) != 0;
    }
    if (version >= kVersionWithMarks) {
        const auto marks = r.span(cellCount * kMarkPlanes);
        if (r.failed()) {
            return std::nullopt;
        }
        for (std::size_t m = 0; m < kMarkPlanes; ++m) {
            for (std::size_t i = 0; i < cellCount; ++i) {
                block.cells[i].marks[m] = marks[m * cellCount + i];
            }
        }
        // A block without marks is always written as version 1.
        const bool marked = std::any_of(block.cells.begin(), block.cells.end(), [](const Cell& c) {
            return c.marks != decltype(c.marks){};
        });
        // A flag whose grace notes are missing makes the block damaged.
        if (!marked || !marksWhereTheyBelong(block) ||
            (version == kVersionWithMarks && !gracesOnTheirNotes(block))) {
            return std::nullopt;
        }
    }
    if (version == kVersionWithGraces) {
        const auto graces = r.span(r.remaining());
        if (*decodeGraces(graces, block.graces, 0, block.width - 1) != '\0' ||
            !gracesOnTheirNotes(block)) {
            return std::nullopt;
        }
    }
    if (r.remaining() != 0) {
        return std::nullopt;
    }

    const auto bars = melodyBars(block);
    if (!bars || !barsAligned(block, *bars)) {
        return std::nullopt;
    }
    return block;
}

std::string jianpuText(const MeasureBlock& block) {
    JianpuWriter writer;
    const int width = std::min(block.width, static_cast<int>(block.cells.size() / kLines));
    for (int col = 0; col < width; ++col) {
        writer.add(block.cell(col, kMainMelodyLine));
    }
    return writer.take();
}

}  // namespace lumora

/*
 * Writes and reads the song record: a header, the signature, a line map, a block of cells for the
 * stored lines and a property record for each line, followed by the extension block.
 * encodeSongFile converts texts to GBK through TextWriter, stores cells only for lines that have a
 * kind, and appends encodeSongExtension's bytes. decodeSongFile reads the same fields in the same
 * order and refuses any value outside its range. It decodes the texts back to UTF-8, reads the
 * extension into the same grid and extras, and finally hands everything to songFileFault.
 * applySongFile moves accepted contents into a Song, putting full names over the names read from
 * the record.
 */
#include "files/SongFile.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "files/ByteIO.h"
#include "files/GbkCodec.h"
#include "files/NamesSection.h"
#include "files/SongCheck.h"
#include "files/SongExtension.h"
#include "model/InstrumentNames.h"
#include "model/LineKinds.h"
#include "model/Utf8.h"

namespace lumora {

namespace {

// The longest GBK text a record string can carry; write refuses longer ones.
constexpr std::size_t kMaxStringBytes = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint32_t kLineCount = kLines;

// One dimension of an array descriptor; readDescriptor accepts only a lower bound of 0.
struct Dimension {
    std::uint32_t count;
    std::uint32_t lowerBound;
};

// A 16-bit dimension count, then for each dimension its count and lower bound as 32-bit values.
void writeDescriptor(ByteWriter& w, std::initializer_list<Dimension> dims) {
    w.u16(static_cast<std::uint16_t>(dims.size()));
    for (const Dimension& d : dims) {
        w.u32(d.count);
        w.u32(d.lowerBound);
    }
}

// Collects the GBK form of every text, remembering the first that fails.
class TextWriter {
  public:
    explicit TextWriter(ByteWriter& out) : out_(out) {}

    // A text GBK cannot hold, or one too long, records the first such error and writes an empty
    // string, so the fields after it keep their places; encodeSongFile checks error() once all
    // texts are written.
    void write(std::string_view utf8, std::string_view what) {
        std::optional<std::string> gbk = encoder_.encode(utf8);
        if (!gbk) {
            fail(std::string(what) + " holds a character that GBK cannot encode");
            out_.string({});
        } else if (gbk->size() > kMaxStringBytes) {
            fail(std::string(what) + " is too long for a song file");
            out_.string({});
        } else {
            out_.string(*gbk);
        }
    }

    // A name never fails the save: the record keeps its stand-in, the extension block all of it.
    void writeName(std::string_view utf8) { out_.string(recordNameOf(utf8, encoder_).gbk); }

    const std::string& error() const { return error_; }

  private:
    void fail(std::string why) {
        if (error_.empty()) {
            error_ = std::move(why);
        }
    }

    ByteWriter& out_;
    GbkEncoder encoder_;
    std::string error_;
};

// The lines with a kind, in rising order; only these have cells in the record.
std::vector<int> storedLines(const Song& song) {
    std::vector<int> lines;
    for (int i = 0; i < kLines; ++i) {
        if (!song.Tracks[static_cast<std::size_t>(i)].shuxing.empty()) {
            lines.push_back(i);
        }
    }
    return lines;
}

struct RawHeader {
    std::int16_t TimeSignature;
    std::string Title;
    std::string Comment;
    std::int16_t LastLineIndex;
    std::int16_t EndColumn;
    std::int16_t Diao;
    std::int16_t Tempo;
};

// Reads the fields in write order; the caller tests for failure once, after the signature.
RawHeader readHeader(ByteReader& r) {
    RawHeader h{};
    h.TimeSignature = r.i16();
    h.Title = r.string();
    h.Comment = r.string();
    h.LastLineIndex = r.i16();
    h.EndColumn = r.i16();
    h.Diao = r.i16();
    h.Tempo = r.i16();
    return h;
}

// Reads a descriptor and checks its dimension count; the counts are returned as read.
std::optional<std::vector<Dimension>> readDescriptor(ByteReader& r, std::uint16_t dims) {
    // The dimension count must match dims, and every lower bound must be 0.
    if (r.u16() != dims || r.failed()) {
        return std::nullopt;
    }
    std::vector<Dimension> result(dims);
    for (Dimension& d : result) {
        d.count = r.u32();
        d.lowerBound = r.u32();
        if (d.lowerBound != 0) {
            return std::nullopt;
        }
    }
    if (r.failed()) {
        return std::nullopt;
    }
    return result;
}

DecodedSong unreadable(std::string detail) {
    DecodedSong d;
    d.error = SongFileError::Unreadable;
    d.detail = std::move(detail);
    return d;
}

}  // namespace

EncodedSong encodeSongFile(const Song& song, std::string_view titleText) {
    const SongHeaderRecord& h = song.SongHeader;
    if (h.EndColumn < 1 || h.EndColumn > kLastColumn) {
        return {{}, "the song's end column is out of range"};
    }
    const std::vector<int> stored = storedLines(song);
    const auto n = static_cast<std::uint32_t>(stored.size());
    // An EndColumn of 40 stores 41 columns, 0 through 40.
    const auto columns = static_cast<std::uint32_t>(h.EndColumn) + 1;

    ByteWriter w;
    w.reserve(512 + 2 * columns * n);
    TextWriter text(w);

    w.i16(h.TimeSignature);
    // The title comes from titleText rather than the header and is stored in recordNameOf's GBK
    // form.
    text.writeName(titleText);
    text.write(h.Comment, "the comment");
    // The stored line count minus one, so -1 when no line has a kind.
    w.i16(static_cast<std::int16_t>(n) - 1);
    w.i16(h.EndColumn);
    w.i16(h.Diao);
    w.i16(h.Tempo);

    w.string(kSongSignature);

    writeDescriptor(w, {{kLineCount, 0}});
    for (std::uint32_t j = 0; j < kLineCount; ++j) {
        // The map always has kLineCount entries: stored lines {0, 1, 5} give 0, 1, 5 and then
        // zeros.
        w.i16(j < n ? static_cast<std::int16_t>(stored[j]) : 0);
    }

    writeDescriptor(w, {{2, 0}, {columns, 0}, {n, 0}});
    // Bytes go plane by plane, then column, then stored line, the order decodeSongFile indexes
    // with (plane * columns + col) * lines + j.
    for (int plane = 0; plane < kBasePlanes; ++plane) {
        for (std::uint32_t col = 0; col < columns; ++col) {
            for (int line : stored) {
                w.u8(song.ScoreGrid.at(plane, static_cast<int>(col), line));
            }
        }
    }

    // Property records cover every line, stored or not.
    writeDescriptor(w, {{kLineCount, 0}});
    for (const track& t : song.Tracks) {
        w.i16(t.LineHao);
        w.i16(t.Volume);
        w.i16(t.yueqi_bianhao);
        text.write(t.shuxing, "a line's kind");
        // Lyrics are written only for lyrics lines; other lines store an empty string.
        text.write(t.shuxing == kKindLyrics ? toUtf8(t.geci) : std::string(), "the lyrics");
        text.writeName(t.name);
        w.u8(t.Chanel);
    }

    // A text error returns no bytes at all rather than a partial record.
    if (!text.error().empty()) {
        return {{}, text.error()};
    }
    std::vector<std::uint8_t> bytes = w.take();
    const std::vector<std::uint8_t> extension = encodeSongExtension(song);
    bytes.insert(bytes.end(), extension.begin(), extension.end());
    return {std::move(bytes), {}};
}

DecodedSong decodeSongFile(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    const RawHeader raw = readHeader(r);
    const std::string signature = r.string();
    if (r.failed()) {
        return unreadable("the file ends inside its header");
    }
    // A wrong signature gets its own error, apart from Unreadable.
    if (signature != kSongSignature) {
        DecodedSong d;
        d.error = SongFileError::WrongSignature;
        d.detail = "the file is not a song file";
        return d;
    }
    if (raw.EndColumn < 1 || raw.EndColumn > kLastColumn) {
        return unreadable("the end column is out of range");
    }
    // A value of -1 means no line is stored.
    if (raw.LastLineIndex < -1 || raw.LastLineIndex >= kLines) {
        return unreadable("the number of stored lines is out of range");
    }
    if (measureUnits(raw.TimeSignature) == 0) {
        return unreadable("the time signature is unknown");
    }

    const auto mapDims = readDescriptor(r, 1);
    if (!mapDims || (*mapDims)[0].count != kLineCount) {
        return unreadable("the line map is damaged");
    }
    std::array<std::int16_t, kLines> lineMap{};
    // Every entry must be a valid line, the zero padding included.
    for (std::int16_t& entry : lineMap) {
        entry = r.i16();
        if (!isLine(entry)) {
            return unreadable("the line map names a line outside 0..20");
        }
    }

    const auto cellDims = readDescriptor(r, 3);
    if (!cellDims) {
        return unreadable("the cell block is damaged");
    }
    const std::uint32_t planes = (*cellDims)[0].count;
    const std::uint32_t columns = (*cellDims)[1].count;
    const std::uint32_t lines = (*cellDims)[2].count;
    const auto neededColumns = static_cast<std::uint32_t>(raw.EndColumn) + 1;
    const auto neededLines = static_cast<std::uint32_t>(raw.LastLineIndex + 1);
    // Larger blocks are accepted: extra columns and lines are read past but not copied.
    if (planes != 2 || columns < neededColumns || columns > kColumns || lines < neededLines ||
        lines > kLineCount) {
        return unreadable("the cell block does not fit the header");
    }
    const std::span<const std::uint8_t> cells =
        r.span(static_cast<std::size_t>(planes) * columns * lines);
    if (r.failed()) {
        return unreadable("the file ends inside its cells");
    }

    DecodedSong result;
    SongFileContents& out = result.contents;
    // Only the needed columns and lines are copied, using the file's own strides; lineMap[j] sends
    // stored line j to its grid line.
    for (std::uint32_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t col = 0; col < neededColumns; ++col) {
            for (std::uint32_t j = 0; j < neededLines; ++j) {
                out.grid.at(static_cast<int>(plane), static_cast<int>(col), lineMap[j]) =
                    cells[(plane * columns + col) * lines + j];
            }
        }
    }

    const auto propDims = readDescriptor(r, 1);
    if (!propDims || (*propDims)[0].count != kLineCount) {
        return unreadable("the line properties are damaged");
    }
    GbkDecoder decoder;
    for (int i = 0; i < kLines; ++i) {
        LineRecord& rec = out.lines[static_cast<std::size_t>(i)];
        rec.LineHao = r.i16();
        rec.Volume = r.i16();
        rec.yueqi_bianhao = r.i16();
        const std::string kind = r.string();
        const std::string lyrics = r.string();
        const std::string name = r.string();
        rec.Chanel = r.u8();
        if (r.failed()) {
            return unreadable("the file ends inside the line properties");
        }
        // LineHao must equal the record's place, and the instrument and channel must fall in
        // range.
        if (rec.LineHao != i || rec.yueqi_bianhao < 0 ||
            rec.yueqi_bianhao >= static_cast<int>(kProgramCount) || rec.Chanel > 15) {
            return unreadable("a line's properties are out of range");
        }
        auto kindText = decoder.decode(kind);
        auto lyricsText = decoder.decode(lyrics);
        auto nameText = decoder.decode(name);
        if (!kindText || !lyricsText || !nameText) {
            return unreadable("a line's text is not valid GBK");
        }
        rec.shuxing = std::move(*kindText);
        // Lyrics that do not read as UTF-8 become empty.
        rec.geci = fromUtf8(*lyricsText).value_or(std::u32string());
        rec.name = std::move(*nameText);
    }

    std::string extensionFault;
    // The extension is read only after the cells are in the grid, which its note marks need; every
    // byte left goes to it.
    if (decodeSongExtension(r.span(r.remaining()), out.grid, out.extras, extensionFault) ==
        ExtensionResult::Damaged) {
        return unreadable(std::move(extensionFault));
    }

    // Title and comment are decoded from GBK only now, though they were read first.
    auto title = decoder.decode(raw.Title);
    auto comment = decoder.decode(raw.Comment);
    if (!title || !comment) {
        return unreadable("the title or comment is not valid GBK");
    }
    out.header = SongHeaderRecord{
        .TimeSignature = raw.TimeSignature,
        .Title = std::move(*title),
        .Comment = std::move(*comment),
        .LastLineIndex = raw.LastLineIndex,
        .EndColumn = raw.EndColumn,
        .Diao = raw.Diao,
        .Tempo = raw.Tempo,
    };
    // A file Lumora cannot have written is refused whole: the players, the
    // exports and the editor rely on what the editor keeps true of a song.
    if (std::string fault = songFileFault(out); !fault.empty()) {
        return unreadable(std::move(fault));
    }
    return result;
}

void applySongFile(Song& song, SongFileContents&& contents) {
    // Names are shown in full wherever the record keeps only their stand-in.
    const SongNames& full = contents.extras.names;
    // A non-empty full name replaces the name read from the record before the move.
    if (!full.title.empty()) {
        contents.header.Title = full.title;
    }
    for (std::size_t i = 0; i < kLines; ++i) {
        if (!full.lines[i].empty()) {
            contents.lines[i].name = full.lines[i];
        }
    }
    // contents is left moved from; the caller passes it as an rvalue.
    song.ScoreGrid = std::move(contents.grid);
    song.Extras = std::move(contents.extras);
    song.SongHeader = std::move(contents.header);
    for (std::size_t i = 0; i < song.Tracks.size(); ++i) {
        track& t = song.Tracks[i];
        LineRecord& rec = contents.lines[i];
        t.Chanel = rec.Chanel;
        t.geci = std::move(rec.geci);
        t.LineHao = rec.LineHao;
        t.Volume = rec.Volume;
        t.yueqi_bianhao = rec.yueqi_bianhao;
        t.name = std::move(rec.name);
        t.shuxing = std::move(rec.shuxing);
    }
}

}  // namespace lumora

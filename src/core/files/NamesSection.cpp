#include "files/NamesSection.h"

#include <optional>
#include <utility>

#include "files/ByteIO.h"
#include "files/GbkCodec.h"
#include "model/Song.h"
#include "model/Utf8.h"

namespace lumora {

namespace {

// Place 0 is the title and place i + 1 is line i.
constexpr std::size_t kPlaces = 1 + kLines;  // the title, then the lines
constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kShownCharacters = 24;  // of a long name in a warning

// The length of the UTF-8 sequence at the start of text and its code point, or 0 when the
// first byte starts none.
std::size_t nextCharacter(std::string_view text, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text.front());
    // The length is taken from the lead byte alone, so 0xE4 gives 3. fromUtf8 then decides whether
    // those bytes really form one character.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length > text.size()) {
        return 0;
    }
    const std::optional<std::u32string> decoded = fromUtf8(text.substr(0, length));
    // Anything other than exactly one decoded code point counts as no character.
    if (!decoded || decoded->size() != 1) {
        return 0;
    }
    c = decoded->front();
    return length;
}

// What the record writes for a character GBK has not: the musician's spelling of the
// accidentals, a question mark for the rest.
std::string_view standInFor(char32_t c) {
    switch (c) {
        case U'\u266D':  // ♭
            return "b";
        case U'\u266F':  // ♯
            return "#";
        case U'\U0001D12B':  // double flat
            return "bb";
        case U'\U0001D12A':  // double sharp
            return "x";
        default:
            return "?";
    }
}

// The name as valid UTF-8: each stray byte becomes U+FFFD.
std::string validText(std::string_view name) {
    // A name that is already valid UTF-8 is returned unchanged.
    if (fromUtf8(name)) {
        return std::string(name);
    }
    std::u32string text;
    while (!name.empty()) {
        char32_t c = kReplacement;
        const std::size_t length = nextCharacter(name, c);
        text += length == 0 ? kReplacement : c;
        // A byte that starts no character is replaced and skipped on its own, so "A\xFFB" becomes
        // "A", U+FFFD, "B".
        name.remove_prefix(length == 0 ? 1 : length);
    }
    return toUtf8(text);
}

}  // namespace

RecordName recordNameOf(std::string_view name, GbkEncoder& encoder) {
    // When the whole name encodes and fits, neither flag is set and the record holds it exactly.
    if (std::optional<std::string> whole = encoder.encode(name);
        whole && whole->size() <= kRecordTextBytes) {
        return {std::move(*whole), false, false};
    }
    RecordName out;
    while (!name.empty()) {
        char32_t c = kReplacement;
        const std::size_t length = nextCharacter(name, c);
        std::optional<std::string> gbk;
        if (length > 0) {
            gbk = encoder.encode(name.substr(0, length));
        }
        if (!gbk) {
            gbk = std::string(standInFor(length > 0 ? c : kReplacement));
            out.replaced = true;
        }
        // The cut happens before a character that would overflow, so a multi-byte GBK character is
        // never split.
        if (out.gbk.size() + gbk->size() > kRecordTextBytes) {
            out.cut = true;
            break;
        }
        out.gbk += *gbk;
        name.remove_prefix(length == 0 ? 1 : length);
    }
    return out;
}

std::vector<std::string> fitNamesToRecord(Song& song, std::string_view titleText) {
    GbkEncoder encoder;
    SongNames names;
    int replaced = 0;
    std::string cut;
    const auto fit = [&](std::string_view name, std::string& full) {
        const RecordName record = recordNameOf(name, encoder);
        // A name the record holds exactly leaves its full entry empty; only changed names keep
        // full text.
        if (!record.replaced && !record.cut) {
            return;
        }
        full = validText(name);
        // This counts names, not characters.
        replaced += record.replaced ? 1 : 0;
        // Only the first cut name is quoted, shortened to its first kShownCharacters code points.
        // validText makes the decode succeed.
        if (record.cut && cut.empty()) {
            cut = toUtf8(fromUtf8(full).value_or(std::u32string()).substr(0, kShownCharacters));
        }
    };
    fit(titleText, names.title);
    for (std::size_t i = 0; i < kLines; ++i) {
        fit(song.Tracks[i].name, names.lines[i]);
    }
    // Replaces any earlier full names wholesale.
    song.Extras.names = std::move(names);

    std::vector<std::string> warnings;
    if (replaced > 0) {
        warnings.push_back(
            std::to_string(replaced) +
            "个名称含有GBK不能表示的字符，歌曲记录里写作代替的字符（如“B♭”写作“Bb”），"
            "全名另存在文件里。");
    }
    if (!cut.empty()) {
        warnings.push_back("名称“" + cut +
                           "…”超过65535字节，歌曲记录里只写了前面的部分，"
                           "全名另存在文件里。");
    }
    return warnings;
}

std::vector<std::uint8_t> encodeNamesSection(const SongNames& names) {
    ByteWriter w;
    std::uint16_t count = 0;
    ByteWriter entries;
    const auto add = [&](std::size_t place, const std::string& text) {
        // Empty names are left out, so an entry's presence marks a name whose record differs from
        // it.
        if (text.empty()) {
            return;
        }
        entries.u8(static_cast<std::uint8_t>(place));
        entries.u32(static_cast<std::uint32_t>(text.size()));
        entries.raw(text);
        ++count;
    };
    add(0, names.title);
    for (std::size_t i = 0; i < kLines; ++i) {
        add(i + 1, names.lines[i]);
    }
    // With no names, the section is empty: zero bytes and no count.
    if (count == 0) {
        return {};
    }
    // The layout is a u16 count, then for each entry a u8 place, a u32 length and the text bytes.
    w.u16(count);
    const std::vector<std::uint8_t> body = entries.take();
    w.raw(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    return w.take();
}

const char* decodeNamesSection(std::span<const std::uint8_t> body, SongNames& names) {
    ByteReader r(body);
    const std::uint16_t count = r.u16();
    // A count of 0 is rejected, since the encoder writes no section rather than a count of zero.
    if (r.failed() || count == 0 || count > kPlaces) {
        return "the names section holds no names or too many";
    }
    int last = -1;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t place = r.u8();
        const std::uint32_t length = r.u32();
        const std::span<const std::uint8_t> bytes = r.span(length);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (r.failed()) {
            return "a name is cut short";
        }
        // Places must strictly ascend, which rejects duplicates; last starts at -1 so place 0
        // passes.
        if (place >= kPlaces || place <= last) {
            return "a name stands at no place of the song, or out of order";
        }
        // An empty text is rejected, matching the encoder, which skips empty names.
        if (text.empty() || !fromUtf8(text)) {
            return "a full name is empty or not valid UTF-8";
        }
        last = place;
        (place == 0 ? names.title : names.lines[place - 1u]) = std::string(text);
    }
    // Trailing bytes after the last entry are rejected.
    if (r.remaining() != 0) {
        return "the names do not fill their section";
    }
    // An empty message means success.
    return "";
}

std::string namesFault(const SongNames& names, std::string_view title,
                       const std::array<std::string_view, kLines>& lineNames) {
    GbkEncoder encoder;
    // An empty full name always belongs. Otherwise the full name must differ from the record's
    // name and, through recordNameOf, reproduce its GBK bytes. For example, full "B♭" against
    // record "Bb": both give "Bb".
    const auto belongs = [&](const std::string& full, std::string_view record) {
        if (full.empty()) {
            return true;
        }
        const std::optional<std::string> recordGbk = encoder.encode(record);
        return full != record && recordGbk && recordNameOf(full, encoder).gbk == *recordGbk;
    };
    if (!belongs(names.title, title)) {
        return "the full title does not match the title of the record";
    }
    for (std::size_t i = 0; i < kLines; ++i) {
        if (!belongs(names.lines[i], lineNames[i])) {
            return "line " + std::to_string(i + 1) + "'s full name does not match its record";
        }
    }
    return {};
}

}  // namespace lumora

/*
 * Writes and reads the song information section through the member pointers in kSongInfoFields, in
 * their order. Decoding fills a temporary and hands it to info only after every check passes.
 * songInfoTextFault vets a text before it may stand in the song information.
 */
#include "files/SongInfoSection.h"

#include <optional>

#include "files/ByteIO.h"
#include "model/Utf8.h"

namespace lumora {

std::vector<std::uint8_t> encodeSongInfo(const SongInfo& info) {
    // With no information the section has no bytes at all.
    if (info.empty()) {
        return {};
    }
    ByteWriter w;
    for (const SongInfoField& field : kSongInfoFields) {
        w.string(info.*field.text);
    }
    return w.take();
}

const char* decodeSongInfo(std::span<const std::uint8_t> body, SongInfo& info) {
    ByteReader r(body);
    SongInfo read;
    for (const SongInfoField& field : kSongInfoFields) {
        read.*field.text = r.string();
    }
    if (r.failed() || r.remaining() != 0) {
        return "the song information does not fill its section";
    }
    // An empty section is refused because encodeSongInfo never writes one.
    if (read.empty()) {
        return "the song information section is empty";
    }
    for (const SongInfoField& field : kSongInfoFields) {
        if (!fromUtf8(read.*field.text)) {
            return "the song information is not valid UTF-8";
        }
    }
    // On every earlier return info is left untouched; the empty literal signals success.
    info = std::move(read);
    return "";
}

std::string songInfoTextFault(std::string_view text) {
    const std::optional<std::u32string> chars = fromUtf8(text);
    if (!chars) {
        return "is not valid UTF-8";
    }
    if (chars->size() > kSongInfoMaxChars) {
        return "is longer than " + std::to_string(kSongInfoMaxChars) + " characters";
    }
    for (const char32_t c : *chars) {
        // Refuses C0 controls (line feed included), DEL and the C1 range 0x7F–0x9F; U+00A0 passes.
        // Length is counted in code points, so 100 Chinese characters pass although they take 300
        // bytes.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            return "holds a control character";
        }
    }
    return {};
}

}  // namespace lumora

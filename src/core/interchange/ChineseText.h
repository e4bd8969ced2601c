#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/GbkCodec.h"

namespace lumora {

// Converts Big5 (code page 950, as Taiwan's and Hong Kong's files have it) to UTF-8.
class Big5Decoder {
  public:
    Big5Decoder();
    ~Big5Decoder();
    Big5Decoder(const Big5Decoder&) = delete;
    Big5Decoder& operator=(const Big5Decoder&) = delete;

    // UTF-8 of Big5 bytes; nothing when the bytes are not valid Big5.
    std::optional<std::string> decode(std::string_view big5);

  private:
    void* handle_;
};

// How much UTF-8 text reads as Chinese as people write it: two for each of
// the most common characters (simplified or traditional), less one for each
// letter of the other scripts and symbols that a wrong decoding of Chinese
// bytes turns up (kana, Greek, Cyrillic, box drawing, private use).
int chineseScore(std::string_view utf8);

// The Chinese texts of a file that does not name their encoding (the names
// and lyrics of a MIDI file): GBK and Big5 both take two bytes a character,
// and many byte pairs are valid in both, so one text of a syllable or two
// cannot tell them apart. All of the file's texts together can: they are
// taken as Big5 when they read as more common characters that way.
class ChineseTextDecoder {
  public:
    // Decides for these texts, which may hold UTF-8 and ASCII too.
    explicit ChineseTextDecoder(std::span<const std::string_view> fileTexts);

    // UTF-8 of the bytes in the file's encoding, else in the other one;
    // nothing when neither reads them.
    std::optional<std::string> decode(std::string_view bytes);
    bool big5() const { return big5_; }

  private:
    GbkDecoder gbk_;
    Big5Decoder big5Decoder_;
    bool big5_ = false;
};

}  // namespace lumora

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Converts between UTF-8 and GBK (code page 936), the text encoding of song
// files. One object keeps its converter open for many strings.
class GbkEncoder {
  public:
    GbkEncoder();
    ~GbkEncoder();
    GbkEncoder(const GbkEncoder&) = delete;
    GbkEncoder& operator=(const GbkEncoder&) = delete;

    // GBK bytes of UTF-8 text; nothing when the text is not valid UTF-8 or
    // holds a character GBK cannot encode.
    std::optional<std::string> encode(std::string_view utf8);

  private:
    void* handle_;
};

class GbkDecoder {
  public:
    GbkDecoder();
    ~GbkDecoder();
    GbkDecoder(const GbkDecoder&) = delete;
    GbkDecoder& operator=(const GbkDecoder&) = delete;

    // UTF-8 of GBK bytes; nothing when the bytes are not valid GBK.
    std::optional<std::string> decode(std::string_view gbk);

  private:
    void* handle_;
};

}  // namespace lumora

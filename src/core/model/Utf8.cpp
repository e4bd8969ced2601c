/*
 * Converts between strings of code points and UTF-8 bytes. toUtf8 always succeeds because it
 * replaces non-characters, while fromUtf8 gives up on the whole input at the first malformed
 * sequence instead of substituting.
 */
#include "model/Utf8.h"

#include <cstdint>

namespace lumora {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A Unicode scalar value lies within the code space and outside the surrogate range D800–DFFF.
bool isScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

}  // namespace

std::string toUtf8(std::u32string_view text) {
    std::string out;
    // Each code point yields at least one byte, so this reserve is a lower bound.
    out.reserve(text.size());
    for (char32_t c : text) {
        if (!isScalar(c)) {
            c = kReplacement;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two-byte form: for U+00E9, 0xE9>>6 is 3, giving 0xC3, and 0xE9&0x3F is 0x29, giving
            // 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // After the isScalar check c is at most 0x10FFFF, so c>>18 fits in the lead byte's
            // three low bits.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::u32string> fromUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
            // least is the smallest value that needs this many bytes, and anything below it is an
            // overlong form. For example, C0 80 decodes to 0 and is rejected.
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        // Rejects a lead byte whose continuation bytes would run past the end of the text.
        if (i + static_cast<std::size_t>(extra) >= text.size()) {
            return std::nullopt;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (c < least || !isScalar(c)) {
            return std::nullopt;
        }
        out += c;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace lumora

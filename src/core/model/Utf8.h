#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// UTF-8 of a sequence of code points; code points that are not characters
// (surrogates, values above U+10FFFF) become U+FFFD.
std::string toUtf8(std::u32string_view text);
// The code points of UTF-8 text, or nothing when the text is not valid UTF-8.
std::optional<std::u32string> fromUtf8(std::string_view text);

}  // namespace lumora

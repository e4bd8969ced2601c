#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumora {

// Writes bytes to path so that path holds either its old contents or all of
// the new ones: a temporary file beside it is written, flushed to disk and
// renamed over it. On failure the temporary file is removed and error says why.
bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string& error);

// Reads at most maxBytes from the start of the file.
bool readFilePrefix(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                    std::string& error);

}  // namespace lumora

#pragma once

#include <span>

#include "cli/MarkOperations.h"

namespace lumora::cli {

// The edit operations that write lyrics: a verse flowed onto the notes.
std::span<const MarkOption> lyricsOptions();

}  // namespace lumora::cli

#pragma once

#include <nlohmann/json.hpp>

#include "harmony/Tables.h"
#include "model/Song.h"

namespace lumora::cli {

// The song as lumora-cli dump prints it: header, then the 21 lines with their
// non-empty cells as [column, note byte, attribute byte].
nlohmann::ordered_json songToJson(const Song& song);

// Every table of the program's vocabulary, with the chord and key codes decoded.
nlohmann::ordered_json tablesToJson(const Tables& tables);

}  // namespace lumora::cli

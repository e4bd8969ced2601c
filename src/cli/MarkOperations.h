#pragma once

#include <functional>
#include <span>
#include <string>

namespace lumora {
struct EditContext;
}

namespace lumora::cli {

using MarkOperation = std::function<void(EditContext&)>;

// The edit operations that write the song's structure: repeats, endings,
// jumps, bar lines and the pickup. Measures are numbered as the status bar
// shows them: from 1, a pickup being measure 0.
struct MarkOption {
    const char* name;
    const char* value;
    const char* help;
    MarkOperation (*parse)(const std::string& value);
};

std::span<const MarkOption> markOptions();

}  // namespace lumora::cli

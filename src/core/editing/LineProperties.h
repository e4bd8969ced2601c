#pragma once

#include <string_view>

namespace lumora {

struct EditContext;

// Gives one of lines 2..20 the kind "旋律", "打击乐器" or "歌词": a lyrics
// line starts with empty lyrics, and every line starts over as rests in the
// chord line's measures. Lines 0 and 1 keep their kinds; returns false then.
bool setLineKind(EditContext& ctx, int line, std::string_view kind);

// Whether a line may be given this kind.
bool isSelectableKind(int line, std::string_view kind);

}  // namespace lumora

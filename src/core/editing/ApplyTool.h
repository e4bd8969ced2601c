#pragma once

#include <cstdint>

#include "editing/ToolState.h"

namespace lumora {

struct EditContext;

inline constexpr char kCannotEraseMessage[] = "你不能擦除该音符，但你可以在该位置写上休止符！";

// The scroll values of the score view: the first visible column and the
// line shown in row 2 less 2.
struct ScrollPosition {
    std::int16_t HScroll = 0;
    std::int16_t VScroll = 0;
};

// The line edited through a row of the drawing surface: rows 0 and 1 always
// show lines 0 and 1, the others follow the vertical scroll value.
int lineOfRow(int row, const ScrollPosition& scroll);

// Applies the current tool at the edit cursor (a click, or the space bar).
void ApplyTool(EditContext& ctx, EditState& state, const ScrollPosition& scroll);

// A key pressed on the drawing surface. Space applies the tool and moves the
// cursor one column right.
void pressKey(EditContext& ctx, EditState& state, const ScrollPosition& scroll, EditKey key);

}  // namespace lumora

#pragma once

#include <QCursor>
#include <QImage>

#include "editing/ToolState.h"

namespace lumora::gui {

inline constexpr int kToolCursorSize = 32;

// DongTaiMousePicture: the 32 x 32 picture of the current tool, red ink.
// Null for no tool (the arrow pointer is used then).
QImage toolCursorPicture(const EditState& state);

// UpdateToolCursor's pointer for the main window.
QCursor toolCursor(const EditState& state);

}  // namespace lumora::gui

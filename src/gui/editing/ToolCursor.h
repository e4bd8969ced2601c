#pragma once

#include <QCursor>
#include <QImage>

#include "editing/ToolState.h"

namespace lumora::gui {

inline constexpr int kToolCursorSize = 32;  // pixels at 100 %

// DongTaiMousePicture: the picture of the current tool, red ink, 32 x 32
// pixels at 100 % and as much larger as the score is zoomed. devicePixelRatio
// gives the picture that many device pixels to each of its own, for a sharp
// pointer on a high-density screen. Null for no tool (the arrow pointer is
// used then).
QImage toolCursorPicture(const EditState& state, int zoomPercent = 100,
                         qreal devicePixelRatio = 1.0);

// UpdateToolCursor's pointer for the main window, its hot spot in the middle.
QCursor toolCursor(const EditState& state, int zoomPercent = 100, qreal devicePixelRatio = 1.0);

}  // namespace lumora::gui

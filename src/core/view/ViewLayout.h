#pragma once

#include <cstdint>

namespace lumora {

inline constexpr int kTwipsPerPixel = 15;
// Size in points of the main window's score font.
inline constexpr double kScoreFontPoints = 18.0;

// The layout values of the score view, measured from the font actually used
// when the main window is created. The defaults are those of the standard
// font: a 12-pixel column and a 24-pixel digit. At a zoom level other than
// 100 % the first four values are already scaled (zoomedLayout in
// view/Zoom.h), and the drawing scales its other sizes by Zoom.
struct ViewLayout {
    std::int16_t ColumnWidth = 180;  // twips
    std::int16_t DigitHeight = 360;  // twips
    std::int16_t LineHeight = 1050;  // twips, one view row
    std::int16_t TopMargin = 10;     // pixels
    std::int16_t ViewLeft = 0;       // twips
    std::int16_t ViewTop = 0;        // twips
    std::int16_t Zoom = 100;         // percent
};

}  // namespace lumora

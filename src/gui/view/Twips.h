#pragma once

#include <QRect>

#include "view/ViewLayout.h"

namespace lumora {

// The windows were laid out in twips; 15 twips make a pixel.
constexpr int px(int twips) {
    return twips / kTwipsPerPixel;
}

inline QRect twipRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

}  // namespace lumora

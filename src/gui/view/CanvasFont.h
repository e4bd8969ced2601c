#pragma once

#include <QFont>
#include <QFontMetrics>

#include "gui/view/ScoreFont.h"
#include "view/ViewLayout.h"

namespace lumora {

// The score font of a canvas: its size in points as the drawing asks for it,
// and the ascent that puts a text's top-left corner where the drawing says.
struct CanvasFont {
    QFont font = scoreFont(kScoreFontPoints);
    double points = kScoreFontPoints;
    int ascent = QFontMetrics(font).ascent();

    // True when the pixel size, and so the painter's font, has to change.
    bool setPoints(double newPoints) {
        points = newPoints;
        const int pixels = scoreFontPixelSize(newPoints);
        if (pixels == font.pixelSize()) {
            return false;
        }
        font.setPixelSize(pixels);
        ascent = QFontMetrics(font).ascent();
        return true;
    }
};

}  // namespace lumora

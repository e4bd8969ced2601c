#pragma once

#include <QFont>

#include "view/ViewLayout.h"

namespace lumora {

// Debian's fonts-arphic-uming stands in for the Song face the score was laid out with.
inline constexpr char kScoreFontFamily[] = "AR PL UMing CN";

// Pixel size of a font size in points. The view assumes 15 twips (96 dpi) per pixel whatever
// the screen says, so sizes go through pixels: 18 points are 24 pixels.
int scoreFontPixelSize(double points);

// The score font at a size in points.
QFont scoreFont(double points);

// ColumnWidth and DigitHeight measured from the 18-point score font as the font database
// resolves it (a substitute when the face is missing); the other values are the defaults.
// Needs a QGuiApplication.
ViewLayout measureViewLayout();

}  // namespace lumora

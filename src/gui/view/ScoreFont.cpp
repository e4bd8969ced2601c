/*
 * Gives the score font a pixel size derived from points, and measures the view's column width and
 * digit height in twips from the 18-point font.
 */
#include "gui/view/ScoreFont.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace lumora {

int scoreFontPixelSize(double points) {
    // nearbyint rounds halves to even, as the view rounds its pixel values.
    return std::max(1, static_cast<int>(std::nearbyint(points * 96.0 / 72.0)));
}

QFont scoreFont(double points) {
    QFont font(QString::fromLatin1(kScoreFontFamily));
    font.setPixelSize(scoreFontPixelSize(points));
    return font;
}

ViewLayout measureViewLayout() {
    const QFontMetrics metrics(scoreFont(kScoreFontPoints));
    ViewLayout layout;
    layout.ColumnWidth =
        static_cast<std::int16_t>(metrics.horizontalAdvance(QStringLiteral("2")) * kTwipsPerPixel);
    layout.DigitHeight = static_cast<std::int16_t>(metrics.height() * kTwipsPerPixel);
    return layout;
}

}  // namespace lumora

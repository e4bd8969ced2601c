#include "view/Zoom.h"

#include <algorithm>
#include <iterator>

#include "view/ViewGeometry.h"

namespace lumora {

namespace {

// Twips of a view row per grid row pair: the row stays an even number of pixels.
constexpr int kTwipsPerPixelPair = 2 * kTwipsPerPixel;

constexpr int kPageColumnsAtActualSize = 50;
constexpr int kPageTurnAtActualSize = 45;
constexpr int kHScrollPageAtActualSize = 20;
constexpr int kVScrollPageAtActualSize = 3;

// A count of columns or lines that covers the same part of the screen at a level.
int countAt(int countAtActualSize, int percent) {
    return std::max(1, roundPixel(countAtActualSize * 100.0 / percent));
}

}  // namespace

bool isZoomLevel(int percent) {
    return std::find(kZoomLevels.begin(), kZoomLevels.end(), percent) != kZoomLevels.end();
}

std::int16_t stepZoom(int percent, int steps) {
    // The last level not above percent, or the first when percent lies below them all.
    const auto above = std::upper_bound(kZoomLevels.begin(), kZoomLevels.end(), percent);
    const int from = std::max(0, static_cast<int>(std::distance(kZoomLevels.begin(), above)) - 1);
    const int to = std::clamp(from + steps, 0, static_cast<int>(kZoomLevels.size()) - 1);
    return kZoomLevels[static_cast<std::size_t>(to)];
}

std::int16_t firstRunZoom(int screenPixelsWide, double pixelRatio) {
    int wanted = 100;
    if (screenPixelsWide >= 3200) {
        wanted = 200;
    } else if (screenPixelsWide >= 1600) {
        wanted = 150;
    }
    const double percent = wanted / std::max(1.0, pixelRatio);
    return stepZoom(static_cast<int>(percent + 1e-9), 0);
}

int zoomPixels(int pixels, int percent) {
    return roundPixel(pixels * (percent / 100.0));
}

int zoomTwips(int twips, int percent) {
    if (percent == kActualSize) {
        return twips;
    }
    return roundPixel(twips / static_cast<double>(kTwipsPerPixel) * (percent / 100.0)) *
           kTwipsPerPixel;
}

ViewLayout zoomedLayout(const ViewLayout& base, int percent) {
    ViewLayout layout = base;
    layout.Zoom = static_cast<std::int16_t>(percent);
    if (percent == kActualSize) {
        return layout;
    }
    layout.ColumnWidth = static_cast<std::int16_t>(zoomTwips(base.ColumnWidth, percent));
    layout.DigitHeight = static_cast<std::int16_t>(zoomTwips(base.DigitHeight, percent));
    layout.LineHeight = static_cast<std::int16_t>(
        roundPixel(base.LineHeight / static_cast<double>(kTwipsPerPixelPair) * (percent / 100.0)) *
        kTwipsPerPixelPair);
    layout.TopMargin = static_cast<std::int16_t>(zoomPixels(base.TopMargin, percent));
    return layout;
}

std::int16_t UnderlineGap(const ViewLayout& layout) {
    if (layout.Zoom == kActualSize || layout.Zoom <= 0) {
        return UnderlineGap(layout.DigitHeight);
    }
    // zoomedLayout rounded the digit to whole pixels, which is less than half a pixel of the
    // digit at 100 %: rounding back finds that digit again.
    const int basePixels =
        roundPixel(layout.DigitHeight / static_cast<double>(kTwipsPerPixel) * 100.0 / layout.Zoom);
    return static_cast<std::int16_t>(
        zoomTwips(UnderlineGap(basePixels * kTwipsPerPixel), layout.Zoom));
}

int strokeWeight(const ViewLayout& layout) {
    return std::max(1, zoomPixels(1, layout.Zoom));
}

std::int16_t PageColumns(int percent) {
    return static_cast<std::int16_t>(countAt(kPageColumnsAtActualSize, percent));
}

std::int16_t PageTurnAfter(int percent) {
    return static_cast<std::int16_t>(countAt(kPageTurnAtActualSize, percent));
}

int HScrollPageStep(int percent) {
    return countAt(kHScrollPageAtActualSize, percent);
}

int VScrollPageStep(int percent) {
    return countAt(kVScrollPageAtActualSize, percent);
}

}  // namespace lumora

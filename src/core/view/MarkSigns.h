#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score/MeasureMarks.h"
#include "view/BezierPath.h"

namespace lumora {

struct SongReading;

// How a bar line is drawn, from the marks of the measures on either side of it.
struct BarLook {
    bool repeatEnd = false;    // :‖ of the measure before it
    bool repeatStart = false;  // ‖: of the measure after it
    BarStyle style = BarStyle::Plain;

    bool plain() const { return !repeatEnd && !repeatStart && style == BarStyle::Plain; }
};

// The bar line at column col: the closing bar of one measure and the opening bar of the next.
BarLook barLookAt(const SongReading& reading, int col);

// A run of consecutive measures under one volta bracket, by index.
struct VoltaRun {
    int first = 0;
    int last = 0;
    std::uint8_t endings = 0;
    // An ending that goes back to a repeat closes its bracket; the last ending stays open.
    bool closed = false;
};

// Every volta bracket of the song: consecutive measures with the same endings share one.
std::vector<VoltaRun> voltaRuns(const SongReading& reading);
// The same over the marks of measures in order, indices counting in that list.
std::vector<VoltaRun> voltaRuns(const std::vector<MeasureMarks>& measures);

// A sign drawn by strokes and round dots, in the units of the point it was placed at.
struct SignShape {
    std::vector<BezierPath> strokes;
    std::vector<PathPoint> dots;
    double strokeWidth = 0.0;
    double dotRadius = 0.0;
};

// The Segno (an S crossed by a slash, with a dot either side) and the Coda (a ring crossed
// by two lines), `height` tall and centred on (cx, cy).
SignShape segnoSign(double cx, double cy, double height);
SignShape codaSign(double cx, double cy, double height);

// "×3" beside a repeat's end that is played more than twice; empty for two passes.
std::string passesText(const MeasureMarks& marks);

}  // namespace lumora

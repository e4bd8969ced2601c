#pragma once

#include <vector>

namespace lumora {

struct PathPoint {
    double x = 0.0;
    double y = 0.0;
};

// A run of cubic Bézier pieces from a start point; a straight piece has its control points
// on the line. Units are the canvas's: pixels on the screen, points on paper.
struct BezierPath {
    struct Cubic {
        PathPoint c1;
        PathPoint c2;
        PathPoint to;
    };
    PathPoint start;
    std::vector<Cubic> pieces;

    void lineTo(PathPoint to) {
        const PathPoint from = pieces.empty() ? start : pieces.back().to;
        pieces.push_back(
            {{from.x + (to.x - from.x) / 3.0, from.y + (to.y - from.y) / 3.0},
             {from.x + (to.x - from.x) * 2.0 / 3.0, from.y + (to.y - from.y) * 2.0 / 3.0},
             to});
    }
    void cubicTo(PathPoint c1, PathPoint c2, PathPoint to) { pieces.push_back({c1, c2, to}); }
};

}  // namespace lumora

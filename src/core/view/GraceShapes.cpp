#include "view/GraceShapes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/Song.h"
#include "score/NoteMarks.h"

namespace lumora {

namespace {

constexpr double kStroke = 0.05;  // of the unit: thinner than the marks' strokes
constexpr double kSag = 0.2;      // how far the slur sags below its chord, of the unit

}  // namespace

const GraceNotes* graceNotesAt(const Song& song, int line, int col) {
    if (line < 0 || line >= kLines || !isColumn(col) ||
        !readNoteMarks(song.ScoreGrid, col, line).graces) {
        return nullptr;
    }
    const LineGraces& graces = song.Extras.graces[static_cast<std::size_t>(line)];
    const auto it = graces.find(col);
    return it == graces.end() || !validGraceNotes(it->second) ? nullptr : &it->second;
}

SignShape graceSlur(PathPoint from, PathPoint to, double unit) {
    SignShape shape;
    shape.strokeWidth = kStroke * unit;
    // Bowed off the chord to its lower side; control points a third of the way along, pushed
    // out by 4/3 of the sag, put the curve's middle `sag` off the chord.
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::max(1e-9, std::hypot(dx, dy));
    const double push = std::min(kSag * unit, 0.3 * length) * 4.0 / 3.0;
    const double nx = -dy / length * push * (dx >= 0.0 ? 1.0 : -1.0);
    const double ny = dx / length * push * (dx >= 0.0 ? 1.0 : -1.0);
    BezierPath path{from, {}};
    path.cubicTo({from.x + dx / 3.0 + nx, from.y + dy / 3.0 + ny},
                 {from.x + dx * 2.0 / 3.0 + nx, from.y + dy * 2.0 / 3.0 + ny}, to);
    shape.strokes.push_back(path);
    return shape;
}

SignShape graceSlash(double left, double right, double top, double bottom, double unit) {
    SignShape shape;
    shape.strokeWidth = kStroke * unit;
    const double reachX = 0.2 * (right - left);
    const double reachY = 0.12 * (bottom - top);
    BezierPath path{{left - reachX, bottom + reachY}, {}};
    path.lineTo({right + reachX, top - reachY});
    shape.strokes.push_back(path);
    return shape;
}

}  // namespace lumora

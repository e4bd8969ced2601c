#pragma once

#include <string>
#include <vector>

#include "score/MeasureMarks.h"
#include "view/SheetCanvas.h"

namespace lumora {

struct Song;
struct SongReading;

// How a line of the song shows on the sheet.
enum class SheetRowKind : std::uint8_t { Chords, Melody, Lyrics, Drums };

struct ShownLine {
    int line = 0;
    SheetRowKind kind = SheetRowKind::Melody;
};

// A chord printed over the beat where the harmony changes.
struct ChordChange {
    int column = 0;
    std::string name;
};

// A column of a measure that gets a place of its own across the line: one where a shown melody
// row begins a note, a rest or a dash. Its room grows with the time until the next one.
struct SpacingSlot {
    int column = 0;
    int onset = 0;          // units from the start of the measure
    int duration = 0;       // units to the next slot or to the closing bar line
    double left = 0.0;      // ink left of the slot's centre: digit, accidental, lyric
    double right = 0.0;     // ink right of it: digit, augmentation dots, lyric
    double minWidth = 0.0;  // least distance to the next slot's centre, or to the bar line
};

// One measure, from its opening to its closing bar line, read for spacing.
struct MeasureSpacing {
    int open = 0;
    int close = 0;
    int number = 0;           // as printed: a pickup is 0, the next measure 1
    MeasureMarks marks;       // none for the part after the song's last bar line
    int units = 0;            // time of the measure
    std::vector<int> onsets;  // per column open..close: units from the start, -1 for none
    std::vector<SpacingSlot> places;
    double lead = 0.0;  // from the opening bar line to the first slot's centre
    std::vector<ChordChange> chords;
};

// Widths that do not stretch, in points.
struct SpacingStyle {
    double digitWidth = 0.0;
    double gap = 0.0;      // least white between the ink of two places
    double barPad = 0.0;   // white on either side of a bar line
    double quarter = 0.0;  // natural distance from a quarter note to the next slot
};

SpacingStyle spacingStyle(const SheetMetrics& metrics);

// The room a slot of this duration asks for, in quarters at natural spacing: shorter notes get
// less room, but not proportionally less, as engravers space them.
double durationSpring(int units);

// Every measure of the song as the reading has it, spaced as the shown lines need it; a
// measure with a repeat sign at a bar line leaves the sign room.
std::vector<MeasureSpacing> measureSpacings(const Song& song, const SongReading& reading,
                                            const std::vector<ShownLine>& lines,
                                            const SheetMetrics& metrics, const SpacingStyle& style);

// Width of a run of measures when every slot gets unit points per quarter (never less than
// its minimum), from the first opening bar line to the last closing one.
double runWidth(const std::vector<MeasureSpacing>& measures, std::size_t first, std::size_t last,
                double unit);

// The unit at which the run fills the width exactly; 0 when even the minimum is too wide.
double justifiedUnit(const std::vector<MeasureSpacing>& measures, std::size_t first,
                     std::size_t last, double width);

// x of every column of the run's measures, from the first opening bar line to the last
// closing one, the run starting at x. Slots lie at their centres; a dot or a beat between two
// slots lies where its time puts it; a column that takes no time lies halfway to the next.
// When unit is 0 the minimum widths are shrunk together to fit width.
std::vector<double> placeColumns(const std::vector<MeasureSpacing>& measures, std::size_t first,
                                 std::size_t last, double x, double unit, double width);

}  // namespace lumora

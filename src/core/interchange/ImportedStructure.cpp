/*
 * Places the marks of imported music (repeats, endings, segno, coda, jumps, bar styles) on the
 * measures of a song, finding each mark's measure by dividing its onset by the measure length.
 * applyImportedStructure reads the song's current measures, so the song should already be laid out
 * from the music when it is called. Marks from several source measures that fall into one song
 * measure are merged first and then written once.
 */
#include "interchange/ImportedStructure.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "editing/EditContext.h"
#include "editing/MarkCommands.h"
#include "interchange/ImportedMusic.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

int measureOf(int onset, int measureUnits) {
    // Negative onsets count as measure 0, and measureUnits must be above 0; for example onset 400
    // with 384 units gives measure 1.
    return std::max(0, onset) / measureUnits;
}

// Two source measures that land in one measure of the song share it.
MeasureMarks merged(MeasureMarks a, const MeasureMarks& b) {
    // Flags are combined with OR. jump and bar keep b's value unless it is the default, and
    // repeatPasses comes from b only when b ends a repeat.
    a.repeatStart = a.repeatStart || b.repeatStart;
    if (b.repeatEnd) {
        a.repeatEnd = true;
        a.repeatPasses = b.repeatPasses;
    }
    a.endings = static_cast<std::uint8_t>(a.endings | b.endings);
    a.segno = a.segno || b.segno;
    a.coda = a.coda || b.coda;
    a.jump = b.jump != JumpKind::None ? b.jump : a.jump;
    a.bar = b.bar != BarStyle::Plain ? b.bar : a.bar;
    return a;
}

}  // namespace

int measuresMarked(const ImportedMusic& music, int measureUnits) {
    int count = 0;
    for (const ImportedMeasureMarks& m : music.measureMarks) {
        // An onset of 800 with 384 units is measure 2, so the count becomes at least 3.
        count = std::max(count, measureOf(m.onset, measureUnits) + 1);
    }
    return count;
}

bool startWithPickup(EditContext& ctx, int units, std::vector<std::string>& warnings) {
    if (setPickup(ctx, units)) {
        return true;
    }
    warnings.push_back("弱起小节的长度不能写成简谱的弱起小节，已在前面用休止符补成完整的小节。");
    return false;
}

void applyImportedStructure(EditContext& ctx, const ImportedMusic& music, int measureUnits) {
    std::map<int, MeasureMarks> byMeasure;
    for (const ImportedMeasureMarks& m : music.measureMarks) {
        // The first mark in a measure default-constructs its MeasureMarks, and std::map visits the
        // measures in ascending order.
        MeasureMarks& marks = byMeasure[measureOf(m.onset, measureUnits)];
        marks = merged(marks, m.marks);
    }
    const SongReading reading = readSong(ctx.song);
    for (const auto& [index, marks] : byMeasure) {
        // Marks past the song's last measure are dropped.
        if (index < static_cast<int>(reading.measures.size())) {
            setMarksOfMeasure(ctx, index, marks);
        }
    }
}

}  // namespace lumora

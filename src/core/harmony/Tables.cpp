/*
 * Fills the shared chord, instrument, drum and voicing tables, and hands out one instance that
 * tables() builds on its first call.
 */
#include "harmony/Tables.h"

#include <memory>
#include <utility>

namespace lumora {

void initTables(Tables& t) {
    fillChordPatterns(t.ChordPatternNames, t.ChordPatterns);
    initInstrumentNames(t.InstrumentNames);
    FillDrumPatterns(t.DrumPatternNames, t.DrumPatterns);
    initChordVoicings(t.ChordVoicings);
}

const Tables& tables() {
    // Built once, on first use, and never changed afterwards.
    static const std::unique_ptr<const Tables> kTables = [] {
        auto built = std::make_unique<Tables>();
        initTables(*built);
        // Moving it into a pointer to const means no later reader can change the tables.
        return std::unique_ptr<const Tables>(std::move(built));
    }();
    return *kTables;
}

}  // namespace lumora

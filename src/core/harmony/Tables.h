#pragma once

#include "harmony/ChordTables.h"
#include "model/InstrumentNames.h"
#include "rhythm/DrumPatterns.h"

namespace lumora {

// The program's vocabulary: built once, read-only afterwards.
struct Tables {
    InstrumentNameTable InstrumentNames;
    ChordPatternNameTable ChordPatternNames;
    ChordPatternTable ChordPatterns;
    ChordVoicingTable ChordVoicings;
    DrumPatternNameTable DrumPatternNames;
    DrumPatternTable DrumPatterns;
};

void initTables(Tables& tables);

// The process-wide tables, built on first use.
const Tables& tables();

}  // namespace lumora

#pragma once

#include <span>
#include <vector>

#include "interchange/HeardNote.h"
#include "interchange/ImportedMusic.h"

namespace lumora {

// The chords the accompaniment plays, one where the harmony changes, sorted by onset; onsets on
// beats.
std::vector<ImportedChord> findChords(std::span<const HeardNote> accompaniment,
                                      std::span<const HeardNote> melody, int quartersPerMeasure);

}  // namespace lumora

#pragma once

#include <span>
#include <vector>

#include "interchange/HeardNote.h"

namespace lumora {

// Maps the time of a file (units of 96 per quarter note as its grid counts
// them) to musical time, where beat k starts at k * 96. Without beats it is
// the identity: the file's own grid is the music's.
class BeatMap {
  public:
    BeatMap() = default;
    // beats: the file times of beats firstBeat, firstBeat + 1, ..., strictly
    // increasing, at least two of them.
    BeatMap(std::vector<double> beats, int firstBeat);

    bool tracked() const { return !beats_.empty(); }
    // Piecewise linear between the beats, extrapolated at the ends with the
    // nearest beat's length; never below 0.
    double toMusic(double units) const;
    // How many file units the beat around that time lasts (96 untracked).
    double beatLength(double units) const;
    const std::vector<double>& beats() const { return beats_; }
    int firstBeat() const { return firstBeat_; }

  private:
    std::vector<double> beats_;
    int firstBeat_ = 0;
};

// The share of the onsets (musical units) near a sixteenth or triplet-eighth
// position of their beat: 1 for a score, about a third for onsets at random.
double gridFit(std::span<const double> onsets);

// The beats of notes played in by hand (all parts but the percussion, times
// in the file's units). Where most onsets sit on the file's grid, or there
// are too few notes to tell, or the music is longer than a song can hold,
// the map is the identity. Otherwise the beat period comes from clustering
// the intervals between onsets, and the beats from the path that best lands
// on strong onsets while changing its tempo little from beat to beat (it may
// drift and change). secondsPerUnit (the file's first tempo) tells a beat
// from a bar or a sixteenth: beats last between 0.3 s and 1.2 s.
BeatMap findBeats(std::span<const HeardNote> notes, double secondsPerUnit);

}  // namespace lumora

#pragma once

#include <span>
#include <vector>

#include "interchange/HeardNote.h"

namespace lumora {

// How well a measure of a given length fits the notes: the accents of the
// beats folded over the measure (velocity, duration, notes struck together,
// the bass part's onsets) show a strong first beat, and the rhythm repeats
// from measure to measure.
struct MetreScore {
    int quarters = 4;
    double downbeat = 0;    // how much the first beat stands out, relative to the mean accent
    double repetition = 0;  // correlation of the onsets with those a measure later
    // False when the beat in the middle of a measure twice as long is as
    // weak as the others there: the music then goes in the longer measures.
    bool possible = true;
    double score() const { return downbeat + repetition; }
};

class MetreFit {
  public:
    // Candidates are measure lengths in quarter notes; the file's time 0 is
    // taken for a measure's start.
    MetreFit(std::span<const HeardNote> notes, std::span<const int> candidates);

    // Whether there are enough notes over enough measures to tell.
    bool enough() const { return enough_; }
    const std::vector<MetreScore>& scores() const { return scores_; }
    // The candidate that fits best, when it beats the preferred one by the
    // margin; else the preferred one.
    int choose(int preferred, double margin) const;

  private:
    std::vector<MetreScore> scores_;
    bool enough_ = false;
};

}  // namespace lumora

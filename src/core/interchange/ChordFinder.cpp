#include "interchange/ChordFinder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "interchange/KeyFinder.h"

namespace lumora {

namespace {

constexpr int kBeat = 96;
// Far beyond any song the grid holds; notes past it are not listened to.
constexpr int kLastBeat = 20000;

constexpr std::size_t kKinds = 4;
constexpr std::size_t kChords = 12 * kKinds;
// The tones of each kind above its root, in ImportedChordKind's order; -1 for none.
constexpr std::array<std::array<int, 4>, kKinds> kIntervals = {{
    {0, 4, 7, -1},
    {0, 3, 7, -1},
    {0, 4, 7, 10},
    {0, 3, 7, 10},
}};

// A note sounding a whole beat weighs 1 in it; a note struck in the beat
// weighs this much more, so that the short notes of a broken chord count.
constexpr double kStruck = 0.5;
// A note struck less than this before a beat (a thirty-second) is struck on it.
constexpr double kEarly = kBeat / 8.0;
// The lowest note of a beat weighs this much more: the bass names the chord.
constexpr double kBass = 0.5;
// The melody's notes weigh this share of an accompaniment note, and only
// for the triads they belong to: a tune passes between chord tones, so its
// other notes say nothing against a chord.
constexpr double kMelodyShare = 0.25;
// How a chord scores the beat's weights, each a share of the beat's whole:
// its tones count for it, other pitch classes against it, and each of its
// tones with less than kPresent of the weight costs kMissing over its tone
// count (so a seventh must be heard, and a triad of two tones is weak).
constexpr double kOutside = 1.0;
constexpr double kMissing = 0.6;
constexpr double kPresent = 0.08;
// A seventh chord whose triad sounds whole without the seventh costs this
// much more: the seventh is what tells it from the triad (G then G7 over a
// held G B D). A beat of the bass alone says nothing of a seventh.
constexpr double kNoSeventh = 0.3;
// A bass on the root counts for the chord (Am over A, C over C for the same
// C and E above); a bass on another of its tones a little.
constexpr double kBassOnRoot = 0.3;
constexpr double kBassOnTone = 0.05;
// A beat whose notes weigh less than this in all is less sure evidence.
constexpr double kSureWeight = 1.0;
// What a change of chord costs on a downbeat, at the half measure (of four
// beats or more: the second beat of 2/4 is a weak one) and on any other
// beat: a chord holds unless the beats after the change score the new one
// clearly better.
constexpr double kChangeOnDownbeat = 0.3;
constexpr double kChangeAtHalf = 0.5;
constexpr double kChangeOnWeakBeat = 0.9;

// What sounds in one beat: the accompaniment's weights by pitch class and
// their sum, its lowest key, and the melody's weights.
struct Beat {
    std::array<double, 12> weight{};
    double total = 0;
    int bassKey = 128;
    std::array<double, 12> sung{};
};

bool usable(const HeardNote& n) {
    return std::isfinite(n.onset) && std::isfinite(n.duration) && n.duration > 0 &&
           n.onset + n.duration > 0 && n.onset < kLastBeat * double{kBeat} && n.key >= 0 &&
           n.key <= 127;
}

// The beats' weights, gathered note by note: a note's first and last beat,
// which it may sound only in part, directly, and the beats it holds through
// whole as changes where they start and end, summed once at the end, so that
// a note held for minutes costs no more than a short one.
class BeatTally {
  public:
    explicit BeatTally(std::size_t beats) : beats_(beats), held_(beats + 1) {}

    // Adds the note's weight to every beat it sounds in, up to the last beat.
    void add(const HeardNote& n, bool accompaniment) {
        const double end = n.onset + n.duration;
        const double loudness = (0.5 + 0.5 * std::clamp(n.velocity, 1, 127) / 127.0) *
                                (accompaniment ? 1.0 : kMelodyShare);
        const auto pc = static_cast<std::size_t>(n.key % 12) + (accompaniment ? 0 : 12);
        // A note played a little before its beat (a hand ahead of the beat)
        // is struck on it.
        const int struck = static_cast<int>(std::floor((n.onset + kEarly) / kBeat));
        const int first = std::max(0, static_cast<int>(std::floor(n.onset / kBeat)));
        const int last =
            std::min(static_cast<int>(beats_.size()), static_cast<int>(std::ceil(end / kBeat)));
        if (first >= last) {
            return;
        }
        const auto inPart = [&](int b) {
            const double from = std::max(n.onset, static_cast<double>(b * kBeat));
            const double to = std::min(end, static_cast<double>((b + 1) * kBeat));
            Beat& beat = at(b);
            weigh(beat, pc, loudness * (to - from) / kBeat);
            // A note that only grazes the beat (a late release) is no bass.
            if (accompaniment && (to - from >= kBeat / 8.0 || b == struck)) {
                beat.bassKey = std::min(beat.bassKey, n.key);
            }
        };
        inPart(first);
        if (last - 1 > first) {
            inPart(last - 1);
        }
        if (last - 1 > first + 1) {
            held_[static_cast<std::size_t>(first + 1)][pc] += loudness;
            held_[static_cast<std::size_t>(last - 1)][pc] -= loudness;
            if (accompaniment) {
                bassHeld_.push_back({first + 1, n.key, 1});
                bassHeld_.push_back({last - 1, n.key, -1});
            }
        }
        if (struck >= first && struck < last) {
            weigh(at(struck), pc, loudness * kStruck);
        }
    }

    // The beats with the held notes added in.
    std::vector<Beat> beats() {
        std::array<double, 24> holding{};
        std::array<int, 128> bassHolding{};
        std::ranges::sort(bassHeld_, {}, &BassChange::beat);
        auto change = bassHeld_.begin();
        for (std::size_t b = 0; b < beats_.size(); ++b) {
            Beat& beat = beats_[b];
            for (std::size_t pc = 0; pc < holding.size(); ++pc) {
                holding[pc] += held_[b][pc];
                weigh(beat, pc, holding[pc]);
            }
            for (; change != bassHeld_.end() && change->beat == static_cast<int>(b); ++change) {
                bassHolding[static_cast<std::size_t>(change->key)] += change->count;
            }
            const auto lowest = std::ranges::find_if(bassHolding, [](int n) { return n > 0; });
            if (lowest != bassHolding.end()) {
                beat.bassKey =
                    std::min(beat.bassKey, static_cast<int>(lowest - bassHolding.begin()));
            }
            beat.total = 0;
            for (double& w : beat.weight) {
                w = w < 1e-9 ? 0 : w;  // what is left of sums that cancel
                beat.total += w;
            }
            for (double& w : beat.sung) {
                w = w < 1e-9 ? 0 : w;
            }
        }
        return std::move(beats_);
    }

  private:
    struct BassChange {
        int beat;
        int key;
        int count;
    };

    Beat& at(int b) { return beats_[static_cast<std::size_t>(b)]; }

    // Weights 0..11 are the accompaniment's, 12..23 the melody's.
    static void weigh(Beat& beat, std::size_t pc, double w) {
        (pc < 12 ? beat.weight[pc] : beat.sung[pc - 12]) += w;
    }

    std::vector<Beat> beats_;
    std::vector<std::array<double, 24>> held_;  // by beat: the change in the held notes' weights
    std::vector<BassChange> bassHeld_;
};

// How well chord c (root * kKinds + kind) fits the beat.
double fit(const Beat& beat, std::size_t c) {
    if (beat.total <= 0) {
        return 0;
    }
    const int root = static_cast<int>(c / kKinds);
    const std::array<int, 4>& intervals = kIntervals[c % kKinds];
    double inside = 0;
    double outside = 1;
    int tones = 0;
    int missing = 0;
    bool bassIn = false;
    const int bassPc = beat.bassKey < 128 ? beat.bassKey % 12 : -1;
    for (const int interval : intervals) {
        if (interval < 0) {
            continue;
        }
        const int pc = (root + interval) % 12;
        const bool seventh = interval == intervals[3];
        const double played = beat.weight[static_cast<std::size_t>(pc)] / beat.total;
        inside += played;
        outside -= played;
        // A seventh in the tune is most often a passing tone (F over G
        // falling to E): the accompaniment must play it.
        if (!seventh) {
            inside += beat.sung[static_cast<std::size_t>(pc)] / beat.total;
        }
        ++tones;
        const bool absent = played < kPresent;
        missing += absent ? 1 : 0;
        bassIn = bassIn || pc == bassPc;
        if (seventh && absent && missing == 1) {
            inside -= kNoSeventh;
        }
    }
    double score = inside - kOutside * outside - kMissing * missing / tones;
    if (bassPc == root) {
        score += kBassOnRoot;
    } else if (bassIn) {
        score += kBassOnTone;
    }
    return score * std::min(1.0, beat.total / kSureWeight);
}

double changeCost(int beat, int quartersPerMeasure) {
    const int place = beat % quartersPerMeasure;
    if (place == 0) {
        return kChangeOnDownbeat;
    }
    if (quartersPerMeasure >= 4 && quartersPerMeasure % 2 == 0 && place == quartersPerMeasure / 2) {
        return kChangeAtHalf;
    }
    return kChangeOnWeakBeat;
}

}  // namespace

bool chordRootFlat(int root, int keyFifths) {
    const int tonic = ((keyFifths * 7) % 12 + 12) % 12;
    const int degree = ((root - tonic) % 12 + 12) % 12;
    constexpr std::array<bool, 12> kInScale = {true,  false, true,  false, true,  true,
                                               false, true,  false, true,  false, true};
    if (kInScale[static_cast<std::size_t>(degree)]) {
        return keyFifths < 0;
    }
    return degree != 6;
}

std::vector<ImportedChord> findChords(std::span<const HeardNote> accompaniment,
                                      std::span<const HeardNote> melody, int quartersPerMeasure) {
    if (quartersPerMeasure < 1) {
        quartersPerMeasure = 4;
    }
    int beatCount = 0;
    for (const HeardNote& n : accompaniment) {
        if (usable(n)) {
            const double end = std::min(n.onset + n.duration, kLastBeat * double{kBeat});
            beatCount = std::max(beatCount, static_cast<int>(std::ceil(end / kBeat)));
        }
    }
    BeatTally tally(static_cast<std::size_t>(beatCount));
    for (const HeardNote& n : accompaniment) {
        if (usable(n)) {
            tally.add(n, true);
        }
    }
    for (const HeardNote& n : melody) {
        if (usable(n)) {
            tally.add(n, false);
        }
    }
    std::vector<Beat> beats = tally.beats();
    for (Beat& beat : beats) {
        if (beat.bassKey < 128) {
            const double extra = kBass * std::min(1.0, beat.total);
            beat.weight[static_cast<std::size_t>(beat.bassKey % 12)] += extra;
            beat.total += extra;
        }
    }
    const auto firstHeard =
        std::ranges::find_if(beats, [](const Beat& beat) { return beat.total > 0; });
    if (firstHeard == beats.end()) {
        return {};
    }
    const auto first = static_cast<std::size_t>(firstHeard - beats.begin());

    // The best path of chords through the beats: score[c] is the best path's
    // score that ends on chord c at the beat, from[b][c] the chord before.
    std::array<double, kChords> score{};
    for (std::size_t c = 0; c < kChords; ++c) {
        score[c] = fit(beats[first], c);
    }
    std::vector<std::array<std::uint8_t, kChords>> from(beats.size());
    for (std::size_t b = first + 1; b < beats.size(); ++b) {
        const auto best = static_cast<std::size_t>(std::ranges::max_element(score) - score.begin());
        // A chord changes only where notes sound: silence keeps the chord in force.
        const double moved = beats[b].total > 0
                                 ? score[best] - changeCost(static_cast<int>(b), quartersPerMeasure)
                                 : -std::numeric_limits<double>::infinity();
        std::array<double, kChords> next{};
        for (std::size_t c = 0; c < kChords; ++c) {
            const bool stays = score[c] >= moved;
            from[b][c] = static_cast<std::uint8_t>(stays ? c : best);
            next[c] = (stays ? score[c] : moved) + fit(beats[b], c);
        }
        score = next;
    }
    std::vector<std::size_t> path(beats.size());
    path.back() = static_cast<std::size_t>(std::ranges::max_element(score) - score.begin());
    for (std::size_t b = beats.size() - 1; b > first; --b) {
        path[b - 1] = from[b][path[b]];
    }

    std::vector<HeardNote> all;
    std::ranges::copy_if(accompaniment, std::back_inserter(all), usable);
    std::ranges::copy_if(melody, std::back_inserter(all), usable);
    const int keyFifths = KeyFit(all).best().fifths;
    std::vector<ImportedChord> chords;
    for (std::size_t b = first; b < beats.size(); ++b) {
        if (b > first && path[b] == path[b - 1]) {
            continue;
        }
        const int root = static_cast<int>(path[b] / kKinds);
        chords.push_back({static_cast<int>(b) * kBeat, root, chordRootFlat(root, keyFifths),
                          static_cast<ImportedChordKind>(path[b] % kKinds)});
    }
    return chords;
}

}  // namespace lumora

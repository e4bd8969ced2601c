#include "interchange/BeatTracker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace lumora {

namespace {

constexpr double kQuarter = 96;
// An onset this close to a sixteenth or triplet eighth of its beat is on the grid.
constexpr double kNearGrid = 3;
// A score may also go in thirty-seconds and sextuplets; its onsets then sit on
// that finer grid almost exactly.
constexpr double kNearFineGrid = 1;
// The file's grid fits when this share of the onsets is on it.
constexpr double kFits = 0.8;
// Beats found from the notes are taken only when they put this much larger a
// share of the onsets on the grid than the file's own.
constexpr double kBetterBy = 0.1;
constexpr std::size_t kFewestOnsets = 12;
// Music of more beats than this is longer than a song holds (10 000 columns);
// it is not tracked, which also bounds the beat path's work and memory.
constexpr double kMostBeats = 10'000;
// Beats of silence before the music that are kept; a note this share of a
// beat before the first beat is on it.
constexpr double kLongestSilence = 4;
constexpr double kPickupTolerance = 0.1;

// Beats last this long, in seconds; a beat of 0.55 s (109 a minute) is the
// likeliest, and likeliness falls off over about half an octave.
constexpr double kShortestBeat = 0.3;
constexpr double kLongestBeat = 1.2;
constexpr double kLikeliestBeat = 0.55;
constexpr double kBeatSpread = 0.5;
// Notes struck within this many seconds of each other are one onset.
constexpr double kTogether = 0.03;

constexpr int kBinsPerOctave = 120;
// Intervals as a hand plays them spread by a few percent.
constexpr double kIntervalSpread = 0.04;  // octaves
constexpr std::size_t kPairsPerOnset = 40;
// A period two thirds of the best one, within this many bins, that scores
// this share of it is taken instead.
constexpr long kDottedReach = 8;
constexpr double kDottedShare = 0.8;

// The beat path in frames of a 24th of the beat period; a step from one beat
// to the next lasts between these shares of the period.
constexpr int kFramesPerBeat = 24;
constexpr double kShortestStep = 0.62;
constexpr double kLongestStep = 1.6;
// The path's price for a step unlike the one before (a tempo change between
// beats) and, much less, for one unlike the period (which keeps it from
// sliding to another level: half or double).
constexpr double kSteadiness = 8;
// A large change (half a beat: a syncopation) costs more than its share.
constexpr double kSharpChange = 4;
constexpr double kAtPeriod = 2;
// A beat on the first onset: the music starts on a beat unless the rest of it
// says otherwise (a pickup).
constexpr double kStartBonus = 1;
// Onset strength spread over the frames around it, for onsets played early or late.
constexpr std::array<double, 5> kSpread = {0.25, 0.6, 1, 0.6, 0.25};
// Onsets this share of the period from a beat are played on it; a beat is
// placed by those of this many neighbours on either side.
constexpr double kOnBeat = 0.1;
constexpr std::size_t kNeighbours = 2;

constexpr double kNone = -std::numeric_limits<double>::infinity();

struct Onset {
    double time = 0;
    double strength = 0;
};

double offGrid(double offset, double step) {
    return std::abs(offset - std::round(offset / step) * step);
}

double withinBeat(double t) {
    return t - std::floor(t / kQuarter) * kQuarter;
}

double fineGridFit(std::span<const double> onsets) {
    std::size_t on = 0;
    for (const double t : onsets) {
        const double in = withinBeat(t);
        on += std::min(offGrid(in, 12), offGrid(in, 16)) <= kNearFineGrid ? 1 : 0;
    }
    return onsets.empty() ? 1 : static_cast<double>(on) / static_cast<double>(onsets.size());
}

// Onsets of the notes, those struck together as one; louder and longer notes,
// and more of them, make a stronger onset. Strengths average 1.
std::vector<Onset> onsetsOf(std::span<const HeardNote> notes, double secondsPerUnit) {
    std::vector<const HeardNote*> sorted;
    sorted.reserve(notes.size());
    for (const HeardNote& n : notes) {
        sorted.push_back(&n);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const HeardNote* x, const HeardNote* y) { return x->onset < y->onset; });
    const double together = kTogether / secondsPerUnit;
    std::vector<Onset> onsets;
    for (const HeardNote* n : sorted) {
        const double held = std::clamp(n->duration * secondsPerUnit / 0.5, 0.0, 1.0);
        const double w = (0.3 + std::clamp(n->velocity, 1, 127) / 127.0) * (0.6 + 0.4 * held);
        if (!onsets.empty() && n->onset - onsets.back().time <= together) {
            onsets.back().strength += w;
        } else {
            onsets.push_back({n->onset, w});
        }
    }
    double sum = 0;
    for (Onset& o : onsets) {
        o.strength = std::sqrt(o.strength);  // a chord of four is not four beats' worth
        sum += o.strength;
    }
    for (Onset& o : onsets) {
        o.strength *= static_cast<double>(onsets.size()) / sum;
    }
    return onsets;
}

// The beat period in file units from the intervals between onsets (each with
// up to kPairsPerOnset later ones, not only the next): the interval cluster
// that, with its multiples and its half, holds the most strength, weighed by
// how likely a beat of that length is. 0 when nothing fits.
double beatPeriod(const std::vector<Onset>& onsets, double shortest, double longest,
                  double secondsPerUnit) {
    const double from = std::log2(shortest / 2.5);
    const double to = std::log2(longest * 4.5);
    const auto bins = static_cast<std::size_t>(std::ceil((to - from) * kBinsPerOctave)) + 1;
    auto binOf = [&](double units) {
        return std::lround((std::log2(units) - from) * kBinsPerOctave);
    };
    std::vector<double> counts(bins, 0.0);
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        for (std::size_t j = i + 1; j < onsets.size() && j - i <= kPairsPerOnset; ++j) {
            const double d = onsets[j].time - onsets[i].time;
            if (d > longest * 4.5) {
                break;
            }
            const long b = d > 0 ? binOf(d) : -1;
            if (b >= 0 && static_cast<std::size_t>(b) < bins) {
                counts[static_cast<std::size_t>(b)] += onsets[i].strength * onsets[j].strength;
            }
        }
    }
    const double sigma = kIntervalSpread * kBinsPerOctave;
    const auto reach = static_cast<long>(std::ceil(3 * sigma));
    std::vector<double> smooth(bins, 0.0);
    for (std::size_t b = 0; b < bins; ++b) {
        if (counts[b] == 0) {
            continue;
        }
        for (long k = -reach; k <= reach; ++k) {
            const long at = static_cast<long>(b) + k;
            if (at >= 0 && static_cast<std::size_t>(at) < bins) {
                smooth[static_cast<std::size_t>(at)] +=
                    counts[b] * std::exp(-0.5 * (k / sigma) * (k / sigma));
            }
        }
    }
    auto at = [&](double units) {
        const long b = binOf(units);
        return b >= 0 && static_cast<std::size_t>(b) < bins ? smooth[static_cast<std::size_t>(b)]
                                                            : 0.0;
    };
    const auto first = static_cast<std::size_t>(std::max(0L, binOf(shortest)));
    const auto last =
        static_cast<std::size_t>(std::clamp(binOf(longest), 0L, static_cast<long>(bins) - 1));
    auto periodOf = [&](std::size_t b) {
        return std::exp2(from + static_cast<double>(b) / kBinsPerOctave);
    };
    std::vector<double> scores(bins, 0.0);
    std::size_t best = bins;
    for (std::size_t b = first; b <= last; ++b) {
        const double p = periodOf(b);
        const double octaves = std::log2(p * secondsPerUnit / kLikeliestBeat) / kBeatSpread;
        scores[b] = (at(p) + at(2 * p) + 0.5 * at(3 * p) + at(4 * p) + 0.5 * at(p / 2)) *
                    std::exp(-0.5 * octaves * octaves);
        if (scores[b] > 0 && (best == bins || scores[b] > scores[best])) {
            best = b;
        }
    }
    if (best == bins) {
        return 0;
    }
    // Dotted rhythms make the dotted beat a cluster as strong as the beat:
    // where two thirds of the winner fit nearly as well, that is the beat.
    const long dotted = binOf(periodOf(best) * 2 / 3);
    std::size_t simple = best;
    for (long b = dotted - kDottedReach; b <= dotted + kDottedReach; ++b) {
        if (b >= static_cast<long>(first) && b <= static_cast<long>(last) &&
            scores[static_cast<std::size_t>(b)] >= kDottedShare * scores[best] &&
            (simple == best || scores[static_cast<std::size_t>(b)] > scores[simple])) {
            simple = static_cast<std::size_t>(b);
        }
    }
    return periodOf(simple);
}

// The beats by dynamic programming over frames: each frame's best path ends
// there with a beat, scoring the onset strength at its beats less the price
// of its tempo changes. The path ends in the last beat's reach of the last
// onset; beats then move onto an onset played a little early or late.
std::vector<double> beatPath(const std::vector<Onset>& onsets, double period) {
    const double frame = period / kFramesPerBeat;
    const double origin = onsets.front().time - period / 4;
    const auto frames =
        static_cast<std::size_t>(std::ceil((onsets.back().time + period / 4 - origin) / frame)) + 1;
    std::vector<double> strength(frames, 0.0);
    for (const Onset& o : onsets) {
        const long n = std::lround((o.time - origin) / frame);
        for (long k = -2; k <= 2; ++k) {
            if (n + k >= 0 && static_cast<std::size_t>(n + k) < frames) {
                strength[static_cast<std::size_t>(n + k)] +=
                    o.strength * kSpread[static_cast<std::size_t>(k + 2)];
            }
        }
    }
    const auto firstFrame = static_cast<std::size_t>(kFramesPerBeat / 4);
    strength[firstFrame] += kStartBonus;
    const std::size_t startFrames = firstFrame + kFramesPerBeat;  // a path starts within a beat
    const auto shortest = static_cast<std::size_t>(std::ceil(kShortestStep * kFramesPerBeat));
    const auto longest = static_cast<std::size_t>(std::floor(kLongestStep * kFramesPerBeat));
    const std::size_t steps = longest - shortest + 1;
    // price[s * steps + r]: a step of s after one of r (indices from shortest).
    std::vector<double> price(steps * steps);
    for (std::size_t s = 0; s < steps; ++s) {
        const double off = std::log(static_cast<double>(s + shortest) / kFramesPerBeat);
        for (std::size_t r = 0; r < steps; ++r) {
            const double change =
                std::log(static_cast<double>(s + shortest) / static_cast<double>(r + shortest));
            price[s * steps + r] =
                kSteadiness * (std::abs(change) + kSharpChange * change * change) +
                kAtPeriod * off * off;
        }
    }

    // The state is a beat at a frame with the step that led to it, so that a
    // change of tempo is priced once, where it happens. Scores are kept for
    // the frames a step reaches back to; the way back for all.
    constexpr std::int8_t kStart = -1;
    const std::size_t reach = longest + 1;
    const auto steady = static_cast<std::size_t>(kFramesPerBeat) - shortest;
    std::vector<double> score(reach * steps, kNone);
    std::vector<std::int8_t> back(frames * steps, kStart);
    std::size_t endFrame = 0;
    std::size_t endStep = steps;
    double endScore = kNone;
    for (std::size_t n = 0; n < frames; ++n) {
        double* row = &score[(n % reach) * steps];
        for (std::size_t s = 0; s < steps; ++s) {
            double best = n < startFrames && s == steady ? 0 : kNone;
            std::int8_t from = kStart;
            if (n >= s + shortest) {
                const double* before = &score[((n - s - shortest) % reach) * steps];
                const double* cost = &price[s * steps];
                for (std::size_t r = 0; r < steps; ++r) {
                    const double v = before[r] - cost[r];
                    if (v > best) {
                        best = v;
                        from = static_cast<std::int8_t>(r);
                    }
                }
            }
            row[s] = best == kNone ? kNone : best + strength[n];
            back[n * steps + s] = from;
            if (n + longest >= frames && row[s] > endScore) {
                endScore = row[s];
                endFrame = n;
                endStep = s;
            }
        }
    }
    if (endStep == steps) {
        return {};
    }
    std::vector<double> beats;
    for (std::size_t n = endFrame, s = endStep;;) {
        beats.push_back(origin + static_cast<double>(n) * frame);
        const std::int8_t from = back[n * steps + s];
        if (from == kStart) {
            break;
        }
        n -= s + shortest;
        s = static_cast<std::size_t>(from);
    }
    std::reverse(beats.begin(), beats.end());

    // The path lies on whole frames, and a hand plays each beat a little
    // early or late: each beat moves by the mean of how far the onsets
    // nearest it and its neighbours' fall from them.
    std::vector<double> offsets(beats.size(), 0.0);
    std::vector<double> weights(beats.size(), 0.0);
    for (std::size_t j = 0; j < beats.size(); ++j) {
        const double near = kOnBeat * period;
        const auto it = std::lower_bound(onsets.begin(), onsets.end(), beats[j] - near,
                                         [](const Onset& o, double t) { return o.time < t; });
        const Onset* nearest = nullptr;
        for (auto o = it; o != onsets.end() && o->time <= beats[j] + near; ++o) {
            if (nearest == nullptr ||
                std::abs(o->time - beats[j]) < std::abs(nearest->time - beats[j])) {
                nearest = &*o;
            }
        }
        if (nearest != nullptr) {
            offsets[j] = (nearest->time - beats[j]) * nearest->strength;
            weights[j] = nearest->strength;
        }
    }
    std::vector<double> placed = beats;
    for (std::size_t i = 0; i < beats.size(); ++i) {
        double sum = 0;
        double weight = 0;
        for (std::size_t j = i > kNeighbours ? i - kNeighbours : 0;
             j < std::min(beats.size(), i + kNeighbours + 1); ++j) {
            sum += offsets[j];
            weight += weights[j];
        }
        if (weight > 0) {
            placed[i] += sum / weight;
        }
    }
    beats = std::move(placed);
    return beats;
}

}  // namespace

BeatMap::BeatMap(std::vector<double> beats, int firstBeat)
    : beats_(std::move(beats)), firstBeat_(firstBeat) {}

namespace {

// The beat whose segment (to the next beat) holds or is nearest to a time.
std::size_t segmentOf(const std::vector<double>& beats, double units) {
    const auto it = std::upper_bound(beats.begin(), beats.end(), units);
    const auto after = static_cast<std::size_t>(it - beats.begin());
    return std::clamp<std::size_t>(after, 1, beats.size() - 1) - 1;
}

}  // namespace

double BeatMap::toMusic(double units) const {
    if (beats_.empty()) {
        return units;
    }
    const std::size_t i = segmentOf(beats_, units);
    const double beat =
        firstBeat_ + static_cast<double>(i) + (units - beats_[i]) / (beats_[i + 1] - beats_[i]);
    return std::max(0.0, beat * kQuarter);
}

double BeatMap::beatLength(double units) const {
    if (beats_.empty()) {
        return kQuarter;
    }
    const std::size_t i = segmentOf(beats_, units);
    return beats_[i + 1] - beats_[i];
}

double gridFit(std::span<const double> onsets) {
    std::size_t on = 0;
    for (const double t : onsets) {
        const double in = withinBeat(t);
        on += std::min(offGrid(in, 24), offGrid(in, 32)) <= kNearGrid ? 1 : 0;
    }
    return onsets.empty() ? 1 : static_cast<double>(on) / static_cast<double>(onsets.size());
}

BeatMap findBeats(std::span<const HeardNote> notes, double secondsPerUnit) {
    if (notes.size() < kFewestOnsets || !(secondsPerUnit > 0) || !std::isfinite(secondsPerUnit)) {
        return {};
    }
    std::vector<double> times;
    times.reserve(notes.size());
    for (const HeardNote& n : notes) {
        times.push_back(n.onset);
    }
    const double linearFit = gridFit(times);
    if (linearFit >= kFits || fineGridFit(times) >= kFits) {
        return {};
    }
    // Beats from a sixteenth to a whole note of the file's grid, whatever its tempo says.
    const double shortest = std::max(kShortestBeat / secondsPerUnit, kQuarter / 4);
    const double longest = std::min(kLongestBeat / secondsPerUnit, kQuarter * 4);
    if (shortest >= longest) {
        return {};
    }
    const std::vector<Onset> onsets = onsetsOf(notes, secondsPerUnit);
    if (onsets.size() < kFewestOnsets) {
        return {};
    }
    const double period = beatPeriod(onsets, shortest, longest, secondsPerUnit);
    if (period <= 0 || (onsets.back().time - onsets.front().time) / period > kMostBeats) {
        return {};
    }
    std::vector<double> beats = beatPath(onsets, period);
    if (beats.size() < 2) {
        return {};
    }
    // As on the file's own grid, time 0 starts the first measure: a rest or
    // a pickup before the first beat keeps its beats, counted at the opening
    // tempo. A silence of a measure or more before the music says nothing of
    // where its beats are, and is left out. Notes before the first beat (a
    // pickup) get the beats they need.
    const std::size_t opening = std::min<std::size_t>(beats.size() - 1, 4);
    const double openingBeat = (beats[opening] - beats[0]) / static_cast<double>(opening);
    const double silence = beats[0] / openingBeat;
    const double pickup = (beats[0] - onsets.front().time) / openingBeat;
    const double first = std::max(silence < kLongestSilence ? std::round(silence) : 0.0,
                                  std::ceil(pickup - kPickupTolerance));
    BeatMap map(std::move(beats), static_cast<int>(first));
    for (double& t : times) {
        t = map.toMusic(t);
    }
    if (gridFit(times) < linearFit + kBetterBy) {
        return {};
    }
    return map;
}

}  // namespace lumora

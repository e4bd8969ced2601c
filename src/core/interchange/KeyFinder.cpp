#include "interchange/KeyFinder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lumora {

namespace {

// Krumhansl and Kessler's probe-tone ratings, from the tonic up.
constexpr std::array<double, 12> kMajorProfile = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                  2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, 12> kMinorProfile = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                  2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Fewer notes or pitch classes than these tell no key (a fanfare of C, E
// and G fits too many).
constexpr int kFewestNotes = 8;
constexpr int kFewestPitchClasses = 4;
// A held note weighs at most a measure of 4/4: a pedal note would drown the tune.
constexpr double kLongestWeight = 4 * 96.0;
// How much better the notes must fit another key before a file's key
// signature is taken for wrong (correlations differ by about 0.1 between
// neighbouring keys on a plain tune, by 0.5 and more when a tune is a
// tone away from its signature).
constexpr double kOverrideMargin = 0.25;
// A file without a key signature is in C as far as it says: the notes must
// fit another key somewhat better (a tune in C that dwells on its fifth
// fits G about as well), or C's scale must leave out more of them (a tune
// in C minor over a bass of C and G fits C major about as well too).
constexpr double kFillInMargin = 0.1;

// The signature of each pitch class as a major tonic; the black keys take
// flats, as jianpu writes 1=bE rather than 1=#D, and F sharp is 1=bG.
constexpr std::array<int, 12> kFifthsOfTonic = {0, -5, 2, -3, 4, -1, -6, 1, -4, 3, -2, 5};
constexpr std::array<const char*, 12> kFlatNames = {"C",  "bD", "D",  "bE", "E",  "F",
                                                    "bG", "G",  "bA", "A",  "bB", "B"};
constexpr std::array<const char*, 12> kSharpNames = {"C",  "#C", "D",  "#D", "E",  "F",
                                                     "#F", "G",  "#G", "A",  "#A", "B"};

int tonicOf(int fifths) {
    return ((fifths * 7) % 12 + 12) % 12;
}

double correlation(const std::array<double, 12>& weights, const std::array<double, 12>& profile,
                   int tonic) {
    double meanW = 0;
    double meanP = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        meanW += weights[i] / 12;
        meanP += profile[i] / 12;
    }
    double cross = 0;
    double ww = 0;
    double pp = 0;
    for (std::size_t pc = 0; pc < 12; ++pc) {
        const double w = weights[pc] - meanW;
        const double p =
            profile[static_cast<std::size_t>((static_cast<int>(pc) - tonic + 12) % 12)] - meanP;
        cross += w * p;
        ww += w * w;
        pp += p * p;
    }
    return ww > 0 ? cross / std::sqrt(ww * pp) : 0;
}

}  // namespace

KeyFit::KeyFit(std::span<const HeardNote> notes) {
    std::array<double, 12>& weights = weights_;
    int sounded = 0;
    for (const HeardNote& n : notes) {
        if (n.duration <= 0) {
            continue;
        }
        weights[static_cast<std::size_t>(((n.key % 12) + 12) % 12)] +=
            std::min(n.duration, kLongestWeight);
        ++sounded;
    }
    const auto classes =
        std::count_if(weights.begin(), weights.end(), [](double w) { return w > 0; });
    enough_ = sounded >= kFewestNotes && classes >= kFewestPitchClasses;
    for (int tonic = 0; tonic < 12; ++tonic) {
        fits_[static_cast<std::size_t>(tonic)] = correlation(weights, kMajorProfile, tonic);
        fits_[static_cast<std::size_t>(12 + tonic)] = correlation(weights, kMinorProfile, tonic);
    }
}

double KeyFit::fitOf(int fifths) const {
    const int major = tonicOf(fifths);
    return std::max(fits_[static_cast<std::size_t>(major)],
                    fits_[static_cast<std::size_t>(12 + (major + 9) % 12)]);
}

double KeyFit::outside(int fifths) const {
    constexpr std::array<bool, 12> kInScale = {true,  false, true,  false, true,  true,
                                               false, true,  false, true,  false, true};
    const int tonic = tonicOf(fifths);
    double sum = 0;
    for (int pc = 0; pc < 12; ++pc) {
        if (!kInScale[static_cast<std::size_t>((pc - tonic + 12) % 12)]) {
            sum += weights_[static_cast<std::size_t>(pc)];
        }
    }
    return sum;
}

KeyGuess KeyFit::best() const {
    const auto it = std::max_element(fits_.begin(), fits_.end());
    const int index = static_cast<int>(it - fits_.begin());
    const bool minor = index >= 12;
    const int major = minor ? (index - 12 + 3) % 12 : index;
    return KeyGuess{kFifthsOfTonic[static_cast<std::size_t>(major)], minor};
}

std::optional<KeyGuess> correctedKey(std::span<const HeardNote> notes,
                                     std::optional<int> fileFifths) {
    const KeyFit fit(notes);
    if (!fit.enough()) {
        return std::nullopt;
    }
    const KeyGuess best = fit.best();
    const int taken = fileFifths.value_or(0);
    if (tonicOf(best.fifths) == tonicOf(taken)) {
        return std::nullopt;
    }
    if (fileFifths) {
        if (fit.fitOf(best.fifths) < fit.fitOf(taken) + kOverrideMargin) {
            return std::nullopt;
        }
    } else if (fit.fitOf(best.fifths) < fit.fitOf(taken) + kFillInMargin &&
               fit.outside(taken) <= fit.outside(best.fifths)) {
        return std::nullopt;
    }
    return best;
}

std::string keyName(const KeyGuess& key) {
    const int major = tonicOf(key.fifths);
    const auto& names = key.fifths >= 0 ? kSharpNames : kFlatNames;
    std::string name = std::string("1=") + names[static_cast<std::size_t>(major)];
    if (key.minor) {
        name += std::string("（") + names[static_cast<std::size_t>((major + 9) % 12)] + " 小调）";
    }
    return name;
}

}  // namespace lumora

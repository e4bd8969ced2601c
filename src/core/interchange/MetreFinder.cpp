#include "interchange/MetreFinder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

namespace lumora {

namespace {

constexpr double kQuarter = 96;
constexpr double kSixteenth = 24;
// An onset this close to a beat is on it; further away it is between beats.
constexpr double kOnBeat = 12;
// The first this many quarters are enough to tell the metre, and keep the
// work small for long files.
constexpr double kListened = 2048 * kQuarter;
constexpr int kFewestOnsets = 12;
constexpr int kFewestMeasures = 3;
// The middle beat of a measure of 2M quarters at least this strong, next to
// its first beat, makes measures of M possible.
constexpr double kEvenHalves = 0.9;
// The winner's first beat must stand out at least this much.
constexpr double kLeastDownbeat = 0.1;
constexpr double kBassWeight = 2.0;

// How strongly a note marks its onset: louder, longer, lower notes more.
double accentOf(const HeardNote& n, bool bass) {
    const double loud = std::clamp(n.velocity, 1, 127) / 80.0;
    const double held = 1 + 0.5 * std::clamp(n.duration / kQuarter, 0.0, 4.0);
    return loud * held * (bass ? kBassWeight : 1.0);
}

double pearson(const std::vector<double>& s, std::size_t lag) {
    if (s.size() <= lag + 1) {
        return 0;
    }
    const std::size_t n = s.size() - lag;
    double mx = 0;
    double my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += s[i];
        my += s[i + lag];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double xy = 0;
    double xx = 0;
    double yy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = s[i] - mx;
        const double y = s[i + lag] - my;
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// The mean accent of each beat of a measure of m quarters, over the whole measures.
std::vector<double> folded(const std::vector<double>& beats, int m) {
    const std::size_t length = static_cast<std::size_t>(m);
    std::vector<double> sums(length, 0.0);
    const std::size_t measures = beats.size() / length;
    for (std::size_t i = 0; i < measures * length; ++i) {
        sums[i % length] += beats[i];
    }
    for (double& s : sums) {
        s /= static_cast<double>(std::max<std::size_t>(measures, 1));
    }
    return sums;
}

}  // namespace

MetreFit::MetreFit(std::span<const HeardNote> notes, std::span<const int> candidates) {
    // The bass part: the lowest on average, when there are several parts.
    std::map<int, std::pair<double, int>> pitchSums;
    double last = 0;
    for (const HeardNote& n : notes) {
        if (n.onset >= 0 && n.onset < kListened) {
            auto& [sum, count] = pitchSums[n.part];
            sum += n.key;
            ++count;
            last = std::max(last, n.onset);
        }
    }
    int bassPart = -1;
    if (pitchSums.size() > 1) {
        double lowest = 1e9;
        for (const auto& [part, sc] : pitchSums) {
            const double mean = sc.first / sc.second;
            if (mean < lowest) {
                lowest = mean;
                bassPart = part;
            }
        }
    }

    std::vector<double> beats(static_cast<std::size_t>(last / kQuarter) + 2, 0.0);
    std::vector<double> sixteenths(static_cast<std::size_t>(last / kSixteenth) + 2, 0.0);
    int onsets = 0;
    for (const HeardNote& n : notes) {
        if (n.onset < 0 || n.onset >= kListened) {
            continue;
        }
        const double accent = accentOf(n, n.part == bassPart);
        const auto beat = static_cast<std::size_t>(std::lround(n.onset / kQuarter));
        if (std::abs(n.onset - static_cast<double>(beat) * kQuarter) <= kOnBeat &&
            beat < beats.size()) {
            beats[beat] += accent;
        }
        const auto sixteenth = static_cast<std::size_t>(std::lround(n.onset / kSixteenth));
        if (sixteenth < sixteenths.size()) {
            onsets += sixteenths[sixteenth] == 0 ? 1 : 0;
            sixteenths[sixteenth] += accent;
        }
    }
    const int longest =
        candidates.empty() ? 0 : *std::max_element(candidates.begin(), candidates.end());
    enough_ = onsets >= kFewestOnsets && last >= kFewestMeasures * longest * kQuarter;

    for (const int m : candidates) {
        MetreScore s;
        s.quarters = m;
        const std::vector<double> fold = folded(beats, m);
        double mean = 0;
        double others = 0;
        for (std::size_t j = 0; j < fold.size(); ++j) {
            mean += fold[j] / static_cast<double>(fold.size());
            others += j == 0 ? 0 : fold[j] / static_cast<double>(fold.size() - 1);
        }
        s.downbeat = mean > 0 && fold.size() > 1 ? (fold[0] - others) / mean : 0;
        s.repetition = pearson(sixteenths, static_cast<std::size_t>(m) * 4);
        if (m > 1 && std::find(candidates.begin(), candidates.end(), 2 * m) != candidates.end()) {
            const std::vector<double> twice = folded(beats, 2 * m);
            double weak = 0;
            for (std::size_t j = 0; j < twice.size(); ++j) {
                weak += j % static_cast<std::size_t>(m) == 0 ? 0 : twice[j];
            }
            weak /= static_cast<double>(twice.size() - 2);
            const double first = twice[0] - weak;
            const double middle = twice[static_cast<std::size_t>(m)] - weak;
            s.possible = first <= 0 || middle >= kEvenHalves * first;
        }
        scores_.push_back(s);
    }
}

int MetreFit::choose(int preferred, double margin) const {
    const auto at = [&](int m) {
        return std::find_if(scores_.begin(), scores_.end(),
                            [m](const MetreScore& s) { return s.quarters == m; });
    };
    const auto kept = at(preferred);
    const double bar = kept == scores_.end() ? 0 : kept->score() + margin;
    int chosen = preferred;
    double best = bar;
    for (const MetreScore& s : scores_) {
        if (s.possible && s.downbeat >= kLeastDownbeat && s.score() > best) {
            best = s.score();
            chosen = s.quarters;
        }
    }
    return chosen;
}

}  // namespace lumora

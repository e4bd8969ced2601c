#include "interchange/MelodyChoice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

namespace {

constexpr int kUnitsPerBeat = 96;
// Notes struck this close together are struck together.
constexpr double kTogether = 8;
// A note still sounding this long after the next one starts holds under it.
constexpr double kHeldUnder = 24;
// Successive notes further apart than this (two beats of rest) begin a new
// phrase: the leap between phrases is not sung.
constexpr int kPhraseGap = 192;
// A part of fewer notes tells nothing of how it moves.
constexpr int kFewestNotes = 8;
// A range a voice sings comfortably: an octave and a half.
constexpr double kSingableSpan = 19;

constexpr std::array<std::string_view, 6> kMelodyWords = {"melody", "vocal", "voice",
                                                          "lead",   "solo",  "vox"};
constexpr std::array<std::string_view, 4> kMelodyNamesZh = {"主旋律", "旋律", "人声", "歌"};

std::vector<HeardNote> playedNotes(const ImportedPart& part) {
    if (!part.sounding.empty()) {
        return part.sounding;
    }
    std::vector<HeardNote> played;
    for (const ImportedNote& n : part.notes) {
        if (n.pitch >= 0) {
            played.push_back(
                {static_cast<double>(n.onset), static_cast<double>(n.duration), n.pitch, 64, 0});
        }
    }
    return played;
}

double chordShareOf(std::vector<HeardNote> notes) {
    std::sort(notes.begin(), notes.end(),
              [](const HeardNote& x, const HeardNote& y) { return x.onset < y.onset; });
    int inChords = 0;
    double heldUntil = -1;  // the latest end of the notes struck well before this one
    std::size_t earlier = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double onset = notes[i].onset;
        for (; earlier < i && notes[earlier].onset < onset - kTogether; ++earlier) {
            heldUntil = std::max(heldUntil, notes[earlier].onset + notes[earlier].duration);
        }
        const bool together = (i > 0 && onset - notes[i - 1].onset <= kTogether) ||
                              (i + 1 < notes.size() && notes[i + 1].onset - onset <= kTogether);
        inChords += together || heldUntil > onset + kHeldUnder ? 1 : 0;
    }
    return notes.empty() ? 0 : static_cast<double>(inChords) / static_cast<double>(notes.size());
}

// How singable an interval is: steps and small leaps, a repeated note less so.
double intervalWeight(int semitones) {
    if (semitones == 0) {
        return 0.5;
    }
    if (semitones <= 4) {
        return 1;
    }
    return semitones <= 7 ? 0.5 : 0;
}

void profileTopLine(const std::vector<ImportedNote>& notes, PartProfile& p) {
    std::vector<const ImportedNote*> sung;
    for (const ImportedNote& n : notes) {
        if (n.pitch >= 0) {
            sung.push_back(&n);
        }
    }
    if (sung.empty()) {
        return;
    }
    std::vector<int> keys;
    keys.reserve(sung.size());
    for (const ImportedNote* n : sung) {
        keys.push_back(n->pitch);
    }
    std::sort(keys.begin(), keys.end());
    const std::size_t extremes = keys.size() / 20;  // the top and bottom 5 %
    p.span = keys[keys.size() - 1 - extremes] - keys[extremes];

    double steps = 0;
    int pairs = 0;
    std::int64_t beats = 0;
    std::int64_t lastBeat = -1;
    for (std::size_t i = 0; i < sung.size(); ++i) {
        const ImportedNote& n = *sung[i];
        if (i > 0 && n.onset - (sung[i - 1]->onset + sung[i - 1]->duration) <= kPhraseGap) {
            steps += intervalWeight(std::abs(n.pitch - sung[i - 1]->pitch));
            ++pairs;
        }
        // The beats the notes sound in, each once.
        const std::int64_t first = std::max<std::int64_t>(n.onset / kUnitsPerBeat, lastBeat + 1);
        const std::int64_t last = (n.onset + std::max(n.duration, 1) - 1) / kUnitsPerBeat;
        if (last >= first) {
            beats += last - first + 1;
            lastBeat = last;
        }
    }
    p.stepShare = pairs > 0 ? steps / pairs : 0;
    p.perBeat = beats > 0 ? static_cast<double>(sung.size()) / static_cast<double>(beats) : 0;
}

// 1 inside [fullFrom, fullTo], falling to 0 at zeroBelow and zeroAbove.
double plateau(double x, double zeroBelow, double fullFrom, double fullTo, double zeroAbove) {
    if (x <= zeroBelow || x >= zeroAbove) {
        return 0;
    }
    if (x < fullFrom) {
        return (x - zeroBelow) / (fullFrom - zeroBelow);
    }
    return x > fullTo ? (zeroAbove - x) / (zeroAbove - fullTo) : 1;
}

// Higher is more singable; above is the share of the other parts this one
// sounds above.
double singability(const PartProfile& p, double above) {
    const double oneAtATime = 1 - std::min(1.0, 2 * p.chordShare);
    const double range = p.span < 4 ? 0.5
                         : p.span <= kSingableSpan
                             ? 1
                             : std::max(0.0, 1 - (p.span - kSingableSpan) / 12);
    // A tune sings a note or two a beat; a pad holds notes for measures, a
    // figuration runs in sixteenths.
    const double density = plateau(p.perBeat, 0.2, 0.6, 2.5, 4.5);
    return 2 * oneAtATime + range + p.stepShare + 2 * density + 1.5 * above;
}

// Whether the part carries the words of the song: syllables on a good share
// of its notes, not a stray text event on one.
bool singsWords(const ImportedPart& part) {
    const auto sung = std::count_if(part.notes.begin(), part.notes.end(),
                                    [](const ImportedNote& n) { return !n.lyrics.empty(); });
    return sung >= 4 && sung * 4 >= static_cast<std::ptrdiff_t>(part.notes.size());
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace

PartProfile profileOf(const ImportedPart& part) {
    PartProfile p;
    const std::vector<HeardNote> played = playedNotes(part);
    if (!played.empty()) {
        p.notes = static_cast<int>(played.size());
        const auto [low, high] = std::minmax_element(
            played.begin(), played.end(),
            [](const HeardNote& x, const HeardNote& y) { return x.key < y.key; });
        p.lowest = low->key;
        p.highest = high->key;
        double weighted = 0;
        double total = 0;
        for (const HeardNote& n : played) {
            const double d = std::max(n.duration, 1.0);
            weighted += n.key * d;
            total += d;
        }
        p.meanKey = weighted / total;
        p.chordShare = chordShareOf(played);
    }
    profileTopLine(part.notes, p);
    return p;
}

bool namesMelody(std::string_view name) {
    for (const std::string_view zh : kMelodyNamesZh) {
        if (name.find(zh) != std::string_view::npos) {
            return true;
        }
    }
    // Words are runs of letters: "Lead Vocal", "vocals", "Voice_1" name it,
    // "Leader" or "Overlead" do not.
    const std::string lower = asciiLower(name);
    std::size_t i = 0;
    while (i < lower.size()) {
        if (lower[i] < 'a' || lower[i] > 'z') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < lower.size() && lower[end] >= 'a' && lower[end] <= 'z') {
            ++end;
        }
        std::string_view word = std::string_view(lower).substr(i, end - i);
        for (const std::string_view w : kMelodyWords) {
            if (word == w ||
                (word.size() == w.size() + 1 && word.starts_with(w) && word.back() == 's')) {
                return true;
            }
        }
        i = end;
    }
    return false;
}

std::size_t findMelody(std::span<const ImportedPart> parts) {
    if (parts.size() < 2) {
        return 0;
    }
    std::vector<PartProfile> profiles;
    profiles.reserve(parts.size());
    for (const ImportedPart& part : parts) {
        profiles.push_back(profileOf(part));
    }
    auto scoreOf = [&](std::size_t i) {
        int others = 0;
        int below = 0;
        for (std::size_t j = 0; j < parts.size(); ++j) {
            if (j != i && profiles[j].notes > 0) {
                ++others;
                below += profiles[j].meanKey < profiles[i].meanKey ? 1 : 0;
            }
        }
        return singability(profiles[i], others > 0 ? static_cast<double>(below) / others : 0);
    };
    // The best of the parts that pass; the earlier one where they score alike.
    auto best = [&](auto passes) -> std::optional<std::size_t> {
        std::optional<std::size_t> chosen;
        double top = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!passes(i)) {
                continue;
            }
            const double score = scoreOf(i);
            if (!chosen || score > top + 1e-9) {
                chosen = i;
                top = score;
            }
        }
        return chosen;
    };
    if (const auto named = best(
            [&](std::size_t i) { return profiles[i].notes > 0 && namesMelody(parts[i].name); })) {
        return *named;
    }
    if (const auto singing = best([&](std::size_t i) { return singsWords(parts[i]); })) {
        return *singing;
    }
    return best([&](std::size_t i) { return profiles[i].notes >= kFewestNotes; }).value_or(0);
}

}  // namespace lumora

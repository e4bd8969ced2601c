// How well MIDI files as people play them are imported: the 24 performed
// songs of each variant go through the reader and the song builder with the
// default choices, and each is compared with what it is known to hold. Prints
// one table a variant, what was warned, and a total; exits 1 when a file was
// refused.
#include <cstddef>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ImportAccuracy.h"
#include "PerformedSongs.h"

namespace {

using namespace lumora::bench;

// Counts summed over songs and then over variants; the rates are taken from pairs of them: keys
// and modes over files, onBeat and inOrder over melodyNotes, chordRoots over chordBeats.
struct Tally {
    int files = 0;
    int refusals = 0;
    int keys = 0;
    int modes = 0;
    int melodyNotes = 0;
    int onBeat = 0;
    int inOrder = 0;
    int chordBeats = 0;
    int chordRoots = 0;
    int warnings = 0;

    // A refused file still counts in files, so it lowers the key and mode rates rather than
    // leaving them out.
    void add(const ImportScore& s) {
        ++files;
        refusals += s.refused ? 1 : 0;
        keys += s.keyRight ? 1 : 0;
        modes += s.modeRight ? 1 : 0;
        melodyNotes += s.melodyNotes;
        onBeat += s.onBeatAndPitch;
        inOrder += s.pitchesInOrder;
        chordBeats += s.chordBeats;
        chordRoots += s.chordRootsRight;
        warnings += static_cast<int>(s.warnings.size());
    }
    // Merges one variant's counts into the total, field by field.
    void add(const Tally& t) {
        files += t.files;
        refusals += t.refusals;
        keys += t.keys;
        modes += t.modes;
        melodyNotes += t.melodyNotes;
        onBeat += t.onBeat;
        inOrder += t.inOrder;
        chordBeats += t.chordBeats;
        chordRoots += t.chordRoots;
        warnings += t.warnings;
    }
};

// A zero whole gives "n/a" instead of a division by zero; otherwise one decimal, e.g. 23 of 24
// gives "95.8 %", well inside the 16-byte buffer.
std::string percent(int part, int whole) {
    if (whole == 0) {
        return "n/a";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", 100.0 * part / whole);
    return text;
}

constexpr std::size_t kNameWidth = 50;

// A warning with its numbers and key names taken out, so that alike ones count together.
std::string warningKind(const std::string& warning) {
    // Static, so each pattern is compiled once for all warnings.
    static const std::regex number("[0-9]+");
    static const std::regex key("N=[#b]?[A-G]");
    static const std::regex minorKey("（[#b]?[A-G] 小调）");
    // Numbers go first, so a key such as "1=bE" has become "N=bE" by the time the key pattern,
    // which looks for "N=", turns it into "1=K".
    const std::string numbers = std::regex_replace(warning, number, "N");
    return std::regex_replace(std::regex_replace(numbers, key, "1=K"), minorKey, "（K 小调）");
}

// The name padded to this many characters (printf counts bytes, and "±" takes two).
std::string padded(const std::string& name, std::size_t width) {
    // Counts UTF-8 characters: every byte that is not a continuation byte (10xxxxxx) starts one,
    // so "±" (C2 B1) counts once. A name already at or past the width gets no padding.
    std::size_t characters = 0;
    for (const char c : name) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return name + std::string(width > characters ? width - characters : 0, ' ');
}

void printHeading() {
    std::printf("%s %5s %8s %8s %8s %14s %10s %10s %9s\n", padded("", kNameWidth).c_str(), "files",
                "refused", "key", "mode", "melody on beat", "pitches", "chords", "warnings");
}

void printRow(const std::string& name, const Tally& t) {
    std::printf("%s %5d %8d %8s %8s %14s %10s %10s %9d\n", padded(name, kNameWidth).c_str(),
                t.files, t.refusals, percent(t.keys, t.files).c_str(),
                percent(t.modes, t.files).c_str(), percent(t.onBeat, t.melodyNotes).c_str(),
                percent(t.inOrder, t.melodyNotes).c_str(),
                percent(t.chordRoots, t.chordBeats).c_str(), t.warnings);
}

}  // namespace

int main() {
    std::vector<std::pair<std::string, Tally>> variants;
    for (const Variant& variant : performedVariants()) {
        std::printf("\n== %s ==\n", variant.name.c_str());
        std::printf("%-10s %-6s %-6s %-5s %-15s %-9s %-7s %s\n", "song", "key", "right", "mode",
                    "melody on beat", "pitches", "chords", "warnings");
        Tally tally;
        std::map<std::string, int> seen;
        // The default seed, so every run scores the same bytes.
        for (const PerformedSong& song : performedSongs(variant)) {
            const ImportScore s = scoreImport(song);
            tally.add(s);
            for (const std::string& w : s.warnings) {
                // Warnings are tallied before the refusal check, so a refused file's warnings are
                // still counted.
                ++seen[warningKind(w)];
            }
            if (s.refused) {
                std::printf("%-10s REFUSED: %s\n", song.name.c_str(), s.error.c_str());
                // A refused file gets only its error line, with no scores.
                continue;
            }
            std::printf("%-10s %-6s %-6s %-5s %7d/%-7d %4d/%-4d %-7s %zu\n", song.name.c_str(),
                        s.keyWritten.c_str(), s.keyRight ? "yes" : "NO", s.modeRight ? "yes" : "NO",
                        s.onBeatAndPitch, s.melodyNotes, s.pitchesInOrder, s.melodyNotes,
                        percent(s.chordRootsRight, s.chordBeats).c_str(), s.warnings.size());
        }
        std::printf("warnings seen:\n");
        // The map gives the warning kinds in sorted order, each with how often it came.
        for (const auto& [kind, count] : seen) {
            std::printf("  %3d x %s\n", count, kind.c_str());
        }
        std::printf("\n");
        printHeading();
        printRow(variant.name, tally);
        // Kept so the total table can repeat every variant's row after all the per-variant tables.
        variants.emplace_back(variant.name, tally);
    }

    std::printf("\n== total ==\n");
    printHeading();
    Tally total;
    for (const auto& [name, tally] : variants) {
        printRow(name, tally);
        total.add(tally);
    }
    printRow("all", total);
    // Any refusal in any variant makes the exit status 1; lower rates alone do not.
    return total.refusals == 0 ? 0 : 1;
}

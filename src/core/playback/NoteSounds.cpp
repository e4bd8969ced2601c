#include "playback/NoteSounds.h"

#include <algorithm>
#include <array>

#include "model/LineKinds.h"
#include "model/Song.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

constexpr int kAccent = 20;
constexpr int kHairpinStep = 16;
constexpr int kHairpinStartLevel = 80;  // mf, where no dynamic stands before a hairpin
constexpr int kBreathGap = 24;
// Semitones from each degree (1..7) up to the next one of the major key.
constexpr std::array<int, 8> kStepUp = {0, 2, 2, 1, 2, 2, 2, 1};
// Semitones of each degree (1..7) above the first, and the first's key, as
// the players sound a note before the song's key.
constexpr std::array<int, 8> kDegreeSemitones = {0, 0, 2, 4, 5, 7, 9, 11};
constexpr int kFirstDegreeKey = 60;

std::uint8_t graceKey(const GraceNote& g) {
    const int sharpOrFlat = g.accidental == 1 ? 1 : g.accidental == -1 ? -1 : 0;
    return static_cast<std::uint8_t>(kFirstDegreeKey +
                                     kDegreeSemitones[static_cast<std::size_t>(g.degree)] +
                                     12 * g.octave + sharpOrFlat);
}

// The pitch steps of the grace notes of events[i]: added to its own sound or,
// for short ones, to the sound of the note or rest before it.
void addGraceSteps(const std::vector<NoteEvent>& events, std::size_t i,
                   std::vector<NoteSound>& sounds) {
    const NoteEvent& e = events[i];
    const int n = static_cast<int>(e.graces.size());
    // Short ones come from the end of what sounds before, tied notes taken as one.
    std::size_t before = i;
    int room = 0;
    if (e.graceSlash && i > 0) {
        before = i - 1;
        room = events[before].duration;
        while (before > 0 && events[before - 1].tie) {
            --before;
            room += events[before].duration;
        }
    }
    if (e.graceSlash && room >= n) {
        const int each = std::min(kShortGraceUnits, room / n);
        const int start = room - each * n;
        for (int k = 0; k < n; ++k) {
            sounds[before].steps.push_back(
                {start + k * each, graceKey(e.graces[static_cast<std::size_t>(k)])});
        }
        return;
    }
    const int each = std::max(
        1, e.graceSlash ? std::min(kShortGraceUnits, e.duration / 2 / n) : e.duration / 2 / n);
    for (int k = 0; k < n; ++k) {
        sounds[i].steps.push_back({k * each, graceKey(e.graces[static_cast<std::size_t>(k)])});
    }
    sounds[i].steps.push_back({n * each, 0});
}

bool sounding(const NoteEvent& e) {
    return e.code >= 2 && e.code <= 8;
}

int clampVelocity(int v) {
    return std::clamp(v, 1, 127);
}

bool setsLevel(Dynamic d) {
    return d != Dynamic::None && d != Dynamic::sf;
}

// Velocities of one line's notes (-1 where the line's volume stays).
std::vector<int> lineVelocities(const std::vector<NoteEvent>& events,
                                const std::vector<int>& onsets, int ending) {
    std::vector<int> velocities(events.size(), -1);
    int level = -1;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const NoteMarks& m = events[i].marks;
        if (setsLevel(m.dynamic)) {
            level = dynamicVelocity(m.dynamic);
        }
        velocities[i] = level;
        if (m.hairpin != Hairpin::Crescendo && m.hairpin != Hairpin::Diminuendo) {
            continue;
        }
        const int from = level < 0 ? kHairpinStartLevel : level;
        std::size_t j = i + 1;
        while (j < events.size() && !setsLevel(events[j].marks.dynamic) &&
               events[j].marks.hairpin == Hairpin::None) {
            ++j;
        }
        const bool toDynamic = j < events.size() && setsLevel(events[j].marks.dynamic);
        const int step = m.hairpin == Hairpin::Crescendo ? kHairpinStep : -kHairpinStep;
        const int to =
            toDynamic ? dynamicVelocity(events[j].marks.dynamic) : clampVelocity(from + step);
        const int start = onsets[i];
        const int span = std::max(1, (j < events.size() ? onsets[j] : ending) - start);
        velocities[i] = from;
        for (std::size_t k = i + 1; k < j; ++k) {
            velocities[k] = from + (to - from) * (onsets[k] - start) / span;
        }
        // A hairpin that ends without a dynamic leaves the line at the level it reached.
        level = to;
        i = j - 1;
    }
    return velocities;
}

}  // namespace

const NoteSound* NoteSounds::find(int line, int column) const {
    const auto it = std::lower_bound(notes.begin(), notes.end(), std::pair{line, column},
                                     [](const NoteSound& n, std::pair<int, int> key) {
                                         return std::pair<int, int>{n.line, n.column} < key;
                                     });
    return it != notes.end() && it->line == line && it->column == column ? &*it : nullptr;
}

NoteSounds makeNoteSounds(const Song& song) {
    NoteSounds sounds;
    if (!song.ScoreGrid.hasMarks()) {
        return sounds;
    }
    const SongReading reading = readSong(song);
    for (int line = 0; line < kLines; ++line) {
        const track& t = song.Tracks[static_cast<std::size_t>(line)];
        if (lineRole(t.shuxing) != LineRole::Melody && line != kMainMelodyLine) {
            continue;
        }
        const std::vector<NoteEvent> events = readLineEvents(song, reading, line);
        const bool marked = std::any_of(events.begin(), events.end(),
                                        [](const NoteEvent& e) { return !e.marks.empty(); });
        if (!marked) {
            continue;
        }
        std::vector<int> onsets;
        onsets.reserve(events.size());
        for (const NoteEvent& e : events) {
            onsets.push_back(reading.measures[static_cast<std::size_t>(e.measure)].onset + e.onset);
        }
        const int ending = events.empty() ? 0 : onsets.back() + events.back().duration;
        const std::vector<int> velocities = lineVelocities(events, onsets, ending);
        const int volume = std::min<int>(t.Volume, 127);
        std::vector<NoteSound> lineSounds(events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            lineSounds[i].line = static_cast<std::int16_t>(line);
            lineSounds[i].column = static_cast<std::int16_t>(events[i].column);
            // A note held over from a tie starts no sound for grace notes to lead into.
            const bool heldOver = i > 0 && events[i - 1].tie;
            if (!events[i].graces.empty() && sounding(events[i]) && !heldOver) {
                addGraceSteps(events, i, lineSounds);
            }
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            const NoteEvent& e = events[i];
            NoteSound& s = lineSounds[i];
            if (!sounding(e)) {
                if (!s.steps.empty()) {
                    sounds.notes.push_back(s);
                }
                continue;
            }
            std::stable_sort(s.steps.begin(), s.steps.end(),
                             [](const PitchStep& a, const PitchStep& b) { return a.at < b.at; });
            const NoteMarks& m = e.marks;
            s.velocity = static_cast<std::int16_t>(velocities[i]);
            if (m.has(NoteMark::Accent) || m.dynamic == Dynamic::sf) {
                s.velocity = static_cast<std::int16_t>(
                    clampVelocity((velocities[i] < 0 ? volume : velocities[i]) + kAccent));
            }
            if (m.has(NoteMark::Staccato)) {
                s.soundUnits = std::max(1, e.duration / 2);
            }
            if (m.has(NoteMark::Breath)) {
                const int held = e.duration - std::min(kBreathGap, e.duration / 2);
                s.soundUnits = s.soundUnits == 0 ? held : std::min(s.soundUnits, held);
            }
            if (m.has(NoteMark::Fermata)) {
                s.holdUnits = e.duration;
                sounds.holdUnits += e.duration;
            }
            if (m.has(NoteMark::Trill)) {
                s.trillStep = static_cast<std::int16_t>(kStepUp[e.code - 1]);
            }
            // An early end leaves the short grace notes of the next note their
            // time: those are the steps after the last one back to its own pitch.
            std::size_t lead = 0;
            for (std::size_t k = 0; k < s.steps.size(); ++k) {
                lead = s.steps[k].key == 0 ? k + 1 : lead;
            }
            if (s.soundUnits > 0 && lead < s.steps.size()) {
                s.soundUnits = std::min(s.soundUnits, std::max(1, s.steps[lead].at));
            }
            if (s.velocity >= 0 || s.soundUnits > 0 || s.holdUnits > 0 || s.trillStep > 0 ||
                !s.steps.empty()) {
                sounds.notes.push_back(s);
            }
        }
    }
    return sounds;
}

}  // namespace lumora

/*
 * Builds the benchmark's performed songs: for each key it composes a sixteen-measure tune over a
 * fixed chord progression, then writes it as the bytes of a Standard MIDI File the way one timing
 * variant would play it. `compose` yields the true melody, the piano part and each beat's chord
 * root from a seeded `Dice`. A `Player` turns score times into ticks, either straight on the grid
 * or through a drifting `Performance` clock with jitter, and emits notes into `TrackBytes`, which
 * sorts and encodes them as a track chunk. `conductor` writes the tempo and time-signature events
 * that `performedSong` puts before the parts in a type 0 or type 1 file.
 */
#include "PerformedSongs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <string_view>
#include <utility>

namespace lumora::bench {

namespace {

// Every tune has this many measures, so the chord progressions below each hold exactly one entry
// per measure.
constexpr int kMeasures = 16;
constexpr int kMeasureUnits = 4 * kUnitsPerQuarter;
constexpr int kHalf = 2 * kUnitsPerQuarter;
constexpr int kDivision = 480;  // ticks a quarter in the files
// Integer division: score units convert to file ticks exactly only while kUnitsPerQuarter divides
// 480.
constexpr int kTicksPerUnit = kDivision / kUnitsPerQuarter;
constexpr int kMicrosPerQuarter = 600'000;  // 100 a minute
// Seconds of one score unit at the unchanging 100 a minute; `Performance` divides it by the drift
// factor.
constexpr double kSecondsPerUnit = kMicrosPerQuarter / 1e6 / kUnitsPerQuarter;
constexpr double kDrift = 0.08;
constexpr double kDriftPeriodBeats = 24;
constexpr double kJitterSeconds = 0.030;
constexpr int kPianoChannel = 0;
constexpr int kFluteProgram = 73;
// The melody range bounds every key `nearestOf` can return and the range `stepFrom` turns back
// from.
constexpr int kMelodyLow = 62;  // the melody stays above the piano's highest key (60)
constexpr int kMelodyHigh = 86;

// Indexed by the tonic's pitch class to name the song; minor keys spell some tonics with sharps
// where major keys use flats.
constexpr std::array<std::string_view, 12> kMajorNames = {"C",  "bD", "D",  "bE", "E",  "F",
                                                          "#F", "G",  "bA", "A",  "bB", "B"};
constexpr std::array<std::string_view, 12> kMinorNames = {"C",  "#C", "D",  "bE", "E",  "F",
                                                          "#F", "G",  "#G", "A",  "bB", "B"};

// Randomness whose numbers are the same with every standard library (the
// distributions of <random> are not).
class Dice {
  public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    // std::mt19937 produces the same sequence on every standard library, and the plain modulo
    // keeps it that way; `n` must be positive.
    int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    double between(double low, double high) {
        // Dividing by 2^32 maps the engine's output into [0, 1), so the result lies in [low, high)
        // and never reaches `high`.
        return low + (high - low) * (static_cast<double>(engine_()) / 4294967296.0);
    }

  private:
    std::mt19937 engine_;
};

struct Chord {
    int root = 0;  // semitones above the tonic
    bool minor = false;
};

// One chord for each half measure.
using Progression = std::array<std::array<Chord, 2>, kMeasures>;

// Roots are semitones above the tonic, so the same progression serves every key.
constexpr Chord kI{0, false}, kii{2, true}, kIV{5, false}, kV{7, false}, kvi{9, true};
constexpr Chord ki{0, true}, kIII{3, false}, kiv{5, true}, kVI{8, false}, kVII{10, false};

// The last two measures split into two half-measure chords, giving a cadence before the closing
// tonic.
constexpr Progression kMajorProgression = {{{kI, kI},
                                            {kvi, kvi},
                                            {kIV, kIV},
                                            {kV, kV},
                                            {kI, kI},
                                            {kIV, kIV},
                                            {kii, kii},
                                            {kV, kV},
                                            {kvi, kvi},
                                            {kIV, kIV},
                                            {kI, kI},
                                            {kV, kV},
                                            {kIV, kIV},
                                            {kI, kV},
                                            {kIV, kV},
                                            {kI, kI}}};
constexpr Progression kMinorProgression = {{{ki, ki},
                                            {kVI, kVI},
                                            {kiv, kiv},
                                            {kV, kV},
                                            {ki, ki},
                                            {kVI, kVI},
                                            {kiv, kiv},
                                            {kV, kV},
                                            {ki, ki},
                                            {kiv, kiv},
                                            {kVII, kVII},
                                            {kIII, kIII},
                                            {kVI, kVI},
                                            {ki, kV},
                                            {kiv, kV},
                                            {ki, ki}}};

constexpr std::array<int, 7> kMajorScale = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinorScale = {0, 2, 3, 5, 7, 8, 10};

// Rhythms of a measure as (onset, duration) in units.
using Rhythm = std::vector<std::pair<int, int>>;
// Each rhythm fills one measure: its durations add up to 384 units and its notes follow each other
// without gaps.
const std::array<Rhythm, 6>& rhythms() {
    static const std::array<Rhythm, 6> r = {{
        {{0, 96}, {96, 96}, {192, 96}, {288, 96}},
        {{0, 96}, {96, 48}, {144, 48}, {192, 96}, {288, 96}},
        {{0, 192}, {192, 96}, {288, 96}},
        {{0, 144}, {144, 48}, {192, 96}, {288, 96}},
        {{0, 48}, {48, 48}, {96, 48}, {144, 48}, {192, 192}},
        {{0, 96}, {96, 96}, {192, 192}},
    }};
    return r;
}

int pitchClass(int key) {
    // The double modulo keeps the class in 0..11 for negative keys as well, e.g. -1 gives 11.
    return ((key % 12) + 12) % 12;
}

// The key nearest to `near` whose pitch class is one of `classes`, ties broken by the dice.
int nearestOf(const std::vector<int>& classes, int near, Dice& dice) {
    std::vector<int> best;
    int bestDistance = 1000;
    // All twelve pitch classes occur between 62 and 86, so any non-empty `classes` finds at least
    // one key; an empty list would leave `best` empty.
    for (int key = kMelodyLow; key <= kMelodyHigh; ++key) {
        if (std::find(classes.begin(), classes.end(), pitchClass(key)) == classes.end()) {
            continue;
        }
        const int d = std::abs(key - near);
        // Every key at the same smallest distance is kept: with classes {0} and near 78, both 72
        // and 84 lie six away and the dice pick one.
        if (d < bestDistance) {
            best = {key};
            bestDistance = d;
        } else if (d == bestDistance) {
            best.push_back(key);
        }
    }
    return best[static_cast<std::size_t>(dice.below(static_cast<int>(best.size())))];
}

std::vector<int> chordClasses(int tonic, Chord c) {
    const int root = tonic + c.root;
    // Root, third and fifth: tonic 2 with vi (root 9, minor) gives root 11 and classes {11, 2, 6}.
    return {pitchClass(root), pitchClass(root + (c.minor ? 3 : 4)), pitchClass(root + 7)};
}

// The scale's keys within the melody's range; a minor key raises its seventh under V.
std::vector<int> scaleKeys(int tonic, bool minor, Chord c) {
    std::vector<int> keys;
    // Scans an octave past each end of the melody range so that a step near the range's edge still
    // finds neighbours to move to.
    for (int key = kMelodyLow - 12; key <= kMelodyHigh + 12; ++key) {
        for (std::size_t d = 0; d < 7; ++d) {
            int step = minor ? kMinorScale[d] : kMajorScale[d];
            // Only in minor and only under a major chord on the fifth degree does the seventh rise
            // from 10 to 11 semitones; no other degree uses 11, so no key is added twice.
            if (minor && d == 6 && c.root == 7 && !c.minor) {
                step = 11;
            }
            if (pitchClass(key - tonic) == step) {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

// A step of one or two scale degrees from the last note, turned back at the range's ends.
int stepFrom(int last, const std::vector<int>& scale, Dice& dice) {
    // The first key at the smallest distance wins, so `last` need not be a scale key itself.
    const auto nearest = std::min_element(scale.begin(), scale.end(), [&](int x, int y) {
        return std::abs(x - last) < std::abs(y - last);
    });
    const auto at = static_cast<int>(nearest - scale.begin());
    const int size = static_cast<int>(scale.size());
    auto keyAt = [&](int i) { return scale[static_cast<std::size_t>(std::clamp(i, 0, size - 1))]; };
    // Steps of one degree are twice as likely as steps of two; a zero step is impossible, so the
    // melody never repeats a key this way.
    static constexpr std::array<int, 6> kSteps = {-2, -1, -1, 1, 1, 2};
    int step = kSteps[static_cast<std::size_t>(dice.below(6))];
    // A step leaving 62..86 is reversed once and not checked again: from D6 (86) in C major, +2
    // would reach F6 (89), so the note becomes B5 (83).
    if (keyAt(at + step) > kMelodyHigh || keyAt(at + step) < kMelodyLow) {
        step = -step;
    }
    return keyAt(at + step);
}

struct Composed {
    std::vector<TrueNote> melody;
    std::vector<TrueNote> piano;
    std::vector<int> beatRoots;
};

// The dice are drawn in a fixed order, so the same tonic, mode, accompaniment and seed always give
// the same notes.
Composed compose(int tonic, bool minor, Accompaniment accompaniment, std::uint32_t seed) {
    Dice dice(seed);
    const Progression& progression = minor ? kMinorProgression : kMajorProgression;
    Composed song;
    // The tune starts on the tonic nearest middle C's octave above, 72.
    int last = nearestOf({tonic}, 72, dice);
    for (int m = 0; m < kMeasures; ++m) {
        const int bar = m * kMeasureUnits;
        const auto& halves = progression[static_cast<std::size_t>(m)];
        for (int beat = 0; beat < 4; ++beat) {
            // Beats one and two take the first half's root, beats three and four the second's,
            // giving four roots a measure and 64 in all.
            song.beatRoots.push_back(pitchClass(tonic + halves[beat < 2 ? 0 : 1].root));
        }
        // The final measure is one whole note, forced onto the tonic below, and uses no dice for
        // its rhythm.
        const Rhythm& rhythm = m == kMeasures - 1
                                   ? Rhythm{{0, kMeasureUnits}}
                                   : rhythms()[static_cast<std::size_t>(dice.below(6))];
        for (const auto& [onset, duration] : rhythm) {
            const Chord c = halves[onset < kHalf ? 0 : 1];
            int key = 0;
            if (m == kMeasures - 1) {
                key = nearestOf({tonic}, last, dice);
            } else if (onset % kHalf == 0) {
                key = nearestOf(chordClasses(tonic, c), last, dice);
            } else {
                key = stepFrom(last, scaleKeys(tonic, minor, c), dice);
            }
            song.melody.push_back({bar + onset, duration, key});
            last = key;
        }
        for (int h = 0; h < 2; ++h) {
            const Chord c = halves[static_cast<std::size_t>(h)];
            const int at = bar + h * kHalf;
            // Folds the root into 33..44 so the bass sits below the chord tones: tonic 0 with root
            // 0 gives 33 + 3 = 36.
            const int bass = 33 + pitchClass(tonic + c.root - 33);  // A1 .. #G2
            const int third = c.minor ? 3 : 4;
            if (accompaniment == Accompaniment::BlockChords) {
                // The bass holds the whole half while the three chord tones, between 48 and 59,
                // sound again on each quarter.
                song.piano.push_back({at, kHalf, bass});
                for (int beat = 0; beat < 2; ++beat) {
                    for (const int pc : chordClasses(tonic, c)) {
                        song.piano.push_back(
                            {at + beat * kUnitsPerQuarter, kUnitsPerQuarter, 48 + pitchClass(pc)});
                    }
                }
            } else {
                // Root, fifth, the third an octave up and the fifth again, as four notes of 48
                // units filling the half.
                const std::array<int, 4> figure = {bass, bass + 7, bass + 12 + third, bass + 7};
                for (std::size_t k = 0; k < 4; ++k) {
                    song.piano.push_back({at + static_cast<int>(k) * 48, 48, figure[k]});
                }
            }
        }
    }
    return song;
}

// Where a score time is played: the tempo drifts around 100 a minute.
class Performance {
  public:
    // `seconds_[u]` is when unit u is played; each unit lasts the nominal time divided by the
    // factor at its middle, so a faster player shortens it.
    Performance(double phase, double drift, int lengthUnits) : seconds_(lengthUnits + 1, 0.0) {
        for (int u = 0; u < lengthUnits; ++u) {
            seconds_[static_cast<std::size_t>(u) + 1] =
                seconds_[static_cast<std::size_t>(u)] +
                kSecondsPerUnit / factor(u + 0.5, phase, drift);
        }
    }
    // How much faster than 100 a minute the player is at this time.
    static double factor(double units, double phase, double drift) {
        const double beats = units / kUnitsPerQuarter;
        // A sine swinging `drift` either side of 1 over 24 beats, shifted by `phase`; with drift 0
        // the factor is always 1.
        return 1.0 + drift * std::sin(2 * std::numbers::pi * beats / kDriftPeriodBeats + phase);
    }
    double secondsAt(double units) const {
        // Times outside the song clamp to its start or end, and the end itself returns the total
        // length.
        const double clamped = std::clamp(units, 0.0, static_cast<double>(seconds_.size() - 1));
        const auto whole = static_cast<std::size_t>(clamped);
        if (whole + 1 >= seconds_.size()) {
            return seconds_.back();
        }
        // Linear interpolation between whole units lets fractional times such as 0.9 of a duration
        // land between table entries.
        return seconds_[whole] +
               (seconds_[whole + 1] - seconds_[whole]) * (clamped - static_cast<double>(whole));
    }

  private:
    std::vector<double> seconds_;
};

// Events at absolute ticks, written in tick order with note offs first.
class TrackBytes {
  public:
    void add(std::int64_t tick, std::vector<std::uint8_t> bytes, int order) {
        // Negative ticks, which jitter can produce at the very start, are moved to tick 0.
        events_.push_back({std::max<std::int64_t>(tick, 0), order, std::move(bytes)});
    }
    void meta(std::int64_t tick, std::uint8_t type, const std::vector<std::uint8_t>& body) {
        std::vector<std::uint8_t> b = {0xFF, type};
        quantity(b, static_cast<std::uint32_t>(body.size()));
        b.insert(b.end(), body.begin(), body.end());
        add(tick, std::move(b), 0);
    }
    void text(std::uint8_t type, std::string_view s) {
        meta(0, type, std::vector<std::uint8_t>(s.begin(), s.end()));
    }
    void note(std::int64_t on, std::int64_t off, int key, int channel, int velocity) {
        const auto k = static_cast<std::uint8_t>(key);
        add(on, {static_cast<std::uint8_t>(0x90 | channel), k, static_cast<std::uint8_t>(velocity)},
            2);
        // The note off lands at least one tick after its note on, so sorting can never put it
        // before the on of the same note.
        add(std::max(off, on + 1), {static_cast<std::uint8_t>(0x80 | channel), k, 0}, 1);
    }

    std::vector<std::uint8_t> chunk() const {
        auto sorted = events_;
        // The sort is stable, so events at the same tick and order keep the order they were added
        // in.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Event& x, const Event& y) {
            return x.tick != y.tick ? x.tick < y.tick : x.order < y.order;
        });
        std::vector<std::uint8_t> data;
        std::int64_t last = 0;
        for (const Event& e : sorted) {
            // Each event is written with its delta from the previous event, and the end-of-track
            // meta follows with a delta of 0.
            quantity(data, static_cast<std::uint32_t>(e.tick - last));
            last = e.tick;
            data.insert(data.end(), e.bytes.begin(), e.bytes.end());
        }
        data.insert(data.end(), {0, 0xFF, 0x2F, 0});
        std::vector<std::uint8_t> out = {'M', 'T', 'r', 'k'};
        // The chunk length counts only the event data, not the eight bytes of the chunk's own
        // header.
        put32(out, static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

    static void quantity(std::vector<std::uint8_t>& out, std::uint32_t v) {
        // A variable-length quantity: 7 bits a byte, high bit set on all but the last, most
        // significant first; 480 becomes 0x83 0x60.
        std::vector<std::uint8_t> groups = {static_cast<std::uint8_t>(v & 0x7F)};
        while ((v >>= 7) != 0) {
            groups.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
        }
        out.insert(out.end(), groups.rbegin(), groups.rend());
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
        }
    }

  private:
    struct Event {
        std::int64_t tick;
        // Program changes also use 0, so they precede any note at tick 0.
        int order;  // at the same tick: metas, then note offs, then note ons
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Event> events_;
};

std::vector<std::uint8_t> tempoBody(int micros) {
    // Three bytes, most significant first: 600000 microseconds becomes 0x09 0x27 0xC0.
    return {static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
            static_cast<std::uint8_t>(micros)};
}

// Plays the notes into the track as the variant's timing has it.
class Player {
  public:
    // `dice_` is declared before `phase_` and `performance_`, so the phase is the dice's first
    // draw and the clock is built from it; `v` is held by reference and must outlive the player.
    Player(const Variant& v, std::uint32_t seed, int lengthUnits)
        : variant_(v),
          dice_(seed),
          phase_(dice_.between(0, 2 * std::numbers::pi)),
          performance_(phase_, v.timing == Timing::Played ? kDrift : 0.0, lengthUnits) {}

    double phase() const { return phase_; }

    std::int64_t tickOf(double units, double jitterSeconds) const {
        if (!inRealTime(variant_.timing)) {
            // Grid-bound timings place each unit exactly on its ticks.
            return std::llround(units * kTicksPerUnit);
        }
        const double seconds = performance_.secondsAt(units) + jitterSeconds;
        // Real-time timings convert the played seconds back to ticks at the file's one tempo of
        // 100 a minute.
        return std::llround(seconds * 1e6 / kMicrosPerQuarter * kDivision);
    }

    int velocity(int base, int spread) {
        // Uneven velocities spread uniformly over base ± spread, clamped to the MIDI range 1..127;
        // otherwise every note gets 80.
        return variant_.unevenVelocities
                   ? std::clamp(base - spread + dice_.below(2 * spread + 1), 1, 127)
                   : 80;
    }

    // Notes starting together (a chord) share most of their jitter.
    void play(TrackBytes& track, const std::vector<TrueNote>& notes, int channel, int base,
              int spread) {
        const bool played = inRealTime(variant_.timing);
        int groupOnset = -1;
        double groupJitter = 0;
        for (const TrueNote& n : notes) {
            if (n.onset != groupOnset) {
                groupOnset = n.onset;
                // The shared part is ±22 ms and each note adds ±8 ms of its own, so a note moves
                // at most 30 ms; notes must be sorted so equal onsets are adjacent.
                groupJitter = played ? dice_.between(-0.022, 0.022) : 0;
            }
            const double jitter = played ? groupJitter + dice_.between(-0.008, 0.008) : 0;
            // A player lets go a little before the next note; a sequencer holds the whole value.
            const double held = played ? 0.9 * n.duration : n.duration;
            // Notes on a measure's first unit are accented by half the spread.
            const int accent = n.onset % kMeasureUnits == 0 ? spread / 2 : 0;
            // The note off uses the same jitter as its note on, so the jitter moves the note
            // without changing how long it is held.
            track.note(tickOf(n.onset, jitter), tickOf(n.onset + held, jitter), n.pitch, channel,
                       velocity(base + accent, spread));
        }
    }

  private:
    const Variant& variant_;
    Dice dice_;
    double phase_;
    Performance performance_;
};

void conductor(TrackBytes& track, const Variant& v, std::string_view title, double phase,
               int lengthUnits) {
    // The title goes first as a track name meta at tick 0.
    track.text(0x03, title);
    if (v.timing == Timing::TempoMap) {
        // A tempo event on every beat, following the same drift as a player would.
        for (int u = 0; u < lengthUnits; u += kUnitsPerQuarter) {
            // Each beat's tempo is the drift factor at the beat's middle: a factor of 1.08 gives
            // 600000 / 1.08, about 555556 microseconds a quarter.
            const double f = Performance::factor(u + kUnitsPerQuarter / 2.0, phase, kDrift);
            track.meta(static_cast<std::int64_t>(u) * kTicksPerUnit, 0x51,
                       tempoBody(static_cast<int>(std::lround(kMicrosPerQuarter / f))));
        }
    } else {
        track.meta(0, 0x51, tempoBody(kMicrosPerQuarter));
    }
    // A numerator of 0 means the file carries no time signature, leaving the reader to assume one.
    if (v.timeNumerator > 0) {
        // The denominator is written as its power of two, followed by 24 clocks a click and 8
        // thirty-seconds a quarter.
        track.meta(0, 0x58,
                   {static_cast<std::uint8_t>(v.timeNumerator),
                    static_cast<std::uint8_t>(v.timeExponent), 24, 8});
    }
}

void program(TrackBytes& track, int channel, int program) {
    track.add(0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)},
              0);
}

std::vector<std::uint8_t> header(int format, int tracks) {
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    out.insert(out.end(), {0, static_cast<std::uint8_t>(format), 0,
                           static_cast<std::uint8_t>(tracks), kDivision >> 8, kDivision & 0xFF});
    return out;
}

}  // namespace

const std::vector<Variant>& performedVariants() {
    using enum Accompaniment;
    using enum Timing;
    // After the accompaniment come the melody's channel, the time signature's numerator and
    // power-of-two exponent, the timing, uneven velocities and whether the piano track comes
    // before the flute; the melody never uses the piano's channel 0.
    static const std::vector<Variant> variants = {
        {"on the grid, block chords, 4/4", 1, BlockChords, 1, 4, 2, Grid, false, false},
        {"on the grid, broken chords, no signature", 1, BrokenChords, 2, 0, 2, Grid, true, false},
        {"type 0, block chords, 1/4", 0, BlockChords, 3, 1, 2, Grid, true, false},
        {"piano track first, broken chords, 7/8", 1, BrokenChords, 4, 7, 3, Grid, true, true},
        {"tempo map drifting ±8 %, block chords", 1, BlockChords, 1, 4, 2, TempoMap, true, false},
        {"jittered ±30 ms at one tempo, broken chords, 4/4", 1, BrokenChords, 2, 4, 2, Jittered,
         true, false},
        {"played: drift ±8 %, ±30 ms, block chords, 1/4", 1, BlockChords, 1, 1, 2, Played, true,
         false},
        {"played: type 0, broken chords, 7/8", 0, BrokenChords, 5, 7, 3, Played, true, false},
    };
    return variants;
}

PerformedSong performedSong(int tonic, bool minor, const Variant& variant, std::uint32_t seed) {
    PerformedSong song;
    song.tonic = tonic;
    song.minor = minor;
    // A minor song is written in its relative major, three semitones up, as the import is expected
    // to write it.
    song.writtenTonic = minor ? pitchClass(tonic + 3) : tonic;
    song.name = std::string(minor ? kMinorNames[static_cast<std::size_t>(tonic)]
                                  : kMajorNames[static_cast<std::size_t>(tonic)]) +
                (minor ? " minor" : " major");
    // The tune depends on the key only; the performance on the variant too.
    const std::uint32_t tuneSeed =
        seed * 977u + static_cast<std::uint32_t>(tonic + (minor ? 12 : 0));
    Composed music = compose(tonic, minor, variant.accompaniment, tuneSeed);
    song.melody = music.melody;
    song.beatRoots = std::move(music.beatRoots);

    const int length = kMeasures * kMeasureUnits;
    // The variant's name length enters only the player's seed, so variants differ in phase, jitter
    // and velocities but not in notes.
    Player player(variant, tuneSeed * 31u + static_cast<std::uint32_t>(variant.name.size()),
                  length);
    // Numbers the songs 1..12 for major keys and 13..24 for minor ones.
    const std::string title = "Performed " + std::to_string(tonic + (minor ? 13 : 1));
    std::vector<std::uint8_t> file;
    // Type 0 puts the conductor's events, both programs and both parts into one track, written as
    // a single chunk.
    if (variant.format == 0) {
        TrackBytes all;
        conductor(all, variant, title, player.phase(), length);
        program(all, kPianoChannel, 0);
        program(all, variant.melodyChannel, kFluteProgram);
        player.play(all, music.melody, variant.melodyChannel, 88, 20);
        player.play(all, music.piano, kPianoChannel, 60, 15);
        file = header(0, 1);
        const auto chunk = all.chunk();
        file.insert(file.end(), chunk.begin(), chunk.end());
    } else {
        TrackBytes first;
        conductor(first, variant, title, player.phase(), length);
        TrackBytes flute;
        flute.text(0x03, "Flute");
        program(flute, variant.melodyChannel, kFluteProgram);
        player.play(flute, music.melody, variant.melodyChannel, 88, 20);
        TrackBytes piano;
        piano.text(0x03, "Piano");
        program(piano, kPianoChannel, 0);
        player.play(piano, music.piano, kPianoChannel, 60, 15);
        // Type 1 has three tracks, the conductor always first; only the order of the flute and
        // piano tracks changes.
        file = header(1, 3);
        for (const TrackBytes* t : variant.pianoTrackFirst
                                       ? std::array<const TrackBytes*, 3>{&first, &piano, &flute}
                                       : std::array<const TrackBytes*, 3>{&first, &flute, &piano}) {
            const auto chunk = t->chunk();
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
    }
    song.file = std::move(file);
    return song;
}

std::vector<PerformedSong> performedSongs(const Variant& variant, std::uint32_t seed) {
    std::vector<PerformedSong> songs;
    // Twenty-four songs, all twelve major keys from C before the twelve minor keys.
    for (const bool minor : {false, true}) {
        for (int tonic = 0; tonic < 12; ++tonic) {
            songs.push_back(performedSong(tonic, minor, variant, seed));
        }
    }
    return songs;
}

}  // namespace lumora::bench

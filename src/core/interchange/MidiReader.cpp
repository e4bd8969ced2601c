// The MIDI reader of the import (readMidi in Readers.h).
//
// It reads a Standard MIDI File of format 0 or 1 with a division in ticks per
// quarter note. Each channel of each track that has notes becomes a part, in
// file order and then by channel (a format 1 track has one channel as a rule,
// a format 0 track all of them); channel 10 (percussion) is left out with a
// warning. Onsets and ends are quantised to sixteenths or triplet eighths,
// whichever fits the onsets of each beat better, and a chord keeps its top
// note. The beats are the file's own where its notes sit on them; music
// played in by hand off the file's grid goes by the beats found from its
// notes (BeatTracker.h). The first key signature, time signature (one of 4,
// 3 or 2 quarter notes a measure) and tempo give the song's; where the file has no key or
// time signature, or one its notes contradict or a song cannot hold, the
// notes tell the key and the metre instead, with a warning. Lyric events (or text events,
// in a track without lyrics) go to the note that starts with them, as
// syllables that a trailing hyphen, or in a karaoke file the letters of the
// next one without a space before them, join to the next. Any bytes are safe:
// a damaged or unsupported file gives an error that says why. The melody is
// the part a user would name (MelodyChoice.h).

#include "interchange/Readers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "files/ByteIO.h"
#include "interchange/BeatTracker.h"
#include "interchange/ChineseText.h"
#include "interchange/KeyFinder.h"
#include "interchange/MelodyChoice.h"
#include "interchange/MetreFinder.h"
#include "model/Utf8.h"

namespace lumora {

namespace {

constexpr std::string_view kCannotRead = "不能读取 MIDI 文件：";
constexpr std::string_view kMakerText = "made by Lumora";  // the export's first text event

constexpr int kUnitsPerQuarter = 96;
constexpr int kSixteenth = 24;
constexpr int kTripletEighth = 32;
// A note whose onset or end moves by more than this many units when it is
// put on the grid counts as moved in the warning.
constexpr double kMovedTolerance = 4.0;
// On beats found from the notes, an onset this early still starts its beat,
// and a beat goes in triplets only when they fit its onsets by this much
// better than sixteenths (a sixteenth played late looks like a triplet).
constexpr double kEarlyOnBeat = 8.0;
constexpr double kTripletDoubt = 4.0;
// Times past this are far beyond any song the grid holds (10000 columns).
constexpr double kLatestUnits = 50'000'000.0;
constexpr int kPercussionChannel = 9;
constexpr int kChannels = 16;

// Big-endian numbers and variable-length quantities over the byte reader of
// our own files: a read past the end yields zeros and marks it as failed.
class SmfReader {
  public:
    explicit SmfReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return bytes_.u8(); }
    std::uint8_t peek() const { return bytes_.peek(); }
    std::uint32_t u16() {
        const std::uint32_t high = u8();  // read in order: the operands of | are unsequenced
        return (high << 8) | u8();
    }
    std::uint32_t u32() {
        const std::uint32_t high = u16();
        return (high << 16) | u16();
    }
    // At most four bytes; a fourth byte with its high bit set makes the
    // quantity bad (badQuantity), as does running out of bytes (failed).
    std::uint32_t quantity() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = u8();
            v = (v << 7) | (b & 0x7Fu);
            if ((b & 0x80) == 0) {
                return v;
            }
        }
        badQuantity_ = true;
        return 0;
    }
    std::span<const std::uint8_t> span(std::size_t n) { return bytes_.span(n); }

    bool failed() const { return bytes_.failed(); }
    bool badQuantity() const { return badQuantity_; }
    std::size_t remaining() const { return bytes_.remaining(); }
    bool atEnd() const { return remaining() == 0; }

  private:
    ByteReader bytes_;
    bool badQuantity_ = false;
};

std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A note on or off as the track has it, before on and off are paired.
struct KeyEvent {
    std::int64_t tick = 0;
    int channel = 0;
    int key = 0;
    bool on = false;
    int velocity = 0;
};

struct RawNote {
    std::int64_t on = 0;
    std::int64_t off = 0;
    int key = 0;
    int velocity = 64;
};

struct TimedText {
    std::int64_t tick = 0;
    std::string bytes;  // as the file holds them
};

// A meta event that applies to the whole file, with where it was met.
struct TimedValue {
    std::int64_t tick = 0;
    int a = 0;
    int b = 0;
};

struct TrackData {
    std::string name;  // bytes of the first track-name event
    bool named = false;
    std::array<std::vector<RawNote>, kChannels> notes;
    std::array<int, kChannels> program{};  // -1 until a program change
    std::vector<TimedText> lyrics;
    std::vector<TimedText> texts;
    bool madeByLumora = false;

    TrackData() { program.fill(-1); }
};

struct FileMetas {
    std::vector<TimedValue> keys;    // fifths, minor
    std::vector<TimedValue> times;   // numerator, denominator exponent
    std::vector<TimedValue> tempos;  // microseconds per quarter
};

std::string refusal(std::string_view reason) {
    std::string s(kCannotRead);
    s += reason;
    return s;
}

// Pairs each note off (or note on of velocity 0) with the earliest open note
// of its channel and key; notes still open at the end of the track end there.
void pairNotes(std::vector<KeyEvent>& events, std::int64_t trackEnd, TrackData& track) {
    std::stable_sort(events.begin(), events.end(), [](const KeyEvent& x, const KeyEvent& y) {
        if (x.channel != y.channel) {
            return x.channel < y.channel;
        }
        if (x.key != y.key) {
            return x.key < y.key;
        }
        return x.tick < y.tick;
    });
    std::vector<std::pair<std::int64_t, int>> open;  // tick and velocity
    std::size_t head = 0;
    auto flush = [&](int channel, int key) {
        for (; head < open.size(); ++head) {
            track.notes[static_cast<std::size_t>(channel)].push_back(
                {open[head].first, trackEnd, key, open[head].second});
        }
        open.clear();
        head = 0;
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const KeyEvent& e = events[i];
        if (i > 0 && (events[i - 1].channel != e.channel || events[i - 1].key != e.key)) {
            flush(events[i - 1].channel, events[i - 1].key);
        }
        if (e.on) {
            open.emplace_back(e.tick, e.velocity);
        } else if (head < open.size()) {
            track.notes[static_cast<std::size_t>(e.channel)].push_back(
                {open[head].first, e.tick, e.key, open[head].second});
            ++head;
        }
    }
    if (!events.empty()) {
        flush(events.back().channel, events.back().key);
    }
    for (auto& notes : track.notes) {
        std::sort(notes.begin(), notes.end(), [](const RawNote& x, const RawNote& y) {
            return x.on != y.on ? x.on < y.on : x.key > y.key;
        });
    }
}

// Reads the events of one track chunk; empty when they are all well formed.
std::string readTrack(std::span<const std::uint8_t> data, TrackData& track, FileMetas& metas) {
    SmfReader r(data);
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    std::vector<KeyEvent> keyEvents;
    keyEvents.reserve(data.size() / 3);  // a note event takes three bytes or more
    bool ended = false;
    while (!r.atEnd() && !ended) {
        tick += r.quantity();
        if (r.badQuantity()) {
            return "时间差的长度超过四个字节。";
        }
        if (r.failed()) {
            break;
        }
        std::uint8_t status = r.peek();
        if (status < 0x80) {
            if (running == 0) {
                return "事件缺少状态字节。";
            }
            status = running;
        } else {
            r.u8();
        }
        if (r.failed()) {
            break;
        }
        if (status == 0xFF) {
            const std::uint8_t type = r.u8();
            const std::uint32_t length = r.quantity();
            if (r.badQuantity()) {
                return "元事件的长度超过四个字节。";
            }
            if (length > r.remaining()) {
                break;
            }
            const auto body = r.span(length);
            switch (type) {
                case 0x2F:
                    ended = true;  // what follows in the chunk is not read
                    break;
                case 0x01:
                    if (asText(body) == kMakerText) {
                        track.madeByLumora = true;
                    }
                    track.texts.push_back({tick, std::string(asText(body))});
                    break;
                case 0x03:
                    if (!track.named) {
                        track.name = asText(body);
                        track.named = true;
                    }
                    break;
                case 0x05:
                    track.lyrics.push_back({tick, std::string(asText(body))});
                    break;
                case 0x51:
                    if (body.size() == 3) {
                        const int micros = (body[0] << 16) | (body[1] << 8) | body[2];
                        if (micros > 0) {
                            metas.tempos.push_back({tick, micros, 0});
                        }
                    }
                    break;
                case 0x58:
                    if (body.size() >= 2) {
                        metas.times.push_back({tick, body[0], body[1]});
                    }
                    break;
                case 0x59:
                    if (body.size() == 2) {
                        const int fifths = static_cast<std::int8_t>(body[0]);
                        if (fifths >= -7 && fifths <= 7 && body[1] <= 1) {
                            metas.keys.push_back({tick, fifths, body[1]});
                        }
                    }
                    break;
                default:
                    break;
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            const std::uint32_t length = r.quantity();
            if (r.badQuantity()) {
                return "系统专用事件的长度超过四个字节。";
            }
            if (length > r.remaining()) {
                break;
            }
            r.span(length);
            continue;
        }
        if (status > 0xF0) {
            return "未知的事件类型。";
        }
        running = status;
        const int kind = status & 0xF0;
        const int channel = status & 0x0F;
        const int data1 = r.u8() & 0x7F;
        const bool twoBytes = kind != 0xC0 && kind != 0xD0;
        const int data2 = twoBytes ? (r.u8() & 0x7F) : 0;
        if (r.failed()) {
            break;
        }
        if (kind == 0x90 || kind == 0x80) {
            keyEvents.push_back({tick, channel, data1, kind == 0x90 && data2 > 0, data2});
        } else if (kind == 0xC0 && track.program[static_cast<std::size_t>(channel)] < 0) {
            track.program[static_cast<std::size_t>(channel)] = data1;
        }
    }
    if (!ended && (r.failed() || !r.atEnd())) {
        return "音轨在一个事件的中间结束。";
    }
    // A track without its end-of-track event is taken as it is.
    pairNotes(keyEvents, tick, track);
    return {};
}

// Text as UTF-8: UTF-8 as it is, else GBK or Big5 (as Chinese files often
// have it; whichever the file's texts read better in), else Latin-1.
std::string utf8Text(std::string_view bytes, ChineseTextDecoder& chinese) {
    if (fromUtf8(bytes)) {
        return std::string(bytes);
    }
    if (auto decoded = chinese.decode(bytes)) {
        return *std::move(decoded);
    }
    std::u32string latin;
    for (const char c : bytes) {
        latin += static_cast<char32_t>(static_cast<unsigned char>(c));
    }
    return toUtf8(latin);
}

// Every text of the file: what tells GBK from Big5.
std::vector<std::string_view> fileTexts(const std::vector<TrackData>& tracks) {
    std::vector<std::string_view> texts;
    for (const TrackData& t : tracks) {
        texts.push_back(t.name);
        for (const auto* timed : {&t.lyrics, &t.texts}) {
            for (const TimedText& x : *timed) {
                texts.push_back(x.bytes);
            }
        }
    }
    return texts;
}

// A syllable without the spaces around it and without the line and
// paragraph marks of karaoke files.
std::string syllable(std::string text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t from = 0;
    while (from < text.size() && (blank(text[from]) || text[from] == '/' || text[from] == '\\')) {
        ++from;
    }
    std::size_t to = text.size();
    while (to > from && blank(text[to - 1])) {
        --to;
    }
    return text.substr(from, to - from);
}

// A karaoke syllable: "Tra-" is sung on to the next one, joined by a hyphen.
Syllable karaokeSyllable(std::string text) {
    Syllable s;
    s.hyphen = text.size() > 1 && text.back() == '-';
    if (s.hyphen) {
        text.pop_back();
    }
    s.text = std::move(text);
    return s;
}

// The time signature as written, for messages.
std::string signatureName(int numerator, int exponent) {
    std::string denominator =
        exponent < 31 ? std::to_string(1u << exponent) : "2^" + std::to_string(exponent);
    return std::to_string(numerator) + "/" + denominator;
}

// For each beat with onsets, whether triplet eighths fit its onsets better
// than sixteenths; beats without onsets use sixteenths.
class BeatGrid {
  public:
    // early: how far before its beat an onset still counts as on it (played
    // early on tracked beats; 0 on the file's own grid).
    // doubt: how much better (in units summed over a beat's onsets) triplets
    // must fit than sixteenths, where a hand's timing blurs the two.
    BeatGrid(const std::vector<double>& sortedOnsets, double early, double doubt) : early_(early) {
        std::size_t i = 0;
        while (i < sortedOnsets.size()) {
            const auto beat = beatAt(sortedOnsets[i]);
            const double start = static_cast<double>(beat) * kUnitsPerQuarter;
            double sixteenths = 0;
            double triplets = 0;
            do {  // the onset that opened the beat is always taken
                sixteenths += offGrid(sortedOnsets[i] - start, kSixteenth);
                triplets += offGrid(sortedOnsets[i] - start, kTripletEighth);
                ++i;
            } while (i < sortedOnsets.size() &&
                     sortedOnsets[i] < start + kUnitsPerQuarter - early_);
            if (triplets + doubt + 1e-9 < sixteenths) {
                tripletBeats_.push_back(beat);
            }
        }
    }

    bool triplet(std::int64_t beat) const {
        return std::binary_search(tripletBeats_.begin(), tripletBeats_.end(), beat);
    }
    int step(std::int64_t beat) const { return triplet(beat) ? kTripletEighth : kSixteenth; }
    static std::int64_t beatOf(std::int64_t units) {
        return units >= 0 ? units / kUnitsPerQuarter : -1;
    }
    std::int64_t snap(double units) const {
        const auto beat = beatAt(units);
        const double start = static_cast<double>(beat) * kUnitsPerQuarter;
        const int s = step(beat);
        return beat * kUnitsPerQuarter +
               static_cast<std::int64_t>(std::llround((units - start) / s)) * s;
    }

  private:
    static double offGrid(double offset, int step) {
        return std::abs(offset - std::round(offset / step) * step);
    }
    std::int64_t beatAt(double units) const {
        return static_cast<std::int64_t>(std::floor((units + early_) / kUnitsPerQuarter));
    }

    double early_ = 0;
    std::vector<std::int64_t> tripletBeats_;
};

// The file's tempo map: how many microseconds a unit of the file's grid lasts.
class TempoClock {
  public:
    TempoClock(const std::vector<TimedValue>& tempos, double unitsPerTick) {
        for (const TimedValue& t : tempos) {
            changes_.emplace_back(static_cast<double>(t.tick) * unitsPerTick,
                                  t.a / static_cast<double>(kUnitsPerQuarter));
        }
        std::stable_sort(changes_.begin(), changes_.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    // Before the first tempo event the first one holds (120 a minute without any).
    double microsPerUnit(double units) const {
        if (changes_.empty()) {
            return 500'000.0 / kUnitsPerQuarter;
        }
        const auto it = std::upper_bound(changes_.begin(), changes_.end(), units,
                                         [](double u, const auto& c) { return u < c.first; });
        return it == changes_.begin() ? it->second : std::prev(it)->second;
    }

  private:
    std::vector<std::pair<double, double>> changes_;  // units, microseconds a unit
};

// How notes go from the file's time to the grid, and how far they moved.
struct Placement {
    const BeatMap& beats;
    const TempoClock& clock;
    double unitsPerTick = 1;
    int moved = 0;  // notes off the file's grid, when it is the music's
    // Onsets moved from where the tracked beats put them, in milliseconds.
    int shifted = 0;
    double shiftSum = 0;
    double shiftMost = 0;

    double music(std::int64_t tick) const {
        return beats.toMusic(static_cast<double>(tick) * unitsPerTick);
    }
};

struct PlacedNote {
    std::int64_t onset = 0;
    std::int64_t end = 0;
    int pitch = 0;
    bool moved = false;
    double shiftMs = 0;
};

// The notes of one channel of one track, quantised and reduced to their top
// notes; counts what moved into placement.
std::vector<ImportedNote> placeNotes(const std::vector<RawNote>& raw, const BeatGrid& grid,
                                     Placement& placement) {
    std::vector<PlacedNote> placed;
    placed.reserve(raw.size());
    for (const RawNote& n : raw) {
        const double on = placement.music(n.on);
        const double off = placement.music(n.off);
        PlacedNote p{grid.snap(on), grid.snap(off), n.key, false, 0};
        if (p.end <= p.onset) {
            p.end = p.onset + grid.step(BeatGrid::beatOf(p.onset));
        }
        p.moved = std::abs(static_cast<double>(p.onset) - on) > kMovedTolerance ||
                  std::abs(static_cast<double>(p.end) - off) > kMovedTolerance;
        if (placement.beats.tracked()) {
            const double fileOn = static_cast<double>(n.on) * placement.unitsPerTick;
            p.shiftMs = std::abs(static_cast<double>(p.onset) - on) / kUnitsPerQuarter *
                        placement.beats.beatLength(fileOn) * placement.clock.microsPerUnit(fileOn) /
                        1000.0;
        }
        placed.push_back(p);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const PlacedNote& x, const PlacedNote& y) {
        return x.onset != y.onset ? x.onset < y.onset : x.pitch > y.pitch;
    });
    // The highest note sounding wins: a note cuts the lower one before it, and
    // a lower note that starts under a sounding one is left out.
    std::vector<PlacedNote> top;
    for (const PlacedNote& p : placed) {
        if (!top.empty()) {
            PlacedNote& last = top.back();
            if (last.onset == p.onset) {
                continue;
            }
            if (last.end > p.onset) {
                if (p.pitch < last.pitch) {
                    continue;
                }
                last.end = p.onset;
            }
        }
        top.push_back(p);
    }
    std::vector<ImportedNote> notes;
    notes.reserve(top.size());
    for (const PlacedNote& p : top) {
        const bool offSixteenths = p.onset % kSixteenth != 0 || p.end % kSixteenth != 0;
        ImportedNote n;
        n.onset = static_cast<int>(p.onset);
        n.duration = static_cast<int>(p.end - p.onset);
        n.pitch = p.pitch;
        n.triplet = offSixteenths && grid.triplet(BeatGrid::beatOf(p.onset));
        notes.push_back(std::move(n));
        placement.moved += p.moved ? 1 : 0;
        placement.shifted += 1;
        placement.shiftSum += p.shiftMs;
        placement.shiftMost = std::max(placement.shiftMost, p.shiftMs);
    }
    return notes;
}

bool asciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether a karaoke syllable goes on with the next one as one word: in a file
// that starts its words with a space or a line mark ("/", "\\"), "Hel" then
// "lo" is one word; syllables of other scripts are words of their own.
bool joinsNext(std::string_view text, std::string_view next) {
    return !text.empty() && !next.empty() && asciiLetter(text.back()) && asciiLetter(next.front());
}

// Puts each text on the note of one of the parts that starts at its time,
// the first such part taking it; a note keeps the first text it gets.
void attachLyrics(const std::vector<TimedText>& texts, bool karaokeHeaders,
                  std::span<ImportedPart> parts, std::span<const BeatGrid* const> grids,
                  const Placement& placement, ChineseTextDecoder& chinese) {
    std::vector<std::pair<const TimedText*, std::string>> sung;  // as written, spaces and all
    for (const TimedText& t : texts) {
        if (karaokeHeaders && !t.bytes.empty() && t.bytes[0] == '@') {
            continue;
        }
        std::string text = utf8Text(t.bytes, chinese);
        if (!syllable(text).empty()) {
            sung.emplace_back(&t, std::move(text));
        }
    }
    const bool spaced = std::ranges::any_of(
        sung, [](const auto& s) { return s.second.front() == ' ' || s.second.back() == ' '; });
    for (std::size_t k = 0; k < sung.size(); ++k) {
        const TimedText& t = *sung[k].first;
        Syllable word = karaokeSyllable(syllable(sung[k].second));
        if (spaced && k + 1 < sung.size()) {
            word.hyphen = word.hyphen || joinsNext(sung[k].second, sung[k + 1].second);
        }
        const double at = placement.music(t.tick);
        if (at > kLatestUnits) {
            break;  // after every note; later texts are later still
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::int64_t onset = grids[i]->snap(at);
            auto& notes = parts[i].notes;
            const auto it =
                std::lower_bound(notes.begin(), notes.end(), onset,
                                 [](const ImportedNote& n, std::int64_t o) { return n.onset < o; });
            if (it != notes.end() && it->onset == onset) {
                if (it->lyrics.empty()) {
                    it->lyrics.push_back(std::move(word));
                }
                break;
            }
        }
    }
}

const TimedValue* earliest(const std::vector<TimedValue>& values) {
    const auto it =
        std::min_element(values.begin(), values.end(),
                         [](const TimedValue& x, const TimedValue& y) { return x.tick < y.tick; });
    return it == values.end() ? nullptr : &*it;
}

bool changesAfter(const std::vector<TimedValue>& values, const TimedValue& first) {
    return std::any_of(values.begin(), values.end(),
                       [&](const TimedValue& v) { return v.a != first.a || v.b != first.b; });
}

// Signature changes in tick order; this many and more mean the events do not
// describe the music (a change every measure or so).
constexpr int kRestlessChanges = 4;
// The measures a song can hold, in quarter notes; the first is taken when
// the notes tell nothing.
constexpr std::array<int, 3> kSongMeasures = {4, 3, 2};
// How much better the notes must fit another measure than the preferred
// one: more to overrule a file's signature than to fill in a missing one.
constexpr double kMetreMargin = 0.15;
constexpr double kContradictionMargin = 0.5;

int changeCount(std::vector<TimedValue> values) {
    std::stable_sort(values.begin(), values.end(),
                     [](const TimedValue& x, const TimedValue& y) { return x.tick < y.tick; });
    int changes = 0;
    for (std::size_t i = 1; i < values.size(); ++i) {
        changes += values[i].a != values[i - 1].a || values[i].b != values[i - 1].b ? 1 : 0;
    }
    return changes;
}

// The notes of every part but the percussion, as the file plays them.
std::vector<HeardNote> heardNotes(const std::vector<TrackData>& tracks, double unitsPerTick) {
    std::vector<HeardNote> heard;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        for (std::size_t c = 0; c < kChannels; ++c) {
            if (c == kPercussionChannel) {
                continue;
            }
            for (const RawNote& n : tracks[t].notes[c]) {
                const double on = static_cast<double>(n.on) * unitsPerTick;
                if (on > kLatestUnits) {
                    break;  // sorted by onset; the file is refused as too long later
                }
                heard.push_back({on, static_cast<double>(n.off - n.on) * unitsPerTick, n.key,
                                 n.velocity, static_cast<int>(t * kChannels + c)});
            }
        }
    }
    return heard;
}

// Measure length in quarter notes of a time signature, or 0 when it is not
// one a song can hold.
int songMeasureOf(const TimedValue& time) {
    // The measure lasts 4 * numerator / 2^exponent quarter notes.
    for (const int q : kSongMeasures) {
        if (time.b < 31 &&
            static_cast<std::int64_t>(q) << time.b == 4 * static_cast<std::int64_t>(time.a)) {
            return q;
        }
    }
    return 0;
}

std::string measureName(int quarters) {
    return std::to_string(quarters) + "/4";
}

void applyKey(const FileMetas& metas, std::span<const HeardNote> heard, ImportedMusic& music) {
    const TimedValue* key = earliest(metas.keys);
    std::optional<int> fileFifths;
    if (key) {
        music.keyFifths = key->a;
        music.minor = key->b == 1;
        fileFifths = key->a;
    }
    if (const std::optional<KeyGuess> found = correctedKey(heard, fileFifths)) {
        music.keyWarning = static_cast<int>(music.warnings.size());
        music.warnings.push_back((key ? "调号 " + keyName(KeyGuess{key->a, false}) + " 与音符不符，"
                                      : "文件没有调号，") +
                                 "按音符判断为 " + keyName(*found) + "。");
        music.keyFifths = found->fifths;
        music.minor = found->minor;
        return;
    }
    if (key && changesAfter(metas.keys, *key)) {
        music.warnings.push_back("乐曲中途换调，按第一个调号导入，其后的音按实际音高写出。");
    }
}

// The measure from the file's time signature where it describes the music,
// else from the notes' accents and repetitions, with one warning then.
void applyTime(const FileMetas& metas, std::span<const HeardNote> heard, ImportedMusic& music) {
    const MetreFit fit(heard, kSongMeasures);
    const TimedValue* time = earliest(metas.times);
    if (time == nullptr) {
        if (fit.enough()) {
            music.beatsPerMeasure = fit.choose(kSongMeasures[0], kMetreMargin);
            if (music.beatsPerMeasure != kSongMeasures[0]) {
                music.warnings.push_back("文件没有拍号，按音符判断为 " +
                                         measureName(music.beatsPerMeasure) + " 拍导入。");
            }
        }
        return;
    }
    const std::string name = signatureName(time->a, time->b);
    const int quarters = songMeasureOf(*time);
    const int changes = changeCount(metas.times);
    if (quarters != 0 && changes < kRestlessChanges) {
        // A signature the song can hold stays unless the notes go in
        // measures of another kind (three beats against two or four).
        const int heardMeasure =
            fit.enough() ? fit.choose(quarters, kContradictionMargin) : quarters;
        if (heardMeasure % quarters != 0 && quarters % heardMeasure != 0) {
            music.beatsPerMeasure = heardMeasure;
            music.warnings.push_back("拍号 " + name + " 与音符的强弱不符，按音符判断为 " +
                                     measureName(heardMeasure) + " 拍导入。");
            return;
        }
        music.beatsPerMeasure = quarters;
        const std::string mapped = measureName(quarters);
        if (name != mapped) {
            music.warnings.push_back("拍号 " + name + " 按 " + mapped + " 拍导入。");
        }
        if (changes > 0) {
            music.warnings.push_back("乐曲中途改变拍号，全曲按第一个拍号 " + mapped + " 导入。");
        }
        return;
    }
    music.beatsPerMeasure =
        fit.enough() ? fit.choose(kSongMeasures[0], kMetreMargin) : kSongMeasures[0];
    const std::string why = quarters == 0 ? "拍号 " + name + " 的小节不是 2、3 或 4 个四分音符长，"
                                          : "乐曲的拍号改变了 " + std::to_string(changes) + " 次，";
    music.warnings.push_back(why + (fit.enough() ? "按音符判断为 " : "按 ") +
                             measureName(music.beatsPerMeasure) + " 拍导入。");
}

// Takes the file's key, time signature and tempo, or what the notes tell
// where the file says nothing or what does not fit them.
void applyMetas(const FileMetas& metas, std::span<const HeardNote> heard, ImportedMusic& music) {
    applyKey(metas, heard, music);
    applyTime(metas, heard, music);
    if (const TimedValue* tempo = earliest(metas.tempos)) {
        music.tempo = static_cast<int>(std::lround(60'000'000.0 / tempo->a));
    }
}

// Quarter notes a minute over the tracked beats, as the file's tempo map plays them.
int meanTempo(const BeatMap& beats, const TempoClock& clock) {
    const std::vector<double>& at = beats.beats();
    double micros = 0;
    for (std::size_t i = 1; i < at.size(); ++i) {
        micros += (at[i] - at[i - 1]) * clock.microsPerUnit(at[i - 1]);
    }
    const double perBeat = micros / static_cast<double>(at.size() - 1);
    return static_cast<int>(std::lround(60'000'000.0 / perBeat));
}

ReadResult fail(std::string_view reason) {
    return ReadResult{std::nullopt, refusal(reason)};
}

}  // namespace

ReadResult readMidi(std::span<const std::uint8_t> bytes) {
    SmfReader r(bytes);
    const auto id = r.span(4);
    if (r.failed() || asText(id) != "MThd") {
        return fail("这不是 MIDI 文件（文件头不是 MThd）。");
    }
    const std::uint32_t headerLength = r.u32();
    if (r.failed() || headerLength < 6) {
        return fail("文件头不完整。");
    }
    if (headerLength > r.remaining()) {
        return fail("文件头的长度超出了文件的末尾。");
    }
    const auto header = r.span(headerLength);
    const std::uint32_t format = (std::uint32_t{header[0]} << 8) | header[1];
    const std::uint32_t division = (std::uint32_t{header[4]} << 8) | header[5];
    if (format == 2) {
        return fail("格式 2 的 MIDI 文件（每个音轨是一首独立的乐曲）不能导入。");
    }
    if (format > 2) {
        return fail("未知的 MIDI 文件格式 " + std::to_string(format) + "。");
    }
    if ((division & 0x8000) != 0) {
        return fail("文件按 SMPTE 时间码计时，不能导入；只能导入按四分音符计时的文件。");
    }
    if (division == 0) {
        return fail("每个四分音符的时钟数为 0。");
    }

    std::vector<TrackData> tracks;
    FileMetas metas;
    while (r.remaining() >= 8) {
        const std::string_view chunk = asText(r.span(4));
        const std::uint32_t length = r.u32();
        if (length > r.remaining()) {
            return fail("数据块的长度超出了文件的末尾。");
        }
        const auto data = r.span(length);
        if (chunk != "MTrk") {
            continue;  // chunks of other kinds are passed over
        }
        tracks.emplace_back();
        if (std::string why = readTrack(data, tracks.back(), metas); !why.empty()) {
            return fail("第 " + std::to_string(tracks.size()) + " 个音轨：" + why);
        }
    }
    if (tracks.empty()) {
        return fail("文件里没有音轨。");
    }

    ReadResult result;
    ImportedMusic& music = result.music.emplace();
    const double unitsPerTick = static_cast<double>(kUnitsPerQuarter) / division;
    const TempoClock clock(metas.tempos, unitsPerTick);
    std::vector<HeardNote> heard = heardNotes(tracks, unitsPerTick);
    // Beats are found in the file's time; the key and metre finders then hear
    // the notes on those beats.
    const BeatMap beats = findBeats(heard, clock.microsPerUnit(0) / 1e6);
    Placement placement{beats, clock, unitsPerTick};
    if (beats.tracked()) {
        for (HeardNote& h : heard) {
            const double on = beats.toMusic(h.onset);
            h.duration = beats.toMusic(h.onset + h.duration) - on;
            h.onset = on;
        }
    }
    applyMetas(metas, heard, music);
    if (beats.tracked()) {
        music.tempo = meanTempo(beats, clock);
    }
    ChineseTextDecoder chinese(fileTexts(tracks));
    if (tracks.front().named) {
        if (std::string title = syllable(utf8Text(tracks.front().name, chinese)); !title.empty()) {
            music.title = std::move(title);
        }
    }

    // A program change on a channel in another track (a conductor track)
    // serves a track that has none of its own.
    std::array<int, kChannels> anyProgram{};
    anyProgram.fill(-1);
    for (const TrackData& t : tracks) {
        for (std::size_t c = 0; c < t.program.size(); ++c) {
            if (anyProgram[c] < 0) {
                anyProgram[c] = t.program[c];
            }
        }
    }

    int percussionTracks = 0;
    std::vector<BeatGrid> partGrids;  // by part, for the words of a track without notes
    bool ours = false;
    std::vector<const TrackData*> wordTracks;
    for (const TrackData& t : tracks) {
        std::vector<BeatGrid> grids;
        grids.reserve(kChannels);  // the parts' lyrics keep pointers to them
        // Our own export plays the chord line on channel 0 and the main melody
        // on channel 1: the melody comes first.
        std::array<int, kChannels> order{};
        for (int c = 0; c < kChannels; ++c) {
            order[static_cast<std::size_t>(c)] = t.madeByLumora ? (c + 1) % kChannels : c;
        }
        const std::size_t firstPart = music.parts.size();
        for (const int channel : order) {
            const std::vector<RawNote>& raw = t.notes[static_cast<std::size_t>(channel)];
            if (raw.empty()) {
                continue;
            }
            if (channel == kPercussionChannel) {
                ++percussionTracks;
                continue;
            }
            std::vector<double> onsets;
            onsets.reserve(raw.size());
            for (const RawNote& n : raw) {
                if (placement.music(std::max(n.on, n.off)) > kLatestUnits) {
                    return fail("乐曲太长。");
                }
                onsets.push_back(placement.music(n.on));
            }
            // raw is sorted by onset.
            grids.emplace_back(onsets, beats.tracked() ? kEarlyOnBeat : 0.0,
                               beats.tracked() ? kTripletDoubt : 0.0);
            ImportedPart part;
            if (t.named && tracks.size() > 1) {
                part.name = syllable(utf8Text(t.name, chinese));
            }
            const int program = t.program[static_cast<std::size_t>(channel)];
            part.program =
                std::max(program >= 0 ? program : anyProgram[static_cast<std::size_t>(channel)], 0);
            part.notes = placeNotes(raw, grids.back(), placement);
            part.sounding.reserve(raw.size());
            const int partIndex = static_cast<int>(music.parts.size());
            for (const RawNote& n : raw) {
                if (beats.tracked()) {
                    const double on = placement.music(n.on);
                    part.sounding.push_back(
                        {on, placement.music(n.off) - on, n.key, n.velocity, partIndex});
                } else {
                    part.sounding.push_back({static_cast<double>(n.on) * unitsPerTick,
                                             static_cast<double>(n.off - n.on) * unitsPerTick,
                                             n.key, n.velocity, partIndex});
                }
            }
            music.parts.push_back(std::move(part));
            partGrids.push_back(grids.back());
        }
        const std::size_t partCount = music.parts.size() - firstPart;
        ours = ours || t.madeByLumora;
        if (partCount == 0) {
            wordTracks.push_back(&t);
        } else {
            std::vector<const BeatGrid*> partGrids;
            for (const BeatGrid& g : grids) {
                partGrids.push_back(&g);
            }
            const bool lyricEvents = !t.lyrics.empty();
            const bool textLyrics = !lyricEvents && !t.madeByLumora;
            if (lyricEvents || textLyrics) {
                attachLyrics(lyricEvents ? t.lyrics : t.texts, textLyrics,
                             std::span(music.parts).subspan(firstPart), partGrids, placement,
                             chinese);
            }
        }
    }
    // Our own export's parts are a song's lines, the main melody first; in
    // a file of another program the melody is the part a user would name.
    music.origin = ours ? ImportedOrigin::OurMidi : ImportedOrigin::Midi;
    music.melody = ours ? 0 : findMelody(music.parts);
    // Lyrics in a track without notes of its own (the words track of a
    // karaoke file) go to the melody: lyric events, or text events when
    // the track has karaoke's "@" header lines.
    for (const TrackData* t : wordTracks) {
        const bool karaoke = std::any_of(t->texts.begin(), t->texts.end(), [](const TimedText& x) {
            return !x.bytes.empty() && x.bytes[0] == '@';
        });
        if (music.parts.empty() || (t->lyrics.empty() && !karaoke)) {
            continue;
        }
        const std::array<const BeatGrid*, 1> grid = {&partGrids[music.melody]};
        attachLyrics(t->lyrics.empty() ? t->texts : t->lyrics, t->lyrics.empty(),
                     std::span(music.parts).subspan(music.melody, 1), grid, placement, chinese);
    }
    if (percussionTracks > 0) {
        music.warnings.push_back("第 10 通道的打击乐没有导入（" + std::to_string(percussionTracks) +
                                 " 个音轨）。");
    }
    if (music.parts.empty()) {
        return fail(percussionTracks > 0 ? "文件里只有打击乐，没有可以导入的音符。"
                                         : "文件里没有音符。");
    }
    if (beats.tracked()) {
        const double mean = placement.shiftSum / std::max(placement.shifted, 1);
        music.warnings.push_back("文件的节拍与演奏不符，已按音符找出节拍：音符的起点平均移动了 " +
                                 std::to_string(std::lround(mean)) + " 毫秒，最多 " +
                                 std::to_string(std::lround(placement.shiftMost)) + " 毫秒。");
    } else if (placement.moved > 0) {
        music.warnings.push_back(std::to_string(placement.moved) +
                                 " 个音符不在十六分音符或三连音的位置上，已移到最近的位置。");
    }
    return result;
}

}  // namespace lumora

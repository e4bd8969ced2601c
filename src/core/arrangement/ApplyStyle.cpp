#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "arrangement/ArrangementStyle.h"
#include "editing/EditContext.h"
#include "editing/MeasureEdit.h"
#include "harmony/Accompaniment.h"
#include "harmony/HexianLayout.h"
#include "harmony/KeyChordCodes.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"

namespace lumora {

namespace {

constexpr std::uint8_t kStopChords = 1;  // 停止和弦
constexpr std::uint8_t kStopDrums = 1;   // 停止
constexpr int kFillEvery = 8;

bool isChordCode(std::uint8_t note) {
    return note > kLastNonChordValue;
}

// The chord line holds a "." or a chord on every beat.
bool isChordBeat(std::uint8_t note) {
    return note == kChordContinue || isChordCode(note);
}

bool isMelodyKind(const track& t) {
    return t.shuxing == kKindMelody || t.shuxing == kKindMainMelody;
}

int pitchClass(int key) {
    return ((key % 12) + 12) % 12;
}

// The beats of every measure: their columns on the chord line (the bass, pad
// and drum lines copy its layout) and the chord in force on each (0 before
// the first chord).
struct SongBeats {
    std::vector<int> columns;
    std::vector<std::uint8_t> chords;
    std::vector<std::size_t> first;  // measure m has the beats first[m] .. first[m + 1] - 1

    int measures() const { return static_cast<int>(first.size()) - 1; }
    std::size_t begin(int m) const { return first[static_cast<std::size_t>(m)]; }
    std::size_t end(int m) const { return first[static_cast<std::size_t>(m) + 1]; }
};

SongBeats songBeats(const Song& song, const std::vector<std::int16_t>& bars) {
    SongBeats beats;
    const CellGrid& grid = song.ScoreGrid;
    std::uint8_t chord = 0;
    for (std::size_t b = 0; b + 1 < bars.size(); ++b) {
        beats.first.push_back(beats.columns.size());
        for (int col = bars[b] + 1; col < bars[b + 1]; ++col) {
            const std::uint8_t note = grid.note(col, kChordLine);
            if (isChordBeat(note)) {
                chord = isChordCode(note) ? note : chord;
                beats.columns.push_back(col);
                beats.chords.push_back(chord);
            }
        }
    }
    beats.first.push_back(beats.columns.size());
    return beats;
}

// The last measure (from 0) in which a melody line other than the style's own
// lines has a note, or -1.
int lastMeasureWithNotes(const Song& song, const std::vector<std::int16_t>& bars,
                         const std::array<int, 2>& ownLines) {
    int last = -1;
    for (const track& t : song.Tracks) {
        if (!isMelodyKind(t) || std::ranges::find(ownLines, t.LineHao) != ownLines.end()) {
            continue;
        }
        for (std::size_t m = bars.size() - 1; m-- > 0 && static_cast<int>(m) > last;) {
            for (int col = bars[m] + 1; col < bars[m + 1]; ++col) {
                const std::uint8_t code = cellCode(song.ScoreGrid.note(col, t.LineHao));
                if (code >= 2 && code <= 8) {
                    last = static_cast<int>(m);
                    break;
                }
            }
        }
    }
    return last;
}

// The line the automatic drums would take: the last drum line, else the first free line from 2.
int drumLineOf(const Song& song) {
    for (int l = kLines - 1; l >= 2; --l) {
        if (song.Tracks[static_cast<std::size_t>(l)].shuxing == kKindDrums) {
            return l;
        }
    }
    for (int l = 2; l < kLines; ++l) {
        if (song.Tracks[static_cast<std::size_t>(l)].shuxing.empty()) {
            return l;
        }
    }
    return -1;
}

// The first line from 3 that is free or carries the name, skipping the lines taken.
int namedLineOf(const Song& song, std::string_view name, const std::array<int, 2>& taken) {
    for (int l = 3; l < kLines; ++l) {
        const track& t = song.Tracks[static_cast<std::size_t>(l)];
        if (std::ranges::find(taken, l) == taken.end() && (t.shuxing.empty() || t.name == name)) {
            return l;
        }
    }
    return -1;
}

// A line named name that a style wrote before, from 3 on, skipping the lines taken.
int existingLineOf(const Song& song, std::string_view name, const std::array<int, 2>& taken) {
    for (int l = 3; l < kLines; ++l) {
        const track& t = song.Tracks[static_cast<std::size_t>(l)];
        if (std::ranges::find(taken, l) == taken.end() && t.name == name && isMelodyKind(t)) {
            return l;
        }
    }
    return -1;
}

// Rests on every beat, the instrument and volume of the part, and the name.
void prepareLine(Song& song, int line, std::string_view name, const StyleInstrument& instrument) {
    track& t = song.Tracks[static_cast<std::size_t>(line)];
    t.name = name;
    t.shuxing = kKindMelody;
    t.yueqi_bianhao = instrument.program;
    t.Volume = instrument.volume;
    copyHexianLayout(song, line);
}

// Runs the automatic chords, keeping every chord the chord line held before.
void chordsWhereNone(EditContext& ctx, MelodyTally& tally) {
    CellGrid& grid = ctx.song.ScoreGrid;
    const int last = std::min<int>(ctx.song.SongHeader.EndColumn, kLastColumn);
    std::vector<std::uint8_t> before(static_cast<std::size_t>(last) + 1);
    for (int col = 0; col <= last; ++col) {
        before[static_cast<std::size_t>(col)] = grid.note(col, kChordLine);
    }
    autoHexian(ctx, tally);
    for (int col = 0; col <= last; ++col) {
        if (isChordCode(before[static_cast<std::size_t>(col)])) {
            grid.note(col, kChordLine) = before[static_cast<std::size_t>(col)];
        }
    }
}

int meterOf(const Song& song) {
    const int ts = song.SongHeader.TimeSignature;
    return ts >= 0 && ts < kStyleMeters ? ts : 0;
}

// Chord patterns: each measure's pattern goes on its first chord; a measure
// whose first beat holds "." gets the chord in force written there, since
// only a chord cell changes the pattern. After the ending the chords stop.
void writeChordPatterns(Song& song, const SongBeats& beats, int lastNotes,
                        const StyleChords& chords) {
    CellGrid& grid = song.ScoreGrid;
    for (int col : beats.columns) {
        grid.attr(col, kChordLine) = 0;
    }
    const auto meter = static_cast<std::size_t>(meterOf(song));
    int inForce = -1;
    for (int m = 0; m < beats.measures() && m <= lastNotes + 1; ++m) {
        int wanted = chords.main[meter];
        if (m == lastNotes + 1) {
            wanted = kStopChords;
        } else if (m == lastNotes) {
            wanted = chords.ending;
        } else if ((m + 1) % chords.variationEvery == 0) {
            wanted = chords.variation[meter];
        }
        for (std::size_t b = beats.begin(m); b < beats.end(m) && wanted != inForce; ++b) {
            const int col = beats.columns[b];
            if (!isChordCode(grid.note(col, kChordLine))) {
                if (b != beats.begin(m) || beats.chords[b] == 0) {
                    continue;
                }
                grid.note(col, kChordLine) = beats.chords[b];
            }
            grid.attr(col, kChordLine) = static_cast<std::uint8_t>(wanted);
            inForce = wanted;
        }
    }
}

// Drum patterns, on the beats where they change: the groove, a fill on the
// last two beats before every 8th measure, the ending, then silence.
void writeDrumPatterns(Song& song, int line, const SongBeats& beats, int lastNotes,
                       const StyleDrums& drums) {
    const auto meter = static_cast<std::size_t>(meterOf(song));
    const std::uint8_t groove =
        song.SongHeader.Tempo >= drums.fastFrom ? drums.fast[meter] : drums.slow[meter];
    int inForce = -1;
    for (int m = 0; m < beats.measures() && m <= lastNotes + 1; ++m) {
        const bool fillMeasure = (m + 2) % kFillEvery == 0 && m < lastNotes;
        const std::size_t count = beats.end(m) - beats.begin(m);
        for (std::size_t i = 0; i < count; ++i) {
            int wanted = groove;
            if (m == lastNotes + 1) {
                wanted = kStopDrums;
            } else if (m == lastNotes) {
                wanted = drums.ending;
            } else if (fillMeasure && i + 2 >= count) {
                wanted = drums.fill;
            }
            if (wanted != inForce) {
                song.ScoreGrid.attr(beats.columns[beats.begin(m) + i], line) =
                    static_cast<std::uint8_t>(wanted);
                inForce = wanted;
            }
        }
    }
}

// Writes a melody-type part from the chords; beats without a chord, or whose
// tone the key cannot write without an accidental, keep their rest.
class PartWriter {
  public:
    PartWriter(Song& song, int line, const StylePart& part)
        : song_(song),
          line_(line),
          part_(part),
          diao_(static_cast<std::uint8_t>(song.SongHeader.Diao)) {}

    void write(const SongBeats& beats, int lastNotes) {
        const auto meter = static_cast<std::size_t>(meterOf(song_));
        for (int m = 0; m < beats.measures() && m <= lastNotes; ++m) {
            const MeasureTones& tones = part_.rhythm[meter][static_cast<std::size_t>(m % 2)];
            // The chord the next measure opens with, for the approach note.
            std::uint8_t next =
                beats.end(m) < beats.columns.size() ? beats.chords[beats.end(m)] : 0;
            next = getHexianYin(next, 1) != kNoNote ? next : 0;
            bool sounding = false;
            for (std::size_t b = beats.begin(m); b < beats.end(m); ++b) {
                const std::size_t i = b - beats.begin(m);
                // A code without a root (only found in a damaged file) counts as no chord.
                const std::uint8_t chord =
                    getHexianYin(beats.chords[b], 1) != kNoNote ? beats.chords[b] : 0;
                BeatTone tone = i < tones.size() ? tones[i] : BeatTone::Hold;
                // A chord that changes within the measure is met with its root.
                if (tone == BeatTone::Hold && i > 0 && beats.chords[b] != beats.chords[b - 1]) {
                    tone = BeatTone::Root;
                }
                const int col = beats.columns[b];
                // The last beat of a pickup may be shorter than a quarter; a dash cannot hold it.
                const bool shortBeat = (song_.ScoreGrid.attr(col, line_) & 0x0F) != 0;
                if (chord == 0 || tone == BeatTone::Rest) {
                    sounding = false;
                } else if (tone == BeatTone::Hold) {
                    if (sounding && !shortBeat) {
                        song_.ScoreGrid.setCell(col, line_, Cell{kCodeDash, 0});
                    }
                } else {
                    sounding = writeTone(col, tone, chord, next != 0 ? next : chord);
                }
            }
        }
    }

  private:
    bool writable(int key) const { return noteSounding(key, diao_).has_value(); }

    // The next key of the song's scale above (dir 1) or below (dir -1) key.
    int scaleStep(int key, int dir) const {
        for (int k = key + dir; k != key + 12 * dir; k += dir) {
            if (writable(k)) {
                return k;
            }
        }
        return key;
    }

    int rootOf(std::uint8_t chord) const {
        const int lowest = part_.lowestRoot;
        return lowest + pitchClass(getHexianYin(chord, 1) - lowest);
    }

    int keyOf(BeatTone tone, std::uint8_t chord, std::uint8_t next) const {
        const int root = rootOf(chord);
        const int raw = getHexianYin(chord, 1);
        switch (tone) {
            case BeatTone::Third: {
                const int third = root + pitchClass(getHexianYin(chord, 2) - raw);
                return writable(third) ? third : scaleStep(root, 1);
            }
            case BeatTone::Fifth:
                return root + pitchClass(getHexianYin(chord, 3) - raw);
            case BeatTone::Approach: {
                const int target = rootOf(next);
                const int above = scaleStep(target, 1);
                const int below = scaleStep(target, -1);
                // The nearer step, but never the note just played.
                if (above == last_ || below == last_) {
                    return above == last_ ? below : above;
                }
                return std::abs(above - last_) < std::abs(below - last_) ? above : below;
            }
            default:
                return root;
        }
    }

    // Writes the tone's note, or the root when the tone needs an accidental;
    // false when neither can be written.
    bool writeTone(int col, BeatTone tone, std::uint8_t chord, std::uint8_t next) {
        for (const int key : {keyOf(tone, chord, next), rootOf(chord)}) {
            if (std::optional<Cell> cell = noteSounding(key, diao_)) {
                // The note lasts what the beat's rest lasted.
                cell->attr = static_cast<std::uint8_t>((cell->attr & 0xF0) |
                                                       (song_.ScoreGrid.attr(col, line_) & 0x0F));
                song_.ScoreGrid.setCell(col, line_, *cell);
                last_ = key;
                return true;
            }
        }
        return false;
    }

    Song& song_;
    int line_;
    const StylePart& part_;
    std::uint8_t diao_;
    int last_ = 0;  // the key written last
};

}  // namespace

bool applyStyle(EditContext& ctx, MelodyTally& tally, const ArrangementStyle& style) {
    Song& song = ctx.song;
    const std::vector<std::int16_t> bars = barColumns(song);
    const int drumLine = drumLineOf(song);
    const int bassLine = namedLineOf(song, kBassLineName, {drumLine, -1});
    const int extraLine = style.extra ? namedLineOf(song, kStyleLineName, {drumLine, bassLine})
                                      : existingLineOf(song, kStyleLineName, {drumLine, bassLine});
    const int lastNotes =
        bars.size() < 2 ? -1 : lastMeasureWithNotes(song, bars, {bassLine, extraLine});
    if (lastNotes < 0) {
        ctx.ui.showMessage(kUnsureKeyMessage, kEditorTitle);
        return false;
    }
    if (drumLine < 0) {
        ctx.ui.showMessage(kNoDrumLineMessage, kEditorTitle);
        return false;
    }
    if (bassLine < 0) {
        ctx.ui.showMessage(kNoBassLineMessage, kEditorTitle);
        return false;
    }
    const CellGrid gridBefore = song.ScoreGrid;
    const std::array<track, kLines> tracksBefore = song.Tracks;

    // The style's own lines are emptied first, so that the automatic chords
    // hear the melody only.
    track& chordTrack = song.Tracks[kChordLine];
    chordTrack.yueqi_bianhao = style.chords.instrument.program;
    chordTrack.Volume = style.chords.instrument.volume;
    prepareLine(song, bassLine, kBassLineName, style.bass.instrument);
    if (style.extra && extraLine >= 0) {
        prepareLine(song, extraLine, kStyleLineName, style.extra->instrument);
    } else if (extraLine >= 0) {
        copyHexianLayout(song, extraLine);  // the line of an earlier style falls silent
    }
    song.Tracks[static_cast<std::size_t>(drumLine)].shuxing = kKindDrums;
    copyHexianLayout(song, drumLine);

    chordsWhereNone(ctx, tally);
    writeChordPatterns(song, songBeats(song, bars), lastNotes, style.chords);
    // The chord line may have gained chords where a pattern changed.
    const SongBeats beats = songBeats(song, bars);
    writeDrumPatterns(song, drumLine, beats, lastNotes, style.drums);
    PartWriter(song, bassLine, style.bass).write(beats, lastNotes);
    if (extraLine >= 0 && style.extra) {
        PartWriter(song, extraLine, *style.extra).write(beats, lastNotes);
    }

    ctx.ui.fillTrackGrid();
    ctx.ui.showSongHeader();
    ctx.ui.redraw();
    return song.ScoreGrid != gridBefore || song.Tracks != tracksBefore;
}

}  // namespace lumora

#include "harmony/Accompaniment.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "editing/EditContext.h"
#include "harmony/HexianLayout.h"
#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"

namespace lumora {

namespace {

// The chord line's first beat after the bar at barColumn, or -1 when the
// measure has none. It is the column right after the bar unless the melody
// opens the measure with an accidental or a mark, whose column the chord line
// leaves empty: a chord or a bass note written there would add a beat.
int firstBeatColumn(const CellGrid& grid, int barColumn, int endColumn) {
    for (int col = barColumn + 1; col < endColumn && isColumn(col); ++col) {
        const std::uint8_t note = grid.note(col, kChordLine);
        if (note == kCodeBar) {
            return -1;
        }
        if (note != 0) {
            return col;
        }
    }
    return -1;
}

constexpr std::array<std::uint8_t, 8> kMajorOrder = {0, 96, 192, 224, 36, 132, 164, 160};
constexpr std::array<std::uint8_t, 8> kMinorOrder = {0, 36, 132, 164, 160, 96, 192, 224};
constexpr std::uint8_t kFirstChordPattern = 3;  // "节奏1"
constexpr int kKeyOfC = 3;

bool isMelodyLine(const track& t) {
    return t.shuxing == kKindMelody || t.shuxing == kKindMainMelody;
}

int pitchClassOf(int key) {
    return ((key % 12) + 12) % 12;
}

// Note value of a pitch class counted from the song's tonic: the degree of
// the major scale, 0 for the five notes between its degrees.
constexpr std::array<std::uint8_t, 12> kDegreeNoteValue = {2, 0, 3, 0, 4, 5, 0, 6, 0, 7, 0, 8};

constexpr int kDegreeOneKey = 60;  // degree 1 without octave dots
constexpr int kMaxOctaveDots = 3;

}  // namespace

// The players add the key's shift to what the cell is written as, so the cell is
// written that much lower. Nothing when the key is no degree of the key's
// major scale (it would need a sharp or flat cell before the beat) or lies
// beyond three octave dots.
std::optional<Cell> noteSounding(int key, std::uint8_t diao) {
    const int written = key - melodyKeyShift(diao) - kDegreeOneKey;
    const int octave = written >= 0 ? written / 12 : -((11 - written) / 12);
    const std::uint8_t value = kDegreeNoteValue[static_cast<std::size_t>(written - 12 * octave)];
    if (value == 0 || octave < -kMaxOctaveDots || octave > kMaxOctaveDots) {
        return std::nullopt;
    }
    const int dots = octave < 0 ? 128 + 16 * -octave : 16 * octave;
    return Cell{value, static_cast<std::uint8_t>(dots)};  // time code 0: a quarter
}

MelodyTally::MelodyTally()
    : PitchTally(static_cast<std::size_t>(kPitchClasses) * kMeasureSlots, 0.0),
      MeasureStart(kMeasureSlots, 0) {}

double& MelodyTally::pitch(int pitchClass, int measure) {
    return PitchTally[static_cast<std::size_t>(pitchClass) * kMeasureSlots +
                      static_cast<std::size_t>(measure)];
}

double MelodyTally::pitch(int pitchClass, int measure) const {
    return PitchTally[static_cast<std::size_t>(pitchClass) * kMeasureSlots +
                      static_cast<std::size_t>(measure)];
}

void MelodyTally::clearPitches() {
    std::fill(PitchTally.begin(), PitchTally.end(), 0.0);
}

void tallyMelody(const Song& song, MelodyTally& tally) {
    const CellGrid& grid = song.ScoreGrid;
    int cursor = 0;
    int measure = 0;
    int pitch = 0;
    bool tied = false;
    std::array<int, 9> accidentals{};
    // Measures past the last number are walked but not counted.
    auto count = [&](int units) {
        if (pitch != 1 && measure < kMeasureSlots) {
            tally.pitch(pitchClassOf(pitch), measure) += units;
        }
    };
    for (const track& t : song.Tracks) {
        if (!isMelodyLine(t)) {
            continue;
        }
        const int line = t.LineHao;
        for (;;) {
            cursor = t.findNextChar(song, static_cast<std::int16_t>(cursor));
            if (cursor < 0) {
                break;
            }
            const auto col = static_cast<std::int16_t>(cursor);
            const std::uint8_t code = cellCode(grid.note(col, line));
            if (t.IsYinPlay(song, col) == 0) {
                if (code == kCodeBar) {
                    accidentals.fill(0);
                    ++measure;
                    if (measure < kMeasureSlots) {
                        tally.MeasureStart[static_cast<std::size_t>(measure)] = col;
                    }
                } else if (code == kCodeSharp || code == kCodeFlat || code == kCodeNatural) {
                    const std::int16_t next = t.nextYin(song, col);
                    const int degree = next >= 0 ? grid.note(next, line) & 0x1F : 0;
                    if (degree >= 1 && degree <= 8) {
                        int& a = accidentals[static_cast<std::size_t>(degree)];
                        a = code == kCodeSharp ? a + 1 : code == kCodeFlat ? a - 1 : 0;
                    }
                }
                continue;
            }
            const int units = t.getTime(song, col);
            const std::uint8_t c = grid.note(col, line);
            if (code != kCodeDot && code != kCodeDash) {
                if (tied) {
                    tied = false;
                } else {
                    pitch = t.getYinGao(song, col);
                    if (code != kCodeRest) {
                        pitch += accidentals[code];
                    }
                }
            }
            if ((c & kFlagTie) != 0) {
                const std::int16_t next = t.nextYin(song, col);
                if (next >= 0 && t.getYinGao(song, col) == t.getYinGao(song, next)) {
                    tied = true;
                }
            }
            // Every unit of the event counts in its measure, at least one.
            count(std::max(units, 1));
        }
        cursor = -1;
    }
    tally.lastMeasure = std::min(measure, kMeasureSlots - 1);
}

bool isMajorMelody(const MelodyTally& tally, UiHost& ui) {
    double g = 0;
    double a = 0;
    for (int m = 0; m < kMeasureSlots; ++m) {
        g += tally.pitch(7, m);
        a += tally.pitch(9, m);
    }
    if (g == a) {
        ui.showMessage(kUnsureKeyMessage, kEditorTitle);
    }
    return g > a;
}

void autoHexian(EditContext& ctx, MelodyTally& tally) {
    Song& song = ctx.song;
    CellGrid& grid = song.ScoreGrid;
    tally.clearPitches();
    tallyMelody(song, tally);
    const auto& candidates = isMajorMelody(tally, ctx.ui) ? kMajorOrder : kMinorOrder;
    // The pitch classes each candidate scores: root, third, fifth and any seventh.
    std::array<std::vector<int>, 8> tones;
    for (std::size_t k = 1; k < candidates.size(); ++k) {
        for (int part = 1; part <= 4; ++part) {
            if (const int key = getHexianYin(candidates[k], part); key != kNoNote) {
                tones[k].push_back(pitchClassOf(key));
            }
        }
    }
    // The tally was cleared above, so measures past the walk score nothing.
    for (int d = 0; d <= tally.lastMeasure; ++d) {
        std::array<int, 8> score{};
        for (std::size_t k = 1; k < candidates.size(); ++k) {
            double sum = 0;
            for (int pc : tones[k]) {
                sum = std::round(sum + tally.pitch(pc, d));
            }
            score[k] = static_cast<int>(sum);
        }
        std::size_t best = 1;
        for (std::size_t k = 1; k < candidates.size(); ++k) {
            if (score[k] > score[best]) {
                best = k;
            }
        }
        if (score[best] > 0) {
            const int col = firstBeatColumn(grid, tally.MeasureStart[static_cast<std::size_t>(d)],
                                            song.SongHeader.EndColumn);
            if (col >= 0) {
                grid.note(col, kChordLine) = candidates[best];
                if (d <= 1) {
                    grid.attr(col, kChordLine) = 0;
                }
            }
        }
    }
    if (const int first = firstBeatColumn(grid, tally.MeasureStart[0], song.SongHeader.EndColumn);
        first >= 0) {
        grid.attr(first, kChordLine) = kFirstChordPattern;
    }
    transposeHexianLine(grid, song.SongHeader.EndColumn, kKeyOfC,
                        static_cast<std::uint8_t>(song.SongHeader.Diao));
    ctx.ui.redraw();
}

void writeBassNote(Song& song, const MelodyTally& tally, int measure, int line) {
    if (measure < 0 || measure >= kMeasureSlots || !isLine(line)) {
        return;
    }
    const int col =
        firstBeatColumn(song.ScoreGrid, tally.MeasureStart[static_cast<std::size_t>(measure)],
                        song.SongHeader.EndColumn);
    if (col < 0) {
        return;
    }
    const std::uint8_t code = song.ScoreGrid.note(col, kChordLine);
    const int key = tables().ChordVoicings(5, code);
    if (code <= kLastNonChordValue || key <= 1) {
        return;
    }
    // The bass sounds an octave below the voicing's middle tone. A beat whose
    // bass would need an accidental keeps its rest: the first beat stands
    // right after the bar line, with no column for a sharp or flat before it,
    // and an empty cell there would take the beat's time out of the measure.
    if (std::optional<Cell> bass =
            noteSounding(key - 12, static_cast<std::uint8_t>(song.SongHeader.Diao))) {
        // The note lasts what the rest lasted: a pickup's only beat may be shorter than a quarter.
        bass->attr = static_cast<std::uint8_t>((bass->attr & 0xF0) |
                                               (song.ScoreGrid.attr(col, line) & 0x0F));
        song.ScoreGrid.setCell(col, line, *bass);
    }
}

void autoBassLine(EditContext& ctx, MelodyTally& tally) {
    Song& song = ctx.song;
    if (song.SongHeader.EndColumn < 6) {
        ctx.ui.showMessage(kMelodyTooShortMessage, kEditorTitle);
        return;
    }
    int chosen = -1;
    for (int l = 3; l < kLines && chosen < 0; ++l) {
        const track& t = song.Tracks[static_cast<std::size_t>(l)];
        if (t.shuxing.empty() || t.name == kBassLineName) {
            chosen = l;
        }
    }
    if (chosen < 0) {
        ctx.ui.showMessage(kNoBassLineMessage, kEditorTitle);
        return;
    }
    track& bass = song.Tracks[static_cast<std::size_t>(chosen)];
    bass.name = kBassLineName;
    bass.yueqi_bianhao = 3;
    bass.shuxing = kKindMelody;
    copyHexianLayout(song, chosen);
    tallyMelody(song, tally);
    for (int m = 0; m <= tally.lastMeasure; ++m) {
        writeBassNote(song, tally, m, chosen);
    }
    ctx.ui.fillTrackGrid();
    ctx.ui.showSongHeader();
    ctx.ui.redraw();
}

void AutoDrums(EditContext& ctx) {
    Song& song = ctx.song;
    if (song.SongHeader.EndColumn <= 5) {
        ctx.ui.showMessage(kMelodyTooShortMessage, kEditorTitle);
        return;
    }
    int chosen = -1;
    for (int l = kLines - 1; l >= 2 && chosen < 0; --l) {
        if (song.Tracks[static_cast<std::size_t>(l)].shuxing == kKindDrums) {
            chosen = l;
        }
    }
    for (int l = 2; l < kLines && chosen < 0; ++l) {
        if (song.Tracks[static_cast<std::size_t>(l)].shuxing.empty()) {
            chosen = l;
        }
    }
    if (chosen < 0) {
        ctx.ui.showMessage(kNoDrumLineMessage, kEditorTitle);
        return;
    }
    song.Tracks[static_cast<std::size_t>(chosen)].shuxing = kKindDrums;
    copyHexianLayout(song, chosen);
    const int tempo = song.SongHeader.Tempo;
    int pattern = 0;
    switch (song.SongHeader.TimeSignature) {
        case kTime44:
        case kTime24:
            pattern = tempo >= 150   ? 2
                      : tempo >= 130 ? 5
                      : tempo >= 100 ? 6
                      : tempo >= 80  ? 17
                                     : 30;
            break;
        case kTime34:
            pattern = tempo >= 130 ? 14 : tempo >= 80 ? 31 : 32;
            break;
        default:
            break;
    }
    const int first = firstBeatColumn(song.ScoreGrid, 0, song.SongHeader.EndColumn);
    if (pattern != 0 && first >= 0) {
        song.ScoreGrid.attr(first, chosen) = static_cast<std::uint8_t>(pattern);
    }
    // The drum line's kind may be new; the grid shows it at once.
    ctx.ui.fillTrackGrid();
    ctx.ui.redraw();
}

void changeSongKey(EditContext& ctx, std::uint8_t diao) {
    Song& song = ctx.song;
    const auto old = static_cast<std::uint8_t>(song.SongHeader.Diao);
    if (old != diao) {
        transposeHexianLine(song.ScoreGrid, song.SongHeader.EndColumn, old, diao);
    }
    song.SongHeader.Diao = diao;
    ctx.ui.showSongHeader();
    ctx.ui.redraw();
}

}  // namespace lumora

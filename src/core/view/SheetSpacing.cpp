#include "view/SheetSpacing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "harmony/KeyChordCodes.h"
#include "model/CellTime.h"
#include "model/Song.h"
#include "model/Utf8.h"
#include "score/SongReading.h"
#include "view/LyricWords.h"
#include "view/SheetGraceNotes.h"
#include "view/SheetLayout.h"
#include "view/SheetStyle.h"

namespace lumora {

namespace {

constexpr int kQuarter = 96;
constexpr int kShortestSlot = 6;
// Engravers' spacing: doubling a note's time widens its room by about half.
constexpr double kSpringPower = 0.6;
constexpr double kChordGap = 4.0;  // points between two chord names

bool isNoteOrRest(std::uint8_t code) {
    return code >= 1 && code <= 8;
}

bool isBar(std::uint8_t note) {
    return cellCode(note) == kCodeBar;
}

bool isAccidental(std::uint8_t code) {
    return code == kCodeSharp || code == kCodeFlat || code == kCodeNatural;
}

// The measures of the reading, with a first one from column 0 when the song's first bar line
// stands later and a last one up to the song's last column when it runs on past its last bar.
std::vector<MeasureSpacing> readMeasures(const Song& song, const SongReading& reading) {
    const int end = std::clamp<int>(song.SongHeader.EndColumn, 1, kColumns);
    std::vector<MeasureSpacing> measures;
    const auto add = [&](int open, int close, int number) -> MeasureSpacing& {
        MeasureSpacing& m = measures.emplace_back();
        m.open = open;
        m.close = close;
        m.number = number;
        return m;
    };
    int open = 0;
    for (const MeasureReading& m : reading.measures) {
        if (m.openBar > open) {
            add(open, m.openBar, static_cast<int>(measures.size()) + 1);
        }
        MeasureSpacing& spacing = add(m.openBar, m.closeBar, m.number);
        spacing.marks = m.marks;
        open = m.closeBar;
    }
    if (open < end - 1) {
        add(open, end - 1, measures.empty() ? 1 : measures.back().number + 1);
    }
    return measures;
}

// When each column of the measure begins, by every shown line's own times. The lines agree on
// a sound song; where a damaged one does not, the first line to time a column decides.
void timeColumns(const Song& song, const std::vector<ShownLine>& lines, MeasureSpacing& m) {
    m.onsets.assign(static_cast<std::size_t>(m.close - m.open + 1), -1);
    for (const ShownLine& l : lines) {
        const bool beatRule = l.kind == SheetRowKind::Chords || l.kind == SheetRowKind::Drums;
        const auto cellAt = [&](int col) { return song.ScoreGrid.cell(col, l.line); };
        int t = 0;
        for (int col = m.open + 1; col < m.close; ++col) {
            // The beat rule times the cells a chord or drum line has, not the white between.
            if (beatRule && song.ScoreGrid.note(col, l.line) == 0) {
                continue;
            }
            const int time = cellTime(beatRule, cellAt, col);
            if (time <= 0) {
                continue;
            }
            int& onset = m.onsets[static_cast<std::size_t>(col - m.open)];
            if (onset < 0) {
                onset = t;
            }
            t += time;
        }
        m.units = std::max(m.units, t);
    }
}

// The columns that get a place of their own: where a melody row begins a note, a rest or a
// dash; with no melody row shown, the beats of the chord and drum rows.
std::vector<int> slotColumns(const Song& song, const std::vector<ShownLine>& lines,
                             const MeasureSpacing& m) {
    const bool melody = std::any_of(lines.begin(), lines.end(),
                                    [](ShownLine l) { return l.kind == SheetRowKind::Melody; });
    std::vector<int> columns;
    for (int col = m.open + 1; col < m.close; ++col) {
        if (m.onsets[static_cast<std::size_t>(col - m.open)] < 0) {
            continue;
        }
        const bool begins = std::any_of(lines.begin(), lines.end(), [&](ShownLine l) {
            const std::uint8_t note = song.ScoreGrid.note(col, l.line);
            if (l.kind == SheetRowKind::Melody) {
                const std::uint8_t code = cellCode(note);
                return isNoteOrRest(code) || code == kCodeDash;
            }
            return !melody && l.kind != SheetRowKind::Lyrics && note != 0;
        });
        if (begins) {
            columns.push_back(col);
        }
    }
    if (columns.empty() && m.open + 1 < m.close) {
        columns.push_back(m.open + 1);
    }
    return columns;
}

int onsetOf(const MeasureSpacing& m, int col) {
    return std::max(0, m.onsets[static_cast<std::size_t>(col - m.open)]);
}

// How far the ink of a melody cell reaches either side of its centre.
void melodyInk(const Song& song, int line, int col, const SheetMetrics& metrics,
               const SpacingStyle& style, SpacingSlot& slot) {
    const std::uint8_t code = cellCode(song.ScoreGrid.note(col, line));
    const double half = style.digitWidth / 2.0;
    if (code == kCodeDash || isNoteOrRest(code)) {
        slot.left = std::max(slot.left, half);
        slot.right = std::max(slot.right, half);
    }
    if (!isNoteOrRest(code)) {
        return;
    }
    const double h = metrics.digitHeight() * sheet::kDigitPoints;
    for (int c = col - 1; c > 0 && !isBar(song.ScoreGrid.note(c, line)); --c) {
        const std::uint8_t before = cellCode(song.ScoreGrid.note(c, line));
        if (isAccidental(before)) {
            const double accidental = metrics.width("♯", sheet::kAccidentalFont);
            slot.left = std::max(slot.left, half + accidental + 0.05 * h);
        }
        if (before != 0 && !isAccidental(before)) {
            break;
        }
    }
    // Grace notes stand raised, but clear of the ink before their note all the same.
    const double graces = sheetGracesWidth(song, line, col, metrics);
    if (graces > 0.0) {
        slot.left = std::max(slot.left, half + graces);
    }
    int dots = 0;
    for (int c = col + 1; c <= kLastColumn; ++c) {
        const std::uint8_t after = cellCode(song.ScoreGrid.note(c, line));
        if (after == kCodeDot) {
            ++dots;
        } else if (after != 0) {
            break;
        }
    }
    if (dots > 0) {
        const MelodyRowMetrics row{h};
        slot.right = std::max(slot.right, half + 0.2 * h + dots * row.dotStep() + row.dotRadius());
    }
}

void lyricInk(const Song& song, int line, int col, const SheetMetrics& metrics, SpacingSlot& slot) {
    const std::string word = lyricWordAt(song, line, col);
    if (word.empty()) {
        return;
    }
    const double half = metrics.width(word, sheet::kLyricFont) / 2.0;
    slot.left = std::max(slot.left, half);
    // A hyphen to the next syllable needs its own room beside the word.
    const auto& syllables = song.Extras.syllables[static_cast<std::size_t>(line)];
    const auto it = syllables.find(col);
    const double hyphen = it != syllables.end() && it->second.hyphen
                              ? 2.0 * metrics.width(kHyphenText, sheet::kLyricFont)
                              : 0.0;
    slot.right = std::max(slot.right, half + hyphen);
}

// The chords where the harmony changes: a chord code that differs from the last one shown.
// "." and repeats of the chord in force show nothing.
void findChordChanges(const Song& song, MeasureSpacing& m, std::uint8_t& lastChord) {
    for (int col = m.open + 1; col < m.close; ++col) {
        const std::uint8_t code = song.ScoreGrid.note(col, kChordLine);
        if (code > kLastNonChordValue && code != lastChord) {
            m.chords.push_back({col, printedChordName(code)});
            lastChord = code;
        }
    }
}

std::size_t slotOf(const MeasureSpacing& m, int onset) {
    std::size_t index = 0;
    for (std::size_t i = 0; i < m.places.size(); ++i) {
        if (m.places[i].onset <= onset) {
            index = i;
        }
    }
    return index;
}

// Widens the places under a chord name so that the next chord of the measure starts after it.
void makeRoomForChords(MeasureSpacing& m, const SheetMetrics& metrics) {
    for (std::size_t i = 0; i < m.chords.size() && !m.places.empty(); ++i) {
        const double need = metrics.width(m.chords[i].name, sheet::kChordFont) + kChordGap;
        const int onset = onsetOf(m, m.chords[i].column);
        const std::size_t a = slotOf(m, onset);
        const bool last = i + 1 == m.chords.size();
        const int nextOnset = last ? m.units : onsetOf(m, m.chords[i + 1].column);
        const std::size_t b = last ? m.places.size() : slotOf(m, nextOnset);
        if (b == a) {
            SpacingSlot& slot = m.places[a];
            const double share =
                std::max(1, nextOnset - onset) / static_cast<double>(std::max(1, slot.duration));
            slot.minWidth = std::max(slot.minWidth, need / std::min(1.0, share));
            continue;
        }
        if (last) {
            continue;  // the next measure's lead and its first slot leave room enough
        }
        double have = 0.0;
        for (std::size_t s = a; s < b; ++s) {
            have += m.places[s].minWidth;
        }
        if (have < need && have > 0.0) {
            for (std::size_t s = a; s < b; ++s) {
                m.places[s].minWidth *= need / have;
            }
        }
    }
}

double slotWidth(const SpacingSlot& slot, double unit) {
    return std::max(slot.minWidth, unit * durationSpring(slot.duration));
}

}  // namespace

SpacingStyle spacingStyle(const SheetMetrics& metrics) {
    SpacingStyle style;
    style.digitWidth = metrics.width("0", sheet::kDigitFont);
    style.gap = 0.5 * style.digitWidth;
    style.barPad = 0.6 * style.digitWidth;
    style.quarter = 2.2 * style.digitWidth;
    return style;
}

double durationSpring(int units) {
    return std::pow(std::max(units, kShortestSlot) / static_cast<double>(kQuarter), kSpringPower);
}

std::vector<MeasureSpacing> measureSpacings(const Song& song, const SongReading& reading,
                                            const std::vector<ShownLine>& lines,
                                            const SheetMetrics& metrics,
                                            const SpacingStyle& style) {
    std::vector<MeasureSpacing> measures;
    if (lines.empty()) {
        return measures;
    }
    const double signRoom =
        MelodyRowMetrics{metrics.digitHeight() * sheet::kDigitPoints}.repeatSignWidth();
    const bool chordRow = std::any_of(lines.begin(), lines.end(),
                                      [](ShownLine l) { return l.kind == SheetRowKind::Chords; });
    std::uint8_t lastChord = 0;
    for (MeasureSpacing m : readMeasures(song, reading)) {
        timeColumns(song, lines, m);
        if (m.units == 0) {
            m.units = kQuarter;
        }
        const std::vector<int> columns = slotColumns(song, lines, m);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            SpacingSlot slot;
            slot.column = columns[i];
            slot.onset = onsetOf(m, slot.column);
            const int next = i + 1 < columns.size() ? onsetOf(m, columns[i + 1]) : m.units;
            slot.duration = std::max(kShortestSlot, next - slot.onset);
            slot.left = slot.right = style.digitWidth / 2.0;
            for (const ShownLine& l : lines) {
                if (l.kind == SheetRowKind::Melody) {
                    melodyInk(song, l.line, slot.column, metrics, style, slot);
                } else if (l.kind == SheetRowKind::Lyrics) {
                    lyricInk(song, l.line, slot.column, metrics, slot);
                }
            }
            m.places.push_back(slot);
        }
        for (std::size_t i = 0; i < m.places.size(); ++i) {
            SpacingSlot& slot = m.places[i];
            slot.minWidth = i + 1 < m.places.size() ? slot.right + style.gap + m.places[i + 1].left
                                                    : slot.right + style.barPad;
        }
        if (m.marks.repeatEnd && !m.places.empty()) {
            m.places.back().minWidth += signRoom;
        }
        m.lead = style.barPad + (m.places.empty() ? 0.0 : m.places.front().left);
        if (m.marks.repeatStart) {
            m.lead += signRoom;
        }
        if (chordRow) {
            findChordChanges(song, m, lastChord);
            makeRoomForChords(m, metrics);
        }
        measures.push_back(std::move(m));
    }
    return measures;
}

double runWidth(const std::vector<MeasureSpacing>& measures, std::size_t first, std::size_t last,
                double unit) {
    double width = 0.0;
    for (std::size_t i = first; i <= last && i < measures.size(); ++i) {
        const MeasureSpacing& m = measures[i];
        width += m.places.empty() ? 2.0 * m.lead : m.lead;
        for (const SpacingSlot& slot : m.places) {
            width += slotWidth(slot, unit);
        }
    }
    return width;
}

double justifiedUnit(const std::vector<MeasureSpacing>& measures, std::size_t first,
                     std::size_t last, double width) {
    if (runWidth(measures, first, last, 0.0) >= width) {
        return 0.0;
    }
    // The width grows with the unit, steadily: halve the interval until it is exact enough.
    double low = 0.0;
    double high = 1.0;
    while (runWidth(measures, first, last, high) < width && high < 1e6) {
        high *= 2.0;
    }
    for (int i = 0; i < 60 && high - low > 1e-6; ++i) {
        const double mid = (low + high) / 2.0;
        (runWidth(measures, first, last, mid) < width ? low : high) = mid;
    }
    // Near the answer the same places keep their minimum: the width is a straight line there.
    const double atLow = runWidth(measures, first, last, low);
    const double atHigh = runWidth(measures, first, last, high);
    if (atHigh - atLow <= 0.0) {
        return high;
    }
    return low + (high - low) * (width - atLow) / (atHigh - atLow);
}

std::vector<double> placeColumns(const std::vector<MeasureSpacing>& measures, std::size_t first,
                                 std::size_t last, double x, double unit, double width) {
    // With no unit that fits, everything shrinks alike.
    const double minimum = runWidth(measures, first, last, 0.0);
    const double shrink = unit <= 0.0 && minimum > width && minimum > 0.0 ? width / minimum : 1.0;
    std::vector<double> xs;
    if (first > last || last >= measures.size()) {
        return xs;
    }
    xs.push_back(x);  // the first opening bar line
    for (std::size_t i = first; i <= last; ++i) {
        const MeasureSpacing& m = measures[i];
        const double open = x;
        std::vector<double> column(static_cast<std::size_t>(m.close - m.open + 1), -1.0);
        column.front() = open;
        double at = open + m.lead * shrink;
        for (const SpacingSlot& slot : m.places) {
            column[static_cast<std::size_t>(slot.column - m.open)] = at;
            at += slotWidth(slot, unit) * shrink;
        }
        if (m.places.empty()) {
            at += m.lead * shrink;
        }
        column.back() = at;
        x = at;

        // A timed column between two places lies where its time puts it.
        for (int col = m.open + 1; col < m.close; ++col) {
            double& cx = column[static_cast<std::size_t>(col - m.open)];
            const int onset = m.onsets[static_cast<std::size_t>(col - m.open)];
            if (cx >= 0.0 || onset < 0 || m.places.empty()) {
                continue;
            }
            const std::size_t s = slotOf(m, onset);
            const SpacingSlot& slot = m.places[s];
            const double from = column[static_cast<std::size_t>(slot.column - m.open)];
            const double to =
                s + 1 < m.places.size()
                    ? column[static_cast<std::size_t>(m.places[s + 1].column - m.open)]
                    : at;
            const int toOnset = s + 1 < m.places.size() ? m.places[s + 1].onset : m.units;
            const double share = std::clamp(
                (onset - slot.onset) / static_cast<double>(std::max(1, toOnset - slot.onset)), 0.0,
                1.0);
            cx = from + (to - from) * share;
        }
        // Columns of no time (accidentals, marks, the white between beats) lie halfway to the
        // next column of the measure; an accidental is drawn at its note all the same.
        for (int col = m.open + 1; col < m.close; ++col) {
            double& cx = column[static_cast<std::size_t>(col - m.open)];
            if (cx >= 0.0) {
                continue;
            }
            int next = col + 1;
            while (column[static_cast<std::size_t>(next - m.open)] < 0.0) {
                ++next;
            }
            cx = (column[static_cast<std::size_t>(col - 1 - m.open)] +
                  column[static_cast<std::size_t>(next - m.open)]) /
                 2.0;
        }
        xs.insert(xs.end(), column.begin() + 1, column.end());
    }
    return xs;
}

}  // namespace lumora

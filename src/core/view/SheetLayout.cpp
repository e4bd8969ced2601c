/*
 * Lays a song out as engraved pages: a heading, systems of measures stacked down the pages, and a
 * page number on each page. layoutSheet chooses the shown lines with sheetLines and gets each
 * measure's spacing. It then fills each system with measures, either greedily to the width or by a
 * fixed count, and justifies all systems but a short final one. For each system, systemRows gives
 * the rows their vertical room from their ink, and addSystemMarks and addSystemTexts add the marks
 * and texts. Every system is built from y = 0 and then shifted into place by moveSystem.
 * Coordinates are points on paper shrunk by the digit scale; addSystemMarks must set marksRoom
 * before addSystemTexts places the bar number above it.
 */
#include "view/SheetLayout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "arrangement/ArrangementStyle.h"
#include "harmony/Accompaniment.h"
#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/Utf8.h"
#include "score/LyricsFlow.h"
#include "score/SongReading.h"
#include "view/LyricWords.h"
#include "view/MarkSigns.h"
#include "view/SheetGraceNotes.h"
#include "view/SheetNoteMarks.h"

namespace lumora {

namespace {

using namespace sheet;

// The last system is stretched across the page only when it is this full by nature.
constexpr double kLastSystemStretch = 0.6;
constexpr double kLabelGap = 6.0;       // points between a part name and the music
constexpr double kFootGap = 10.0;       // points between the music and the page number
constexpr double kBarNumberRoom = 8.0;  // points above a system for its bar number
// Above the rows, the marks of the measures in two tiers: the brackets of the endings and the
// passes of repeats nearest the music, the jumps and the signs over them. Points each.
constexpr double kVoltaRoom = 12.0;
// With these values, an ending's bracket line lies 10 points above the rows, its hooks end 3
// points above them, and its number's baseline (10 - 8) lies 2 points above the rows.
constexpr double kVoltaRise = 10.0;  // the bracket's line above the rows
constexpr double kHookRise = 3.0;    // its hooks' ends above the rows
constexpr double kVoltaInset = 1.0;  // from the bar lines it stands between
constexpr double kVoltaNumberDrop = 8.0;
constexpr double kPassesGap = 3.0;  // between "×3" and its bar line
// The jump tier adds 13 points above the brackets' tier, or above the rows when the system has no
// brackets.
constexpr double kJumpRoom = 13.0;
constexpr double kJumpDrop = 3.0;  // the jumps' baseline above the brackets' tier
constexpr double kSignHeight = 13.0;
constexpr double kSignGap = 3.0;  // between a sign and the bar line it follows

bool blank(char32_t c) {
    return c == 0 || c == U' ' || c == U'\u3000';
}

// Columns run from 0 to EndColumn, clamped to 1..kColumns, so column 0 is scanned even when
// EndColumn is 0. Only codes 2 to 8 count here; melodyInk also takes code 1.
bool hasNotes(const Song& song, int line) {
    const int end = std::clamp<int>(song.SongHeader.EndColumn, 1, kColumns);
    for (int col = 0; col < end; ++col) {
        const std::uint8_t code = cellCode(song.ScoreGrid.note(col, line));
        if (code >= 2 && code <= 8) {
            return true;
        }
    }
    return false;
}

// A chord-line value above kLastNonChordValue marks a chord.
bool hasChords(const Song& song) {
    const int end = std::clamp<int>(song.SongHeader.EndColumn, 1, kColumns);
    for (int col = 0; col < end; ++col) {
        if (song.ScoreGrid.note(col, kChordLine) > kLastNonChordValue) {
            return true;
        }
    }
    return false;
}

// Any nonzero attribute counts as a drum pattern.
bool hasPatterns(const Song& song, int line) {
    const int end = std::clamp<int>(song.SongHeader.EndColumn, 1, kColumns);
    for (int col = 0; col < end; ++col) {
        if (song.ScoreGrid.attr(col, line) != 0) {
            return true;
        }
    }
    return false;
}

// Flowed syllables alone are enough; otherwise the line needs at least one non-blank character.
bool hasWords(const Song& song, int line) {
    const std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
    return !song.Extras.syllables[static_cast<std::size_t>(line)].empty() ||
           std::any_of(geci.begin(), geci.end(), [](char32_t c) { return !blank(c); });
}

double digitHeightOf(const SheetMetrics& metrics) {
    return metrics.digitHeight() * kDigitPoints;
}

// What a melody row of one system holds above and below its digits.
struct MelodyInk {
    // Extents found over one system's columns. Offsets are from the baseline and negative upward,
    // so marksTop starts at 0 and only decreases.
    int dotsAbove = 0;
    int below = 0;  // underlines and octave dots below, as steps
    bool arcs = false;
    double marksTop = 0.0;  // of the marks over the notes, from the baseline
    double dynamicsRoom = 0.0;
};

// How it reads the attribute: bits 4 to 6 give the dot count, bit 7 puts the dots below, and the
// low nibble gives the underlines, capped at 8. Dots below stack under the underlines. For
// example, 0x92 has bit 7, one dot and two underlines, so it reaches three steps below. Dynamics
// are measured only over the columns strictly inside the system.
MelodyInk melodyInk(const Song& song, int line, int first, int last, const MelodyRowMetrics& m) {
    MelodyInk ink;
    ink.dynamicsRoom = sheetDynamicsRoom(song, line, first + 1, last - 1);
    for (int col = std::max(0, first); col <= last; ++col) {
        const Cell cell = song.ScoreGrid.cell(col, line);
        const std::uint8_t code = cellCode(cell.note);
        if (code < 1 || code > 8) {
            continue;
        }
        const int dots = (cell.attr >> 4) & 0x07;
        const int underlines = std::min(cell.attr & 0x0F, 8);
        if ((cell.attr & 0x80) != 0) {
            ink.below = std::max(ink.below, underlines + dots);
        } else {
            ink.dotsAbove = std::max(ink.dotsAbove, dots);
            ink.below = std::max(ink.below, underlines);
        }
        ink.arcs = ink.arcs || (cell.note & kFlagsMask) != 0;
        ink.marksTop = std::min(ink.marksTop, sheetMarksTop(song, line, col, m));
        ink.marksTop = std::min(ink.marksTop, sheetGracesTop(song, line, col, m));
    }
    return ink;
}

// A tie into the system from the note before it.
bool tiedIn(const Song& song, int line, int first) {
    // Walks back from the system's first column, at most 200 columns and not past column 0, to the
    // nearest note. That note's tie flag decides; if no note is found, there is no tie.
    for (int col = first; col >= 0 && col > first - 200; --col) {
        const std::uint8_t note = song.ScoreGrid.note(col, line);
        const std::uint8_t code = cellCode(note);
        if (code >= 1 && code <= 8) {
            return (note & kFlagTie) != 0;
        }
    }
    return false;
}

// The rows of a system from its top at 0.
std::vector<SheetRow> systemRows(const Song& song, const std::vector<ShownLine>& lines,
                                 const SheetMetrics& metrics, int first, int last) {
    // Each row starts at y. Its baseline lies one room above lower, and its bottom one room below
    // lower again. The next row begins 0.3 h below a melody row and 0.15 h below any other row.
    // Only melody rows depend on their ink; the other kinds take fixed shares of their font size.
    const double h = digitHeightOf(metrics);
    const MelodyRowMetrics m{h};
    std::vector<SheetRow> rows;
    double y = 0.0;
    for (const ShownLine& l : lines) {
        SheetRow row{l.line, l.kind, y, y, y};
        switch (l.kind) {
            case SheetRowKind::Chords:
                row.baseline = y + kSymbolAscent * kChordPoints;
                row.bottom = row.baseline + 0.22 * kChordPoints;
                break;
            case SheetRowKind::Drums:
                row.baseline = y + kWordsAscent * kDrumPoints;
                row.bottom = row.baseline + 0.2 * kDrumPoints;
                break;
            case SheetRowKind::Lyrics:
                // Room below the words keeps them off the next row.
                row.baseline = y + kWordsAscent * kLyricPoints;
                row.bottom = row.baseline + 0.55 * kLyricPoints;
                break;
            case SheetRowKind::Melody: {
                const MelodyInk ink = melodyInk(song, l.line, first, last, m);
                // The metrics give downward-positive offsets, so they are negated to become room
                // above. The largest of the bar top, the highest dot, the arcs and the marks wins.
                double above = -m.barTop();
                if (ink.dotsAbove > 0) {
                    above = std::max(above, -m.dotAbove(ink.dotsAbove - 1) + m.dotRadius());
                }
                if (ink.arcs || tiedIn(song, l.line, first)) {
                    // Arcs stand on the feet placed over the highest dots, and so do ties coming
                    // in from the previous system.
                    above = std::max(above, -m.arcFoot(ink.dotsAbove) + m.arcHeight());
                }
                above = std::max(above, -ink.marksTop);
                double below = m.barBottom();
                if (ink.below > 0) {
                    below = std::max(below, m.dotBelow(ink.below - 1, 0));
                }
                row.baseline = y + above;
                // The room for dynamics is added under the lowest underline or dot.
                row.bottom = row.baseline + below + ink.dynamicsRoom;
                break;
            }
        }
        rows.push_back(row);
        y = row.bottom + (l.kind == SheetRowKind::Melody ? 0.3 : 0.15) * h;
    }
    return rows;
}

// The title centred, the subtitle centred under it, then the key, time and tempo on the left
// and the credits on the right. Gives the y below it.
double addHeading(const Song& song, const SheetMetrics& metrics, const SheetPaper& paper,
                  const SheetOptions& options, std::vector<SheetText>& texts) {
    // y walks down from the top margin: each heading line adds its ascent before its baseline and
    // a gap after it. The credits are right-aligned and stacked downward from the baseline of the
    // key line.
    double y = paper.marginTop;
    const double room = paper.width - paper.marginLeft - paper.marginRight;
    const auto centred = [&](const std::string& text, const SheetFont& font) {
        const double width = metrics.width(text, font);
        // A text wider than the room starts at the left margin instead of running off it.
        texts.push_back({paper.marginLeft + std::max(0.0, (room - width) / 2.0), y, font, text});
    };
    const std::string& title = song.SongHeader.Title;
    if (!title.empty()) {
        y += kWordsAscent * kTitlePoints;
        centred(title, kTitleFont);
        y += 0.6 * kTitlePoints;
    }
    const SongInfo& info = song.Extras.info;
    if (!info.subtitle.empty()) {
        y += kWordsAscent * kSubtitlePoints;
        centred(info.subtitle, kSubtitleFont);
        y += 0.5 * kSubtitlePoints;
    }
    y += kSymbolAscent * kHeadingPoints;
    std::string keyAndTime = printedKey(song);
    const std::string time = timeSignatureText(song.SongHeader.TimeSignature);
    if (!time.empty()) {
        keyAndTime += " " + time;
    }
    texts.push_back({paper.marginLeft, y, kHeadingFont, keyAndTime});
    // The tempo follows the key and time after a gap of 1.5 heading ems.
    const double tempoX =
        paper.marginLeft + metrics.width(keyAndTime, kHeadingFont) + 1.5 * kHeadingPoints;
    texts.push_back({tempoX, y, kHeadingFont, "♩=" + std::to_string(song.SongHeader.Tempo)});

    // Names given for this print stand in for the song's own.
    const std::string& words = options.wordsBy.empty() ? info.words : options.wordsBy;
    const std::string& music = options.musicBy.empty() ? info.music : options.musicBy;
    double creditY = y;
    // The names are held by pointer so that the print's override and the song's own name share one
    // loop.
    for (const auto& [label, name] : {std::pair{"作词：", &words}, std::pair{"作曲：", &music},
                                      std::pair{"编曲：", &info.arranger}}) {
        if (name->empty()) {
            continue;
        }
        const std::string text = label + *name;
        const double right = paper.width - paper.marginRight;
        texts.push_back({right - metrics.width(text, kCreditFont), creditY, kCreditFont, text});
        creditY += 1.3 * kCreditPoints;
    }
    // creditY has already gone one step past the last credit, so taking a step back gives that
    // credit's baseline. With two credits, this is y + 1.3 credit points.
    return std::max(y, creditY - 1.3 * kCreditPoints) + 0.4 * kHeadingPoints;
}

// What the flowed lyrics of the whole song need on every system: the verse numbers and, for
// the lyrics lines with flowed words, the sung notes of their melodies (the extenders run
// over them). Read once for the sheet.
struct SheetLyrics {
    std::vector<int> verses;
    std::array<std::vector<int>, kLines> notes;
};

// Sung note columns are read only for lines with flowed syllables; the other lines keep an empty
// list.
SheetLyrics sheetLyrics(const Song& song, const SongReading& reading) {
    SheetLyrics lyrics;
    lyrics.verses = verseNumbers(song);
    for (int line = 0; line < kLines; ++line) {
        if (!song.Extras.syllables[static_cast<std::size_t>(line)].empty()) {
            lyrics.notes[static_cast<std::size_t>(line)] =
                sungNoteColumns(song, reading, melodyLineOf(song, line));
        }
    }
    return lyrics;
}

// The hyphens between the flowed syllables of a lyrics row, the extender lines of held ones
// and the verse number before the verse's first syllable.
void addSyllableJoins(const Song& song, const SheetMetrics& metrics, const SheetRow& row,
                      const SheetLyrics& lyrics, SheetSystem& system) {
    // The inSystem test excludes the closing column, which belongs to the next system.
    const std::vector<int>& verses = lyrics.verses;
    const LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(row.line)];
    const auto inSystem = [&](int col) {
        return col >= system.firstColumn && col < system.lastColumn;
    };
    const auto halfWidth = [&](const Syllable& s) {
        return metrics.width(s.text, kLyricFont) / 2.0;
    };
    const double hyphenWidth = metrics.width(kHyphenText, kLyricFont);
    const double systemRight = system.x(system.lastColumn);
    const std::vector<int>& notes = lyrics.notes[static_cast<std::size_t>(row.line)];
    for (auto it = syllables.begin(); it != syllables.end(); ++it) {
        const auto [col, syllable] = *it;
        const auto next = std::next(it);
        // Only the map's first entry gets the verse number, placed left of that syllable's ink by
        // a hyphen's width plus the label's width.
        if (it == syllables.begin() && verses[static_cast<std::size_t>(row.line)] > 0 &&
            inSystem(col)) {
            const std::string label = verseLabel(verses[static_cast<std::size_t>(row.line)]);
            system.texts.push_back({system.x(col) - halfWidth(syllable) - hyphenWidth -
                                        metrics.width(label, kLyricFont),
                                    row.baseline, kLyricFont, label});
        }
        const bool here = inSystem(col);
        const bool nextHere = next != syllables.end() && inSystem(next->first);
        if (syllable.hyphen && (here || nextHere)) {
            // Midway between the words; at the system's edge when the word goes on in the next.
            const double left =
                here ? system.x(col) + halfWidth(syllable) : system.x(system.firstColumn);
            const double right =
                nextHere ? system.x(next->first) - halfWidth(next->second) : systemRight;
            system.texts.push_back(
                {(left + right - hyphenWidth) / 2.0, row.baseline, kLyricFont, kHyphenText});
        }
        if (syllable.extend && here) {
            // No extender is drawn unless its end lies past the syllable's own column.
            const int end = extenderEnd(syllables, notes, col);
            if (end > col) {
                const double left = system.x(col) + halfWidth(syllable) + hyphenWidth / 2.0;
                // An extender that runs into the next system stops at this system's right edge.
                const double right = inSystem(end) ? system.x(end) + hyphenWidth : systemRight;
                if (right > left) {
                    system.rules.push_back({left, right, row.baseline});
                }
            }
        }
    }
}

// Part names, the bar number, chords, lyrics and drum patterns of a system.
void addSystemTexts(const Song& song, const SheetMetrics& metrics,
                    const std::vector<MeasureSpacing>& measures, std::size_t first,
                    std::size_t last, const std::vector<std::string>& labels, double labelX,
                    const SheetLyrics& lyrics, SheetSystem& system) {
    // labels is indexed by row number, so it must hold one entry per shown line, in the rows'
    // order.
    const double h = digitHeightOf(metrics);
    const double digitHalf = metrics.width("0", kDigitFont) / 2.0;
    const auto& drumNames = tables().DrumPatternNames;
    for (std::size_t r = 0; r < system.rows.size(); ++r) {
        const SheetRow& row = system.rows[r];
        if (!labels[r].empty()) {
            // A melody row's name is centred on the digits' mid-height rather than sitting on
            // their baseline.
            const double baseline = row.kind == SheetRowKind::Melody
                                        ? row.baseline - h / 2.0 + 0.35 * kLabelPoints
                                        : row.baseline;
            system.texts.push_back({labelX, baseline, kLabelFont, labels[r]});
        }
        switch (row.kind) {
            case SheetRowKind::Chords:
                for (std::size_t i = first; i <= last; ++i) {
                    for (const ChordChange& chord : measures[i].chords) {
                        // Chord names start at the digit's left edge: the column x less half a
                        // digit's width.
                        system.texts.push_back({system.x(chord.column) - digitHalf, row.baseline,
                                                kChordFont, chord.name});
                    }
                }
                break;
            case SheetRowKind::Drums:
                for (int col = system.firstColumn; col < system.lastColumn; ++col) {
                    const std::uint8_t pattern = song.ScoreGrid.attr(col, row.line);
                    // Patterns outside the name table, or with an empty name, are skipped.
                    if (pattern != 0 && pattern < drumNames.size() && !drumNames[pattern].empty()) {
                        system.texts.push_back({system.x(col) - digitHalf, row.baseline, kDrumFont,
                                                drumNames[pattern]});
                    }
                }
                break;
            case SheetRowKind::Lyrics: {
                // The word over a closing bar line opens the next system.
                for (int col = system.firstColumn; col < system.lastColumn; ++col) {
                    const std::string word = lyricWordAt(song, row.line, col);
                    if (!word.empty()) {
                        system.texts.push_back(
                            {system.x(col) - metrics.width(word, kLyricFont) / 2.0, row.baseline,
                             kLyricFont, word});
                    }
                }
                if (!song.Extras.syllables[static_cast<std::size_t>(row.line)].empty()) {
                    addSyllableJoins(song, metrics, row, lyrics, system);
                }
                break;
            }
            case SheetRowKind::Melody:
                break;
        }
    }
    // The first system gets no bar number; SheetSystem::top reserves room for it on every later
    // system. It sits 2 points above the marks' room, so marksRoom must already be set.
    if (system.firstMeasure > 0 && !system.rows.empty()) {
        system.texts.push_back({system.columnX.front(),
                                system.rows.front().top - system.marksRoom - 2.0, kBarNumberFont,
                                std::to_string(measures[first].number)});
    }
}

// The brackets of the endings, the jumps, the passes and the signs of the system's measures,
// in the room they make above its rows.
void addSystemMarks(const SheetMetrics& metrics, const std::vector<MeasureSpacing>& measures,
                    const std::vector<VoltaRun>& runs, std::size_t first, std::size_t last,
                    SheetSystem& system) {
    // A system with no marks keeps marksRoom at 0. With both tiers present it gets 12 + 13 = 25
    // points.
    if (system.rows.empty()) {
        return;
    }
    const int from = static_cast<int>(first);
    const int to = static_cast<int>(last);
    bool voltaTier = false;
    bool jumpTier = false;
    for (int i = from; i <= to; ++i) {
        const MeasureMarks& marks = measures[static_cast<std::size_t>(i)].marks;
        voltaTier = voltaTier || marks.endings != 0 || !passesText(marks).empty();
        jumpTier = jumpTier || marks.jump != JumpKind::None || marks.segno || marks.coda;
    }
    if (!voltaTier && !jumpTier) {
        return;
    }
    const double rowsTop = system.rows.front().top;
    const double voltaRoom = voltaTier ? kVoltaRoom : 0.0;
    system.marksRoom = voltaRoom + (jumpTier ? kJumpRoom : 0.0);

    for (const VoltaRun& run : runs) {
        if (run.last < from || run.first > to) {
            continue;
        }
        SheetVolta volta;
        // A run that crosses systems is cut at the edges. It gets a left hook and a number only in
        // the system where it starts, and a right hook only where it ends closed.
        volta.leftHook = run.first >= from;
        volta.rightHook = run.closed && run.last <= to;
        // Clamps the run to this system's measures, so that a and b both index inside first..last.
        const MeasureSpacing& a = measures[static_cast<std::size_t>(std::max(run.first, from))];
        const MeasureSpacing& b = measures[static_cast<std::size_t>(std::min(run.last, to))];
        volta.left = system.x(a.open) + (volta.leftHook ? kVoltaInset : 0.0);
        volta.right = system.x(b.close) - kVoltaInset;
        volta.y = rowsTop - kVoltaRise;
        volta.hookBottom = rowsTop - kHookRise;
        system.voltas.push_back(volta);
        if (volta.leftHook) {
            // The ending's number starts 1 point inside the left hook.
            system.texts.push_back({volta.left + kVoltaInset + 1.0, volta.y + kVoltaNumberDrop,
                                    kEndingFont, endingText(run.endings)});
        }
    }

    // Lies 3 points above the brackets' tier, or directly above the rows when the system has no
    // brackets.
    const double jumpBaseline = rowsTop - voltaRoom - kJumpDrop;
    for (int i = from; i <= to; ++i) {
        const MeasureSpacing& m = measures[static_cast<std::size_t>(i)];
        const MeasureMarks& marks = m.marks;
        // The segno comes first after the measure's opening bar line, then the coda, each 0.8 sign
        // heights right of the one before.
        double signX = system.x(m.open) + kSignGap + 0.3 * kSignHeight;
        for (const auto& [shown, kind] : {std::pair{marks.segno, SheetSignKind::Segno},
                                          std::pair{marks.coda, SheetSignKind::Coda}}) {
            if (shown) {
                system.signs.push_back(
                    {kind, signX, jumpBaseline - 0.35 * kSignHeight, kSignHeight});
                signX += 0.8 * kSignHeight;
            }
        }
        const double bar = system.x(m.close);
        if (marks.jump != JumpKind::None) {
            const std::string text(jumpText(marks.jump));
            // Right-aligned to the measure's closing bar line.
            system.texts.push_back(
                {bar - metrics.width(text, kJumpFont), jumpBaseline, kJumpFont, text});
        }
        const std::string passes = passesText(marks);
        if (!passes.empty()) {
            // Ends 3 points before the bar line, on the ending numbers' baseline.
            system.texts.push_back({bar - kPassesGap - metrics.width(passes, kEndingFont),
                                    rowsTop - kVoltaRise + kVoltaNumberDrop, kEndingFont, passes});
        }
    }
}

// Shifts only y; the x values are fixed when columns are placed. Any y-bearing member left out
// here would stay at the system-relative position.
void moveSystem(SheetSystem& system, double dy) {
    for (SheetRow& row : system.rows) {
        row.top += dy;
        row.baseline += dy;
        row.bottom += dy;
    }
    for (SheetText& text : system.texts) {
        text.baseline += dy;
    }
    for (SheetVolta& volta : system.voltas) {
        volta.y += dy;
        volta.hookBottom += dy;
    }
    for (SheetSign& sign : system.signs) {
        sign.y += dy;
    }
    for (SheetRule& rule : system.rules) {
        rule.y += dy;
    }
}

}  // namespace

double SheetSystem::top() const {
    // The rows' top, less the marks' room, less the bar number's room when there is a bar number.
    // With rows at 0, a marks room of 25 and a first measure of 3, this gives -33.
    const double rowsTop = (rows.empty() ? 0.0 : rows.front().top) - marksRoom;
    return firstMeasure > 0 ? rowsTop - kBarNumberRoom : rowsTop;
}

double SheetSystem::bottom() const {
    return rows.empty() ? 0.0 : rows.back().bottom;
}

// options.lines, when given, filters lines and also lets drums show without withDrums. The chord
// line shows only when its kind is chord and it holds chords. Every role that is not unused,
// chord, lyrics or drums becomes a melody row when it has notes.
std::vector<ShownLine> sheetLines(const Song& song, const SheetOptions& options) {
    const auto wanted = [&](int line) {
        return !options.lines || std::find(options.lines->begin(), options.lines->end(), line) !=
                                     options.lines->end();
    };
    std::vector<ShownLine> lines;
    for (int line = 0; line < kLines; ++line) {
        if (!wanted(line)) {
            continue;
        }
        const std::string& kind = song.Tracks[static_cast<std::size_t>(line)].shuxing;
        if (line == kChordLine) {
            if (kind == kKindChord && hasChords(song)) {
                lines.push_back({line, SheetRowKind::Chords});
            }
            continue;
        }
        switch (lineRole(kind)) {
            case LineRole::Unused:
            case LineRole::Chord:
                break;
            case LineRole::Lyrics:
                if (hasWords(song, line)) {
                    lines.push_back({line, SheetRowKind::Lyrics});
                }
                break;
            case LineRole::Drums:
                if ((options.withDrums || options.lines) && hasPatterns(song, line)) {
                    lines.push_back({line, SheetRowKind::Drums});
                }
                break;
            default:
                if (hasNotes(song, line)) {
                    lines.push_back({line, SheetRowKind::Melody});
                }
                break;
        }
    }
    const bool music = std::any_of(lines.begin(), lines.end(), [](ShownLine l) {
        return l.kind == SheetRowKind::Melody || l.kind == SheetRowKind::Drums;
    });
    // A sheet with no melody or drum rows gets the main melody anyway, as long as that line has a
    // kind and is wanted. It is inserted before the first later line, keeping the rows in line
    // order.
    if (!music && !song.Tracks[kMainMelodyLine].shuxing.empty() && wanted(kMainMelodyLine)) {
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [](ShownLine l) { return l.line > kMainMelodyLine; });
        lines.insert(at, {kMainMelodyLine, SheetRowKind::Melody});
    }
    return lines;
}

bool isGeneratedLine(const Song& song, int line) {
    const track& t = song.Tracks[static_cast<std::size_t>(line)];
    return lineRole(t.shuxing) == LineRole::Melody &&
           (t.name == kBassLineName || t.name == kStyleLineName);
}

std::vector<SheetLineChoice> sheetLineChoices(const Song& song) {
    // Every line that could show is listed, drums included. The last field is true only for lines
    // that are neither drums nor bass or style lines.
    SheetOptions every;
    every.withDrums = true;
    std::vector<SheetLineChoice> choices;
    for (const ShownLine& l : sheetLines(song, every)) {
        const bool drums = l.kind == SheetRowKind::Drums;
        std::string name = partName(song, l.line);
        if (name.empty()) {
            name = l.kind == SheetRowKind::Chords
                       ? "和弦"
                       : song.Tracks[static_cast<std::size_t>(l.line)].shuxing;
        }
        choices.push_back(
            {l.line, l.kind, std::move(name), !drums && !isGeneratedLine(song, l.line)});
    }
    return choices;
}

namespace {

// The program's text without its number: "41 小提琴" gives "小提琴".
std::string instrumentText(int program) {
    const auto& names = tables().InstrumentNames;
    // A program outside 0..kProgramCount - 1 gives an empty name.
    if (program < 0 || program >= static_cast<int>(kProgramCount)) {
        return {};
    }
    std::string text = names[static_cast<std::size_t>(program)];
    const std::size_t space = text.find(' ');
    // Only a leading run of digits followed by a space is stripped; trailing spaces are dropped as
    // well.
    if (space != std::string::npos && space > 0 &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(space),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        text.erase(0, space + 1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The family of a General MIDI program, eight programs each, for the line a style writes.
constexpr std::array<const char*, 16> kProgramFamilies = {
    "钢琴", "钟琴", "风琴",     "吉他",     "贝司",     "弦乐",     "弦乐",   "铜管",
    "簧管", "木管", "合成主音", "合成音色", "合成效果", "民族乐器", "打击乐", "音效",
};
constexpr int kFirstChoir = 52;  // the voices among the ensembles
constexpr int kLastChoir = 54;

std::string familyName(int program) {
    // Programs 52 to 54 are named before the family table is consulted. Otherwise program / 8
    // indexes the 16 families, so program 41 gives the sixth family, and anything outside 0..127
    // gives an empty name.
    if (program >= kFirstChoir && program <= kLastChoir) {
        return "合唱";
    }
    if (program < 0 || program >= static_cast<int>(kProgramFamilies.size()) * 8) {
        return {};
    }
    return kProgramFamilies[static_cast<std::size_t>(program / 8)];
}

}  // namespace

std::string partName(const Song& song, int line) {
    const track& t = song.Tracks[static_cast<std::size_t>(line)];
    switch (lineRole(t.shuxing)) {
        case LineRole::Chord:
        case LineRole::Unused:
            return {};
        case LineRole::Lyrics:
            return t.name;  // words need no name unless the user gave them one
        case LineRole::Drums:
            return t.name.empty() ? t.shuxing : t.name;
        default:
            break;
    }
    // The name order: bass and style lines get fixed names, then the user's name, then the
    // instrument, then the line's kind.
    if (t.name == kBassLineName) {
        return "低音";
    }
    if (t.name == kStyleLineName) {
        return familyName(t.yueqi_bianhao);
    }
    if (!t.name.empty()) {
        return t.name;
    }
    const std::string instrument = instrumentText(t.yueqi_bianhao);
    return instrument.empty() ? t.shuxing : instrument;
}

std::string shortPartName(const std::string& name) {
    const std::optional<std::u32string> chars = fromUtf8(name);
    // Names of at most two characters, and text that is not valid UTF-8, are returned unchanged.
    if (!chars || chars->size() <= 2) {
        return name;
    }
    // Chinese names keep their first character, others their first three letters.
    if ((*chars)[0] >= 0x2E80) {
        return toUtf8(chars->substr(0, 1));
    }
    return toUtf8(chars->substr(0, 3)) + ".";
}

std::string printedKey(const Song& song) {
    std::string key = getDiaoName(static_cast<std::uint8_t>(song.SongHeader.Diao));
    // A leading '#' or 'b' becomes a sharp or a flat sign.
    if (!key.empty() && key[0] == '#') {
        key.replace(0, 1, "♯");
    } else if (!key.empty() && key[0] == 'b') {
        key.replace(0, 1, "♭");
    }
    return "1=" + key;
}

std::string printedChordName(std::uint8_t hexian) {
    std::string name = getHexianName(hexian);
    // The internal spelling puts the accidental first: "bB7", "#Fm".
    if (name.size() >= 2 && (name[0] == '#' || name[0] == 'b')) {
        const char* sign = name[0] == '#' ? "♯" : "♭";
        // Moves the sign after the letter: "bB7" becomes "B♭7" and "#Fm" becomes "F♯m".
        name = name.substr(1, 1) + sign + name.substr(2);
    }
    return name;
}

std::string pageNumberText(int page, int pageCount) {
    return "第 " + std::to_string(page) + " 页 共 " + std::to_string(pageCount) + " 页";
}

SheetLayout layoutSheet(const Song& song, const SheetMetrics& metrics, const SheetPaper& realPaper,
                        const SheetOptions& options) {
    // A larger size lays the music out on a smaller page that is then printed enlarged.
    const double scale = digitScale(options.digitSize);
    // For example, a scale of 1.25 turns a 595-point page width into 476 points.
    const SheetPaper paper{realPaper.width / scale,       realPaper.height / scale,
                           realPaper.marginLeft / scale,  realPaper.marginTop / scale,
                           realPaper.marginRight / scale, realPaper.marginBottom / scale};
    SheetLayout sheet;
    sheet.paper = paper;
    sheet.scale = scale;
    sheet.pages.emplace_back();
    double y = addHeading(song, metrics, paper, options, sheet.pages[0].texts);
    // Half a digit height separates the heading from the first system.
    y += 0.5 * digitHeightOf(metrics);

    const std::vector<ShownLine> lines = sheetLines(song, options);
    const SpacingStyle style = spacingStyle(metrics);
    const SongReading reading = readSong(song);
    const std::vector<MeasureSpacing> measures =
        measureSpacings(song, reading, lines, metrics, style);
    std::vector<MeasureMarks> marks;
    for (const MeasureSpacing& m : measures) {
        marks.push_back(m.marks);
    }
    const std::vector<VoltaRun> runs = voltaRuns(marks);
    const SheetLyrics lyrics = sheetLyrics(song, reading);

    // A single melody needs no names to tell its rows apart: a song sheet of one tune
    // prints none, not even for its chords, words or drums.
    const bool named = std::count_if(lines.begin(), lines.end(), [](ShownLine l) {
                           return l.kind == SheetRowKind::Melody;
                       }) > 1;
    std::vector<std::string> names;
    std::vector<std::string> shortNames;
    // The opening system is indented for the full names; later systems are indented for the short
    // ones.
    double indent = 0.0;
    double shortIndent = 0.0;
    for (const ShownLine& l : lines) {
        names.push_back(named ? partName(song, l.line) : std::string());
        shortNames.push_back(shortPartName(names.back()));
        if (!names.back().empty()) {
            indent = std::max(indent, metrics.width(names.back(), kLabelFont) + kLabelGap);
            shortIndent =
                std::max(shortIndent, metrics.width(shortNames.back(), kLabelFont) + kLabelGap);
        }
    }

    const double right = paper.width - paper.marginRight;
    // The lowest point a system may reach, leaving room for the page number and its gap.
    const double pageBottom = paper.height - paper.marginBottom - kPageNumberPoints - kFootGap;
    const double systemGap = digitHeightOf(metrics);
    for (std::size_t first = 0; first < measures.size();) {
        const bool opening = first == 0;
        const double left = paper.marginLeft + (opening ? indent : shortIndent);
        const double room = right - left;
        std::size_t last = first;
        const auto perSystem = static_cast<std::size_t>(options.measuresPerSystem);
        // With a fixed count, the final system takes whatever remains. Otherwise measures are
        // added while they fit, and a system always gets at least one measure, even one that is
        // too wide.
        if (perSystem > 0) {
            last = std::min(first + perSystem, measures.size()) - 1;
        } else {
            while (last + 1 < measures.size() &&
                   runWidth(measures, first, last + 1, style.quarter) <= room) {
                ++last;
            }
        }
        SheetSystem system;
        system.firstMeasure = first;
        system.firstColumn = measures[first].open;
        system.lastColumn = measures[last].close;
        system.endsSong = last + 1 == measures.size();
        // A full system of a chosen count is as wide as the others, whatever it holds.
        const bool stretch =
            !system.endsSong || last - first + 1 == perSystem ||
            runWidth(measures, first, last, style.quarter) >= kLastSystemStretch * room;
        const double unit = stretch ? justifiedUnit(measures, first, last, room) : style.quarter;
        system.columnX = placeColumns(measures, first, last, left, unit, room);
        // Rows are built from y = 0 and shifted into place below.
        system.rows = systemRows(song, lines, metrics, system.firstColumn, system.lastColumn);
        addSystemMarks(metrics, measures, runs, first, last, system);
        addSystemTexts(song, metrics, measures, first, last, opening ? names : shortNames,
                       paper.marginLeft, lyrics, system);

        // A system taller than a page goes on a page of its own and runs over the foot.
        const double height = system.bottom() - system.top();
        // A new page starts only when the current page already holds a system, so a system taller
        // than a page still lands on an empty page.
        if (y + height > pageBottom && !sheet.pages.back().systems.empty()) {
            sheet.pages.emplace_back();
            y = paper.marginTop;
        }
        // Shifts the system so that its top, bar number room included, lands at y.
        moveSystem(system, y - system.top());
        y += height + systemGap;
        sheet.pages.back().systems.push_back(std::move(system));
        first = last + 1;
    }

    const int count = static_cast<int>(sheet.pages.size());
    for (int i = 0; i < count; ++i) {
        const std::string text = pageNumberText(i + 1, count);
        const double width = metrics.width(text, kPageNumberFont);
        // Each page number is centred, with its baseline on the bottom margin line.
        sheet.pages[static_cast<std::size_t>(i)].texts.push_back({(paper.width - width) / 2.0,
                                                                  paper.height - paper.marginBottom,
                                                                  kPageNumberFont, text});
    }
    return sheet;
}

}  // namespace lumora

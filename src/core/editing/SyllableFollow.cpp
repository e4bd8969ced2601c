/*
 * Lifts the flowed syllables of a column range out of every line and puts them back once the
 * range's notes have been rewritten. lift keeps, for each line with syllables in the range, the
 * sung notes of its melody line and each syllable with its column and shown character, then erases
 * those syllables. putBack reads the sung notes of the range it is given again and matches the old
 * pitch sequence against the new one with matchNotes. It then blanks the old characters and writes
 * each word at the column of its note's match.
 */
#include "editing/SyllableFollow.h"

#include <algorithm>

#include "editing/MeasureLayout.h"
#include "editing/NoteMatch.h"
#include "model/Song.h"
#include "score/LyricsFlow.h"

namespace lumora {

namespace {

constexpr std::uint8_t kCodeFirstDegree = 2;
constexpr std::uint8_t kCodeLastDegree = 8;
constexpr std::uint8_t kOctaveBits = 0xF0;

// The notes of a melody line in columns first..last that start a sound, each
// with its degree and octave.
std::vector<std::pair<int, std::uint16_t>> sungNotes(const CellGrid& grid, int line, int first,
                                                     int last) {
    std::vector<std::pair<int, std::uint16_t>> notes;
    bool tiedOn = false;
    std::uint16_t previous = 0;
    // The range is clamped to 0..kLastColumn, so a range past the grid reads only the columns that
    // exist; first > last yields no notes.
    for (int col = std::max(first, 0); col <= std::min(last, kLastColumn); ++col) {
        const Cell cell = grid.cell(col, line);
        const std::uint8_t code = cellCode(cell.note);
        // Only codes 2..8 count as sung notes. Among the other codes only a rest ends a tie, so a
        // tie carries across bars, accidentals and marks.
        if (code < kCodeFirstDegree || code > kCodeLastDegree) {
            if (code == kCodeRest) {
                tiedOn = false;
            }
            continue;
        }
        // The key keeps the code in the low byte and the attribute's octave nibble in the high
        // byte, dropping the underline bits. For example, code 3 with attr 0x12 gives 0x1003, so a
        // change of length alone keeps the pitch.
        const auto pitch = static_cast<std::uint16_t>(code | ((cell.attr & kOctaveBits) << 8));
        // A note tied from the previous one at the same pitch only continues its sound and gets no
        // entry; a tie to a different pitch still starts a new one.
        if (!(tiedOn && pitch == previous)) {
            notes.emplace_back(col, pitch);
        }
        // The tie flag belongs to the note it leads away from, so it decides whether the next note
        // is a continuation.
        tiedOn = (cell.note & kFlagTie) != 0;
        previous = pitch;
    }
    return notes;
}

// Only the pitches are matched; the columns play no part in matchNotes.
std::vector<std::uint32_t> pitchKeys(const std::vector<std::pair<int, std::uint16_t>>& notes) {
    std::vector<std::uint32_t> keys;
    keys.reserve(notes.size());
    for (const auto& note : notes) {
        keys.push_back(note.second);
    }
    return keys;
}

}  // namespace

MeasureWords MeasureWords::lift(Song& song, int first, int last) {
    MeasureWords lifted;
    for (int line = 0; line < kLines; ++line) {
        LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(line)];
        // The syllables are ordered by column, so the two bounds cover exactly the columns
        // first..last, both ends included.
        const auto from = syllables.lower_bound(first);
        const auto to = syllables.upper_bound(last);
        if (from == to) {
            continue;
        }
        LineWords words;
        words.line = line;
        // The notes are read from the line's melody line, not from the lyric line itself.
        words.melody = melodyLineOf(song, line);
        words.notes = sungNotes(song.ScoreGrid, words.melody, first, last);
        const std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
        for (auto it = from; it != to; ++it) {
            const auto col = static_cast<std::size_t>(it->first);
            // A column past the end of the lyric text stores kLyricsFiller as its character.
            words.words.push_back(
                {it->first, col < geci.size() ? geci[col] : kLyricsFiller, it->second});
        }
        syllables.erase(from, to);
        lifted.lines_.push_back(std::move(words));
    }
    return lifted;
}

void MeasureWords::putBack(Song& song, int first, int last) const {
    for (const LineWords& words : lines_) {
        const auto notes = sungNotes(song.ScoreGrid, words.melody, first, last);
        // match[i] is the index among the new notes of old note i, or negative when that note has
        // no counterpart.
        const std::vector<int> match = matchNotes(pitchKeys(words.notes), pitchKeys(notes));
        std::u32string& geci = song.Tracks[static_cast<std::size_t>(words.line)].geci;
        // The characters stayed in their columns while the measure was laid out.
        for (const Word& word : words.words) {
            const auto col = static_cast<std::size_t>(word.column);
            // Only columns up to last and within the text are blanked; every word's column is
            // already at least first, because lift took it from that range.
            if (word.column <= last && col < geci.size()) {
                geci[col] = kLyricsFiller;
            }
        }
        LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(words.line)];
        for (const Word& word : words.words) {
            // A word whose column held no note that starts a sound, such as one under a rest or a
            // tied continuation, finds no entry and is dropped.
            const auto note = std::find_if(words.notes.begin(), words.notes.end(),
                                           [&](const auto& n) { return n.first == word.column; });
            if (note == words.notes.end()) {
                continue;
            }
            const int now = match[static_cast<std::size_t>(note - words.notes.begin())];
            if (now < 0) {
                continue;
            }
            // The word moves to the column where its matched note now stands; the syllable is
            // stored even when that column lies past the lyric text.
            const int col = notes[static_cast<std::size_t>(now)].first;
            if (static_cast<std::size_t>(col) < geci.size()) {
                geci[static_cast<std::size_t>(col)] = word.shown;
            }
            syllables[col] = word.syllable;
        }
    }
}

}  // namespace lumora

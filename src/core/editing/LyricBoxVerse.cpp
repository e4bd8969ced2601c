/*
 * Ties the lyric box of one measure to a lyrics line. measureSungNotes finds the measure's sung
 * note columns, and wordsOnNotes turns what the line already holds there into verse text.
 * previewLyricBox shows where typed text would land note by note, and flowLyricBox writes it with
 * writeVerseWords. Notes come from the melody line the lyrics line belongs to, and typed text is
 * split into steps with splitVerse, each step taking the next note in order.
 */
#include "editing/LyricBoxVerse.h"

#include <algorithm>

#include "editing/LyricsFlowCommand.h"
#include "editing/MeasureLayout.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "model/Utf8.h"
#include "score/LyricsFlow.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

// Whether the line's last flowed syllable before col is held on past it.
bool heldInto(const LineSyllables& syllables, int col) {
    // The syllable just before the first key not below col; there is none when that key is the
    // first.
    const auto it = syllables.lower_bound(col);
    return it != syllables.begin() && std::prev(it)->second.extend;
}

}  // namespace

std::vector<int> measureSungNotes(const Song& song, int line, int first, int last) {
    // Keeps the slice first..last of the line's sung columns; the binary searches rely on the list
    // being ascending.
    const std::vector<int> all = sungNoteColumns(song, readSong(song), melodyLineOf(song, line));
    return {std::lower_bound(all.begin(), all.end(), first),
            std::upper_bound(all.begin(), all.end(), last)};
}

std::u32string wordsOnNotes(const Song& song, int line, const std::vector<int>& notes) {
    const std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
    const LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(line)];
    std::vector<VerseStep> steps;
    // An extender runs on to the last note before the next syllable, so the
    // notes it covers read as held, as the score shows them.
    bool holding = !notes.empty() && heldInto(syllables, notes.front());
    for (const int col : notes) {
        VerseStep step{VerseStep::Kind::Skip, {}};
        const auto flowed = syllables.find(col);
        // A flowed syllable wins over the column's character; otherwise any character but the
        // filler or a plain space is a word. Columns past the end of geci read as a space.
        const char32_t shown =
            col < static_cast<int>(geci.size()) ? geci[static_cast<std::size_t>(col)] : U' ';
        if (flowed != syllables.end()) {
            step = {VerseStep::Kind::Word, flowed->second};
            holding = flowed->second.extend;
        } else if (shown != kLyricsFiller && shown != U' ') {
            step.kind = VerseStep::Kind::Word;
            step.syllable.text = toUtf8(std::u32string(1, shown));
            holding = false;
        } else if (holding) {
            step.kind = VerseStep::Kind::Hold;
        }
        steps.push_back(std::move(step));
    }
    return verseText(steps);
}

LyricBoxPreview previewLyricBox(const Song& song, const LyricBox& box, std::u32string_view text) {
    LyricBoxPreview preview;
    const SongReading reading = readSong(song);
    const std::vector<NoteEvent> events =
        readLineEvents(song, reading, melodyLineOf(song, box.line));
    const std::vector<VerseStep> steps = splitVerse(text);
    std::size_t step = 0;
    // Steps are handed out one per note, so a Skip step still uses up a note and marks it reached
    // with an empty word.
    for (const int col : box.notes) {
        LyricBoxNote note;
        note.column = col;
        const auto event = std::find_if(events.begin(), events.end(),
                                        [col](const NoteEvent& e) { return e.column == col; });
        // Degree and octave stay 0 for a column with no event.
        if (event != events.end()) {
            note.degree = event->code - 1;
            note.octave = event->octave;
        }
        if (step < steps.size()) {
            const VerseStep& s = steps[step++];
            note.reached = true;
            if (s.kind == VerseStep::Kind::Word) {
                note.word = s.syllable.text + (s.syllable.hyphen ? "-" : "");
            } else if (s.kind == VerseStep::Kind::Hold) {
                note.word = "_";
            }
        }
        preview.notes.push_back(std::move(note));
    }
    // step never passes steps.size(), so the unsigned difference is never negative.
    preview.leftOver = static_cast<int>(steps.size() - step);
    return preview;
}

bool flowLyricBox(Song& song, const LyricBox& box, std::u32string_view text, UiHost& ui) {
    const std::vector<int> notes =
        measureSungNotes(song, box.line, box.firstColumn(), box.MeasureEnd);
    if (text == wordsOnNotes(song, box.line, notes)) {
        return true;  // the measure's words as they stand: words on rests stay too
    }
    const std::vector<VerseStep> steps = splitVerse(text);
    // The refusal returns before anything is written.
    if (steps.size() > notes.size()) {
        ui.showMessage(tooManySyllablesMessage(static_cast<int>(steps.size() - notes.size())),
                       kEditorTitle);
        return false;
    }
    VersePlacement placement;
    // Step i goes on note i; Hold and Skip steps place nothing, so their notes are left without a
    // word once the range is cleared.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].kind == VerseStep::Kind::Word) {
            placement.words.emplace_back(notes[i], steps[i].syllable);
        }
    }
    // A word on the last note that was held on into the next measure stays
    // held: the box cannot show those holds, the next measure's box does.
    const LineSyllables& old = song.Extras.syllables[static_cast<std::size_t>(box.line)];
    const auto last = old.find(notes.back());
    if (last != old.end() && last->second.extend && !placement.words.empty() &&
        placement.words.back().first == notes.back()) {
        placement.words.back().second.extend = true;
    }
    // The whole measure range is cleared first, so words the text no longer has are gone.
    writeVerseWords(song, box.line, placement, box.firstColumn(), box.MeasureEnd);
    return true;
}

}  // namespace lumora

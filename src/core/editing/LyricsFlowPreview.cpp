/*
 * Works out, without changing the song, where a typed verse would land and puts that into words
 * for the verse dialog. previewVerse splits and places the verse with splitVerse and placeVerse,
 * then names the first and last notes it reaches by measure number and by place among that
 * measure's sung notes. versePreviewText turns the result into one or two lines of text.
 */
#include "editing/LyricsFlowPreview.h"

#include <algorithm>
#include <vector>

#include "editing/LyricsFlowCommand.h"
#include "score/LyricsFlow.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

// The measure of a note and how many notes of that measure come up to it.
NotePlace placeOf(const SongReading& reading, const std::vector<int>& notes, int column) {
    // A column that lies in no measure gives a NotePlace of zeros.
    const int m = reading.measureAt(column);
    if (m < 0) {
        return {};
    }
    const MeasureReading& measure = reading.measures[static_cast<std::size_t>(m)];
    // The count covers the sung notes from the measure's opening bar up to and including column:
    // with notes at 3, 5, 9 and 12, openBar 8 and column 12, it is 2.
    const auto begin = std::lower_bound(notes.begin(), notes.end(), measure.openBar);
    const auto end = std::upper_bound(notes.begin(), notes.end(), column);
    return {measure.number, static_cast<int>(end - begin)};
}

std::string named(const NotePlace& place) {
    return "第 " + std::to_string(place.measure) + " 小节第 " + std::to_string(place.note) +
           " 个音";
}

}  // namespace

VersePreview previewVerse(const Song& song, int lyricsLine, int fromColumn,
                          std::u32string_view text) {
    const std::vector<VerseStep> steps = splitVerse(text);
    const VersePlacement placement = placeVerse(song, lyricsLine, fromColumn, steps);
    VersePreview preview;
    preview.leftOver = placement.missingNotes;
    // Each syllable that found a note reached one, so the notes reached are the steps minus those
    // left over.
    preview.notes = static_cast<int>(steps.size()) - placement.missingNotes;
    // When no note is reached, first and last stay at zero and the song is not read.
    if (preview.notes > 0) {
        const SongReading reading = readSong(song);
        const std::vector<int> notes =
            sungNoteColumns(song, reading, melodyLineOf(song, lyricsLine));
        preview.first = placeOf(reading, notes, placement.firstColumn);
        preview.last = placeOf(reading, notes, placement.lastColumn);
    }
    return preview;
}

std::string versePreviewText(const VersePreview& preview) {
    std::string text;
    if (preview.notes > 0) {
        text = std::to_string(preview.notes) + " 个音符：" + named(preview.first);
        if (preview.notes > 1) {
            text += "到" + named(preview.last);
        }
    }
    // The refusal goes on its own line after the notes, or stands alone when no note is reached.
    if (preview.leftOver > 0) {
        if (!text.empty()) {
            text += "\n";
        }
        text += tooManySyllablesMessage(preview.leftOver);
    }
    return text;
}

}  // namespace lumora

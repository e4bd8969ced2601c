/*
 * Turns typed jianpu text into notes of a melody line, measure after measure. readAt gives the
 * text reader the lengths of the song's measures from the index on, the measure length of the time
 * signature and the first shown number. previewOf turns that reading into a TextPreview with its
 * range of numbers and a text rebuilt through jianpuText. writeJianpuText first writes every
 * measure into a copy of the song under a quiet UI host and checks each one with holds; only when
 * all of them pass does it write the same measures into the real song.
 */
#include "editing/TextEntry.h"

#include <vector>

#include "editing/EditContext.h"
#include "editing/JianpuTextReader.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "editing/NoteWriter.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

bool isZeroTimeCharacter(std::uint8_t code) {
    return code == kCodeSharp || code == kCodeFlat || code == kCodeNatural ||
           (code >= kCodeInstrumentMark && code <= kCodeOctaveMark);
}

// The text read for the measures from `index` on, with the numbers they are shown with.
struct PlacedReading {
    JianpuTextReading reading;
    int firstNumber = 0;
};

PlacedReading readAt(const Song& song, int index, std::string_view text) {
    const SongReading r = readSong(song);
    // Only the measures from index on give lengths; an index at or past the end gives none, and
    // the reader works from the time signature alone.
    const auto count = static_cast<int>(r.measures.size());
    std::vector<int> lengths;
    for (int i = index; i < count; ++i) {
        lengths.push_back(r.measures[static_cast<std::size_t>(i)].units);
    }
    int firstNumber = index + 1;
    // Past the end, numbering goes on from the last measure's shown number. With four measures,
    // the last numbered 4, index 6 gives 4 + 1 + 2 = 7; a song with no measures gives index + 1.
    if (index < count) {
        firstNumber = r.measures[static_cast<std::size_t>(index)].number;
    } else if (count > 0) {
        firstNumber = r.measures.back().number + 1 + (index - count);
    }
    const TextPlace place{lengths, measureUnits(song.SongHeader.TimeSignature), firstNumber};
    return {readJianpuText(text, place), firstNumber};
}

// The column of the line's timed cell that starts `onset` units into the
// measure opened at B, or -1.
int timedColumnAt(const Song& song, const track& t, int B, int onset) {
    int at = 0;
    // Adds up the times of the timed cells after bar B, skipping zero-time cells. It stops with -1
    // at the next bar or once the onset falls inside a cell. With cells of time 2 and 2, onsets 0
    // and 2 find their columns and onset 1 gives -1.
    for (int col = B + 1; isColumn(col); ++col) {
        if (cellCode(song.ScoreGrid.note(col, t.LineHao)) == kCodeBar) {
            return -1;
        }
        const int time = t.getTime(song, static_cast<std::int16_t>(col));
        if (time == 0) {
            continue;
        }
        if (at == onset) {
            return col;
        }
        if (at > onset) {
            return -1;
        }
        at += time;
    }
    return -1;
}

// Writes one measure over what it holds; false when a write could not be placed.
bool writeMeasure(EditContext& ctx, int line, int index, const TextMeasure& measure) {
    Song& song = ctx.song;
    // The score is extended until the measure exists; if an extension fails, the measures added so
    // far stay.
    while (index >= measureCount(song)) {
        if (!extendScore(ctx)) {
            return false;
        }
    }
    const std::vector<std::int16_t> bars = barColumns(song);
    // bars[index] opens the measure and bars[index + 1] closes it.
    const int B = bars[static_cast<std::size_t>(index)];
    const int close = bars[static_cast<std::size_t>(index) + 1];
    // Old accidentals and marks would stand before the new notes; the note
    // writer keeps zero-time characters it covers, so they go first.
    for (int col = B + 1; col < close; ++col) {
        if (isZeroTimeCharacter(cellCode(song.ScoreGrid.note(col, line)))) {
            song.ScoreGrid.setCell(col, line, Cell{});
        }
    }
    track& t = song.Tracks[static_cast<std::size_t>(line)];
    // Each column is looked up afresh after the writes before it, since a write can change which
    // columns are timed.
    for (std::size_t k = 0; k < measure.cells.size(); ++k) {
        const int col = timedColumnAt(song, t, B, measure.onsets[k]);
        if (col < 0) {
            return false;
        }
        t.writeYin(ctx, static_cast<std::int16_t>(col), measure.cells[k].note,
                   measure.cells[k].attr);
    }
    return true;
}

// Whether the line's measure holds exactly the characters of the text.
bool holds(const Song& song, int line, int index, const TextMeasure& measure) {
    const std::vector<std::int16_t> bars = barColumns(song);
    // A measure with no closing bar never holds the text.
    if (index + 1 >= static_cast<int>(bars.size())) {
        return false;
    }
    std::size_t k = 0;
    for (int col = bars[static_cast<std::size_t>(index)] + 1;
         col < bars[static_cast<std::size_t>(index) + 1]; ++col) {
        const Cell cell = song.ScoreGrid.cell(col, line);
        // Empty cells are skipped. Every other cell must equal the next text cell in note and
        // attribute, in order, with none missing and none left over.
        if (cell.empty()) {
            continue;
        }
        if (k == measure.cells.size() || cell.note != measure.cells[k].note ||
            cell.attr != measure.cells[k].attr) {
            return false;
        }
        ++k;
    }
    return k == measure.cells.size();
}

std::string textOf(const std::vector<TextMeasure>& measures) {
    // Only the main melody line is filled, each measure followed by a bar cell, so jianpuText
    // writes the measures out with bar lines between them.
    std::vector<Cell> melody;
    for (const TextMeasure& m : measures) {
        melody.insert(melody.end(), m.cells.begin(), m.cells.end());
        melody.push_back(Cell{kCodeBar, 0});
    }
    MeasureBlock block;
    block.measures = static_cast<int>(measures.size());
    block.width = static_cast<int>(melody.size());
    // The block's cells are stored column by column, kLines cells to a column.
    block.cells.resize(melody.size() * kLines);
    for (std::size_t col = 0; col < melody.size(); ++col) {
        block.cells[col * kLines + kMainMelodyLine] = melody[col];
    }
    return jianpuText(block);
}

TextPreview previewOf(const PlacedReading& placed) {
    TextPreview preview;
    preview.error = placed.reading.error;
    if (placed.reading.ok()) {
        preview.firstNumber = placed.firstNumber;
        // The last number counts the read measures on from the first; three measures starting at
        // number 5 cover 5 to 7.
        preview.lastNumber =
            placed.firstNumber + static_cast<int>(placed.reading.measures.size()) - 1;
        preview.text = textOf(placed.reading.measures);
    }
    return preview;
}

std::string measureText(int number) {
    return "第 " + std::to_string(number) + " 小节";
}

}  // namespace

int textMeasureIndex(const Song& song, int col) {
    const int measure = measureAt(song, col);
    // measureAt counts measures from 1; zero or less means the column is in no measure, and the
    // text goes after the last one.
    return measure > 0 ? measure - 1 : measureCount(song);
}

int textLine(const Song& song, int cursorLine) {
    // A cursor line outside the song, or one that is not a melody line, sends the text to the main
    // melody.
    if (isLine(cursorLine) &&
        song.Tracks[static_cast<std::size_t>(cursorLine)].shuxing == kKindMelody) {
        return cursorLine;
    }
    return kMainMelodyLine;
}

TextPreview previewJianpuText(const Song& song, int index, std::string_view text) {
    return previewOf(readAt(song, index, text));
}

TextPreview writeJianpuText(EditContext& ctx, int line, int index, std::string_view text) {
    const PlacedReading placed = readAt(ctx.song, index, text);
    TextPreview preview = previewOf(placed);
    const LineRole role = isLine(line)
                              ? lineRole(ctx.song.Tracks[static_cast<std::size_t>(line)].shuxing)
                              : LineRole::Unused;
    // The role is checked only once the text reads correctly, so a reading error is the one
    // reported; a line outside the song counts as Unused and is refused.
    if (preview.ok() && role != LineRole::Melody && role != LineRole::MainMelody) {
        preview.error = "简谱只能写在旋律声部";
    }
    if (!preview.ok()) {
        return preview;
    }
    const std::vector<TextMeasure>& measures = placed.reading.measures;

    // A trial on a copy first: a refusal of the note writer, or a measure that
    // does not come out as typed, leaves the song as it was.
    Song trialSong = ctx.song;
    // The trial writes into copies of the song and the playback state. The note writer's messages
    // go to the recording host, not the user's.
    PlaybackState trialPlayback = ctx.playback;
    RecordingUiHost quiet;
    EditContext trial{trialSong, trialPlayback, quiet};
    for (std::size_t i = 0; i < measures.size(); ++i) {
        const int at = index + static_cast<int>(i);
        const std::string place = measureText(placed.firstNumber + static_cast<int>(i));
        const bool placedAll = writeMeasure(trial, line, at, measures[i]);
        // The first message from the note writer fails the whole write and is reported under the
        // measure's shown number.
        if (!quiet.messages.empty()) {
            preview.error = place + "：" + quiet.messages.front().text;
            return preview;
        }
        if (!placedAll || !holds(trialSong, line, at, measures[i])) {
            preview.error = place + "不能这样写入";
            return preview;
        }
    }

    // The results of the real pass are not checked, because the same writes already succeeded on
    // an identical copy.
    for (std::size_t i = 0; i < measures.size(); ++i) {
        writeMeasure(ctx, line, index + static_cast<int>(i), measures[i]);
    }
    return preview;
}

}  // namespace lumora

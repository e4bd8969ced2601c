#include "view/Renderer.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editing/ApplyTool.h"
#include "editing/LyricsLine.h"
#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/Utf8.h"
#include "score/SongReading.h"
#include "view/LyricWords.h"
#include "view/ScorePaint.h"
#include "view/ScreenWords.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

namespace lumora {

namespace {

constexpr int kPatternNameDrop = 15;  // pixels below the cell's text, at 100 %
constexpr char32_t kFullWidthSpace = U'\u3000';
// The view's 96 dots to the inch, and about the score font's ascent per pixel of its size.
constexpr double kPixelsPerPoint = 4.0 / 3.0;
constexpr double kAscentShare = 0.8;

using PatternNames = std::array<std::string, 101>;

std::string fullWidth(const std::string& utf8) {
    const std::optional<std::u32string> chars = fromUtf8(utf8);
    return chars ? toUtf8(toFullWidth(*chars)) : utf8;
}

// The chord row and the drum rows: one cell text per column at the top of the
// row, and the playing pattern's name below it, in the smaller font.
void paintBeatRow(const ScorePaint& paint, int line, int y, const PatternNames& names) {
    Canvas& canvas = paint.canvas;
    canvas.setFontSize(canvas.fontSize() * 2.0 / 3.0);
    const int nameY = y + zoomPixels(kPatternNameDrop, paint.layout.Zoom);
    for (int k = 0; k <= paint.view.LastViewColumn; ++k) {
        const Cell cell = viewCell(paint.song.ScoreGrid, paint.view.F + k, line);
        const int x = roundPixel(k * paint.layout.ColumnWidth / 15.0);
        if (cell.note != 0) {
            canvas.text(x, y, CellText(cell.note));
        }
        // Pattern numbers past the table (a damaged song) show no name.
        if (cell.attr != 0 && cell.attr < names.size()) {
            canvas.text(x, nameY, fullWidth(names[cell.attr]));
        }
    }
    canvas.setFontSize(canvas.fontSize() * 3.0 / 2.0);
}

// The lyrics of columns F .. F + LastViewColumn - 1 as one text: at half the
// size a full-width character is one column wide. Columns left of the score
// (a page before column 0) are blank.
void paintLyricsRow(const ScorePaint& paint, int row, int line) {
    const ViewPort& view = paint.view;
    const ViewLayout& layout = paint.layout;
    const std::u32string& geci = paint.song.Tracks[static_cast<std::size_t>(line)].geci;
    std::u32string shown;
    const int count = view.LastViewColumn;
    for (int k = 0; k < count; ++k) {
        const int c = view.F + k;
        if (c >= static_cast<int>(geci.size())) {
            break;
        }
        shown += c < 0 ? kFullWidthSpace : geci[static_cast<std::size_t>(c)];
    }
    Canvas& canvas = paint.canvas;
    const double size = canvas.fontSize() / 2.0;
    canvas.setFontSize(size);
    const TextWidth width = [&canvas](std::string_view text, double points) {
        canvas.setFontSize(points);
        return canvas.textWidth(text);
    };
    // Flowed syllables longer than their column's character, or joined to the next by a
    // hyphen, are written whole from their column on, in the room left before the next word;
    // a numbered verse has its number before its first syllable.
    const ScreenLyrics lyrics = screenLyrics(paint.song, line, layout, view.F, count, size, width);
    canvas.setFontSize(size);
    for (const ScreenWord& word : lyrics.words) {
        shown[static_cast<std::size_t>(word.viewColumn)] = kFullWidthSpace;
    }
    if (!shown.empty()) {
        const int y = layout.TopMargin +
                      roundPixel((row * layout.LineHeight + layout.DigitHeight * 0.5) / 15.0);
        canvas.text(0, y, toUtf8(shown));
        // A smaller text keeps the baseline of the others.
        const auto drawAt = [&](int x, double points, const std::string& text) {
            canvas.setFontSize(points);
            const int drop = roundPixel((size - points) * kPixelsPerPoint * kAscentShare);
            canvas.text(x, y + drop, text);
        };
        if (lyrics.label) {
            drawAt(lyrics.label->x, lyrics.label->size, lyrics.label->text);
        }
        for (const ScreenWord& word : lyrics.words) {
            const FittedWord fitted = fitWord(word.text, word.room, size, width);
            drawAt(word.x, fitted.size, fitted.text);
        }
    }
    canvas.setFontSize(size * 2.0);
}

void paintScore(const Song& song, const ViewLayout& layout, const ViewPort& view, Canvas& canvas,
                const std::function<void()>& yieldEvents, bool yieldWithinRows) {
    const SongReading reading = readSong(song);
    const ScorePaint paint{song,
                           layout,
                           view,
                           canvas,
                           yieldEvents,
                           yieldWithinRows,
                           reading.hasStructure ? &reading : nullptr};

    canvas.clear();
    canvas.setFontSize(kScoreFontPoints * (paint.layout.Zoom / 100.0));
    paintLineRow(paint, 0, kChordLine);
    const ScrollPosition scroll{view.F, view.V};
    for (int r = 1; r <= view.LastViewRow; ++r) {
        const int line = lineOfRow(r, scroll);
        paint.yieldForRow();
        if (isLine(line)) {
            paintLineRow(paint, r, line);
        }
    }
    // The marks belong over the main melody's row, drawn when that row shows notes.
    const LineRole mainRole = lineRole(song.Tracks[kMainMelodyLine].shuxing);
    if (paint.reading != nullptr && mainRole != LineRole::Unused && mainRole != LineRole::Lyrics &&
        mainRole != LineRole::Drums) {
        paintMeasureMarks(paint);
    }
}

}  // namespace

void paintLineRow(const ScorePaint& paint, int row, int line) {
    const ViewLayout& layout = paint.layout;
    const std::string& kind = paint.song.Tracks[static_cast<std::size_t>(line)].shuxing;
    const int top = layout.TopMargin + roundPixel(row * layout.LineHeight / 15.0);
    // The chord line shows only as chords; other kinds on it leave its row blank.
    if (line == kChordLine) {
        if (kind == kKindChord) {
            paintBeatRow(paint, line, top, tables().ChordPatternNames);
        }
        return;
    }
    switch (lineRole(kind)) {
        case LineRole::Unused:
            break;
        case LineRole::Lyrics:
            paintLyricsRow(paint, row, line);
            break;
        case LineRole::Drums:
            paintBeatRow(paint, line, top, tables().DrumPatternNames);
            break;
        default:
            paintMelodyRow(paint, row, line);
            break;
    }
}

void MPaintAll(const Song& song, const ViewLayout& layout, const ViewPort& view, Canvas& canvas,
               const std::function<void()>& yieldEvents) {
    paintScore(song, layout, view, canvas, yieldEvents, true);
}

void MPaintAll_TEMP(const Song& song, const ViewLayout& layout, const ViewPort& view,
                    std::int16_t beginColumn, Canvas& canvas,
                    const std::function<void()>& yieldEvents) {
    ViewPort page = view;
    page.F = beginColumn;
    paintScore(song, layout, page, canvas, yieldEvents, false);
}

std::string CellText(std::uint8_t code) {
    if (code == kCodeBar) {
        return "|";
    }
    if (code == kChordContinue) {
        return ".";
    }
    return getHexianName(code);
}

}  // namespace lumora

/*
 * Implements a line's walks over its row of the song grid: cell pitch, measure bounds, cell times,
 * and the searches for the next cell that playback uses. Each walk reads row LineHao of
 * song.ScoreGrid, stays inside columns 0..10000, and gives -1 when nothing is found. MGetnext
 * changes state by advancing the line's entry in song.ScanColumn, so successive calls resume where
 * the last one stopped. nextChar wraps findNextChar and also raises the shared PlayColumn.
 */
#include "model/Track.h"

#include <algorithm>
#include <array>

#include "model/CellTime.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"

namespace lumora {

namespace {

constexpr int kNextCharMaxGap = 100;
constexpr int kNextCharEndSlack = 10;
constexpr int kScanLimit = 101;

// Base keys by the low four bits of the note byte.
constexpr std::array<int, 16> kBaseKey = {0, 1, 60, 62, 64, 65, 67, 69, 71, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

std::uint8_t track::getYinGao(const Song& song, std::int16_t col) const {
    const std::uint8_t noteByte = song.ScoreGrid.note(col, LineHao);
    const std::uint8_t attrByte = song.ScoreGrid.attr(col, LineHao);
    const int base = kBaseKey[noteByte & 0x0F];
    const int dots = (attrByte >> 4) & 0x07;
    // Bits 4..6 of the attribute byte count octave dots, and bit 7 puts them below. For example,
    // code 3 (key 62) with two dots below gives 62 - 24 = 38.
    const int key = (attrByte & 0x80) != 0 ? base - 12 * dots : base + 12 * dots;
    return static_cast<std::uint8_t>(key);
}

std::int16_t track::getXiaoJieBegin(const Song& song, std::int16_t col) const {
    if (!isColumn(col)) {
        return -1;
    }
    for (int c = col; c >= 0; --c) {
        if (song.ScoreGrid.note(c, LineHao) == kCodeBar) {
            return static_cast<std::int16_t>(c);
        }
    }
    return -1;
}

std::int16_t track::getXiaoJieEnd(const Song& song, std::int16_t col) const {
    if (!isColumn(col)) {
        return -1;
    }
    // Searching from col + 1 makes a bar at col count as the opening of a measure rather than its
    // end. At the last column, only that column is searched, so a bar there yields 9999.
    const int first = col == kLastColumn ? col : col + 1;
    for (int c = first; c <= kLastColumn; ++c) {
        if (cellCode(song.ScoreGrid.note(c, LineHao)) == kCodeBar) {
            return static_cast<std::int16_t>(c - 1);
        }
    }
    return -1;
}

std::int16_t track::MGetnext(Song& song) const {
    std::int16_t& position = song.ScanColumn[static_cast<std::size_t>(LineHao)];
    for (int examined = 0;; ++examined) {
        if (examined == kScanLimit || position >= kLastColumn || position < 0) {
            return -1;
        }
        // Position is post-incremented, so the next call resumes after the returned cell. A run of
        // 101 empty cells ends in -1 with position already moved past them.
        const std::int16_t c = position++;
        if (!song.ScoreGrid.isEmpty(c, LineHao)) {
            return c;
        }
    }
}

std::int16_t track::getTime(const Song& song, std::int16_t col) const {
    return isBeatKind(shuxing) ? getTimePai(song, col) : getTimeYin(song, col);
}

std::int16_t track::getTimePai(const Song& song, std::int16_t col) const {
    return static_cast<std::int16_t>(beatCellTime(song.ScoreGrid.cell(col, LineHao)));
}

std::int16_t track::getTimeYin(const Song& song, std::int16_t col) const {
    const CellGrid& grid = song.ScoreGrid;
    const int line = LineHao;
    return static_cast<std::int16_t>(
        melodyCellTime([&](int c) { return grid.cell(c, line); }, col));
}

std::int16_t track::nextYin(const Song& song, std::int16_t col) const {
    // Starting at col + 1 lets a col of -1 search from column 0, and the c < 0 skip covers more
    // negative starts.
    for (int c = col + 1; c <= kLastColumn; ++c) {
        if (c < 0) {
            continue;
        }
        const std::uint8_t code = cellCode(song.ScoreGrid.note(c, LineHao));
        // Codes 1..8 are the rest and the notes, so dots, dashes, bars and marks are passed over.
        if (code >= 1 && code <= 8) {
            return static_cast<std::int16_t>(c);
        }
    }
    return -1;
}

std::int16_t track::findNextChar(const Song& song, std::int16_t col) const {
    // The walk gives up past EndColumn + 10 and after more than 100 empty columns.
    const int last = std::min(
        {song.SongHeader.EndColumn + kNextCharEndSlack, kLastColumn, col + 1 + kNextCharMaxGap});
    for (int c = std::max(col + 1, 0); c <= last; ++c) {
        if (song.ScoreGrid.note(c, LineHao) != 0) {
            return static_cast<std::int16_t>(c);
        }
    }
    return -1;
}

std::int16_t track::nextChar(const Song& song, std::int16_t col, PlaybackState& playback,
                             UiHost& ui) const {
    const std::int16_t found = findNextChar(song, col);
    // Only a column past the furthest reached so far raises PlayColumn, so a second line reaching
    // the same column posts nothing more.
    if (found > playback.PlayColumn) {
        playback.PlayColumn = found;
        ui.postColumnReached();
    }
    return found;
}

}  // namespace lumora

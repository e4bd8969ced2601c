#include "editing/MeasureLayout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "editing/EditContext.h"
#include "editing/GraceFollow.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/SyllableFollow.h"
#include "model/CellTime.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"
#include "score/MeasureMarks.h"

namespace lumora {

namespace {

// The walk goes one unit at a time, through four beats and the bar after
// them, so that cells of odd lengths (3 and 1 units) keep every line in step.
constexpr int kStepUnits = 1;
constexpr int kStepsPerBeat = 96 / kStepUnits;
constexpr int kLastStep = 4 * kStepsPerBeat;

// One line as the layout reads it: the grid, or the grid with the measure's
// columns replaced by new cells (which may need more columns than there were).
class LineCells {
  public:
    LineCells(const CellGrid& grid, int line, int B, int N, int endColumn,
              std::span<const Cell> replacement, bool replaced)
        : grid_(grid), line_(line), begin_(B), replaced_(replaced), replacement_(replacement) {
        const int oldSpan = N - B + 1;
        span_ = std::max<int>(oldSpan, static_cast<int>(replacement.size()));
        shift_ = replaced ? span_ - oldSpan : 0;
        end_ = std::min(endColumn, kLastColumn + 1) + shift_;
    }

    Cell at(int col) const {
        if (col < 0) {
            return {};
        }
        if (!replaced_ || col < begin_) {
            return grid_.cell(col, line_);
        }
        if (col < begin_ + span_) {
            const auto i = static_cast<std::size_t>(col - begin_);
            return i < replacement_.size() ? replacement_[i] : Cell{};
        }
        const int real = col - shift_;
        return isColumn(real) ? grid_.cell(real, line_) : Cell{};
    }

    // The next non-empty cell from position on. Nothing lies at or after the
    // song's end, so the scan stops there; it has no other limit, so that a
    // long run of columns that other lines fill never holds a line back.
    int next(int& position) const {
        while (position < end_) {
            const int c = position++;
            if (!at(c).empty()) {
                return c;
            }
        }
        return -1;
    }

  private:
    const CellGrid& grid_;
    int line_;
    int begin_;
    bool replaced_;
    std::span<const Cell> replacement_;
    int span_ = 0;
    int shift_ = 0;
    int end_ = 0;
};

struct LineWalk {
    int scan = 0;
    int elapsed = 0;  // units the line's cells have taken so far
    int timeLeft = 0;
    std::optional<Cell> pending;
    int nextOffset = 0;
};

using LayoutColumn = std::array<Cell, kLines>;

class Layout {
  public:
    Cell& at(int offset, int line) {
        if (offset >= static_cast<int>(columns_.size())) {
            columns_.resize(static_cast<std::size_t>(offset) + 16);
        }
        return columns_[static_cast<std::size_t>(offset)][static_cast<std::size_t>(line)];
    }
    Cell cell(int offset, int line) const {
        return offset < size()
                   ? columns_[static_cast<std::size_t>(offset)][static_cast<std::size_t>(line)]
                   : Cell{};
    }
    int size() const { return static_cast<int>(columns_.size()); }

  private:
    std::vector<LayoutColumn> columns_;
};

struct LayoutPlan {
    Layout layout;
    int closingOffset = -1;  // Z: offset of line 0's closing bar
    std::array<int, kLines> scanEnd{};
};

LayoutPlan planLayout(const Song& song, int B, int N, int replacedLine,
                      std::span<const Cell> replacement) {
    std::vector<LineCells> lines;
    std::array<bool, kLines> beatRule{};
    lines.reserve(kLines);
    for (int l = 0; l < kLines; ++l) {
        lines.emplace_back(song.ScoreGrid, l, B, N, song.SongHeader.EndColumn, replacement,
                           l == replacedLine);
        beatRule[static_cast<std::size_t>(l)] =
            isBeatKind(song.Tracks[static_cast<std::size_t>(l)].shuxing);
    }
    // In a measure shorter than the time signature's (a pickup) the chord and
    // drum lines' last beat lasts only as long as the measure has left.
    const MeasureMarks closing = readMeasureMarks(song.ScoreGrid, N + 1);
    const int shortLength = closing.length;
    std::array<LineWalk, kLines> walks;
    for (LineWalk& w : walks) {
        w.scan = B;
    }

    LayoutPlan plan;
    Layout& layout = plan.layout;
    int c = 0;
    for (int s = 0; s <= kLastStep; ++s) {
        int d = c;
        if (s % kStepsPerBeat == 0) {
            d = c + 1;
            for (int l = 0; l < kLines; ++l) {
                LineWalk& w = walks[static_cast<std::size_t>(l)];
                layout.at(w.nextOffset, l) = Cell{};
                w.nextOffset = d;
            }
        }
        bool started = false;
        for (int l = 0; l < kLines; ++l) {
            LineWalk& w = walks[static_cast<std::size_t>(l)];
            if (w.timeLeft > 0) {
                w.timeLeft -= kStepUnits;
                continue;
            }
            const LineCells& cells = lines[static_cast<std::size_t>(l)];
            for (int col = cells.next(w.scan); col >= 0; col = cells.next(w.scan)) {
                const bool beats = beatRule[static_cast<std::size_t>(l)];
                int time = cellTime(
                    beats, [&](int k) { return cells.at(k); }, col);
                if (beats && time != 0 && shortLength > 0) {
                    time = std::clamp(shortLength - w.elapsed, 1, time);
                }
                if (time != 0) {
                    w.elapsed += time;
                    w.pending = cells.at(col);
                    w.timeLeft = time - kStepUnits;
                    started = true;
                    break;
                }
                layout.at(w.nextOffset, l) = cells.at(col);
                ++w.nextOffset;
                d = std::max(d, w.nextOffset);
            }
        }
        c = d + (started ? 1 : 0);
        for (int l = 0; l < kLines; ++l) {
            LineWalk& w = walks[static_cast<std::size_t>(l)];
            layout.at(d, l) = w.pending.value_or(Cell{});
            w.pending.reset();
            w.nextOffset = c;
        }
    }

    for (int z = 2; z < layout.size(); ++z) {
        if (layout.cell(z, 0).note == kCodeBar) {
            plan.closingOffset = z;
            break;
        }
    }
    for (int l = 0; l < kLines; ++l) {
        plan.scanEnd[static_cast<std::size_t>(l)] = walks[static_cast<std::size_t>(l)].scan;
    }
    return plan;
}

// Keeps every lyric under its column: characters are counted from 1 and
// character k + 1 belongs to column k. Short strings behave as if padded with nothing.
void adjustLyrics(std::u32string& geci, int B, int N, int W, int D) {
    const auto length = static_cast<int>(geci.size());
    if (D > 0) {
        const auto at = static_cast<std::size_t>(std::min(N + 1, length));
        geci.insert(at, FullWidthSpaces(D));
    } else if (D < 0) {
        const int first = std::min(B + W, length);  // 0-based index of character B + W + 1
        const int last = std::min(N + 1, length);   // one past character N + 1
        if (last > first) {
            geci.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
        }
    }
}

LayoutResult commitLayout(EditContext& ctx, const LayoutPlan& plan, int B, int N) {
    Song& song = ctx.song;
    if (plan.closingOffset < 0) {
        return LayoutResult::Unclosed;
    }
    const int Z = plan.closingOffset;
    const int W = Z - 1;
    const int D = W - (N - B + 1);
    const int oldEnd = song.SongHeader.EndColumn;
    const int newEnd = oldEnd + D;
    if (newEnd > kLastColumn || B + Z - 1 > kLastColumn) {
        ctx.ui.showMessage(kSongTooLongMessage, kEditorTitle);
        return LayoutResult::TooLong;
    }

    CellGrid& grid = song.ScoreGrid;
    const MeasureWords words = MeasureWords::lift(song, B, N);
    const MeasureGraces graces = MeasureGraces::lift(song, B, N);
    // The closing bar and everything after it move by the change of width.
    const int tail = std::max(0, oldEnd - (N + 1));
    grid.moveColumns(N + 1, N + 1 + D, tail);
    if (D < 0) {
        grid.clearColumns(newEnd, -D);
    }
    for (int offset = 1; offset <= Z; ++offset) {
        for (int l = 0; l < kLines; ++l) {
            grid.setCell(B + offset - 1, l, plan.layout.cell(offset, l));
        }
    }

    song.SongHeader.EndColumn = static_cast<std::int16_t>(newEnd);
    ctx.ui.setScrollMax(song.SongHeader.EndColumn);
    for (int l = 0; l < kLines; ++l) {
        const auto i = static_cast<std::size_t>(l);
        adjustLyrics(song.Tracks[i].geci, B, N, W, D);
        song.ScanColumn[i] = static_cast<std::int16_t>(std::min(plan.scanEnd[i], kLastColumn));
        ctx.playback.TrackPlayState[i] = -1;
    }
    moveSyllables(song.Extras, N + 1, D);
    words.putBack(song, B, B + W - 1);
    moveGraces(song.Extras, N + 1, D);
    graces.putBack(song, B, B + W - 1);
    return LayoutResult::Done;
}

}  // namespace

std::u32string FullWidthSpaces(int n) {
    return n > 0 ? std::u32string(static_cast<std::size_t>(n), U'\u3000') : std::u32string();
}

bool RelayoutMeasure(EditContext& ctx, std::int16_t B, std::int16_t N) {
    if (!isColumn(B) || !isColumn(N) || N < B) {
        return false;
    }
    const LayoutPlan plan = planLayout(ctx.song, B, N, -1, {});
    return commitLayout(ctx, plan, B, N) == LayoutResult::Done;
}

LayoutResult relayoutMeasureWith(EditContext& ctx, std::int16_t B, std::int16_t N, int line,
                                 std::span<const Cell> cells) {
    if (!isColumn(B) || !isColumn(N) || N < B || !isLine(line)) {
        return LayoutResult::Unclosed;
    }
    const LayoutPlan plan = planLayout(ctx.song, B, N, line, cells);
    return commitLayout(ctx, plan, B, N);
}

}  // namespace lumora

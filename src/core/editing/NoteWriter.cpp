#include "editing/NoteWriter.h"

#include <array>
#include <optional>
#include <utility>
#include <variant>

#include "editing/EditContext.h"
#include "editing/GraceFollow.h"
#include "editing/MeasureLayout.h"
#include "model/CellTime.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "score/NoteMarks.h"

namespace lumora {

namespace {

constexpr std::array<int, 8> kCodeUnits = {96, 48, 24, 12, 6, 3, 2, 1};
constexpr int kMaxTripletColumns = 101;

bool isNoteOrRest(std::uint8_t code) {
    return code >= 1 && code <= 8;
}

bool isZeroTimeMark(std::uint8_t code) {
    return code == kCodeSharp || code == kCodeFlat || code == kCodeNatural ||
           (code >= kCodeInstrumentMark && code <= kCodeOctaveMark);
}

// What every write does first: nothing goes onto a bar line, and a write past
// the end adds one measure and goes into its first column.
bool openWrite(EditContext& ctx, int line, std::int16_t& col, bool& extended) {
    Song& song = ctx.song;
    if (isColumn(col) && cellCode(song.ScoreGrid.note(col, line)) == kCodeBar) {
        ctx.ui.showMessage(kOnBarLineMessage, kEditorTitle);
        return false;
    }
    if (col >= song.SongHeader.EndColumn) {
        const std::int16_t oldEnd = song.SongHeader.EndColumn;
        if (!extendScore(ctx)) {
            return false;
        }
        extended = true;
        col = oldEnd;
    }
    return true;
}

struct TripletInTheWay {
    std::int16_t column;
};

// What a write makes of one line's measure (steps that cover, fold and split
// cells), or the column of a triplet group that has to be dissolved first.
class MeasureRewrite {
  public:
    MeasureRewrite(const Song& song, const track& line, int B, int N)
        : song_(song), line_(line), B_(B), N_(N) {
        const auto count = static_cast<std::size_t>(N - B + 1);
        cells_.reserve(count);
        times_.reserve(count);
        for (int col = B; col <= N; ++col) {
            cells_.push_back(song.ScoreGrid.cell(col, line.LineHao));
            times_.push_back(line.getTime(song, static_cast<std::int16_t>(col)));
        }
    }

    // Inserts `count` copies of `written` at column P, taking `units` of time
    // from the cells from P on.
    std::variant<std::vector<Cell>, TripletInTheWay> apply(int P, int units, Cell written,
                                                           int count) {
        const int F = P - B_;
        if (units > 0) {
            if (auto blocked = cover(F, units)) {
                return *blocked;
            }
        }
        std::vector<Cell> entries(cells_.begin(), cells_.begin() + F);
        for (int i = 0; i < count; ++i) {
            entries.push_back(written);
        }
        for (int j = F; j <= last(); ++j) {
            appendEntries(entries, j);
        }
        std::erase_if(entries, [](const Cell& c) { return c.note == 0; });
        // An accidental or mark whose notes were all covered would stand before
        // the closing bar, where it means nothing and breaks the bar's alignment.
        while (!entries.empty() && isZeroTimeMark(cellCode(entries.back().note))) {
            entries.pop_back();
        }
        return entries;
    }

    // The marks of the note at column P, taken off it: a note written over
    // another one changes its pitch and keeps its marks.
    std::array<std::uint8_t, kMarkPlanes> takeMarks(int P) {
        Cell& c = cell(P - B_);
        if (!carriesNoteMarks(c.note)) {
            return {};
        }
        return std::exchange(c.marks, {});
    }

  private:
    int last() const { return N_ - B_; }
    Cell& cell(int k) { return cells_[static_cast<std::size_t>(k)]; }
    int& time(int k) { return times_[static_cast<std::size_t>(k)]; }

    std::optional<TripletInTheWay> cover(int F, int units) {
        int k = F;
        Cell remembered;
        while (units > 0 && k <= last()) {
            const int col = B_ + k;
            if ((song_.ScoreGrid.note(col, line_.LineHao) & kFlagTriplet) != 0) {
                return TripletInTheWay{static_cast<std::int16_t>(col)};
            }
            Cell& c = cell(k);
            const std::uint8_t code = cellCode(c.note);
            if (code == kCodeDot || code == kCodeDash) {
                c.note = kCodeRest;
            }
            const int t = time(k);
            if (t != 0 && units >= t) {
                c = Cell{};
            }
            remembered = c;
            units -= t;
            ++k;
        }
        const int G = k - 1;
        time(G) = -units;
        // Dots after the last covered cell lengthen what is left of it.
        for (int j = k; j <= last() && !isNoteOrRest(cellCode(cell(j).note)); ++j) {
            if (cell(j).note == kCodeDot) {
                time(G) += time(j);
                time(j) = 0;
                cell(j) = Cell{};
            }
        }
        if (time(G) != 0) {
            // A cell covered exactly keeps the time of its folded dots as a rest.
            cell(G) = remembered.empty() ? Cell{kCodeRest, 0} : remembered;
        }
        return std::nullopt;
    }

    void appendEntries(std::vector<Cell>& entries, int j) {
        const Cell c = cell(j);
        const int t = time(j);
        // Triplet cells are split by their plain value; they keep their flag.
        const int units = (c.note & kFlagTriplet) != 0 ? t * 3 / 2 : t;
        if (c.note == kCodeDot || (units == 0 && c.note != 0)) {
            entries.push_back(c);
            return;
        }
        // A note's marks stay on the first of its pieces.
        bool first = true;
        for (std::uint8_t code : splitIntoTimeCodes(units)) {
            Cell piece{c.note, static_cast<std::uint8_t>((c.attr & 0xF0) | code)};
            if (first) {
                piece.marks = c.marks;
                first = false;
            }
            entries.push_back(piece);
        }
    }

    const Song& song_;
    const track& line_;
    int B_;
    int N_;
    std::vector<Cell> cells_;
    std::vector<int> times_;
};

int timeOfWrittenCell(const Song& song, const track& line, int col, Cell written) {
    const CellGrid& grid = song.ScoreGrid;
    const int l = line.LineHao;
    return cellTime(
        isBeatKind(line.shuxing), [&](int c) { return c == col ? written : grid.cell(c, l); }, col);
}

int timeFrom(const Song& song, const track& line, int from, int to) {
    int sum = 0;
    for (int col = from; col <= to; ++col) {
        sum += line.getTime(song, static_cast<std::int16_t>(col));
    }
    return sum;
}

}  // namespace

// One write as it goes: what a refusal must put back (the cells of the
// measure whose triplet group the write dissolved first) and what the screen
// must learn at the end (a measure added on the way stays added).
class WriteAttempt {
  public:
    WriteAttempt(EditContext& ctx, int line, bool extended)
        : ctx_(ctx), line_(line), extended_(extended) {}

    void keepMeasureOf(const track& t, int col) {
        if (!kept_.empty()) {
            return;
        }
        begin_ = t.getXiaoJieBegin(ctx_.song, static_cast<std::int16_t>(col));
        const int end = t.getXiaoJieEnd(ctx_.song, static_cast<std::int16_t>(col));
        for (int c = begin_; begin_ >= 0 && c <= end; ++c) {
            kept_.push_back(ctx_.song.ScoreGrid.cell(c, line_));
        }
    }

    // The bounds of the measure a write goes into; refuses a column at or
    // before the song's opening bar, or one in no measure.
    bool findMeasure(const track& t, std::int16_t col, std::int16_t& B, std::int16_t& N) {
        if (col > 0) {
            B = t.getXiaoJieBegin(ctx_.song, col);
            N = t.getXiaoJieEnd(ctx_.song, col);
            if (B >= 0 && N >= B) {
                return true;
            }
        }
        refuse(kBadPositionMessage);
        return false;
    }

    void refuse(const char* message) {
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            ctx_.song.ScoreGrid.setCell(begin_ + static_cast<int>(i), line_, kept_[i]);
        }
        if (message != nullptr) {
            ctx_.ui.showMessage(message, kEditorTitle);
        }
        if (extended_) {
            ctx_.ui.setScrollMax(ctx_.song.SongHeader.EndColumn);
            ctx_.ui.redraw();
        }
    }

    void finish(LayoutResult result) {
        switch (result) {
            case LayoutResult::Done:
                ctx_.ui.redraw();
                break;
            case LayoutResult::TooLong:
                refuse(nullptr);  // the layout has said why
                break;
            case LayoutResult::Unclosed:
                refuse(kBadPositionMessage);
                break;
        }
    }

  private:
    EditContext& ctx_;
    int line_;
    bool extended_;
    int begin_ = -1;
    std::vector<Cell> kept_;
};

bool extendScore(EditContext& ctx) {
    SongHeaderRecord& header = ctx.song.SongHeader;
    const int width = measureTemplateWidth(header.TimeSignature);
    if (width == 0) {
        return false;
    }
    if (header.EndColumn + width > kLastColumn) {
        ctx.ui.showMessage(kSongTooLongMessage, kEditorTitle);
        return false;
    }
    for (track& t : ctx.song.Tracks) {
        t.AddXiaoJie(ctx);
    }
    header.EndColumn = static_cast<std::int16_t>(header.EndColumn + width);
    return true;
}

int measureTemplateWidth(std::int16_t timeSignature) {
    const int beats = measureUnits(timeSignature) / 96;
    return beats == 0 ? 0 : 2 * beats + 1;
}

std::vector<std::uint8_t> splitIntoTimeCodes(int units) {
    std::vector<std::uint8_t> codes;
    for (std::size_t code = 0; code < kCodeUnits.size() && units > 0; ++code) {
        while (units >= kCodeUnits[code]) {
            codes.push_back(static_cast<std::uint8_t>(code));
            units -= kCodeUnits[code];
        }
    }
    return codes;
}

void track::AddXiaoJie(EditContext& ctx) {
    Song& song = ctx.song;
    const int E = song.SongHeader.EndColumn;
    const int width = measureTemplateWidth(song.SongHeader.TimeSignature);
    if (width == 0 || E + width > kLastColumn + 1) {
        return;
    }
    for (int col = E; col < E + width - 1; col += 2) {
        song.ScoreGrid.note(col, LineHao) = kCodeRest;
    }
    song.ScoreGrid.note(E + width - 1, LineHao) = kCodeBar;
    if (shuxing == kKindLyrics) {
        geci += FullWidthSpaces(width);
    }
}

void track::writeYin(EditContext& ctx, std::int16_t col, std::uint8_t Myin, std::uint8_t Mtime) {
    writeCharacter(ctx, col, Myin, Mtime, false);
}

void track::write3LianYin(EditContext& ctx, std::int16_t col, std::uint8_t Myin,
                          std::uint8_t Mtime) {
    writeTripletGroup(ctx, col, Myin, Mtime, false);
}

void track::writeCharacter(EditContext& ctx, std::int16_t col, std::uint8_t Myin,
                           std::uint8_t Mtime, bool extended) {
    Song& song = ctx.song;
    const CellGrid& grid = song.ScoreGrid;
    if (!openWrite(ctx, LineHao, col, extended)) {
        return;
    }
    if ((Myin & kFlagTriplet) != 0) {
        writeTripletGroup(ctx, col, Myin, Mtime, extended);
        return;
    }
    WriteAttempt attempt(ctx, LineHao, extended);

    const std::uint8_t code = cellCode(Myin);
    if (isZeroTimeMark(code)) {
        const std::int16_t next = findNextChar(song, static_cast<std::int16_t>(col - 1));
        if (next >= 0 && grid.note(next, LineHao) == kCodeBar) {
            attempt.refuse(kBeforeBarLineMessage);
            return;
        }
    }
    if (isNoteOrRest(code) || code == kCodeDot || code == kCodeDash) {
        attempt.keepMeasureOf(*this, col);
        break3LianYin(ctx, col);
    }
    std::int16_t B = 0;
    std::int16_t N = 0;
    if (!attempt.findMeasure(*this, col, B, N)) {
        return;
    }

    // The character takes its time from the cells after it; when the rest of
    // the measure is too short it moves left until it fits.
    const Cell written{Myin, Mtime};
    int P = col;
    int T = 0;
    for (;;) {
        T = timeOfWrittenCell(song, *this, P, written);
        // A dot lengthens a note of its own measure, never the last one of the measure before.
        const bool dotStartsMeasure = code == kCodeDot && timeFrom(song, *this, B, P - 1) == 0;
        if (code == kCodeDot && (T % 3 != 0 || T < 12 || dotStartsMeasure)) {
            attempt.refuse(kBadDotMessage);
            return;
        }
        if (timeFrom(song, *this, P, N) >= T) {
            break;
        }
        if (--P <= B) {
            attempt.refuse(kBadPositionMessage);
            return;
        }
    }

    MeasureRewrite rewrite(song, *this, B, N);
    Cell marked = written;
    if (carriesNoteMarks(Myin)) {
        marked.marks = rewrite.takeMarks(P);
    }
    auto result = rewrite.apply(P, T, marked, 1);
    if (const auto* blocked = std::get_if<TripletInTheWay>(&result)) {
        if (dissolveAndRetry(ctx, attempt, blocked->column)) {
            writeCharacter(ctx, col, Myin, Mtime, extended);
        }
        return;
    }
    attempt.finish(relayoutMeasureWith(ctx, B, N, LineHao, std::get<std::vector<Cell>>(result)));
}

void track::writeTripletGroup(EditContext& ctx, std::int16_t col, std::uint8_t Myin,
                              std::uint8_t Mtime, bool extended) {
    Song& song = ctx.song;
    CellGrid& grid = song.ScoreGrid;
    if (!openWrite(ctx, LineHao, col, extended)) {
        return;
    }
    WriteAttempt attempt(ctx, LineHao, extended);
    // Another note of the same value on a group's note just changes that note.
    if (isColumn(col) && (grid.note(col, LineHao) & kFlagTriplet) != 0 &&
        (grid.attr(col, LineHao) & 0x0F) == (Mtime & 0x0F)) {
        Cell changed{Myin, Mtime};
        if (carriesNoteMarks(Myin) && carriesNoteMarks(grid.note(col, LineHao))) {
            changed.marks = grid.cell(col, LineHao).marks;
        } else {
            eraseGraces(song, LineHao, col, col);
        }
        grid.setCell(col, LineHao, changed);
        attempt.finish(LayoutResult::Done);
        return;
    }
    attempt.keepMeasureOf(*this, col);
    break3LianYin(ctx, col);
    std::int16_t B = 0;
    std::int16_t N = 0;
    if (!attempt.findMeasure(*this, col, B, N)) {
        return;
    }
    // Three notes of two thirds of the nominal value each.
    const int D = 3 * tripletTime(halvedTime(96, Mtime & 0x0F));
    if (timeFrom(song, *this, col, N) < D) {
        attempt.refuse(kTripletTooLongMessage);
        return;
    }

    MeasureRewrite rewrite(song, *this, B, N);
    auto result = rewrite.apply(col, D, Cell{Myin, Mtime}, 3);
    if (const auto* blocked = std::get_if<TripletInTheWay>(&result)) {
        if (dissolveAndRetry(ctx, attempt, blocked->column)) {
            writeCharacter(ctx, col, Myin, Mtime, extended);
        }
        return;
    }
    attempt.finish(relayoutMeasureWith(ctx, B, N, LineHao, std::get<std::vector<Cell>>(result)));
}

bool track::dissolveAndRetry(EditContext& ctx, WriteAttempt& attempt, std::int16_t col) {
    break3LianYin(ctx, col);
    // A triplet cell outside any whole group (only a damaged song holds one)
    // cannot be dissolved; writing on stops there instead of trying forever.
    if ((ctx.song.ScoreGrid.note(col, LineHao) & kFlagTriplet) != 0) {
        attempt.refuse(kBadPositionMessage);
        return false;
    }
    return true;
}

void track::break3LianYin(EditContext& ctx, std::int16_t col) {
    Song& song = ctx.song;
    CellGrid& grid = song.ScoreGrid;
    const std::int16_t B = getXiaoJieBegin(song, col);
    const std::int16_t N = getXiaoJieEnd(song, col);
    if (B < 0 || N < B) {
        return;
    }
    std::vector<int> columns;
    for (int c = B; c <= N && static_cast<int>(columns.size()) < kMaxTripletColumns; ++c) {
        if ((grid.note(c, LineHao) & kFlagTriplet) != 0) {
            columns.push_back(c);
        }
    }
    for (std::size_t i = 0; i + 2 < columns.size(); i += 3) {
        const int first = columns[i];
        const int second = columns[i + 1];
        const int third = columns[i + 2];
        if (col < first || col > third) {
            continue;
        }
        const int total = timeFrom(song, *this, first, third);
        std::array<Cell, 2> rests = {
            Cell{kCodeRest, static_cast<std::uint8_t>(grid.attr(second, LineHao) & 0x0F)},
            Cell{kCodeRest, static_cast<std::uint8_t>(grid.attr(third, LineHao) & 0x0F)}};
        if (total != halvedTime(96, rests[0].attr) + halvedTime(96, rests[1].attr)) {
            // The shortest values do not halve evenly; keep the group's time all the same.
            const std::vector<std::uint8_t> codes = splitIntoTimeCodes(total);
            rests = {};
            for (std::size_t k = 0; k < codes.size() && k < rests.size(); ++k) {
                rests[k] = Cell{kCodeRest, codes[k]};
            }
        }
        grid.setCell(first, LineHao, Cell{});
        grid.setCell(second, LineHao, rests[0]);
        grid.setCell(third, LineHao, rests[1]);
        eraseGraces(song, LineHao, first, third);
        return;
    }
}

}  // namespace lumora

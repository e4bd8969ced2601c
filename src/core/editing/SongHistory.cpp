#include "editing/SongHistory.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "model/Song.h"

namespace lumora {

namespace {

constexpr std::size_t kPlaneBytes = static_cast<std::size_t>(kColumns) * kLines;
// What the allocator adds to every block it hands out, roughly.
constexpr std::size_t kBlockOverhead = 16;
constexpr std::array<std::size_t, 2> kCompareChunks = {4096, 64};
constexpr std::array<std::uint8_t, 4096> kZeros{};

// CellGrid keeps all its bytes in one array, in the order it documents,
// beginning with cell (0, 0, 0). Only that address is taken; nothing is
// written through the cast.
const std::uint8_t* gridBytes(const CellGrid& grid) {
    return &const_cast<CellGrid&>(grid).at(0, 0, 0);
}
std::uint8_t* gridBytes(CellGrid& grid) {
    return &grid.at(0, 0, 0);
}

// Elements a and b share from the front, compared a block at a time first.
template <typename T>
std::size_t commonPrefix(const T* a, const T* b, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t chunk : kCompareChunks) {
        while (n - i >= chunk && std::memcmp(a + i, b + i, chunk * sizeof(T)) == 0) {
            i += chunk;
        }
    }
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// Elements the first n of a and b share from the back.
template <typename T>
std::size_t commonSuffix(const T* a, const T* b, std::size_t n) {
    std::size_t k = 0;
    for (std::size_t chunk : kCompareChunks) {
        while (n - k >= chunk &&
               std::memcmp(a + n - k - chunk, b + n - k - chunk, chunk * sizeof(T)) == 0) {
            k += chunk;
        }
    }
    while (k < n && a[n - 1 - k] == b[n - 1 - k]) {
        ++k;
    }
    return k;
}

// Index one past the last non-zero byte, 0 when all are zero.
std::size_t usedLength(const std::uint8_t* bytes, std::size_t n) {
    while (n >= kZeros.size() &&
           std::memcmp(bytes + n - kZeros.size(), kZeros.data(), kZeros.size()) == 0) {
        n -= kZeros.size();
    }
    while (n > 0 && bytes[n - 1] == 0) {
        --n;
    }
    return n;
}

void putCount(std::vector<std::uint8_t>& out, std::size_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

std::size_t takeCount(const std::uint8_t*& in) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t b = *in++;
        value |= static_cast<std::size_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            return value;
        }
    }
}

template <typename T>
std::size_t vectorHeap(const std::vector<T>& v) {
    return v.capacity() == 0 ? 0 : v.capacity() * sizeof(T) + kBlockOverhead;
}

template <typename C>
std::size_t stringHeap(const std::basic_string<C>& s) {
    // Short texts live inside the string object itself.
    return s.capacity() <= std::basic_string<C>().capacity()
               ? 0
               : (s.capacity() + 1) * sizeof(C) + kBlockOverhead;
}

std::size_t headerHeap(const SongHeaderRecord& h) {
    return stringHeap(h.Title) + stringHeap(h.Comment);
}

std::size_t extrasHeap(const SongExtras& e) {
    std::size_t bytes = stringHeap(e.names.title) + stringHeap(e.info.subtitle) +
                        stringHeap(e.info.words) + stringHeap(e.info.music) +
                        stringHeap(e.info.arranger);
    for (const std::string& name : e.names.lines) {
        bytes += stringHeap(name);
    }
    // A map node holds its key, the syllable and the tree's links.
    for (const LineSyllables& line : e.syllables) {
        for (const auto& [col, syllable] : line) {
            bytes += sizeof(col) + sizeof(syllable) + 4 * sizeof(void*) + kBlockOverhead +
                     stringHeap(syllable.text);
        }
    }
    for (const LineGraces& line : e.graces) {
        for (const auto& [col, graces] : line) {
            bytes += sizeof(col) + sizeof(graces) + 4 * sizeof(void*) + kBlockOverhead +
                     graces.notes.capacity() * sizeof(GraceNote) + kBlockOverhead;
        }
    }
    return bytes;
}

}  // namespace

// How a sequence (a plane of the grid, a line's lyrics) went from `before` to
// `after`: a common front, a middle that changed and a tail that only moved by
// `shift` places, as a note write moves the rest of the score and of every
// lyrics string. The middles are kept as the XOR of their common length,
// which turns either side into the other, plus what the longer one has
// beyond; sparse changes (a chord on every measure) thus cost little.
template <typename T>
struct SongHistory::Splice {
    std::size_t prefix = 0;
    std::ptrdiff_t shift = 0;   // index in after less index in before, for the tail
    std::size_t tailBegin = 0;  // the tail's place in after
    std::size_t tailEnd = 0;
    std::size_t beforeSize = 0;
    std::size_t afterSize = 0;
    std::vector<std::uint8_t> runs;  // counts in pairs: equal elements, then changed ones
    std::vector<T> flips;            // before ^ after of the changed elements
    std::vector<T> rest;             // the longer middle past the shorter one
    std::vector<T> beforeEnd;        // before from the tail's end on, pushed out by the move
    std::vector<T> afterEnd;         // after from the tail's end on, pulled in by the move

    std::size_t beforeMiddle() const {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(tailBegin) - shift) - prefix;
    }
    std::size_t afterMiddle() const { return tailBegin - prefix; }

    // Nothing when the two are equal. A tail that does not move is always
    // tried; `shifts` are further moves worth trying; the longest tail wins.
    static std::optional<Splice> make(std::span<const T> before, std::span<const T> after,
                                      std::span<const std::ptrdiff_t> shifts) {
        const auto nb = static_cast<std::ptrdiff_t>(before.size());
        const auto na = static_cast<std::ptrdiff_t>(after.size());
        const auto p = static_cast<std::ptrdiff_t>(
            commonPrefix(before.data(), after.data(), static_cast<std::size_t>(std::min(nb, na))));
        if (nb == na && p == nb) {
            return std::nullopt;
        }
        Splice s;
        s.prefix = static_cast<std::size_t>(p);
        s.beforeSize = before.size();
        s.afterSize = after.size();
        std::ptrdiff_t bestTail = -1;
        auto tryShift = [&](std::ptrdiff_t shift) {
            // The tail may overlap the front on neither side.
            const std::ptrdiff_t low = p + std::max<std::ptrdiff_t>(0, shift);
            const std::ptrdiff_t end = std::min(na, nb + shift);
            if (end < low) {
                return;
            }
            const auto tail = static_cast<std::ptrdiff_t>(
                commonSuffix(before.data() + (low - shift), after.data() + low,
                             static_cast<std::size_t>(end - low)));
            if (tail > bestTail) {
                bestTail = tail;
                s.shift = shift;
                s.tailBegin = static_cast<std::size_t>(end - tail);
                s.tailEnd = static_cast<std::size_t>(end);
            }
        };
        tryShift(0);
        for (std::ptrdiff_t shift : shifts) {
            if (shift != 0) {
                tryShift(shift);
            }
        }

        const T* mb = before.data() + p;
        const T* ma = after.data() + p;
        const std::size_t lb = s.beforeMiddle();
        const std::size_t la = s.afterMiddle();
        s.encodeFlips(mb, ma, std::min(lb, la));
        if (la > lb) {
            s.rest.assign(ma + lb, ma + la);
        } else {
            s.rest.assign(mb + la, mb + lb);
        }
        const auto beforeTailEnd =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.tailEnd) - s.shift);
        s.beforeEnd.assign(before.begin() + static_cast<std::ptrdiff_t>(beforeTailEnd),
                           before.end());
        s.afterEnd.assign(after.begin() + static_cast<std::ptrdiff_t>(s.tailEnd), after.end());
        s.runs.shrink_to_fit();
        s.flips.shrink_to_fit();
        return s;
    }

    // Turns one side, held at data, into the other (after when forward).
    // data has room for the larger of the two sizes.
    void apply(T* data, bool forward) const {
        const std::ptrdiff_t move = forward ? shift : -shift;
        const std::size_t fromMiddle = forward ? beforeMiddle() : afterMiddle();
        const std::size_t toMiddle = forward ? afterMiddle() : beforeMiddle();
        const std::size_t toTailBegin =
            forward ? tailBegin
                    : static_cast<std::size_t>(static_cast<std::ptrdiff_t>(tailBegin) - shift);
        const std::size_t tailLength = tailEnd - tailBegin;
        const std::vector<T>& toEnd = forward ? afterEnd : beforeEnd;

        // Order matters: the XOR reads the old middle before the tail moves
        // over it, and the longer middle's rest is written after the move.
        T* middle = data + prefix;
        const std::uint8_t* in = runs.data();
        const std::uint8_t* const runsEnd = in + runs.size();
        const T* flip = flips.data();
        while (in != runsEnd) {
            middle += takeCount(in);
            for (std::size_t n = takeCount(in); n > 0; --n) {
                *middle = static_cast<T>(*middle ^ *flip++);
                ++middle;
            }
        }
        std::memmove(data + toTailBegin, data + static_cast<std::ptrdiff_t>(toTailBegin) - move,
                     tailLength * sizeof(T));
        if (toMiddle > fromMiddle) {
            std::copy(rest.begin(), rest.end(), data + prefix + fromMiddle);
        }
        std::copy(toEnd.begin(), toEnd.end(), data + toTailBegin + tailLength);
    }

    // The same on a string, which changes its length.
    void apply(std::basic_string<T>& text, bool forward) const {
        text.resize(std::max(beforeSize, afterSize));
        apply(text.data(), forward);
        text.resize(forward ? afterSize : beforeSize);
    }

    std::size_t heapBytes() const {
        return vectorHeap(runs) + vectorHeap(flips) + vectorHeap(rest) + vectorHeap(beforeEnd) +
               vectorHeap(afterEnd);
    }

  private:
    void encodeFlips(const T* before, const T* after, std::size_t n) {
        // A gap this short costs less inside a run than as a run of its own.
        constexpr std::size_t kMergeGap = 2 / sizeof(T);
        std::size_t done = 0;
        std::size_t k = commonPrefix(before, after, n);
        while (k < n) {
            std::size_t end = k;
            for (;;) {
                while (end < n && before[end] != after[end]) {
                    ++end;
                }
                const std::size_t gap = commonPrefix(before + end, after + end, n - end);
                if (gap > kMergeGap || end + gap == n) {
                    putCount(runs, k - done);
                    putCount(runs, end - k);
                    for (std::size_t i = k; i < end; ++i) {
                        flips.push_back(static_cast<T>(before[i] ^ after[i]));
                    }
                    done = end;
                    k = end + gap;
                    break;
                }
                end += gap;
            }
        }
    }
};

struct SongHistory::Step {
    struct PropsChange {
        int line = 0;
        std::array<LineProps, 2> props;  // before, after
    };
    struct LyricsChange {
        int line = 0;
        Splice<char32_t> splice;
    };

    std::array<std::optional<Splice<std::uint8_t>>, kPlanes> planes;
    std::optional<std::array<SongHeaderRecord, 2>> header;
    std::vector<PropsChange> props;
    std::vector<LyricsChange> lyrics;
    std::optional<std::array<std::string, 2>> title;
    // Rarely set; kept apart so that a step stays small.
    std::unique_ptr<std::array<SongExtras, 2>> extras;
    std::uint64_t beforeState = 0;
    std::uint64_t afterState = 0;
    std::size_t heapBytes = 0;

    std::size_t countHeap() const {
        std::size_t bytes = vectorHeap(props) + vectorHeap(lyrics);
        for (const auto& plane : planes) {
            bytes += plane ? plane->heapBytes() : 0;
        }
        if (header) {
            bytes += headerHeap((*header)[0]) + headerHeap((*header)[1]);
        }
        for (const PropsChange& c : props) {
            for (const LineProps& p : c.props) {
                bytes += stringHeap(p.shuxing) + stringHeap(p.name);
            }
        }
        for (const LyricsChange& c : lyrics) {
            bytes += c.splice.heapBytes();
        }
        if (title) {
            bytes += stringHeap((*title)[0]) + stringHeap((*title)[1]);
        }
        if (extras) {
            bytes += sizeof(*extras) + kBlockOverhead + extrasHeap((*extras)[0]) +
                     extrasHeap((*extras)[1]);
        }
        return bytes;
    }
};

SongHistory::SongHistory(std::size_t stepLimit, std::size_t byteLimit)
    : stepLimit_(stepLimit), byteLimit_(byteLimit) {}
SongHistory::~SongHistory() = default;
SongHistory::SongHistory(SongHistory&&) noexcept = default;
SongHistory& SongHistory::operator=(SongHistory&&) noexcept = default;

void SongHistory::reset(const Song& song, std::string_view titleText) {
    steps_.clear();
    steps_.shrink_to_fit();
    done_ = 0;
    stepBytes_ = 0;
    copyToShadow(song, titleText);
    state_ = nextState_++;
    savedState_ = state_;
}

bool SongHistory::record(const Song& song, std::string_view titleText) {
    Step step;
    bool changed = false;

    const std::uint8_t* now = gridBytes(song.ScoreGrid);
    const std::uint8_t* kept = gridBytes(grid_);
    const std::ptrdiff_t endMove = song.SongHeader.EndColumn - header_.EndColumn;
    for (int plane = 0; plane < kPlanes; ++plane) {
        const std::span<const std::uint8_t> before(kept + plane * kPlaneBytes, kPlaneBytes);
        const std::span<const std::uint8_t> after(now + plane * kPlaneBytes, kPlaneBytes);
        // The tail usually moves by the change of EndColumn; the end of what
        // the plane holds is a second guess that needs no header.
        const auto usedBefore = static_cast<std::ptrdiff_t>(usedLength(before.data(), kPlaneBytes));
        const auto usedAfter = static_cast<std::ptrdiff_t>(usedLength(after.data(), kPlaneBytes));
        const std::ptrdiff_t contentMove =
            usedBefore == 0 || usedAfter == 0
                ? 0
                : (usedAfter - 1) / kLines - (usedBefore - 1) / kLines;
        const std::array<std::ptrdiff_t, 2> shifts = {
            endMove * kLines, contentMove == endMove ? 0 : contentMove * kLines};
        step.planes[static_cast<std::size_t>(plane)] =
            Splice<std::uint8_t>::make(before, after, shifts);
        changed = changed || step.planes[static_cast<std::size_t>(plane)].has_value();
    }

    if (song.SongHeader != header_) {
        step.header = std::array<SongHeaderRecord, 2>{header_, song.SongHeader};
        changed = true;
    }
    for (int line = 0; line < kLines; ++line) {
        const auto i = static_cast<std::size_t>(line);
        const track& t = song.Tracks[i];
        LineProps current{t.LineHao, t.Volume, t.yueqi_bianhao, t.Chanel, t.shuxing, t.name};
        if (current != props_[i]) {
            step.props.push_back({line, {props_[i], std::move(current)}});
        }
        if (t.geci != lyrics_[i]) {
            const std::array<std::ptrdiff_t, 1> shifts = {
                static_cast<std::ptrdiff_t>(t.geci.size()) -
                static_cast<std::ptrdiff_t>(lyrics_[i].size())};
            step.lyrics.push_back({line, *Splice<char32_t>::make(lyrics_[i], t.geci, shifts)});
        }
    }
    changed = changed || !step.props.empty() || !step.lyrics.empty();
    if (titleText != title_) {
        step.title = std::array<std::string, 2>{title_, std::string(titleText)};
        changed = true;
    }
    if (song.Extras != extras_) {
        step.extras = std::make_unique<std::array<SongExtras, 2>>(
            std::array<SongExtras, 2>{extras_, song.Extras});
        changed = true;
    }
    if (!changed) {
        return false;
    }

    // A new command ends the branch that could have been redone.
    while (steps_.size() > done_) {
        stepBytes_ -= steps_.back().heapBytes;
        steps_.pop_back();
    }
    step.props.shrink_to_fit();
    step.lyrics.shrink_to_fit();
    step.beforeState = state_;
    step.afterState = nextState_++;
    step.heapBytes = step.countHeap();
    applyToShadow(step, true);
    state_ = step.afterState;
    stepBytes_ += step.heapBytes;
    steps_.push_back(std::move(step));
    done_ = steps_.size();

    while (!steps_.empty() && (steps_.size() > stepLimit_ || memoryBytes() > byteLimit_)) {
        dropOldest();
    }
    return true;
}

bool SongHistory::canUndo() const {
    return done_ > 0;
}

bool SongHistory::canRedo() const {
    return done_ < steps_.size();
}

std::size_t SongHistory::undoCount() const {
    return done_;
}

std::size_t SongHistory::redoCount() const {
    return steps_.size() - done_;
}

bool SongHistory::undo(Song& song, std::string& titleText) {
    if (!canUndo()) {
        return false;
    }
    const Step& step = steps_[--done_];
    applyToShadow(step, false);
    state_ = step.beforeState;
    // The whole content, not just the step: whatever the song went through
    // since the last record, it comes back exactly as recorded.
    copyFromShadow(song, titleText);
    return true;
}

bool SongHistory::redo(Song& song, std::string& titleText) {
    if (!canRedo()) {
        return false;
    }
    const Step& step = steps_[done_++];
    applyToShadow(step, true);
    state_ = step.afterState;
    copyFromShadow(song, titleText);
    return true;
}

void SongHistory::markSaved() {
    savedState_ = state_;
}

bool SongHistory::isSaved() const {
    return state_ == savedState_;
}

std::size_t SongHistory::memoryBytes() const {
    return shadowBytes() + vectorHeap(steps_) + stepBytes_;
}

void SongHistory::copyToShadow(const Song& song, std::string_view titleText) {
    grid_ = song.ScoreGrid;
    header_ = song.SongHeader;
    extras_ = song.Extras;
    for (std::size_t i = 0; i < kLines; ++i) {
        const track& t = song.Tracks[i];
        props_[i] = LineProps{t.LineHao, t.Volume, t.yueqi_bianhao, t.Chanel, t.shuxing, t.name};
        lyrics_[i] = t.geci;
    }
    title_ = titleText;
}

void SongHistory::copyFromShadow(Song& song, std::string& titleText) const {
    song.ScoreGrid = grid_;
    song.SongHeader = header_;
    song.Extras = extras_;
    for (std::size_t i = 0; i < kLines; ++i) {
        track& t = song.Tracks[i];
        const LineProps& p = props_[i];
        t.LineHao = p.LineHao;
        t.Volume = p.Volume;
        t.yueqi_bianhao = p.yueqi_bianhao;
        t.Chanel = p.Chanel;
        t.shuxing = p.shuxing;
        t.name = p.name;
        t.geci = lyrics_[i];
    }
    titleText = title_;
}

void SongHistory::applyToShadow(const Step& step, bool forward) {
    const std::size_t side = forward ? 1 : 0;
    std::uint8_t* bytes = gridBytes(grid_);
    for (int plane = 0; plane < kPlanes; ++plane) {
        if (const auto& splice = step.planes[static_cast<std::size_t>(plane)]) {
            splice->apply(bytes + plane * kPlaneBytes, forward);
        }
    }
    if (step.header) {
        header_ = (*step.header)[side];
    }
    for (const Step::PropsChange& c : step.props) {
        props_[static_cast<std::size_t>(c.line)] = c.props[side];
    }
    for (const Step::LyricsChange& c : step.lyrics) {
        c.splice.apply(lyrics_[static_cast<std::size_t>(c.line)], forward);
    }
    if (step.title) {
        title_ = (*step.title)[side];
    }
    if (step.extras) {
        extras_ = (*step.extras)[side];
    }
}

std::size_t SongHistory::shadowBytes() const {
    std::size_t bytes = CellGrid::kByteCount + kBlockOverhead + headerHeap(header_) +
                        stringHeap(title_) + extrasHeap(extras_);
    for (std::size_t i = 0; i < kLines; ++i) {
        bytes +=
            stringHeap(props_[i].shuxing) + stringHeap(props_[i].name) + stringHeap(lyrics_[i]);
    }
    return bytes;
}

void SongHistory::dropOldest() {
    stepBytes_ -= steps_.front().heapBytes;
    steps_.erase(steps_.begin());
    --done_;
}

}  // namespace lumora

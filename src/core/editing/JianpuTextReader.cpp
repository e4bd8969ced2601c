/*
 * Parses typed jianpu into measures of cells with onsets, checking timing as it goes.
 * readJianpuText decodes UTF-8 and hands the code points to a Reader, whose read loop calls step
 * once per character. step dispatches to handlers that append timed cells to the current measure,
 * hold accidentals in pending_ until their note, or close measures at bar lines and when a measure
 * is full. Time is counted in units, 96 to a beat, and measure lengths come from TextPlace. Any
 * fault throws, is caught in read and becomes the reading's error, and no measures are returned
 * with it.
 */
#include "editing/JianpuTextReader.h"

#include <array>
#include <numeric>
#include <optional>

#include "editing/NoteWriter.h"
#include "editing/ToolState.h"
#include "model/CellTime.h"
#include "model/Utf8.h"

namespace lumora {

namespace {

constexpr int kMaxOctaveDots = 3;
constexpr int kMaxUnderlines = 4;
constexpr int kMaxTripletUnderlines = 3;
// Units per beat; beatsText and the fault messages count in these.
constexpr int kBeat = 96;

constexpr char32_t kNatural = U'\u266E';
constexpr char32_t kSharpSign = U'\u266F';
constexpr char32_t kFlatSign = U'\u266D';
constexpr char32_t kFullWidthSpace = U'\u3000';

// Counts 0..10 come from the table, larger ones as digits padded with spaces, so beatsText(1152)
// gives " 12 拍".
std::string countText(int n) {
    static constexpr std::array<const char*, 11> kNames = {"零", "一", "两", "三", "四", "五",
                                                           "六", "七", "八", "九", "十"};
    return n < static_cast<int>(kNames.size()) ? kNames[static_cast<std::size_t>(n)]
                                               : " " + std::to_string(n) + " ";
}

std::string charText(char32_t c) {
    return toUtf8(std::u32string(1, c));
}

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == kFullWidthSpace;
}

// ASCII # and b and their Unicode signs give the same codes; the natural has one form only.
std::optional<std::uint8_t> accidentalCode(char32_t c) {
    switch (c) {
        case U'#':
        case kSharpSign:
            return kCodeSharp;
        case U'b':
        case kFlatSign:
            return kCodeFlat;
        case kNatural:
            return kCodeNatural;
        default:
            return std::nullopt;
    }
}

// A fault of the text; reading stops at the first.
struct Fault {
    std::string message;
};

// read never resets done_, used_ or the other state, so each text needs a new Reader, as
// readJianpuText makes. place_ is a reference, so place must outlive the Reader.
class Reader {
  public:
    explicit Reader(const TextPlace& place) : place_(place) {}

    JianpuTextReading read(std::u32string_view text) {
        JianpuTextReading reading;
        try {
            text_ = text;
            // step advances pos_ itself, by one or more characters.
            for (pos_ = 0; pos_ < text_.size();) {
                step();
            }
            // finish runs only when every character was read without a fault; after a throw done_
            // is never moved, so measures stays empty beside the error.
            finish();
            reading.measures = std::move(done_);
        } catch (const Fault& fault) {
            reading.error = fault.message;
        }
        return reading;
    }

  private:
    // Length of the measure being filled, whose index is the number of measures done.
    int length() const { return place_.length(static_cast<int>(done_.size())); }

    [[noreturn]] void fail(const std::string& what, int back = 0) const {
        // The measure being filled, or the one before with back = 1: firstNumber 5 with two
        // measures done gives 7, or 6.
        const int number = place_.firstNumber + static_cast<int>(done_.size()) - back;
        throw Fault{"第 " + std::to_string(number) + " 小节" + what};
    }

    char32_t peek(std::size_t ahead = 0) const {
        // Past the end it yields U'\0', which matches none of the characters the callers look
        // ahead for.
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : U'\0';
    }

    void step() {
        const char32_t c = peek();
        ++pos_;
        if (isSpace(c)) {
            return;
        }
        // "3[" is checked before the digit branch, so a 3 followed by [ opens a triplet instead of
        // being a note.
        if (c == U'3' && peek() == U'[') {
            ++pos_;
            openTriplet();
        } else if (c >= U'0' && c <= U'7') {
            note(static_cast<int>(c - U'0'));
        } else if (c == U'.') {
            addTimed(Cell{kCodeDot, 0}, ".");
        } else if (c == U'-') {
            addTimed(Cell{kCodeDash, 0}, "-");
        } else if (const auto accidental = accidentalCode(c)) {
            pending_.push_back(Cell{*accidental, 0});
        } else if (c == U'~') {
            tie();
        } else if (c == U']') {
            closeTriplet();
        } else if (c == U'|') {
            bar();
        } else if (c == U'\'' || c == U',' || c == U'_') {
            fail("的“" + charText(c) + "”前面没有音符");
        } else {
            fail("有不认识的字符“" + charText(c) + "”");
        }
    }

    // A digit with its octave dots and underlines, in any order.
    void note(int digit) {
        int up = 0;
        int down = 0;
        int underlines = 0;
        // Marks may come in any order: "5_'" and "5'_" both give up 1 and one underline.
        for (char32_t c = peek(); c == U'\'' || c == U',' || c == U'_'; c = peek()) {
            (c == U'\'' ? up : c == U',' ? down : underlines) += 1;
            ++pos_;
        }
        // The full-measure check runs before the note's own checks, so a fault in a note that
        // opens a new measure carries the new measure's number.
        startTimed(false);
        if (up > 0 && down > 0) {
            fail("的音符不能同时有高音点和低音点");
        }
        if (digit == 0 && up + down > 0) {
            fail("的休止符不能有高音点或低音点");
        }
        if (up > kMaxOctaveDots || down > kMaxOctaveDots) {
            fail("的音符最多有三个高音点或低音点");
        }
        if (underlines > kMaxUnderlines) {
            fail("的音符最多有四条减时线");
        }
        // Note codes follow the rest code in digit order, so digit 0 gives kCodeRest itself.
        auto noteByte = static_cast<std::uint8_t>(kCodeRest + digit);
        if (inTriplet_) {
            noteByte |= kFlagTriplet;
        }
        // The octave goes in as a signed count, positive for dots above and negative for dots
        // below.
        addTimed(Cell{noteByte, composeAttribute(underlines, up > 0 ? up : -down)},
                 charText(static_cast<char32_t>(U'0' + digit)));
    }

    // A timed character that finds its measure full starts the next one; a
    // dot cannot, as it lengthens the note before it.
    void startTimed(bool dot) {
        // Nothing happens until the measure already holds cells and its units reach its length.
        if (current_.cells.empty() || used_ < length()) {
            return;
        }
        if (dot) {
            const int extra = timeOf(Cell{kCodeDot, 0});
            fail("多了" + beatsText(extra));
        }
        done_.push_back(std::move(current_));
        current_ = {};
        used_ = 0;
        // breaks_ counts these automatic breaks so closeMeasure can recognise a measure that
        // overran by a little.
        ++breaks_;
    }

    // The time the cell would have after what the measure holds.
    int timeOf(Cell cell) const {
        // The pending accidentals are included because they stand before the cell. melodyCellTime
        // is asked for the last index of this trial list, and indexes outside it read as an empty
        // Cell.
        std::vector<Cell> cells = current_.cells;
        cells.insert(cells.end(), pending_.begin(), pending_.end());
        cells.push_back(cell);
        const auto count = static_cast<int>(cells.size());
        return melodyCellTime(
            [&](int i) {
                return i >= 0 && i < count ? cells[static_cast<std::size_t>(i)] : Cell{};
            },
            count - 1);
    }

    void addTimed(Cell cell, const std::string& token) {
        const std::uint8_t code = cellCode(cell.note);
        const bool dot = code == kCodeDot;
        // Only dots and dashes check here; notes already did in note(), and accidentals take no
        // time.
        if (dot || code == kCodeDash) {
            startTimed(dot);
        }
        if (inTriplet_ && (dot || code == kCodeDash)) {
            fail("的三连音里不能有“" + token + "”");
        }
        const int time = timeOf(cell);
        // A zero time means nothing before the dot gave it a length to extend.
        if (dot && time == 0) {
            fail("的“.”前面没有音符");
        }
        // A dot's time must be a multiple of 3 and at least 12 units, an eighth of a beat.
        if (dot && (time % 3 != 0 || time < 12)) {
            fail(std::string("：") + kBadDotMessage);
        }
        int need = time;
        if (inTriplet_) {
            // The underline count is read from the attribute's low four bits; the triplet's first
            // note fixes it for the other two.
            const int underlines = cell.attr & 0x0F;
            if (tripletNotes_ == 0) {
                if (underlines > kMaxTripletUnderlines) {
                    fail("的三连音最多有三条减时线");
                }
                tripletUnderlines_ = underlines;
                // The first triplet note reserves room for all three in the check below: notes of
                // 48 units need 144 free units at once, though used_ still grows by each note's
                // own time.
                need = 3 * time;
            } else if (tripletNotes_ == 3) {
                fail("的三连音要有三个音");
            } else if (underlines != tripletUnderlines_) {
                fail("的三连音的三个音时值要相同");
            } else {
                need = 0;  // the group's time was counted with its first note
            }
            ++tripletNotes_;
        }
        if (used_ + need > length()) {
            fail("多了" + beatsText(used_ + need - length()));
        }
        // Accidentals take the onset of the note they precede, as they take no time.
        for (const Cell& accidental : pending_) {
            current_.cells.push_back(accidental);
            current_.onsets.push_back(used_);
        }
        pending_.clear();
        current_.cells.push_back(cell);
        current_.onsets.push_back(used_);
        used_ += time;
    }

    // The tie goes on the note the dots after it belong to.
    void tie() {
        // The search skips dots backwards. A rest is refused, and a code in 2..8 takes the tie
        // flag. Anything else, or an empty measure, ends in the missing-note fault.
        for (auto it = current_.cells.rbegin(); it != current_.cells.rend(); ++it) {
            const std::uint8_t code = cellCode(it->note);
            if (code == kCodeDot) {
                continue;
            }
            if (code == kCodeRest) {
                fail("的休止符不能加连音线");
            }
            if (code >= 2 && code <= 8) {
                it->note |= kFlagTie;
                return;
            }
            break;
        }
        fail("的“~”前面没有音符");
    }

    void openTriplet() {
        if (inTriplet_) {
            fail("的三连音没有结束");
        }
        inTriplet_ = true;
        tripletNotes_ = 0;
    }

    void closeTriplet() {
        if (!inTriplet_) {
            fail("的“]”前面没有“3[”");
        }
        if (tripletNotes_ != 3) {
            fail("的三连音要有三个音");
        }
        inTriplet_ = false;
    }

    void checkOpenEnds() const {
        if (inTriplet_) {
            fail("的三连音没有结束");
        }
        if (!pending_.empty()) {
            fail("的升降号后面没有音符");
        }
    }

    void bar() {
        checkOpenEnds();
        if (current_.cells.empty() && done_.empty()) {
            return;  // a bar line before the first note stands where the writing starts
        }
        // Two bar lines in a row reach closeMeasure with an empty measure, which is reported short
        // by its whole length.
        closeMeasure(true);
    }

    void finish() {
        checkOpenEnds();
        if (!current_.cells.empty()) {
            // A last measure without a bar line must also be full, but is never read as one
            // measure too long.
            closeMeasure(false);
        }
        if (done_.empty()) {
            // Thrown without a measure number, unlike fail.
            throw Fault{"没有要写入的音符"};
        }
    }

    void closeMeasure(bool typedBar) {
        if (used_ < length()) {
            // Up to a typed bar line a little more than one measure is one
            // measure too long rather than a second one too short.
            if (typedBar && breaks_ == 1 && used_ > 0) {
                // In a 384-unit measure, typing five beats and then | fills one measure (breaks_
                // 1) and leaves 96 units in the next; the fault says the previous measure has one
                // beat too many.
                fail("多了" + beatsText(used_), 1);
            }
            fail("少了" + beatsText(length() - used_));
        }
        done_.push_back(std::move(current_));
        current_ = {};
        used_ = 0;
        // breaks_ resets only here, at a typed bar line or the final close.
        breaks_ = 0;
    }

    const TextPlace& place_;
    std::u32string_view text_;
    std::size_t pos_ = 0;
    std::vector<TextMeasure> done_;
    TextMeasure current_;
    int used_ = 0;               // units the current measure holds
    int breaks_ = 0;             // measures ended by being full since the last typed bar line
    std::vector<Cell> pending_;  // accidentals waiting for their note
    bool inTriplet_ = false;
    // Notes read in the open triplet; closing requires exactly three.
    int tripletNotes_ = 0;
    // Underline count set by the triplet's first note.
    int tripletUnderlines_ = 0;
};

}  // namespace

// Splits units into whole beats and a remainder: 144 gives one beat and a half, and 24 reduces by
// gcd(24, 96) = 24 to " 1/4 拍". The fraction uses all the units, so 120 gives 5/4.
std::string beatsText(int units) {
    const int whole = units / kBeat;
    const int rest = units % kBeat;
    if (rest == 0) {
        return countText(whole) + "拍";
    }
    if (rest == kBeat / 2) {
        return whole == 0 ? "半拍" : countText(whole) + "拍半";
    }
    const int g = std::gcd(units, kBeat);
    return " " + std::to_string(units / g) + "/" + std::to_string(kBeat / g) + " 拍";
}

JianpuTextReading readJianpuText(std::string_view text, const TextPlace& place) {
    // Text that is not valid UTF-8 is reported before any parsing, with no measures.
    const auto decoded = fromUtf8(text);
    if (!decoded) {
        return {{}, "文字不是 UTF-8 编码"};
    }
    return Reader(place).read(*decoded);
}

}  // namespace lumora

#include "score/PlayOrder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace lumora {

namespace {

enum class After { Nothing, Fine, Coda };

class Unfolder {
  public:
    explicit Unfolder(const std::vector<MeasureReading>& m) : m_(m) {}

    std::vector<int> run() {
        const int n = size();
        int pos = 0;
        enterSection(0);
        bool fromRepeat = false;
        // Passes and the single jump already bound the order; this bound only
        // guards against a reading nobody foresaw.
        const std::size_t most = static_cast<std::size_t>(n) * (2 * kMaxRepeatPasses + 1);
        while (pos < n && order_.size() < most) {
            const MeasureMarks& marks = m_[at(pos)].marks;
            if (marks.repeatStart && !fromRepeat && pos != sectionStart_) {
                enterSection(pos);
            }
            fromRepeat = false;
            if (marks.endings != 0 && !marks.inEnding(pass_) && sectionRepeats_) {
                if (marks.repeatEnd) {
                    nextSectionStart_ = pos + 1;
                }
                ++pos;  // an ending of another pass
                continue;
            }
            if (marks.endings == 0 && afterRepeat_) {
                // The endings after a finished repeat are over: a new section begins.
                enterSection(pos);
            }
            order_.push_back(pos);
            if (jumped_ && after_ == After::Fine && marks.jump == JumpKind::Fine) {
                break;
            }
            if (jumped_ && after_ == After::Coda && marks.jump == JumpKind::ToCoda) {
                after_ = After::Nothing;
                const int coda = findCoda(pos + 1);
                if (coda < 0) {
                    break;
                }
                pos = coda;
                enterSection(pos);
                continue;
            }
            if (marks.repeatEnd && !jumped_) {
                if (pass_ < marks.repeatPasses) {
                    ++pass_;
                    pos = sectionStart_;
                    fromRepeat = true;
                    continue;
                }
                afterRepeat_ = true;
                nextSectionStart_ = pos + 1;
            }
            if (!jumped_ && isJumpBack(marks.jump)) {
                jumped_ = true;
                after_ = endsAt(marks.jump);
                pos = isDalSegno(marks.jump) ? findSegno() : 0;
                enterSection(pos);
                continue;
            }
            ++pos;
        }
        return std::move(order_);
    }

  private:
    int size() const { return static_cast<int>(m_.size()); }
    static std::size_t at(int pos) { return static_cast<std::size_t>(pos); }

    static bool isJumpBack(JumpKind k) {
        return k == JumpKind::DaCapo || k == JumpKind::DaCapoAlFine ||
               k == JumpKind::DaCapoAlCoda || isDalSegno(k);
    }
    static bool isDalSegno(JumpKind k) {
        return k == JumpKind::DalSegno || k == JumpKind::DalSegnoAlFine ||
               k == JumpKind::DalSegnoAlCoda;
    }
    static After endsAt(JumpKind k) {
        if (k == JumpKind::DaCapoAlFine || k == JumpKind::DalSegnoAlFine) {
            return After::Fine;
        }
        if (k == JumpKind::DaCapoAlCoda || k == JumpKind::DalSegnoAlCoda) {
            return After::Coda;
        }
        return After::Nothing;
    }

    int findSegno() const {
        for (int i = 0; i < size(); ++i) {
            if (m_[static_cast<std::size_t>(i)].marks.segno) {
                return i;
            }
        }
        return 0;
    }
    int findCoda(int from) const {
        for (int i = from; i < size(); ++i) {
            if (m_[static_cast<std::size_t>(i)].marks.coda) {
                return i;
            }
        }
        return -1;
    }

    // The section that begins at pos: where a repeat end inside it goes back
    // to, and how many passes it has.
    void enterSection(int pos) {
        // A repeat end with no start before it repeats from after the previous repeat end.
        sectionStart_ = m_[static_cast<std::size_t>(pos)].marks.repeatStart || pos == 0
                            ? pos
                            : std::min(pos, nextSectionStart_);
        afterRepeat_ = false;
        sectionRepeats_ = false;
        int passes = 1;
        for (int i = pos; i < size(); ++i) {
            const MeasureMarks& marks = m_[static_cast<std::size_t>(i)].marks;
            if (i > pos && marks.repeatStart) {
                break;
            }
            if (marks.repeatEnd) {
                sectionRepeats_ = true;
                passes = marks.repeatPasses;
                break;
            }
        }
        // After the jump a section sounds as on its last pass.
        pass_ = jumped_ ? passes : 1;
        sectionRepeats_ = sectionRepeats_ || jumped_;
    }

    const std::vector<MeasureReading>& m_;
    std::vector<int> order_;
    int sectionStart_ = 0;
    int nextSectionStart_ = 0;
    int pass_ = 1;
    bool sectionRepeats_ = false;
    bool afterRepeat_ = false;
    bool jumped_ = false;
    After after_ = After::Nothing;
};

}  // namespace

std::vector<int> computePlayOrder(const SongReading& reading) {
    return Unfolder(reading.measures).run();
}

}  // namespace lumora

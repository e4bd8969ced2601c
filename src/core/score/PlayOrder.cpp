#include "score/PlayOrder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace lumora {

namespace {

enum class After { Nothing, Fine, Coda };

int highestEnding(std::uint8_t endings) {
    int n = 0;
    for (int k = 1; k <= kMaxEnding; ++k) {
        if (((endings >> (k - 1)) & 1) != 0) {
            n = k;
        }
    }
    return n;
}

class Unfolder {
  public:
    explicit Unfolder(const std::vector<MeasureReading>& m)
        : m_(m), taken_(m.size(), 0), backTo_(m.size(), 0) {}

    std::vector<int> run() {
        const int n = size();
        // Passes and the single jump already bound the order; this bound only
        // guards against a reading nobody foresaw.
        const std::size_t most = static_cast<std::size_t>(n) * (2 * kMaxRepeatPasses + 1);
        int pos = 0;
        bool fromRepeat = false;
        while (pos < n && order_.size() < most) {
            const MeasureMarks& marks = at(pos);
            if (marks.repeatStart && !fromRepeat) {
                pass_ = 1;  // a section entered from before it
                afterRepeat_ = false;
            }
            fromRepeat = false;
            if (marks.endings != 0 && skipsEnding(pos)) {
                ++pos;
                continue;
            }
            if (marks.endings == 0 && afterRepeat_) {
                pass_ = 1;  // the endings after a finished repeat are over
                afterRepeat_ = false;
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
                continue;
            }
            if (marks.repeatEnd && !jumped_) {
                int& taken = taken_[static_cast<std::size_t>(pos)];
                if (taken + 1 < marks.repeatPasses) {
                    ++taken;
                    const int start = startOf(pos);
                    pass_ = ++backTo_[static_cast<std::size_t>(start)] + 1;
                    pos = start;
                    fromRepeat = true;
                    continue;
                }
                afterRepeat_ = true;
            }
            if (!jumped_ && isJumpBack(marks.jump)) {
                jumped_ = true;
                after_ = endsAt(marks.jump);
                pos = isDalSegno(marks.jump) ? findSegno() : 0;
                fromRepeat = true;  // the section goes on as it was left
                continue;
            }
            ++pos;
        }
        return std::move(order_);
    }

  private:
    int size() const { return static_cast<int>(m_.size()); }
    const MeasureMarks& at(int pos) const { return m_[static_cast<std::size_t>(pos)].marks; }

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
            if (at(i).segno) {
                return i;
            }
        }
        return 0;
    }
    int findCoda(int from) const {
        for (int i = from; i < size(); ++i) {
            if (at(i).coda) {
                return i;
            }
        }
        return -1;
    }

    // Where the repeat end of measure e goes back to: the nearest repeat start
    // before it that no other repeat end in between has taken (so nested
    // repeats pair up), else the song's start.
    int startOf(int e) const {
        if (at(e).repeatStart) {
            return e;
        }
        int pending = 0;
        for (int i = e - 1; i >= 0; --i) {
            pending += at(i).repeatEnd ? 1 : 0;
            if (at(i).repeatStart) {
                if (pending == 0) {
                    return i;
                }
                --pending;
            }
        }
        return 0;
    }

    // Whether the ending at pos stays silent on this pass. Endings skip only
    // where a repeat ends in their run (or just before it): an ending with no
    // repeat sounds once. After the jump the run's last ending sounds.
    bool skipsEnding(int pos) const {
        int first = pos;
        while (first > 0 && at(first - 1).endings != 0) {
            --first;
        }
        int last = pos;
        while (last + 1 < size() && at(last + 1).endings != 0) {
            ++last;
        }
        bool repeated = first > 0 && at(first - 1).repeatEnd;
        int highest = 0;
        for (int i = first; i <= last; ++i) {
            repeated = repeated || at(i).repeatEnd;
            highest = std::max(highest, highestEnding(at(i).endings));
        }
        if (!repeated) {
            return false;
        }
        return !at(pos).inEnding(jumped_ ? highest : pass_);
    }

    const std::vector<MeasureReading>& m_;
    std::vector<int> order_;
    std::vector<int> taken_;   // by measure: how often its repeat end has gone back
    std::vector<int> backTo_;  // by measure: how often a repeat has come back to it
    int pass_ = 1;
    bool afterRepeat_ = false;
    bool jumped_ = false;
    After after_ = After::Nothing;
};

}  // namespace

std::vector<int> computePlayOrder(const SongReading& reading) {
    return Unfolder(reading.measures).run();
}

std::vector<int> repeatPasses(const SongReading& reading, const std::vector<int>& order) {
    std::vector<int> sounded(reading.measures.size(), 0);
    for (const int m : order) {
        ++sounded[static_cast<std::size_t>(m)];
    }
    std::vector<int> heard(reading.measures.size(), 0);
    std::vector<int> passes;
    passes.reserve(order.size());
    for (const int m : order) {
        const auto i = static_cast<std::size_t>(m);
        const int time = ++heard[i];
        if (reading.measures[i].marks.endings != 0 && !passes.empty()) {
            passes.push_back(passes.back());
        } else {
            passes.push_back(sounded[i] > 1 ? time : 0);
        }
    }
    return passes;
}

}  // namespace lumora

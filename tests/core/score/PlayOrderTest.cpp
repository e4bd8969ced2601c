/*
 * Tests how computePlayOrder unfolds repeat, ending, segno, coda and jump marks into the sequence
 * of measure indices played, and how repeatPasses numbers each position with its pass. Every case
 * is written as a row of M values, which readingOf turns into a SongReading with only the marks
 * and measure numbers filled in. numbersPlayed maps the resulting indices to the numbers the
 * status bar shows, so a pickup measure reads as 0 and others count from 1. The table covers one
 * structure per row, and a final test throws every mark at once at the function and only checks
 * that the order stays finite.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/PlayOrder.h"

namespace lumora {
namespace {

// A measure as the table writes it: the marks in a few letters.
struct M {
    bool start = false;        // ‖: before it
    int end = 0;               // :‖ after it, with this many passes
    // Bits are indexed from zero, so ending 3 is bit 2 with value 4, as k3 below shows.
    std::uint8_t endings = 0;  // bit n-1: ending n
    bool segno = false;
    bool coda = false;
    JumpKind jump = JumpKind::None;
};

SongReading readingOf(const std::vector<M>& measures, bool pickup) {
    SongReading r;
    for (const M& m : measures) {
        MeasureReading mr;
        mr.index = static_cast<int>(r.measures.size());
        // With a pickup, measure index 0 is numbered 0 and the rest keep their index; without one,
        // numbering starts at 1.
        mr.number = mr.index + (pickup ? 0 : 1);
        mr.marks.repeatStart = m.start;
        mr.marks.repeatEnd = m.end > 0;
        // A measure without an end still stores kMinRepeatPasses passes, so no measure holds a
        // pass count below that.
        mr.marks.repeatPasses = m.end > 0 ? m.end : kMinRepeatPasses;
        mr.marks.endings = m.endings;
        mr.marks.segno = m.segno;
        mr.marks.coda = m.coda;
        mr.marks.jump = m.jump;
        r.measures.push_back(mr);
    }
    r.hasPickup = pickup;
    return r;
}

// The order as the status bar numbers the measures.
std::vector<int> numbersPlayed(const std::vector<M>& measures, bool pickup = false) {
    const SongReading r = readingOf(measures, pickup);
    std::vector<int> numbers;
    for (const int i : computePlayOrder(r)) {
        // computePlayOrder returns measure indices, which are turned into the numbers the rows'
        // expected orders use.
        numbers.push_back(r.measures[static_cast<std::size_t>(i)].number);
    }
    return numbers;
}

struct Case {
    std::string name;
    std::vector<M> measures;
    std::vector<int> order;
    bool pickup = false;
};

class PlayOrderTable : public ::testing::TestWithParam<Case> {};

TEST_P(PlayOrderTable, UnfoldsTheMarksIntoTheMeasuresPlayed) {
    const Case& c = GetParam();
    EXPECT_EQ(numbersPlayed(c.measures, c.pickup), c.order);
}

// Ending masks for the table: each constant has only the bit of its ending set.
constexpr std::uint8_t k1 = 1;
constexpr std::uint8_t k2 = 2;
constexpr std::uint8_t k3 = 4;

INSTANTIATE_TEST_SUITE_P(
    Structures, PlayOrderTable,
    ::testing::Values(
        Case{"NoMarks", {{}, {}, {}}, {1, 2, 3}},
        Case{"SimpleRepeat", {{.start = true}, {.end = 2}, {}}, {1, 2, 1, 2, 3}},
        Case{"ThreePasses", {{.start = true}, {.end = 3}, {}}, {1, 2, 1, 2, 1, 2, 3}},
        Case{"EndWithoutStartGoesToTheSongsStart", {{}, {.end = 2}, {}}, {1, 2, 1, 2, 3}},
        Case{"ConsecutiveRepeats",
             {{.start = true, .end = 2}, {.start = true, .end = 2}, {}},
             {1, 1, 2, 2, 3}},
        Case{"EndWithoutStartAfterARepeatGoesBackToTheSongsStart",
             {{.start = true, .end = 2}, {}, {.end = 2}},
             {1, 1, 2, 3, 1, 2, 3}},
        Case{"NestedRepeatsPairEachEndWithItsOwnStart",
             {{}, {.start = true}, {.start = true, .end = 2}, {.end = 2}, {}},
             {1, 2, 3, 3, 4, 2, 3, 4, 5}},
        Case{"FirstAndSecondEndings",
             {{.start = true}, {}, {.end = 2, .endings = k1}, {.endings = k2}, {}},
             {1, 2, 3, 1, 2, 4, 5}},
        Case{"EndingOverTwoMeasures",
             {{.start = true}, {.endings = k1}, {.end = 2, .endings = k1}, {.endings = k2}},
             {1, 2, 3, 1, 4}},
        Case{"EndingsOneThreeAndTwo",
             {{.start = true}, {.end = 2, .endings = k1 | k3}, {.end = 3, .endings = k2}, {}},
             {1, 2, 1, 3, 1, 2, 4}},
        Case{"ThreePassesCountedPerRepeatEnd",
             {{.start = true}, {.end = 3, .endings = k1 | k3}, {.end = 3, .endings = k2}, {}},
             {1, 2, 1, 3, 1, 2, 1, 4}},
        Case{"EndingWithoutRepeatPlaysOnce", {{}, {.endings = k1}, {.endings = k2}}, {1, 2, 3}},
        Case{"DaCapoAlFine",
             {{}, {.jump = JumpKind::Fine}, {}, {.jump = JumpKind::DaCapoAlFine}},
             {1, 2, 3, 4, 1, 2}},
        Case{"DaCapoPlaysToTheEnd", {{}, {.jump = JumpKind::DaCapo}, {}}, {1, 2, 1, 2, 3}},
        Case{"DalSegnoAlCoda",
             {{},
              {.segno = true},
              {.jump = JumpKind::ToCoda},
              {.jump = JumpKind::DalSegnoAlCoda},
              {.coda = true},
              {}},
             {1, 2, 3, 4, 2, 3, 5, 6}},
        Case{
            "DalSegnoWithoutSegnoGoesToTheStart", {{}, {.jump = JumpKind::DalSegno}}, {1, 2, 1, 2}},
        Case{"AfterTheJumpRepeatsAreNotTakenAndTheLastEndingSounds",
             {{.start = true},
              {.end = 2, .endings = k1},
              {.endings = k2},
              {.jump = JumpKind::DaCapo}},
             {1, 2, 1, 3, 4, 1, 3, 4}},
        Case{"OnlyTheFirstJumpIsTaken",
             {{.jump = JumpKind::DaCapo}, {.jump = JumpKind::DaCapo}},
             {1, 1, 2}},
        Case{"PickupRepeatedWithTheFirstSection",
             {{.start = true}, {.end = 2}, {}},
             {0, 1, 0, 1, 2},
             true}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The pass of each place played, for the verse sung there: a measure coming
// round again counts up, an ending follows the place before it, and a measure
// heard once is on no pass.
TEST(PlayOrder, RepeatPassesNumberEachComingRound) {
    const struct {
        const char* name;
        // One pass number per played position, zero for a position that is heard only once.
        std::vector<M> measures;
        std::vector<int> passes;
    } cases[] = {
        {"NoMarks", {{}, {}}, {0, 0}},
        {"RepeatThenOutro", {{.start = true}, {.end = 2}, {}}, {1, 1, 2, 2, 0}},
        {"FirstAndSecondEndings",
         {{.start = true}, {}, {.end = 2, .endings = k1}, {.endings = k2}, {}},
         {1, 1, 1, 2, 2, 2, 0}},
        {"EndingsOneThreeAndTwo",
         {{.start = true}, {.end = 2, .endings = k1 | k3}, {.end = 3, .endings = k2}, {}},
         {1, 1, 2, 2, 3, 3, 0}},
        {"EndingWithoutRepeat", {{}, {.endings = k1}, {.endings = k2}}, {0, 0, 0}},
        {"DaCapoAlFine",
         {{}, {.jump = JumpKind::Fine}, {}, {.jump = JumpKind::DaCapoAlFine}},
         {1, 1, 0, 0, 2, 2}},
    };
    for (const auto& c : cases) {
        const SongReading r = readingOf(c.measures, false);
        EXPECT_EQ(repeatPasses(r, computePlayOrder(r)), c.passes) << c.name;
    }
}

// Mixes starts, ends of nine passes, full ending masks, segnos, codas and every jump kind on a
// 40-measure song, at spacings that overlap in many combinations.
TEST(PlayOrder, NoStructureMakesTheOrderEndless) {
    // Every section and jump at once, in the worst places.
    std::vector<M> measures;
    for (int i = 0; i < 40; ++i) {
        M m;
        m.start = i % 3 == 0;
        m.end = i % 4 == 3 ? 9 : 0;
        m.endings = static_cast<std::uint8_t>(i % 5 == 4 ? 0xFF : 0);
        m.segno = i % 7 == 0;
        m.coda = i % 11 == 0;
        // i % kJumpKinds cycles through the enum values 0 to kJumpKinds-1, including
        // JumpKind::None.
        m.jump = static_cast<JumpKind>(i % kJumpKinds);
        measures.push_back(m);
    }
    const std::vector<int> order = numbersPlayed(measures);
    EXPECT_FALSE(order.empty());
    // The only demand is that the order ends: at most 720 positions, twice 40 measures times nine
    // passes.
    EXPECT_LE(order.size(), 40u * 9u * 2u);
}

}  // namespace
}  // namespace lumora

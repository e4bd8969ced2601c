#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "score/MeasureMarks.h"

namespace lumora {

struct Song;
struct EditContext;

inline constexpr char kPickupNotesMessage[] =
    "弱起小节放不下第一小节开头的音符，不能改变弱起小节。";
inline constexpr char kPickupLengthMessage[] = "弱起小节的长度不对。";

// One entry of the "记号" menu: what it marks and how it is named.
enum class MarkEntry {
    RepeatStart,
    RepeatEnd,
    RepeatBoth,
    RepeatThrice,
    Ending1,
    Ending2,
    Ending3,
    Segno,
    Coda,
    ToCoda,
    Fine,
    DaCapo,
    DaCapoAlFine,
    DaCapoAlCoda,
    DalSegno,
    DalSegnoAlFine,
    DalSegnoAlCoda,
    DoubleBar,
    FinalBar,
};

struct MarkEntryInfo {
    MarkEntry entry;
    std::string_view text;           // as the menu and the status bar show it
    bool atBar;                      // belongs to a bar line (offered by a right click on one)
    JumpKind jump = JumpKind::None;  // the jump the entry writes, if it is one
    int ending = 0;                  // the ending it puts measures under, if it is one
};

std::span<const MarkEntryInfo> markEntries();
const MarkEntryInfo& markEntryInfo(MarkEntry entry);

// Whether the entry's mark is on the measures first..last (0-based indices):
// repeat start and Segno, Coda on the first, ending on all, the rest on the last.
bool hasMark(const Song& song, int first, int last, MarkEntry entry);

// Puts the entry's mark on the measures first..last, or takes it away when
// they already carry it. False (nothing changed) for measures the song does not have.
bool toggleMark(EditContext& ctx, int first, int last, MarkEntry entry);

// The marks of measure `index`, or nothing when the song has no such measure.
std::optional<MeasureMarks> marksOfMeasure(const Song& song, int index);
// Replaces the marks of measure `index` (its length excepted, which stays);
// false when there is no such measure.
bool setMarksOfMeasure(EditContext& ctx, int index, const MeasureMarks& marks);

// The names of the marks of one measure, joined by spaces, as the status bar
// shows them ("反复开始 1." ...); empty for a measure without marks.
std::string markNames(const MeasureMarks& marks);

// Makes the song's first measure a pickup of `units` (a multiple of 12 below
// the time signature's measure), or a whole measure again for 0. A song with
// no measure gets a pickup measure of rests. The first measure gives up or
// gains rests at its start; when notes stand where the pickup would cut,
// kPickupNotesMessage is shown and nothing changes. A length not shorter than
// a measure, or whose part past its last whole beat is no quarter, eighth,
// 16th or 32nd (the chord and drum lines give that part one rest), shows
// kPickupLengthMessage.
bool setPickup(EditContext& ctx, int units);

// The pickup's length, 0 when the first measure is whole.
int pickupUnits(const Song& song);

}  // namespace lumora

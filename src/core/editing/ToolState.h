#pragma once

#include <cstdint>
#include <string_view>

namespace lumora {

// Values of ToolState besides the note bytes 1..18 it can hold.
inline constexpr std::int16_t kToolNone = 0;
inline constexpr std::int16_t kToolEraser = 101;
inline constexpr std::int16_t kToolTie = 102;

// The editing state of the main window; it outlives songs.
struct EditState {
    std::int16_t ToolState = kToolNone;  // 1..18: the note byte to write; 101 eraser; 102 tie
    std::int16_t TimeCode = 0;           // underlines of the next character, 0..3
    std::int16_t OctaveShift = 0;        // -3..3; negative values are dots below
    std::int16_t TripletMode = 0;        // -1 while notes are written as triplet groups
    std::int16_t CursorColumn = 0;       // counted from the first visible column
    std::int16_t CursorRow = 0;          // row on the drawing surface
    // 保持时值: the digit keys keep the underlines and octave dots chosen last
    // (with F, D and E or the toolbars) instead of starting from none.
    bool KeepTimeValue = false;
    std::int16_t HeldTimeCode = 0;
    std::int16_t HeldOctaveShift = 0;

    friend bool operator==(const EditState&, const EditState&) = default;
};

// The attribute byte of a written character: time code t and octave shift s.
std::uint8_t composeAttribute(int timeCode, int octaveShift);

// The keys the drawing surface knows; Space also applies the tool, which the
// caller does (see pressKey in ApplyTool.h).
enum class EditKey {
    Esc,
    Q,
    Space,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    D,
    E,
    F,
    Dot,      // "." writes an augmentation dot at the cursor and moves on, like Space
    Dash,     // "-" the same with a dash
    Triplet,  // T toggles triplet mode, as the 三连音 button does, keeping the values
    Other
};

// Starts keeping the values (保持时值) from those chosen now, or stops.
void setKeepTimeValue(EditState& state, bool keep);

// The key's name as lumora-cli takes it ("Esc", "Q", "Space", "0".."9", "D", "E", "F",
// ".", "-", "T").
EditKey editKeyFromName(std::string_view name);

// Changes the tool state for a key other than Space, then applies the rule
// that follows every key.
void applyKeyToState(EditState& state, EditKey key);

// A click on a button of the Tool toolbar, by its key ("Kong", "Rubber", "Y0".."Y7", "Y#",
// "Yb", "YHuanYuan", "YFuDian", "YFuHeng", "YYueQi", "YSuDu", "YYinLiang", "Y8Du",
// "Y3LianYin", "YLianYin"). Returns false for an unknown key.
bool clickTool(EditState& state, std::string_view key);

// A click on a button of the Tool_dian toolbar ("KongDian", "X1Dian".."X3Dian",
// "S1Dian".."S3Dian"). Returns false for an unknown key.
bool clickToolDian(EditState& state, std::string_view key);

// A click on button 2..5 of the Tool_Time toolbar (no to three underlines).
// Returns false when the button is disabled or does not exist.
bool clickToolTime(EditState& state, int button);

// Whether the Tool_Time button for three underlines can be clicked.
bool isThreeUnderlinesEnabled(const EditState& state);

// Whether a button of the Tool or Tool_dian toolbar, by its key, stands for
// the state: the current tool, the triplet mode ("Y3LianYin") or the current
// octave dots. False for an unknown key.
bool showsToolState(const EditState& state, std::string_view key);

// Whether Tool_Time button 2..5 stands for the current underlines.
bool showsTimeCode(const EditState& state, int button);

}  // namespace lumora

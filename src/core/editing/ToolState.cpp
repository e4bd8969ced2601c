/*
 * Maps key presses and toolbar clicks onto EditState: the tool, the underlines (TimeCode), the
 * octave dots (OctaveShift), triplet mode and the values held while 保持时值 is on. Two tables tie the
 * toolbar keys to tool values and dot shifts, and the same tables answer which buttons show as
 * pressed. composeAttribute packs a time code and a shift into the attribute byte of a written
 * character.
 */
#include "editing/ToolState.h"

#include <array>
#include <cstdlib>

#include "model/CellGrid.h"

namespace lumora {

namespace {

struct ToolButton {
    std::string_view key;
    std::int16_t toolState;
};

// Y0..Y7 select tools 1..8, the rest and the seven degrees; the other buttons give their note code
// or tool constant, and -1 marks the triplet toggle instead of a tool.
constexpr std::array<ToolButton, 21> kToolButtons = {{
    {"Kong", kToolNone},
    {"Rubber", kToolEraser},
    {"Y0", 1},
    {"Y1", 2},
    {"Y2", 3},
    {"Y3", 4},
    {"Y4", 5},
    {"Y5", 6},
    {"Y6", 7},
    {"Y7", 8},
    {"Y#", kCodeSharp},
    {"Yb", kCodeFlat},
    {"YHuanYuan", kCodeNatural},
    {"YFuDian", kCodeDot},
    {"YFuHeng", kCodeDash},
    {"YYueQi", kCodeInstrumentMark},
    {"YSuDu", kCodeTempoMark},
    {"YYinLiang", kCodeVolumeMark},
    {"Y8Du", kCodeOctaveMark},
    {"YLianYin", kToolTie},
    {"Y3LianYin", -1},  // toggles triplet mode, keeps the tool
}};

struct DianButton {
    std::string_view key;
    std::int16_t octaveShift;
};

constexpr std::array<DianButton, 7> kDianButtons = {{
    {"KongDian", 0},
    {"X1Dian", -1},
    {"X2Dian", -2},
    {"X3Dian", -3},
    {"S1Dian", 1},
    {"S2Dian", 2},
    {"S3Dian", 3},
}};

// Tool_Time buttons 2..5 stand for time codes 0..3.
constexpr int kFirstTimeButton = 2;
constexpr int kThreeUnderlinesButton = 5;

bool isNote(std::int16_t tool) {
    // Tool 1 is the rest and tools 2..8 are the degrees.
    return tool >= 2 && tool <= 8;
}
bool isNoteOrRest(std::int16_t tool) {
    return tool >= 1 && tool <= 8;
}

}  // namespace

std::uint8_t composeAttribute(int timeCode, int octaveShift) {
    // The time code sits in the low nibble, the number of dots in the next three bits, and bit 7
    // marks dots below. For example, (2, 1) gives 18 = 0x12 and (1, -2) gives 128 + 32 + 1 = 161 =
    // 0xA1.
    const int value = octaveShift >= 0 ? 16 * octaveShift + timeCode
                                       : 128 + 16 * std::abs(octaveShift) + timeCode;
    return static_cast<std::uint8_t>(value);
}

EditKey editKeyFromName(std::string_view name) {
    if (name == "Esc") {
        return EditKey::Esc;
    }
    if (name == "Space") {
        return EditKey::Space;
    }
    if (name == ".") {
        return EditKey::Dot;
    }
    if (name == "-") {
        return EditKey::Dash;
    }
    // Digit names map in order onto Digit0..Digit9, and letters are taken in either case.
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= '0' && c <= '9') {
            return static_cast<EditKey>(static_cast<int>(EditKey::Digit0) + (c - '0'));
        }
        switch (c) {
            case 'Q':
            case 'q':
                return EditKey::Q;
            case 'D':
            case 'd':
                return EditKey::D;
            case 'E':
            case 'e':
                return EditKey::E;
            case 'F':
            case 'f':
                return EditKey::F;
            case 'T':
            case 't':
                return EditKey::Triplet;
            default:
                break;
        }
    }
    return EditKey::Other;
}

void setKeepTimeValue(EditState& state, bool keep) {
    state.KeepTimeValue = keep;
    // Turning the option on holds the current values; turning it off clears the held ones to zero.
    state.HeldTimeCode = keep ? state.TimeCode : 0;
    state.HeldOctaveShift = keep ? state.OctaveShift : 0;
}

void applyKeyToState(EditState& state, EditKey key) {
    auto chooseTool = [&](std::int16_t tool) {
        state.ToolState = tool;
        // A new tool starts with no underlines and no dots.
        state.TimeCode = 0;
        state.OctaveShift = 0;
    };
    // What the user chose last is held only while 保持时值 is on.
    auto hold = [&] {
        if (state.KeepTimeValue) {
            state.HeldTimeCode = state.TimeCode;
            state.HeldOctaveShift = state.OctaveShift;
        }
    };
    switch (key) {
        case EditKey::Esc:
            chooseTool(kToolNone);
            break;
        case EditKey::Q:
            chooseTool(kToolEraser);
            break;
        case EditKey::D:
            // D from a raised octave first drops to 0 and then goes one dot lower, so +2 becomes
            // -1. Repeated presses run 0, -1, -2, -3 and back to 0; E does the same upward.
            if (state.OctaveShift > 0) {
                state.OctaveShift = 0;
            }
            state.OctaveShift = state.OctaveShift == -3 ? 0 : state.OctaveShift - 1;
            hold();
            break;
        case EditKey::E:
            if (state.OctaveShift < 0) {
                state.OctaveShift = 0;
            }
            state.OctaveShift = state.OctaveShift == 3 ? 0 : state.OctaveShift + 1;
            hold();
            break;
        case EditKey::F:
            // F cycles the underlines 0, 1, 2, 3 and back to 0.
            state.TimeCode = state.TimeCode == 3 ? 0 : state.TimeCode + 1;
            hold();
            break;
        case EditKey::Triplet:
            // T switches triplet mode between 0 and -1 and leaves the tool and values alone.
            state.TripletMode = state.TripletMode != 0 ? 0 : -1;
            break;
        case EditKey::Space:
        case EditKey::Dot:
        case EditKey::Dash:
        case EditKey::Other:
            break;
        default: {
            // Digits 0..7 choose the rest and the degrees, 8 and 9 sharp and flat.
            const int digit = static_cast<int>(key) - static_cast<int>(EditKey::Digit0);
            chooseTool(static_cast<std::int16_t>(digit + 1));
            // Only the rest and the degrees take the held values; sharp and flat (digits 8 and 9)
            // start cleared.
            if (state.KeepTimeValue && digit <= 7) {
                state.TimeCode = state.HeldTimeCode;
                state.OctaveShift = state.HeldOctaveShift;
            }
            break;
        }
    }
    // Only the empty tool and the rest take no dots; a high or low 1 is a note
    // like any other.
    if (state.ToolState < 2) {
        state.OctaveShift = 0;
    }
}

bool clickTool(EditState& state, std::string_view key) {
    for (const ToolButton& button : kToolButtons) {
        if (button.key != key) {
            continue;
        }
        // Every known button clears the underlines and dots, the triplet toggle included.
        state.TimeCode = 0;
        state.OctaveShift = 0;
        if (button.toolState < 0) {
            state.TripletMode = state.TripletMode != 0 ? 0 : -1;
        } else {
            state.ToolState = button.toolState;
        }
        return true;
    }
    return false;
}

bool clickToolDian(EditState& state, std::string_view key) {
    for (const DianButton& button : kDianButtons) {
        if (button.key != key) {
            continue;
        }
        state.OctaveShift = 0;
        // Only degree tools take dots; any other tool ends with a shift of 0.
        if (isNote(state.ToolState)) {
            state.OctaveShift = button.octaveShift;
        }
        if (state.ToolState == 1) {
            state.OctaveShift = 0;
        }
        // The held shift follows the click, even when the click set it to 0.
        if (state.KeepTimeValue) {
            state.HeldOctaveShift = state.OctaveShift;
        }
        return true;
    }
    return false;
}

bool clickToolTime(EditState& state, int button) {
    if (button < kFirstTimeButton || button > kThreeUnderlinesButton) {
        return false;
    }
    // The three-underline button refuses while triplet mode is on.
    if (button == kThreeUnderlinesButton && !isThreeUnderlinesEnabled(state)) {
        return false;
    }
    // A tool that is not a rest or a degree gets time code 0, yet the click still counts as
    // handled.
    state.TimeCode =
        isNoteOrRest(state.ToolState) ? static_cast<std::int16_t>(button - kFirstTimeButton) : 0;
    if (state.KeepTimeValue) {
        state.HeldTimeCode = state.TimeCode;
    }
    return true;
}

bool isThreeUnderlinesEnabled(const EditState& state) {
    return state.TripletMode == 0;
}

bool showsToolState(const EditState& state, std::string_view key) {
    for (const ToolButton& button : kToolButtons) {
        if (button.key == key) {
            // The triplet button shows as pressed while triplet mode is on, whatever the tool.
            return button.toolState < 0 ? state.TripletMode != 0
                                        : state.ToolState == button.toolState;
        }
    }
    for (const DianButton& button : kDianButtons) {
        if (button.key == key) {
            // KongDian shows as pressed whenever the shift is 0, for any tool.
            return state.OctaveShift == button.octaveShift;
        }
    }
    return false;
}

bool showsTimeCode(const EditState& state, int button) {
    return button >= kFirstTimeButton && button <= kThreeUnderlinesButton &&
           state.TimeCode == button - kFirstTimeButton;
}

}  // namespace lumora

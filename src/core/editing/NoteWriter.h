#pragma once

#include <cstdint>
#include <vector>

namespace lumora {

inline constexpr char kOnBarLineMessage[] = "你不能在小节线上填写音符！";
inline constexpr char kBeforeBarLineMessage[] = "该音符不能写在小节线之前";
inline constexpr char kBadPositionMessage[] = "你填写音符的位置不恰当！";
inline constexpr char kBadDotMessage[] = "该位置不能写入附点音符。";
inline constexpr char kTripletTooLongMessage[] =
    "从该位置到该小节末的总时值小于你想输入的音符时值，所以不能输入成功！请将输入位置向前移";

struct EditContext;

// Adds one measure of the time signature's template to every line at the
// end of the song; refuses, with the message, when the grid has no room.
bool extendScore(EditContext& ctx);

// Columns the measure template takes: 9, 7 or 5 for 4/4, 3/4 and 2/4.
int measureTemplateWidth(std::int16_t timeSignature);

// Time codes (0..7) of cells that together last `units`, longest first:
// 96, 48, 24, 12, 6, 3, 2 and 1 units.
std::vector<std::uint8_t> splitIntoTimeCodes(int units);

}  // namespace lumora

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/CellGrid.h"

namespace lumora {

struct EditContext;
struct Song;
class UiHost;

inline constexpr int kMeasureSlots = 10001;  // measure numbers 0..10000
inline constexpr int kPitchClasses = 13;     // 0 = C .. 11 = B; 12 is never counted

inline constexpr char kUnsureKeyMessage[] = "对不起,我不能确定该曲的调性，请你编写更长的旋律。";
inline constexpr char kMelodyTooShortMessage[] = "请将歌曲主旋律输完，再试。";
inline constexpr char kNoBassLineMessage[] = "没有空间供您配置低声部";
inline constexpr char kNoDrumLineMessage[] =
    "找不到合适的行来配置打击乐器，请将某一行的属性设为'打击乐器'再试一次。";
inline constexpr char kBassLineName[] = "自动配置低声部";

// What a walk of the melody lines found: time per pitch class and measure,
// and the column of the bar line that opens each measure. It lives as long as
// the song's editor; walks add to the tally and overwrite the measure starts.
struct MelodyTally {
    MelodyTally();

    double& pitch(int pitchClass, int measure);
    double pitch(int pitchClass, int measure) const;
    void clearPitches();

    std::vector<double> PitchTally;          // 13 x 10001, pitch class first
    std::vector<std::int16_t> MeasureStart;  // 10001 columns
    int lastMeasure = 0;                     // the highest number the last walk gave
};

// Walks every melody line, adding each note's time to its pitch class in
// its measure and numbering the measures.
void tallyMelody(const Song& song, MelodyTally& tally);
// True when the melody spends more time on G than on A; says so when it cannot tell.
bool isMajorMelody(const MelodyTally& tally, UiHost& ui);

// Writes a chord, chosen from the melody, on the first beat of every measure.
void autoHexian(EditContext& ctx, MelodyTally& tally);
// Writes a bass line from the chords into a free line.
void autoBassLine(EditContext& ctx, MelodyTally& tally);
void writeBassNote(Song& song, const MelodyTally& tally, int measure, int line);
// The quarter-note cell a melody line needs to sound the MIDI key in the
// song's key (diao); nothing for a key off the key's major scale or beyond
// three octave dots.
std::optional<Cell> noteSounding(int key, std::uint8_t diao);
// Gives the song a drum line with one pattern chosen by time signature and tempo.
void AutoDrums(EditContext& ctx);
// Changes the song's key; the chords move with it, the melody keeps its digits.
void changeSongKey(EditContext& ctx, std::uint8_t diao);

}  // namespace lumora

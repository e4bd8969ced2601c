#pragma once

#include <cstdint>
#include <string>

namespace lumora {

class CellGrid;

// Key code: accidental * 16 + letter (1 A .. 7 G; accidental 0 none, 1 sharp, 2 flat).
// Chord code: root letter in bits 7-5, sharp 0x10, flat 0x08, minor 0x04, seventh 0x02.
inline constexpr std::uint8_t kChordSharp = 0x10;
inline constexpr std::uint8_t kChordFlat = 0x08;
inline constexpr std::uint8_t kChordMinor = 0x04;
inline constexpr std::uint8_t kChordSeventh = 0x02;
inline constexpr std::uint8_t kChordContinue = 1;  // "." on the chord line
inline constexpr int kNoNote = 1;

// Values above this on the chord line are chord codes.
inline constexpr std::uint8_t kLastNonChordValue = 30;

// Semitones of the key's tonic above C, -1 (bC) .. 12 (#B), not folded.
int getDiaoOffset(std::uint8_t diao);
// Semitones the melody players move every written note in this key: the
// tonic's offset folded into -6..5, so that from #F upwards a melody sounds
// below the written pitch.
int melodyKeyShift(std::uint8_t diao);
// MIDI key of a chord tone: part 1 root, 2 third, 3 fifth, 4 seventh (1 when none).
int getHexianYin(std::uint8_t hexian, int part);
// "C", "#F", "bB"...
std::string getDiaoName(std::uint8_t diao);
// "C", "Am", "#C7", "bBm7"; "." for the continue mark.
std::string getHexianName(std::uint8_t hexian);
// The chord moved up by shift semitones, spelled with sharps or flats.
std::uint8_t transposeHexian(std::uint8_t hexian, int shift, bool preferSharp);
// Moves every chord of line 0, columns 0..endColumn, from one key to the other.
void transposeHexianLine(CellGrid& grid, std::int16_t endColumn, std::uint8_t fromDiao,
                         std::uint8_t toDiao);

// Fifths from C of a key code: the key signature that writes it; #D, #G, #A,
// #E, #B and bF, beyond seven sharps or flats, give the key that sounds the
// same (bE, bA, bB, F, C, E).
int keyFifthsOfDiao(std::uint8_t diao);

// The key code whose getDiaoName is name (a key the key dialog offers), or -1.
int diaoFromName(const std::string& name);

}  // namespace lumora

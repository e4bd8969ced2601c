#include "harmony/KeyChordCodes.h"

#include <algorithm>
#include <array>

#include "model/CellGrid.h"

namespace lumora {

namespace {

// Indexed by letter or root number 1..7 (A..G); entry 0 and anything else count as 0.
constexpr std::array<int, 8> kTonicOffset = {0, 9, 11, 0, 2, 4, 5, 7};
// The root key is the MIDI key the chord's notes are built on; G sits below C, so every root falls
// between 55 and 65.
constexpr std::array<int, 8> kRootKey = {0, 57, 59, 60, 62, 64, 65, 55};

struct Spelling {
    std::uint8_t sharp;
    std::uint8_t flat;
};
// Chord root (with its accidental bit) for each pitch class above C.
constexpr std::array<Spelling, 12> kRootSpelling = {{
    {96, 96},
    {112, 136},
    {128, 128},
    {144, 168},
    {160, 160},
    {192, 192},
    {208, 232},
    {224, 224},
    {240, 40},
    {32, 32},
    {48, 72},
    {64, 64},
}};

int rootNumber(std::uint8_t hexian) {
    return hexian / 32;
}

int accidentalShift(std::uint8_t hexian) {
    int shift = 0;
    if ((hexian & kChordSharp) != 0) {
        shift += 1;
    }
    if ((hexian & kChordFlat) != 0) {
        shift -= 1;
    }
    return shift;
}

}  // namespace

int getDiaoOffset(std::uint8_t diao) {
    const int letter = diao % 16;
    // Letters 8 and above count as C, and the accidental is not wrapped: a sharp B gives 12 and a
    // flat C gives -1.
    int offset = letter < 8 ? kTonicOffset[static_cast<std::size_t>(letter)] : 0;
    const int accidental = diao / 16;
    if (accidental == 1) {
        offset += 1;
    } else if (accidental == 2) {
        offset -= 1;
    }
    return offset;
}

int melodyKeyShift(std::uint8_t diao) {
    const int offset = getDiaoOffset(diao);
    // Folds the tonic to the nearer octave so the melody moves at most six semitones down or five
    // up: G (7) gives -5, D gives 2.
    return offset > 5 ? offset - 12 : offset;
}

int getHexianYin(std::uint8_t hexian, int part) {
    const int root = rootNumber(hexian);
    if (root == 0) {
        return kNoNote;
    }
    const int r = kRootKey[static_cast<std::size_t>(root)] + accidentalShift(hexian);
    switch (part) {
        case 2:
            // For A minor, the root 57 gives a third of 60 and a fifth of 64.
            return (hexian & kChordMinor) != 0 ? r + 3 : r + 4;
        case 3:
            return r + 7;
        case 4:
            return (hexian & kChordSeventh) != 0 ? r + 10 : kNoNote;
        default:
            return r;
    }
}

std::string getDiaoName(std::uint8_t diao) {
    std::string name;
    const int accidental = diao / 16;
    if (accidental == 1) {
        name += '#';
    } else if (accidental == 2) {
        name += 'b';
    }
    name += static_cast<char>(64 + diao % 16);
    return name;
}

std::string getHexianName(std::uint8_t hexian) {
    if (hexian == kChordContinue) {
        return ".";
    }
    std::string name;
    if ((hexian & kChordSharp) != 0) {
        name += '#';
    }
    if ((hexian & kChordFlat) != 0) {
        name += 'b';
    }
    name += static_cast<char>(64 + rootNumber(hexian));
    if ((hexian & kChordMinor) != 0) {
        name += 'm';
    }
    if ((hexian & kChordSeventh) != 0) {
        name += '7';
    }
    return name;
}

std::uint8_t transposeHexian(std::uint8_t hexian, int shift, bool preferSharp) {
    const int root = rootNumber(hexian);
    int pc = root < 8 ? kTonicOffset[static_cast<std::size_t>(root)] : 0;
    pc += accidentalShift(hexian);
    // Adding 24 and wrapping twice keeps the class in 0..11 even for a negative shift: D (2) moved
    // by -3 lands on class 11, B.
    pc = ((pc + shift + 24) % 12 + 12) % 12;
    const Spelling& s = kRootSpelling[static_cast<std::size_t>(pc)];
    // Minor, seventh and bit 0 carry over; the table brings its own accidental.
    return static_cast<std::uint8_t>((preferSharp ? s.sharp : s.flat) + hexian % 8);
}

void transposeHexianLine(CellGrid& grid, std::int16_t endColumn, std::uint8_t fromDiao,
                         std::uint8_t toDiao) {
    // Chords are spelled with sharps unless the new key is a flat key.
    const bool preferSharp = toDiao / 16 != 2;
    const int shift = (getDiaoOffset(toDiao) - getDiaoOffset(fromDiao) + 24) % 12;
    const int last = std::min<int>(endColumn, kLastColumn);
    for (int col = 0; col <= last; ++col) {
        std::uint8_t& cell = grid.note(col, 0);
        // Only chord values are moved; bar lines and other codes at or below the limit stay as
        // written.
        if (cell > kLastNonChordValue) {
            cell = transposeHexian(cell, shift, preferSharp);
        }
    }
}

int diaoFromName(const std::string& name) {
    for (int accidental = 0; accidental <= 2; ++accidental) {
        for (int letter = 1; letter <= 7; ++letter) {
            const auto diao = static_cast<std::uint8_t>(accidental * 16 + letter);
            if (getDiaoName(diao) == name) {
                return diao;
            }
        }
    }
    // The search covers the 21 names getDiaoName can give; any other name yields -1.
    return -1;
}

int keyFifthsOfDiao(std::uint8_t diao) {
    // By letter, 1 A .. 7 G; other letters count as C.
    constexpr std::array<int, 8> kLetterFifths = {0, 3, 5, 0, 2, 4, -1, 1};
    const int letter = diao % 16;
    int fifths = letter < 8 ? kLetterFifths[static_cast<std::size_t>(letter)] : 0;
    if (diao / 16 == 1) {
        fifths += 7;
    } else if (diao / 16 == 2) {
        fifths -= 7;
    }
    if (fifths > 7) {
        // Wraps the count into -7..7: a sharp B (5 + 7 = 12) becomes 0, and a flat B (5 - 7) gives
        // -2.
        fifths -= 12;
    } else if (fifths < -7) {
        fifths += 12;
    }
    return fifths;
}

}  // namespace lumora

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "view/SheetCanvas.h"

namespace lumora {

// A sheet of paper in points, with the margins left blank around the music.
struct SheetPaper {
    double width = 0.0;
    double height = 0.0;
    double marginLeft = 0.0;
    double marginTop = 0.0;
    double marginRight = 0.0;
    double marginBottom = 0.0;

    friend bool operator==(const SheetPaper&, const SheetPaper&) = default;
};

// The paper of a page size in millimetres (portrait or landscape as given), with margins
// of 18 mm at the sides and 15 mm at the top and the foot.
SheetPaper sheetPaper(double widthMm, double heightMm);

inline constexpr double kA4WidthMm = 210.0;
inline constexpr double kA4HeightMm = 297.0;
inline constexpr double kLetterWidthMm = 215.9;
inline constexpr double kLetterHeightMm = 279.4;

// How large the music is printed. The whole sheet scales with its digits, so that a larger
// size puts fewer measures on a line rather than crowding them.
enum class DigitSize : std::uint8_t { Small, Normal, Large };

// The size's scale of the whole sheet: 1 for the normal size.
double digitScale(DigitSize size);

inline constexpr int kMinMeasuresPerSystem = 2;
inline constexpr int kMaxMeasuresPerSystem = 8;

// What the user chose for the sheets of one print or export.
struct SheetOptions {
    SheetOptions() = default;
    SheetOptions(bool drums, std::string words, std::string music)
        : withDrums(drums), wordsBy(std::move(words)), musicBy(std::move(music)) {}

    bool withDrums = false;  // "打印时包括鼓点行"
    std::string wordsBy;     // credits on the right under the title; when set, in place of
    std::string musicBy;     // the song's own
    // The lines the user chose (drum lines among them whatever withDrums says); unset, the
    // lines a sheet shows by itself.
    std::optional<std::vector<int>> lines;
    int measuresPerSystem =
        0;  // 0: as many as fit, else kMinMeasuresPerSystem..kMaxMeasuresPerSystem
    DigitSize digitSize = DigitSize::Normal;
};

// Sizes of the engraved sheet, in points. The digits are 15-point bold figures: about 4 mm
// of ink, for reading on a stand at arm's length. Lyrics are four fifths of that.
namespace sheet {

inline constexpr double kDigitPoints = 15.0;
inline constexpr double kLyricPoints = kDigitPoints * 0.8;
inline constexpr double kChordPoints = 11.0;
inline constexpr double kAccidentalPoints = 11.0;
inline constexpr double kTripletPoints = 9.0;
inline constexpr double kBarNumberPoints = 8.0;
inline constexpr double kLabelPoints = 10.0;
inline constexpr double kDrumPoints = 9.0;
inline constexpr double kTitlePoints = 20.0;
inline constexpr double kHeadingPoints = 12.0;
inline constexpr double kSubtitlePoints = 13.0;
inline constexpr double kCreditPoints = 10.5;
inline constexpr double kPageNumberPoints = 9.0;
inline constexpr double kJumpPoints = 10.0;
inline constexpr double kEndingPoints = 9.0;

inline constexpr SheetFont kDigitFont{SheetFace::Digit, kDigitPoints};
inline constexpr SheetFont kLyricFont{SheetFace::Words, kLyricPoints};
inline constexpr SheetFont kChordFont{SheetFace::Symbol, kChordPoints};
inline constexpr SheetFont kAccidentalFont{SheetFace::Symbol, kAccidentalPoints};
inline constexpr SheetFont kTripletFont{SheetFace::Italic, kTripletPoints};
inline constexpr SheetFont kBarNumberFont{SheetFace::Italic, kBarNumberPoints};
inline constexpr SheetFont kLabelFont{SheetFace::Words, kLabelPoints};
inline constexpr SheetFont kDrumFont{SheetFace::Words, kDrumPoints};
inline constexpr SheetFont kTitleFont{SheetFace::Words, kTitlePoints};
inline constexpr SheetFont kHeadingFont{SheetFace::Symbol, kHeadingPoints};
inline constexpr SheetFont kSubtitleFont{SheetFace::Words, kSubtitlePoints};
inline constexpr SheetFont kCreditFont{SheetFace::Words, kCreditPoints};
inline constexpr SheetFont kPageNumberFont{SheetFace::Words, kPageNumberPoints};
inline constexpr SheetFont kJumpFont{SheetFace::Italic, kJumpPoints};
inline constexpr SheetFont kEndingFont{SheetFace::Symbol, kEndingPoints};

// Bar lines, in points: the thin line, the thick one of a final bar or a repeat, the white
// between two lines of one bar, and between a repeat's thin line and its dots.
inline constexpr double kBarWidth = 0.5;
inline constexpr double kThickBarWidth = 2.2;
inline constexpr double kBarSpace = 2.0;
inline constexpr double kRepeatDotGap = 1.6;

// Ascent of the Chinese face and of the Latin faces, as fractions of their size: where a
// row's baseline lies below the row's top.
inline constexpr double kWordsAscent = 0.88;
inline constexpr double kSymbolAscent = 0.76;

}  // namespace sheet

// Vertical measures of a melody row, from the height h of its digits. Offsets are from the
// digits' baseline, downwards positive.
struct MelodyRowMetrics {
    double h = 0.0;

    double dotRadius() const { return 0.1 * h; }
    double dotStep() const { return 0.3 * h; }  // between two dots of a kind
    double underlineThickness() const { return 0.07 * h; }
    // Top edge of underline `level` (from 0).
    double underline(int level) const { return 0.2 * h + level * 0.2 * h; }
    // Centre of octave dot `index` (from 0) below a note with `underlines` underlines.
    double dotBelow(int underlines, int index) const {
        return 0.2 * h + underlines * 0.2 * h + 0.14 * h + index * 0.3 * h;
    }
    // Centre of octave dot `index` above a note.
    double dotAbove(int index) const { return -1.28 * h - index * 0.3 * h; }
    // Where arcs and brackets stand over a note with `dots` octave dots above it.
    double arcFoot(int dots) const { return dots > 0 ? dotAbove(dots - 1) - 0.3 * h : -1.2 * h; }
    double arcHeight() const { return 0.4 * h; }
    double barTop() const { return -1.3 * h; }
    double barBottom() const { return 0.45 * h; }
    // Centres of a repeat's two dots, in the spaces either side of the digits' middle.
    double repeatDotHigh() const { return -0.75 * h; }
    double repeatDotLow() const { return -0.25 * h; }
    // How far a repeat sign reaches from its bar line into the measure, dots included.
    double repeatSignWidth() const {
        return sheet::kThickBarWidth + sheet::kBarSpace + sheet::kBarWidth + sheet::kRepeatDotGap +
               2.0 * dotRadius();
    }
};

}  // namespace lumora

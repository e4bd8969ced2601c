/*
 * Converts page sizes from millimetres to points with fixed margins, maps each digit size to its
 * scale, and estimates text width by counting characters instead of measuring glyphs.
 */
#include "view/SheetStyle.h"

#include <optional>
#include <string>

#include "model/Utf8.h"

namespace lumora {

namespace {

constexpr double kMarginSideMm = 18.0;
constexpr double kMarginEndMm = 15.0;
constexpr double kPointsPerMm = 72.0 / 25.4;

bool wideCharacter(char32_t c) {
    // The ranges of the East Asian wide and full-width characters the songs use.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

}  // namespace

SheetPaper sheetPaper(double widthMm, double heightMm) {
    // The order follows SheetPaper's fields: width, height, left, top, right, bottom. The sides
    // take 18 mm and the top and foot take 15 mm.
    return {widthMm * kPointsPerMm,      heightMm * kPointsPerMm,      kMarginSideMm * kPointsPerMm,
            kMarginEndMm * kPointsPerMm, kMarginSideMm * kPointsPerMm, kMarginEndMm * kPointsPerMm};
}

double digitScale(DigitSize size) {
    switch (size) {
        case DigitSize::Small:
            return 0.85;
        case DigitSize::Large:
            return 1.2;
        case DigitSize::Normal:
            break;
    }
    // Normal, and any value outside the enum, scales by 1.
    return 1.0;
}

double NominalSheetMetrics::width(std::string_view utf8, const SheetFont& font) const {
    // When fromUtf8 yields nothing, the text measures 0.
    const std::optional<std::u32string> chars = fromUtf8(utf8);
    if (!chars) {
        return 0.0;
    }
    double ems = 0.0;
    for (const char32_t c : *chars) {
        // For example, "Ab中" at 12 points measures (0.6 + 0.6 + 1.0) × 12 = 26.4.
        ems += wideCharacter(c) ? 1.0 : 0.6;
    }
    return ems * font.points;
}

}  // namespace lumora

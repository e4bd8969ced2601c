#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "view/BezierPath.h"

namespace lumora {

// The faces of an engraved sheet. Which font stands behind each is the output's business.
enum class SheetFace : std::uint8_t {
    Digit,   // the bold digits of notes and rests
    Symbol,  // Latin text and the music signs: key, tempo, chord names, ♯ ♭ ♮ ♩
    Italic,  // the "3" of a triplet and the bar numbers
    Words,   // Chinese text: title, lyrics, part names, page numbers
};

struct SheetFont {
    SheetFace face = SheetFace::Words;
    double points = 10.0;

    friend bool operator==(const SheetFont&, const SheetFont&) = default;
};

// A point on the page, in points (1/72 inch) from its top-left corner.
using SheetPoint = PathPoint;
// A closed outline made of cubic Bézier pieces, filled black; or, stroked, an open line.
using SheetPath = BezierPath;

// What an engraved page is drawn with: text in a face, and filled shapes. Everything is in
// points on the paper, so a PDF or a printer keeps it as vectors and text.
class SheetCanvas {
  public:
    virtual ~SheetCanvas() = default;

    // Text with the left end of its baseline at (x, baseline).
    virtual void text(double x, double baseline, std::string_view utf8, const SheetFont& font) = 0;
    virtual void fillRect(double x, double y, double width, double height) = 0;
    virtual void fillDot(double centreX, double centreY, double radius) = 0;
    virtual void fillPath(const SheetPath& path) = 0;
    // The path as an open line of the given width, with round ends and joins.
    virtual void strokePath(const SheetPath& path, double width) = 0;
};

// The sizes of text in the faces of an output.
class SheetMetrics {
  public:
    virtual ~SheetMetrics() = default;

    // Advance width of the text, in points.
    virtual double width(std::string_view utf8, const SheetFont& font) const = 0;
    // Height of a digit above the baseline, as a fraction of the digit face's size.
    virtual double digitHeight() const = 0;
};

// Sizes without a font: digits and Latin text half an em and a little, Chinese text one em.
// The layout's tests and tools that never draw use it.
class NominalSheetMetrics final : public SheetMetrics {
  public:
    double width(std::string_view utf8, const SheetFont& font) const override;
    double digitHeight() const override { return 0.73; }
};

}  // namespace lumora

#pragma once

#include <cstdint>
#include <string_view>

#include "view/BezierPath.h"

namespace lumora {

// Pictures of the note-symbol list ImageList1, numbered from 1 as the note
// toolbar and the renderer use them.
enum class SymbolPicture : std::uint8_t {
    Arrow = 1,  // the "no tool" button
    Rest = 2,   // "0"; digits 1..7 follow as 3..9
    Digit1 = 3,
    Digit7 = 9,
    Sharp = 10,
    Flat = 11,
    Natural = 12,
    BarLine = 13,
    Dot = 14,
    Dash = 15,
    InstrumentMark = 16,
    TempoMark = 17,
    VolumeMark = 18,
    OctaveMark = 19,
    Triplet = 20,
    Tie = 21,
    Eraser = 22,
};
inline constexpr int kSymbolPictureCount = 22;
// The triplet mark's side at its natural size: 5 pixels.
inline constexpr int kTripletMarkTwips = 75;

// Which end of a text stands at the point it is drawn at.
enum class TextAnchor : std::uint8_t { Left, Right };

// The drawing operations the score needs from an off-screen picture. Text and
// lines are placed in pixels, pictures in twips (15 twips to a pixel).
class Canvas {
  public:
    virtual ~Canvas() = default;

    // Fills the picture with its background colour.
    virtual void clear() = 0;
    // Size in points of the score font; later text uses it.
    virtual void setFontSize(double points) = 0;
    virtual double fontSize() const = 0;
    // UTF-8 text with its top-left corner at pixel (x, y), transparent background.
    virtual void text(int x, int y, std::string_view utf8) = 0;
    // The width in pixels of a UTF-8 text drawn with text() at the font size in force.
    virtual double textWidth(std::string_view utf8) const = 0;
    // A one-pixel line from (x1, y1) towards (x2, y2); the end point itself is not drawn.
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    // Picture number `picture` of ImageList1 stretched into the box, in twips.
    virtual void picture(SymbolPicture picture, int xTwips, int yTwips, int widthTwips,
                         int heightTwips) = 0;
    // The triplet mark of ImageList3 at its natural size, top-left corner in twips.
    virtual void tripletMark(int xTwips, int yTwips) = 0;
    // The triplet mark enlarged to a square of sideTwips (its natural size is
    // kTripletMarkTwips), top-left corner in twips. A canvas that has only the
    // natural size draws that.
    virtual void scaledTripletMark(int xTwips, int yTwips, int sideTwips) {
        static_cast<void>(sideTwips);
        tripletMark(xTwips, yTwips);
    }
    // UTF-8 text in the italic face of the marks over the music, at the font size in force:
    // its top at y, its left (or right) end at x.
    virtual void italicText(int x, int y, std::string_view utf8, TextAnchor anchor) = 0;
    // The same in the bold italic face of the dynamics; a canvas without one uses the italic.
    virtual void boldItalicText(int x, int y, std::string_view utf8, TextAnchor anchor) {
        italicText(x, y, utf8, anchor);
    }
    // The width in pixels of a text drawn with italicText (or boldItalicText when bold); a
    // canvas that cannot tell gives the score font's.
    virtual double italicWidth(std::string_view utf8, bool bold) const {
        static_cast<void>(bold);
        return textWidth(utf8);
    }
    // The path, in pixels, stroked `width` pixels wide with round ends.
    virtual void strokePath(const BezierPath& path, double width) = 0;
    // Inverts every pixel of the box, in twips; doing it twice restores the picture.
    virtual void invertBox(int xTwips, int yTwips, int widthTwips, int heightTwips) = 0;
};

}  // namespace lumora

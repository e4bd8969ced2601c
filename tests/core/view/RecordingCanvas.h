/*
 * Records every drawing call a Canvas receives into plain value lists, so tests can compare what a
 * renderer drew with positions they work out by hand. Each override appends one record to its own
 * vector, and texts and italics also store the font size set by the most recent setFontSize.
 * clear() empties every list and counts its calls, which lets a test check that a paint started
 * from a blank canvas exactly once. Most record types compare member by member and print
 * themselves, so a gtest failure shows the drawn call in readable form. Text widths come from a
 * fixed per-character rule, so measured layouts come out the same on every machine.
 */
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "view/Canvas.h"

namespace lumora::test {

// One text() call in pixels. The defaulted == compares all four members, so an expected text must
// match its position, its string and its font size.
struct DrawnText {
    int x = 0;
    int y = 0;
    std::string text;
    double size = 0;  // points of the font in force

    friend bool operator==(const DrawnText&, const DrawnText&) = default;
    friend std::ostream& operator<<(std::ostream& os, const DrawnText& t) {
        return os << "text(" << t.x << ", " << t.y << ", \"" << t.text << "\", " << t.size << "pt)";
    }
};

struct DrawnLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;

    friend bool operator==(const DrawnLine&, const DrawnLine&) = default;
    friend std::ostream& operator<<(std::ostream& os, const DrawnLine& l) {
        return os << "line(" << l.x1 << ", " << l.y1 << " -> " << l.x2 << ", " << l.y2 << ")";
    }
};

// Unlike texts and lines, which are in pixels, the picture's box is kept in twips exactly as
// passed.
struct DrawnPicture {
    SymbolPicture picture = SymbolPicture::Arrow;
    int x = 0;  // twips, as the box
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const DrawnPicture&, const DrawnPicture&) = default;
    friend std::ostream& operator<<(std::ostream& os, const DrawnPicture& p) {
        return os << "picture " << static_cast<int>(p.picture) << " (" << p.x << ", " << p.y << ", "
                  << p.width << " x " << p.height << ")";
    }
};

// One invertBox call. It has no stream operator, so gtest prints a failing DrawnBox as raw bytes.
struct DrawnBox {
    int x = 0;  // twips
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const DrawnBox&, const DrawnBox&) = default;
};

struct DrawnMark {
    int x = 0;  // twips
    int y = 0;
    // Because of this default, tripletMark() records the same value as scaledTripletMark() called
    // with kTripletMarkTwips, so the two calls cannot be told apart in marks.
    int side = kTripletMarkTwips;

    friend bool operator==(const DrawnMark&, const DrawnMark&) = default;
    friend std::ostream& operator<<(std::ostream& os, const DrawnMark& m) {
        return os << "triplet mark (" << m.x << ", " << m.y << ", side " << m.side << ")";
    }
};

// Used for both the italicText and the boldItalicText lists. Printing shows "right" only for
// TextAnchor::Right and "left" for any other anchor.
struct DrawnItalic {
    int x = 0;
    int y = 0;
    std::string text;
    TextAnchor anchor = TextAnchor::Left;
    double size = 0;

    friend bool operator==(const DrawnItalic&, const DrawnItalic&) = default;
    friend std::ostream& operator<<(std::ostream& os, const DrawnItalic& t) {
        return os << "italic(" << t.x << ", " << t.y << ", \"" << t.text << "\", "
                  << (t.anchor == TextAnchor::Right ? "right" : "left") << ", " << t.size << "pt)";
    }
};

// It has no ==, so tests that check strokes must compare the path and the width themselves.
struct DrawnStroke {
    BezierPath path;
    double width = 0;
};

// Keeps every drawing call since the last clear, with the font size in force
// for texts.
class RecordingCanvas : public Canvas {
  public:
    // startSize is the size stamped onto texts drawn before the first setFontSize. Tests pass the
    // size the view is expected to find on entry.
    explicit RecordingCanvas(double startSize = 0) : size_(startSize) {}

    // Resets only the recorded lists. size_ is kept, and clears keeps counting.
    void clear() override {
        ++clears;
        texts.clear();
        lines.clear();
        pictures.clear();
        marks.clear();
        inverted.clear();
        italics.clear();
        boldItalics.clear();
        strokes.clear();
    }
    void setFontSize(double points) override { size_ = points; }
    double fontSize() const override { return size_; }
    void text(int x, int y, std::string_view utf8) override {
        texts.push_back({x, y, std::string(utf8), size_});
    }
    // A stand-in for the score font at 96 dpi: Latin letters half an em, other characters a
    // whole one.
    double textWidth(std::string_view utf8) const override { return nominalWidth(utf8, size_); }
    // Works on UTF-8 bytes. ASCII bytes add half an em. Continuation bytes 0x80–0xBF add nothing,
    // so each character is counted once by its lead byte. Lead bytes 0xC0–0xE1 add half an em and
    // 0xE2 and above a whole em. Multiplying by 4/3 turns points into 96-dpi pixels. For example,
    // "Am" at 12 pt is 1 em, which gives 16 px, and "节奏１" at 12 pt is 3 em, which gives 48 px.
    static double nominalWidth(std::string_view utf8, double points) {
        double ems = 0.0;
        for (const std::uint8_t byte : utf8) {
            if (byte < 0x80) {
                ems += 0.5;
            } else if (byte >= 0xC0) {
                ems += byte >= 0xE2 ? 1.0 : 0.5;
            }
        }
        return ems * points * 4.0 / 3.0;
    }
    void line(int x1, int y1, int x2, int y2) override { lines.push_back({x1, y1, x2, y2}); }
    void picture(SymbolPicture picture, int xTwips, int yTwips, int widthTwips,
                 int heightTwips) override {
        pictures.push_back({picture, xTwips, yTwips, widthTwips, heightTwips});
    }
    void tripletMark(int xTwips, int yTwips) override { marks.push_back({xTwips, yTwips}); }
    void scaledTripletMark(int xTwips, int yTwips, int sideTwips) override {
        marks.push_back({xTwips, yTwips, sideTwips});
    }
    void invertBox(int xTwips, int yTwips, int widthTwips, int heightTwips) override {
        inverted.push_back({xTwips, yTwips, widthTwips, heightTwips});
    }

    void italicText(int x, int y, std::string_view utf8, TextAnchor anchor) override {
        italics.push_back({x, y, std::string(utf8), anchor, size_});
    }
    void boldItalicText(int x, int y, std::string_view utf8, TextAnchor anchor) override {
        boldItalics.push_back({x, y, std::string(utf8), anchor, size_});
    }
    void strokePath(const BezierPath& path, double width) override {
        strokes.push_back({path, width});
    }

    // True when nothing has been drawn since construction or the last clear. The clear count and
    // the font size do not count as drawing.
    bool empty() const {
        return texts.empty() && lines.empty() && pictures.empty() && marks.empty() &&
               inverted.empty() && italics.empty() && boldItalics.empty() && strokes.empty();
    }

    // Number of clear() calls since construction. It is never reset.
    int clears = 0;
    std::vector<DrawnText> texts;
    std::vector<DrawnLine> lines;
    std::vector<DrawnPicture> pictures;
    std::vector<DrawnMark> marks;
    std::vector<DrawnBox> inverted;
    std::vector<DrawnItalic> italics;
    std::vector<DrawnItalic> boldItalics;  // the dynamics
    std::vector<DrawnStroke> strokes;

  private:
    double size_;
};

}  // namespace lumora::test

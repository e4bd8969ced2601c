#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/ViewLayout.h"

namespace lumora {

struct Song;

// Printed sheets are laid out in the pixels of the score view (96 to the inch) and shrunk
// onto the paper by this factor: the view's 18-point digits print at 13.5 points, which
// puts four to six measures on a line of A4.
inline constexpr double kSheetScale = 0.75;

// A sheet of paper in the view's pixels, with the margins left blank around the score.
struct SheetPaper {
    int width = 0;
    int height = 0;
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;

    friend bool operator==(const SheetPaper&, const SheetPaper&) = default;
};

// The paper of a page size in millimetres (portrait or landscape as given), with margins
// of 18 mm at the sides and 15 mm at the top and the foot.
SheetPaper sheetPaper(double widthMm, double heightMm);

// One line of the song in one system. The line is drawn as the view draws it in a view row
// whose top lies at y; its ink reaches from inkTop to inkBottom.
struct SheetRow {
    int line = 0;
    int y = 0;
    int inkTop = 0;
    int inkBottom = 0;
};

// A stretch of the song across the page: the columns firstColumn..lastColumn, every shown
// line of them in line order. A system starts on a bar line and ends on the next one that
// fits, where the next system starts again. Only a single measure wider than the page is cut
// (cut is set), where the page ends.
struct SheetSystem {
    int firstColumn = 0;
    int lastColumn = 0;
    bool cut = false;
    std::vector<SheetRow> rows;
};

// A text of the page with its top-left corner at (x, y), in the score font.
struct SheetText {
    int x = 0;
    int y = 0;
    double points = 0;
    std::string text;
};

struct SheetPage {
    std::vector<SheetText> texts;  // the heading on the first page, the page number on each
    std::vector<SheetSystem> systems;
};

struct SheetLayout {
    SheetPaper paper;
    int left = 0;                  // x of the first column of every system
    int columnWidth = 12;          // pixels
    std::vector<SheetPage> pages;  // at least one
};

// The whole song on pages of the given paper. Shown are the chord line when its kind is the
// chord kind and every other line of a kind (lines of empty kind are left out); the heading
// gives the title, the key with the time signature, and the tempo.
SheetLayout layoutSheet(const Song& song, const ViewLayout& layout, const SheetPaper& paper);

// "第 1 页 共 3 页".
std::string pageNumberText(int page, int pageCount);

// Width in pixels of one line of text in the score font: the font's CJK face sets full-width
// characters one em wide and the others half an em. Used to centre texts without a font.
int sheetTextWidth(std::string_view utf8, double points);

}  // namespace lumora

#include "view/PageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "model/CellGrid.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/Utf8.h"
#include "view/ViewGeometry.h"

namespace lumora {

namespace {

constexpr double kMarginSideMm = 18.0;
constexpr double kMarginEndMm = 15.0;

// Heading and foot, in points of the score font (shrunk with the rest by kSheetScale).
constexpr double kTitlePoints = 27.0;
constexpr double kHeadingPoints = 15.0;
constexpr double kPageNumberPoints = 12.0;
constexpr int kHeadingGap = 6;     // pixels between the heading's lines
constexpr int kHeadingBelow = 24;  // pixels from the heading to the first system
constexpr int kFootGap = 16;       // pixels between the last system and the page number

constexpr int kRowGap = 4;      // pixels between the ink of two rows of a system
constexpr int kSystemGap = 28;  // pixels between two systems
// Tie and triplet arcs rise this far above the top of a melody row.
constexpr int kArcRise = 4;

int pixelSize(double points) {
    return std::max(1, static_cast<int>(std::nearbyint(points * 96.0 / 72.0)));
}

int mmToPixels(double mm) {
    return static_cast<int>(std::lround(mm / 25.4 * 96.0 / kSheetScale));
}

// Where the ink of a row lies, from the top of its view row: the drawing of the view, which
// leaves each line a 70-pixel row, packed tight for paper.
struct RowInk {
    int top = 0;
    int bottom = 0;
};

RowInk rowInk(int line, const std::string& kind, const ViewLayout& layout) {
    const double digit = layout.DigitHeight / static_cast<double>(kTwipsPerPixel);
    const int digitTop = roundPixel(digit * 0.5);
    const LineRole role = lineRole(kind);
    if (line == kChordLine || role == LineRole::Drums) {
        // The cell's text and the pattern's name 15 pixels lower, both at two thirds.
        return {0, 15 + roundPixel(digit * 2.0 / 3.0) + 2};
    }
    if (role == LineRole::Lyrics) {
        return {digitTop, digitTop + roundPixel(digit * 0.5) + 3};
    }
    // The bar line reaches two digit heights below the top of the digit.
    return {-kArcRise, digitTop + roundPixel(2 * digit)};
}

bool shownLine(const Song& song, int line) {
    const std::string& kind = song.Tracks[static_cast<std::size_t>(line)].shuxing;
    return line == kChordLine ? kind == kKindChord : !kind.empty();
}

// The bar-line columns of the shown lines, with the song's first and last columns always
// among them: measure i spans bounds[i - 1]..bounds[i], sharing its bar lines.
std::vector<int> measureBoundaries(const Song& song, const std::vector<int>& lines, int end) {
    std::vector<int> bounds;
    for (int col = 0; col < end; ++col) {
        const bool bar = std::any_of(lines.begin(), lines.end(), [&](int line) {
            return cellCode(song.ScoreGrid.note(col, line)) == kCodeBar;
        });
        if (bar || col == 0) {
            bounds.push_back(col);
        }
    }
    if (bounds.back() != end - 1) {
        bounds.push_back(end - 1);
    }
    return bounds;
}

// The systems: whole measures while they fit, each system starting on the bar line that ended
// the one before, so that the lyric over that bar line is shown once. A measure wider than a
// system is cut into system-wide pieces that never leave its closing bar line alone; its last
// piece starts a system that goes on as usual.
std::vector<SheetSystem> systemColumns(const std::vector<int>& bounds, int capacity) {
    std::vector<SheetSystem> systems;
    int start = bounds.front();
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        const int bar = bounds[i];
        if (bar - start + 1 > capacity && start < bounds[i - 1]) {
            systems.push_back({start, bounds[i - 1], false, {}});
            start = bounds[i - 1];
        }
        while (bar - start + 1 > capacity) {
            int pieceEnd = start + capacity - 1;
            if (bar - pieceEnd == 1) {
                --pieceEnd;
            }
            systems.push_back({start, pieceEnd, true, {}});
            start = pieceEnd + 1;
        }
    }
    if (start < bounds.back()) {
        systems.push_back({start, bounds.back(), false, {}});
    }
    return systems;
}

SheetText centred(const SheetPaper& paper, int y, double points, std::string text) {
    const int room = paper.width - paper.marginLeft - paper.marginRight;
    const int x = paper.marginLeft + std::max(0, (room - sheetTextWidth(text, points)) / 2);
    return {x, y, points, std::move(text)};
}

}  // namespace

SheetPaper sheetPaper(double widthMm, double heightMm) {
    return {mmToPixels(widthMm),      mmToPixels(heightMm),      mmToPixels(kMarginSideMm),
            mmToPixels(kMarginEndMm), mmToPixels(kMarginSideMm), mmToPixels(kMarginEndMm)};
}

SheetLayout layoutSheet(const Song& song, const ViewLayout& layout, const SheetPaper& paper) {
    SheetLayout sheet;
    sheet.paper = paper;
    sheet.left = paper.marginLeft;
    sheet.columnWidth = std::max(1, layout.ColumnWidth / kTwipsPerPixel);

    // The heading.
    const SongHeaderView header = ShowSongHeader(song);
    SheetPage first;
    int y = paper.marginTop;
    if (!header.titleBox.empty()) {
        first.texts.push_back(centred(paper, y, kTitlePoints, header.titleBox));
    }
    y += pixelSize(kTitlePoints) + kHeadingGap;
    std::string keyAndTime = header.keyButton;
    if (!header.timeSignature.empty()) {
        keyAndTime += "  " + header.timeSignature;
    }
    first.texts.push_back({paper.marginLeft, y, kHeadingPoints, keyAndTime});
    y += pixelSize(kHeadingPoints) + kHeadingGap;
    first.texts.push_back({paper.marginLeft, y, kHeadingPoints, header.tempoText});
    y += pixelSize(kHeadingPoints) + kHeadingBelow;
    sheet.pages.push_back(std::move(first));

    std::vector<int> lines;
    for (int line = 0; line < kLines; ++line) {
        if (shownLine(song, line)) {
            lines.push_back(line);
        }
    }

    // One system's rows from the top of its ink; every system has the same.
    std::vector<SheetRow> rows;
    int systemHeight = 0;
    for (int line : lines) {
        const RowInk ink =
            rowInk(line, song.Tracks[static_cast<std::size_t>(line)].shuxing, layout);
        const int rowY = systemHeight - ink.top;
        rows.push_back({line, rowY, systemHeight, rowY + ink.bottom});
        systemHeight = rowY + ink.bottom + kRowGap;
    }
    systemHeight -= kRowGap;

    const int pageNumberY = paper.height - paper.marginBottom - pixelSize(kPageNumberPoints);
    const int bottom = pageNumberY - kFootGap;
    if (!lines.empty()) {
        const int end = std::clamp<int>(song.SongHeader.EndColumn, 1, kColumns);
        const int room = paper.width - paper.marginLeft - paper.marginRight;
        const int capacity = std::max(3, room / sheet.columnWidth);
        for (SheetSystem& system : systemColumns(measureBoundaries(song, lines, end), capacity)) {
            // A system taller than a whole page goes on a page of its own and runs over the
            // foot: splitting it would part a melody from its lyrics.
            if (y + systemHeight > bottom && !sheet.pages.back().systems.empty()) {
                sheet.pages.emplace_back();
                y = paper.marginTop;
            }
            system.rows = rows;
            for (SheetRow& row : system.rows) {
                row.y += y;
                row.inkTop += y;
                row.inkBottom += y;
            }
            sheet.pages.back().systems.push_back(std::move(system));
            y += systemHeight + kSystemGap;
        }
    }

    const int count = static_cast<int>(sheet.pages.size());
    for (int i = 0; i < count; ++i) {
        sheet.pages[static_cast<std::size_t>(i)].texts.push_back(
            centred(paper, pageNumberY, kPageNumberPoints, pageNumberText(i + 1, count)));
    }
    return sheet;
}

std::string pageNumberText(int page, int pageCount) {
    return "第 " + std::to_string(page) + " 页 共 " + std::to_string(pageCount) + " 页";
}

int sheetTextWidth(std::string_view utf8, double points) {
    const std::optional<std::u32string> chars = fromUtf8(utf8);
    if (!chars) {
        return 0;
    }
    int halves = 0;
    for (const char32_t c : *chars) {
        // The ranges of the East Asian wide and full-width characters the songs use.
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
        halves += wide ? 2 : 1;
    }
    return halves * pixelSize(points) / 2;
}

}  // namespace lumora

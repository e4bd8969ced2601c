#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RecordingCanvas.h"
#include "SongFixtures.h"
#include "harmony/KeyChordCodes.h"
#include "model/LineKinds.h"
#include "model/Utf8.h"
#include "view/PageLayout.h"
#include "view/SheetPainter.h"

namespace lumora::test {
namespace {

constexpr int kColumn = 12;    // pixels, the standard layout's column
constexpr int kCapacity = 30;  // columns on one line of the test paper
constexpr int kMargin = 20;

// Paper with room for kCapacity columns across.
SheetPaper testPaper(int height) {
    return {2 * kMargin + kCapacity * kColumn + 5, height, kMargin, kMargin, kMargin, kMargin};
}

constexpr std::uint8_t degree(int d) {
    return static_cast<std::uint8_t>(d + 1);
}

// Appends a measure `width` columns wide, its closing bar line included, on every line in use:
// a note in its first column and in every third column after it.
void appendMeasure(Song& song, int width) {
    const int start = song.SongHeader.EndColumn;
    for (int line = 0; line < kLines; ++line) {
        if (song.Tracks[line].shuxing.empty()) {
            continue;
        }
        for (int col = start; col < start + width - 1; col += 3) {
            setCell(song, line, col, degree(1 + (col % 7)));
        }
        setCell(song, line, start + width - 1, kCodeBar);
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(start + width);
}

// Lyrics of one distinct character per column, up to and with EndColumn.
void fillLyrics(Song& song, int line) {
    std::u32string& geci = song.Tracks[line].geci;
    geci.clear();
    for (int col = 0; col <= song.SongHeader.EndColumn; ++col) {
        geci.push_back(static_cast<char32_t>(U'一' + col));
    }
}

std::vector<std::pair<int, int>> columnsOf(const SheetLayout& sheet) {
    std::vector<std::pair<int, int>> columns;
    for (const SheetPage& page : sheet.pages) {
        for (const SheetSystem& system : page.systems) {
            columns.emplace_back(system.firstColumn, system.lastColumn);
        }
    }
    return columns;
}

class PageLayoutTest : public ::testing::Test {
  protected:
    PageLayoutTest() : song(startUpSong()) {}

    void measures(std::initializer_list<int> widths) {
        for (int width : widths) {
            appendMeasure(song, width);
        }
    }

    Song song;
};

TEST_F(PageLayoutTest, SystemsBreakOnlyAtBarLinesAndTakeEveryMeasureThatFits) {
    const std::vector<int> widths = {9, 13, 7, 17, 9, 9, 11, 5, 21, 9, 29, 8, 8, 8, 8};
    for (int width : widths) {
        appendMeasure(song, width);
    }
    std::set<int> bars = {0};
    for (int col = 0, i = 0; i < static_cast<int>(widths.size()); ++i) {
        col += widths[static_cast<std::size_t>(i)];
        bars.insert(col);
    }
    const std::vector<std::pair<int, int>> systems =
        columnsOf(layoutSheet(song, {}, testPaper(3000)));
    ASSERT_FALSE(systems.empty());

    int next = 0;  // each system opens with the bar line that closed the one before
    for (std::size_t i = 0; i < systems.size(); ++i) {
        const auto [first, last] = systems[i];
        SCOPED_TRACE(std::to_string(first) + ".." + std::to_string(last));
        EXPECT_EQ(first, next);
        EXPECT_TRUE(bars.contains(first));
        EXPECT_TRUE(bars.contains(last));
        EXPECT_LE(last - first + 1, kCapacity);
        if (i + 1 < systems.size()) {
            // The next measure would not have fitted.
            const int nextBar = *bars.upper_bound(last);
            EXPECT_GT(nextBar - first + 1, kCapacity);
        }
        next = last;
    }
    EXPECT_EQ(next, song.SongHeader.EndColumn - 1);
}

TEST_F(PageLayoutTest, AMeasureWiderThanALineIsCutWhereTheLineEnds) {
    struct Case {
        std::vector<int> widths;
        std::vector<std::pair<int, int>> systems;
    };
    const std::vector<Case> cases = {
        {{9, 70, 9}, {{0, 9}, {9, 38}, {39, 68}, {69, 88}}},
        // A piece never leaves the closing bar line alone on the next line.
        {{30}, {{0, 28}, {29, 30}}},
    };
    for (const Case& c : cases) {
        song = startUpSong();
        for (int width : c.widths) {
            appendMeasure(song, width);
        }
        EXPECT_EQ(columnsOf(layoutSheet(song, {}, testPaper(3000))), c.systems);
    }
}

TEST_F(PageLayoutTest, EveryLineOfAKindIsShownInLineOrderAndEmptyKindsAreLeftOut) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string_view>> kinds;  // on top of the start-up song
        std::vector<int> lines;
    };
    const std::vector<Case> cases = {
        {"start-up song", {}, {0, 1}},
        {"lyrics, drums and a melody among unused lines",
         {{3, kKindLyrics}, {5, kKindDrums}, {7, kKindMelody}, {20, kKindLyrics}},
         {0, 1, 3, 5, 7, 20}},
        {"chord line of another kind", {{0, kKindMelody}, {2, kKindLyrics}}, {1, 2}},
        {"no chord line and no melody", {{0, ""}, {1, ""}, {4, kKindMelody}}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        song = startUpSong();
        for (const auto& [line, kind] : c.kinds) {
            song.Tracks[line].shuxing = std::string(kind);
        }
        measures({9, 9, 9, 9, 9});
        const SheetLayout sheet = layoutSheet(song, {}, testPaper(3000));
        ASSERT_EQ(sheet.pages.size(), 1u);
        ASSERT_EQ(sheet.pages[0].systems.size(), 2u);
        int systemBottom = 0;
        for (const SheetSystem& system : sheet.pages[0].systems) {
            std::vector<int> lines;
            EXPECT_GT(system.rows.front().inkTop, systemBottom);
            for (std::size_t i = 0; i < system.rows.size(); ++i) {
                const SheetRow& row = system.rows[i];
                lines.push_back(row.line);
                EXPECT_LT(row.inkTop, row.inkBottom);
                if (i > 0) {
                    EXPECT_LE(system.rows[i - 1].inkBottom, row.inkTop) << "row " << i;
                }
            }
            EXPECT_EQ(lines, c.lines);
            systemBottom = system.rows.back().inkBottom;
        }
    }
}

TEST_F(PageLayoutTest, PagesHoldWhatFitsAndAreNumberedAtTheFoot) {
    song.SongHeader.Title = "茉莉花";
    song.SongHeader.TimeSignature = kTime34;
    song.SongHeader.Diao = static_cast<std::int16_t>(diaoFromName("#F"));
    song.SongHeader.Tempo = 96;
    song.Tracks[2].shuxing = std::string(kKindLyrics);
    for (int i = 0; i < 60; ++i) {
        appendMeasure(song, 9);  // three measures to a system: 20 systems
    }
    const SheetPaper paper = testPaper(900);
    const SheetLayout sheet = layoutSheet(song, {}, paper);

    ASSERT_GE(sheet.pages.size(), 3u);
    const int count = static_cast<int>(sheet.pages.size());
    std::size_t systems = 0;
    for (int p = 0; p < count; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const SheetPage& page = sheet.pages[static_cast<std::size_t>(p)];
        ASSERT_FALSE(page.systems.empty());
        systems += page.systems.size();
        const SheetText& foot = page.texts.back();
        EXPECT_EQ(foot.text, pageNumberText(p + 1, count));
        EXPECT_GE(page.systems.front().rows.front().inkTop, paper.marginTop);
        EXPECT_LT(page.systems.back().rows.back().inkBottom, foot.y);
        EXPECT_LE(foot.y + 16, paper.height - paper.marginBottom);
        // Pages after the first are filled alike; only the last may hold fewer.
        if (p > 1 && p + 1 < count) {
            EXPECT_EQ(page.systems.size(), sheet.pages[1].systems.size());
        }
    }
    EXPECT_EQ(systems, 20u);
    EXPECT_EQ(pageNumberText(1, 3), "第 1 页 共 3 页");

    // The heading on the first page only: the title centred, then key, time and tempo at left.
    std::vector<std::string> heading;
    for (const SheetText& text : sheet.pages[0].texts) {
        heading.push_back(text.text);
    }
    const std::vector<std::string> expected = {"茉莉花", "1=#F  3/4", "每分钟96拍",
                                               pageNumberText(1, count)};
    EXPECT_EQ(heading, expected);
    const SheetText& title = sheet.pages[0].texts[0];
    const int titleMiddle = title.x + sheetTextWidth(title.text, title.points) / 2;
    EXPECT_NEAR(titleMiddle, paper.width / 2, 1);
    EXPECT_EQ(sheet.pages[0].texts[1].x, paper.marginLeft);
    EXPECT_LT(title.y, sheet.pages[0].texts[1].y);
    EXPECT_LT(sheet.pages[0].texts[2].y, sheet.pages[0].systems.front().rows.front().inkTop);
    EXPECT_EQ(sheet.pages[1].texts.size(), 1u);
}

TEST_F(PageLayoutTest, ASystemTallerThanAPageGetsAPageOfItsOwn) {
    for (int line = 2; line < kLines; ++line) {
        song.Tracks[line].shuxing = std::string(kKindMelody);
    }
    measures({9, 9, 9, 9, 9, 9, 9, 9});
    const SheetLayout sheet = layoutSheet(song, {}, testPaper(600));
    ASSERT_EQ(sheet.pages.size(), 3u);
    for (const SheetPage& page : sheet.pages) {
        EXPECT_EQ(page.systems.size(), 1u);
        EXPECT_EQ(page.systems[0].rows.size(), static_cast<std::size_t>(kLines));
    }
}

TEST_F(PageLayoutTest, ASongWithNoLineShownIsOnePageWithItsHeading) {
    song.Tracks[0].shuxing.clear();
    song.Tracks[1].shuxing.clear();
    const SheetLayout sheet = layoutSheet(song, {}, testPaper(900));
    ASSERT_EQ(sheet.pages.size(), 1u);
    EXPECT_TRUE(sheet.pages[0].systems.empty());
    EXPECT_EQ(sheet.pages[0].texts.back().text, "第 1 页 共 1 页");
}

TEST(SheetPaperTest, MarginsAndSizeFollowThePaper) {
    // A4 in 96-dpi pixels shrunk by three quarters.
    const SheetPaper a4 = sheetPaper(210, 297);
    EXPECT_EQ(a4.width, 1058);
    EXPECT_EQ(a4.height, 1497);
    EXPECT_EQ(a4.marginLeft, a4.marginRight);
    EXPECT_GT(a4.marginLeft, a4.marginTop);
    const SheetPaper landscape = sheetPaper(297, 210);
    EXPECT_EQ(landscape.width, a4.height);
    EXPECT_EQ(landscape.height, a4.width);
}

// Drawing a page: the texts where the layout put them, every line's row by the view's rules.
class SheetPainterTest : public PageLayoutTest {
  protected:
    SheetPainterTest() {
        song.Tracks[2].shuxing = std::string(kKindLyrics);
        measures({9, 13, 9, 9, 13, 9});
        fillLyrics(song, 2);
        sheet = layoutSheet(song, {}, testPaper(3000));
    }

    RecordingCanvas paint(int page) {
        RecordingCanvas canvas(30);
        paintSheetPage(song, {}, sheet, page, canvas);
        EXPECT_EQ(canvas.clears, 1);
        return canvas;
    }

    const SheetRow& row(const SheetSystem& system, int line) {
        return *std::find_if(system.rows.begin(), system.rows.end(),
                             [line](const SheetRow& r) { return r.line == line; });
    }

    SheetLayout sheet;
};

TEST_F(SheetPainterTest, NotesAndLyricsKeepTheirColumnsInEverySystem) {
    const RecordingCanvas canvas = paint(0);
    const std::vector<SheetSystem>& systems = sheet.pages[0].systems;
    ASSERT_GE(systems.size(), 2u);
    std::u32string lyrics;
    for (const SheetSystem& system : systems) {
        SCOPED_TRACE(system.firstColumn);
        const int melodyY = row(system, 1).y;
        const int lyricsY = row(system, 2).y;
        // Every note of the melody over its column, counted from the system's first.
        for (int col = system.firstColumn; col <= system.lastColumn; ++col) {
            const std::uint8_t code = song.ScoreGrid.note(col, 1);
            if (code < 1 || code > 8) {
                continue;
            }
            const DrawnText digit{sheet.left + (col - system.firstColumn) * kColumn, melodyY + 12,
                                  std::string(1, static_cast<char>('0' + code - 1)), 18};
            EXPECT_NE(std::find(canvas.texts.begin(), canvas.texts.end(), digit),
                      canvas.texts.end())
                << digit;
        }
        // The lyric of the system's first column starts at its left edge; the one over its
        // closing bar line opens the next system.
        const std::u32string& geci = song.Tracks[2].geci;
        const auto from = static_cast<std::size_t>(system.firstColumn);
        const auto count = static_cast<std::size_t>(system.lastColumn - system.firstColumn);
        lyrics += geci.substr(from, count);
        const DrawnText text{sheet.left, lyricsY + 12, toUtf8(geci.substr(from, count)), 9};
        EXPECT_NE(std::find(canvas.texts.begin(), canvas.texts.end(), text), canvas.texts.end())
            << text;
    }
    // Together the systems show every lyric once.
    EXPECT_EQ(lyrics, song.Tracks[2].geci.substr(0, song.SongHeader.EndColumn - 1));
    // The heading and the page number at their places.
    for (const SheetText& text : sheet.pages[0].texts) {
        const DrawnText drawn{text.x, text.y, text.text, text.points};
        EXPECT_NE(std::find(canvas.texts.begin(), canvas.texts.end(), drawn), canvas.texts.end())
            << drawn;
    }
}

TEST_F(SheetPainterTest, ArcsOverASystemBreakAreCutAtTheSystemsEdges) {
    const SheetSystem first = sheet.pages[0].systems[0];
    const SheetSystem second = sheet.pages[0].systems[1];
    // Tie the last note of the first system to the first note of the second.
    int from = first.lastColumn - 1;
    while (song.ScoreGrid.note(from, 1) == 0) {
        --from;
    }
    int to = second.firstColumn + 1;
    while (song.ScoreGrid.note(to, 1) == 0) {
        ++to;
    }
    song.ScoreGrid.note(from, 1) |= kFlagTie;

    const RecordingCanvas canvas = paint(0);
    // The melody has no underlines or octave dots: every line of its row is of the arc.
    const auto linesIn = [&](const SheetSystem& system) {
        std::vector<DrawnLine> lines;
        const SheetRow& melody = row(system, 1);
        for (const DrawnLine& l : canvas.lines) {
            if (l.y1 >= melody.inkTop && l.y1 < melody.inkBottom) {
                lines.push_back(l);
            }
        }
        return lines;
    };
    const int right = sheet.left + (first.lastColumn - first.firstColumn + 1) * kColumn;
    const std::vector<DrawnLine> end = linesIn(first);
    const std::vector<DrawnLine> start = linesIn(second);
    ASSERT_FALSE(end.empty());
    ASSERT_FALSE(start.empty());
    for (const DrawnLine& l : end) {
        EXPECT_GE(std::min(l.x1, l.x2), sheet.left + (from - first.firstColumn) * kColumn) << l;
        EXPECT_LE(std::max(l.x1, l.x2), right) << l;
    }
    for (const DrawnLine& l : start) {
        EXPECT_GE(std::min(l.x1, l.x2), sheet.left) << l;
        EXPECT_LE(std::max(l.x1, l.x2), sheet.left + (to - second.firstColumn) * kColumn + 6) << l;
    }
    // Both pieces reach the break: the first runs to the right edge, the second from the left.
    const auto reach = [](const std::vector<DrawnLine>& lines, bool right) {
        int x = right ? 0 : 1 << 20;
        for (const DrawnLine& l : lines) {
            x = right ? std::max({x, l.x1, l.x2}) : std::min({x, l.x1, l.x2});
        }
        return x;
    };
    EXPECT_GE(reach(end, true), right - 1);
    EXPECT_LE(reach(start, false), sheet.left + 1);
}

}  // namespace
}  // namespace lumora::test

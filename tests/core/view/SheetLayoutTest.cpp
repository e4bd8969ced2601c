/*
 * Checks how layoutSheet turns a song into pages of systems for printing: spacing by duration,
 * breaks at bar lines, which lines become rows, the chord row, the heading, part names, bar
 * numbers and how pages fill. Each test writes measures through the fixture's addMeasure or
 * setCell, lays the song out on A4 through layout(), and walks the systems that systemsOf flattens
 * out of the pages. A system's x(column) is where that column's digit is centred, so adding or
 * subtracting half a digit's width turns it into a text edge. right() is the line every stretched
 * system must end on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "SheetFixture.h"
#include "harmony/KeyChordCodes.h"
#include "view/SheetLayout.h"

namespace lumora::test {
namespace {

// Tolerance for positions that should coincide.
constexpr double kNear = 1e-6;

class SheetLayoutTest : public ::testing::Test {
  protected:
    // Lays out the member song as it stands when called, with default options unless others are
    // given.
    SheetLayout layout(const SheetOptions& options = {}) const {
        return layoutSheet(song, metrics, paper, options);
    }

    double right() const { return paper.width - paper.marginRight; }

    Song song = sheetSong();
    NominalSheetMetrics metrics;
    SheetPaper paper = sheetPaper(kA4WidthMm, kA4HeightMm);
};

// Room from one slot to the next, by the slot's time, in the first system.
TEST_F(SheetLayoutTest, SystemsFillTheLineAndShareItOutByDuration) {
    // Each measure is eight notes plus its bar, nine columns in all: measure m holds notes 9m+1 to
    // 9m+8 and its bar at 9m+9.
    for (int m = 0; m < 12; ++m) {
        addMeasure(song, {{quarter(1)},
                          {quarter(2)},
                          {eighth(3)},
                          {eighth(4)},
                          {sixteenth(5)},
                          {sixteenth(6)},
                          {sixteenth(7)},
                          {sixteenth(1)}});
    }
    const SheetLayout sheet = layout();
    const std::vector<const SheetSystem*> systems = systemsOf(sheet);
    ASSERT_GE(systems.size(), 3u);
    const double digit = metrics.width("0", sheet::kDigitFont);
    for (const SheetSystem* system : systems) {
        SCOPED_TRACE(system->firstColumn);
        // Every system but a short last one reaches the right margin.
        if (!system->endsSong) {
            EXPECT_NEAR(system->x(system->lastColumn), right(), kNear);
        }
        // Measure by measure: quarter, quarter, eighth, eighth, four sixteenths.
        for (int open = system->firstColumn; open < system->lastColumn; open += 9) {
            // step[i] is the distance from one note to the next column, so the last step reaches
            // the closing bar.
            std::vector<double> step;
            for (int col = open + 1; col < open + 9; ++col) {
                step.push_back(system->x(col + 1) - system->x(col));
            }
            EXPECT_NEAR(step[0], step[1], kNear);
            EXPECT_NEAR(step[2] / step[3], 1.0, kNear);
            // A quarter's step divided by an eighth's equals durationSpring(96) over
            // durationSpring(48), the two arguments standing for those durations here.
            EXPECT_NEAR(step[1] / step[2], durationSpring(96) / durationSpring(48), kNear);
            // Sixteenths get less room than eighths, but never so little that their digits touch.
            EXPECT_GT(step[2], step[4]);
            for (double s : step) {
                EXPECT_GT(s, digit) << "notes must never touch";
            }
        }
    }
    // The song's last measure closes with the final double bar.
    EXPECT_TRUE(systems.back()->endsSong);
    // The last system ends on the song's last bar, which is one column before EndColumn.
    EXPECT_EQ(systems.back()->lastColumn, song.SongHeader.EndColumn - 1);
}

TEST_F(SheetLayoutTest, SystemsBreakAtBarLinesTakingWhatFitsAndAShortLastOneKeepsItsSpacing) {
    struct Case {
        const char* name;
        int measures;
        int notesPerMeasure;  // equal notes filling a 4/4 measure
        bool shortLast;       // the last system holds too little to be stretched
    };
    // Seventeen measures of quarters and nine of sixteenths both leave a short last system. Two
    // measures of 64 notes are each wider than the line, so even the last system ends at the right
    // margin.
    for (const Case& c : {Case{"quarters", 17, 4, true}, Case{"sixteenths", 9, 16, true},
                          Case{"a measure wider than the line", 2, 64, false}}) {
        SCOPED_TRACE(c.name);
        song = sheetSong();
        // Attribute code for the note length: 4 notes a measure give log2(1) = 0, 16 give log2(4)
        // = 2 and 64 give log2(16) = 4. The first two match quarter() and sixteenth().
        const auto code = static_cast<std::uint8_t>(std::log2(c.notesPerMeasure / 4));
        for (int m = 0; m < c.measures; ++m) {
            const int start = song.SongHeader.EndColumn;
            for (int i = 0; i < c.notesPerMeasure; ++i) {
                // The note bytes cycle through the digits 1 to 7, since the fixture writes a digit
                // as its value plus one.
                setCell(song, kMainMelodyLine, start + i, static_cast<std::uint8_t>(2 + i % 7),
                        code);
            }
            for (int line = 0; line < kLines; ++line) {
                setCell(song, line, start + c.notesPerMeasure, kCodeBar);
            }
            // EndColumn moves one past the bar so the next measure starts right after it.
            song.SongHeader.EndColumn = static_cast<std::int16_t>(start + c.notesPerMeasure + 1);
        }
        const SheetLayout sheet = layout();
        const std::vector<const SheetSystem*> systems = systemsOf(sheet);
        ASSERT_FALSE(systems.empty());
        // Each system starts on the bar where the one before it ended, and the first starts at
        // column 0.
        int next = 0;
        for (const SheetSystem* system : systems) {
            EXPECT_EQ(system->firstColumn, next);
            EXPECT_EQ(cellCode(song.ScoreGrid.note(system->lastColumn, 1)), kCodeBar);
            // Slots move steadily to the right and stay between the margins.
            for (int col = system->firstColumn; col < system->lastColumn; ++col) {
                EXPECT_LE(system->x(col), system->x(col + 1));
            }
            EXPECT_GE(system->x(system->firstColumn), paper.marginLeft);
            EXPECT_LE(system->x(system->lastColumn), right() + kNear);
            next = system->lastColumn;
        }
        // Together the systems cover the whole song, ending on its last bar.
        EXPECT_EQ(next, song.SongHeader.EndColumn - 1);
        EXPECT_TRUE(systems.back()->endsSong);
        for (std::size_t i = 0; i + 1 < systems.size(); ++i) {
            EXPECT_FALSE(systems[i]->endsSong);
            // The first measure of the next system would not have fitted at natural spacing,
            // so this one is stretched, never squeezed.
            EXPECT_NEAR(systems[i]->x(systems[i]->lastColumn), right(), kNear);
        }
        const SheetSystem& last = *systems.back();
        if (c.shortLast) {
            EXPECT_LT(last.x(last.lastColumn), right() - 100.0);
        } else {
            EXPECT_NEAR(last.x(last.lastColumn), right(), kNear);
        }
    }
}

TEST_F(SheetLayoutTest, TheChordRowShowsOnlyChordNamesWhereTheHarmonyChanges) {
    song.Tracks[0].name = "和声部";
    // Notes at columns 1 to 4 and 6 to 9, with bars at 5 and 10. A name is expected only where the
    // chord differs from the one before: C at 1, G at 4, Am at 7 and F at 9. C again at 3, the
    // continue codes, and G again at 6 across the bar give no name.
    addMeasure(song, {{quarter(1), {kChordC, 1}},
                      {quarter(2), {kChordContinue, 0}},
                      {quarter(3), {kChordC, 2}},  // the same chord again: nothing new
                      {quarter(4), {kChordG, 0}}});
    addMeasure(song, {{quarter(5), {kChordG, 1}},
                      {quarter(6), {kChordAm, 0}},
                      {quarter(5), {kChordContinue, 0}},
                      {quarter(1), {kChordF, 3}}});
    const SheetLayout sheet = layout();
    const SheetSystem& system = *systemsOf(sheet).front();
    ASSERT_EQ(system.rows.front().kind, SheetRowKind::Chords);
    const double chordBaseline = system.rows.front().baseline;
    std::vector<std::pair<std::string, int>> chords;
    for (const SheetText& text : system.texts) {
        EXPECT_EQ(text.text.find("节奏"), std::string::npos) << text.text;
        EXPECT_NE(text.text, ".");
        EXPECT_NE(text.text, "|");
        // Texts on the chord row's baseline are the chord names. The index of the matching columnX
        // entry, plus firstColumn, gives the column each name belongs to.
        if (text.baseline == chordBaseline) {
            // Each name starts at the left edge of the digit of its beat.
            const auto at =
                std::find_if(system.columnX.begin(), system.columnX.end(), [&](double x) {
                    return std::abs(x - metrics.width("0", sheet::kDigitFont) / 2.0 - text.x) <
                           kNear;
                });
            ASSERT_NE(at, system.columnX.end()) << text.text;
            chords.emplace_back(text.text,
                                system.firstColumn + static_cast<int>(at - system.columnX.begin()));
        }
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"C", 1}, {"G", 4}, {"Am", 7}, {"F", 9}};
    EXPECT_EQ(chords, expected);
    // The chord line needs no name at the start of its row.
    EXPECT_TRUE(partName(song, kChordLine).empty());
}

TEST_F(SheetLayoutTest, LinesWithNothingToReadAndDrumLinesAreLeftOut) {
    struct Case {
        const char* name;
        bool withDrums;
        std::vector<ShownLine> lines;
    };
    // Line 3 a drum line with a pattern, 4 a melody of rests only, 5 lyrics of spaces, 6 a
    // melody of no kind with notes, 7 a second melody, 8 a drum line with no pattern.
    const auto prepare = [](Song& s) {
        addQuarters(s);
        s.Tracks[3].shuxing = std::string(kKindDrums);
        setCell(s, 3, 1, 1, 5);
        s.Tracks[4].shuxing = std::string(kKindMelody);
        setCell(s, 4, 1, kCodeRest);
        s.Tracks[5].shuxing = std::string(kKindLyrics);
        s.Tracks[5].geci = U"\u3000 \u3000";
        setCell(s, 6, 2, quarter(3).note);
        s.Tracks[7].shuxing = std::string(kKindMelody);
        setCell(s, 7, 2, quarter(3).note);
        s.Tracks[8].shuxing = std::string(kKindDrums);
        setCell(s, 8, 1, 1);
    };
    const std::vector<Case> cases = {
        {"by default",
         false,
         {{0, SheetRowKind::Chords},
          {1, SheetRowKind::Melody},
          {2, SheetRowKind::Lyrics},
          {7, SheetRowKind::Melody}}},
        {"with the drum lines",
         true,
         {{0, SheetRowKind::Chords},
          {1, SheetRowKind::Melody},
          {2, SheetRowKind::Lyrics},
          {3, SheetRowKind::Drums},
          {7, SheetRowKind::Melody}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        song = sheetSong();
        prepare(song);
        // sheetLines lists the shown lines in line order, each with its row kind, without laying
        // anything out.
        const std::vector<ShownLine> lines = sheetLines(song, SheetOptions{c.withDrums, {}, {}});
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].line, c.lines[i].line);
            EXPECT_EQ(lines[i].kind, c.lines[i].kind);
        }
        // Every system shows those rows, top to bottom, their ink apart.
        const SheetLayout sheet = layout(SheetOptions{c.withDrums, {}, {}});
        for (const SheetSystem* system : systemsOf(sheet)) {
            ASSERT_EQ(system->rows.size(), c.lines.size());
            for (std::size_t i = 1; i < system->rows.size(); ++i) {
                // Rows stack top to bottom with a gap between them: each row ends above the next
                // row's top.
                EXPECT_LT(system->rows[i - 1].bottom, system->rows[i].top);
            }
        }
    }

    // A fresh song has nothing to read but still shows its main melody; a chord line without
    // chords stays out.
    song = sheetSong();
    addMeasure(song, {{quarter(0)}, {quarter(0)}, {quarter(0)}, {quarter(0)}});
    // Default options, so drums stay out.
    const std::vector<ShownLine> fresh = sheetLines(song, {});
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].line, kMainMelodyLine);
}

TEST_F(SheetLayoutTest, HeadingPartNamesAndBarNumbers) {
    song.SongHeader.Title = "茉莉花";
    song.SongHeader.TimeSignature = kTime24;
    song.SongHeader.Diao = static_cast<std::int16_t>(diaoFromName("#F"));
    song.SongHeader.Tempo = 72;
    song.Tracks[7].shuxing = std::string(kKindMelody);
    song.Tracks[7].name = "二胡";
    for (int m = 0; m < 30; ++m) {
        addMeasure(song, {{quarter(5)}, {quarter(3)}});
        setCell(song, 7, song.SongHeader.EndColumn - 3, quarter(1).note);
    }
    // The second and third option fields become the lyrics and music credits, as the expected
    // heading shows.
    const SheetLayout sheet = layout({false, "佚名", "江苏民歌"});
    std::vector<std::string> heading;
    for (const SheetText& text : sheet.pages[0].texts) {
        heading.push_back(text.text);
    }
    // Heading texts in order: title, key and time, tempo, the two credits, and the page number.
    const std::vector<std::string> expected = {"茉莉花",     "1=♯F 2/4",       "♩=72",
                                               "作词：佚名", "作曲：江苏民歌", "第 1 页 共 1 页"};
    EXPECT_EQ(heading, expected);
    const std::vector<SheetText>& texts = sheet.pages[0].texts;
    // The title's centre is the page's centre. Key and time start at the left margin with the
    // tempo beside them on the same baseline, the credits end at the right margin, and the title
    // sits above them all.
    EXPECT_NEAR(texts[0].x + metrics.width(texts[0].text, texts[0].font) / 2.0, paper.width / 2.0,
                kNear);
    EXPECT_EQ(texts[1].x, paper.marginLeft);
    EXPECT_EQ(texts[2].baseline, texts[1].baseline);
    EXPECT_GT(texts[2].x, texts[1].x + metrics.width(texts[1].text, texts[1].font));
    for (int i : {3, 4}) {
        EXPECT_NEAR(texts[i].x + metrics.width(texts[i].text, texts[i].font), right(), kNear);
    }
    EXPECT_LT(texts[0].baseline, texts[1].baseline);

    // Full names on the first system, short ones after; a bar number from the second on.
    const std::vector<const SheetSystem*> systems = systemsOf(sheet);
    ASSERT_GE(systems.size(), 2u);
    const auto namesOf = [](const SheetSystem& system) {
        std::set<std::string> names;
        for (const SheetText& text : system.texts) {
            if (text.font == sheet::kLabelFont) {
                names.insert(text.text);
            }
        }
        return names;
    };
    EXPECT_EQ(namesOf(*systems[0]), (std::set<std::string>{"主旋律", "二胡"}));
    EXPECT_EQ(namesOf(*systems[1]), (std::set<std::string>{"主", "二胡"}));
    // Shorter part names may move later systems' first column to the left, but by less than 60.
    EXPECT_GT(systems[1]->x(systems[1]->firstColumn), systems[0]->x(systems[0]->firstColumn) - 60);
    for (std::size_t i = 0; i < systems.size(); ++i) {
        const auto number =
            std::find_if(systems[i]->texts.begin(), systems[i]->texts.end(),
                         [](const SheetText& t) { return t.font == sheet::kBarNumberFont; });
        if (i == 0) {
            EXPECT_EQ(number, systems[i]->texts.end());
            continue;
        }
        ASSERT_NE(number, systems[i]->texts.end());
        EXPECT_EQ(number->text, std::to_string(systems[i]->firstMeasure + 1));
        // With three columns to a measure, a system starting at measure m starts at column 3m, and
        // it is numbered m + 1.
        EXPECT_EQ(systems[i]->firstColumn, static_cast<int>(systems[i]->firstMeasure) * 3);
    }
    EXPECT_EQ(shortPartName("Violin"), "Vio.");
    EXPECT_EQ(shortPartName("主旋律"), "主");
}

// A hundred measures of melody, chords and lyrics, as a song book prints a song.
TEST_F(SheetLayoutTest, PagesHoldWhatFitsAndAreNumbered) {
    // Even measures are quarters with a chord cycling C, Am, F, G, changing every two measures.
    // Odd measures are five columns ending on a dash, with chords continued.
    constexpr std::array<std::uint8_t, 4> kChords = {kChordC, kChordAm, kChordF, kChordG};
    for (int m = 0; m < 100; ++m) {
        if (m % 2 == 0) {
            addQuarters(song, kChords[static_cast<std::size_t>(m / 2) % kChords.size()]);
        } else {
            addMeasure(song, {{eighth(5), {kChordContinue, 0}, U'五'},
                              {eighth(6, 0x10), {}, U'六'},
                              {quarter(5), {kChordContinue, 0}, U'七'},
                              {quarter(3), {kChordContinue, 0}, U'八'},
                              {kDash, {kChordContinue, 0}}});
        }
    }
    // A hundred such measures take between two and four pages.
    const SheetLayout sheet = layout();
    const int count = static_cast<int>(sheet.pages.size());
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 4);
    for (int p = 0; p < count; ++p) {
        SCOPED_TRACE(p);
        const SheetPage& page = sheet.pages[static_cast<std::size_t>(p)];
        ASSERT_FALSE(page.systems.empty());
        // Each page's last text is its number, counted from 1 out of the total.
        const SheetText& foot = page.texts.back();
        EXPECT_EQ(foot.text, pageNumberText(p + 1, count));
        // Systems stack down the page from the top margin without overlapping, and the last one
        // ends above the page number.
        double above = page.systems.front().top();
        EXPECT_GE(above, paper.marginTop);
        for (const SheetSystem& system : page.systems) {
            EXPECT_GE(system.top(), above);
            above = system.bottom();
        }
        EXPECT_LT(above, foot.baseline - sheet::kPageNumberPoints);
        // A page holds as many systems as fit: the next page's first would not have.
        if (p + 1 < count) {
            const SheetSystem& next = sheet.pages[static_cast<std::size_t>(p) + 1].systems.front();
            EXPECT_GT(above + (next.bottom() - next.top()),
                      foot.baseline - sheet::kPageNumberPoints - 10.0 - 0.73 * 15.0);
        }
    }
    EXPECT_EQ(pageNumberText(1, 3), "第 1 页 共 3 页");
}

}  // namespace
}  // namespace lumora::test

/*
 * Checks how grace notes are painted before the 2 in column 7 of a three-measure sheet. Each test
 * sets that note's grace flag and its entry in song.Extras, paints the whole view into a
 * RecordingCanvas, and compares the result with the grace-free paint the fixture makes first. The
 * helper extra isolates what a paint adds, and inkRows collects the pixel rows of short horizontal
 * strokes, which is how the octave dots are found. The cases cover the small digits and their
 * accidentals, octave dots, the slur and slash, incomplete data, and 200 % zoom.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "SheetFixture.h"
#include "score/NoteMarks.h"
#include "view/GraceShapes.h"
#include "view/Renderer.h"
#include "view/Zoom.h"

namespace lumora::test {
namespace {

// Three measures of quarters 1 2 3 5 (notes at columns 1-4, 6-9, 11-14). The grace notes go
// before the 2 of the second measure, column 7: pixels 84..96, its digits' box 92..116.
constexpr int kNote = 7;
// Seven columns of 12 pixels put the note's left edge at 84.
constexpr int kNoteLeft = 84;
constexpr int kBoxTop = 92;
// Every grace digit is drawn at this size at 100 %, and at twice it at 200 %.
constexpr double kSmallPoints = kScoreFontPoints * kGraceScale;

// Builds a GraceNote from degree, octave shift and accidental; the tests read accidental 1 as a
// sharp, -1 as a flat and any other nonzero value as a natural.
GraceNote g(int degree, int octave = 0, int accidental = 0) {
    return {degree, octave, accidental};
}

// What `marked` draws that `plain` does not, of each kind.
template <typename T>
std::vector<T> extra(const std::vector<T>& marked, const std::vector<T>& plain) {
    // A multiset difference: each plain item cancels at most one equal marked item, so duplicates
    // count and marked's order is kept. For example, marked {a, a, b} and plain {a} give {a, b}.
    std::vector<T> rest = plain;
    std::vector<T> out;
    for (const T& item : marked) {
        const auto same = std::find(rest.begin(), rest.end(), item);
        if (same == rest.end()) {
            out.push_back(item);
        } else {
            rest.erase(same);
        }
    }
    return out;
}

// The rows of pixels the lines cover within columns left..right (exclusive).
std::set<int> inkRows(const std::vector<DrawnLine>& lines, int left, int right, int top,
                      int bottom) {
    std::set<int> rows;
    for (const DrawnLine& l : lines) {
        // Only horizontal lines count, keyed by their y; a line qualifies if it overlaps the open
        // span left..right and its row lies in [top, bottom).
        const int y = l.y1;
        if (l.y1 == l.y2 && std::max(l.x1, l.x2) > left && std::min(l.x1, l.x2) < right &&
            y >= top && y < bottom) {
            rows.insert(y);
        }
    }
    return rows;
}

class ScreenGraceNotesTest : public ::testing::Test {
  protected:
    // The baseline is painted here, before any grace is set, so plain is what the sheet looks like
    // without graces.
    ScreenGraceNotesTest() {
        for (int m = 0; m < 3; ++m) {
            addQuarters(song);
        }
        plain = paint();
    }

    void grace(const GraceNotes& graces) {
        // Read-modify-write keeps the note's other marks; both the flag and the Extras entry are
        // needed, since either alone draws nothing.
        NoteMarks marks = readNoteMarks(song.ScoreGrid, kNote, kMainMelodyLine);
        marks.graces = true;
        writeNoteMarks(song.ScoreGrid, kNote, kMainMelodyLine, marks);
        song.Extras.graces[kMainMelodyLine][kNote] = graces;
    }

    RecordingCanvas paint(int zoom = 100) const {
        RecordingCanvas canvas;
        MPaintAll(song, zoomedLayout(ViewLayout{}, zoom), {.LastViewColumn = 40, .LastViewRow = 2},
                  canvas);
        return canvas;
    }

    Song song = sheetSong();
    RecordingCanvas plain;
};

TEST_F(ScreenGraceNotesTest, SmallDigitsStandInOrderToTheUpperLeftOfTheirNote) {
    struct Case {
        const char* name;
        std::vector<GraceNote> notes;
    };
    const std::vector<Case> cases{
        {"one", {g(5)}},
        {"two", {g(6), g(5)}},
        {"three with a sharp", {g(1), g(4, 0, 1), g(3)}},
        {"four with flat, natural, sharp", {g(7, 0, -1), g(1), g(2, 0, 2), g(3, 0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's group; the grace flag stays set and grace() sets it again.
        song.Extras.graces[kMainMelodyLine].clear();
        grace({c.notes, false});
        const RecordingCanvas canvas = paint();
        const std::vector<DrawnText> digits = extra(canvas.texts, plain.texts);
        ASSERT_EQ(digits.size(), c.notes.size());
        // Nothing of the plain paint may disappear or move.
        EXPECT_EQ(extra(plain.texts, canvas.texts), std::vector<DrawnText>{});
        double right = 0.0;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            const DrawnText& d = digits[i];
            // Each digit is its degree as one character, in the order the notes were given.
            EXPECT_EQ(d.text, std::string(1, static_cast<char>('0' + c.notes[i].degree)));
            EXPECT_DOUBLE_EQ(d.size, kSmallPoints);
            EXPECT_LT(d.y, kBoxTop);                  // raised over the note's box top
            // Less than 13 pixels above the box top, so the raised digit still overlaps the note's
            // digits vertically.
            EXPECT_GT(d.y + 13, kBoxTop);             // but not clear of its digits
            EXPECT_GE(d.x, static_cast<int>(right));  // left to right as they sound
            // The next digit must start at or after this one's nominal right edge.
            right = d.x + RecordingCanvas::nominalWidth(d.text, d.size);
        }
        // The group ends at the note's column, right before the note.
        EXPECT_LE(right, kNoteLeft + 0.5);
        EXPECT_GT(right, kNoteLeft - 2);
        // Each accidental stands small just before its digit.
        std::vector<DrawnPicture> signs = extra(canvas.pictures, plain.pictures);
        // Accidental pictures are matched to the notes that have one, in order; s counts those
        // consumed.
        std::size_t s = 0;
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            const int a = c.notes[i].accidental;
            if (a == 0) {
                continue;
            }
            ASSERT_LT(s, signs.size());
            const DrawnPicture& p = signs[s++];
            EXPECT_EQ(p.picture, a == 1    ? SymbolPicture::Sharp
                                 : a == -1 ? SymbolPicture::Flat
                                           : SymbolPicture::Natural);
            // Pictures use 15 units per pixel, as the comparison with digits[i].x * 15 shows; a
            // tolerance of 15 allows the pixel of rounding.
            EXPECT_NEAR(p.x + p.width, digits[i].x * 15, 15);  // each rounded to the pixel
            EXPECT_LT(p.height, 360 * 0.6);
            EXPECT_LT(p.y, kBoxTop * 15);
        }
        EXPECT_EQ(s, signs.size());
        // The font size is given back for what follows.
        EXPECT_DOUBLE_EQ(canvas.fontSize(), plain.fontSize());
    }
}

TEST_F(ScreenGraceNotesTest, OctaveDotsOverOrUnderTheSmallDigit) {
    for (const int octave : {1, 2, 3, -1, -2, -3}) {
        SCOPED_TRACE(octave);
        // The dots on the second of two, away from the slur's start and the first digit.
        song.Extras.graces[kMainMelodyLine].clear();
        grace({{g(6), g(5)}, false});
        // Painted with the same two notes but no octave, so the dot region can be shown to hold no
        // ink without dots.
        const RecordingCanvas undotted = paint();
        grace({{g(6), g(5, octave)}, false});
        const RecordingCanvas dotted = paint();
        const std::vector<DrawnText> digits = extra(dotted.texts, plain.texts);
        ASSERT_EQ(digits.size(), 2u);
        const DrawnText& five = digits[1];
        const int left = five.x;
        const int right = left + static_cast<int>(RecordingCanvas::nominalWidth("5", five.size));
        // Dots two pixels tall, a pixel apart, over the digit's ink or under it; nothing there
        // without them.
        const int top = octave > 0 ? five.y - 12 : five.y + 11;
        const int bottom = octave > 0 ? five.y + 3 : five.y + 11 + 3 * -octave;
        const std::set<int> rows = inkRows(dotted.lines, left, right, top, bottom);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(2 * std::abs(octave)));
        std::set<int> pairs;
        for (int k = 0; k < std::abs(octave); ++k) {
            // The pairs are built from the lowest row found, so the spacing is fixed rather than
            // the absolute position.
            pairs.insert({*rows.begin() + 3 * k, *rows.begin() + 3 * k + 1});
        }
        EXPECT_EQ(rows, pairs);
        if (octave > 0) {
            EXPECT_LE(*rows.rbegin(), five.y + 2);
            EXPECT_TRUE(inkRows(undotted.lines, left, right, top, bottom).empty());
        } else {
            EXPECT_GE(*rows.begin(), five.y + 11);
        }
    }
}

TEST_F(ScreenGraceNotesTest, ASlurRunsFromUnderTheFirstGraceToTheNoteAndShortOnesAreSlashed) {
    for (const bool slash : {false, true}) {
        SCOPED_TRACE(slash);
        // Overwrites the entry at kNote; the flag stays set from the previous pass.
        grace({{g(6), g(5)}, slash});
        const RecordingCanvas canvas = paint();
        const std::vector<DrawnText> digits = extra(canvas.texts, plain.texts);
        ASSERT_EQ(digits.size(), 2u);
        const std::vector<DrawnLine> lines = extra(canvas.lines, plain.lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(extra(plain.lines, canvas.lines), std::vector<DrawnLine>{});
        // Sentinels that any drawn line replaces.
        int leftmost = 1000;
        int rightmost = -1000;
        int lowest = 0;
        for (const DrawnLine& l : lines) {
            leftmost = std::min({leftmost, l.x1, l.x2});
            rightmost = std::max({rightmost, l.x1, l.x2});
            lowest = std::max({lowest, l.y1, l.y2});
        }
        // From under the first small digit into the note's column, beside its digit's upper half.
        EXPECT_LE(leftmost, digits[0].x + 6);
        EXPECT_GE(rightmost, kNoteLeft);
        EXPECT_LE(rightmost, kNoteLeft + 3);
        EXPECT_GT(lowest, digits[0].y + 10);
        EXPECT_LT(lowest, kBoxTop + 16);
        // The slash: a stroke rising to the right across the first digit, above the slur.
        bool crossing = false;
        for (const DrawnLine& l : lines) {
            // y grows downward, so a rising stroke has y2 below y1 numerically.
            const bool rises = l.x2 > l.x1 && l.y2 < l.y1;
            const bool overFirst = l.x1 < digits[0].x + 3 && l.x2 > digits[0].x + 3 &&
                                   l.y2 < digits[0].y + 6 && l.y1 > digits[0].y;
            crossing = crossing || (rises && overFirst);
        }
        // The stroke must appear exactly when the slash flag is set.
        EXPECT_EQ(crossing, slash);
    }
}

TEST_F(ScreenGraceNotesTest, AFlagWithoutASoundEntryOrAnEntryWithoutItsFlagDrawsNothing) {
    // Flag without an entry: no text or line may change.
    NoteMarks marks;
    marks.graces = true;
    writeNoteMarks(song.ScoreGrid, kNote, kMainMelodyLine, marks);
    RecordingCanvas canvas = paint();
    EXPECT_EQ(canvas.texts, plain.texts);
    EXPECT_EQ(canvas.lines, plain.lines);
    // An entry a damaged file left with a degree the editor never writes.
    song.Extras.graces[kMainMelodyLine][kNote] = {{g(5), g(9)}, true};
    canvas = paint();
    EXPECT_EQ(canvas.texts, plain.texts);
    EXPECT_EQ(canvas.lines, plain.lines);
    // A valid entry with the flag cleared also draws nothing.
    writeNoteMarks(song.ScoreGrid, kNote, kMainMelodyLine, NoteMarks{});
    song.Extras.graces[kMainMelodyLine][kNote] = {{g(5)}, true};
    canvas = paint();
    EXPECT_EQ(canvas.texts, plain.texts);
    EXPECT_EQ(canvas.lines, plain.lines);
}

TEST_F(ScreenGraceNotesTest, EnlargedTheGroupScalesWithTheView) {
    grace({{g(6), g(5, 1)}, true});
    const RecordingCanvas big = paint(200);
    const RecordingCanvas bigPlain = [&] {
        // Baseline at 200 %: a copy with the entries cleared but the flag left set, which draws as
        // if there were no graces.
        Song bare = song;
        bare.Extras.graces[kMainMelodyLine].clear();
        RecordingCanvas c;
        MPaintAll(bare, zoomedLayout(ViewLayout{}, 200), {.LastViewColumn = 40, .LastViewRow = 2},
                  c);
        return c;
    }();
    const std::vector<DrawnText> digits = extra(big.texts, bigPlain.texts);
    ASSERT_EQ(digits.size(), 2u);
    EXPECT_DOUBLE_EQ(digits[0].size, 2 * kSmallPoints);
    const double right = digits[1].x + RecordingCanvas::nominalWidth("5", digits[1].size);
    // The 100 % bounds on the group's right edge, doubled with a little more slack.
    EXPECT_LE(right, 2 * kNoteLeft + 1);
    EXPECT_GT(right, 2 * kNoteLeft - 4);
    // Raised over the note's digit as at 100 %.
    const auto note =
        std::find_if(bigPlain.texts.begin(), bigPlain.texts.end(),
                     [](const DrawnText& t) { return t.x == 2 * kNoteLeft && t.y > 2 * 80; });
    ASSERT_NE(note, bigPlain.texts.end());
    EXPECT_EQ(note->text, "2");
    EXPECT_LT(digits[0].y, note->y);
    // 26 is the 100 % bound of 13 doubled.
    EXPECT_GT(digits[0].y + 26, note->y);
}

}  // namespace
}  // namespace lumora::test

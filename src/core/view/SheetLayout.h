#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "view/SheetCanvas.h"
#include "view/SheetSpacing.h"
#include "view/SheetStyle.h"

namespace lumora {

struct Song;

// A text of the page, its baseline's left end at (x, baseline).
struct SheetText {
    double x = 0.0;
    double baseline = 0.0;
    SheetFont font;
    std::string text;
};

// One line of the song in one system, in points on the page.
struct SheetRow {
    int line = 0;
    SheetRowKind kind = SheetRowKind::Melody;
    double top = 0.0;  // the ink: octave dots, arcs and bar lines included
    double baseline = 0.0;
    double bottom = 0.0;
};

// The bracket of an ending over measures of one system: its line from left to right at y, and
// its hooks down to hookBottom. One that runs on from the system before has no left hook.
struct SheetVolta {
    double left = 0.0;
    double right = 0.0;
    double y = 0.0;
    double hookBottom = 0.0;
    bool leftHook = true;
    bool rightHook = false;
};

enum class SheetSignKind : std::uint8_t { Segno, Coda };

// A Segno or Coda sign, height tall, centred on (x, y).
struct SheetSign {
    SheetSignKind kind = SheetSignKind::Segno;
    double x = 0.0;
    double y = 0.0;
    double height = 0.0;
};

// A thin line under the words: the extender of a syllable held over more notes.
struct SheetRule {
    double left = 0.0;
    double right = 0.0;
    double y = 0.0;
};

// The measures of one line of music across the page, justified between the margins.
struct SheetSystem {
    std::size_t firstMeasure = 0;  // from 0, in the song's measures
    int firstColumn = 0;           // the opening bar line, not drawn
    int lastColumn = 0;            // the closing bar line
    std::vector<double> columnX;   // x of every column firstColumn..lastColumn
    bool endsSong = false;         // closes with the final double bar
    std::vector<SheetRow> rows;
    // Part names, the bar number, the chords, the lyrics and the drum patterns; the numbers of
    // the endings, the jumps and the passes of repeats.
    std::vector<SheetText> texts;
    std::vector<SheetVolta> voltas;
    std::vector<SheetSign> signs;
    std::vector<SheetRule> rules;
    double marksRoom = 0.0;  // above the rows, for the brackets, jumps and signs

    double x(int column) const { return columnX[static_cast<std::size_t>(column - firstColumn)]; }
    double top() const;
    double bottom() const;
};

struct SheetPage {
    std::vector<SheetText> texts;  // the heading on the first page, the page number on each
    std::vector<SheetSystem> systems;
};

struct SheetLayout {
    // The page in the points the layout works in: the real paper divided by scale.
    SheetPaper paper;
    std::vector<SheetPage> pages;  // at least one
    double scale = 1.0;            // from the layout's points to the paper's (the digit size)
};

// A line the print and PDF dialogs offer, with its printed name and whether it is printed
// unless the user says otherwise.
struct SheetLineChoice {
    int line = 0;
    SheetRowKind kind = SheetRowKind::Melody;
    std::string name;
    bool shownByDefault = true;
};

// The lines of the song a sheet can show, in line order: those sheetLines gives with the drum
// lines. Generated accompaniment lines and drum lines are left out by default.
std::vector<SheetLineChoice> sheetLineChoices(const Song& song);

// Whether the line was written by the automatic bass or a style rather than by the user.
bool isGeneratedLine(const Song& song, int line);

// The lines the sheet shows, in line order: the chord line when it holds a chord, every
// melody line with a note in it, every lyrics line with words, and the drum lines that have
// a pattern when the options ask for them. Lines of no kind and lines with nothing to read
// are left out; a song with nothing at all still shows its main melody. When the options
// name the lines, only those of them are shown.
std::vector<ShownLine> sheetLines(const Song& song, const SheetOptions& options);

// The whole song engraved on pages of the paper. Its rows start with their part names only
// when it shows more than one melody line.
SheetLayout layoutSheet(const Song& song, const SheetMetrics& metrics, const SheetPaper& paper,
                        const SheetOptions& options);

// "第 1 页 共 3 页".
std::string pageNumberText(int page, int pageCount);

// The key as printed: "1=F", "1=♯F", "1=♭B".
std::string printedKey(const Song& song);

// A chord as chord symbols are printed: "B♭7", "F♯m".
std::string printedChordName(std::uint8_t hexian);

// The name a line's row starts with on the first system, and the short one after: the name
// the user gave the line, else a readable one for a generated line, else its instrument's.
std::string partName(const Song& song, int line);
std::string shortPartName(const std::string& name);

}  // namespace lumora

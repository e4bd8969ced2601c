/*
 * Paints one page of an engraved sheet in numbered notation from a finished layout. paintSheetPage
 * reads the song's structure once per page. It draws the page and system texts, then gives each
 * melody row to a short-lived MelodyRowPainter, and then adds voltas, segno or coda signs and
 * extender rules. The row painter works in a fixed order: paintCells draws digits, dashes,
 * augmentation dots, accidentals and bar lines while it fills beamed_, which paintUnderlines then
 * reads. Ties, slurs, triplet brackets, grace notes and note marks are drawn over that ink.
 * arcOutline gives the filled shape of every tie and slur.
 */
#include "view/SheetPainter.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "model/CellTime.h"
#include "model/Song.h"
#include "score/SongReading.h"
#include "view/MarkSigns.h"
#include "view/NoteSpans.h"
#include "view/SheetGraceNotes.h"
#include "view/SheetNoteMarks.h"

namespace lumora {

namespace {

using sheet::kBarSpace;
using sheet::kBarWidth;
using sheet::kRepeatDotGap;
using sheet::kThickBarWidth;

// Time units per quarter; time / kQuarter is the beat within the measure, so time 144 falls on
// beat 1.
constexpr int kQuarter = 96;
constexpr double kVoltaThickness = 0.6;  // points
constexpr double kRuleThickness = 0.5;   // an extender line, points

// The digit drawn is code - 1, so code 1 shows "0" and code 8 shows "7".
bool noteOrRest(std::uint8_t code) {
    return code >= 1 && code <= 8;
}

int octaveDots(std::uint8_t attr) {
    return (attr >> 4) & 0x07;
}

bool dotsBelow(std::uint8_t attr) {
    return (attr & 0x80) != 0;
}

// A note or rest as the underlines see it.
struct Beamed {
    // The horizontal reach of the ink under which underlines run; right grows when augmentation
    // dots follow the note.
    double left = 0.0;
    double right = 0.0;
    int level = 0;  // underlines
    int measure = 0;
    // The quarter beat within its measure; underlines join only inside one measure and one beat.
    int beat = 0;
};

class MelodyRowPainter {
  public:
    MelodyRowPainter(const Song& song, const SongReading* reading, const SheetMetrics& metrics,
                     const SheetSystem& system, const SheetRow& row, SheetCanvas& canvas)
        : song_(song),
          reading_(reading),
          system_(system),
          row_(row),
          canvas_(canvas),
          metrics_(metrics),
          m_{metrics.digitHeight() * sheet::kDigitPoints},
          digitWidth_(metrics.width("0", sheet::kDigitFont)) {}

    // paintCells must run before paintUnderlines, because it is what fills beamed_.
    void paint() {
        paintCells();
        paintUnderlines();
        paintTies();
        paintTriplets();
        paintSheetGraceNotes(song_, metrics_, system_, row_, canvas_);
        paintSheetNoteMarks(song_, metrics_, system_, row_, canvas_);
    }

  private:
    Cell cell(int col) const { return song_.ScoreGrid.cell(col, row_.line); }
    double baseline() const { return row_.baseline; }
    double h() const { return m_.h; }

    // inkRight is the right edge of the last digit or dash, where augmentation dots start.
    // dotsAfter counts the dots since that ink. measure and time locate each note's beat for the
    // underlines.
    void paintCells() {
        double inkRight = system_.x(system_.firstColumn);  // of the last digit, dash or dot
        int dotsAfter = 0;
        int measure = 0;
        int time = 0;
        const auto cellAt = [&](int col) { return cell(col); };
        // A repeat that starts with the system stands at its left edge.
        if (reading_ != nullptr && cellCode(cell(system_.firstColumn).note) == kCodeBar &&
            barLookAt(*reading_, system_.firstColumn).repeatStart) {
            BarLook start;
            start.repeatStart = true;
            drawBar(system_.x(system_.firstColumn), start);
        }
        // The first column was handled above as a possible repeat start; the last column is
        // included so its bar line is drawn.
        for (int col = system_.firstColumn + 1; col <= system_.lastColumn; ++col) {
            const Cell c = cell(col);
            const std::uint8_t code = cellCode(c.note);
            const double x = system_.x(col);
            if (noteOrRest(code)) {
                const std::string digit(1, static_cast<char>('0' + code - 1));
                const double width = metrics_.width(digit, sheet::kDigitFont);
                canvas_.text(x - width / 2.0, baseline(), digit, sheet::kDigitFont);
                // The low nibble counts underlines, capped at 8; dots under the digit are placed
                // below that many underlines.
                const int underlines = std::min(c.attr & 0x0F, 8);
                for (int i = 0; i < octaveDots(c.attr); ++i) {
                    const double y =
                        dotsBelow(c.attr) ? m_.dotBelow(underlines, i) : m_.dotAbove(i);
                    canvas_.fillDot(x, baseline() + y, m_.dotRadius());
                }
                beamed_.push_back(
                    {x - width / 2.0, x + width / 2.0, underlines, measure, time / kQuarter});
                inkRight = x + width / 2.0;
                dotsAfter = 0;
            } else if (code == kCodeDot) {
                // The first dot stands 0.2h past the ink, and each further one a dotStep further
                // right: the third dot has dotsAfter = 2.
                const double cx = inkRight + 0.2 * h() + m_.dotRadius() + dotsAfter * m_.dotStep();
                canvas_.fillDot(cx, baseline() - h() / 2.0, m_.dotRadius());
                ++dotsAfter;
                // The dot lengthens the underline of the note it follows, but only within the same
                // measure.
                if (!beamed_.empty() && beamed_.back().measure == measure) {
                    beamed_.back().right = cx + m_.dotRadius();
                }
            } else if (code == kCodeDash) {
                const double width = 0.6 * digitWidth_;
                const double thickness = 0.1 * h();
                canvas_.fillRect(x - width / 2.0, baseline() - h() / 2.0 - thickness / 2.0, width,
                                 thickness);
                // A dash is a zero-width entry at level 0, so it ends every run of underlines in
                // paintUnderlines.
                beamed_.push_back({x, x, 0, measure, time / kQuarter});
                inkRight = x + width / 2.0;
                dotsAfter = 0;
            } else if (code == kCodeSharp || code == kCodeFlat || code == kCodeNatural) {
                paintAccidental(col, code);
            } else if (code == kCodeBar) {
                paintBar(col, x);
                ++measure;
                time = 0;
                // A bar takes no time and starts the next measure's count from 0.
                continue;
            }
            time += melodyCellTime(cellAt, col);
        }
    }

    // The sign stands small and raised at the left of the note it alters.
    void paintAccidental(int col, std::uint8_t code) {
        // Looks forward for the note the sign alters, stopping at a bar or at the system's last
        // column; if no note is found there, nothing is drawn.
        int note = col + 1;
        while (note < system_.lastColumn && !noteOrRest(cellCode(cell(note).note)) &&
               cellCode(cell(note).note) != kCodeBar) {
            ++note;
        }
        if (!noteOrRest(cellCode(cell(note).note))) {
            return;
        }
        const char* sign = code == kCodeSharp ? "♯" : code == kCodeFlat ? "♭" : "♮";
        const double width = metrics_.width(sign, sheet::kAccidentalFont);
        // Right-aligned 0.05h left of the digit's ink and raised 0.4h above the baseline.
        const double x = system_.x(note) - digitWidth_ / 2.0 - 0.05 * h() - width;
        canvas_.text(x, baseline() - 0.4 * h(), sign, sheet::kAccidentalFont);
    }

    // The bar line at col: a repeat that starts at the system's end waits for the next system,
    // and the song's last bar is a final bar unless it ends a repeat.
    void paintBar(int col, double x) {
        // With no structure read, every bar is a plain default BarLook.
        BarLook look = reading_ != nullptr ? barLookAt(*reading_, col) : BarLook{};
        if (col == system_.lastColumn) {
            look.repeatStart = false;
            if (system_.endsSong && !look.repeatEnd) {
                look.style = BarStyle::Final;
            }
        }
        drawBar(x, look);
    }

    // Widths are in points. A repeat on both sides centres the thick bar on x with a thin bar and
    // dots on each side; a repeat end or final bar ends at x; a repeat start begins at x; double
    // and plain bars sit centred on x.
    void drawBar(double x, const BarLook& look) {
        const double top = baseline() + m_.barTop();
        const double height = m_.barBottom() - m_.barTop();
        const auto thin = [&](double left) { canvas_.fillRect(left, top, kBarWidth, height); };
        const auto thick = [&](double left) {
            canvas_.fillRect(left, top, kThickBarWidth, height);
        };
        const auto dots = [&](double centre) {
            canvas_.fillDot(centre, baseline() + m_.repeatDotHigh(), m_.dotRadius());
            canvas_.fillDot(centre, baseline() + m_.repeatDotLow(), m_.dotRadius());
        };
        // From the outer edge of the thin bar to the centres of the repeat dots.
        const double dotReach = kRepeatDotGap + m_.dotRadius();
        if (look.repeatEnd && look.repeatStart) {
            const double half = kThickBarWidth / 2.0;
            thick(x - half);
            thin(x - half - kBarSpace - kBarWidth);
            thin(x + half + kBarSpace);
            dots(x - half - kBarSpace - kBarWidth - dotReach);
            dots(x + half + kBarSpace + kBarWidth + dotReach);
        } else if (look.repeatEnd) {
            thick(x - kThickBarWidth);
            thin(x - kThickBarWidth - kBarSpace - kBarWidth);
            dots(x - kThickBarWidth - kBarSpace - kBarWidth - dotReach);
        } else if (look.repeatStart) {
            thick(x);
            thin(x + kThickBarWidth + kBarSpace);
            dots(x + kThickBarWidth + kBarSpace + kBarWidth + dotReach);
        } else if (look.style == BarStyle::Final) {
            thick(x - kThickBarWidth);
            thin(x - kThickBarWidth - kBarSpace - kBarWidth);
        } else if (look.style == BarStyle::Double) {
            thin(x - kBarWidth / 2.0);
            thin(x - kBarWidth / 2.0 - kBarSpace - kBarWidth);
        } else {
            thin(x - kBarWidth / 2.0);
        }
    }

    // The underlines of the notes of one beat join into one line per level.
    void paintUnderlines() {
        // For each level, joins consecutive entries deeper than that level which share a measure
        // and beat. Three sixteenths in beat 0 give one line at level 0 and one at level 1, both
        // spanning the three notes.
        int levels = 0;
        for (const Beamed& b : beamed_) {
            levels = std::max(levels, b.level);
        }
        for (int level = 0; level < levels; ++level) {
            std::size_t i = 0;
            while (i < beamed_.size()) {
                if (beamed_[i].level <= level) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j + 1 < beamed_.size() && beamed_[j + 1].level > level &&
                       beamed_[j + 1].measure == beamed_[i].measure &&
                       beamed_[j + 1].beat == beamed_[i].beat) {
                    ++j;
                }
                canvas_.fillRect(beamed_[i].left, baseline() + m_.underline(level),
                                 beamed_[j].right - beamed_[i].left, m_.underlineThickness());
                i = j + 1;
            }
        }
    }

    // Only dots above the digit raise the arc's feet; dots below count as none.
    double footOver(int col) const {
        const Cell c = cell(col);
        return baseline() + m_.arcFoot(dotsBelow(c.attr) ? 0 : octaveDots(c.attr));
    }

    // Height grows with the span, 0.12h + 0.08 * span, up to arcHeight; empty or reversed spans
    // draw nothing.
    void arc(double fromX, double toX, double foot) {
        const double span = toX - fromX;
        if (span <= 0.0) {
            return;
        }
        const double height = std::min(m_.arcHeight(), 0.12 * h() + 0.08 * span);
        canvas_.fillPath(arcOutline(fromX, toX, foot, height, 0.08 * h()));
    }

    // The feet of an arc over the notes from..to of this system: clear of every dot above them.
    double footOverRun(int from, int to) const {
        double foot = footOver(from);
        for (int col = from + 1; col <= to && col < system_.lastColumn; ++col) {
            if (noteOrRest(cellCode(cell(col).note))) {
                foot = std::min(foot, footOver(col));
            }
        }
        return foot;
    }

    // Ties, and one slur over each run of slurring arcs, over the tops of the notes; one that
    // crosses the system's edge is drawn to the edge and taken up again from the start of the
    // next system.
    void paintTies() {
        // Arcs that cross the system's edge reach 0.4 digit widths beyond its edge columns.
        const double edge = 0.4 * digitWidth_;
        const double right = system_.x(system_.lastColumn) + edge;
        const double left = system_.x(system_.firstColumn) - edge;
        // Only the system's first note can carry on an arc begun before it.
        bool firstNote = true;
        for (int col = system_.firstColumn + 1; col < system_.lastColumn; ++col) {
            const Cell c = cell(col);
            if (!noteOrRest(cellCode(c.note))) {
                continue;
            }
            if (firstNote) {
                firstNote = false;
                const int before = previousNote(col);
                if (before >= 0 && (cell(before).note & kFlagTie) != 0) {
                    // When the arc into this note is a slur, its end is found by arcEnd from
                    // slurRunStart; a tie ends at this note.
                    const int start = slursTo(song_, row_.line, before, col)
                                          ? slurRunStart(song_, row_.line, col)
                                          : -1;
                    const int end = start >= 0 ? arcEnd(song_, row_.line, start) : col;
                    // An arc that also runs past this system spans it edge to edge.
                    if (end >= system_.lastColumn) {
                        arc(left, right, footOverRun(col, end));
                    } else {
                        arc(left, system_.x(end), footOverRun(col, end));
                    }
                }
            }
            // A negative value means no arc starts at this note.
            const int next = arcEnd(song_, row_.line, col);
            if (next < 0) {
                continue;
            }
            if (next < system_.lastColumn) {
                arc(system_.x(col), system_.x(next), footOverRun(col, next));
            } else {
                arc(system_.x(col), right, footOverRun(col, next));
            }
        }
    }

    // Looks back at most 199 columns and returns -1 when no note or rest is found.
    int previousNote(int col) const {
        for (int c = col - 1; c >= 0 && c > col - 200; --c) {
            if (noteOrRest(cellCode(cell(c).note))) {
                return c;
            }
        }
        return -1;
    }

    // A bracket over each group of three with an italic 3 in its middle.
    void paintTriplets() {
        const track& line = song_.Tracks[static_cast<std::size_t>(row_.line)];
        for (int col = system_.firstColumn + 1; col < system_.lastColumn; ++col) {
            const Cell c = cell(col);
            if (!noteOrRest(cellCode(c.note)) || (c.note & kFlagTriplet) == 0) {
                continue;
            }
            // The second and third notes come from nextYin. A bracket is drawn only when the whole
            // group ends before the system's last column.
            const int second = line.nextYin(song_, static_cast<std::int16_t>(col));
            const int third =
                second < 0 ? -1 : line.nextYin(song_, static_cast<std::int16_t>(second));
            if (third < 0 || third >= system_.lastColumn) {
                continue;
            }
            const double foot = std::min({footOver(col), footOver(second), footOver(third)});
            bracket(system_.x(col) - digitWidth_ / 2.0, system_.x(third) + digitWidth_ / 2.0,
                    foot - 0.1 * h());
            // Jumps past the group so that its later notes do not start another bracket.
            col = third;
        }
    }

    // y is the bracket's top. The hooks hang 0.25h down from it, and the line is broken around the
    // centred "3".
    void bracket(double left, double right, double y) {
        const double t = 0.06 * h();
        const double hook = 0.25 * h();
        const double three = metrics_.width("3", sheet::kTripletFont);
        const double middle = (left + right) / 2.0;
        const double gap = three / 2.0 + 0.1 * h();
        // std::max keeps the widths non-negative when the bracket is narrower than the gap for the
        // "3".
        canvas_.fillRect(left, y, std::max(0.0, middle - gap - left), t);
        canvas_.fillRect(middle + gap, y, std::max(0.0, right - middle - gap), t);
        canvas_.fillRect(left, y, t, hook);
        canvas_.fillRect(right - t, y, t, hook);
        canvas_.text(middle - three / 2.0, y + 0.35 * sheet::kTripletPoints, "3",
                     sheet::kTripletFont);
    }

    const Song& song_;
    const SongReading* reading_;  // set when some measure has a mark
    const SheetSystem& system_;
    const SheetRow& row_;
    SheetCanvas& canvas_;
    const SheetMetrics& metrics_;
    // Row geometry in points, sized from the digits' height.
    MelodyRowMetrics m_;
    double digitWidth_;
    // Filled by paintCells in column order and read by paintUnderlines.
    std::vector<Beamed> beamed_;
};

// A line along the top with optional hooks down to hookBottom at either end.
void paintVolta(const SheetVolta& volta, SheetCanvas& canvas) {
    canvas.fillRect(volta.left, volta.y, volta.right - volta.left, kVoltaThickness);
    const double hook = volta.hookBottom - volta.y;
    if (volta.leftHook) {
        canvas.fillRect(volta.left, volta.y, kVoltaThickness, hook);
    }
    if (volta.rightHook) {
        canvas.fillRect(volta.right - kVoltaThickness, volta.y, kVoltaThickness, hook);
    }
}

void paintSign(const SheetSign& sign, SheetCanvas& canvas) {
    const SignShape shape = sign.kind == SheetSignKind::Segno
                                ? segnoSign(sign.x, sign.y, sign.height)
                                : codaSign(sign.x, sign.y, sign.height);
    for (const BezierPath& stroke : shape.strokes) {
        canvas.strokePath(stroke, shape.strokeWidth);
    }
    for (const PathPoint& dot : shape.dots) {
        canvas.fillDot(dot.x, dot.y, shape.dotRadius);
    }
}

}  // namespace

// The outline runs along the outer curve to toX and then back along the inner one, with control
// points at the quarters; y - outer points upwards. For height 4 and thickness 0.8, the control
// heights are 5.33 and 4.27 and the peaks are 4 and 3.2, 0.8 apart, while both curves meet at the
// feet.
SheetPath arcOutline(double fromX, double toX, double y, double height, double thickness) {
    // A cubic rises to three quarters of its control points' height.
    const double outer = height / 0.75;
    const double inner = (height - thickness) / 0.75;
    const double quarter = (toX - fromX) / 4.0;
    SheetPath path;
    path.start = {fromX, y};
    path.pieces.push_back({{fromX + quarter, y - outer}, {toX - quarter, y - outer}, {toX, y}});
    path.pieces.push_back({{toX - quarter, y - inner}, {fromX + quarter, y - inner}, {fromX, y}});
    return path;
}

void paintSheetPage(const Song& song, const SheetMetrics& metrics, const SheetLayout& sheet,
                    int page, SheetCanvas& canvas) {
    // A page number out of range draws nothing.
    if (page < 0 || page >= static_cast<int>(sheet.pages.size())) {
        return;
    }
    const SheetPage& sheetPage = sheet.pages[static_cast<std::size_t>(page)];
    const SongReading reading = readSong(song);
    // Bar looks are read only when the song has structure; otherwise rows draw plain bars.
    const SongReading* marks = reading.hasStructure ? &reading : nullptr;
    for (const SheetText& text : sheetPage.texts) {
        canvas.text(text.x, text.baseline, text.text, text.font);
    }
    for (const SheetSystem& system : sheetPage.systems) {
        for (const SheetText& text : system.texts) {
            canvas.text(text.x, text.baseline, text.text, text.font);
        }
        for (const SheetRow& row : system.rows) {
            if (row.kind == SheetRowKind::Melody) {
                MelodyRowPainter(song, marks, metrics, system, row, canvas).paint();
            }
        }
        for (const SheetVolta& volta : system.voltas) {
            paintVolta(volta, canvas);
        }
        for (const SheetSign& sign : system.signs) {
            paintSign(sign, canvas);
        }
        for (const SheetRule& rule : system.rules) {
            canvas.fillRect(rule.left, rule.y, rule.right - rule.left, kRuleThickness);
        }
    }
}

}  // namespace lumora

/*
 * Writes the MusicXML elements that carry a song reading's structural marks at the start and end
 * of a measure. Both public functions look up measure m through marksOf. marksOf returns null past
 * the last measure, so probing the neighbours at m - 1 or m + 1 reads as no endings. An ending
 * bracket starts where a measure's endings bits differ from the previous measure's, and stops
 * where they differ from the next one's, so a run of measures with equal bits shares one bracket.
 * Segno, Coda and jump directions are written only when directions is set; bar lines are written
 * either way.
 */
#include "files/MusicXmlMarksExport.h"

#include <string>

#include "files/MusicXmlWriter.h"

namespace lumora {

namespace {

// Null for any index at or beyond the measure count, so callers can look at neighbours without
// their own bounds checks.
const MeasureMarks* marksOf(const SongReading& reading, std::size_t m) {
    return m < reading.measures.size() ? &reading.measures[m].marks : nullptr;
}

// Zero means no ending, both for a measure without one and for an index past the end. So
// endingsOf(reading, m + 1) on the last measure gives 0, and a bracket there always stops.
std::uint8_t endingsOf(const SongReading& reading, std::size_t m) {
    const MeasureMarks* marks = marksOf(reading, m);
    return marks != nullptr ? marks->endings : 0;
}

// "1", "1, 3": the ending numbers as MusicXML lists them.
std::string endingNumbers(std::uint8_t endings) {
    std::string out;
    // Bit n - 1 stands for ending n, so endings 0b101 gives "1, 3"; bits above kMaxEnding are not
    // listed.
    for (int n = 1; n <= kMaxEnding; ++n) {
        if (((endings >> (n - 1)) & 1) != 0) {
            out += (out.empty() ? "" : ", ") + std::to_string(n);
        }
    }
    return out;
}

// The sign's name serves as both the element name and the sound attribute: "coda" writes <coda/>
// and a sound with coda="coda".
void writeSign(XmlWriter& x, std::string_view sign) {
    x.open("direction", {{"placement", "above"}});
    x.open("direction-type");
    x.empty(sign);
    x.close();
    x.empty("sound", {{sign, std::string(sign)}});
    x.close();
}

void writeJump(XmlWriter& x, JumpKind jump) {
    x.open("direction", {{"placement", "above"}});
    x.open("direction-type");
    x.element("words", jumpText(jump));
    x.close();
    // The sound attribute is what makes a player act on the words. Every Da Capo kind maps to
    // dacapo="yes" and every Dal Segno kind to dalsegno="segno", and None writes no sound.
    switch (jump) {
        case JumpKind::ToCoda:
            x.empty("sound", {{"tocoda", "coda"}});
            break;
        case JumpKind::Fine:
            x.empty("sound", {{"fine", "yes"}});
            break;
        case JumpKind::DaCapo:
        case JumpKind::DaCapoAlFine:
        case JumpKind::DaCapoAlCoda:
            x.empty("sound", {{"dacapo", "yes"}});
            break;
        case JumpKind::DalSegno:
        case JumpKind::DalSegnoAlFine:
        case JumpKind::DalSegnoAlCoda:
            x.empty("sound", {{"dalsegno", "segno"}});
            break;
        case JumpKind::None:
            break;
    }
    x.close();
}

}  // namespace

void writeOpeningMarks(XmlWriter& x, const SongReading& reading, std::size_t m, bool directions) {
    const MeasureMarks* marks = marksOf(reading, m);
    if (marks == nullptr) {
        return;
    }
    // A bracket begins at measure 0 when it has endings, or wherever the set differs from the
    // previous measure's. For endings 1, 1, 2 over three measures, brackets start at the first and
    // third.
    const bool endingStarts =
        marks->endings != 0 && (m == 0 || endingsOf(reading, m - 1) != marks->endings);
    // A repeat start and an ending start share one left barline, written in the order bar-style,
    // ending, repeat.
    if (marks->repeatStart || endingStarts) {
        x.open("barline", {{"location", "left"}});
        if (marks->repeatStart) {
            x.element("bar-style", "heavy-light");
        }
        if (endingStarts) {
            x.element("ending", endingText(marks->endings),
                      {{"number", endingNumbers(marks->endings)}, {"type", "start"}});
        }
        if (marks->repeatStart) {
            x.empty("repeat", {{"direction", "forward"}});
        }
        x.close();
    }
    if (directions && marks->segno) {
        writeSign(x, "segno");
    }
    if (directions && marks->coda) {
        writeSign(x, "coda");
    }
}

void writeClosingMarks(XmlWriter& x, const SongReading& reading, std::size_t m, bool directions) {
    const MeasureMarks* marks = marksOf(reading, m);
    if (marks == nullptr) {
        return;
    }
    // The jump goes before the right barline, so its direction stays among the measure's content
    // rather than after the bar line.
    if (directions && marks->jump != JumpKind::None) {
        writeJump(x, marks->jump);
    }
    // The bracket stops when the next measure's bits differ, or when there is no next measure.
    const bool endingStops = marks->endings != 0 && endingsOf(reading, m + 1) != marks->endings;
    // A plain bar with no repeat end and no ending stop needs no right barline element at all.
    if (!marks->repeatEnd && !endingStops && marks->bar == BarStyle::Plain) {
        return;
    }
    x.open("barline", {{"location", "right"}});
    // A backward repeat takes light-heavy even when the bar is marked Double; Double shows only
    // without a repeat end.
    if (marks->repeatEnd || marks->bar == BarStyle::Final) {
        x.element("bar-style", "light-heavy");
    } else if (marks->bar == BarStyle::Double) {
        x.element("bar-style", "light-light");
    }
    if (endingStops) {
        // The bracket closes down onto a repeat sign and stays open over the last ending.
        x.empty("ending", {{"number", endingNumbers(marks->endings)},
                           {"type", marks->repeatEnd ? "stop" : "discontinue"}});
    }
    if (marks->repeatEnd) {
        // times is written only when the pass count differs from kMinRepeatPasses. For example,
        // repeatPasses 3 gives times="3" unless 3 equals kMinRepeatPasses.
        if (marks->repeatPasses != kMinRepeatPasses) {
            x.empty("repeat",
                    {{"direction", "backward"}, {"times", std::to_string(marks->repeatPasses)}});
        } else {
            x.empty("repeat", {{"direction", "backward"}});
        }
    }
    x.close();
}

}  // namespace lumora

#pragma once

#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

#include "score/MeasureMarks.h"

namespace lumora {

// The jump a direction's words name: "Fine", "D.C.", "Da Capo al Fine",
// "D.S. al Coda", "To Coda" ... in any case, with or without the dots and
// spaces; nothing for other words.
std::optional<JumpKind> jumpOfWords(std::string_view text);

// Gathers the song's structure from one part's measures, element by element:
// repeat barlines (with their times), endings, Segno and Coda signs (in a
// direction, a sound or a barline), the jumps their words or sound attributes
// name, and double and final bar lines. A mark that stands at the end of a
// measure but belongs to the start of the next (a forward repeat, a Segno or
// Coda on the right barline) moves on to it, and a left barline's style
// belongs to the measure before.
class MusicXmlMarkReader {
  public:
    void beginMeasure();
    void barline(const pugi::xml_node& barline);
    void direction(const pugi::xml_node& direction);
    void sound(const pugi::xml_node& sound);
    void endMeasure();

    // One entry per measure read, in order; a final bar line on the last
    // measure is left out, as every song ends with one.
    std::vector<MeasureMarks> finish();

  private:
    MeasureMarks& current() { return measures_.back(); }

    std::vector<MeasureMarks> measures_;
    std::uint8_t openEnding_ = 0;  // the ending whose bracket is open
    MeasureMarks carried_;         // marks for the start of the next measure
    std::optional<JumpKind> wordsJump_;
    std::optional<JumpKind> soundJump_;
};

}  // namespace lumora

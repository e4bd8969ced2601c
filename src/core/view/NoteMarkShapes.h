#pragma once

#include <array>
#include <string_view>

#include "score/NoteMarks.h"
#include "view/MarkSigns.h"

namespace lumora {

// The marks stacked over a note, from the note upwards: the articulations nearest it, the
// trill above them and the fermata outermost, as song books print them. The breath mark stands
// apart, after the note.
inline constexpr std::array<NoteMark, 5> kStackedMarks{
    NoteMark::Staccato, NoteMark::Tenuto, NoteMark::Accent, NoteMark::Trill, NoteMark::Fermata};

// The trill is a text, the other marks are drawn.
inline constexpr std::string_view kTrillText = "tr";

// The height of a mark in the stack, for digits whose ink is `unit` tall; the trill's is its
// text's.
double noteMarkHeight(NoteMark mark, double unit);
// The room between two marks of the stack, and between the stack and what is under it.
double noteMarkGap(double unit);

// The top of the stack of the note's marks whose bottom is at `bottom` (y downwards): bottom
// itself when the note has none of them.
double noteMarksTop(const NoteMarks& marks, double bottom, double unit);

// A drawn mark centred on cx with its bottom at `bottom`, for digits whose ink is `unit` tall: the
// fermata (an arch with its dot), the staccato wedge, the accent ">", the tenuto line. Nothing for
// the trill.
SignShape noteMarkShape(NoteMark mark, double cx, double bottom, double unit);

// The breath mark: a small "V" with its bottom at `bottom`, centred on cx.
SignShape breathShape(double cx, double bottom, double unit);

// The two lines of a hairpin from left to right, its middle at y: a crescendo opens to the
// right, a diminuendo closes. `openLeft` and `openRight` are how wide it stands at each end,
// for a hairpin cut by the edge of a system.
SignShape hairpinShape(double left, double right, double y, double openLeft, double openRight,
                       double unit);
// How wide a hairpin opens, for digits whose ink is `unit` tall.
double hairpinOpening(double unit);

}  // namespace lumora

/*
 * Turns one melody line's note events into MusicXML slurs, note marks, dynamics and hairpins. The
 * constructor reads the line's events once and keeps only the notes that have marks or a slur end.
 * at() binary-searches that list by column, so the events must come in ascending column order. Per
 * note, the part writer calls directionsBefore before its first piece, then piece and
 * writePieceNotations for each piece, and finish after the last note. directionsBefore and finish
 * share hairpinOpen_, so these calls must follow the notes in order.
 */
#include "files/MusicXmlNoteMarksExport.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "files/MusicXmlWriter.h"

namespace lumora {

namespace {

// Every direction made here is placed below the staff; inside writes the direction-type's content.
void direction(XmlWriter& x, auto&& inside) {
    x.open("direction", {{"placement", "below"}});
    x.open("direction-type");
    inside();
    x.close();
    x.close();
}

void wedge(XmlWriter& x, std::string_view type) {
    // Every wedge uses number 1, so at most one hairpin is open at a time.
    direction(x, [&] { x.empty("wedge", {{"type", std::string(type)}, {"number", "1"}}); });
}

}  // namespace

NoteMarkWriter::NoteMarkWriter(const Song& song, const SongReading& reading, int line) {
    const std::vector<NoteEvent> events = readLineEvents(song, reading, line);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const NoteEvent& e = events[i];
        // Events whose code carries no note marks are skipped whole, including any slur ends on
        // them.
        if (!carriesNoteMarks(e.code)) {
            continue;
        }
        // A slur starts where slurStart equals the note's own column and stops where slurEnd does.
        // slurStart >= 0 shows the note lies inside a slur.
        Marked m{e.column, e.marks, e.slurStart == e.column,
                 e.slurStart >= 0 && e.slurEnd == e.column};
        // A slur that ends on a note tied on to the start of the next slur goes on.
        const auto joined = [&](std::size_t from) {
            // joined reads events[from + 1], so callers pass only from < size - 1: i after
            // checking i + 1 < size, or i - 1.
            return events[from].tie && events[from].slurEnd == events[from].column &&
                   events[from + 1].slurStart == events[from + 1].column;
        };
        // Example: slur A ends on note 5, and note 5 is tied to note 6, where slur B starts. Note
        // 5 loses its stop and note 6 its start, leaving one slur from A's start to B's end.
        if (m.slurStop && e.tie && i + 1 < events.size() && joined(i)) {
            m.slurStop = false;
        }
        if (m.slurStart && i > 0 && joined(i - 1)) {
            m.slurStart = false;
        }
        // Notes left with nothing to write are dropped, so at() returns null for them.
        if (!m.marks.empty() || m.slurStart || m.slurStop) {
            notes_.push_back(m);
        }
    }
}

const NoteMarkWriter::Marked* NoteMarkWriter::at(int col) const {
    const auto found = std::ranges::lower_bound(notes_, col, {}, &Marked::column);
    return found != notes_.end() && found->column == col ? &*found : nullptr;
}

void NoteMarkWriter::directionsBefore(XmlWriter& x, int col) {
    const Marked* e = at(col);
    if (e == nullptr) {
        return;
    }
    const NoteMarks& m = e->marks;
    // A new dynamic or any hairpin value closes the open hairpin first. A hairpin value other than
    // crescendo or diminuendo only closes and opens nothing.
    if (hairpinOpen_ && (m.dynamic != Dynamic::None || m.hairpin != Hairpin::None)) {
        wedge(x, "stop");
        hairpinOpen_ = false;
    }
    if (m.dynamic != Dynamic::None) {
        direction(x, [&] {
            x.open("dynamics");
            x.empty(dynamicName(m.dynamic));
            x.close();
        });
    }
    if (m.hairpin == Hairpin::Crescendo || m.hairpin == Hairpin::Diminuendo) {
        wedge(x, m.hairpin == Hairpin::Crescendo ? "crescendo" : "diminuendo");
        hairpinOpen_ = true;
    }
}

PieceMarks NoteMarkWriter::piece(int col, bool first, bool last) const {
    PieceMarks p;
    const Marked* e = at(col);
    if (e == nullptr) {
        return p;
    }
    // A note written in several pieces gets its slurs and marks, except the breath, on the first
    // piece, and the breath on the last. A single piece is both first and last and gets
    // everything.
    if (first) {
        p.slurStart = e->slurStart;
        p.slurStop = e->slurStop;
        p.marks = static_cast<std::uint8_t>(e->marks.marks &
                                            ~static_cast<std::uint8_t>(NoteMark::Breath));
    }
    if (last && e->marks.has(NoteMark::Breath)) {
        p.marks = static_cast<std::uint8_t>(p.marks | static_cast<std::uint8_t>(NoteMark::Breath));
    }
    return p;
}

void NoteMarkWriter::finish(XmlWriter& x) {
    if (hairpinOpen_) {
        wedge(x, "stop");
        hairpinOpen_ = false;
    }
}

void writePieceNotations(XmlWriter& x, const PieceMarks& p) {
    const auto has = [&](NoteMark m) { return (p.marks & static_cast<std::uint8_t>(m)) != 0; };
    // The stop comes before the start, so a note that ends one slur and begins another closes the
    // old number-1 slur before reopening it.
    if (p.slurStop) {
        x.empty("slur", {{"type", "stop"}, {"number", "1"}});
    }
    if (p.slurStart) {
        x.empty("slur", {{"type", "start"}, {"number", "1"}});
    }
    if (has(NoteMark::Trill)) {
        x.open("ornaments");
        x.empty("trill-mark");
        x.close();
    }
    constexpr std::array<std::pair<NoteMark, std::string_view>, 4> kArticulations = {
        {{NoteMark::Accent, "accent"},
         {NoteMark::Staccato, "staccato"},
         {NoteMark::Tenuto, "tenuto"},
         {NoteMark::Breath, "breath-mark"}}};
    // The articulations element is written only when at least one applies, with its children in
    // table order.
    if (std::ranges::any_of(kArticulations, [&](const auto& a) { return has(a.first); })) {
        x.open("articulations");
        for (const auto& [mark, name] : kArticulations) {
            if (has(mark)) {
                x.empty(name);
            }
        }
        x.close();
    }
    if (has(NoteMark::Fermata)) {
        x.empty("fermata", {{"type", "upright"}});
    }
}

}  // namespace lumora

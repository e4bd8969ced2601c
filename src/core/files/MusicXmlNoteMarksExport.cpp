#include "files/MusicXmlNoteMarksExport.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "files/MusicXmlWriter.h"

namespace lumora {

namespace {

void direction(XmlWriter& x, auto&& inside) {
    x.open("direction", {{"placement", "below"}});
    x.open("direction-type");
    inside();
    x.close();
    x.close();
}

void wedge(XmlWriter& x, std::string_view type) {
    direction(x, [&] { x.empty("wedge", {{"type", std::string(type)}, {"number", "1"}}); });
}

}  // namespace

NoteMarkWriter::NoteMarkWriter(const Song& song, const SongReading& reading, int line) {
    for (const NoteEvent& e : readLineEvents(song, reading, line)) {
        if (carriesNoteMarks(e.code) && (!e.marks.empty() || e.slurStart >= 0)) {
            events_.push_back(e);
        }
    }
}

const NoteEvent* NoteMarkWriter::eventAt(int col) const {
    const auto found = std::ranges::lower_bound(events_, col, {}, &NoteEvent::column);
    return found != events_.end() && found->column == col ? &*found : nullptr;
}

void NoteMarkWriter::directionsBefore(XmlWriter& x, int col) {
    const NoteEvent* e = eventAt(col);
    if (e == nullptr) {
        return;
    }
    const NoteMarks& m = e->marks;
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
    const NoteEvent* e = eventAt(col);
    if (e == nullptr) {
        return p;
    }
    if (first) {
        p.slurStart = e->slurStart == col;
        p.slurStop = e->slurStart >= 0 && e->slurEnd == col;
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

/*
 * Converts grace notes between typed text and GraceNotes. parseGraceText scans the text one note
 * at a time: an optional accidental, one degree digit, then octave marks. graceText writes the
 * same fields back in that order.
 */
#include "editing/GraceText.h"

namespace lumora {

namespace {

// Matched as its UTF-8 bytes, since the text is scanned byte by byte.
constexpr std::string_view kNatural = "♮";

}  // namespace

// A leading / sets slash. An empty text, or a lone /, reaches validGraceNotes with no notes.
std::optional<GraceNotes> parseGraceText(std::string_view text) {
    GraceNotes graces;
    if (text.starts_with('/')) {
        graces.slash = true;
        text.remove_prefix(1);
    }
    while (!text.empty()) {
        GraceNote note;
        if (text.starts_with('#')) {
            note.accidental = 1;
            text.remove_prefix(1);
        } else if (text.starts_with('b')) {
            note.accidental = -1;
            text.remove_prefix(1);
        } else if (text.starts_with(kNatural)) {
            note.accidental = 2;
            text.remove_prefix(kNatural.size());
        }
        // A missing or out-of-range digit, including an accidental at the very end, refuses the
        // whole text.
        if (text.empty() || text.front() < '1' || text.front() > '7') {
            return std::nullopt;
        }
        note.degree = text.front() - '0';
        text.remove_prefix(1);
        while (!text.empty() && (text.front() == '\'' || text.front() == ',')) {
            // "1''" gives octave 2 and "1," gives -1; "1'," fails at the comma since 1 × -1 < 0.
            const int step = text.front() == '\'' ? 1 : -1;
            // Dots above and below one note do not mix.
            if (note.octave * step < 0) {
                return std::nullopt;
            }
            note.octave += step;
            text.remove_prefix(1);
        }
        graces.notes.push_back(note);
    }
    // Limits beyond the characters themselves are left to validGraceNotes.
    if (!validGraceNotes(graces)) {
        return std::nullopt;
    }
    return graces;
}

std::string graceText(const GraceNotes& graces) {
    std::string text = graces.slash ? "/" : "";
    for (const GraceNote& n : graces.notes) {
        if (n.accidental == 1) {
            text += '#';
        } else if (n.accidental == -1) {
            text += 'b';
        } else if (n.accidental == 2) {
            text += kNatural;
        }
        text += static_cast<char>('0' + n.degree);
        // A positive octave becomes that many ', a negative one that many ,; zero appends nothing.
        text.append(static_cast<std::size_t>(n.octave < 0 ? -n.octave : n.octave),
                    n.octave < 0 ? ',' : '\'');
    }
    return text;
}

}  // namespace lumora

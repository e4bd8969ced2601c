/*
 * Writes flowed lyrics into a lyrics line in two forms kept together: one character per column in
 * the line's geci text and a whole Syllable per column in song.Extras.syllables. flowLyrics places
 * a typed verse from a column with placeVerse and writes it with writeVerseWords, which the lyric
 * box uses as well. moveSyllables and eraseSyllables keep the syllable maps in step when columns
 * shift or go.
 */
#include "editing/LyricsFlowCommand.h"

#include <string>

#include "editing/EditContext.h"
#include "editing/MeasureLayout.h"
#include "files/GbkCodec.h"
#include "files/SyllablesSection.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "model/Utf8.h"
#include "score/LyricsFlow.h"

namespace lumora {

namespace {

constexpr char32_t kNoGbkForm = U'\uFF1F';  // a full-width question mark

}  // namespace

// The column shows only the syllable's first character. Empty or invalid UTF-8 text gives the
// filler. Printable ASCII is shifted by 0xFEE0 to its full-width form, so 'a' becomes U+FF41. A
// character GBK cannot encode shows as the full-width question mark.
char32_t lyricsColumnCharacter(const Syllable& syllable, GbkEncoder& gbk) {
    const std::u32string text = fromUtf8(syllable.text).value_or(std::u32string());
    if (text.empty()) {
        return kLyricsFiller;
    }
    char32_t c = text.front();
    if (c > U' ' && c < 0x7F) {
        c += 0xFEE0;
    }
    return gbk.encode(toUtf8(std::u32string(1, c))) ? c : kNoGbkForm;
}

// Text longer than kMaxSyllableBytes is cut at a UTF-8 boundary. The cut backs up from that byte
// while it is a continuation byte, so a character straddling the limit is dropped whole. Shorter
// text is returned unchanged.
Syllable fittedSyllable(Syllable syllable) {
    std::string& text = syllable.text;
    if (text.size() > kMaxSyllableBytes) {
        std::size_t end = kMaxSyllableBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;  // text[end] continues the character before
        }
        text.resize(end);
    }
    return syllable;
}

std::string tooManySyllablesMessage(int missingNotes) {
    return "歌词比音符多了 " + std::to_string(missingNotes) + " 个字，没有填写。";
}

void writeVerseWords(Song& song, int line, const VersePlacement& placement, int first, int last) {
    std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
    const auto end = static_cast<std::size_t>(song.SongHeader.EndColumn) + 1;
    // Short text is padded with full-width spaces to EndColumn + 1 columns so every column in
    // range can be written.
    if (geci.size() < end) {
        geci += FullWidthSpaces(static_cast<int>(end - geci.size()));
    }
    LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(line)];
    // The range is cleared in both the map and the text, so placed words replace what was there
    // instead of merging with it.
    syllables.erase(syllables.lower_bound(first), syllables.upper_bound(last));
    for (int col = first; col <= last && col < static_cast<int>(geci.size()); ++col) {
        geci[static_cast<std::size_t>(col)] = kLyricsFiller;
    }
    GbkEncoder gbk;
    // geci is indexed at each word's column without a check, so word columns must lie within the
    // padded text.
    for (const auto& [col, syllable] : placement.words) {
        geci[static_cast<std::size_t>(col)] = lyricsColumnCharacter(syllable, gbk);
        syllables[col] = fittedSyllable(syllable);
    }
}

bool flowLyrics(EditContext& ctx, int line, int fromColumn, std::u32string_view text) {
    Song& song = ctx.song;
    // Any line that is not a lyrics line is refused with a message.
    if (!isLine(line) ||
        lineRole(song.Tracks[static_cast<std::size_t>(line)].shuxing) != LineRole::Lyrics) {
        ctx.ui.showMessage(kFlowLineMessage, kEditorTitle);
        return false;
    }
    const std::vector<VerseStep> steps = splitVerse(text);
    const VersePlacement placement = placeVerse(song, line, fromColumn, steps);
    // Too many syllables is refused before anything is written.
    if (placement.missingNotes > 0) {
        ctx.ui.showMessage(tooManySyllablesMessage(placement.missingNotes), kEditorTitle);
        return false;
    }
    if (placement.firstColumn < 0) {
        return false;  // nothing typed
    }
    writeVerseWords(song, line, placement, placement.firstColumn, placement.lastColumn);
    ctx.ui.redraw();
    return true;
}

// Same rebuild as for grace notes: with from 5 and delta 4, keys below 5 stay and one at 7 moves
// to 11; with delta -1 instead, a key at 4 is lost.
void moveSyllables(SongExtras& extras, int from, int delta) {
    if (delta == 0) {
        return;
    }
    for (LineSyllables& line : extras.syllables) {
        if (line.empty()) {
            continue;
        }
        LineSyllables moved(line.begin(), line.lower_bound(delta < 0 ? from + delta : from));
        for (auto it = line.lower_bound(from); it != line.end(); ++it) {
            moved.emplace(it->first + delta, std::move(it->second));
        }
        line = std::move(moved);
    }
}

// Clears keys first..last on every line, unlike eraseGraces, which works on one line and clears
// the cells' flags too.
void eraseSyllables(SongExtras& extras, int first, int last) {
    for (LineSyllables& line : extras.syllables) {
        line.erase(line.lower_bound(first), line.upper_bound(last));
    }
}

}  // namespace lumora

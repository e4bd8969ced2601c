/*
 * Turns each MusicXML note's lyric elements into syllables, with one slot per verse, and
 * afterwards puts every note's slots in verse-number order. read gives each new lyric number the
 * next slot in numbers_, so slots follow the order in which numbers were first met. That state is
 * shared by all notes read through one object. order must therefore run after the last note is
 * read, when numbers_ is complete. All text is trimmed and its inner whitespace collapsed before
 * it is stored.
 */
#include "interchange/MusicXmlLyrics.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <numeric>
#include <string_view>

#include "interchange/ImportedMusic.h"

namespace lumora {

namespace {

// Whitespace-only input gives an empty view; otherwise the span runs from the first to the last
// non-space character inclusive, so "  la \n" gives "la".
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The text without spaces at its ends, and every run of spaces and line
// breaks inside it as one space.
std::string spacedOnce(std::string_view text) {
    std::string out;
    // space records whether the previous character was blank, so a whole run of blanks yields a
    // single " " before the next letter. Trailing blanks never emit one, because trimmed already
    // removed them.
    bool space = false;
    for (const char c : trimmed(text)) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!blank) {
            out += space ? " " : "";
            out += c;
        }
        space = blank;
    }
    return out;
}

// Where a verse number sorts: integers by their value, anything else after them.
long long verseRank(std::string_view number) {
    long long value = 0;
    // from_chars accepts a leading minus, so "-1" sorts before "1". Text such as "1a" fails the
    // end check and ranks last with the non-integers.
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size()) {
        return std::numeric_limits<long long>::max();
    }
    return value;
}

}  // namespace

std::vector<Syllable> MusicXmlVerses::read(const pugi::xml_node& note) {
    std::vector<Syllable> syllables;
    for (const pugi::xml_node lyric : note.children("lyric")) {
        std::string text;
        for (const pugi::xml_node t : lyric.children("text")) {
            text += t.child_value();
        }
        text = spacedOnce(text);
        if (text.empty()) {
            continue;  // an extender's stop, or a lyric with nothing to sing
        }
        // A lyric with no number is read as verse "1", so it shares a slot with lyrics numbered
        // "1".
        std::string number(trimmed(lyric.attribute("number").value()));
        if (number.empty()) {
            number = "1";
        }
        auto found = std::ranges::find(numbers_, number);
        // Once kMostVerses numbers are known, a lyric with a new number is dropped and flagged,
        // while lyrics with known numbers are still read.
        if (found == numbers_.end() && numbers_.size() == kMostVerses) {
            leftOut_ = true;
            continue;
        }
        if (found == numbers_.end()) {
            numbers_.push_back(number);
            found = numbers_.end() - 1;
        }
        // The slot is the number's position in numbers_. If "2" is met before "1", "2" takes slot
        // 0 and "1" takes slot 1.
        const auto verse = static_cast<std::size_t>(found - numbers_.begin());
        // The vector grows only as far as the highest slot this note uses, so it can be shorter
        // than numbers_; order fills the missing slots.
        if (syllables.size() <= verse) {
            syllables.resize(verse + 1);
        }
        // When a note has two lyrics of one verse, the first one read is kept.
        if (!syllables[verse].text.empty()) {
            continue;  // a second lyric of the same verse on one note
        }
        Syllable& s = syllables[verse];
        s.text = std::move(text);
        // With elisions a lyric has several syllabic elements; the last says how it goes on.
        std::string_view syllabic;
        for (const pugi::xml_node element : lyric.children("syllabic")) {
            syllabic = trimmed(element.child_value());
        }
        // "single", "end" or a missing syllabic element leaves hyphen false.
        s.hyphen = syllabic == "begin" || syllabic == "middle";
        if (const pugi::xml_node extend = lyric.child("extend")) {
            const std::string_view type = extend.attribute("type").value();
            // An extend typed "stop" or "continue" sets extend to false.
            s.extend = type.empty() || type == "start";
        }
    }
    return syllables;
}

void MusicXmlVerses::order(std::vector<ImportedNote>& notes) const {
    // order[place] names the slot that moves to place. For numbers_ {"2","x","1"} the ranks are
    // {2, max, 1}, so order becomes {2,0,1}.
    std::vector<std::size_t> order(numbers_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return verseRank(numbers_[i]); });
    for (ImportedNote& n : notes) {
        if (n.lyrics.empty()) {
            continue;
        }
        std::vector<Syllable> sorted(order.size());
        for (std::size_t place = 0; place < order.size(); ++place) {
            // Notes read before later numbers were met have fewer entries; their missing places
            // stay as empty-text syllables.
            if (order[place] < n.lyrics.size()) {
                sorted[place] = std::move(n.lyrics[order[place]]);
            }
        }
        // Only trailing empty verses are removed, so a gap before a sung verse stays as an empty
        // entry.
        while (!sorted.empty() && sorted.back().text.empty()) {
            sorted.pop_back();
        }
        n.lyrics = std::move(sorted);
    }
}

}  // namespace lumora

/*
 * Turns typed lyrics into one step per melody note and back, and lays those steps onto a song's
 * sung notes. splitVerse feeds each character to a VerseSplitter, which keeps an open run of
 * letters, punctuation waiting for the next word, and two flags about the previous character.
 * verseText writes steps back as text that splits into the same steps. placeVerse finds the melody
 * line above the lyrics line, takes the columns of its notes that start a sound, and gives one
 * note to each step from a starting column on.
 */
#include "score/LyricsFlow.h"

#include <algorithm>

#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/Utf8.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

// Always makes a Skip, even right after letters; verseText relies on this to write a note without
// a word.
constexpr char32_t kFullWidthSpace = U'\u3000';
constexpr char32_t kFirstIdeographic = 0x2E80;  // CJK radicals; ideographs, kana, hangul follow

// Full-width letters, digits and signs as their ASCII forms.
char32_t narrow(char32_t c) {
    // Example: U+FF21 (full-width A) minus 0xFEE0 gives 0x41, 'A'.
    return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c;
}

bool isPunctuation(char32_t c) {
    // Apostrophe, hyphen and underscore are excluded because they build, join or hold syllables.
    // Space and control characters are not punctuation either.
    if (c < 0x80) {
        return c != '\'' && c != '-' && c != '_' && c > ' ' &&
               !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    }
    if (c == U'\u2019') {
        return false;  // the apostrophe of "don’t"
    }
    // These ranges all lie above kFirstIdeographic except the Latin-1 and general ones. feed tests
    // punctuation before ideographs, so a CJK comma is not taken for a syllable.
    return (c >= 0xA1 && c <= 0xBF) || (c >= 0x2000 && c <= 0x206F) ||
           (c >= 0x3001 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF5F && c <= 0xFF65);
}

// run_ holds the letters of the syllable being typed. prefix_ holds punctuation that had no word
// to join, and it goes in front of the next word.
class VerseSplitter {
  public:
    void feed(char32_t raw) {
        const char32_t c = narrow(raw);
        const char32_t kept = isPunctuation(c) ? raw : c;  // punctuation keeps its own width
        // swallowSpace_ lasts one character, so only the character right after a hyphen sees it:
        // "a- b" gives two words and no Skip.
        const bool swallow = swallowSpace_;
        swallowSpace_ = false;
        if (c == '\n' || c == '\r' || c == '\t') {
            endRun();
        } else if (c == ' ') {
            // A space that ends a run only closes the word: "a  b" gives Word, Skip, Word.
            if (!endRun() && !swallow) {
                steps_.push_back({VerseStep::Kind::Skip, {}});
            }
        } else if (c == kFullWidthSpace) {
            endRun();
            steps_.push_back({VerseStep::Kind::Skip, {}});
        } else if (c == '-') {
            // A hyphen with no open run, such as one after a space or an ideograph, is dropped.
            if (endRun()) {
                steps_.back().syllable.hyphen = true;
                swallowSpace_ = true;
            }
        } else if (c == '_') {
            endRun();
            // Searches back past earlier Holds and Skips, so "la__" marks "la" extended and adds
            // two Holds.
            if (Syllable* last = lastWord()) {
                last->extend = true;
            }
            steps_.push_back({VerseStep::Kind::Hold, {}});
        } else if (isPunctuation(c)) {
            // Punctuation goes to the open run; otherwise to the word typed right before it, with
            // no whitespace or hyphen between; otherwise into prefix_. So "好!" gives "好!", while
            // in "a !" the "!" moves onto the next word.
            if (!run_.empty()) {
                run_ += kept;
            } else if (!steps_.empty() && steps_.back().kind == VerseStep::Kind::Word && !swallow &&
                       joinable_) {
                steps_.back().syllable.text += toUtf8(std::u32string(1, kept));
            } else {
                prefix_ += kept;
            }
        } else if (c >= kFirstIdeographic) {
            // An ideograph ends any open run and is a word of its own.
            endRun();
            word(std::u32string(1, c));
        } else {
            run_ += c;
        }
        // Whitespace breaks the link, so punctuation after it attaches forward instead.
        joinable_ = c != ' ' && c != kFullWidthSpace && c != '\n' && c != '\r' && c != '\t';
    }

    std::vector<VerseStep> finish() {
        endRun();
        return std::move(steps_);
    }

  private:
    bool endRun() {
        if (run_.empty()) {
            return false;
        }
        word(run_);
        run_.clear();
        return true;
    }

    void word(const std::u32string& text) {
        VerseStep step;
        // Pending punctuation goes in front: prefix "(" and text "la" give "(la".
        step.syllable.text = toUtf8(prefix_ + text);
        prefix_.clear();
        steps_.push_back(std::move(step));
    }

    Syllable* lastWord() {
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            if (it->kind == VerseStep::Kind::Word) {
                return &it->syllable;
            }
        }
        return nullptr;
    }

    std::vector<VerseStep> steps_;
    std::u32string run_;
    std::u32string prefix_;
    bool swallowSpace_ = false;
    bool joinable_ = false;
};

}  // namespace

std::vector<VerseStep> splitVerse(std::u32string_view text) {
    VerseSplitter splitter;
    for (char32_t c : text) {
        splitter.feed(c);
    }
    return splitter.finish();
}

namespace {

// Whether a syllable, once typed, leaves a run of letters open that the next
// letters would join: its last character that is no punctuation is no ideograph.
bool endsInLetters(const std::u32string& text) {
    // Example: "don't," ends on 't' and stays open; "好。" ends on 好 and does not.
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const char32_t c = narrow(*it);
        if (!isPunctuation(c)) {
            return c < kFirstIdeographic;
        }
    }
    return false;
}

}  // namespace

std::u32string verseText(const std::vector<VerseStep>& steps) {
    std::u32string text;
    // openRun is true when the text ends in letters that the next word's letters would merge with,
    // so a separator is needed.
    bool openRun = false;
    for (const VerseStep& step : steps) {
        switch (step.kind) {
            case VerseStep::Kind::Word: {
                // Syllable text that is not valid UTF-8 counts as empty.
                const std::u32string word = fromUtf8(step.syllable.text).value_or(U"");
                if (openRun) {
                    text += U' ';
                }
                text += word;
                openRun = endsInLetters(word);
                // A hyphen is written only after letters. Steps "Hel" (hyphen) and "lo" give
                // "Hel-lo".
                if (step.syllable.hyphen && openRun) {
                    text += U'-';
                    openRun = false;
                }
                break;
            }
            case VerseStep::Kind::Hold:
                text += U'_';
                openRun = false;
                break;
            case VerseStep::Kind::Skip:
                // A full-width space is used because an ASCII space after letters would read back
                // as the end of the run and give no Skip.
                text += kFullWidthSpace;
                openRun = false;
                break;
        }
    }
    while (!text.empty() && text.back() == kFullWidthSpace) {
        text.pop_back();
    }
    return text;
}

int melodyLineOf(const Song& song, int lyricsLine) {
    for (int line = std::min(lyricsLine, kLines) - 1; line >= 0; --line) {
        const LineRole role = lineRole(song.Tracks[static_cast<std::size_t>(line)].shuxing);
        if (role == LineRole::Melody || role == LineRole::MainMelody) {
            return line;
        }
    }
    return kMainMelodyLine;
}

std::vector<int> sungNoteColumns(const Song& song, const SongReading& reading, int melodyLine) {
    std::vector<int> columns;
    const std::vector<NoteEvent> events = readLineEvents(song, reading, melodyLine);
    const NoteEvent* previous = nullptr;
    for (const NoteEvent& e : events) {
        // Code 1 is a rest.
        const bool rest = e.code == 1;
        // A note tied from one of the same code and octave continues that sound. Because previous
        // moves to each tied note, a chain of ties yields only its first column.
        const bool tiedOn = previous != nullptr && previous->tieNext && previous->code != 1 &&
                            previous->code == e.code && previous->octave == e.octave;
        if (!rest && !tiedOn) {
            columns.push_back(e.column);
        }
        previous = &e;
    }
    return columns;
}

VersePlacement placeVerse(const Song& song, int lyricsLine, int fromColumn,
                          const std::vector<VerseStep>& steps) {
    VersePlacement placement;
    const SongReading reading = readSong(song);
    const std::vector<int> notes = sungNoteColumns(song, reading, melodyLineOf(song, lyricsLine));
    // lower_bound relies on the columns rising: with notes 0, 4, 8 and fromColumn 3, placement
    // starts at 4.
    auto note = std::lower_bound(notes.begin(), notes.end(), fromColumn);
    // Every step uses a note, Holds and Skips too, but only words are recorded. With notes 4 and 8
    // left, steps Word, Hold, Word put the word at 4, let the Hold take 8 and count the last word
    // as missing.
    for (const VerseStep& step : steps) {
        if (note == notes.end()) {
            ++placement.missingNotes;
            continue;
        }
        if (placement.firstColumn < 0) {
            placement.firstColumn = *note;
        }
        placement.lastColumn = *note;
        if (step.kind == VerseStep::Kind::Word) {
            placement.words.emplace_back(*note, step.syllable);
        }
        ++note;
    }
    return placement;
}

}  // namespace lumora

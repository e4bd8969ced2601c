#pragma once

#include <string>
#include <string_view>

namespace lumora {

struct Song;

// A note as the verse dialog names it: the number of its measure as shown,
// and its place among the notes of that measure that take a word (1 the first).
struct NotePlace {
    int measure = 0;
    int note = 0;

    friend bool operator==(const NotePlace&, const NotePlace&) = default;
};

// Where a typed verse would land if it were flowed now, reckoned the way
// flowLyrics places it.
struct VersePreview {
    int notes = 0;     // notes the verse reaches (a held or skipped note counts)
    NotePlace first;   // the first of them, when notes > 0
    NotePlace last;    // the last of them
    int leftOver = 0;  // syllables with no note left for them: the verse would be refused

    friend bool operator==(const VersePreview&, const VersePreview&) = default;
};

VersePreview previewVerse(const Song& song, int lyricsLine, int fromColumn,
                          std::u32string_view text);

// The preview in words: which notes the verse reaches, then the refusal it
// would meet when syllables are left over; empty when nothing is typed.
std::string versePreviewText(const VersePreview& preview);

}  // namespace lumora

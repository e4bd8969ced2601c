#pragma once

#include <string>
#include <string_view>

namespace lumora {

struct EditContext;
struct Song;
struct SongExtras;
struct Syllable;
struct VersePlacement;
class GbkEncoder;

inline constexpr char kFlowLineMessage[] = "歌词只能填在歌词行上。";

// Flows a typed verse onto the notes of a lyrics line's melody, from the first
// note at or after fromColumn on: each syllable goes under its note, in the
// lyrics line's text (one character per column, for older readers) and whole
// in the song's syllables. What stood under the notes the verse reaches is
// replaced. Refused with a message, and nothing changed, when the line is no
// lyrics line or the verse has more syllables than notes are left. Returns
// whether it was written.
bool flowLyrics(EditContext& ctx, int line, int fromColumn, std::u32string_view text);

// Writes flowed words into a lyrics line: whatever stood in columns
// first..last goes, then each word lands in its column, in the line's text
// and whole in the song's syllables.
void writeVerseWords(Song& song, int line, const VersePlacement& placement, int first, int last);

// The character a lyrics line's text keeps in a syllable's column: its first
// one, full-width as the lyric box writes letters, and one GBK can hold (else
// a full-width question mark); a full-width space for an empty syllable.
char32_t lyricsColumnCharacter(const Syllable& syllable, GbkEncoder& gbk);

// A syllable as the song file can hold it: cut after the last whole
// character that fits (a longer one would make the file unreadable).
Syllable fittedSyllable(Syllable syllable);

// The refusal for a verse that runs past the last note.
std::string tooManySyllablesMessage(int missingNotes);

// Moves the flowed syllables of every line as columns move: those at or after
// `from` by `delta` columns (a negative delta first drops those it lands on).
void moveSyllables(SongExtras& extras, int from, int delta);

// Drops the flowed syllables of every line in columns first..last.
void eraseSyllables(SongExtras& extras, int first, int last);

}  // namespace lumora

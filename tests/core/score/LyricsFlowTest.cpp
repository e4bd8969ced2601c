#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TiedMelodyFixture.h"
#include "editing/LineProperties.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/LyricsFlowPreview.h"
#include "editing/LyricsLine.h"
#include "editing/MarkCommands.h"
#include "editing/MeasureEdit.h"
#include "editing/NoteWriter.h"
#include "editing/SongHistory.h"
#include "files/SongCheck.h"
#include "model/Utf8.h"
#include "score/LyricsFlow.h"
#include "score/SongReading.h"
#include "view/SungVerses.h"

namespace lumora::test {
namespace {

// A step as text: "好", "Tra-" (a hyphen follows), "la_" (held on), "_" a
// held note, " " a skipped one.
std::vector<std::string> stepsOf(std::u32string_view text) {
    std::vector<std::string> out;
    for (const VerseStep& s : splitVerse(text)) {
        switch (s.kind) {
            case VerseStep::Kind::Word:
                out.push_back(s.syllable.text + (s.syllable.hyphen ? "-" : "") +
                              (s.syllable.extend ? "_" : ""));
                break;
            case VerseStep::Kind::Hold:
                out.emplace_back("_");
                break;
            case VerseStep::Kind::Skip:
                out.emplace_back(" ");
                break;
        }
    }
    return out;
}

TEST(LyricsFlow, TypedTextSplitsIntoSyllablesHoldsAndSkips) {
    const std::vector<std::pair<std::u32string, std::vector<std::string>>> cases = {
        {U"好一朵", {"好", "一", "朵"}},
        {U"Tra-la-la", {"Tra-", "la-", "la"}},
        {U"Tra la  la", {"Tra", "la", " ", "la"}},
        {U"Tra- la", {"Tra-", "la"}},
        {U"好_ 一", {"好_", "_", " ", "一"}},
        {U"好\u3000一", {"好", " ", "一"}},
        {U" 好", {" ", "好"}},
        {U"好，一。", {"好，", "一。"}},
        {U"don't stop,\nnow", {"don't", "stop,", "now"}},
        {U"\uFF34\uFF52\uFF41-\uFF4C\uFF41", {"Tra-", "la"}},
        {U"“好”", {"“好”"}},
        {U"Ave Ма-ри-я", {"Ave", "Ма-", "ри-", "я"}},
        {U"", {}},
    };
    for (const auto& [text, steps] : cases) {
        EXPECT_EQ(stepsOf(text), steps) << toUtf8(text);
    }
}

class LyricsFlowSong : public TiedMelodyFixture {
  protected:
    // Two 4/4 measures on the main melody:  5 - 3~3 | 0 6 5⌒6 6 |, lyrics on line 2.
    void SetUp() override { writeTiedMelody(2); }
    std::u32string geci() const { return song.Tracks[kLyrics].geci; }
    // Every flowed syllable as "column:text".
    std::vector<std::string> words() const {
        std::vector<std::string> out;
        for (const auto& [col, s] : song.Extras.syllables[kLyrics]) {
            out.push_back(std::to_string(col) + ":" + s.text + (s.hyphen ? "-" : "") +
                          (s.extend ? "_" : ""));
        }
        return out;
    }
    std::vector<std::string> at(const std::vector<std::pair<int, std::string>>& placed) const {
        std::vector<std::string> out;
        for (const auto& [note, text] : placed) {
            out.push_back(std::to_string(notes()[static_cast<std::size_t>(note)]) + ":" + text);
        }
        return out;
    }
};

TEST_F(LyricsFlowSong, RestsDashesAndTheSecondNoteOfATieTakeNoWord) {
    EXPECT_EQ(notes(),
              (std::vector<int>{open(0) + 1, open(0) + 5, open(1) + 3, open(1) + 5, open(1) + 7}));

    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, U"好一朵美丽"));
    EXPECT_EQ(words(), at({{0, "好"}, {1, "一"}, {2, "朵"}, {3, "美"}, {4, "丽"}}));
    const std::u32string text = geci();
    EXPECT_EQ(text[static_cast<std::size_t>(open(1) + 7)], U'丽');
    EXPECT_EQ(text[static_cast<std::size_t>(open(0) + 3)], U'\u3000');

    // Latin words keep their first letter in the line's text and whole in the syllables.
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, open(1) + 1, U"Tra-la_"));
    EXPECT_EQ(words(), at({{0, "好"}, {1, "一"}, {2, "Tra-"}, {3, "la_"}}));
    EXPECT_EQ(geci()[static_cast<std::size_t>(open(1) + 3)], U'\uFF34');
    EXPECT_EQ(geci()[static_cast<std::size_t>(open(1) + 7)], U'\u3000');
    EXPECT_TRUE(messages().empty());
}

TEST_F(LyricsFlowSong, AVerseLongerThanTheNotesLeftOrOnAnotherLineChangesNothing) {
    const Song before = song;
    EXPECT_FALSE(flowLyrics(ctx, kLyrics, open(1) + 1, U"一二三四"));
    EXPECT_FALSE(flowLyrics(ctx, 3, 0, U"一"));
    EXPECT_EQ(messages(), (std::vector<std::string>{"歌词比音符多了 1 个字，没有填写。",
                                                    "歌词只能填在歌词行上。"}));
    EXPECT_EQ(song.Tracks, before.Tracks);
    EXPECT_EQ(song.Extras, before.Extras);
}

// The preview names the notes a verse reaches by measure and place among the
// measure's sung notes, and the leftover count; the verse is written exactly
// when the preview shows notes and nothing left over.
TEST_F(LyricsFlowSong, PreviewNamesTheNotesTheVerseReachesAsTheFlowPlacesIt) {
    const struct {
        int from;
        std::u32string text;
        VersePreview preview;
        const char* said;
    } cases[] = {
        {0, U"好一朵", {3, {1, 1}, {2, 1}, 0}, "3 个音符：第 1 小节第 1 个音到第 2 小节第 1 个音"},
        // The second 3 of the tie takes no word: the next note is measure 2's first.
        {open(0) + 6, U"好", {1, {2, 1}, {2, 1}, 0}, "1 个音符：第 2 小节第 1 个音"},
        {open(1) + 4,
         U"好_一",
         {2, {2, 2}, {2, 3}, 1},
         "2 个音符：第 2 小节第 2 个音到第 2 小节第 3 个音\n歌词比音符多了 1 个字，没有填写。"},
        {open(1) + 8, U"好一", {0, {}, {}, 2}, "歌词比音符多了 2 个字，没有填写。"},
        {0, U"", {}, ""},
    };
    const Song before = song;
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text) + " from " + std::to_string(c.from));
        const VersePreview preview = previewVerse(song, kLyrics, c.from, c.text);
        EXPECT_EQ(preview, c.preview);
        EXPECT_EQ(versePreviewText(preview), c.said);
        EXPECT_EQ(flowLyrics(ctx, kLyrics, c.from, c.text),
                  preview.notes > 0 && preview.leftOver == 0);
        song = before;
    }
}

// Verse N is the one sung on pass N of a repeat: lines 2 and 3 under the
// melody are verses 1 and 2, and both measures are repeated.
TEST_F(LyricsFlowSong, TheVerseOfEachPassIsTheOneSungThere) {
    ASSERT_TRUE(setLineKind(ctx, 3, kKindLyrics));
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, U"一二三四五"));
    // Without a repeat no place is on a pass.
    EXPECT_EQ(sungVerseLines(song, 0), std::vector<int>{});
    ASSERT_TRUE(toggleMark(ctx, 1, 1, MarkEntry::RepeatEnd));
    // One verse alone has no number to follow.
    EXPECT_EQ(sungVerseLines(song, 0), std::vector<int>{});
    ASSERT_TRUE(flowLyrics(ctx, 3, 0, U"春夏秋冬雪"));
    const std::vector<std::pair<int, std::vector<int>>> places = {
        {-1, {}}, {0, {kLyrics}}, {1, {kLyrics}}, {2, {3}}, {3, {3}}, {4, {}},
    };
    for (const auto& [place, lines] : places) {
        EXPECT_EQ(sungVerseLines(song, place), lines) << "place " << place;
    }
}

TEST_F(LyricsFlowSong, WordsStayOnTheirNotesThroughMelodyAndMeasureEdits) {
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, U"一二三四五"));
    // The dash becomes an eighth note and an eighth rest: the measure widens;
    // the new note gets no word, the others keep theirs.
    write(kMainMelodyLine, open(0) + 3, 2, 1);
    ASSERT_TRUE(scoreIsWhole(song));
    const std::vector<int> now = notes();
    ASSERT_EQ(now.size(), 6U);
    EXPECT_EQ(words(), at({{0, "一"}, {2, "二"}, {3, "三"}, {4, "四"}, {5, "五"}}));
    for (const auto& [col, s] : song.Extras.syllables[kLyrics]) {
        EXPECT_EQ(toUtf8(std::u32string(1, geci()[static_cast<std::size_t>(col)])), s.text);
    }
    // A note changed in place keeps its word.
    write(kMainMelodyLine, now[3], 3);
    EXPECT_EQ(words(), at({{0, "一"}, {2, "二"}, {3, "三"}, {4, "四"}, {5, "五"}}));

    // Deleting the first measure takes its words along and moves the others.
    const std::vector<std::string> second = {"三", "四", "五"};
    ASSERT_EQ(deleteMeasures(ctx, MeasureRange{1, 1}), MeasureEditResult::Done);
    std::vector<std::string> texts;
    for (const auto& [col, s] : song.Extras.syllables[kLyrics]) {
        texts.push_back(s.text);
        EXPECT_EQ(toUtf8(std::u32string(1, geci()[static_cast<std::size_t>(col)])), s.text);
    }
    EXPECT_EQ(texts, second);
    EXPECT_EQ(words(), at({{0, "三"}, {1, "四"}, {2, "五"}}));

    // A copied measure brings its words along when pasted in front.
    const auto block = copyMeasures(song, MeasureRange{1, 1});
    ASSERT_TRUE(block.has_value());
    ASSERT_EQ(insertMeasures(ctx, 1, *block), MeasureEditResult::Done);
    EXPECT_EQ(song.Extras.syllables[kLyrics].size(), 6U);
}

TEST_F(LyricsFlowSong, TypingOverAMeasureReplacesItsFlowedWordsChangingTheLineKindDropsThem) {
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, U"一二三四五"));
    const auto box = openLyricBox(song, kLyrics, kLyrics, static_cast<std::int16_t>(open(0) + 1));
    ASSERT_TRUE(box.has_value());
    closeLyricBox(song, *box, U"春", ui);
    EXPECT_EQ(words(), at({{0, "春"}, {2, "三"}, {3, "四"}, {4, "五"}}));
    ASSERT_TRUE(setLineKind(ctx, kLyrics, kKindMelody));
    EXPECT_TRUE(song.Extras.syllables[kLyrics].empty());
}

TEST_F(LyricsFlowSong, FlowedWordsAreSavedReadBackAndChecked) {
    const std::vector<std::uint8_t> plain = encodeSongFile(song, song.SongHeader.Title).bytes;
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, U"Tra-la_ 好"));
    const std::vector<std::uint8_t> bytes = encodeSongFile(song, song.SongHeader.Title).bytes;
    ASSERT_GT(bytes.size(), plain.size());
    // The record is untouched but for the lyrics' characters; the block follows it.
    DecodedSong reopened = decodeSongFile(bytes);
    ASSERT_EQ(reopened.error, SongFileError::None) << reopened.detail;
    EXPECT_EQ(reopened.contents.extras, song.Extras);

    // A word longer than the file holds is cut at a whole character, so the file still opens.
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, std::u32string(200, U'é')));
    DecodedSong cut = decodeSongFile(encodeSongFile(song, song.SongHeader.Title).bytes);
    ASSERT_EQ(cut.error, SongFileError::None) << cut.detail;
    EXPECT_EQ(cut.contents.extras.syllables[kLyrics].begin()->second.text,
              toUtf8(std::u32string(127, U'é')));

    // A syllable on a line that is no lyrics line is refused.
    SongFileContents moved = reopened.contents;
    moved.extras.syllables[3] = moved.extras.syllables[kLyrics];
    EXPECT_EQ(songFileFault(moved), "line 3 holds a syllable where none can stand");
}

TEST_F(LyricsFlowSong, UndoTakesAFlowBackWhole) {
    SongHistory history;
    history.reset(song, song.SongHeader.Title);
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, U"一二三"));
    history.record(song, song.SongHeader.Title);
    std::string title;
    ASSERT_TRUE(history.undo(song, title));
    EXPECT_TRUE(song.Extras.syllables[kLyrics].empty());
    EXPECT_EQ(geci().find(U'一'), std::u32string::npos);
    ASSERT_TRUE(history.redo(song, title));
    EXPECT_EQ(song.Extras.syllables[kLyrics].size(), 3U);
}

}  // namespace
}  // namespace lumora::test

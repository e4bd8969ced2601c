#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TiedMelodyFixture.h"
#include "editing/LineProperties.h"
#include "editing/LyricBoxVerse.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/LyricsLine.h"
#include "editing/MeasureLayout.h"
#include "editing/NoteWriter.h"
#include "model/Utf8.h"
#include "score/LyricsFlow.h"
#include "score/SongReading.h"

namespace lumora::test {
namespace {

// Three 4/4 measures on the main melody, lyrics on line 2:
//   5 - 3⌒3 | 0 6 5⌒6 6 | 0 0 0 0 |
// The first measure sings two notes (the dash and the tied-over 3 take none),
// the second three (a slur between different notes parts nothing), the third none.
class LyricBoxSong : public TiedMelodyFixture {
  protected:
    void SetUp() override {
        writeTiedMelody(3);
        ASSERT_EQ(notes(), (std::vector<int>{open(0) + 1, open(0) + 5, open(1) + 3, open(1) + 5,
                                             open(1) + 7}));
    }
    int note(int n) const { return notes()[static_cast<std::size_t>(n)]; }
    std::u32string& geci() { return song.Tracks[kLyrics].geci; }

    LyricBox box(int m) const {
        const auto opened =
            openLyricBox(song, kLyrics, kLyrics, static_cast<std::int16_t>(open(m) + 2));
        EXPECT_TRUE(opened.has_value());
        return opened.value_or(LyricBox{});
    }

    // Every flowed syllable as "column:text", "-" and "_" for hyphen and extender.
    std::vector<std::string> words() const {
        std::vector<std::string> out;
        for (const auto& [col, s] : song.Extras.syllables[kLyrics]) {
            out.push_back(std::to_string(col) + ":" + s.text + (s.hyphen ? "-" : "") +
                          (s.extend ? "_" : ""));
        }
        return out;
    }
};

// The box over a measure with notes shows its words as the verse that puts
// them there. Closing it unchanged changes nothing, and the same text typed
// into the emptied measure gives back the very same words.
TEST_F(LyricBoxSong, OpensWithTheMeasuresWordsAndFlowingThemBackRestoresTheMeasure) {
    struct Case {
        const char* name;
        std::function<void()> words;  // puts the words into the song
        int measure;
        std::u32string shown;
        bool flowed;  // every word a flowed syllable (not typed column by column)
    };
    const auto flow = [&](int col, std::u32string_view text) {
        return [this, col, text] { ASSERT_TRUE(flowLyrics(ctx, kLyrics, col, text)); };
    };
    const std::vector<Case> cases = {
        {"chinese", flow(0, U"一二"), 0, U"一二", true},
        {"hyphenated", flow(0, U"一二Tra-la-la"), 1, U"Tra-la-la", true},
        {"words", flow(open(1), U"we love you"), 1, U"we love you", true},
        {"mixed scripts", flow(open(1), U"Ave好la"), 1, U"Ave 好la", true},
        {"punctuation", flow(open(1), U"春，天"), 1, U"春，天", true},
        {"a note without a word", flow(open(1), U"好 一"), 1, U"好\u3000一", true},
        {"a trailing empty note", flow(open(1), U"好一"), 1, U"好一", true},
        {"a melisma", flow(open(1), U"啊__"), 1, U"啊__", true},
        {"held over the bar", flow(0, U"一二_三"), 1, U"_三", true},
        {"no words", [] {}, 1, U"", true},
        {"typed column by column",
         [this] {
             geci()[static_cast<std::size_t>(note(2))] = U'ａ';
             geci()[static_cast<std::size_t>(note(3))] = U'ｂ';
             geci()[static_cast<std::size_t>(open(1) + 2)] = U'丙';  // on a spacer column
         },
         1, U"ａ ｂ", false},
    };
    const Song fresh = song;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        song = fresh;
        c.words();
        const Song before = song;
        const LyricBox opened = box(c.measure);
        ASSERT_TRUE(opened.flows());
        EXPECT_EQ(toUtf8(opened.text), toUtf8(c.shown));

        closeLyricBox(song, opened, opened.text, ui);
        EXPECT_EQ(song.Tracks, before.Tracks);
        EXPECT_EQ(song.Extras, before.Extras);

        closeLyricBox(song, opened, U"", ui);
        const auto& syllables = song.Extras.syllables[kLyrics];
        EXPECT_EQ(syllables.lower_bound(open(c.measure)),
                  syllables.lower_bound(open(c.measure + 1)));
        EXPECT_EQ(geci().substr(static_cast<std::size_t>(open(c.measure) + 1), 8),
                  FullWidthSpaces(8));
        closeLyricBox(song, box(c.measure), c.shown, ui);
        if (c.flowed) {
            EXPECT_EQ(toUtf8(box(c.measure).text), toUtf8(c.shown));
            EXPECT_EQ(song.Tracks[kLyrics].geci, before.Tracks[kLyrics].geci);
            EXPECT_EQ(song.Extras, before.Extras);
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

// The text flows onto the measure's sung notes from its first one and
// replaces all the measure's words, those on spacer columns included; the
// measures around keep theirs, and the words follow their notes afterwards.
TEST_F(LyricBoxSong, ClosingFlowsTheTextOntoTheMeasuresNotes) {
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, U"一二三四五"));
    geci()[static_cast<std::size_t>(open(1) + 2)] = U'丙';
    const int redraws = ui.redraws;

    closeLyricBox(song, box(1), U"Tra-la_", ui);
    EXPECT_EQ(words(), (std::vector<std::string>{
                           std::to_string(note(0)) + ":一", std::to_string(note(1)) + ":二",
                           std::to_string(note(2)) + ":Tra-", std::to_string(note(3)) + ":la_"}));
    std::u32string measure(FullWidthSpaces(open(2) - open(1) - 1));
    measure[static_cast<std::size_t>(note(2) - open(1) - 1)] = U'Ｔ';
    measure[static_cast<std::size_t>(note(3) - open(1) - 1)] = U'ｌ';
    EXPECT_EQ(geci().substr(static_cast<std::size_t>(open(1) + 1), measure.size()), measure);
    EXPECT_EQ(geci()[static_cast<std::size_t>(note(0))], U'一');
    EXPECT_GT(ui.redraws, redraws);
    EXPECT_TRUE(ui.messages.empty());

    // An eighth before the first note widens the measure; the words stay on their notes.
    const std::vector<int> before = notes();
    write(kMainMelodyLine, open(1) + 1, 2, 1);
    const std::vector<int> after = notes();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(box(1).text, U"\u3000Tra-la_");
}

// The box shows no holds past its measure, so a word typed anew on the last
// note keeps holding on over the next measure's notes.
TEST_F(LyricBoxSong, AWordHeldIntoTheNextMeasureStaysHeldWhenRetyped) {
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, U"一二__三"));
    EXPECT_EQ(box(0).text, U"一二");
    closeLyricBox(song, box(0), U"春秋", ui);
    EXPECT_EQ(box(1).text, U"__三");
    closeLyricBox(song, box(0), U"春", ui);
    EXPECT_EQ(box(1).text, U"\u3000\u3000三");
}

TEST_F(LyricBoxSong, TextWithMoreSyllablesThanTheMeasuresNotesIsRefused) {
    ASSERT_TRUE(flowLyrics(ctx, kLyrics, 0, U"一二三"));
    const Song before = song;
    // The notes of the next measure take none of it.
    closeLyricBox(song, box(0), U"春夏秋", ui);
    closeLyricBox(song, box(1), U"a b c d e", ui);
    EXPECT_EQ(messages(), (std::vector<std::string>{"歌词比音符多了 1 个字，没有填写。",
                                                    "歌词比音符多了 2 个字，没有填写。"}));
    EXPECT_EQ(song.Tracks, before.Tracks);
    EXPECT_EQ(song.Extras, before.Extras);
}

// Without a sung note the box keeps to the columns: one full-width character
// in each, as many as the measure is wide, and no flowed syllables.
TEST_F(LyricBoxSong, AMeasureWithoutNotesTakesOneCharacterPerColumn) {
    const LyricBox rests = box(2);
    EXPECT_FALSE(rests.flows());
    EXPECT_EQ(rests.width, 8);
    closeLyricBox(song, rests, toFullWidth(U"ab"), ui);
    EXPECT_EQ(geci().substr(static_cast<std::size_t>(open(2)), 4), U"\u3000ａｂ\u3000");
    EXPECT_TRUE(song.Extras.syllables[kLyrics].empty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LyricBoxSong, PreviewShowsTheSyllableEachNoteGetsAndWhatIsLeftOver) {
    const LyricBox opened = box(1);
    const auto show = [&](std::u32string_view text) {
        std::vector<std::string> out;
        const LyricBoxPreview preview = previewLyricBox(song, opened, text);
        for (const LyricBoxNote& n : preview.notes) {
            out.push_back(std::to_string(n.degree) + (n.reached ? "=" : " ") + n.word);
        }
        out.push_back("left " + std::to_string(preview.leftOver));
        return out;
    };
    EXPECT_EQ(show(U"Tra-la"), (std::vector<std::string>{"6=Tra-", "5=la", "6 ", "left 0"}));
    EXPECT_EQ(show(U"好_"), (std::vector<std::string>{"6=好", "5=_", "6 ", "left 0"}));
    EXPECT_EQ(show(U" 好"), (std::vector<std::string>{"6=", "5=好", "6 ", "left 0"}));
    EXPECT_EQ(show(U"一二三四五"), (std::vector<std::string>{"6=一", "5=二", "6=三", "left 2"}));
    EXPECT_EQ(show(U""), (std::vector<std::string>{"6 ", "5 ", "6 ", "left 0"}));
}

}  // namespace
}  // namespace lumora::test

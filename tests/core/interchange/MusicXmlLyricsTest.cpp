#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "editing/LineProperties.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/MeasureLayout.h"
#include "editing/NoteWriter.h"
#include "files/MusicXmlExport.h"
#include "interchange/ImportedMusic.h"
#include "interchange/MusicXmlReader.h"
#include "model/Utf8.h"
#include "score/LyricsFlow.h"
#include "score/SongReading.h"

namespace lumora::test {
namespace {

// Two verses flowed onto two measures of quarter notes (1 2 3 5 | 6 5 3 2),
// written out as MusicXML and imported again.
class LyricsRoundTrip : public EditFixture {
  protected:
    void SetUp() override {
        newSong(kTime44);
        ASSERT_TRUE(extendScore(ctx));
        ASSERT_TRUE(extendScore(ctx));
        ASSERT_TRUE(setLineKind(ctx, 2, kKindLyrics));
        ASSERT_TRUE(setLineKind(ctx, 3, kKindLyrics));
        const std::vector<std::vector<std::uint8_t>> measures = {{2, 3, 4, 6}, {7, 6, 4, 3}};
        for (std::size_t m = 0; m < measures.size(); ++m) {
            const int open = readSong(song).measures[m].openBar;
            for (std::size_t i = 0; i < measures[m].size(); ++i) {
                // Notes go on every second column after the measure's opening bar, so with openBar
                // 10 the four notes land on columns 11, 13, 15 and 17.
                write(kMainMelodyLine, open + 1 + 2 * static_cast<int>(i), measures[m][i]);
            }
        }
        // Clears what setup reported, so a test sees only the messages from its own steps.
        ui.messages.clear();
    }

    // The syllables of a lyrics line by the sung note they stand under, as
    // typed ("Tra-" joined by a hyphen, "la_" held on, "" none), and the
    // character the line's text keeps there.
    static std::vector<std::string> verse(const Song& s, int line) {
        std::vector<std::string> out;
        const LineSyllables& syllables = s.Extras.syllables[static_cast<std::size_t>(line)];
        for (const int col : sungNoteColumns(s, readSong(s), kMainMelodyLine)) {
            const auto found = syllables.find(col);
            // A sung column with no syllable entry uses a default Syllable, so only the line's
            // character follows the slash.
            const Syllable w = found == syllables.end() ? Syllable{} : found->second;
            // The at() call throws if the note column lies past the end of the line's text.
            const char32_t c =
                s.Tracks[static_cast<std::size_t>(line)].geci.at(static_cast<std::size_t>(col));
            out.push_back(w.text + (w.hyphen ? "-" : "") + (w.extend ? "_" : "") + "/" +
                          toUtf8(std::u32string(1, c)));
        }
        return out;
    }

    Song imported() {
        const std::string text = musicXmlDocument(song);
        const ReadResult read = readMusicXml(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        // EXPECT rather than ASSERT lets the helper still return a Song, which stays empty if the
        // read fails.
        EXPECT_TRUE(read.music) << read.error;
        Song again;
        // Import messages go to a separate host, leaving the fixture's ui untouched.
        RecordingUiHost quiet;
        if (read.music) {
            const ImportOutcome outcome = buildImportedSong(*read.music, again, quiet);
            EXPECT_TRUE(outcome.ok) << outcome.error;
            EXPECT_TRUE(outcome.warnings.empty());
        }
        return again;
    }
};

TEST_F(LyricsRoundTrip, TwoVersesWithHyphenatedWordsComeBackOnTheirNotes) {
    ASSERT_TRUE(flowLyrics(ctx, 2, 0, U"Tra-la-la_好一二三"));
    ASSERT_TRUE(flowLyrics(ctx, 3, 0, U"一二 Hal-le-lu-jah"));
    // "la_" holds over the next note, which gets no syllable, so 好一二三 start on the fifth note.
    // Each Latin syllable keeps its first letter, in full width, in the line's text.
    const std::vector<std::string> first = {"Tra-/Ｔ", "la-/ｌ", "la_/ｌ", "/\u3000",
                                            "好/好",   "一/一",  "二/二",  "三/三"};
    // The space after 二 leaves the third note empty, and the eighth note has no text left.
    const std::vector<std::string> second = {"一/一",  "二/二",  "/\u3000", "Hal-/Ｈ",
                                             "le-/ｌ", "lu-/ｌ", "jah/ｊ",  "/\u3000"};
    ASSERT_EQ(verse(song, 2), first);
    ASSERT_EQ(verse(song, 3), second);

    const Song again = imported();
    EXPECT_EQ(again.Tracks[2].shuxing, kKindLyrics);
    EXPECT_EQ(again.Tracks[3].shuxing, kKindLyrics);
    EXPECT_EQ(verse(again, 2), first);
    EXPECT_EQ(verse(again, 3), second);
}

TEST_F(LyricsRoundTrip, CharactersTypedByColumnStayOneCharacterEach) {
    // No flowed syllables: the characters under notes travel as they are and
    // come back as syllables of their own.
    std::u32string& geci = song.Tracks[2].geci;
    const std::vector<int> notes = sungNoteColumns(song, readSong(song), kMainMelodyLine);
    geci[static_cast<std::size_t>(notes[0])] = U'我';
    geci[static_cast<std::size_t>(notes[1])] = U'ａ';
    const Song again = imported();
    // Every note starts with no syllable and a full-width space; only the two typed columns
    // differ.
    std::vector<std::string> expected(8, "/\u3000");
    expected[0] = "我/我";
    expected[1] = "ａ/ａ";
    EXPECT_EQ(verse(again, 2), expected);
}

}  // namespace
}  // namespace lumora::test

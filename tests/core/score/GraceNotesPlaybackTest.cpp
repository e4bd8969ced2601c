/*
 * Tests check when grace notes sound in the MIDI export. Each case writes a 4/4 melody and takes
 * the first exported key as the song's 1. It then puts grace notes on one note, and can put a mark
 * on the note before it. `exported()` decodes the export buffer into `Heard` notes of the main
 * melody's channel. The test compares them with the expected keys and tick spans.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditFixture.h"
#include "PlayFixture.h"
#include "editing/GraceText.h"
#include "editing/NoteMarkCommands.h"
#include "editing/TextEntry.h"
#include "files/MidiExport.h"
#include "playback/NullOut.h"
#include "score/SongReading.h"

namespace lumora::test {
namespace {

// One sounded note of the exported file, in ticks (one tick a unit, 96 a quarter).
struct Heard {
    int key = 0;
    int on = 0;
    // -1 until a note-off of the same key on the same channel closes the note.
    int off = -1;
    friend bool operator==(const Heard&, const Heard&) = default;
};

// gtest calls this to print a `Heard` in a failed comparison, for example {key 60 0..96}.
void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{key " << h.key << " " << h.on << ".." << h.off << "}";
}

class GracesHeard : public EditFixture {
  protected:
    // The song is read again on every call, so the column follows any layout change made by an
    // edit.
    int column(int note) const {
        const SongReading r = readSong(song);
        return readLineEvents(song, r, kMainMelodyLine)[static_cast<std::size_t>(note)].column;
    }

    // The notes of the main melody in the MIDI export, in the order they start.
    std::vector<Heard> exported() {
        NullOut silent;
        PlaybackState state;
        RecordingUiHost quiet;
        const int channel = song.Tracks[kMainMelodyLine].Chanel;
        // The export runs with a null output and a recording UI host, so nothing sounds and
        // nothing is shown.
        const MidiExportBuffer buffer = ExportMidi(song, state, silent, quiet);
        const std::vector<std::uint8_t>& b = buffer.MidiBuffer;
        std::vector<Heard> heard;
        int tick = 0;
        // Each event starts with a one-byte delta that is added to `tick`; the bound keeps the
        // status byte and the byte after it readable.
        for (std::size_t i = 0; i + 2 < b.size();) {
            tick += b[i];
            const std::uint8_t status = b[i + 1];
            if (status == 0xFF) {
                // A meta event has its type at i+2 and its length at i+3, so 4 + length bytes are
                // skipped.
                i += 4 + b[i + 3];
                continue;
            }
            // A program change carries one data byte: delta, status and program, three bytes in
            // all.
            if ((status & 0xF0) == 0xC0) {
                i += 3;
                continue;
            }
            // Any other event is read as delta, status and two data bytes, with the key in the
            // first data byte.
            const int key = b[i + 2];
            if ((status & 0x0F) == channel && (status & 0xF0) == 0x90) {
                heard.push_back({key, tick, -1});
            } else if ((status & 0x0F) == channel && (status & 0xF0) == 0x80) {
                // A note-off closes every open note of its key, not just the oldest one.
                for (Heard& h : heard) {
                    if (h.key == key && h.off < 0) {
                        h.off = tick;
                    }
                }
            }
            i += 4;
        }
        return heard;
    }
};

// Keys are given as semitones above the song's 1 (key 60 before the song's key).
TEST_F(GracesHeard, ShortOnesComeBeforeTheBeatAndLongOnesTakeHalfTheNote) {
    // In the first case, note 1 spans 96..192 and grace 5 takes its first half, 96..144; with "/5"
    // the 12-tick 32nd is cut from the previous note, 84..96.
    const struct {
        const char* name;
        const char* melody;
        int note;  // the note that gets the grace notes
        const char* graces;
        NoteMark mark;  // put on the note before it too, or the fermata for none
        std::vector<std::array<int, 3>> heard;  // semitones, on, off
    } cases[] = {
        {"an appoggiatura takes half its note",
         "1 2 3 4 |",
         1,
         "5",
         NoteMark::Fermata,
         {{0, 0, 96}, {7, 96, 144}, {2, 144, 192}, {4, 192, 288}, {5, 288, 384}}},
        {"two long ones share that half",
         "1 2 3 4 |",
         1,
         "65",
         NoteMark::Fermata,
         {{0, 0, 96}, {9, 96, 120}, {7, 120, 144}, {2, 144, 192}, {4, 192, 288}, {5, 288, 384}}},
        {"an acciaccatura is a 32nd off the note before",
         "1 2 3 4 |",
         1,
         "/5",
         NoteMark::Fermata,
         {{0, 0, 84}, {7, 84, 96}, {2, 96, 192}, {4, 192, 288}, {5, 288, 384}}},
        {"two short ones with their octaves and accidentals",
         "1 2 3 4 |",
         2,
         "/#4'5,",
         NoteMark::Fermata,
         {{0, 0, 96}, {2, 96, 168}, {18, 168, 180}, {-5, 180, 192}, {4, 192, 288}, {5, 288, 384}}},
        {"after a rest they sound in its end",
         "1 0 3 4 |",
         2,
         "/2",
         NoteMark::Fermata,
         {{0, 0, 96}, {2, 180, 192}, {4, 192, 288}, {5, 288, 384}}},
        {"the song's first note takes them on the beat",
         "1 2 3 4 |",
         0,
         "/5",
         NoteMark::Fermata,
         {{7, 0, 12}, {0, 12, 96}, {2, 96, 192}, {4, 192, 288}, {5, 288, 384}}},
        {"a staccato note before ends before them",
         "1 2 3 4 |",
         1,
         "/5",
         NoteMark::Staccato,
         {{0, 0, 48}, {7, 84, 96}, {2, 96, 192}, {4, 192, 288}, {5, 288, 384}}},
        {"across the bar from a tied note",
         "1 2 3 3~ | 3 5 6 1' |",
         5,
         "/6",
         NoteMark::Fermata,
         {{0, 0, 96},
          {2, 96, 192},
          {4, 192, 288},
          {4, 288, 468},
          {9, 468, 480},
          {7, 480, 576},
          {9, 576, 672},
          {12, 672, 768}}},
        {"a note held over from a tie sounds none",
         "1 2 2~ 2 |",
         3,
         "/5",
         NoteMark::Fermata,
         {{0, 0, 96}, {2, 96, 192}, {2, 192, 384}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newSong(kTime44);
        ASSERT_TRUE(writeJianpuText(ctx, kMainMelodyLine, 0, c.melody).ok());
        // The key is taken before any grace notes are added, so the expected keys can be given as
        // offsets from it.
        const int one = exported().front().key;
        ASSERT_EQ(setGraceNotes(ctx, kMainMelodyLine, column(c.note), *parseGraceText(c.graces)),
                  NoteMarkResult::Done);
        // A fermata stands for no mark here; any other mark goes on the note before the graced
        // one.
        if (c.mark != NoteMark::Fermata) {
            ASSERT_EQ(setNoteMark(ctx, kMainMelodyLine, column(c.note - 1), c.mark, true),
                      NoteMarkResult::Done);
        }
        std::vector<Heard> expected;
        for (const auto& [semitones, on, off] : c.heard) {
            expected.push_back({one + semitones, on, off});
        }
        // The comparison needs the same notes in start order, with exact keys and on and off
        // ticks.
        EXPECT_EQ(exported(), expected);
    }
}

}  // namespace
}  // namespace lumora::test

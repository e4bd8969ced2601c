/*
 * Exports or plays a small 4/4 melody with note marks on chosen notes and checks what is heard:
 * each note's key, start and end tick, and velocity. The MarksHeard fixture writes 1 2 3 4 on the
 * main melody and maps a note index to its grid column through a fresh song reading. It also
 * parses the exported MIDI buffer into Heard records for one channel. Cases rerun SetUp before
 * writing their marks so each starts from the plain song, and one test drives live playback tick
 * by tick to compare a resumed start with playing through.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "PlayFixture.h"
#include "editing/LineProperties.h"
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
    // Stays -1 until a note-off for the same key on the channel is seen.
    int off = -1;
    int velocity = 0;
    // Defaulted so EXPECT_EQ compares vectors of Heard field by field; gtest uses the PrintTo
    // below to show a Heard in a failure message.
    friend bool operator==(const Heard&, const Heard&) = default;
};

void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{key " << h.key << " " << h.on << ".." << h.off << " v" << h.velocity << "}";
}

class MarksHeard : public EditFixture {
  protected:
    void SetUp() override {
        newSong(kTime44);
        ASSERT_TRUE(writeJianpuText(ctx, kMainMelodyLine, 0, "1 2 3 4 |").ok());
    }

    // Reads the song anew on each call and returns the grid column of the note-th main-melody
    // event; the index must be within the events.
    int column(int note) const {
        const SongReading r = readSong(song);
        return readLineEvents(song, r, kMainMelodyLine)[static_cast<std::size_t>(note)].column;
    }

    // The notes of `channel` in the MIDI export, in the order they start.
    std::vector<Heard> exported(int channel) {
        NullOut silent;
        PlaybackState state;
        RecordingUiHost quiet;
        const MidiExportBuffer buffer = ExportMidi(song, state, silent, quiet);
        const std::vector<std::uint8_t>& b = buffer.MidiBuffer;
        std::vector<Heard> heard;
        int tick = 0;
        // Walks the buffer as events, each starting with a one-byte delta added to the running
        // tick and followed by a status byte; the loop stops once fewer than three bytes remain.
        for (std::size_t i = 0; i + 2 < b.size();) {
            tick += b[i];
            const std::uint8_t status = b[i + 1];
            if (status == 0xFF) {
                // A meta event is delta, 0xFF, type and a length byte followed by that many data
                // bytes, so the step is 4 plus the length.
                i += 4 + b[i + 3];
                continue;
            }
            if ((status & 0xF0) == 0xC0) {
                // A program change carries one data byte, making three bytes with the delta and
                // status.
                i += 3;
                continue;
            }
            // Every other event is read as four bytes: delta, status, key and velocity.
            const int key = b[i + 2];
            if ((status & 0x0F) == channel && (status & 0xF0) == 0x90) {
                heard.push_back({key, tick, -1, b[i + 3]});
            } else if ((status & 0x0F) == channel && (status & 0xF0) == 0x80) {
                // A note-off closes every still-open entry with that key, so overlapping notes of
                // one key would all end at this tick.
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

struct SoundCase {
    std::string name;
    std::vector<std::pair<int, NoteMarks>> marks;  // by note index
    // Per note of the plain song: start, end and velocity (-1: the line's volume,
    // -2: the volume and an accent); a trill is listed note by note.
    std::vector<std::array<int, 4>> heard;  // note index, on, off, velocity
};

NoteMarks mark(NoteMark m) {
    NoteMarks n;
    n.set(m, true);
    return n;
}
// Sets only the dynamic and hairpin; a hairpin on its own uses Dynamic::None.
NoteMarks dynamic(Dynamic d, Hairpin h = Hairpin::None) {
    NoteMarks n;
    n.dynamic = d;
    n.hairpin = h;
    return n;
}

TEST_F(MarksHeard, EachMarkChangesItsNoteAsPlayed) {
    // The expected velocities -1 and -2 in the cases are resolved against this line volume.
    const int V = song.Tracks[kMainMelodyLine].Volume;
    const int channel = song.Tracks[kMainMelodyLine].Chanel;
    const std::vector<Heard> plain = exported(channel);
    ASSERT_EQ(plain.size(), 4u);
    const auto keyOf = [&](int note) { return plain[static_cast<std::size_t>(note)].key; };

    // Trilled: the second note and the degree above it, a 32nd each.
    std::vector<std::array<int, 4>> trill = {{0, 0, 96, -1}};
    // Eight 12-tick pieces fill the 96 ticks of note 1, each a 32nd since 96 is a quarter. t / 12
    // runs from 8 to 15, so even steps play the written note and odd steps the upper one, starting
    // on the written note.
    for (int t = 96; t < 192; t += 12) {
        trill.push_back({(t / 12) % 2 == 0 ? 1 : -3, t, t + 12, -1});
    }
    trill.push_back({2, 192, 288, -1});
    trill.push_back({3, 288, 384, -1});

    // Worked numbers: the fermata stretches note 1 to 192 ticks and pushes later notes back 96;
    // the breath ends note 1 at 168, 24 ticks early; staccato ends it at 144; p plays 49 from its
    // note onward; the crescendo runs 49, 72, 96 from p to f; the diminuendo from mf runs 80, 72,
    // 64 and stays at 64 after its end; an accent on ff adds 20 to 112 and is capped at 127.
    const std::vector<SoundCase> cases = {
        {"fermata holds twice as long and the song waits",
         {{1, mark(NoteMark::Fermata)}},
         {{0, 0, 96, -1}, {1, 96, 288, -1}, {2, 288, 384, -1}, {3, 384, 480, -1}}},
        {"breath leaves a 16th's gap",
         {{1, mark(NoteMark::Breath)}},
         {{0, 0, 96, -1}, {1, 96, 168, -1}, {2, 192, 288, -1}, {3, 288, 384, -1}}},
        {"staccato sounds half",
         {{1, mark(NoteMark::Staccato)}},
         {{0, 0, 96, -1}, {1, 96, 144, -1}, {2, 192, 288, -1}, {3, 288, 384, -1}}},
        {"accent is louder",
         {{1, mark(NoteMark::Accent)}},
         {{0, 0, 96, -1}, {1, 96, 192, -2}, {2, 192, 288, -1}, {3, 288, 384, -1}}},
        {"tenuto keeps the full length",
         {{1, mark(NoteMark::Tenuto)}},
         {{0, 0, 96, -1}, {1, 96, 192, -1}, {2, 192, 288, -1}, {3, 288, 384, -1}}},
        {"trill alternates with the degree above", {{1, mark(NoteMark::Trill)}}, trill},
        {"p holds on the following notes",
         {{1, dynamic(Dynamic::p)}},
         {{0, 0, 96, -1}, {1, 96, 192, 49}, {2, 192, 288, 49}, {3, 288, 384, 49}}},
        {"sf accents one note",
         {{1, dynamic(Dynamic::sf)}},
         {{0, 0, 96, -1}, {1, 96, 192, -2}, {2, 192, 288, -1}, {3, 288, 384, -1}}},
        {"a crescendo ramps to the next dynamic",
         {{0, dynamic(Dynamic::p)},
          {1, dynamic(Dynamic::None, Hairpin::Crescendo)},
          {3, dynamic(Dynamic::f)}},
         {{0, 0, 96, 49}, {1, 96, 192, 49}, {2, 192, 288, 72}, {3, 288, 384, 96}}},
        {"a diminuendo that just ends steps down",
         {{0, dynamic(Dynamic::mf, Hairpin::Diminuendo)},
          {2, dynamic(Dynamic::None, Hairpin::End)}},
         {{0, 0, 96, 80}, {1, 96, 192, 72}, {2, 192, 288, 64}, {3, 288, 384, 64}}},
        {"accent over a dynamic",
         {{0, dynamic(Dynamic::ff)}, {1, mark(NoteMark::Accent)}},
         {{0, 0, 96, 112}, {1, 96, 192, 127}, {2, 192, 288, 112}, {3, 288, 384, 112}}},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the plain song so marks from the previous case do not carry over.
        SetUp();
        for (const auto& [note, marks] : c.marks) {
            // Marks go straight into the grid here, while setNoteMark below goes through the
            // command context.
            writeNoteMarks(song.ScoreGrid, column(note), kMainMelodyLine, marks);
        }
        std::vector<Heard> expected;
        for (const auto& [note, on, off, velocity] : c.heard) {
            // A negative index names a note two semitones up: -3 becomes keyOf(1) + 2, the trill's
            // upper note.
            const int key = note >= 0 ? keyOf(note) : keyOf(-note - 2) + 2;
            // -2 adds 20 to the line volume, capped at 127, the highest MIDI velocity.
            const int v = velocity == -1 ? V : velocity == -2 ? std::min(127, V + 20) : velocity;
            expected.push_back({key, on, off, v});
        }
        EXPECT_EQ(exported(channel), expected);
    }
    // Marks taken off again: the export is the plain song's, byte for byte.
    SetUp();
    const int col = column(1);
    ASSERT_EQ(setNoteMark(ctx, kMainMelodyLine, col, NoteMark::Fermata, true),
              NoteMarkResult::Done);
    // After clearing, the export must equal the plain one, so no leftover mark data can change the
    // sound.
    ASSERT_EQ(clearNoteMarks(ctx, kMainMelodyLine, col), NoteMarkResult::Done);
    EXPECT_EQ(exported(channel), plain);
}

TEST_F(MarksHeard, AFermataMakesEveryLineWait) {
    ASSERT_TRUE(setLineKind(ctx, 2, kKindMelody));
    ASSERT_TRUE(writeJianpuText(ctx, 2, 0, "5 5 5 5 |").ok());
    const int other = song.Tracks[2].Chanel;
    const std::vector<Heard> before = exported(other);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(setNoteMark(ctx, kMainMelodyLine, column(1), NoteMark::Fermata, true),
              NoteMarkResult::Done);
    const std::vector<Heard> after = exported(other);
    ASSERT_EQ(after.size(), 4u);
    // The other line's second note sounds through the hold; the rest come a quarter later.
    EXPECT_EQ(after[1].off - after[1].on, 192);
    EXPECT_EQ(after[2].on, before[2].on + 96);
    EXPECT_EQ(after[3].off, before[3].off + 96);

    // A fermata over the same beat on the other line too: the song waits once.
    const SongReading r = readSong(song);
    const int otherSecond = readLineEvents(song, r, 2)[1].column;
    // A second fermata on the same beat must not add another 96 ticks, so the export stays equal
    // to the one taken before it was set.
    ASSERT_EQ(setNoteMark(ctx, 2, otherSecond, NoteMark::Fermata, true), NoteMarkResult::Done);
    EXPECT_EQ(exported(other), after);
}

// Playback started at a column after a fermata, a staccato and a dynamic
// sounds from there on just as playing from the start does.
TEST_F(MarksHeard, ResumedPlaybackSoundsTheMarksAsPlayingThrough) {
    ASSERT_TRUE(writeJianpuText(ctx, kMainMelodyLine, 0, "1 2 3 4 | 5 6 7 1 |").ok());
    writeNoteMarks(song.ScoreGrid, column(0), kMainMelodyLine, dynamic(Dynamic::mp));
    writeNoteMarks(song.ScoreGrid, column(1), kMainMelodyLine, mark(NoteMark::Fermata));
    writeNoteMarks(song.ScoreGrid, column(2), kMainMelodyLine, mark(NoteMark::Staccato));
    writeNoteMarks(song.ScoreGrid, column(5), kMainMelodyLine, mark(NoteMark::Trill));
    // Note ons and offs with their ticks, counted from the first one.
    const auto play = [&](int resume) {
        CollectingOut out;
        PlaybackState state;
        state.ResumeColumn = static_cast<std::int16_t>(resume);
        PlayContext play{song, state, out, ui};
        beginPlayback(play);
        for (int tick = 1; state.IsPlaying != 0 && tick < 100000; ++tick) {
            out.tick = tick;
            PlayTick(play);
        }
        std::vector<std::pair<int, std::uint32_t>> heard;
        for (const CollectingOut::Message& m : out.notes()) {
            heard.emplace_back(m.tick, m.value);
        }
        return heard;
    };
    const auto whole = play(0);
    // column(3) is the 4 of the first measure, past the mp, the fermata and the staccato, yet the
    // resumed run must sound the same as playing through.
    const auto resumed = play(column(3));
    ASSERT_GE(resumed.size(), 12u);  // the 4, then the second measure with its trill
    ASSERT_GT(whole.size(), resumed.size());
    // Takes the last resumed.size() messages of the full run. They are compared by value and by
    // tick relative to each run's first message, since absolute ticks depend on where playback
    // began.
    const auto tail =
        std::vector(whole.end() - static_cast<std::ptrdiff_t>(resumed.size()), whole.end());
    for (std::size_t i = 0; i < resumed.size(); ++i) {
        EXPECT_EQ(resumed[i].second, tail[i].second) << i;
        EXPECT_EQ(resumed[i].first - resumed[0].first, tail[i].first - tail[0].first) << i;
    }
}

}  // namespace
}  // namespace lumora::test

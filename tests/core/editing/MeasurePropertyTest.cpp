/*
 * Property test that runs seeded random edit sequences on the fixture's song, once for each time
 * signature. Small note, tie, lyric and beat-cell edits mix with copies, pastes, deletes and
 * replaces of whole measures. After every step the score, the triplet groups and the lyric lengths
 * are checked. The paste, remove and replace helpers also compare copyMeasures output taken before
 * and after each edit, to show exactly the asked-for measures changed. refusedOrDone counts
 * refusals in tooLong_, and the test requires that at least one happened.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "EditFixture.h"
#include "editing/ApplyTool.h"
#include "editing/LineProperties.h"
#include "editing/LyricsLine.h"
#include "editing/MeasureEdit.h"
#include "editing/MeasureLayout.h"
#include "editing/NoteWriter.h"

namespace lumora {
namespace {

// Lines made melody lines in startSong; kMainMelodyLine keeps its own kind if it is listed.
constexpr int kMelodyLines[] = {1, 2, 5, 9};
constexpr int kDrumLine = 3;
constexpr int kLyricsLines[] = {4, 12};
// 12 sequences of 100 steps each, for 1200 steps per time signature.
constexpr int kSequences = 12;
constexpr int kStepsPerSequence = 100;

::testing::AssertionResult lyricsFit(const Song& song) {
    // A lyrics line must hold exactly EndColumn + 1 characters, one for each column from 0 to
    // EndColumn.
    for (const track& t : song.Tracks) {
        if (t.shuxing == kKindLyrics &&
            t.geci.size() != static_cast<std::size_t>(song.SongHeader.EndColumn) + 1) {
            return ::testing::AssertionFailure()
                   << "line " << t.LineHao << " has " << t.geci.size()
                   << " characters of lyrics for end " << song.SongHeader.EndColumn;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult tripletsWhole(const Song& song) {
    for (const track& t : song.Tracks) {
        const LineRole role = lineRole(t.shuxing);
        // Only main melody and melody lines carry triplet groups to check; tripletFault reports an
        // intact line as an empty string.
        if (role != LineRole::MainMelody && role != LineRole::Melody) {
            continue;
        }
        if (const std::string fault =
                tripletFault(song.ScoreGrid, t.LineHao, song.SongHeader.EndColumn);
            !fault.empty()) {
            return ::testing::AssertionFailure() << fault;
        }
    }
    return ::testing::AssertionSuccess();
}

bool sameContent(const Song& a, const Song& b) {
    // Only grid, header and tracks are compared, which is the content an edit may change.
    return a.ScoreGrid == b.ScoreGrid && a.SongHeader == b.SongHeader && a.Tracks == b.Tracks;
}

// Measures first..last of the song, or no block when the range is empty.
std::optional<MeasureBlock> measures(const Song& song, int first, int last) {
    // An empty range gives nullopt, so two empty tails (such as the measures after an append)
    // still compare equal.
    return first <= last ? copyMeasures(song, {first, last}) : std::nullopt;
}

// Random sequences of writes, ties, lyrics, chords and drum patterns mixed
// with copies, pastes, inserts, deletes and replaces of whole measures. After
// every step the score must be whole (bar lines aligned on all lines, nothing
// past the end, every measure holding its time), triplet groups whole and the
// lyrics as long as the song; every tenth step a song file of it must open
// again. Each measure edit must also have done exactly what it was asked.
class RandomMeasureEdits : public test::EditFixture,
                           public ::testing::WithParamInterface<std::int16_t> {
  protected:
    // Both bounds are inclusive, and every draw comes from random_, so a run repeats exactly for
    // one parameter.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    // A fresh song of a few measures, or (long) one a few measures short of the last column.
    void startSong(bool long_) {
        newSong(GetParam());
        for (int line : kMelodyLines) {
            if (line != kMainMelodyLine) {
                setLineKind(ctx, line, kKindMelody);
            }
        }
        setLineKind(ctx, kDrumLine, kKindDrums);
        for (int line : kLyricsLines) {
            setLineKind(ctx, line, kKindLyrics);
        }
        // One to six writes of note 2, each at the current end column of the main melody line.
        for (int i = 0, measures = pick(1, 6); i < measures; ++i) {
            write(kMainMelodyLine, song.SongHeader.EndColumn, 2);
        }
        // Long songs are extended until within 60 columns of kLastColumn or until extendScore
        // fails; the loop needs no body.
        while (long_ && song.SongHeader.EndColumn < kLastColumn - 60 && extendScore(ctx)) {
        }
    }

    // A character as the tool bar writes it, as in the writer's own random test.
    void randomWrite() {
        const int line = kMelodyLines[pick(0, 3)];
        // Columns up to 12 past the end are allowed, so writes beyond the score happen too.
        const int col = pick(0, song.SongHeader.EndColumn + 12);
        const int shift = pick(-3, 3);
        const int timeCode = pick(0, 9) == 0 ? pick(4, 7) : pick(0, 3);
        // High nibble is the shift, with 128 marking a downward one, low nibble the time code:
        // shift -2 and time code 1 give 128 + 32 + 1 = 161.
        const auto attr =
            static_cast<std::uint8_t>((shift >= 0 ? 16 * shift : 128 + 16 * -shift) + timeCode);
        std::uint8_t note = 0;
        // Cases 0 to 3 each come up one time in ten; plain notes 1 to 8 six times in ten.
        switch (pick(0, 9)) {
            case 0:
                note = kCodeDot;
                break;
            case 1:
                note = kCodeDash;
                break;
            case 2:
                note = static_cast<std::uint8_t>(pick(kCodeSharp, kCodeNatural));
                break;
            case 3:
                note = static_cast<std::uint8_t>(pick(1, 8) | kFlagTriplet);
                break;
            default:
                note = static_cast<std::uint8_t>(pick(1, 8));
        }
        // Dots and dashes always take the plain value, other codes half the time. A plain write
        // clears the attribute for codes from kCodeSharp up, and the other branch keeps only the
        // time code.
        const bool plainValue = note == kCodeDot || note == kCodeDash || pick(0, 1) == 0;
        write(line, col, note,
              plainValue ? static_cast<std::uint8_t>(cellCode(note) >= kCodeSharp ? 0 : attr)
                         : static_cast<std::uint8_t>(attr & 0x0F));
    }

    void randomTie() {
        EditState state;
        clickTool(state, "YLianYin");
        state.CursorRow = static_cast<std::int16_t>(kMelodyLines[pick(0, 3)]);
        // The cursor stays below EndColumn, so the tie tool always has a column to its right
        // inside the score.
        state.CursorColumn = static_cast<std::int16_t>(pick(0, song.SongHeader.EndColumn - 1));
        ApplyTool(ctx, state, ScrollPosition{});
    }

    void randomLyrics() {
        const int line = kLyricsLines[pick(0, 1)];
        const auto col = static_cast<std::int16_t>(pick(0, song.SongHeader.EndColumn));
        // openLyricBox may give no box, and then nothing is written. The text can run up to two
        // characters past the box width, to exercise overlong input.
        if (auto box = openLyricBox(song, static_cast<std::int16_t>(line),
                                    static_cast<std::int16_t>(line), col)) {
            std::u32string text;
            for (int i = pick(0, box->width + 2); i > 0; --i) {
                text += static_cast<char32_t>(0x4E00 + pick(0, 500));
            }
            closeLyricBox(song, *box, text, ui);
        }
    }

    // A chord on a beat of the chord line, or a pattern on one of the drum line.
    void randomBeatCell() {
        // At least columns 1 and EndColumn - 1 must exist, or the column pick below has an empty
        // range.
        if (song.SongHeader.EndColumn < 2) {
            return;
        }
        const int line = pick(0, 1) == 0 ? kChordLine : kDrumLine;
        const int col = pick(1, song.SongHeader.EndColumn - 1);
        const Cell cell = song.ScoreGrid.cell(col, line);
        // Only existing beat cells change, never empty cells or bar lines; drum cells get just a
        // new attribute.
        if (cell.note == 0 || cell.note == kCodeBar) {
            return;
        }
        if (line == kChordLine) {
            constexpr std::uint8_t kChords[] = {33, 70, 96, 161, 192, 224};
            song.ScoreGrid.setCell(
                col, line, Cell{kChords[pick(0, 5)], static_cast<std::uint8_t>(pick(0, 30))});
        } else {
            song.ScoreGrid.attr(col, line) = static_cast<std::uint8_t>(pick(0, 50));
        }
    }

    // A range of measures, mostly short, now and then the whole song.
    MeasureRange randomRange(int count) {
        const int first = pick(1, count);
        // One time in eight the range may reach any later measure; otherwise it spans up to three
        // measures, clamped to count. With count 5, first 4 and a pick of 2, last is min(5, 6) =
        // 5.
        const int last = pick(0, 7) == 0 ? pick(first, count) : std::min(count, first + pick(0, 2));
        return {first, last};
    }

    // Checks the result of an edit that the song's length may refuse.
    ::testing::AssertionResult refusedOrDone(MeasureEditResult result, const Song& before,
                                             int newEnd) {
        // Past kLastColumn the edit must return TooLong, leave the content untouched and post only
        // the too-long message. Otherwise it must be Done, silent and end exactly at newEnd.
        if (newEnd > kLastColumn) {
            if (result != MeasureEditResult::TooLong) {
                return ::testing::AssertionFailure() << "a song too long was not refused";
            }
            ++tooLong_;
            if (!sameContent(song, before) ||
                messages() != std::vector<std::string>{kSongTooLongMessage}) {
                return ::testing::AssertionFailure() << "a refusal changed the song";
            }
            return ::testing::AssertionSuccess();
        }
        if (result != MeasureEditResult::Done || !ui.messages.empty()) {
            return ::testing::AssertionFailure() << "a fitting edit was refused";
        }
        if (song.SongHeader.EndColumn != newEnd) {
            return ::testing::AssertionFailure()
                   << "end " << song.SongHeader.EndColumn << ", not " << newEnd;
        }
        return ::testing::AssertionSuccess();
    }

    void paste(const MeasureBlock& block, int before) {
        const Song prior = song;
        const int count = measureCount(song);
        const MeasureEditResult result = insertMeasures(ctx, before, block);
        // Valid positions are 1 to count + 1, where count + 1 appends; any other position must
        // give BadRange with nothing changed.
        if (before < 1 || before > count + 1) {
            EXPECT_EQ(result, MeasureEditResult::BadRange);
            EXPECT_TRUE(sameContent(song, prior));
            return;
        }
        ASSERT_TRUE(refusedOrDone(result, prior, prior.SongHeader.EndColumn + block.width));
        if (result != MeasureEditResult::Done) {
            return;
        }
        ASSERT_EQ(measureCount(song), count + block.measures);
        // The pasted measures must equal the block, those before stay as they were, and those
        // after shift by block.measures.
        EXPECT_EQ(copyMeasures(song, {before, before + block.measures - 1}), block);
        EXPECT_EQ(measures(song, 1, before - 1), measures(prior, 1, before - 1));
        EXPECT_EQ(measures(song, before + block.measures, count + block.measures),
                  measures(prior, before, count));
    }

    void remove(MeasureRange range) {
        const int count = measureCount(song);
        // The tail is copied before deleting, to be found at range.first afterwards.
        const std::optional<MeasureBlock> after = measures(song, range.last + 1, count);
        ASSERT_EQ(deleteMeasures(ctx, range), MeasureEditResult::Done);
        ASSERT_EQ(measureCount(song), count - range.count());
        EXPECT_EQ(measures(song, range.first, count - range.count()), after);
    }

    void replace(MeasureRange range, const MeasureBlock& block) {
        const Song prior = song;
        const int count = measureCount(song);
        const std::vector<std::int16_t> bars = barColumns(song);
        // bars[first - 1] is the opening bar of the first measure and bars[last] the closing bar
        // of the last. With bars 0, 9, 18, 27 and range 2..3, removed is 27 - 9 = 18.
        const int removed = bars[static_cast<std::size_t>(range.last)] -
                            bars[static_cast<std::size_t>(range.first - 1)];
        const MeasureEditResult result = replaceMeasures(ctx, range, block);
        ASSERT_TRUE(
            refusedOrDone(result, prior, prior.SongHeader.EndColumn - removed + block.width));
        if (result != MeasureEditResult::Done) {
            return;
        }
        const int newCount = count - range.count() + block.measures;
        ASSERT_EQ(measureCount(song), newCount);
        EXPECT_EQ(copyMeasures(song, {range.first, range.first + block.measures - 1}), block);
        EXPECT_EQ(measures(song, range.first + block.measures, newCount),
                  measures(prior, range.last + 1, count));
    }

    int tooLong_ = 0;
    std::mt19937 random_{20240611u + static_cast<unsigned>(GetParam())};
};

TEST_P(RandomMeasureEdits, KeepEveryInvariant) {
    // For 4/4 the foreign time is 3/4; for the other parameters it is 4/4.
    const std::int16_t otherTime = GetParam() == kTime44 ? kTime34 : kTime44;
    Song foreign = test::startUpSong();
    foreign.SongHeader.TimeSignature = otherTime;
    // Inserting this one-measure block must always be refused with OtherTime, as the last branch
    // checks.
    const MeasureBlock otherTimeBlock = emptyMeasures(foreign, 1);

    int measureEdits = 0;
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        // Sequences 3, 7 and 11 start long, so pastes can hit the length limit.
        startSong(sequence % 4 == 3);
        std::optional<MeasureBlock> clipboard;
        for (int step = 0; step < kStepsPerSequence; ++step) {
            ui.messages.clear();
            const int count = measureCount(song);
            // Buckets out of 100: 40 writes, 4 ties, 4 lyrics, 4 beat cells, 10 copies, 12
            // clipboard pastes, 6 empty pastes, 10 deletes, 6 replaces and 4 foreign inserts.
            const int kind = pick(0, 99);
            SCOPED_TRACE(::testing::Message() << "sequence " << sequence << " step " << step
                                              << " kind " << kind << " measures " << count);
            if (kind < 40) {
                randomWrite();
            } else if (kind < 44) {
                randomTie();
            } else if (kind < 48) {
                randomLyrics();
            } else if (kind < 52) {
                randomBeatCell();
            } else if (kind < 62) {
                if (count > 0) {
                    const MeasureRange range = randomRange(count);
                    clipboard = copyMeasures(song, range);
                    ASSERT_TRUE(clipboard.has_value());
                    ASSERT_EQ(clipboard->measures, range.count());
                }
            } else if (kind < 74) {
                if (clipboard) {
                    // One time in twenty the position is invalid: count + 2 or 0, e.g. 5 or 0 for
                    // count 3.
                    paste(*clipboard, pick(0, 19) == 0 ? count + 2 - pick(0, 1) * (count + 2)
                                                       : pick(1, count + 1));
                    ++measureEdits;
                }
            } else if (kind < 80) {
                paste(emptyMeasures(song, pick(1, 3)), pick(1, count + 1));
                ++measureEdits;
            } else if (kind < 90) {
                if (count > 0) {
                    // One time in twenty the delete removes every measure.
                    remove(pick(0, 19) == 0 ? MeasureRange{1, count} : randomRange(count));
                    ++measureEdits;
                }
            } else if (kind < 96) {
                if (clipboard && count > 0) {
                    replace(randomRange(count), *clipboard);
                    ++measureEdits;
                }
            } else {
                const Song prior = song;
                ASSERT_EQ(insertMeasures(ctx, 1, otherTimeBlock), MeasureEditResult::OtherTime);
                EXPECT_EQ(messages(), std::vector<std::string>{kOtherTimeBlockMessage});
                EXPECT_TRUE(sameContent(song, prior));
            }
            ASSERT_TRUE(test::scoreIsWhole(song));
            ASSERT_TRUE(tripletsWhole(song));
            ASSERT_TRUE(lyricsFit(song));
            // The reader's full check is slow under the sanitizers; now and then is enough.
            if (step % 10 == 9) {
                ASSERT_TRUE(test::savedSongOpens(song));
            }
        }
    }
    // The sequences reach both ends: long songs refused and pastes that fit.
    EXPECT_GT(measureEdits, kSequences * kStepsPerSequence / 5);
    EXPECT_GT(tooLong_, 0);
}

INSTANTIATE_TEST_SUITE_P(TimeSignatures, RandomMeasureEdits,
                         ::testing::Values(kTime44, kTime34, kTime24));

}  // namespace
}  // namespace lumora

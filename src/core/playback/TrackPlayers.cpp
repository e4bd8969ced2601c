/*
 * Players for one score line, advanced one tick per Play call: every counter is in hundredths of a
 * unit and loses TempoTicks each tick. Melody lines walk cells with walkToNextCell, apply
 * accidentals and ties, and send note-off/note-on pairs through SendMidiEvent. When
 * ctx.playback.Sounds holds marks, they also step grace pitches, trills, releases and fermata
 * holds. Chord and drum lines walk one beat cell at a time, take chord codes and pattern numbers
 * from it, and let each of kVoices groups step through the pattern tables. advanceGroups moves the
 * groups over many ticks without sending notes. The line's entry in TrackPlayState gates it all: 0
 * means the line has ended.
 */
#include <algorithm>

#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"

namespace lumora {

namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kDrumChannel = 9;
constexpr std::int16_t kStopPattern = 1;
constexpr std::int32_t kBeat = 9600;  // one beat in hundredths of a unit

std::int16_t& playState(PlayContext& ctx, const track& t) {
    // A reference is returned so the players can set the line's state to 0 when its walk ends.
    return ctx.playback.TrackPlayState[static_cast<std::size_t>(t.LineHao)];
}

}  // namespace

std::int16_t track::IsYinPlay(const Song& song, std::int16_t col) const {
    const std::uint8_t v = song.ScoreGrid.note(col, LineHao);
    const std::uint8_t code = cellCode(v);
    // Returns -1, not 1, for a sounding degree (codes 1..8) or a dot or dash continuation; callers
    // test it against 0.
    return (code >= 1 && code <= 8) || v == kCodeDot || v == kCodeDash ? -1 : 0;
}

std::int16_t track::getKeyShift(const Song& song) const {
    return static_cast<std::int16_t>(
        melodyKeyShift(static_cast<std::uint8_t>(song.SongHeader.Diao & 0xFF)));
}

void track::resetPlayState() {
    PatternNo = kStopPattern;
    CurKey = 0;
    TimeLeft = 0;
    CurrentPlayCOL = 0;
    // -1 reopens every group. playGroupStep sets a group to 0 once its pattern has no further
    // step.
    VoiceOn.fill(-1);
    // A stop in the middle of a tie or a measure must not change how the next start sounds.
    TieNext = 0;
    Accidentals.fill(0);
    LastKey = 0;
    ChordCode = 0;
    OrderPos = 0;
    MeasureUsed = 0;
    ReleaseLeft = 0;
    TrillLeft = 0;
    TrillStep = 0;
    TrillUp = false;
    StepColumn = -1;
    GraceSounding = false;
}

void track::init(PlayContext& ctx) {
    PatternNo = kStopPattern;
    // init_hexian sends note-offs for each group's held key before the reset clears the walk
    // state.
    init_hexian(ctx);
    resetPlayState();
    sendProgramChange(ctx, Chanel, yueqi_bianhao);
}

void track::init_savemidi(PlayContext& ctx) {
    PatternNo = kStopPattern;
    // Keys left from an earlier playback would put stray note offs into the file.
    VoiceKey.fill(0);
    VoiceNewKey.fill(0);
    init_hexian(ctx);
    resetPlayState();
    if (ctx.exporter != nullptr) {
        // Status 0xC0 plus the channel, with the program masked to 7 bits, is written at time 0 of
        // the export before it is also sent live.
        ctx.exporter->append({0, static_cast<std::uint8_t>(0xC0 + Chanel),
                              static_cast<std::uint8_t>(yueqi_bianhao & 0x7F)});
    }
    sendProgramChange(ctx, Chanel, yueqi_bianhao);
}

void track::init_hexian(PlayContext& ctx) {
    // Chord groups sound with octave -1, as in playGroupStep. Their note-offs use the same octave
    // so they reach the same keys.
    const std::int16_t octave = LineHao == kChordLine ? -1 : 0;
    for (std::size_t g = 0; g < kVoices; ++g) {
        SendMidiEvent(ctx, kNoteOff, Chanel, VoiceKey[g], Volume, octave, 0);
        VoiceWait[g] = 0;
        VoiceStep[g] = 0;
        VoiceOn[g] = -1;
    }
}

void track::Play(PlayContext& ctx) {
    Play(ctx, lineRole(shuxing));
}

void track::Play(PlayContext& ctx, LineRole role) {
    // A state of 0 means the line has ended, so the tick does nothing.
    if (playState(ctx, *this) == 0) {
        return;
    }
    // The main melody line plays as a melody whatever role its kind gives it.
    const bool melody = role == LineRole::Melody || LineHao == kMainMelodyLine;
    const bool chords = LineHao == kChordLine;
    const bool drums = role == LineRole::Drums;
    if (!melody && !chords && !drums) {
        // No player walks this line (no kind, a kind no player knows, or the
        // chord or main melody kind on another line): it is silent and done.
        playState(ctx, *this) = 0;
        return;
    }
    if (melody) {
        PlayXuanLiu(ctx);
    }
    // A line whose walk has passed the closing bar has ended: the bar line
    // silenced its pattern (init_hexian), and a pattern that played on would
    // strike its first step on that bar, with no note off after it.
    if (chords) {
        PlayHexianYinFu(ctx);
        if (playState(ctx, *this) != 0) {
            PlayHexian(ctx);
        }
    }
    if (drums) {
        // Drum lines are set to channel index 9, the General MIDI percussion channel, on every
        // tick.
        Chanel = kDrumChannel;
        PlayDaJiYinFu(ctx);
        if (playState(ctx, *this) != 0) {
            PlayDaJi(ctx);
        }
    }
}

bool track::walkToNextCell(PlayContext& ctx) {
    // With an active plan, measures are walked in the plan's order. Otherwise columns are walked
    // in plain order with nextChar.
    if (ctx.playback.Plan.active) {
        return walkInPlayOrder(ctx);
    }
    CurrentPlayCOL = nextChar(ctx.song, CurrentPlayCOL, ctx.playback, ctx.ui);
    if (CurrentPlayCOL < 0) {
        playState(ctx, *this) = 0;
        return false;
    }
    return true;
}

bool track::walkInPlayOrder(PlayContext& ctx) {
    PlaybackState& p = ctx.playback;
    const PlayPlan& plan = p.Plan;
    if (OrderPos >= plan.size()) {
        playState(ctx, *this) = 0;  // the order has ended (at its last measure or a Fine)
        return false;
    }
    std::int16_t found = findNextChar(ctx.song, CurrentPlayCOL);
    // Only the bar that closes the current measure of the order moves OrderPos on and resets the
    // measure's used time.
    if (found >= 0 && cellCode(ctx.song.ScoreGrid.note(found, LineHao)) == kCodeBar) {
        const auto m = plan.order[static_cast<std::size_t>(OrderPos)];
        if (found == plan.closeBar[static_cast<std::size_t>(m)]) {
            ++OrderPos;
            MeasureUsed = 0;
            if (OrderPos < plan.size()) {
                const auto next = plan.order[static_cast<std::size_t>(OrderPos)];
                // When the next measure in the order is not the following one, the walk jumps to
                // that measure's opening bar. For example, with the order 3, 4, 1, closing measure
                // 4 jumps to openBar[1].
                if (next != m + 1) {
                    found = plan.openBar[static_cast<std::size_t>(next)];
                }
            }
        }
    }
    CurrentPlayCOL = found;
    if (found < 0) {
        playState(ctx, *this) = 0;
        return false;
    }
    // The furthest place any line has reached, pass by pass.
    if (OrderPos > p.PlayOrderPos || (OrderPos == p.PlayOrderPos && found > p.PlayColumn)) {
        p.PlayOrderPos = OrderPos;
        p.PlayColumn = found;
        ctx.ui.postColumnReached();
    }
    return true;
}

std::int32_t track::nextBeatTime(PlayContext& ctx) {
    const PlayPlan& plan = ctx.playback.Plan;
    if (!plan.active) {
        return kBeat;
    }
    // After the last measure closes, OrderPos can lie past the end, so the last entry is used. An
    // empty plan gives pos -1.
    const std::int32_t pos = std::min(OrderPos, plan.size() - 1);
    if (pos < 0) {
        return kBeat;
    }
    const auto m = static_cast<std::size_t>(plan.order[static_cast<std::size_t>(pos)]);
    const std::int32_t length = plan.shortUnits[m] * 100;
    if (length == 0) {
        return kBeat;
    }
    // A beat is cut to what is left of the measure, but never below 100. For example, with
    // shortUnits 144 the length is 14400: the first beat takes 9600 and the second min(4800, 9600)
    // = 4800.
    const std::int32_t time = std::clamp(length - MeasureUsed, 100, kBeat);
    MeasureUsed += time;
    return time;
}

void track::PlayXuanLiu(PlayContext& ctx) {
    if (playState(ctx, *this) == 0) {
        return;
    }
    const Song& song = ctx.song;
    const CellGrid& grid = song.ScoreGrid;
    // Any recorded sound marks switch every melody line to marked playing.
    const bool marked = !ctx.playback.Sounds.empty();
    if (marked && (ReleaseLeft > 0 || TrillStep != 0 || StepColumn >= 0)) {
        // Marked steps run before the walk, so a release, trill or grace step of the sounding note
        // lands in this tick.
        stepMarkedNote(ctx);
    }
    // The walk moves only once the note's time is used up. Any overshoot stays negative in
    // TimeLeft and is subtracted from the next note's time at the addition below.
    if (TimeLeft <= 0) {
        for (;;) {
            if (!walkToNextCell(ctx)) {
                // The song has ended: the last note stops at the closing bar.
                SendMidiEvent(ctx, kNoteOff, Chanel, LastKey, Volume, 0, getKeyShift(song));
                LastKey = 0;
                return;
            }
            if (IsYinPlay(song, CurrentPlayCOL) != 0) {
                break;
            }
            const std::uint8_t v = grid.note(CurrentPlayCOL, LineHao);
            if (v == kCodeBar) {
                // A bar line ends every accidental of the measure.
                Accidentals.fill(0);
                continue;
            }
            if (v != kCodeSharp && v != kCodeFlat && v != kCodeNatural) {
                continue;
            }
            // An accidental acts on the degree of the next note or rest.
            const std::int16_t next = nextYin(song, CurrentPlayCOL);
            if (next < 0) {
                continue;
            }
            std::int16_t& a = Accidentals[cellCode(grid.note(next, LineHao))];
            // Sharps and flats add up on the degree, so two sharps raise it by 2, and a natural
            // clears it. They apply to every later note of that degree until the bar.
            a = static_cast<std::int16_t>(v == kCodeSharp ? a + 1 : v == kCodeFlat ? a - 1 : 0);
        }
        const std::uint8_t v = grid.note(CurrentPlayCOL, LineHao);
        TimeLeft = static_cast<std::int16_t>(TimeLeft + getTime(song, CurrentPlayCOL) * 100);
        // A dot or dash continues the sounding note without striking it again.
        if (v != kCodeDot && v != kCodeDash) {
            // A tie set by the previous cell consumes this note's strike once.
            if (TieNext != 0) {
                TieNext = 0;
            } else {
                const std::uint8_t code = cellCode(v);
                CurKey = getYinGao(song, CurrentPlayCOL);
                if (code != kCodeRest) {
                    CurKey = static_cast<std::uint8_t>(CurKey + Accidentals[code]);
                }
                const std::int16_t shift = getKeyShift(song);
                // startMarkedNote must run before openingKey, which reads the StepColumn it sets.
                const std::int16_t velocity = marked ? startMarkedNote(ctx) : Volume;
                // The previous key is turned off before the note-on, so a repeated pitch is struck
                // again.
                SendMidiEvent(ctx, kNoteOff, Chanel, LastKey, Volume, 0, shift);
                LastKey = marked ? openingKey(ctx) : CurKey;
                SendMidiEvent(ctx, kNoteOn, Chanel, LastKey, velocity, 0, shift);
            }
        }
        if ((v & kFlagTie) != 0) {
            const std::int16_t next = nextYin(song, CurrentPlayCOL);
            // A tie counts only when the next note has the same pitch. Otherwise both notes are
            // struck.
            if (next >= 0 && getYinGao(song, CurrentPlayCOL) == getYinGao(song, next)) {
                TieNext = -1;
            }
        }
    }
    // The tick's time is subtracted after any new note's time was added, so the first tick of a
    // note counts against it.
    TimeLeft = static_cast<std::int16_t>(TimeLeft - ctx.playback.TempoTicks);
}

// Clears the marked state of the last note, then loads this cell's sound, if any. It returns the
// velocity for the note-on, which is Volume when the cell has no sound.
std::int16_t track::startMarkedNote(PlayContext& ctx) {
    ReleaseLeft = 0;
    TrillStep = 0;
    TrillUp = false;
    NoteVelocity = Volume;
    StepColumn = -1;
    GraceSounding = false;
    const NoteSound* sound = ctx.playback.Sounds.find(LineHao, CurrentPlayCOL);
    if (sound == nullptr) {
        return Volume;
    }
    if (!sound->steps.empty()) {
        StepColumn = CurrentPlayCOL;
        StepNext = 0;
        StepLeft = sound->steps.front().at * 100;
    }
    ReleaseLeft = sound->soundUnits * 100;
    TrillStep = sound->trillStep;
    TrillLeft = kTrillUnits * 100;
    // Fermatas over the same beat on several lines hold once.
    ctx.playback.HoldLeft = std::max(ctx.playback.HoldLeft, sound->holdUnits * 100);
    if (sound->velocity >= 0) {
        NoteVelocity = sound->velocity;
    }
    return NoteVelocity;
}

std::uint8_t track::openingKey(PlayContext& ctx) {
    const NoteSound* sound =
        StepColumn >= 0 ? ctx.playback.Sounds.find(LineHao, StepColumn) : nullptr;
    // Only a first step placed at 0 opens the note. Otherwise the note opens on its own pitch and
    // stepPitches plays the steps later.
    if (sound == nullptr || sound->steps.front().at > 0) {
        return CurKey;
    }
    // A long grace note opens the note in its own pitch.
    StepNext = 1;
    if (StepNext < static_cast<int>(sound->steps.size())) {
        // Step 0 lies at 0, so steps[1].at * 100 is the time until step 1.
        StepLeft = sound->steps[1].at * 100;
    } else {
        StepColumn = -1;
    }
    const std::uint8_t key = sound->steps.front().key;
    GraceSounding = key != 0;
    return key != 0 ? key : CurKey;
}

void track::stepPitches(PlayContext& ctx) {
    StepLeft -= ctx.playback.TempoTicks;
    // A note whose time has run out ends in this tick instead of changing.
    if (StepLeft > 0 || (TimeLeft <= 0 && TieNext == 0)) {
        return;
    }
    const NoteSound* sound = ctx.playback.Sounds.find(LineHao, StepColumn);
    if (sound == nullptr || StepNext >= static_cast<int>(sound->steps.size())) {
        StepColumn = -1;
        return;
    }
    const PitchStep& step = sound->steps[static_cast<std::size_t>(StepNext)];
    const std::int16_t shift = getKeyShift(ctx.song);
    SendMidiEvent(ctx, kNoteOff, Chanel, LastKey, Volume, 0, shift);
    // A step key of 0 returns to the note's own pitch.
    LastKey = step.key != 0 ? step.key : CurKey;
    GraceSounding = step.key != 0;
    SendMidiEvent(ctx, kNoteOn, Chanel, LastKey, NoteVelocity, 0, shift);
    if (++StepNext < static_cast<int>(sound->steps.size())) {
        // The next step's time is added to the leftover. For example, with steps at 0, 5 and 8,
        // firing the step at 5 adds 300.
        StepLeft += (sound->steps[static_cast<std::size_t>(StepNext)].at - step.at) * 100;
    } else {
        StepColumn = -1;
    }
}

void track::stepMarkedNote(PlayContext& ctx) {
    if (StepColumn >= 0) {
        stepPitches(ctx);
    }
    // A trill pauses while a grace pitch sounds, and stops once a release has cleared LastKey.
    if (TrillStep != 0 && LastKey != 0 && !GraceSounding) {
        TrillLeft -= ctx.playback.TempoTicks;
        // A note whose time has run out ends in this tick instead of changing.
        const bool ending = TimeLeft <= 0 && TieNext == 0;
        if (TrillLeft <= 0 && !ending) {
            TrillLeft += kTrillUnits * 100;
            TrillUp = !TrillUp;
            const std::int16_t shift = getKeyShift(ctx.song);
            SendMidiEvent(ctx, kNoteOff, Chanel, LastKey, Volume, 0, shift);
            // The trill alternates between CurKey and CurKey + TrillStep every kTrillUnits.
            LastKey = static_cast<std::uint8_t>(TrillUp ? CurKey + TrillStep : CurKey);
            SendMidiEvent(ctx, kNoteOn, Chanel, LastKey, NoteVelocity, 0, shift);
        }
    }
    if (ReleaseLeft > 0) {
        ReleaseLeft -= ctx.playback.TempoTicks;
        // The release cuts the note before the cell's time ends. TrillStep = 0 keeps the trill
        // from striking it again.
        if (ReleaseLeft <= 0) {
            const std::int16_t shift = getKeyShift(ctx.song);
            SendMidiEvent(ctx, kNoteOff, Chanel, LastKey, Volume, 0, shift);
            LastKey = 0;
            TrillStep = 0;
        }
    }
}

bool track::walkToNextBeat(PlayContext& ctx) {
    for (;;) {
        if (!walkToNextCell(ctx)) {
            return false;
        }
        if (ctx.song.ScoreGrid.note(CurrentPlayCOL, LineHao) != kCodeBar) {
            return true;
        }
        // Silences the groups and resets their steps, so each measure starts the pattern from its
        // first step.
        init_hexian(ctx);  // every bar line restarts the pattern
    }
}

void track::PlayHexianYinFu(PlayContext& ctx) {
    if (TimeLeft <= 0) {
        if (!walkToNextBeat(ctx)) {
            return;
        }
        const Cell cell = ctx.song.ScoreGrid.cell(CurrentPlayCOL, LineHao);
        // A continuation cell keeps the chord and the pattern sounding unchanged.
        if (cell.note != kChordContinue) {
            ChordCode = cell.note;
            init_hexian(ctx);
            // A pattern number in the cell's attribute switches the pattern, and the groups
            // restart a second time under it.
            if (cell.attr != 0) {
                PatternNo = cell.attr;
                init_hexian(ctx);
            }
        }
        TimeLeft = static_cast<std::int16_t>(TimeLeft + nextBeatTime(ctx));
    }
    TimeLeft = static_cast<std::int16_t>(TimeLeft - ctx.playback.TempoTicks);
}

void track::PlayDaJiYinFu(PlayContext& ctx) {
    if (TimeLeft <= 0) {
        if (!walkToNextBeat(ctx)) {
            return;
        }
        const std::uint8_t pattern = ctx.song.ScoreGrid.attr(CurrentPlayCOL, LineHao);
        // An attribute of 0 keeps the current drum pattern.
        if (pattern != 0) {
            PatternNo = pattern;
            init_hexian(ctx);
        }
        TimeLeft = static_cast<std::int16_t>(TimeLeft + nextBeatTime(ctx));
    }
    TimeLeft = static_cast<std::int16_t>(TimeLeft - ctx.playback.TempoTicks);
}

void track::PlayHexian(PlayContext& ctx) {
    playGroups(ctx, true);
}

void track::PlayDaJi(PlayContext& ctx) {
    playGroups(ctx, false);
}

namespace {

// The pattern in force on a chord or drum line, as its groups read it.
class GroupPattern {
  public:
    GroupPattern(const track& line, bool chords)
        : tables_(tables()),
          chords_(chords),
          pattern_(inTable(line.PatternNo, chords ? kChordPatternSlots : kDrumPatternSlots)) {}

    bool chords() const { return chords_; }
    auto voicing(std::size_t slot, std::uint8_t chord) const {
        return tables_.ChordVoicings(slot, chord);
    }
    // Field 0 (what to sound) or 1 (duration) of step s of group g; 0 past the last step.
    int step(int field, std::size_t s, std::size_t g) const {
        // Past the last step both fields read 0, which closes the group in playGroupStep.
        if (s >= kPatternSteps) {
            return 0;
        }
        return chords_ ? tables_.ChordPatterns(field, s, g, pattern_)
                       : tables_.DrumPatterns(field, s, g, pattern_);
    }

  private:
    // A pattern number beyond the table, only found in a damaged file, stops the groups.
    static std::size_t inTable(std::int16_t pattern, std::size_t patterns) {
        return static_cast<std::size_t>(
            pattern >= 0 && static_cast<std::size_t>(pattern) < patterns ? pattern : kStopPattern);
    }

    const Tables& tables_;
    bool chords_;
    std::size_t pattern_;
};

enum class Notes { Send, Drop };

// Group g's step that is due: chord groups sound voicing slots, drum groups keys.
void playGroupStep(PlayContext& ctx, track& t, const GroupPattern& p, std::size_t g, Notes notes) {
    const auto s = static_cast<std::size_t>(t.VoiceStep[g]);
    // The step's duration, turned into hundredths, becomes the group's wait.
    t.VoiceWait[g] = p.step(1, s, g) * 100;
    const int sound = p.step(0, s, g);
    if (p.chords()) {
        // Sound values outside 0..20 fall back to slot 0.
        const auto slot = static_cast<std::size_t>(sound >= 0 && sound < 21 ? sound : 0);
        t.VoiceNewKey[g] = p.voicing(slot, t.ChordCode);
    } else {
        t.VoiceNewKey[g] = static_cast<std::uint8_t>(sound);
    }
    const std::int16_t octave = p.chords() ? -1 : 0;
    // In Drop mode only VoiceKey is updated. The next step played with Send then turns off the key
    // the pattern would be holding.
    if (notes == Notes::Send) {
        SendMidiEvent(ctx, kNoteOff, t.Chanel, t.VoiceKey[g], t.Volume, octave, 0);
    }
    t.VoiceKey[g] = t.VoiceNewKey[g];
    if (notes == Notes::Send) {
        SendMidiEvent(ctx, kNoteOn, t.Chanel, t.VoiceKey[g], t.Volume, octave, 0);
    }
    // The current tick already counts against the new wait, as in the other countdowns.
    t.VoiceWait[g] -= ctx.playback.TempoTicks;
    t.VoiceStep[g] = static_cast<std::int16_t>(t.VoiceStep[g] + 1);
    // A next step with duration 0 closes the group until init_hexian reopens it.
    if (p.step(1, s + 1, g) == 0) {
        t.VoiceOn[g] = 0;
    }
}

}  // namespace

void track::playGroups(PlayContext& ctx, bool chords) {
    const GroupPattern pattern(*this, chords);
    for (std::size_t g = 0; g < kVoices; ++g) {
        if (VoiceOn[g] == 0) {
            continue;
        }
        // A group waits while its wait is at least 1. The tick that finds it at 0 or below plays
        // the next step.
        if (VoiceWait[g] >= 1) {
            VoiceWait[g] -= ctx.playback.TempoTicks;
            continue;
        }
        playGroupStep(ctx, *this, pattern, g, Notes::Send);
    }
}

// This gives the same group state as `ticks` calls of playGroups, but sends no notes.
void track::advanceGroups(PlayContext& ctx, bool chords, std::int64_t ticks) {
    const GroupPattern pattern(*this, chords);
    const std::int32_t perTick = ctx.playback.TempoTicks;
    for (std::size_t g = 0; g < kVoices; ++g) {
        for (std::int64_t left = ticks; left > 0 && VoiceOn[g] != 0;) {
            if (VoiceWait[g] >= 1) {
                // The ticks until the step is due only count down.
                const std::int64_t waiting =
                    std::min<std::int64_t>(left, (VoiceWait[g] + perTick - 1) / perTick);
                VoiceWait[g] -= static_cast<std::int32_t>(waiting * perTick);
                left -= waiting;
            } else {
                playGroupStep(ctx, *this, pattern, g, Notes::Drop);
                // Playing a step uses up one tick, as it does in playGroups.
                --left;
            }
        }
    }
}

}  // namespace lumora

#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"

namespace lumora {

namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kDrumChannel = 9;
constexpr std::int16_t kStopPattern = 1;
constexpr int kBeat = 9600;  // one beat in hundredths of a unit

std::int16_t& playState(PlayContext& ctx, const track& t) {
    return ctx.playback.TrackPlayState[static_cast<std::size_t>(t.LineHao)];
}

}  // namespace

std::int16_t track::IsYinPlay(const Song& song, std::int16_t col) const {
    const std::uint8_t v = song.ScoreGrid.note(col, LineHao);
    const std::uint8_t code = cellCode(v);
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
    VoiceOn.fill(-1);
    // A stop in the middle of a tie or a measure must not change how the next start sounds.
    TieNext = 0;
    Accidentals.fill(0);
    LastKey = 0;
    ChordCode = 0;
}

void track::init(PlayContext& ctx) {
    PatternNo = kStopPattern;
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
        ctx.exporter->append({0, static_cast<std::uint8_t>(0xC0 + Chanel),
                              static_cast<std::uint8_t>(yueqi_bianhao & 0x7F)});
    }
    sendProgramChange(ctx, Chanel, yueqi_bianhao);
}

void track::init_hexian(PlayContext& ctx) {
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
    if (playState(ctx, *this) == 0) {
        return;
    }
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
    if (chords) {
        PlayHexianYinFu(ctx);
        PlayHexian(ctx);
    }
    if (drums) {
        Chanel = kDrumChannel;
        PlayDaJiYinFu(ctx);
        PlayDaJi(ctx);
    }
}

bool track::walkToNextCell(PlayContext& ctx) {
    CurrentPlayCOL = nextChar(ctx.song, CurrentPlayCOL, ctx.playback, ctx.ui);
    if (CurrentPlayCOL < 0) {
        playState(ctx, *this) = 0;
        return false;
    }
    return true;
}

void track::PlayXuanLiu(PlayContext& ctx) {
    if (playState(ctx, *this) == 0) {
        return;
    }
    const Song& song = ctx.song;
    const CellGrid& grid = song.ScoreGrid;
    if (TimeLeft <= 0) {
        for (;;) {
            if (!walkToNextCell(ctx)) {
                return;
            }
            if (IsYinPlay(song, CurrentPlayCOL) != 0) {
                break;
            }
            const std::uint8_t v = grid.note(CurrentPlayCOL, LineHao);
            if (v == kCodeBar) {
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
            a = static_cast<std::int16_t>(v == kCodeSharp ? a + 1 : v == kCodeFlat ? a - 1 : 0);
        }
        const std::uint8_t v = grid.note(CurrentPlayCOL, LineHao);
        TimeLeft = static_cast<std::int16_t>(TimeLeft + getTime(song, CurrentPlayCOL) * 100);
        if (v != kCodeDot && v != kCodeDash) {
            if (TieNext != 0) {
                TieNext = 0;
            } else {
                const std::uint8_t code = cellCode(v);
                CurKey = getYinGao(song, CurrentPlayCOL);
                if (code != kCodeRest) {
                    CurKey = static_cast<std::uint8_t>(CurKey + Accidentals[code]);
                }
                const std::int16_t shift = getKeyShift(song);
                SendMidiEvent(ctx, kNoteOff, Chanel, LastKey, Volume, 0, shift);
                LastKey = CurKey;
                SendMidiEvent(ctx, kNoteOn, Chanel, CurKey, Volume, 0, shift);
            }
        }
        if ((v & kFlagTie) != 0) {
            const std::int16_t next = nextYin(song, CurrentPlayCOL);
            if (next >= 0 && getYinGao(song, CurrentPlayCOL) == getYinGao(song, next)) {
                TieNext = -1;
            }
        }
    }
    TimeLeft = static_cast<std::int16_t>(TimeLeft - ctx.playback.TempoTicks);
}

bool track::walkToNextBeat(PlayContext& ctx) {
    for (;;) {
        if (!walkToNextCell(ctx)) {
            return false;
        }
        if (ctx.song.ScoreGrid.note(CurrentPlayCOL, LineHao) != kCodeBar) {
            return true;
        }
        init_hexian(ctx);  // every bar line restarts the pattern
    }
}

void track::PlayHexianYinFu(PlayContext& ctx) {
    if (TimeLeft <= 0) {
        if (!walkToNextBeat(ctx)) {
            return;
        }
        const Cell cell = ctx.song.ScoreGrid.cell(CurrentPlayCOL, LineHao);
        if (cell.note != kChordContinue) {
            ChordCode = cell.note;
            init_hexian(ctx);
            if (cell.attr != 0) {
                PatternNo = cell.attr;
                init_hexian(ctx);
            }
        }
        TimeLeft = static_cast<std::int16_t>(TimeLeft + kBeat);
    }
    TimeLeft = static_cast<std::int16_t>(TimeLeft - ctx.playback.TempoTicks);
}

void track::PlayDaJiYinFu(PlayContext& ctx) {
    if (TimeLeft <= 0) {
        if (!walkToNextBeat(ctx)) {
            return;
        }
        const std::uint8_t pattern = ctx.song.ScoreGrid.attr(CurrentPlayCOL, LineHao);
        if (pattern != 0) {
            PatternNo = pattern;
            init_hexian(ctx);
        }
        TimeLeft = static_cast<std::int16_t>(TimeLeft + kBeat);
    }
    TimeLeft = static_cast<std::int16_t>(TimeLeft - ctx.playback.TempoTicks);
}

void track::PlayHexian(PlayContext& ctx) {
    playGroups(ctx, true);
}

void track::PlayDaJi(PlayContext& ctx) {
    playGroups(ctx, false);
}

void track::playGroups(PlayContext& ctx, bool chords) {
    const Tables& t = tables();
    const std::size_t patterns = chords ? kChordPatternSlots : kDrumPatternSlots;
    // A pattern number beyond the table, only found in a damaged file, stops the groups.
    const auto pattern = static_cast<std::size_t>(
        PatternNo >= 0 && static_cast<std::size_t>(PatternNo) < patterns ? PatternNo
                                                                         : kStopPattern);
    auto step = [&](int field, std::size_t s, std::size_t g) -> int {
        if (s >= kPatternSteps) {
            return 0;
        }
        return chords ? t.ChordPatterns(field, s, g, pattern)
                      : t.DrumPatterns(field, s, g, pattern);
    };
    const std::int16_t octave = chords ? -1 : 0;
    for (std::size_t g = 0; g < kVoices; ++g) {
        if (VoiceOn[g] == 0) {
            continue;
        }
        if (VoiceWait[g] >= 1) {
            VoiceWait[g] -= ctx.playback.TempoTicks;
            continue;
        }
        const auto s = static_cast<std::size_t>(VoiceStep[g]);
        VoiceWait[g] = step(1, s, g) * 100;
        const int sound = step(0, s, g);
        if (chords) {
            const auto slot = static_cast<std::size_t>(sound >= 0 && sound < 21 ? sound : 0);
            VoiceNewKey[g] = t.ChordVoicings(slot, ChordCode);
        } else {
            VoiceNewKey[g] = static_cast<std::uint8_t>(sound);
        }
        SendMidiEvent(ctx, kNoteOff, Chanel, VoiceKey[g], Volume, octave, 0);
        VoiceKey[g] = VoiceNewKey[g];
        SendMidiEvent(ctx, kNoteOn, Chanel, VoiceKey[g], Volume, octave, 0);
        VoiceWait[g] -= ctx.playback.TempoTicks;
        VoiceStep[g] = static_cast<std::int16_t>(VoiceStep[g] + 1);
        if (step(1, s + 1, g) == 0) {
            VoiceOn[g] = 0;
        }
    }
}

}  // namespace lumora

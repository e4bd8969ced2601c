#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/LineKinds.h"

namespace lumora {

// The top of the property grid's volume slider; a line's volume lies in 0..127.
inline constexpr std::int16_t kLoudestVolume = 127;

struct Song;
struct PlaybackState;
struct EditContext;
struct PlayContext;
class UiHost;
class WriteAttempt;

// One score line: its properties and the walks over its cells in the song's
// grid. The object holds no cells of its own; every walk reads line LineHao.
// Every walk stays inside columns 0..10000 and gives -1 where it would leave them.
class track {
  public:
    std::int16_t LineHao = 0;
    std::int16_t Volume = 128;
    std::int16_t yueqi_bianhao = 0;
    std::string shuxing;  // the line's kind, UTF-8
    std::u32string geci;  // lyrics, one character per column
    std::uint8_t Chanel = 0;
    std::string name;  // UTF-8
    std::int16_t CurrentPlayCOL = 0;

    // Playback state of the line's player.
    static constexpr std::size_t kVoices = 21;
    std::int16_t TimeLeft = 0;  // hundredths of a unit still to run of the current cell
    std::int16_t TieNext = 0;   // -1: the next note carries on the sounding one
    std::uint8_t CurKey = 0;
    std::uint8_t LastKey = 0;
    std::array<std::int16_t, 9> Accidentals{};  // semitones for codes 2..8 until the next bar
    std::uint8_t ChordCode = 0;
    std::int16_t PatternNo = 0;
    std::array<std::int32_t, kVoices> VoiceWait{};
    std::array<std::int16_t, kVoices> VoiceStep{};
    std::array<std::int16_t, kVoices> VoiceOn{};
    std::array<std::uint8_t, kVoices> VoiceNewKey{};
    std::array<std::uint8_t, kVoices> VoiceKey{};
    // Where the line is in the play order, and how much of a short measure
    // its beats have taken (repeats, jumps and pickups; see PlayPlan).
    std::int32_t OrderPos = 0;
    std::int32_t MeasureUsed = 0;
    // A marked note's own sound (see NoteSounds): hundredths of a unit until
    // its early note off (0: none), until the trill's next change, and the
    // trill's step up (0: no trill).
    std::int32_t ReleaseLeft = 0;
    std::int32_t TrillLeft = 0;
    std::int16_t TrillStep = 0;
    bool TrillUp = false;
    std::int16_t NoteVelocity = 0;  // of the sounding marked note
    // Its grace notes' pitch steps (NoteSound::steps): the column of the note
    // whose steps sound (-1: none), the next step and hundredths of a unit
    // until it; whether a grace note sounds now (no trill changes it).
    std::int16_t StepColumn = -1;
    std::int16_t StepNext = 0;
    std::int32_t StepLeft = 0;
    bool GraceSounding = false;

    // MIDI key of the cell at col, before the song's key is applied.
    std::uint8_t getYinGao(const Song& song, std::int16_t col) const;

    // Opening bar of the measure holding col (col itself when it is a bar line).
    std::int16_t getXiaoJieBegin(const Song& song, std::int16_t col) const;
    // Last column of the measure holding col, or of the measure that col opens.
    std::int16_t getXiaoJieEnd(const Song& song, std::int16_t col) const;

    // Next non-empty cell from ScanColumn(LineHao) on, examining at most 101 columns.
    std::int16_t MGetnext(Song& song) const;

    // Time of the cell in units of 1/96 quarter note, by the rule of the line's kind.
    std::int16_t getTime(const Song& song, std::int16_t col) const;
    std::int16_t getTimeYin(const Song& song, std::int16_t col) const;

    // Next note or rest after col, across bar lines.
    std::int16_t nextYin(const Song& song, std::int16_t col) const;
    // Next cell after col with a note byte, or -1 after more than 100 empty
    // columns or past EndColumn + 10.
    std::int16_t findNextChar(const Song& song, std::int16_t col) const;
    // The same; raises PlayColumn and posts
    // "column reached" when it goes further than any line so far.
    std::int16_t nextChar(const Song& song, std::int16_t col, PlaybackState& playback,
                          UiHost& ui) const;

    // Appends the measure template of the song's time signature at EndColumn;
    // EndColumn itself is left to the caller.
    void AddXiaoJie(EditContext& ctx);
    // Writes one character (note byte Myin, attribute byte Mtime) at col,
    // keeping the measure whole, and lays the measure out again.
    void writeYin(EditContext& ctx, std::int16_t col, std::uint8_t Myin, std::uint8_t Mtime);
    // Writes a triplet group of three equal notes at col.
    void write3LianYin(EditContext& ctx, std::int16_t col, std::uint8_t Myin, std::uint8_t Mtime);

    // -1 when the cell at col is one the melody player stops at: a rest, a
    // note, a dot or a dash.
    std::int16_t IsYinPlay(const Song& song, std::int16_t col) const;
    // Prepares the line for playback and sends its program change.
    void init(PlayContext& ctx);
    // The same for the MIDI file export, which also records the program change.
    void init_savemidi(PlayContext& ctx);
    // Advances the line by one tick.
    void Play(PlayContext& ctx);
    // The same, with the line's kind already looked at (see lineRole).
    void Play(PlayContext& ctx, LineRole role);
    // Switches off every pattern group's key and restarts the groups at step 0.
    void init_hexian(PlayContext& ctx);
    // What `ticks` ticks of PlayHexian (chords) or PlayDaJi do to the groups
    // while the line reaches no cell, group after group and without sending
    // a note: for the silent replay, which drops them all.
    void advanceGroups(PlayContext& ctx, bool chords, std::int64_t ticks);

    friend bool operator==(const track&, const track&) = default;

  private:
    std::int16_t getTimePai(const Song& song, std::int16_t col) const;
    // Dissolves the triplet group of col's measure that covers col.
    void break3LianYin(EditContext& ctx, std::int16_t col);
    // The writes behind writeYin and write3LianYin; extended tells whether
    // this write has already added a measure.
    void writeCharacter(EditContext& ctx, std::int16_t col, std::uint8_t Myin, std::uint8_t Mtime,
                        bool extended);
    void writeTripletGroup(EditContext& ctx, std::int16_t col, std::uint8_t Myin,
                           std::uint8_t Mtime, bool extended);
    // Dissolves the group in a write's way; false (refused) when it cannot.
    bool dissolveAndRetry(EditContext& ctx, WriteAttempt& attempt, std::int16_t col);

    void resetPlayState();
    void PlayXuanLiu(PlayContext& ctx);
    // A melody note or rest starting: what its marks ask of it; gives its velocity.
    std::int16_t startMarkedNote(PlayContext& ctx);
    // The early note off and the trill's changes of the sounding marked note.
    void stepMarkedNote(PlayContext& ctx);
    // The key a marked note opens with: its own, or its first grace note's.
    std::uint8_t openingKey(PlayContext& ctx);
    // Sounds the pitch steps that are due.
    void stepPitches(PlayContext& ctx);
    void PlayHexianYinFu(PlayContext& ctx);
    void PlayDaJiYinFu(PlayContext& ctx);
    void PlayHexian(PlayContext& ctx);
    void PlayDaJi(PlayContext& ctx);
    // Advances the line to its next cell; false when it has none left.
    bool walkToNextCell(PlayContext& ctx);
    // The same for chord and drum lines, restarting the pattern at every bar line.
    bool walkToNextBeat(PlayContext& ctx);
    // The groups of the pattern in force; chord groups sound voicing slots, drum groups keys.
    void playGroups(PlayContext& ctx, bool chords);
    std::int16_t getKeyShift(const Song& song) const;
    // The walk of walkToNextCell when the song has a play order of its own.
    bool walkInPlayOrder(PlayContext& ctx);
    // Time of the next beat of a chord or drum line: a beat, or what is left
    // of a short measure.
    std::int32_t nextBeatTime(PlayContext& ctx);
};

}  // namespace lumora

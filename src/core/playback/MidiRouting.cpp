/*
 * Turns note events and program changes from the players into MIDI short messages for the device,
 * or into bytes in the export buffer while ExportMode is set. Both routes drop no-key notes, notes
 * before the resume column, and keys pushed outside 0..127, and both clamp the velocity into one
 * byte.
 */
#include <algorithm>
#include <initializer_list>

#include "playback/MidiOut.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"

namespace lumora {

namespace {

constexpr std::uint8_t kStatusProgramChange = 0xC0;

// Keys 0 and 1 stand for no note: an empty voice or cell, a rest, a missing chord tone.
bool isNoKey(std::uint8_t key) {
    return key <= 1;
}

// The key that sounds, or -1 when it lies outside what MIDI can carry.
int soundingKey(std::uint8_t key, std::int16_t octave, std::int16_t shift) {
    // Each octave moves the key by 12. Key 60 at octave 1 with shift -2 gives 70. Key 120 at
    // octave 1 gives 132, so the result is -1 and the event is dropped.
    const int k = key + 12 * octave + shift;
    return k >= 0 && k <= 127 ? k : -1;
}

std::uint8_t velocityByte(std::int16_t volume) {
    return static_cast<std::uint8_t>(std::clamp<int>(volume, 0, 127));
}

}  // namespace

void MidiExportBuffer::append(std::initializer_list<std::uint8_t> bytes) {
    // Overflow is sticky: once one append fails, every later append is refused. Each append is all
    // or nothing, so the buffer never holds part of an event.
    if (overflowed || MidiBuffer.size() + bytes.size() > kCapacity) {
        overflowed = true;
        return;
    }
    MidiBuffer.insert(MidiBuffer.end(), bytes);
}

void deliverMidiEvent(PlayContext& ctx, std::uint8_t status, std::uint8_t channel, std::uint8_t key,
                      std::int16_t velocity, std::int16_t octave, std::int16_t shift) {
    const PlaybackState& p = ctx.playback;
    if (p.ExportMode != 0) {
        WriteMidiEvent(ctx, status, channel, key, velocity, octave, shift);
        return;
    }
    if (p.PlayColumn < p.ResumeColumn || isNoKey(key)) {
        return;
    }
    const int k = soundingKey(key, octave, shift);
    if (k < 0) {
        return;
    }
    ctx.out.send(shortMessage(static_cast<std::uint8_t>(status + channel),
                              static_cast<std::uint8_t>(k), velocityByte(velocity)));
}

void WriteMidiEvent(PlayContext& ctx, std::uint8_t status, std::uint8_t channel, std::uint8_t key,
                    std::int16_t velocity, std::int16_t octave, std::int16_t shift) {
    const PlaybackState& p = ctx.playback;
    if (ctx.exporter == nullptr || p.PlayColumn < p.ResumeColumn || isNoKey(key)) {
        return;
    }
    const int k = soundingKey(key, octave, shift);
    if (k < 0) {
        return;
    }
    MidiExportBuffer& buffer = *ctx.exporter;
    // Each event takes four bytes: the one-byte delta, status plus channel (0x90 with channel 3
    // gives 0x93), the sounding key, and the velocity. The delta then restarts at 0, so the next
    // event counts its ticks from this one.
    buffer.append({buffer.DeltaTicks, static_cast<std::uint8_t>(status + channel),
                   static_cast<std::uint8_t>(k), velocityByte(velocity)});
    buffer.DeltaTicks = 0;
}

void sendProgramChange(PlayContext& ctx, std::uint8_t channel, std::int16_t program) {
    const auto p = static_cast<std::uint8_t>(std::clamp<int>(program, 0, 127));
    ctx.out.send(shortMessage(static_cast<std::uint8_t>(kStatusProgramChange + channel), p, p));
}

void sendPreviewNote(MidiOut& out, std::uint8_t channel) {
    out.send(shortMessage(static_cast<std::uint8_t>(0x90 + channel), 60, 100));
}

}  // namespace lumora

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "playback/FluidSynthConfig.h"
#include "playback/MidiOut.h"
#include "playback/SampleClock.h"

namespace lumora {

// The default output: FluidSynth inside the program with a General MIDI
// SoundFont. The synthesiser and SoundFont are loaded once, at the first
// open() (or load()), and kept for the life of the object, as is the audio
// driver once started, so every later open() is immediate. close() releases
// every sounding note.
//
// Behind an audio driver the sound is rendered in 2 ms steps on a sample clock
// (see SampleClock), so playback can run on the audio thread and every note
// it sends begins on its exact sample frame. The "file" driver writes what
// it renders to a file in real time, as a sound card would play it.
//
// Without a SoundFont, an audio device or a working driver the output stays
// silent and keeps accepting messages; the reason is printed once, in one line
// on stderr, and kept in problem(). Nothing is retried.
class FluidSynthOut final : public MidiOut, public SampleClock {
  public:
    FluidSynthOut();  // configured from the environment
    explicit FluidSynthOut(FluidSynthConfig config);
    ~FluidSynthOut() override;
    FluidSynthOut(const FluidSynthOut&) = delete;
    FluidSynthOut& operator=(const FluidSynthOut&) = delete;

    // Loads the synthesiser and its SoundFont now rather than at the first
    // open(), e.g. at start-up. Returns whether a synthesiser is ready.
    bool load();

    void open() override;
    void close() override;
    // Note-off, note-on (velocity 0 releases), controller and program change;
    // other messages and anything sent while closed are dropped.
    void send(std::uint32_t message) override;

    // Whether an audio driver is running.
    bool audible() const;
    // The SoundFont in use; empty before loading or when none loaded.
    std::string soundFont() const;
    // Why the output is silent; empty while all is well.
    std::string problem() const override;
    // Itself while an audio driver renders on its clock, else null.
    SampleClock* sampleClock() override;
    bool startSteps(ClockSink& sink) override;
    void stopSteps() override;
    // The synthesiser's sample rate.
    int sampleRate() const;

    // Configured without an audio driver (kNoAudioDriver), renders the next
    // frames into interleaved 16-bit stereo, for a caller with an audio output
    // of its own; otherwise, or without a synthesiser, it writes silence.
    void render(std::span<std::int16_t> interleavedStereo);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora

#include "playback/FluidSynthOut.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

#include "playback/FluidSynthSupport.h"
#include "playback/PeriodicTimer.h"

namespace lumora {

namespace {

// The synthesiser's rate behind an audio driver. FluidSynth starts a note only
// at the start of one of its 64-frame blocks. At 96 kHz a 2 ms step is 192
// frames, three whole blocks, so every step begins a block and every note a
// step sends begins on the step's own frame. (At 44.1 kHz a step is 88.2
// frames, and notes would land up to 63 frames late, differently each time.)
constexpr int kClockRate = 96000;
constexpr int kStepFrames = kClockRate / ClockSteps::kStepsPerSecond;
constexpr int kFluidBlock = 64;
static_assert(kStepFrames % kFluidBlock == 0);
// Two periods of 256 frames: under 6 ms from a step to the speaker.
constexpr int kPeriodFrames = 256;
constexpr int kPeriods = 2;
// More buffers than any of FluidSynth's drivers hands to a callback.
constexpr int kMaxBuffers = 32;

}  // namespace

struct FluidSynthOut::Impl {
    explicit Impl(FluidSynthConfig c) : config(std::move(c)) {}

    void report(const std::string& why) {
        const std::lock_guard lock(state);
        if (problem.empty()) {
            problem = why;
            std::fprintf(stderr, "lumora: no sound: %s\n", why.c_str());
        }
    }

    bool load() {
        const std::lock_guard lock(lifecycle);
        if (!loadTried) {
            loadTried = true;
            loadOnce();
        }
        return synth != nullptr;
    }

    void loadOnce() {
        settings = fluid::makeSettings();
        if (settings && config.audioDriver != kNoAudioDriver) {
            fluid_settings_setnum(settings.get(), "synth.sample-rate", kClockRate);
        }
        if (settings) {
            synth.reset(new_fluid_synth(settings.get()));
        }
        if (!synth) {
            report("FluidSynth could not create a synthesiser");
            return;
        }
        std::string why;
        std::string path = fluid::loadFirstSoundFont(synth.get(), config.soundFonts, why);
        if (path.empty()) {
            synth.reset();
            report(why);
            return;
        }
        const std::lock_guard lock(state);
        ready = synth.get();
        soundFont = std::move(path);
    }

    // Called with the synthesiser loaded.
    void startDriver() {
        const std::lock_guard lock(lifecycle);
        if (driverTried || !synth) {
            return;
        }
        driverTried = true;
        if (config.audioDriver == kNoAudioDriver) {
            return;
        }
        if (config.audioDriver == "file") {
            startFileRenderer();
            return;
        }
        const std::vector<std::string> names = config.audioDriver.empty()
                                                   ? std::vector<std::string>{"pulseaudio", "alsa"}
                                                   : std::vector<std::string>{config.audioDriver};
        fluid_settings_setint(settings.get(), "audio.period-size", kPeriodFrames);
        fluid_settings_setint(settings.get(), "audio.periods", kPeriods);
        steps = std::make_unique<ClockSteps>(kClockRate);
        for (const std::string& name : names) {
            fluid_settings_setstr(settings.get(), "audio.driver", name.c_str());
            driver.reset(new_fluid_audio_driver2(settings.get(), &Impl::renderSteps, this));
            if (driver) {
                running(true);
                return;
            }
        }
        // A driver that cannot call back renders on its own; playback then
        // keeps time with the periodic timer.
        steps.reset();
        std::string tried;
        for (const std::string& name : names) {
            fluid_settings_setstr(settings.get(), "audio.driver", name.c_str());
            driver.reset(new_fluid_audio_driver(settings.get(), synth.get()));
            if (driver) {
                running(false);
                return;
            }
            tried += tried.empty() ? name : " or " + name;
        }
        report("no audio output through " + tried);
    }

    // FluidSynth's file renderer, one step per call, paced in real time.
    void startFileRenderer() {
        fluid_settings_setint(settings.get(), "audio.period-size", kStepFrames);
        if (!config.audioFile.empty()) {
            fluid_settings_setstr(settings.get(), "audio.file.name", config.audioFile.c_str());
        }
        fileRenderer.reset(new_fluid_file_renderer(synth.get()));
        if (!fileRenderer) {
            report("no audio output through file");
            return;
        }
        steps = std::make_unique<ClockSteps>(kClockRate);
        const bool started = filePacer.start([this](const TimerTick&) {
            steps->renderInSteps(kStepFrames, [this](int, int) {
                fluid_file_renderer_process_block(fileRenderer.get());
            });
            return true;
        });
        if (!started) {
            steps.reset();
            fileRenderer.reset();
            report("no audio output through file");
            return;
        }
        running(true);
    }

    void running(bool onClock) {
        const std::lock_guard stateLock(state);
        driverRunning = true;
        clockRunning = onClock;
    }

    // The audio thread: renders `len` frames, stopping at each 2 ms step to
    // run it. FluidSynth's drivers hand over zeroed buffers, and all but
    // JACK's none for effects, which are then mixed into the dry ones.
    static int renderSteps(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
        Impl& impl = *static_cast<Impl*>(data);
        fluid_synth_t* synth = impl.synth.get();
        if (nout < 2 || nout > kMaxBuffers || nfx > kMaxBuffers) {
            return fluid_synth_process(synth, len, nfx, fx, nout, out);
        }
        int result = FLUID_OK;
        impl.steps->renderInSteps(len, [&](int offset, int count) {
            std::array<float*, kMaxBuffers> dry{};
            std::array<float*, kMaxBuffers> wet{};
            for (int i = 0; i < nout; ++i) {
                dry[static_cast<std::size_t>(i)] = out[i] + offset;
            }
            int nwet = nfx;
            if (nfx == 0) {
                nwet = 4;  // reverb and chorus, each a stereo pair
                wet = {dry[0], dry[1], dry[0], dry[1]};
            } else {
                for (int i = 0; i < nfx; ++i) {
                    wet[static_cast<std::size_t>(i)] = fx[i] + offset;
                }
            }
            if (fluid_synth_process(synth, count, nwet, wet.data(), nout, dry.data()) != FLUID_OK) {
                result = FLUID_FAILED;
            }
        });
        return result;
    }

    FluidSynthConfig config;

    // Loading and starting the driver, which may take a while; never taken by send().
    std::mutex lifecycle;
    bool loadTried = false;
    bool driverTried = false;
    // Destroyed in reverse order: the driver's thread ends before the synthesiser goes.
    fluid::SettingsPtr settings;
    fluid::SynthPtr synth;
    std::unique_ptr<ClockSteps> steps;  // while the sound is rendered on our clock
    fluid::DriverPtr driver;
    fluid::FileRendererPtr fileRenderer;
    PeriodicTimer filePacer;

    // Guards what send(), close() and render() use; held only briefly.
    mutable std::mutex state;
    fluid_synth_t* ready = nullptr;
    bool open = false;
    bool driverRunning = false;
    bool clockRunning = false;
    std::string soundFont;
    std::string problem;
};

FluidSynthOut::FluidSynthOut() : FluidSynthOut(FluidSynthConfig::fromEnvironment()) {}

FluidSynthOut::FluidSynthOut(FluidSynthConfig config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}

FluidSynthOut::~FluidSynthOut() = default;

bool FluidSynthOut::load() {
    return impl_->load();
}

void FluidSynthOut::open() {
    if (impl_->load()) {
        impl_->startDriver();
    }
    const std::lock_guard lock(impl_->state);
    impl_->open = impl_->ready != nullptr;
}

void FluidSynthOut::close() {
    const std::lock_guard lock(impl_->state);
    impl_->open = false;
    if (impl_->ready) {
        fluid_synth_all_notes_off(impl_->ready, -1);
    }
}

void FluidSynthOut::send(std::uint32_t message) {
    const std::lock_guard lock(impl_->state);
    if (impl_->open && impl_->ready) {
        fluid::apply(impl_->ready, message);
    }
}

bool FluidSynthOut::audible() const {
    const std::lock_guard lock(impl_->state);
    return impl_->driverRunning;
}

std::string FluidSynthOut::soundFont() const {
    const std::lock_guard lock(impl_->state);
    return impl_->soundFont;
}

SampleClock* FluidSynthOut::sampleClock() {
    const std::lock_guard lock(impl_->state);
    return impl_->clockRunning ? this : nullptr;
}

bool FluidSynthOut::startSteps(ClockSink& sink) {
    return sampleClock() != nullptr && impl_->steps->start(sink);
}

void FluidSynthOut::stopSteps() {
    if (sampleClock() != nullptr) {
        impl_->steps->stop();
    }
}

int FluidSynthOut::sampleRate() const {
    double rate = 0;
    if (impl_->settings) {
        fluid_settings_getnum(impl_->settings.get(), "synth.sample-rate", &rate);
    }
    return static_cast<int>(rate);
}

std::string FluidSynthOut::problem() const {
    const std::lock_guard lock(impl_->state);
    return impl_->problem;
}

void FluidSynthOut::render(std::span<std::int16_t> interleavedStereo) {
    const std::lock_guard lock(impl_->state);
    std::fill(interleavedStereo.begin(), interleavedStereo.end(), std::int16_t{0});
    if (!impl_->ready || impl_->config.audioDriver != kNoAudioDriver) {
        return;
    }
    constexpr std::size_t kChunkFrames = 1 << 16;
    for (std::size_t frame = 0; frame < interleavedStereo.size() / 2; frame += kChunkFrames) {
        const auto frames = std::min(kChunkFrames, interleavedStereo.size() / 2 - frame);
        std::int16_t* samples = interleavedStereo.data() + 2 * frame;
        fluid_synth_write_s16(impl_->ready, static_cast<int>(frames), samples, 0, 2, samples, 1, 2);
    }
}

}  // namespace lumora

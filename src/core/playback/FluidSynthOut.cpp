#include "playback/FluidSynthOut.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "playback/FluidSynthSupport.h"

namespace lumora {

namespace {

// 128 frames in two periods: under 6 ms from a note-on to the speaker at 44.1 kHz.
constexpr int kPeriodFrames = 128;
constexpr int kPeriods = 2;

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
        const std::vector<std::string> names = config.audioDriver.empty()
                                                   ? std::vector<std::string>{"pulseaudio", "alsa"}
                                                   : std::vector<std::string>{config.audioDriver};
        fluid_settings_setint(settings.get(), "audio.period-size", kPeriodFrames);
        fluid_settings_setint(settings.get(), "audio.periods", kPeriods);
        std::string tried;
        for (const std::string& name : names) {
            fluid_settings_setstr(settings.get(), "audio.driver", name.c_str());
            driver.reset(new_fluid_audio_driver(settings.get(), synth.get()));
            if (driver) {
                const std::lock_guard stateLock(state);
                driverRunning = true;
                return;
            }
            tried += tried.empty() ? name : " or " + name;
        }
        report("no audio output through " + tried);
    }

    FluidSynthConfig config;

    // Loading and starting the driver, which may take a while; never taken by send().
    std::mutex lifecycle;
    bool loadTried = false;
    bool driverTried = false;
    // Destroyed in reverse order: the driver's thread ends before the synthesiser goes.
    fluid::SettingsPtr settings;
    fluid::SynthPtr synth;
    fluid::DriverPtr driver;

    // Guards what send(), close() and render() use; held only briefly.
    mutable std::mutex state;
    fluid_synth_t* ready = nullptr;
    bool open = false;
    bool driverRunning = false;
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

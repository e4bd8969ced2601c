#include "playback/WavRender.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "playback/FluidSynthConfig.h"
#include "playback/FluidSynthSupport.h"
#include "playback/ShortMessage.h"

namespace lumora {

namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 96000;
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;
constexpr std::int64_t kChunkFrames = 4096;
constexpr std::uint32_t kHeaderBytes = 44;
// FluidSynth dithers its 16-bit output by a step or two; a tail at or below this
// level (about -72 dBFS) is silence.
constexpr int kSilentLevel = 8;
// A tail still sounding when the release time is up fades out over this long
// instead of stopping at full level.
constexpr int kFadeMillis = 250;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::int64_t frameOf(std::int64_t micros, int rate) {
    return micros <= 0 ? 0 : (micros * rate + 500'000) / 1'000'000;
}

void putLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::array<std::uint8_t, kHeaderBytes> wavHeader(std::uint32_t dataBytes, int rate) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    putLe(&h[4], kHeaderBytes - 8 + dataBytes, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    putLe(&h[16], 16, 4);  // size of the format chunk
    putLe(&h[20], 1, 2);   // PCM
    putLe(&h[22], kChannels, 2);
    putLe(&h[24], static_cast<std::uint32_t>(rate), 4);
    putLe(&h[28], static_cast<std::uint32_t>(rate * kBytesPerFrame), 4);
    putLe(&h[32], kBytesPerFrame, 2);
    putLe(&h[34], 16, 2);  // bits per sample
    std::memcpy(&h[36], "data", 4);
    putLe(&h[40], dataBytes, 4);
    return h;
}

bool cancelled(const WavRenderControl& control) {
    return control.cancel && control.cancel->load(std::memory_order_relaxed);
}

// Where the synthesiser's output goes, chunk by chunk.
struct Output {
    fluid_synth_t* synth;
    std::FILE* file;
    std::int64_t totalFrames;
    const WavRenderControl& control;
    std::vector<std::int16_t> buffer = std::vector<std::int16_t>(kChunkFrames * kChannels);
    bool stopped = false;  // by the cancel flag
};

// Renders frames [from, to) of the synthesiser into the file, or when `kept` is
// given, onto the end of it.
bool renderFrames(Output& out, std::int64_t from, std::int64_t to,
                  std::vector<std::int16_t>* kept = nullptr) {
    while (from < to) {
        const auto frames = static_cast<int>(std::min(kChunkFrames, to - from));
        fluid_synth_write_s16(out.synth, frames, out.buffer.data(), 0, 2, out.buffer.data(), 1, 2);
        // WAV samples are little-endian, as is every machine Lumora runs on.
        const auto count = static_cast<std::size_t>(frames) * kChannels;
        if (kept != nullptr) {
            kept->insert(kept->end(), out.buffer.begin(),
                         out.buffer.begin() + static_cast<std::ptrdiff_t>(count));
        } else if (std::fwrite(out.buffer.data(), sizeof(std::int16_t), count, out.file) != count) {
            return false;
        }
        from += frames;
        if (out.control.progress) {
            out.control.progress(from, out.totalFrames);
        }
        if (cancelled(out.control)) {
            out.stopped = true;
            return false;
        }
    }
    return true;
}

// Renders the release after the last message into memory: every note still held
// is let go first, so that its release and the reverberation die away.
bool renderRelease(Output& out, std::int64_t from, std::int64_t to,
                   std::vector<std::int16_t>& tail) {
    constexpr int kMidiChannels = 16;
    for (int channel = 0; channel < kMidiChannels; ++channel) {
        fluid_synth_all_notes_off(out.synth, channel);
    }
    tail.clear();
    tail.reserve(static_cast<std::size_t>(to - from) * kChannels);
    return renderFrames(out, from, to, &tail);
}

// The release ends after its last sound; if it is still sounding at the end of
// the time it has, its last moments fade out. Returns the frames kept.
std::int64_t trimRelease(std::vector<std::int16_t>& tail, int rate) {
    std::size_t kept = tail.size();
    while (kept > 0 && std::abs(static_cast<int>(tail[kept - 1])) <= kSilentLevel) {
        --kept;
    }
    kept += kept % kChannels;  // whole frames
    if (kept == tail.size() && !tail.empty()) {
        const std::size_t fade =
            std::min(tail.size() / kChannels, static_cast<std::size_t>(rate) * kFadeMillis / 1000) *
            kChannels;
        for (std::size_t i = 0; i < fade; ++i) {
            const double gain = static_cast<double>(fade - i) / static_cast<double>(fade + 1);
            std::int16_t& sample = tail[tail.size() - fade + i];
            sample = static_cast<std::int16_t>(sample * gain);
        }
    }
    tail.resize(kept);
    return static_cast<std::int64_t>(kept / kChannels);
}

// With samples read on demand no channel has a program until it selects one;
// those that play before they do get the one a SoundFont load gives them.
void selectStartPrograms(fluid_synth_t* synth, std::span<const TimedMessage> ordered) {
    constexpr std::size_t kMidiChannels = 16;
    std::array<bool, kMidiChannels> settled{};
    for (const TimedMessage& m : ordered) {
        const auto decoded = decodeShortMessage(m.message);
        if (!decoded || settled[decoded->channel]) {
            continue;
        }
        if (decoded->kind == ChannelEvent::NoteOn) {
            fluid_synth_program_change(synth, decoded->channel, 0);
            settled[decoded->channel] = true;
        } else if (decoded->kind == ChannelEvent::ProgramChange) {
            settled[decoded->channel] = true;
        }
    }
}

// The notes as the presets meet them, each once; nothing when a bank select
// makes the presets hard to foresee.
std::optional<std::vector<PresetNote>> presetNotes(std::span<const TimedMessage> ordered) {
    constexpr int kDrumChannel = 9;
    constexpr int kDrumBank = 128;
    std::array<int, 16> program{};
    std::set<std::array<int, 4>> seen;
    std::vector<PresetNote> notes;
    for (const TimedMessage& m : ordered) {
        const auto decoded = decodeShortMessage(m.message);
        if (!decoded) {
            continue;
        }
        const int channel = decoded->channel;
        if (decoded->kind == ChannelEvent::Controller &&
            (decoded->data1 == 0 || decoded->data1 == 32)) {
            return std::nullopt;
        }
        if (decoded->kind == ChannelEvent::ProgramChange) {
            program[static_cast<std::size_t>(channel)] = decoded->data1;
        } else if (decoded->kind == ChannelEvent::NoteOn) {
            const PresetNote note{channel == kDrumChannel ? kDrumBank : 0,
                                  program[static_cast<std::size_t>(channel)], decoded->data1,
                                  decoded->data2};
            if (seen.insert({note.bank, note.program, note.key, note.velocity}).second) {
                notes.push_back(note);
            }
        }
    }
    return notes;
}

}  // namespace

bool renderWav(std::span<const TimedMessage> messages, const std::string& path,
               const WavRenderOptions& options, std::string& error,
               const WavRenderControl& control) {
    const int rate = options.sampleRate;
    if (rate < kMinRate || rate > kMaxRate) {
        error = "sample rate " + std::to_string(rate) + " is outside " + std::to_string(kMinRate) +
                ".." + std::to_string(kMaxRate);
        return false;
    }
    std::vector<TimedMessage> ordered(messages.begin(), messages.end());
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const TimedMessage& a, const TimedMessage& b) { return a.micros < b.micros; });
    const std::int64_t lastFrame =
        std::max(ordered.empty() ? 0 : frameOf(ordered.back().micros, rate),
                 frameOf(options.endMicros, rate));
    const std::int64_t totalFrames =
        lastFrame + std::max(0, options.releaseMillis) * static_cast<std::int64_t>(rate) / 1000;
    const std::int64_t dataBytes = totalFrames * kBytesPerFrame;
    if (dataBytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) {
        error = "the song is too long for a WAV file";
        return false;
    }

    // Goes after the synthesiser, which reads from it.
    fluid::ScratchSoundFont soundFontCopy;
    fluid::SettingsPtr settings = fluid::makeSettings();
    if (!settings) {
        error = "FluidSynth could not create its settings";
        return false;
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", rate);
    fluid::SynthPtr synth(new_fluid_synth(settings.get()));
    if (!synth) {
        error = "FluidSynth could not create a synthesiser";
        return false;
    }
    const std::vector<std::string> soundFonts = options.soundFont.empty()
                                                    ? FluidSynthConfig::fromEnvironment().soundFonts
                                                    : std::vector<std::string>{options.soundFont};
    if (cancelled(control)) {
        error = kWavRenderCancelled;
        return false;
    }
    const auto reading = options.samples == SampleLoading::CompressedOnDemand
                             ? fluid::SampleReading::CompressedOnDemand
                             : fluid::SampleReading::AllAtLoad;
    const std::optional<std::vector<PresetNote>> notes = presetNotes(ordered);
    const fluid::NotesToPlay toPlay{
        notes ? std::span<const PresetNote>(*notes) : std::span<const PresetNote>(), soundFontCopy};
    if (fluid::loadFirstSoundFont(synth.get(), soundFonts, error, reading,
                                  notes ? &toPlay : nullptr)
            .empty()) {
        return false;
    }
    if (fluid::readsOnDemand(synth.get())) {
        selectStartPrograms(synth.get(), ordered);
    }

    // Written beside the target and renamed over it, so a failure leaves any old file alone.
    const std::string partPath = path + ".part";
    FilePtr file(std::fopen(partPath.c_str(), "wb"));
    if (!file) {
        error = "cannot create " + partPath + ": " + std::strerror(errno);
        return false;
    }
    const auto header = wavHeader(static_cast<std::uint32_t>(dataBytes), rate);
    bool ok = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
    Output out{synth.get(), file.get(), totalFrames, control};
    std::int64_t frame = 0;
    for (const TimedMessage& m : ordered) {
        if (!ok) {
            break;
        }
        const std::int64_t due = frameOf(m.micros, rate);
        ok = renderFrames(out, frame, due);
        frame = std::max(frame, due);
        fluid::apply(synth.get(), m.message);
    }
    ok = ok && renderFrames(out, frame, lastFrame);
    std::vector<std::int16_t> tail;
    ok = ok && renderRelease(out, lastFrame, totalFrames, tail);
    if (ok) {
        const std::int64_t frames = lastFrame + trimRelease(tail, rate);
        ok = tail.empty() ||
             std::fwrite(tail.data(), sizeof(std::int16_t), tail.size(), file.get()) == tail.size();
        if (ok && frames < totalFrames) {
            // The header was written for the whole release time.
            const auto trimmed =
                wavHeader(static_cast<std::uint32_t>(frames * kBytesPerFrame), rate);
            ok = std::fseek(file.get(), 0, SEEK_SET) == 0 &&
                 std::fwrite(trimmed.data(), 1, trimmed.size(), file.get()) == trimmed.size();
        }
        if (ok && totalFrames == 0 && control.progress) {
            control.progress(0, 0);
        }
    }
    if (std::fclose(file.release()) != 0) {
        ok = false;
    }
    if (out.stopped) {
        error = kWavRenderCancelled;
    } else if (!ok) {
        error = "cannot write " + partPath + ": " + std::strerror(errno);
    } else if (std::rename(partPath.c_str(), path.c_str()) != 0) {
        ok = false;
        error = "cannot replace " + path + ": " + std::strerror(errno);
    }
    if (!ok) {
        std::remove(partPath.c_str());
    }
    return ok;
}

}  // namespace lumora

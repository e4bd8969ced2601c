/*
 * Gathers the FluidSynth pieces that playback and rendering share: the configuration read from the
 * environment, quiet synthesiser settings, and the search for the first usable SoundFont. It also
 * builds a nameless patched copy of a compressed SoundFont and turns short messages into
 * synthesiser calls. loadFirstSoundFont walks the candidates and hands each to loads. loads sets
 * the dynamic-loading setting for that file and may swap in a ScratchSoundFont path before
 * fluid_synth_sfload. readsOnDemand later reads back the setting that loads wrote.
 */
#include "playback/FluidSynthSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "playback/AudioLibraryLogs.h"
#include "playback/FluidSynthConfig.h"
#include "playback/ShortMessage.h"

namespace lumora {

std::vector<std::string> standardSoundFonts() {
    return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
            "/usr/share/sounds/sf2/default-GM.sf2"};
}

FluidSynthConfig FluidSynthConfig::fromEnvironment() {
    FluidSynthConfig config;
    // An unset or empty LUMORA_SOUNDFONT adds nothing; a set one goes ahead of the standard
    // SoundFonts, which are always appended after it.
    if (const char* soundFont = std::getenv("LUMORA_SOUNDFONT"); soundFont && *soundFont) {
        config.soundFonts.emplace_back(soundFont);
    }
    for (std::string& path : standardSoundFonts()) {
        config.soundFonts.push_back(std::move(path));
    }
    // An empty LUMORA_AUDIO_DRIVER is kept as empty, which FluidSynthOut reads as PulseAudio, then
    // ALSA.
    if (const char* driver = std::getenv("LUMORA_AUDIO_DRIVER"); driver) {
        config.audioDriver = driver;
    }
    if (const char* file = std::getenv("LUMORA_AUDIO_FILE"); file) {
        config.audioFile = file;
    }
    return config;
}

namespace fluid {

SettingsPtr makeSettings() {
    silenceAudioLibraryLogs();
    SettingsPtr settings(new_fluid_settings());
    if (settings) {
        fluid_settings_setnum(settings.get(), "synth.gain", kGain);
        // With one core FluidSynth starts no worker threads of its own for rendering.
        fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
        // Locking the samples in memory fails without privileges and gains nothing here.
        fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    }
    return settings;
}

namespace {

constexpr char kDynamicSamples[] = "synth.dynamic-sample-loading";

// Version 3 in the SoundFont's ifil chunk, the first of its INFO list: the
// samples are Ogg Vorbis.
bool isCompressed(const std::string& path) {
    // The 34 bytes run through the ifil major version: RIFF and its size (8 bytes), "sfbk" (4),
    // LIST and its size (8), "INFO" (4), then "ifil" and its size (8) put the version at 32. A
    // major of 3 is stored little-endian as bytes 3, 0. A shorter file fails the read and counts
    // as uncompressed.
    std::array<char, 34> head{};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(head.data(), head.size())) {
        return false;
    }
    const auto tagAt = [&](std::size_t at, std::string_view tag) {
        return std::string_view(head.data() + at, tag.size()) == tag;
    };
    return tagAt(0, "RIFF") && tagAt(8, "sfbk") && tagAt(12, "LIST") && tagAt(20, "INFO") &&
           tagAt(24, "ifil") && head[32] == 3 && head[33] == 0;
}

bool loads(fluid_synth_t* synth, const std::string& path, SampleReading reading,
           const NotesToPlay* toPlay) {
    std::error_code ec;
    // fluid_is_soundfont first: the loader of Debian's FluidSynth complains on
    // stderr about other files.
    if (!std::filesystem::is_regular_file(path, ec) || !fluid_is_soundfont(path.c_str())) {
        return false;
    }
    // FluidSynth's loader takes the setting at each load.
    const bool onDemand = reading == SampleReading::CompressedOnDemand && isCompressed(path);
    fluid_settings_setint(fluid_synth_get_settings(synth), kDynamicSamples, onDemand ? 1 : 0);
    std::string loaded = path;
    if (onDemand && toPlay) {
        const auto patches = unreachedZonePatches(path, toPlay->notes);
        // Without patches, or if the copy cannot be made, the original file is loaded on demand
        // unchanged.
        if (patches && toPlay->copy.create(path, *patches)) {
            loaded = toPlay->copy.path();
        }
    }
    // The last argument 1 makes every channel select its program now; 0 leaves the channels
    // without programs, so decoding waits for a program change.
    return fluid_synth_sfload(synth, loaded.c_str(), onDemand ? 0 : 1) != FLUID_FAILED;
}

// X.sf2 for X.sf3 (X.SF2 for X.SF3), or nothing for any other name.
std::string decodedTwin(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // Example: "Piano.sf3" has its dot at 5 in 9 characters, 9 - 5 = 4, and ends ".sf3", so the
    // result is "Piano.sf2". A mixed case such as ".Sf3" yields nothing.
    if (dot == std::string::npos || path.size() - dot != 4 || path.back() != '3' ||
        (path.compare(dot, 3, ".sf") != 0 && path.compare(dot, 3, ".SF") != 0)) {
        return {};
    }
    std::string twin = path;
    twin.back() = '2';
    return twin;
}

}  // namespace

std::string loadFirstSoundFont(fluid_synth_t* synth, const std::vector<std::string>& candidates,
                               std::string& why, SampleReading reading, const NotesToPlay* toPlay) {
    std::string tried;
    for (const std::string& path : candidates) {
        tried += tried.empty() ? path : ", " + path;
        // The .sf2 twin need not be among the candidates; if it is missing or fails, the .sf3
        // itself is tried next.
        if (const std::string twin = decodedTwin(path);
            !twin.empty() && loads(synth, twin, reading, toPlay)) {
            return twin;
        }
        std::error_code ec;
        // A missing file leaves only its name in `tried`; an existing file that will not load is
        // marked "(not a usable SoundFont)".
        if (!std::filesystem::is_regular_file(path, ec)) {
            continue;
        }
        if (loads(synth, path, reading, toPlay)) {
            return path;
        }
        tried += " (not a usable SoundFont)";
    }
    // Example: missing candidates a and b give "no SoundFont found (tried a, b)".
    why = candidates.empty() ? "no SoundFont given" : "no SoundFont found (tried " + tried + ")";
    return {};
}

ScratchSoundFont::~ScratchSoundFont() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool ScratchSoundFont::create(const std::string& source, std::span<const ZonePatch> patches) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    struct stat st {};
    // O_TMPFILE makes a file with no name in the temporary folder; fstat supplies the size the
    // loop below copies.
    fd_ = !ec && ::fstat(in, &st) == 0
              ? ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)
              : -1;
    bool ok = fd_ >= 0;
    // In the kernel, and shared blocks where the file system can.
    for (off_t left = st.st_size; ok && left > 0;) {
        const ssize_t n =
            ::copy_file_range(in, nullptr, fd_, nullptr, static_cast<std::size_t>(left), 0);
        // A return of zero before the whole size is copied counts as failure and ends the loop.
        ok = n > 0;
        left -= n;
    }
    ::close(in);
    for (const ZonePatch& patch : patches) {
        // Each patch overwrites two bytes of the copy, low byte first, at its byte offset; the
        // source file is never written.
        const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(patch.value),
                                                   static_cast<std::uint8_t>(patch.value >> 8)};
        ok = ok && ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(patch.offset)) ==
                       static_cast<ssize_t>(bytes.size());
    }
    // On failure the partial copy is closed and fd_ goes back to -1.
    if (!ok && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return ok;
}

std::string ScratchSoundFont::path() const {
    // This path opens the file only while fd_ stays open, that is, while this object lives.
    return "/proc/self/fd/" + std::to_string(fd_);
}

bool readsOnDemand(fluid_synth_t* synth) {
    int onDemand = 0;
    // Returns the value loads set for the last file it tried, which after a successful load is the
    // file that loaded.
    fluid_settings_getint(fluid_synth_get_settings(synth), kDynamicSamples, &onDemand);
    return onDemand != 0;
}

void apply(fluid_synth_t* synth, std::uint32_t message) {
    const auto decoded = decodeShortMessage(message);
    // Messages that decodeShortMessage cannot decode are dropped without a call to the
    // synthesiser.
    if (!decoded) {
        return;
    }
    const int channel = decoded->channel;
    switch (decoded->kind) {
        case ChannelEvent::NoteOff:
            fluid_synth_noteoff(synth, channel, decoded->data1);
            break;
        case ChannelEvent::NoteOn:
            fluid_synth_noteon(synth, channel, decoded->data1, decoded->data2);
            break;
        case ChannelEvent::Controller:
            fluid_synth_cc(synth, channel, decoded->data1, decoded->data2);
            break;
        case ChannelEvent::ProgramChange:
            fluid_synth_program_change(synth, channel, decoded->data1);
            break;
    }
}

}  // namespace fluid
}  // namespace lumora

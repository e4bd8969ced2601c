#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "DeviceTestSupport.h"
#include "playback/FluidSynthConfig.h"
#include "playback/WavRender.h"

namespace lumora {
namespace {

using test::TempFolder;

// The SoundFont renderWav uses when given none, or nothing.
std::string standardSoundFont() {
    for (const std::string& path : FluidSynthConfig::fromEnvironment().soundFonts) {
        if (std::filesystem::is_regular_file(path)) {
            return path;
        }
    }
    return {};
}

bool haveSoundFont() {
    return !standardSoundFont().empty();
}

// MuseScore's compressed General MIDI SoundFont, where Debian installs it.
constexpr char kCompressedSoundFont[] = "/usr/share/sounds/sf3/MuseScore_General.sf3";

std::uint32_t le(const std::vector<char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

struct Wav {
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;  // interleaved stereo

    // The loudest sample of frames [from, to).
    int peak(std::size_t from, std::size_t to) const {
        int peak = 0;
        for (std::size_t i = 2 * from; i < 2 * to && i < samples.size(); ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        }
        return peak;
    }
    std::size_t frames() const { return samples.size() / 2; }
};

// Reads a WAV file, checking every header field for 16-bit stereo PCM.
Wav readWav(const std::string& path) {
    const auto bytes = test::readBytes(path);
    Wav wav;
    EXPECT_GE(bytes.size(), 44U);
    if (bytes.size() < 44) {
        return wav;
    }
    const std::string tag(bytes.begin(), bytes.begin() + 44);
    EXPECT_EQ(tag.substr(0, 4), "RIFF");
    EXPECT_EQ(le(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(tag.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(bytes, 16, 4), 16U);
    EXPECT_EQ(le(bytes, 20, 2), 1U);  // PCM
    EXPECT_EQ(le(bytes, 22, 2), 2U);  // stereo
    wav.rate = le(bytes, 24, 4);
    EXPECT_EQ(le(bytes, 28, 4), wav.rate * 4);
    EXPECT_EQ(le(bytes, 32, 2), 4U);
    EXPECT_EQ(le(bytes, 34, 2), 16U);
    EXPECT_EQ(tag.substr(36, 4), "data");
    EXPECT_EQ(le(bytes, 40, 4), bytes.size() - 44);
    wav.samples.resize((bytes.size() - 44) / 2);
    if (!wav.samples.empty()) {  // an empty vector's data() may be null, which memcpy refuses
        std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
    }
    return wav;
}

// FluidSynth's dither stays within a step or two; a note at velocity 100 goes far above.
constexpr int kSilence = 8;
constexpr int kSound = 300;
// The last moments of a release, just above the level where it is cut off.
constexpr int kFading = 4 * kSilence;

TEST(RenderWav, SilenceBeforeTheNoteSoundAfterItAndTheReleaseUntilItFallsSilent) {
    if (!haveSoundFont()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    TempFolder folder;
    const std::vector<TimedMessage> messages = {
        {0, 0x1818C0},          // program 24 on channel 0
        {500'000, 0x644090},    // E4 on at 0.5 s
        {1'000'000, 0x644080},  // and off at 1 s
    };
    for (const int rate : {44100, 22050}) {
        SCOPED_TRACE(rate);
        const std::string path = folder.file("note.wav");
        std::string error;
        ASSERT_TRUE(renderWav(messages, path, WavRenderOptions{rate, "", 2000}, error)) << error;
        const Wav wav = readWav(path);
        EXPECT_EQ(wav.rate, static_cast<std::uint32_t>(rate));
        // The release and the reverberation die away within the two seconds, and the
        // silence after them is not kept.
        EXPECT_GT(wav.frames(), static_cast<std::size_t>(rate));
        EXPECT_LT(wav.frames(), static_cast<std::size_t>(3 * rate - rate / 10));
        EXPECT_LE(wav.peak(wav.frames() - static_cast<std::size_t>(rate / 100), wav.frames()),
                  kFading);

        const auto onFrame = static_cast<std::size_t>(rate / 2);
        EXPECT_LE(wav.peak(0, onFrame), kSilence);
        // The note begins with FluidSynth's next 64-frame block and a short attack.
        std::size_t onset = onFrame;
        while (onset < wav.frames() && wav.peak(onset, onset + 1) <= kSilence) {
            ++onset;
        }
        EXPECT_LT(onset - onFrame, 64U + static_cast<std::size_t>(rate / 100));
        EXPECT_GT(wav.peak(onFrame, 2 * onFrame), kSound);
    }
}

TEST(RenderWav, NotesHeldAtTheEndAreLetGoAndATailCutShortFadesOut) {
    if (!haveSoundFont()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    TempFolder folder;
    // Strings on channel 0 held from 0.1 s with no note-off; the last message at 0.6 s.
    const std::vector<TimedMessage> messages = {
        {0, 0x0030C0}, {100'000, 0x643C90}, {600'000, 0x0000B1}};
    const int rate = 22050;
    std::string error;
    ASSERT_TRUE(renderWav(messages, folder.file("held.wav"), {rate, "", 2000}, error)) << error;
    const Wav held = readWav(folder.file("held.wav"));
    EXPECT_GT(held.peak(rate / 5, rate / 2), kSound);
    EXPECT_LT(held.frames(), static_cast<std::size_t>(rate * 26 / 10)) << "the note sounded on";

    // Given only 50 ms the strings' release is still sounding: it fades to nothing
    // instead of stopping at full level.
    ASSERT_TRUE(renderWav(messages, folder.file("short.wav"), {rate, "", 50}, error)) << error;
    const Wav cut = readWav(folder.file("short.wav"));
    const auto end = static_cast<std::size_t>(rate * 65 / 100);
    ASSERT_EQ(cut.frames(), end);
    EXPECT_GT(cut.peak(end - static_cast<std::size_t>(rate / 20),
                       end - static_cast<std::size_t>(rate / 25)),
              kSound);
    EXPECT_LE(cut.peak(end - 4, end), kFading);
}

TEST(RenderWav, PlaysMessagesInTimeOrderAndTheSameEveryTime) {
    if (!haveSoundFont()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    TempFolder folder;
    std::vector<TimedMessage> messages = {
        {0, 0x0000C9},       {100'000, 0x643C99}, {150'000, 0x644090},
        {300'000, 0x504391}, {450'000, 0x644080}, {600'000, 0x504381},
    };
    std::string error;
    ASSERT_TRUE(renderWav(messages, folder.file("a.wav"), {22050, "", 500}, error)) << error;
    ASSERT_TRUE(renderWav(messages, folder.file("b.wav"), {22050, "", 500}, error)) << error;
    std::reverse(messages.begin(), messages.end());
    ASSERT_TRUE(renderWav(messages, folder.file("c.wav"), {22050, "", 500}, error)) << error;

    const auto a = test::readBytes(folder.file("a.wav"));
    const std::size_t frames = readWav(folder.file("a.wav")).frames();
    EXPECT_GT(frames, 22050U * 6 / 10);
    EXPECT_LE(frames, 22050U * 11 / 10);
    EXPECT_EQ(a, test::readBytes(folder.file("b.wav")));
    EXPECT_EQ(a, test::readBytes(folder.file("c.wav")));
}

TEST(RenderWav, NothingToPlayGivesSilenceUpToTheEndOfTheMusicOnly) {
    if (!haveSoundFont()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(renderWav({}, folder.file("empty.wav"), {}, error)) << error;
    const Wav wav = readWav(folder.file("empty.wav"));
    EXPECT_EQ(wav.rate, 44100U);
    EXPECT_EQ(wav.frames(), 0U);

    // Rests after the last message: the file lasts to their end, and the release
    // after them is silent.
    WavRenderOptions options;
    options.endMicros = 500'000;
    ASSERT_TRUE(renderWav({}, folder.file("rests.wav"), options, error)) << error;
    const Wav rests = readWav(folder.file("rests.wav"));
    EXPECT_EQ(rests.frames(), 44100U / 2);
    EXPECT_LE(rests.peak(0, rests.frames()), kSilence);
}

TEST(RenderWav, FailuresSayWhyAndLeaveTheTargetAlone) {
    TempFolder folder;
    const std::string existing = folder.file("existing.wav");
    const std::vector<char> old = {'o', 'l', 'd'};
    { std::ofstream(existing, std::ios::binary).write(old.data(), 3); }
    const std::vector<TimedMessage> messages = {{0, 0x644090}, {100'000, 0x644080}};
    struct Case {
        const char* what;
        std::string path;
        WavRenderOptions options;
        const char* mentioned;
    };
    std::vector<Case> cases = {
        {"rate too low", existing, {7999, "", 2000}, "7999"},
        {"rate too high", existing, {192000, "", 2000}, "192000"},
        {"SoundFont missing", existing, {44100, "/nonexistent/x.sf2", 2000}, "/nonexistent/x.sf2"},
        {"not a SoundFont", existing, {44100, existing, 2000}, "existing.wav"},
    };
    if (haveSoundFont()) {
        cases.push_back({"folder missing", folder.file("no/such/folder/out.wav"), {}, "no/such"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(renderWav(messages, c.path, c.options, error));
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
        EXPECT_EQ(test::readBytes(existing), old);
        EXPECT_FALSE(std::filesystem::exists(c.path + ".part"));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(RenderWav, CompressedSoundFontDecodedOnDemandSoundsAsDecodedWhole) {
    if (!std::filesystem::is_regular_file(kCompressedSoundFont)) {
        GTEST_SKIP() << "no " << kCompressedSoundFont;
    }
    TempFolder folder;
    // Programs chosen at the start, a drum kit, a channel that never chooses
    // one, and a program changed under a sounding note with the next note at
    // the same moment. Only the instrument zones these notes reach are decoded.
    const std::vector<TimedMessage> messages = {
        {0, 0x1818C0},
        {0, 0x2121C3},
        {0, 0x0000C9},
        {0, 0x644090},
        {0, 0x642893},
        {0, 0x642499},
        {200'000, 0x644591},
        {300'000, 0x643899},
        {400'000, 0x3030C0},
        {400'000, 0x644390},
        {700'000, 0x644080},
        {700'000, 0x644380},
        {700'000, 0x644581},
        {700'000, 0x642883},
        // Soft and loud notes, which other velocity layers play.
        {800'000, 0x1E3090},
        {800'000, 0x7F5491},
        {1'000'000, 0x1E3080},
        {1'000'000, 0x7F5481},
    };
    const auto render = [&](SampleLoading samples, const std::string& name) {
        std::string error;
        EXPECT_TRUE(renderWav(messages, folder.file(name),
                              {22050, kCompressedSoundFont, 500, samples}, error))
            << error;
        return readWav(folder.file(name));
    };
    const Wav onDemand = render(SampleLoading::CompressedOnDemand, "demand.wav");
    const Wav whole = render(SampleLoading::AllAtOnce, "whole.wav");
    EXPECT_EQ(onDemand.samples, whole.samples);
    // Every part sounds: the first notes, the note of the channel without a
    // program, the note after the change, the soft and the loud note.
    for (const auto& [from, to] : {std::pair{0, 200}, {200, 300}, {400, 700}, {800, 1000}}) {
        SCOPED_TRACE(from);
        EXPECT_GT(onDemand.peak(static_cast<std::size_t>(from) * 22050 / 1000,
                                static_cast<std::size_t>(to) * 22050 / 1000),
                  kSound);
    }
}

TEST(RenderWav, AnSf3WithAnSf2BesideItLoadsTheSf2) {
    const std::string real = standardSoundFont();
    if (real.empty()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    TempFolder folder;
    const auto junk = [&](const std::string& name) {
        std::ofstream(folder.file(name), std::ios::binary) << "not a SoundFont";
    };
    const auto link = [&](const std::string& name) {
        std::filesystem::create_symlink(real, folder.file(name));
    };
    junk("twin.sf3");
    link("twin.sf2");
    link("upper.SF3");  // FluidSynth goes by the content, not the name
    junk("upper.SF2");
    junk("alone.sf3");
    const std::vector<TimedMessage> note = {{0, 0x644090}};
    struct Case {
        const char* given;
        bool renders;
    };
    for (const Case& c : {Case{"twin.sf3", true}, Case{"upper.SF3", true}, {"alone.sf3", false}}) {
        SCOPED_TRACE(c.given);
        std::string error;
        EXPECT_EQ(renderWav(note, folder.file("out.wav"), {8000, folder.file(c.given), 100}, error),
                  c.renders)
            << error;
        if (!c.renders) {
            EXPECT_NE(error.find(c.given), std::string::npos) << error;
        }
    }
}

TEST(RenderWav, ProgressRisesToTheLastFrame) {
    if (!haveSoundFont()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    TempFolder folder;
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    WavRenderControl control;
    control.progress = [&](std::int64_t done, std::int64_t total) {
        calls.emplace_back(done, total);
    };
    const std::vector<TimedMessage> messages = {
        {0, 0x644090}, {10'000, 0x644190}, {500'000, 0x644080}, {500'000, 0x644180}};
    std::string error;
    ASSERT_TRUE(renderWav(messages, folder.file("out.wav"), {22050, "", 1000}, error, control))
        << error;
    // The whole release is rendered before its silence is trimmed off.
    const std::int64_t total = 22050 / 2 + 22050;
    EXPECT_LE(static_cast<std::int64_t>(readWav(folder.file("out.wav")).frames()), total);
    ASSERT_FALSE(calls.empty());
    EXPECT_GE(calls.size(), static_cast<std::size_t>(total / 4096));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, total);
        EXPECT_GT(calls[i].first, i == 0 ? 0 : calls[i - 1].first);
    }
    EXPECT_EQ(calls.back().first, total);
}

TEST(RenderWav, ACancelLeavesNoFileAndTheOldOneAlone) {
    if (!haveSoundFont()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    TempFolder folder;
    const std::string target = folder.file("song.wav");
    const std::vector<TimedMessage> messages = {{0, 0x644090}, {3'000'000, 0x644080}};
    for (const bool oldFile : {false, true}) {
        for (const bool beforeStart : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "old file " << oldFile << ", before start " << beforeStart);
            if (oldFile) {
                std::ofstream(target, std::ios::binary) << "old";
            }
            std::atomic<bool> cancel = beforeStart;
            int chunks = 0;
            WavRenderControl control;
            control.cancel = &cancel;
            control.progress = [&](std::int64_t, std::int64_t) {
                ++chunks;
                cancel = chunks == 3;  // from within, as another thread would
            };
            std::string error;
            EXPECT_FALSE(renderWav(messages, target, {22050, "", 2000}, error, control));
            EXPECT_EQ(error, kWavRenderCancelled);
            EXPECT_EQ(chunks, beforeStart ? 0 : 3);
            EXPECT_EQ(std::filesystem::exists(target), oldFile);
            if (oldFile) {
                EXPECT_EQ(test::readBytes(target), (std::vector<char>{'o', 'l', 'd'}));
            }
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("")),
                                    std::filesystem::directory_iterator()),
                      oldFile ? 1 : 0);
        }
    }
}

}  // namespace
}  // namespace lumora

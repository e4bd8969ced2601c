#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "DeviceTestSupport.h"
#include "playback/FluidSynthConfig.h"
#include "playback/WavRender.h"

namespace lumora {
namespace {

using test::TempFolder;

bool haveSoundFont() {
    for (const std::string& path : FluidSynthConfig::fromEnvironment().soundFonts) {
        if (std::filesystem::is_regular_file(path)) {
            return true;
        }
    }
    return false;
}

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
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
    return wav;
}

// FluidSynth's dither stays within a step or two; a note at velocity 100 goes far above.
constexpr int kSilence = 8;
constexpr int kSound = 300;

TEST(RenderWav, SilenceBeforeTheNoteSoundAfterItAndTwoSecondsOfRelease) {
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
        EXPECT_EQ(wav.frames(), static_cast<std::size_t>(3 * rate));

        const auto onFrame = static_cast<std::size_t>(rate / 2);
        EXPECT_LE(wav.peak(0, onFrame), kSilence);
        // The note begins with FluidSynth's next 64-frame block and a short attack.
        std::size_t onset = onFrame;
        while (onset < wav.frames() && wav.peak(onset, onset + 1) <= kSilence) {
            ++onset;
        }
        EXPECT_LT(onset - onFrame, 64U + static_cast<std::size_t>(rate / 100));
        EXPECT_GT(wav.peak(onFrame, 2 * onFrame), kSound);
        // Two seconds are room enough for the release and the reverberation.
        EXPECT_LE(wav.peak(wav.frames() - static_cast<std::size_t>(rate / 10), wav.frames()),
                  kSilence);
    }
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
    EXPECT_EQ(readWav(folder.file("a.wav")).frames(), 22050U * 11 / 10);
    EXPECT_EQ(a, test::readBytes(folder.file("b.wav")));
    EXPECT_EQ(a, test::readBytes(folder.file("c.wav")));
}

TEST(RenderWav, NothingToPlayGivesTheReleaseInSilence) {
    if (!haveSoundFont()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(renderWav({}, folder.file("empty.wav"), {}, error)) << error;
    const Wav wav = readWav(folder.file("empty.wav"));
    EXPECT_EQ(wav.rate, 44100U);
    EXPECT_EQ(wav.frames(), 2U * 44100);
    EXPECT_LE(wav.peak(0, wav.frames()), kSilence);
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

}  // namespace
}  // namespace lumora

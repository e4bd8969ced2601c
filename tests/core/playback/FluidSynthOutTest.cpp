/*
 * Checks the FluidSynth output. A missing SoundFont or audio driver must leave it silent and write
 * exactly one line to stderr. It must sound notes only while open. The environment chooses the
 * SoundFonts and the driver. The tests drive it through open, send of packed MIDI messages, close
 * and render, and they measure sound as the peak sample rendered.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "DeviceTestSupport.h"
#include "playback/FluidSynthOut.h"

namespace lumora {
namespace {

constexpr int kRate = 44100;  // FluidSynth's default

// The first General MIDI SoundFont installed, or empty.
std::string installedSoundFont() {
    // Uses the same list the output searches, so a path found here is one the output can load too;
    // is_regular_file passes over directories and missing paths.
    for (const std::string& path : FluidSynthConfig::fromEnvironment().soundFonts) {
        if (std::filesystem::is_regular_file(path)) {
            return path;
        }
    }
    // An empty result makes the tests skip, or leave out, the cases that need a working
    // synthesiser.
    return {};
}

// The loudest sample of the next `millis` of the output.
int peakOfNext(FluidSynthOut& out, int millis) {
    // Two int16 values per frame, so 50 ms gives 44100 * 50 / 1000 = 2205 frames, or 4410 values.
    // Multiplying before dividing keeps 3000 ms exact, and 132,300,000 still fits an int.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kRate * millis / 1000 * 2));
    out.render(samples);
    int peak = 0;
    for (std::int16_t s : samples) {
        // Widening to int before abs turns -32768 into 32768 instead of overflowing int16.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

// Above FluidSynth's dither, far below a note at velocity 100.
constexpr int kSilence = 8;
// A peak above this counts as a note heard.
constexpr int kSound = 300;

TEST(FluidSynthOut, MissingSoundFontOrDriverLeavesItSilentWithOneLineSaid) {
    const std::string soundFont = installedSoundFont();
    struct Case {
        const char* what;
        FluidSynthConfig config;
        bool synthesiser;
    };
    // The first two cases fail before any synthesiser exists. The added ones load a SoundFont but
    // cannot reach a driver, and the synthesiser field records that a SoundFont is still named.
    std::vector<Case> cases = {
        {"missing SoundFont", {{"/nonexistent/lumora/none.sf2"}, kNoAudioDriver, ""}, false},
        {"no SoundFont at all", {{}, kNoAudioDriver, ""}, false},
    };
    if (!soundFont.empty()) {
        cases.push_back({"unknown driver", {{soundFont}, "lumora-no-such-driver", ""}, true});
        // ALSA is only sure to fail when the machine has no /dev/snd, so that case is added only
        // then.
        if (!std::filesystem::exists("/dev/snd")) {
            cases.push_back({"ALSA without a sound card", {{soundFont}, "alsa", ""}, true});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FluidSynthOut out(c.config);
        ::testing::internal::CaptureStderr();
        // Two open, send and close rounds check that the failure is reported once for the output,
        // not once per open or per message.
        out.open();
        // The status sits in the low byte, then the key, then the velocity, so 0x644090 is a
        // note-on on channel 0 with key 64 and velocity 100.
        out.send(0x644090);
        out.close();
        out.open();
        out.send(0x1818C3);
        out.send(0x644090);
        out.close();
        const auto lines = test::linesOf(::testing::internal::GetCapturedStderr());
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0], "lumora: no sound: " + out.problem());
        EXPECT_FALSE(out.audible());
        // A failed driver leaves the loaded SoundFont named, while a failed load leaves the name
        // empty.
        EXPECT_EQ(!out.soundFont().empty(), c.synthesiser);
        // Even with a synthesiser loaded, a failed output renders pure zeros and no dither.
        EXPECT_EQ(peakOfNext(out, 50), 0);
    }
}

TEST(FluidSynthOut, MissingSoundFontNamesWhatWasTried) {
    // Both paths must appear in the one message, joined by ", " in the order given.
    FluidSynthOut out(FluidSynthConfig{{"/nonexistent/a.sf2", "/nonexistent/b.sf2"}, "", ""});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(out.load());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("/nonexistent/a.sf2, /nonexistent/b.sf2"), std::string::npos) << said;
}

TEST(FluidSynthOut, PlaysWhileOpenAndReleasesEveryNoteOnClose) {
    const std::string soundFont = installedSoundFont();
    if (soundFont.empty()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    // The nonexistent first entry checks that loading falls through to the next path without a
    // word on stderr.
    FluidSynthOut out(FluidSynthConfig{{"/nonexistent/first.sf2", soundFont}, kNoAudioDriver, ""});
    ::testing::internal::CaptureStderr();
    out.open();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(out.problem(), "");
    EXPECT_EQ(out.soundFont(), soundFont);
    // With kNoAudioDriver nothing reaches a device, so the sound is pulled out through render.
    EXPECT_FALSE(out.audible());

    EXPECT_LE(peakOfNext(out, 100), kSilence);
    out.send(0x1818C0);  // program 24 on channel 0
    out.send(0x644090);
    // 0x503C91 is a note-on on channel 1 with key 60 and velocity 80, so two voices sound
    // together.
    out.send(0x503C91);
    EXPECT_GT(peakOfNext(out, 300), kSound);

    // close releases the held notes rather than cutting them off, so 3 s are rendered to let the
    // release fade before silence is checked.
    out.close();
    (void)peakOfNext(out, 3000);  // the release dies away
    EXPECT_LE(peakOfNext(out, 200), kSilence);

    out.send(0x644090);  // closed: dropped
    EXPECT_LE(peakOfNext(out, 300), kSilence);

    out.open();
    // Channel 9 (0x99) is the General MIDI percussion channel, so key 60 plays a drum there.
    out.send(0x643C99);  // a drum on the percussion channel
    EXPECT_GT(peakOfNext(out, 200), kSound);
    out.send(0x644090);
    EXPECT_GT(peakOfNext(out, 200), kSound);
    // A note-on with velocity 0 releases key 64 on channel 0; 0x643C89 then releases the drum.
    out.send(0x004090);  // velocity 0 releases
    out.send(0x643C89);
    (void)peakOfNext(out, 3000);
    EXPECT_LE(peakOfNext(out, 200), kSilence);
    out.close();
    out.close();  // closing twice is harmless
}

// Sets or clears an environment variable for one scope.
class EnvironmentVariable {
  public:
    // Only the pointer to name is kept, so the name must outlive the object; the tests pass
    // literals.
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        // A null value unsets the variable, which lets a test see the defaults.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Puts back the old value, or unsets the variable when there was none, so one test does not
    // leak into another.
    ~EnvironmentVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FluidSynthOut, EnvironmentChoosesSoundFontFirstAndDriver) {
    FluidSynthConfig chosen;
    FluidSynthConfig standard;
    {
        // Each scope ends before the next begins, so both variables are restored between the two
        // reads.
        const EnvironmentVariable soundFont("LUMORA_SOUNDFONT", "/home/someone/mine.sf2");
        const EnvironmentVariable driver("LUMORA_AUDIO_DRIVER", "jack");
        chosen = FluidSynthConfig::fromEnvironment();
    }
    {
        const EnvironmentVariable soundFont("LUMORA_SOUNDFONT", nullptr);
        const EnvironmentVariable driver("LUMORA_AUDIO_DRIVER", nullptr);
        standard = FluidSynthConfig::fromEnvironment();
    }

    const std::vector<std::string> debian = {"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                             "/usr/share/sounds/sf2/TimGM6mb.sf2",
                                             "/usr/share/sounds/sf2/default-GM.sf2"};
    EXPECT_EQ(standard.soundFonts, debian);
    EXPECT_EQ(standard.audioDriver, "");
    // The chosen SoundFont is tried first, ahead of the three standard paths in their usual order.
    ASSERT_EQ(chosen.soundFonts.size(), 4U);
    EXPECT_EQ(chosen.soundFonts[0], "/home/someone/mine.sf2");
    EXPECT_TRUE(std::equal(debian.begin(), debian.end(), chosen.soundFonts.begin() + 1));
    EXPECT_EQ(chosen.audioDriver, "jack");
}

}  // namespace
}  // namespace lumora

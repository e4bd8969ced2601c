/*
 * Defines the play and render-wav commands. play opens the song and starts live playback on the
 * output chosen by --out. It then blocks on a PlaybackUiHost until the playback thread reports a
 * stop or the --seconds limit passes. After stopping playback, for record:FILE, it writes the
 * recorded messages. render-wav renders the song to a WAV file through SaveWavFile while a
 * progress bar runs on stderr. Option text is checked while the command line is read and parsed
 * again when the command runs.
 */
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "cli/ProgressBar.h"
#include "files/SongFileIO.h"
#include "files/WavExport.h"
#include "model/SongLifecycle.h"
#include "playback/LivePlayback.h"
#include "playback/MidiOutFactory.h"
#include "playback/PlaybackState.h"
#include "playback/RecordingOut.h"
#include "playback/WavRender.h"

namespace lumora::cli {

namespace {

// Learns from the playback thread when the song has ended.
class PlaybackUiHost : public CliUiHost {
  public:
    void postColumnReached() override { columns_.fetch_add(1, std::memory_order_relaxed); }
    // This runs on the playback thread. The flag is set under the mutex before notifying, so a
    // waiter that tests stopped_ cannot miss the stop.
    void postPlaybackStopped() override {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        ended_.notify_all();
    }
    // Waits until playback ends or the time runs out.
    void waitForEnd(std::optional<std::chrono::microseconds> limit) {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups and a stop posted before the wait began. With a
        // limit, a timeout just returns, and the caller then stops playback.
        if (limit) {
            ended_.wait_for(lock, *limit, [this] { return stopped_; });
        } else {
            ended_.wait(lock, [this] { return stopped_; });
        }
    }

  private:
    std::atomic<long> columns_{0};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool stopped_ = false;
};

// The device named by --out: "record" stands for record:FILE, whose file comes back in path.
std::string parseOut(const std::string& text, std::string& path) {
    if (text.starts_with("record:")) {
        // Seven is the length of "record:", so "record:take.txt" leaves the path "take.txt".
        path = text.substr(7);
        if (path.empty()) {
            throw UsageError{"record: needs a file name (record:FILE)"};
        }
        return "record";
    }
    if (text == "record") {
        throw UsageError{"record needs a file name (record:FILE)"};
    }
    if (text != "fluidsynth" && text != "alsa" && text != "null") {
        throw UsageError{"unknown output '" + text + "' (fluidsynth, alsa, null, record:FILE)"};
    }
    return text;
}

// Seconds of playback: a whole number (decimal or 0x hexadecimal) or a decimal fraction.
std::chrono::microseconds parseSeconds(const std::string& text) {
    constexpr int kMaxSeconds = 86400;
    // Fractions are taken too: the range is told as they allow it.
    const UsageError outOfRange{"--seconds must lie above 0 and up to " +
                                std::to_string(kMaxSeconds) + ", not " + text};
    // Text without a point goes through parseNumber, which handles hexadecimal and signs. Only its
    // range message is swapped, so both forms report the same bounds: "0" reports "above 0 and up
    // to 86400".
    if (text.find('.') == std::string::npos) {
        try {
            return std::chrono::seconds(parseNumber(text, 1, kMaxSeconds, "--seconds"));
        } catch (const UsageError& e) {
            if (e.message.find(" must lie in ") != std::string::npos) {
                throw outOfRange;
            }
            throw;
        }
    }
    double seconds = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    // from_chars would accept a leading minus, so it is refused here. The fixed format takes no
    // exponent.
    if (text.starts_with('-') || error != std::errc() || end != text.data() + text.size()) {
        throw UsageError{"--seconds must be a number, not '" + text + "'"};
    }
    // "0.0" fails here as out of range. "0.5" passes and becomes 500000 microseconds below.
    if (!(seconds > 0 && seconds <= kMaxSeconds)) {
        throw outOfRange;
    }
    return std::chrono::microseconds(std::llround(seconds * 1e6));
}

struct PlayOptions {
    std::string in;
    std::string out = "fluidsynth";
    int resumeColumn = 0;
    std::string seconds;
};

int play(const PlayOptions& o, bool timed) {
    std::string recordPath;
    // Parsed again at run time because only this call returns the record path.
    const std::string outName = parseOut(o.out, recordPath);
    const std::optional<std::chrono::microseconds> limit =
        timed ? std::optional(parseSeconds(o.seconds)) : std::nullopt;
    // A null device is reported with the same wording as parseOut uses.
    std::unique_ptr<MidiOut> out = makeMidiOut(outName);
    if (!out) {
        throw UsageError{"unknown output '" + outName + "' (fluidsynth, alsa, null, record:FILE)"};
    }

    PlaybackUiHost ui;
    Song song;
    if (!openSongFile(song, ui, o.in, "play")) {
        return kExitFileError;
    }
    PlaybackState playback;
    // Playback begins at the --resume-column column, 0 by default.
    playback.ResumeColumn = static_cast<std::int16_t>(o.resumeColumn);
    {
        // The block ends the player's life before the recording is read back from out.
        LivePlayback player(song, playback, *out, ui);
        player.PlaySong();
        // No wait is made when playback is no longer running after PlaySong.
        if (player.isPlaying()) {
            ui.waitForEnd(limit);
        }
        player.StopSong();
    }
    if (!recordPath.empty()) {
        std::string error;
        // The downcast depends on makeMidiOut giving a RecordingOut for "record", which is the
        // only case that sets recordPath.
        if (!static_cast<RecordingOut&>(*out).writeFile(recordPath, error)) {
            std::cerr << "lumora-cli play: " << error << '\n';
            return kExitFileError;
        }
    }
    return kExitOk;
}

int renderWavFile(const std::string& in, const std::string& wav, const WavRenderOptions& options) {
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, in, "render-wav")) {
        return kExitFileError;
    }
    std::string error;
    ProgressBar bar("render-wav");
    WavRenderControl control;
    control.progress = [&bar](std::int64_t done, std::int64_t total) { bar.show(done, total); };
    // On failure the bar is cleared first so the error starts on a clean line. On success the
    // bar's destructor clears it.
    if (!SaveWavFile(song, wav, options, error, control)) {
        bar.finish();
        std::cerr << "lumora-cli render-wav: " << error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace

Run definePlay(CLI::App& command) {
    auto o = std::make_shared<PlayOptions>();
    addSongArgument(command, o->in);
    command
        .add_option("--out", o->out,
                    "where the notes go; record:FILE writes every message sent, one line each: "
                    "microseconds and the message in hexadecimal")
        ->type_name("fluidsynth|alsa|null|record:FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy([](const std::string& text) {
            std::string path;
            parseOut(text, path);
        }));
    addNumberOption(command, "--resume-column", o->resumeColumn, 0, kLastColumn,
                    "start playing at this column");
    const CLI::Option* seconds =
        command.add_option("--seconds", o->seconds, "stop after S seconds (0.5 for half a one)")
            ->type_name("S")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->check(checkedBy(parseSeconds));
    // The closure applies --seconds only when the option was given, judged by its count and not by
    // whether the string is empty.
    return [o, seconds] { return play(*o, seconds->count() > 0); };
}

Run defineRenderWav(CLI::App& command) {
    struct Options {
        std::string in;
        std::string wav;
        WavRenderOptions render;
    };
    auto o = std::make_shared<Options>();
    addSongArgument(command, o->in);
    command.add_option("OUT.wav", o->wav, "the WAV file to write")->required();
    command.add_option("--soundfont", o->render.soundFont, "the SoundFont to play with")
        ->type_name("F")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy([](const std::string& path) {
            if (path.empty()) {
                throw UsageError{"--soundfont needs a file name"};
            }
        }));
    addNumberOption(command, "--rate", o->render.sampleRate, 8000, 96000,
                    "samples per second (44100)");
    return [o] { return renderWavFile(o->in, o->wav, o->render); };
}

}  // namespace lumora::cli

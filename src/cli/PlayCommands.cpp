#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/AtomicFile.h"
#include "files/MidiExport.h"
#include "files/SongFileIO.h"
#include "model/SongLifecycle.h"
#include "playback/LivePlayback.h"
#include "playback/MidiOutFactory.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"
#include "playback/RecordingOut.h"
#include "playback/WavRender.h"

namespace lumora::cli {

namespace {

// Learns from the playback thread when the song has ended.
class PlaybackUiHost : public CliUiHost {
  public:
    void postColumnReached() override { columns_.fetch_add(1, std::memory_order_relaxed); }
    void postPlaybackStopped() override {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        ended_.notify_all();
    }
    // Waits until playback ends or the time runs out.
    void waitForEnd(std::optional<std::chrono::milliseconds> limit) {
        std::unique_lock lock(mutex_);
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

}  // namespace

int runPlay(Args args) {
    std::optional<std::string> in;
    std::string outName = "fluidsynth";
    std::optional<std::string> recordPath;
    std::int16_t resumeColumn = 0;
    std::optional<std::chrono::milliseconds> limit;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--out") {
            outName = optionValue(args, i);
            if (outName.starts_with("record:")) {
                recordPath = outName.substr(7);
                outName = "record";
                if (recordPath->empty()) {
                    throw UsageError{"record: needs a file name (record:FILE)"};
                }
            } else if (outName == "record") {
                throw UsageError{"record needs a file name (record:FILE)"};
            }
        } else if (arg == "--resume-column") {
            resumeColumn = static_cast<std::int16_t>(
                parseNumber(optionValue(args, i), 0, kLastColumn, "--resume-column"));
        } else if (arg == "--seconds") {
            limit = std::chrono::milliseconds(
                1000L * parseNumber(optionValue(args, i), 1, 86400, "--seconds"));
        } else if (!in && !arg.starts_with("-")) {
            in = arg;
        } else {
            throw UsageError{"unexpected argument '" + arg + "'"};
        }
    }
    if (!in) {
        throw UsageError{"play takes a song file"};
    }
    std::unique_ptr<MidiOut> out = makeMidiOut(outName);
    if (!out) {
        throw UsageError{"unknown output '" + outName + "' (fluidsynth, alsa, null, record:FILE)"};
    }

    PlaybackUiHost ui;
    Song song;
    if (!openSongFile(song, ui, *in, "play")) {
        return kExitFileError;
    }
    PlaybackState playback;
    playback.ResumeColumn = resumeColumn;
    {
        LivePlayback player(song, playback, *out, ui);
        player.PlaySong();
        if (player.isPlaying()) {
            ui.waitForEnd(limit);
        }
        player.StopSong();
    }
    if (recordPath) {
        std::string error;
        if (!static_cast<RecordingOut&>(*out).writeFile(*recordPath, error)) {
            std::cerr << "lumora-cli play: " << error << '\n';
            return kExitFileError;
        }
    }
    return kExitOk;
}

int runRenderWav(Args args) {
    std::vector<std::string> files;
    WavRenderOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--soundfont") {
            options.soundFont = optionValue(args, i);
        } else if (args[i] == "--rate") {
            options.sampleRate = parseNumber(optionValue(args, i), 8000, 96000, "--rate");
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) {
        throw UsageError{"render-wav takes a song file and a WAV file"};
    }
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, files[0], "render-wav")) {
        return kExitFileError;
    }
    PlaybackState playback;
    NullOut device;
    const MidiExportBuffer buffer = ExportMidi(song, playback, device, ui);
    if (buffer.overflowed) {
        std::cerr << "lumora-cli render-wav: the song is too long to render\n";
        return kExitFileError;
    }
    std::string error;
    const auto render = [&](const std::string& staged, std::string& reason) {
        return renderWav(exportedMessages(buffer, song.SongHeader.Tempo), staged, options, reason);
    };
    if (!writeFileThrough(files[1], render, error)) {
        std::cerr << "lumora-cli render-wav: " << error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace lumora::cli

#include <iostream>
#include <optional>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/SongFileIO.h"
#include "model/SongLifecycle.h"

namespace lumora::cli {

namespace {

std::int16_t parseTime(const std::string& text) {
    for (std::int16_t code : {kTime44, kTime34, kTime24}) {
        if (timeSignatureText(code) == text) {
            return code;
        }
    }
    throw UsageError{"time signature must be 4/4, 3/4 or 2/4, not '" + text + "'"};
}

}  // namespace

int runNew(Args args) {
    NewSongChoice choice{.title = kUntitledTitle, .JiePai = kTime44, .Diao = kDefaultDiao};
    std::optional<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--title") {
            choice.title = optionValue(args, i);
        } else if (arg == "--time") {
            choice.JiePai = parseTime(optionValue(args, i));
        } else if (arg == "--key") {
            choice.Diao = parseKeyName(optionValue(args, i));
        } else if (arg == "-o" || arg == "--output") {
            out = optionValue(args, i);
        } else {
            throw UsageError{"unexpected argument '" + arg + "'"};
        }
    }
    if (!out) {
        throw UsageError{"the output file is missing (-o OUT.MUS)"};
    }

    CliUiHost ui;
    Song song;
    InitSong(song, ui);
    NewSong(song, choice, ui);
    const FileOutcome saved = SaveSong(song, *out, song.SongHeader.Title, ui);
    if (!saved.ok) {
        std::cerr << "lumora-cli new: " << saved.detail << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace lumora::cli

#include <iostream>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "cli/SongJson.h"
#include "files/SongFileIO.h"
#include "model/SongLifecycle.h"

namespace lumora::cli {

int runDump(Args args) {
    if (args.size() != 1) {
        throw UsageError{"dump takes one song file"};
    }
    CliUiHost ui;
    Song song;
    InitSong(song, ui);
    const FileOutcome opened = OpenSong(song, args[0], ui);
    if (!opened.ok) {
        std::cerr << "lumora-cli dump: " << opened.detail << '\n';
        return kExitFileError;
    }
    std::cout << songToJson(song).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << '\n';
    return kExitOk;
}

int runTables(Args args) {
    if (!args.empty()) {
        throw UsageError{"tables takes no arguments"};
    }
    std::cout << tablesToJson(tables()).dump(-1, ' ', false,
                                             nlohmann::json::error_handler_t::replace)
              << '\n';
    return kExitOk;
}

}  // namespace lumora::cli

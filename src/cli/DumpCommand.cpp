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
    if (!openSongFile(song, ui, args[0], "dump")) {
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

/*
 * Defines two commands that print JSON on standard output. dump opens the song file given as its
 * argument and prints the song. tables prints the program's tables and needs no argument. A dump
 * that cannot open its file gives the file-error status.
 */
#include <iostream>
#include <memory>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "cli/SongJson.h"
#include "files/SongFileIO.h"
#include "model/SongLifecycle.h"

namespace lumora::cli {

Run defineDump(CLI::App& command) {
    auto in = std::make_shared<std::string>();
    addSongArgument(command, *in);
    return [in] {
        CliUiHost ui;
        Song song;
        if (!openSongFile(song, ui, *in, "dump")) {
            return kExitFileError;
        }
        // Indent -1 puts the whole document on one line. The replace handler writes U+FFFD for
        // invalid UTF-8 in a string, so the dump does not throw on it.
        std::cout << songToJson(song).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n';
        return kExitOk;
    };
}

Run defineTables(CLI::App& /*command*/) {
    return [] {
        std::cout << tablesToJson(tables()).dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace)
                  << '\n';
        return kExitOk;
    };
}

}  // namespace lumora::cli

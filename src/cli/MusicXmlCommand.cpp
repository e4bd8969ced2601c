/*
 * Defines the export-musicxml command. The song path and the output path go into a shared pair
 * that both the parser and the returned Run closure hold. Running the command opens the song and
 * writes it as MusicXML, and either failure is reported on stderr with the file-error status.
 */
#include <iostream>
#include <memory>
#include <utility>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/MusicXmlExport.h"
#include "model/Song.h"

namespace lumora::cli {

namespace {

int exportMusicXml(const std::string& in, const std::string& out) {
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, in, "export-musicxml")) {
        return kExitFileError;
    }
    std::string error;
    if (!SaveMusicXml(song, out, error)) {
        std::cerr << "lumora-cli export-musicxml: " << error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace

Run defineExportMusicXml(CLI::App& command) {
    // The pair is shared so that it outlives this function; the parser fills it before the closure
    // reads it.
    auto files = std::make_shared<std::pair<std::string, std::string>>();
    addSongArgument(command, files->first);
    command.add_option("OUT.musicxml", files->second, "the MusicXML file to write")->required();
    return [files] { return exportMusicXml(files->first, files->second); };
}

}  // namespace lumora::cli

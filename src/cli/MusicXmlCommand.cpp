#include <iostream>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/MusicXmlExport.h"
#include "model/Song.h"

namespace lumora::cli {

int runExportMusicXml(Args args) {
    if (args.size() != 2) {
        throw UsageError{"export-musicxml takes a song file and a MusicXML file"};
    }
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, args[0], "export-musicxml")) {
        return kExitFileError;
    }
    std::string error;
    if (!SaveMusicXml(song, args[1], error)) {
        std::cerr << "lumora-cli export-musicxml: " << error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace lumora::cli

#include <iostream>
#include <optional>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/MidiExport.h"
#include "files/SongFileIO.h"
#include "model/SongLifecycle.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"

namespace lumora::cli {

int runExportMidi(Args args) {
    std::vector<std::string> files;
    std::int16_t resumeColumn = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--resume-column") {
            resumeColumn = static_cast<std::int16_t>(
                parseNumber(optionValue(args, i), 0, kLastColumn, "--resume-column"));
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) {
        throw UsageError{"export-midi takes a song file and a MIDI file"};
    }

    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, files[0], "export-midi")) {
        return kExitFileError;
    }
    PlaybackState playback;
    playback.ResumeColumn = resumeColumn;
    NullOut device;  // the export also sends its program changes to the device
    MidiExportBuffer buffer = ExportMidi(song, playback, device, ui);
    std::string error;
    if (!SaveMidiFile(files[1], buffer, error)) {
        std::cerr << error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace lumora::cli

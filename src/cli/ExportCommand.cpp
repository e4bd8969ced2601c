/*
 * Defines the export-midi command: it opens the song, renders it with ExportMidi into a buffer
 * that can start at a resume column, and writes that buffer to the MIDI file. A failed open or
 * save gives kExitFileError, and a failed save also prints its reason on stderr.
 */
#include <iostream>
#include <memory>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/MidiExport.h"
#include "files/SongFileIO.h"
#include "model/SongLifecycle.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"

namespace lumora::cli {

namespace {

int exportMidi(const std::string& in, const std::string& out, std::int16_t resumeColumn) {
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, in, "export-midi")) {
        return kExitFileError;
    }
    PlaybackState playback;
    // The option sets ResumeColumn, and ExportMidi leaves out the notes before it. With the
    // default of 0 no column comes before it.
    playback.ResumeColumn = resumeColumn;
    NullOut device;  // the export also sends its program changes to the device
    MidiExportBuffer buffer = ExportMidi(song, playback, device, ui);
    std::string error;
    if (!SaveMidiFile(out, buffer, error)) {
        std::cerr << "lumora-cli export-midi: " << error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace

Run defineExportMidi(CLI::App& command) {
    struct Options {
        std::string in;
        std::string out;
        int resumeColumn = 0;
    };
    // The options live in a shared_ptr because the parser fills them and the returned closure runs
    // them after this function has returned.
    auto o = std::make_shared<Options>();
    addSongArgument(command, o->in);
    command.add_option("OUT.mid", o->out, "the MIDI file to write")->required();
    addNumberOption(command, "--resume-column", o->resumeColumn, 0, kLastColumn,
                    "leave out the notes before this column");
    return [o] { return exportMidi(o->in, o->out, static_cast<std::int16_t>(o->resumeColumn)); };
}

}  // namespace lumora::cli

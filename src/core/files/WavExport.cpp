/*
 * Renders a song to WAV. It exports MIDI with a throwaway playback state, a null device and a
 * recording UI host, converts the buffer to timed messages at the song's tempo, and renders them
 * into a staged file via writeFileThrough.
 */
#include "files/WavExport.h"

#include "files/AtomicFile.h"
#include "files/MidiExport.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"

namespace lumora {

bool SaveWavFile(Song& song, const std::string& path, const WavRenderOptions& options,
                 std::string& error, const WavRenderControl& control) {
    PlaybackState playback;
    NullOut device;
    RecordingUiHost quiet;
    const MidiExportBuffer buffer = ExportMidi(song, playback, device, quiet);
    // An overflowed export would render a cut-off song, so it is refused.
    if (buffer.overflowed) {
        error = "the song is too long to render";
        return false;
    }
    const std::vector<TimedMessage> messages = exportedMessages(buffer, song.SongHeader.Tempo);
    WavRenderOptions toTheEnd = options;
    // Overrides the caller's end so rendering always runs to the export's end.
    toTheEnd.endMicros = exportedEndMicros(buffer, song.SongHeader.Tempo);
    return writeFileThrough(
        path,
        [&](const std::string& staged, std::string& reason) {
            return renderWav(messages, staged, toTheEnd, reason, control);
        },
        error);
}

}  // namespace lumora

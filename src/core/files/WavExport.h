#pragma once

#include <string>

#include "playback/WavRender.h"

namespace lumora {

struct Song;

// The song as a WAV file: the MIDI export's players, their messages at the
// song's tempo, rendered offline. The whole song is played, whatever column a
// pause left. The file is made in a private folder beside the target and takes
// its place only when complete, so a failure or a cancel leaves the old file
// as it was and nothing else behind. The song is left as it was.
bool SaveWavFile(Song& song, const std::string& path, const WavRenderOptions& options,
                 std::string& error, const WavRenderControl& control = {});

}  // namespace lumora

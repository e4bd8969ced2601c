#pragma once

namespace lumora {

// FluidSynth and libasound print their own complaints on stderr, several lines
// for one missing sound card. Lumora's outputs say in one line of their own why
// they are silent, so the libraries' messages are switched off, once for the
// whole process (both libraries keep the setting process-wide).
void silenceAudioLibraryLogs();

}  // namespace lumora

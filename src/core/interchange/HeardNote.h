#pragma once

namespace lumora {

// A note as a file plays it, before it is put on the grid: what the key and
// metre finders listen to. Times are in units of 96 per quarter note.
struct HeardNote {
    double onset = 0;
    double duration = 0;
    int key = 60;       // MIDI key
    int velocity = 64;  // 1..127
    int part = 0;       // which track and channel it came from
};

}  // namespace lumora

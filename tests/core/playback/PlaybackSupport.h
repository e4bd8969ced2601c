#pragma once

// What the tests and benches of real-time playback share: a UiHost that takes
// the playback thread's calls as the GUI's queued calls would, and songs of
// even notes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"

namespace lumora::test {

class QueueingUi : public RecordingUiHost {
  public:
    void postColumnReached() override { columns.fetch_add(1); }
    void postPlaybackStopped() override {
        std::lock_guard lock(mutex_);
        ++stops_;
        changed_.notify_all();
    }
    bool waitForStop(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return stops_ > 0; });
    }
    void forgetStops() {
        std::lock_guard lock(mutex_);
        stops_ = 0;
    }

    std::atomic<long> columns{0};

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int stops_ = 0;
};

// Measures of 4/4 filled with notes of one time code on the main melody:
// degrees 1 to 7 in turn, or all of them 5.
inline Song evenNotes(int measures, std::uint8_t timeCode, std::int16_t tempo, bool onePitch) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    song.SongHeader.Tempo = tempo;
    PlaybackState playback;
    EditContext ctx{song, playback, ui};
    for (int m = 0; m < measures; ++m) {
        const int start = song.SongHeader.EndColumn;
        extendScore(ctx);
        // A fresh measure holds a quarter rest on every other column; a note of
        // that length replaces one, a shorter one splits it, and the next note
        // goes into the column after.
        const int stride = timeCode == 0 ? 2 : 1;
        for (int i = 0; i < (4 << timeCode); ++i) {
            const auto degree = static_cast<std::uint8_t>(onePitch ? 6 : 2 + i % 7);
            song.Tracks[kMainMelodyLine].writeYin(
                ctx, static_cast<std::int16_t>(start + stride * i), degree, timeCode);
        }
    }
    return song;
}

}  // namespace lumora::test

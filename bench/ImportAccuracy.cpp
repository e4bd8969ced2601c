#include "ImportAccuracy.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>

#include "harmony/KeyChordCodes.h"
#include "interchange/ImportedMusic.h"
#include "interchange/LeadSheet.h"
#include "interchange/Readers.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "score/SongReading.h"

namespace lumora::bench {

namespace {

// The written key of degrees 1..7 without dots in 1=C.
constexpr std::array<int, 7> kDegreeKeys = {60, 62, 64, 65, 67, 69, 71};
constexpr std::uint8_t kRestCode = 1;

// The main melody as it sounds: each note's time from the start and its key,
// the accidentals holding to the end of their measure as the players have them.
std::vector<TrueNote> mainMelody(const Song& song) {
    const SongReading reading = readSong(song);
    const int shift = melodyKeyShift(static_cast<std::uint8_t>(song.SongHeader.Diao));
    std::vector<TrueNote> notes;
    std::array<int, 9> accidentals{};
    int measure = -1;
    bool tied = false;
    int lastWritten = -1;
    for (const NoteEvent& e : readLineEvents(song, reading, kMainMelodyLine)) {
        if (e.measure != measure) {
            measure = e.measure;
            accidentals.fill(0);
        }
        int& a = accidentals[std::min<std::size_t>(e.code, accidentals.size() - 1)];
        a = e.accidental == 1 ? a + 1 : e.accidental == -1 ? a - 1 : e.accidental == 2 ? 0 : a;
        if (e.code <= kRestCode || e.code > 8) {
            tied = false;
            continue;
        }
        const int written = kDegreeKeys[e.code - 2U] + 12 * e.octave;
        const int onset = reading.measures[static_cast<std::size_t>(e.measure)].onset + e.onset;
        // A tie joins notes of the same written degree and octave, as the players hold them:
        // a sharp tied over the bar line sounds on without being written again.
        if (tied && !notes.empty() && written == lastWritten) {
            notes.back().duration += e.duration;
        } else {
            notes.push_back({onset, e.duration, written + a + shift});
        }
        lastWritten = written;
        tied = e.tieNext;
    }
    return notes;
}

int commonRun(const std::vector<TrueNote>& a, const std::vector<TrueNote>& b) {
    std::vector<int> row(b.size() + 1, 0);
    for (const TrueNote& x : a) {
        int diagonal = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            const int above = row[j + 1];
            row[j + 1] = x.pitch == b[j].pitch ? diagonal + 1 : std::max(row[j], above);
            diagonal = above;
        }
    }
    return row.back();
}

}  // namespace

ImportScore scoreImport(const PerformedSong& truth) {
    ImportScore score;
    score.melodyNotes = static_cast<int>(truth.melody.size());
    const ReadResult read = readMidi(truth.file);
    if (!read.music) {
        score.refused = true;
        score.error = read.error;
        return score;
    }
    // As the command line imports by default: a lead sheet of the melody a
    // user would name, with the chords the other parts play.
    ImportedMusic music = *read.music;
    makeLeadSheet(music, LeadSheetChoice{});
    RecordingUiHost ui;
    Song song;
    InitSong(song, ui);
    const ImportOutcome outcome = buildImportedSong(music, song, ui);
    score.warnings = outcome.warnings;
    if (!outcome.ok) {
        score.refused = true;
        score.error = outcome.error;
        return score;
    }
    const int written = getDiaoOffset(static_cast<std::uint8_t>(song.SongHeader.Diao));
    score.keyRight = (written % 12 + 12) % 12 == truth.writtenTonic;
    score.keyWritten = "1=" + getDiaoName(static_cast<std::uint8_t>(song.SongHeader.Diao));
    score.modeRight = music.minor == truth.minor;

    const std::vector<TrueNote> melody = mainMelody(song);
    score.importedNotes = static_cast<int>(melody.size());
    std::set<std::pair<int, int>> played;
    for (const TrueNote& n : melody) {
        played.emplace(n.onset, n.pitch);
    }
    score.onBeatAndPitch =
        static_cast<int>(std::ranges::count_if(truth.melody, [&](const TrueNote& n) {
            return played.contains({n.onset, n.pitch});
        }));
    score.pitchesInOrder = commonRun(truth.melody, melody);

    if (!music.chords.empty()) {
        score.chordBeats = static_cast<int>(truth.beatRoots.size());
        for (std::size_t beat = 0; beat < truth.beatRoots.size(); ++beat) {
            const int at = static_cast<int>(beat) * kUnitsPerQuarter;
            const auto after =
                std::ranges::upper_bound(music.chords, at, {}, &ImportedChord::onset);
            if (after != music.chords.begin() && std::prev(after)->root == truth.beatRoots[beat]) {
                ++score.chordRootsRight;
            }
        }
    }
    return score;
}

}  // namespace lumora::bench

// The song builder on 1000 measures of 4/4 held in memory as the readers hand
// them over: a melody of quarters, eighths and held notes with now and
// then an out-of-key tone, a lyric on every note, a chord on every measure and
// a second part below (target: under 200 ms). Then the whole import of the
// same music from a MusicXML file: the song built once is exported, and each
// round reads the text and builds the song again; and the same from a MIDI
// file of its melody, put in C (the chords' accompaniment and the second part
// would come back as melody lines of their own, and our MIDI files name no
// key, so a tune in bE would come back in C with a flat on every other note).
// Last, a MIDI file of 10 000 notes as found on the web: a waltz in bE over a
// bass and chords, with a 1/4 time signature and no key signature, so that
// the reader finds both the metre and the key from the notes (target: the
// whole import under 1 s). Then music played in by hand, its tempo drifting
// 8 % either way around 100 a minute and every onset up to 30 ms early or
// late in a file that says 120, so that the reader tracks its beats: 10 000
// notes of melody, bass and chords (under 1 s), and a five-minute song of
// those three tracks (under 300 ms); OnBeat is the share of the melody's
// notes that came in on their written onset. And the performed songs of each
// variant (a melody over a piano in 24 keys, played with a drifting tempo and
// a wrong time signature; bench/PerformedSongs.h): the time per file.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "PerformedSongs.h"
#include "files/MidiExport.h"
#include "files/MusicXmlExport.h"
#include "interchange/ImportedMusic.h"
#include "interchange/PlayedTune.h"
#include "interchange/Readers.h"
#include "interchange/SmfWriter.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "model/Utf8.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"

namespace {

using namespace lumora;

constexpr int kMeasures = 1000;
constexpr int kMeasureUnits = 384;
constexpr std::array<int, 7> kScale = {0, 2, 4, 5, 7, 9, 11};

ImportedMusic thousandMeasures() {
    ImportedMusic music;
    music.title = "bench";
    music.keyFifths = -3;
    ImportedPart tune{"Melody", 73, {}, {}};
    ImportedPart bass{"Bass", 32, {}, {}};
    // Pieces of a measure as (onset, duration) within it, four patterns in turn.
    const std::vector<std::vector<std::pair<int, int>>> patterns = {
        {{0, 96}, {96, 96}, {192, 96}, {288, 96}},
        {{0, 96}, {96, 48}, {144, 48}, {192, 96}, {288, 96}},
        {{0, 192}, {192, 96}, {288, 96}},
        {{0, 288}, {288, 96}},
    };
    for (int m = 0; m < kMeasures; ++m) {
        const int start = m * kMeasureUnits;
        int k = 0;
        for (const auto& [onset, duration] : patterns[static_cast<std::size_t>(m % 4)]) {
            ImportedNote n;
            n.onset = start + onset;
            n.duration = duration;
            // In the key of bE, with a raised fourth at the start of every eighth measure.
            n.pitch = 63 + kScale[static_cast<std::size_t>((m * 5 + k * 3) % 7)] +
                      (m % 8 == 0 && k == 0 ? 6 : 0);
            n.lyrics = {
                Syllable{toUtf8(std::u32string(1, static_cast<char32_t>(0x4E00 + (m + k) % 500)))}};
            tune.notes.push_back(n);
            ++k;
        }
        bass.notes.push_back(ImportedNote{start, kMeasureUnits, 36 + m % 12, 0, false, {}});
        music.chords.push_back(
            ImportedChord{start, (m * 7) % 12, m % 3 == 0, static_cast<ImportedChordKind>(m % 4)});
    }
    music.parts = {tune, bass};
    return music;
}

void BM_Import1000Measures(benchmark::State& state) {
    const ImportedMusic music = thousandMeasures();
    RecordingUiHost ui;
    Song song;
    InitSong(song, ui);
    for (auto _ : state) {
        const ImportOutcome outcome = buildImportedSong(music, song, ui);
        if (!outcome.ok) {
            state.SkipWithError(outcome.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(song.SongHeader.EndColumn);
    }
    state.counters["EndColumn"] = song.SongHeader.EndColumn;
}
BENCHMARK(BM_Import1000Measures)->Unit(benchmark::kMillisecond);

// The same with 17 more parts that follow the melody, every line of the score in use: each part's
// line is laid out measure by measure on its own, so the time grows with the parts.
void BM_Import1000MeasuresOf19Parts(benchmark::State& state) {
    ImportedMusic music = thousandMeasures();
    for (int p = 2; p < 19; ++p) {
        // The melody's rhythm an octave lower, without its lyrics.
        ImportedPart part = music.parts[0];
        part.name = "Part " + std::to_string(p + 1);
        for (ImportedNote& n : part.notes) {
            n.pitch -= 12;
            n.lyrics.clear();
        }
        music.parts.push_back(part);
    }
    RecordingUiHost ui;
    Song song;
    InitSong(song, ui);
    for (auto _ : state) {
        const ImportOutcome outcome = buildImportedSong(music, song, ui);
        if (!outcome.ok || !outcome.warnings.empty()) {
            state.SkipWithError("not every part was imported");
            break;
        }
        benchmark::DoNotOptimize(song.SongHeader.EndColumn);
    }
}
BENCHMARK(BM_Import1000MeasuresOf19Parts)->Unit(benchmark::kMillisecond);

// Each round reads the file and builds the song again, as an import does.
void timeImport(benchmark::State& state, std::span<const std::uint8_t> file, Song& song,
                UiHost& ui) {
    for (auto _ : state) {
        const ReadResult read = readScore(file);
        if (!read.music) {
            state.SkipWithError(read.error.c_str());
            break;
        }
        const ImportOutcome outcome = buildImportedSong(*read.music, song, ui);
        if (!outcome.ok) {
            state.SkipWithError(outcome.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(song.SongHeader.EndColumn);
    }
    state.counters["Bytes"] = static_cast<double>(file.size());
    state.counters["EndColumn"] = song.SongHeader.EndColumn;
}

void BM_ImportMusicXml1000Measures(benchmark::State& state) {
    RecordingUiHost ui;
    Song song;
    InitSong(song, ui);
    if (const ImportOutcome built = buildImportedSong(thousandMeasures(), song, ui); !built.ok) {
        state.SkipWithError(built.error.c_str());
        return;
    }
    const std::string text = musicXmlDocument(song);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    timeImport(state, bytes, song, ui);
}
BENCHMARK(BM_ImportMusicXml1000Measures)->Unit(benchmark::kMillisecond);

void BM_ImportMidi1000Measures(benchmark::State& state) {
    RecordingUiHost ui;
    Song song;
    InitSong(song, ui);
    ImportedMusic music = thousandMeasures();
    music.chords.clear();
    music.parts.resize(1);
    // A MIDI file names no key, so the tune is read in C: the same tune in C.
    music.keyFifths = 0;
    for (ImportedNote& n : music.parts[0].notes) {
        n.pitch -= 3;
    }
    if (const ImportOutcome built = buildImportedSong(music, song, ui); !built.ok) {
        state.SkipWithError(built.error.c_str());
        return;
    }
    PlaybackState playback;
    NullOut out;
    MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
    std::string error;
    const std::vector<std::uint8_t> file = midiFileImage(buffer, error);
    timeImport(state, file, song, ui);
}
BENCHMARK(BM_ImportMidi1000Measures)->Unit(benchmark::kMillisecond);

// 834 measures of 3/4 in bE: six eighths of tune, a bass on each first beat
// and a three-note chord on the others, louder on the first beats.
std::vector<std::uint8_t> waltzOfTenThousandNotes() {
    test::Track tune;
    test::Track bass;
    test::Track chords;
    tune.time(0, 1, 2).tempo(0, 500000);
    int notes = 0;
    for (int m = 0; notes < 10'000; ++m) {
        const int bar = m * 288;
        for (int k = 0; k < 6; ++k) {
            const auto degree = static_cast<std::size_t>((m * 5 + k * 3) % 7);
            tune.note(bar + k * 48, 48, 75 + kScale[degree], 0, k == 0 ? 100 : 70 + (k * 7) % 15);
            ++notes;
        }
        bass.note(bar, 288, 39 + kScale[static_cast<std::size_t>((m * 4) % 7)], 1, 100);
        for (const int beat : {1, 2}) {
            for (const int tone : {0, 4, 7}) {
                chords.note(bar + beat * 96, 96, 63 + tone, 2, 60);
            }
        }
        notes += 7;
    }
    return test::smf(1, 96, {tune.data(), bass.data(), chords.data()});
}

void BM_ImportMidi10000NotesWithoutSignatures(benchmark::State& state) {
    const std::vector<std::uint8_t> file = waltzOfTenThousandNotes();
    const ReadResult read = readMidi(file);
    if (!read.music || read.music->keyFifths != -3 || read.music->beatsPerMeasure != 3) {
        state.SkipWithError("the key or the metre was not found");
        return;
    }
    RecordingUiHost ui;
    Song song;
    InitSong(song, ui);
    timeImport(state, file, song, ui);
}
BENCHMARK(BM_ImportMidi10000NotesWithoutSignatures)->Unit(benchmark::kMillisecond);

// Each round reads and builds the 24 songs of one variant; PerFile is the time of one.
void BM_ImportPerformedSongs(benchmark::State& state) {
    const bench::Variant& variant =
        bench::performedVariants()[static_cast<std::size_t>(state.range(0))];
    const std::vector<bench::PerformedSong> songs = bench::performedSongs(variant);
    RecordingUiHost ui;
    Song song;
    InitSong(song, ui);
    for (auto _ : state) {
        for (const bench::PerformedSong& performed : songs) {
            const ReadResult read = readMidi(performed.file);
            if (!read.music) {
                state.SkipWithError(read.error.c_str());
                return;
            }
            if (const ImportOutcome outcome = buildImportedSong(*read.music, song, ui);
                !outcome.ok) {
                state.SkipWithError(outcome.error.c_str());
                return;
            }
            benchmark::DoNotOptimize(song.SongHeader.EndColumn);
        }
    }
    state.SetLabel(variant.name);
    state.counters["PerFile"] = benchmark::Counter(
        static_cast<double>(songs.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImportPerformedSongs)
    ->DenseRange(0, static_cast<int>(bench::performedVariants().size()) - 1)
    ->Unit(benchmark::kMillisecond);

// A song of 4/4 measures in C as a hand plays it: a melody of quarters and
// eighths, a bass on the first and third beats, three-note chords on the
// second and fourth, each on its own track.
struct PlayedSong {
    std::vector<std::uint8_t> file;
    std::vector<test::Written> melody;
    int notes = 0;
};

PlayedSong playedSong(int measures) {
    const std::vector<std::vector<std::pair<double, double>>> rhythms = {
        {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
        {{0, 0.5}, {0.5, 0.5}, {1, 1}, {2, 1.5}, {3.5, 0.5}},
        {{0, 1.5}, {1.5, 0.5}, {2, 0.5}, {2.5, 0.5}, {3, 1}},
    };
    PlayedSong song;
    std::vector<test::Written> bass;
    std::vector<test::Written> chords;
    for (int m = 0; m < measures; ++m) {
        int k = 0;
        for (const auto& [beat, length] : rhythms[static_cast<std::size_t>(m % 3)]) {
            song.melody.push_back({4 * m + beat, length, beat == 0 ? 96 : 76,
                                   72 + kScale[static_cast<std::size_t>((m * 3 + k++ * 2) % 7)]});
        }
        const int root = 36 + kScale[static_cast<std::size_t>((m * 4) % 7)];
        bass.push_back({4.0 * m, 2, 90, root});
        bass.push_back({4.0 * m + 2, 2, 80, root + 7});
        for (const int beat : {1, 3}) {
            for (const int tone : {0, 4, 7}) {
                chords.push_back({4.0 * m + beat, 1, 60, root + 24 + tone});
            }
        }
    }
    const test::Playing playing{
        [](int k) { return 100 * (1 + 0.08 * std::sin(k * 2 * 3.14159265 / 64)); }};
    test::Track tune;
    test::Track low;
    test::Track high;
    tune.tempo(0, 500000).time(0, 4, 2);
    test::play(tune, song.melody, playing, 0, 1);
    test::play(low, bass, playing, 1, 2);
    test::play(high, chords, playing, 2, 3);
    song.notes = static_cast<int>(song.melody.size() + bass.size() + chords.size());
    song.file = test::smf(1, test::kPlayedDivision, {tune.data(), low.data(), high.data()});
    return song;
}

void timePlayedSong(benchmark::State& state, const PlayedSong& played) {
    const ReadResult read = readMidi(played.file);
    if (!read.music || read.music->parts.empty() ||
        read.music->warnings.back().find("已按音符找出节拍") == std::string::npos) {
        state.SkipWithError("the beats were not tracked");
        return;
    }
    std::set<std::pair<int, int>> heard;
    for (const ImportedNote& n : read.music->parts[0].notes) {
        heard.emplace(n.onset, n.pitch);
    }
    int onBeat = 0;
    for (const test::Written& w : played.melody) {
        onBeat += heard.contains({static_cast<int>(std::lround(w.beat * 96)), w.key}) ? 1 : 0;
    }
    RecordingUiHost ui;
    Song song;
    InitSong(song, ui);
    timeImport(state, played.file, song, ui);
    state.counters["Notes"] = played.notes;
    state.counters["Tempo"] = read.music->tempo;
    state.counters["OnBeat"] =
        static_cast<double>(onBeat) / static_cast<double>(played.melody.size());
}

void BM_ImportMidi10000NotesPlayedIn(benchmark::State& state) {
    static const PlayedSong played = playedSong(790);  // 12.7 notes a measure
    timePlayedSong(state, played);
}
BENCHMARK(BM_ImportMidi10000NotesPlayedIn)->Unit(benchmark::kMillisecond);

void BM_ImportMidiFiveMinutesPlayedIn(benchmark::State& state) {
    static const PlayedSong played = playedSong(125);  // 500 beats at 100 a minute
    timePlayedSong(state, played);
}
BENCHMARK(BM_ImportMidiFiveMinutesPlayedIn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

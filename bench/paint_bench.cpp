// Times one full paint of the score view, MPaintAll through QtCanvas, on a 1920 × 1080
// surface, at 100 % and enlarged to 200 % (target: under 8 ms each): every line of the song in use,
// the melody lines full of sixteenths, dotted notes, octave dots, ties and triplets, the chord line
// with chords and pattern names.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QSize>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "DenseMeasure.h"
#include "MarkedSong.h"
#include "OffscreenMain.h"
#include "gui/view/QtCanvas.h"
#include "gui/view/ScoreFont.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "view/Renderer.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

namespace {

using namespace lumora;
using namespace lumora::bench;

constexpr QSize kSurface(1920, 1080);
constexpr int kMeasures = 60;
// C, F, G and Am.
constexpr std::array<std::uint8_t, 4> kChords = {96, 192, 224, 36};

// The pattern numbers that have names, so that every pattern cell draws its name.
template <typename Names>
std::vector<std::uint8_t> namedPatterns(const Names& names) {
    std::vector<std::uint8_t> numbers;
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (!names[i].empty()) {
            numbers.push_back(static_cast<std::uint8_t>(i));
        }
    }
    return numbers;
}

Song paintSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    const std::vector<std::uint8_t> chordPatterns = namedPatterns(tables().ChordPatternNames);
    const std::vector<std::uint8_t> drumPatterns = namedPatterns(tables().DrumPatternNames);
    CellGrid& grid = song.ScoreGrid;

    for (int line = 0; line < kLines; ++line) {
        // Mostly melody; three lyrics lines and three drum lines among them.
        std::string_view kind = kKindMelody;
        if (line == kChordLine) {
            kind = kKindChord;
        } else if (line == kMainMelodyLine) {
            kind = kKindMainMelody;
        } else if (line % 7 == 5) {
            kind = kKindLyrics;
        } else if (line % 7 == 2) {
            kind = kKindDrums;
        }
        track& t = song.Tracks[static_cast<std::size_t>(line)];
        t.shuxing = kind;

        for (int m = 0; m < kMeasures; ++m) {
            const int bar = m * kMeasureWidth;
            grid.setCell(bar, line, Cell{kCodeBar, 0});
            if (isBeatKind(kind)) {
                const auto& patterns = kind == kKindChord ? chordPatterns : drumPatterns;
                for (std::size_t beat = 0; beat < kBeatColumns.size(); ++beat) {
                    const std::uint8_t note =
                        kind == kKindChord && beat % 2 == 0
                            ? kChords[static_cast<std::size_t>(m + static_cast<int>(beat) / 2) %
                                      kChords.size()]
                            : kCodeRest;
                    const std::uint8_t pattern =
                        beat == 0 && !patterns.empty()
                            ? patterns[static_cast<std::size_t>(m + line) % patterns.size()]
                            : 0;
                    grid.setCell(bar + kBeatColumns[beat], line, Cell{note, pattern});
                }
            } else if (kind == kKindLyrics) {
                for (int column : kBeatColumns) {
                    grid.setCell(bar + column, line, Cell{kCodeRest, 0});
                }
            } else {
                writeMelodyMeasure(grid, line, m);
            }
        }
        grid.setCell(kMeasures * kMeasureWidth, line, Cell{kCodeBar, 0});
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(kMeasures * kMeasureWidth + 1);

    const std::u32string words = U"春眠不觉晓处处闻啼鸟夜来风雨声花落知多少";
    for (int line = 0; line < kLines; ++line) {
        track& t = song.Tracks[static_cast<std::size_t>(line)];
        if (t.shuxing == kKindLyrics) {
            t.geci.clear();
            for (int col = 0; col <= song.SongHeader.EndColumn; ++col) {
                t.geci.push_back(words[static_cast<std::size_t>(col + line) % words.size()]);
            }
        }
    }
    return song;
}

bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); y += 3) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(row[x]) < 128) {
                return true;
            }
        }
    }
    return false;
}

// Arguments: the first column shown (F), the vertical scroll value (V) and the zoom level.
void BM_PaintAll(benchmark::State& state) {
    const Song song = paintSong();
    const ViewLayout layout = zoomedLayout(measureViewLayout(), static_cast<int>(state.range(2)));
    QtCanvas canvas(kSurface);
    const ViewPort view{static_cast<std::int16_t>(state.range(0)),
                        static_cast<std::int16_t>(state.range(1)),
                        LastViewColumn(kSurface.width() * kTwipsPerPixel, layout.ColumnWidth),
                        LastViewRow(kSurface.height() * kTwipsPerPixel, layout.LineHeight)};
    for (auto _ : state) {
        MPaintAll(song, layout, view, canvas);
        // Ends the painting, as the window does before it shows the picture.
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
    if (!hasInk(canvas.image())) {
        state.SkipWithError("the paint left the picture blank");
    }
    state.counters["rows"] = view.LastViewRow + 1;
    state.counters["columns"] = view.LastViewColumn + 1;
}
// The start of the song, and a view scrolled into the middle, with ties and triplets that
// begin left of it, showing lines 6..20 below the chord line and the melody; each at 100 %
// and at 200 %, where a quarter of the cells fill the same surface with twice the strokes.
BENCHMARK(BM_PaintAll)
    ->ArgNames({"F", "V", "zoom"})
    ->Args({0, 0, 100})
    ->Args({20 * kMeasureWidth + 3, 4, 100})
    ->Args({0, 0, 200})
    ->Args({20 * kMeasureWidth + 3, 4, 200})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The 1000-measure song with a mark on every note beside the same song without (marked 0),
// viewed from its middle at 100 % and 200 %: the marks' share of a paint (target: within 15 %),
// and the share of each kind: 1 those over the notes, 2 dynamics and hairpins, 4 slurs.
void BM_PaintMarkedSong(benchmark::State& state) {
    const Song song = markedSong(static_cast<int>(state.range(2)));
    const ViewLayout layout = zoomedLayout(measureViewLayout(), static_cast<int>(state.range(1)));
    QtCanvas canvas(kSurface);
    const ViewPort view{static_cast<std::int16_t>(state.range(0)), 0,
                        LastViewColumn(kSurface.width() * kTwipsPerPixel, layout.ColumnWidth),
                        LastViewRow(kSurface.height() * kTwipsPerPixel, layout.LineHeight)};
    for (auto _ : state) {
        MPaintAll(song, layout, view, canvas);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
    if (!hasInk(canvas.image())) {
        state.SkipWithError("the paint left the picture blank");
    }
}
BENCHMARK(BM_PaintMarkedSong)
    ->ArgNames({"F", "zoom", "marked"})
    ->ArgsProduct({{500 * kMarkedMeasureWidth},
                   {100, 200},
                   {0, kMarksOver, kMarksUnder, kMarkedSlurs, kEveryMark}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return lumora::bench::runOffscreenBenchmarks(argc, argv);
}

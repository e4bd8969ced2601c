// Printed sheets of a 200-measure song with 6 lines in use (chords, the main melody, a second
// melody, drums and two lyrics lines): the page layout alone, the layout with the whole PDF
// file written (budget: 1 s), and the PNG pages at 150 dpi. The drum line is printed too, so
// that every kind of row is laid out and drawn.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "DenseMeasure.h"
#include "MarkedSong.h"
#include "OffscreenMain.h"
#include "gui/view/SheetOutput.h"
#include "gui/view/SheetPainterCanvas.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "view/SheetLayout.h"

namespace {

using namespace lumora;
using namespace lumora::bench;

constexpr int kMeasures = 200;
constexpr std::array<std::uint8_t, 4> kChords = {96, 192, 224, 36};  // C, F, G, Am
constexpr std::chrono::duration<double> kPdfBudget{1.0};
// The first field is true and the other two are left empty. Every benchmark here passes this,
// except the marked-song ones, which use default options.
const SheetOptions kWithDrums{true, {}, {}};

Song sheetSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    song.SongHeader.Title = "测试歌曲";
    constexpr std::array<std::string_view, 6> kKinds = {kKindChord,  kKindMainMelody, kKindLyrics,
                                                        kKindMelody, kKindDrums,      kKindLyrics};
    CellGrid& grid = song.ScoreGrid;
    const std::u32string words = U"春眠不觉晓处处闻啼鸟夜来风雨声花落知多少";
    for (int line = 0; line < static_cast<int>(kKinds.size()); ++line) {
        const std::string_view kind = kKinds[static_cast<std::size_t>(line)];
        track& t = song.Tracks[static_cast<std::size_t>(line)];
        t.shuxing = kind;
        for (int m = 0; m < kMeasures; ++m) {
            const int bar = m * kMeasureWidth;
            grid.setCell(bar, line, Cell{kCodeBar, 0});
            if (isBeatKind(kind)) {
                for (std::size_t beat = 0; beat < kBeatColumns.size(); ++beat) {
                    // The chord index is (m + beat / 2) % 4, so chords move on by one each
                    // measure. For measure 3, beat 0 takes kChords[3] and beat 2 takes kChords[0].
                    const std::uint8_t note =
                        kind == kKindChord && beat % 2 == 0
                            ? kChords[(static_cast<std::size_t>(m) + beat / 2) % kChords.size()]
                            : kCodeRest;
                    grid.setCell(bar + kBeatColumns[beat], line,
                                 Cell{note, static_cast<std::uint8_t>(beat == 0 ? 1 : 0)});
                }
            } else if (kind == kKindLyrics) {
                // Lyrics lines get only rests at the beat columns between their bars. Their words
                // come from geci, filled below.
                for (int column : kBeatColumns) {
                    grid.setCell(bar + column, line, Cell{kCodeRest, 0});
                }
            } else {
                writeMelodyMeasure(grid, line, m);
            }
        }
        grid.setCell(kMeasures * kMeasureWidth, line, Cell{kCodeBar, 0});
    }
    // One past the closing bar at 200 * kMeasureWidth.
    song.SongHeader.EndColumn = static_cast<std::int16_t>(kMeasures * kMeasureWidth + 1);
    for (const int line : {2, 5}) {
        std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
        geci.clear();
        for (int col = 0; col <= song.SongHeader.EndColumn; ++col) {
            geci.push_back(words[static_cast<std::size_t>(col + line) % words.size()]);
        }
    }
    return song;
}

// Times page layout only, with no drawing. The pages counter keeps the count from the last
// iteration.
void BM_LayoutSheet(benchmark::State& state) {
    const Song song = sheetSong();
    const QtSheetMetrics metrics;
    const SheetPaper paper = sheetPaper(kA4WidthMm, kA4HeightMm);
    std::size_t pages = 0;
    for (auto _ : state) {
        const SheetLayout sheet = layoutSheet(song, metrics, paper, kWithDrums);
        pages = sheet.pages.size();
        benchmark::DoNotOptimize(sheet.pages.data());
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_LayoutSheet)->Unit(benchmark::kMillisecond);

void BM_WriteSheetPdf(benchmark::State& state) {
    const Song song = sheetSong();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.pdf"));
    // The slowest single write is timed by hand, next to the benchmark's own average. After the
    // loop it is checked against kPdfBudget.
    std::chrono::duration<double> slowest{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QString error;
        SheetRequest request;
        request.options = kWithDrums;
        // A failed write stops the benchmark at once and reports the error text from
        // writeSheetPdf.
        if (writeSheetPdf(song, path, request, error) != SheetOutcome::Done) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        slowest = std::max<std::chrono::duration<double>>(slowest,
                                                          std::chrono::steady_clock::now() - start);
    }
    // The page count comes from a separate layout on A4 paper after the loop, so it adds no time
    // to the writes.
    state.counters["pages"] = static_cast<double>(
        layoutSheetFor(song, QPageSize(QPageSize::A4), kWithDrums).pages.size());
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
    state.counters["slowest_ms"] = slowest.count() * 1000.0;
    if (slowest > kPdfBudget) {
        // Going over budget marks the run as an error after all five writes have finished and
        // their counters have been filled.
        state.SkipWithError("a PDF took longer than its 1 s budget");
    }
}
// A fixed five iterations, so slowest_ms is always taken over five writes.
BENCHMARK(BM_WriteSheetPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriteSheetPages(benchmark::State& state) {
    const Song song = sheetSong();
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        QString error;
        SheetRequest request;
        request.options = kWithDrums;
        // Each iteration writes the pages into the same temporary directory at 150. The page count
        // comes back through the last argument, and the last iteration's value is kept.
        if (writeSheetPages(song, dir.path(), 150, request, error, &pages) != SheetOutcome::Done) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_WriteSheetPages)->Unit(benchmark::kMillisecond)->Iterations(2);

// The 1000-measure song with a mark on every note beside the same song without (arg 0): the
// layout alone and the whole PDF (target: within 15 %).
void BM_LayoutMarkedSong(benchmark::State& state) {
    // The argument selects the marks: 0 for none, kEveryMark for all. The layout uses default
    // options, not kWithDrums.
    const Song song = markedSong(static_cast<int>(state.range(0)));
    const QtSheetMetrics metrics;
    const SheetPaper paper = sheetPaper(kA4WidthMm, kA4HeightMm);
    std::size_t pages = 0;
    for (auto _ : state) {
        const SheetLayout sheet = layoutSheet(song, metrics, paper, {});
        pages = sheet.pages.size();
        benchmark::DoNotOptimize(sheet.pages.data());
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_LayoutMarkedSong)
    ->ArgName("marked")
    ->Arg(0)
    ->Arg(kEveryMark)
    ->Unit(benchmark::kMillisecond);

void BM_WriteMarkedSongPdf(benchmark::State& state) {
    const Song song = markedSong(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.pdf"));
    for (auto _ : state) {
        QString error;
        // A default SheetRequest, so these PDFs use default options too.
        if (writeSheetPdf(song, path, SheetRequest{}, error) != SheetOutcome::Done) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    // The size of the file from the last iteration, read before dir goes out of scope and
    // QTemporaryDir removes it.
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_WriteMarkedSongPdf)
    ->ArgName("marked")
    ->Arg(0)
    ->Arg(kEveryMark)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return lumora::bench::runOffscreenBenchmarks(argc, argv);
}

// A key press on the drawing surface to the repainted surface, on a song of
// 1000 measures: the note is written, its measure laid out again on all 21
// lines and the whole view composed and shown.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QKeyEvent>

#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "gui/app/MainWindow.h"
#include "gui/view/DrawingSurface.h"
#include "model/UiHost.h"
#include "playback/NullOut.h"

namespace {

constexpr int kMeasures = 1000;

void pressSpaceAt(lumora::gui::MainWindow& window, std::int16_t toolState, std::int16_t timeCode) {
    lumora::EditState& state = window.editState();
    state.ToolState = toolState;
    state.TimeCode = timeCode;
    state.OctaveShift = 0;
    state.CursorRow = 1;
    state.CursorColumn = 1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(window.EDITWINDOW, &press);
    window.EDITWINDOW->repaint();
}

// Each pair of presses splits the first quarter rest into an eighth note and an
// eighth rest (one column more on every line) and joins them back.
void BM_KeyPressToRepaint(benchmark::State& bench, lumora::gui::MainWindow& window) {
    bool split = false;
    for (auto _ : bench) {
        split = !split;
        if (split) {
            pressSpaceAt(window, 6, 1);
        } else {
            pressSpaceAt(window, 1, 0);
        }
    }
    bench.counters["EndColumn"] = window.song().SongHeader.EndColumn;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumora::gui::MainWindow window({}, std::make_unique<lumora::NullOut>());
    window.resize(1920, 1080);
    window.show();
    QCoreApplication::processEvents();
    {
        lumora::RecordingUiHost quiet;
        lumora::EditContext ctx{window.song(), window.playback(), quiet};
        for (int i = 0; i < kMeasures; ++i) {
            lumora::extendScore(ctx);
        }
        // Every line in use, so that the re-layout and the paint have all 21 to do.
        for (int line = 2; line < lumora::kLines; ++line) {
            window.song().Tracks[static_cast<std::size_t>(line)].shuxing = "旋律";
        }
    }
    window.MPaintAll();
    benchmark::RegisterBenchmark("BM_KeyPressToRepaint", BM_KeyPressToRepaint, std::ref(window))
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

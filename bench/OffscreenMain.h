#pragma once

#include <benchmark/benchmark.h>
#include <QGuiApplication>

namespace lumora::bench {

// The main of a drawing benchmark: fonts and pictures need a GUI application,
// but no screen.
inline int runOffscreenBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace lumora::bench

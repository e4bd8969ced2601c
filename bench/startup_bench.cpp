// Time from starting a fresh process to the main window's first painted score,
// on the offscreen platform: the process start, Qt, the tables, the default
// song, the window with all its controls and the first full paint.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "gui/app/MainWindow.h"
#include "gui/view/DrawingSurface.h"
#include "playback/NullOut.h"

namespace {

constexpr int kRuns = 15;
constexpr char kChildFlag[] = "--child";
constexpr char kPaintedLine[] = "painted";

// Reports the first paint of the score surface and ends the program.
class FirstPaint : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            std::puts(kPaintedLine);
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool done_ = false;
};

int runChild(int argc, char* argv[]) {
    QApplication app(argc, argv);
    lumora::gui::MainWindow window({}, std::make_unique<lumora::NullOut>());
    FirstPaint watcher;
    window.EDITWINDOW->installEventFilter(&watcher);
    window.resize(1920, 1080);
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::string_view(argv[1]) == kChildFlag) {
        return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
        bool painted = false;
        while (!painted && child.waitForReadyRead(10000)) {
            painted = child.readAllStandardOutput().contains(kPaintedLine);
        }
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        child.waitForFinished(10000);
        if (!painted) {
            std::fprintf(stderr, "run %d: no paint reported\n", run);
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "start to first painted window over %d runs: min %.1f ms, median %.1f ms, max %.1f ms"
        " (target: under 500 ms)\n",
        kRuns, times.front(), times[times.size() / 2], times.back());
    return 0;
}

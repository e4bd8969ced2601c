/*
 * Runs one WAV render off the GUI thread: start launches a std::thread that calls SaveWavFile on
 * the owned song copy, passing the cancel flag and a callback that stores progress. The result is
 * queued back as finished. The destructor cancels and joins, so deleting the job blocks until the
 * render stops.
 */
#include "gui/app/WavExportJob.h"

#include "files/WavExport.h"
#include "model/Song.h"

namespace lumora::gui {

WavExportJob::WavExportJob(std::unique_ptr<Song> song, std::string path, QObject* parent)
    : QObject(parent), song_(std::move(song)), path_(std::move(path)) {}

WavExportJob::~WavExportJob() {
    cancel();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void WavExportJob::start() {
    worker_ = std::thread([this] { run(); });
}

void WavExportJob::run() {
    WavRenderControl control;
    control.cancel = &cancel_;
    control.progress = [this](std::int64_t done, std::int64_t total) {
        // 250 done of 1000 gives 250; a zero total counts as complete, 1000.
        permille_.store(total > 0 ? static_cast<int>(done * 1000 / total) : 1000,
                        std::memory_order_relaxed);
    };
    std::string error;
    const bool ok = SaveWavFile(*song_, path_, WavRenderOptions{}, error, control);
    const QString reason = ok || cancelled() ? QString() : QString::fromStdString(error);
    // Queued to the GUI thread; dropped if the job is gone by then.
    QMetaObject::invokeMethod(
        this, [this, ok, reason] { emit finished(ok, reason); }, Qt::QueuedConnection);
}

}  // namespace lumora::gui

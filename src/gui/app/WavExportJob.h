#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace lumora {
struct Song;
}

namespace lumora::gui {

// One WAV export on a thread of its own, so that the window keeps answering
// through the minute a long song takes. It works on its own copy of the song.
class WavExportJob : public QObject {
    Q_OBJECT
  public:
    WavExportJob(std::unique_ptr<Song> song, std::string path, QObject* parent = nullptr);
    // Cancels a render still running and waits for it: it leaves no file.
    ~WavExportJob() override;

    void start();
    // From the GUI thread; the render stops within one chunk.
    void cancel() { cancel_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }
    // How much of the sound is written, 0..1000.
    int permille() const { return permille_.load(std::memory_order_relaxed); }

  signals:
    // On the GUI thread, once: ok, or the reason it failed (empty when cancelled).
    void finished(bool ok, const QString& error);

  private:
    void run();

    std::unique_ptr<Song> song_;
    std::string path_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> permille_{0};
    std::thread worker_;
};

}  // namespace lumora::gui

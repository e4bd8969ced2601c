// "存为 WAV 文件...": the song through the synthesiser into a WAV file, on a
// thread of its own behind a progress dialog that can cancel.
#include <QLineEdit>
#include <QProgressDialog>
#include <QTimer>

#include "gui/app/MainWindow.h"
#include "gui/app/WavExportJob.h"
#include "gui/app/WindowServices.h"
#include "model/UiHost.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

namespace {

constexpr char kSaveWavTitle[] = "将歌曲存为WAV文件";
constexpr char kWavFilter[] = "WAV文件 (*.wav)";
constexpr char kWavProgressText[] = "正在存为 WAV 文件...";
constexpr char kCancelText[] = "取消";
// A short song is done before the dialog would show.
constexpr int kShowAfterMillis = 500;
constexpr int kPollMillis = 100;

}  // namespace

void MainWindow::exportWavCommand() {
    if (wavExport_ != nullptr) {
        return;
    }
    const QString path = services_->saveFileName(
        QString::fromUtf8(kSaveWavTitle), QString::fromUtf8(kWavFilter), QStringLiteral("wav"),
        fileNameFromTitle(GeQuMingCheng->text(), QStringLiteral("wav")));
    if (path.isEmpty()) {
        return;
    }
    // As the MIDI export: only the copy is made under the lock, and a playback
    // in progress goes on.
    auto copy = live_->withSong([&] { return std::make_unique<Song>(song_); });
    wavExport_ = new WavExportJob(std::move(copy), path.toStdString(), this);

    auto* progress = new QProgressDialog(QString::fromUtf8(kWavProgressText),
                                         QString::fromUtf8(kCancelText), 0, 1000, this);
    progress->setWindowTitle(QString::fromUtf8(kAppTitle));
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setMinimumDuration(kShowAfterMillis);
    progress->setValue(0);
    WavExportJob* job = wavExport_;
    connect(progress, &QProgressDialog::canceled, job, &WavExportJob::cancel);
    auto* poll = new QTimer(progress);
    connect(poll, &QTimer::timeout, progress, [progress, job] {
        if (!job->cancelled()) {
            progress->setValue(job->permille());
        }
    });
    poll->start(kPollMillis);
    connect(job, &WavExportJob::finished, this,
            [this, job, progress](bool ok, const QString& error) {
                wavExport_ = nullptr;
                progress->deleteLater();
                job->deleteLater();
                if (!ok && !error.isEmpty()) {
                    services_->showMessage(error, QString::fromUtf8(kAppTitle));
                }
            });
    job->start();
}

}  // namespace lumora::gui

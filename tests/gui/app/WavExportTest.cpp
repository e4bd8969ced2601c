// 存为 WAV 文件...: the song rendered on a thread of its own behind a progress
// dialog that can cancel; a cancel leaves no file and an old one as it was.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <filesystem>

#include "WindowFixture.h"
#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "gui/app/MainWindow.h"
#include "model/UiHost.h"
#include "playback/FluidSynthConfig.h"

namespace {

// True when any SoundFont path from the environment configuration is a regular file; the tests
// that render audio skip without one.
bool haveSoundFont() {
    for (const std::string& path : lumora::FluidSynthConfig::fromEnvironment().soundFonts) {
        if (std::filesystem::is_regular_file(path)) {
            return true;
        }
    }
    return false;
}

// An empty array stands for a file that could not be opened.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a little-endian WAV header field at a byte offset; the caller must keep at + 4 within the
// array, as the earlier size check does.
quint32 le32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 le16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

}  // namespace

class WavExportTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    // One temporary folder serves every test; init() empties it first.
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Everything in the folder, hidden staging files included.
    QStringList folder() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Measures of sixteenths on the main melody, 2 s each at tempo 120.
    void writeMeasures(int count) {
        lumora::RecordingUiHost ui;
        lumora::EditContext ctx{window->song(), window->playback(), ui};
        for (int m = 0; m < count; ++m) {
            // The measure starts at the old end column; extendScore adds it, then sixteen columns
            // from there each get a note whose degree cycles 2, 3 … 8.
            const int start = window->song().SongHeader.EndColumn;
            lumora::extendScore(ctx);
            for (int i = 0; i < 16; ++i) {
                window->song().Tracks[1].writeYin(ctx, static_cast<std::int16_t>(start + i),
                                                  static_cast<std::uint8_t>(2 + i % 7), 2);
            }
        }
    }

  private slots:
    // Leftovers of an earlier test are removed so they cannot count as this test's output.
    void init() {
        QVERIFY(dir.isValid());
        for (const QString& name : folder()) {
            QVERIFY(QDir(dir.path()).remove(name));
        }
        openWindow();
    }
    void cleanup() { window.reset(); }

    void entryFollowsTheMidiExport() {
        QMenu* fileMenu = window->menuBar()->findChild<QMenu*>(QStringLiteral("文件"));
        QVERIFY(fileMenu);
        QStringList texts;
        for (QAction* item : fileMenu->actions()) {
            texts << item->text();
        }
        // indexOf gives -1 when the entry is missing, and value() gives an empty string past the
        // end, so both cases fail the checks rather than crash.
        const qsizetype midi = texts.indexOf(QStringLiteral("存为 MID格式文件..."));
        QVERIFY(midi >= 0);
        QCOMPARE(texts.value(midi + 1), QStringLiteral("存为 WAV 文件..."));
        QVERIFY(fileMenu->actions()[midi + 1]->isEnabled());
    }

    void completedExportIsAWavOfTheWholeSong() {
        if (!haveSoundFont()) {
            QSKIP("no General MIDI SoundFont installed");
        }
        writeMeasures(2);
        // The scripted services answer the save dialog with this path.
        services->paths = {path("song.wav")};
        window->action(QStringLiteral("存为 WAV 文件..."))->trigger();
        QCOMPARE(services->fileRequests.size(), std::size_t{1});
        QCOMPARE(services->fileRequests[0].title, QStringLiteral("将歌曲存为WAV文件"));
        QCOMPARE(services->fileRequests[0].filter, QStringLiteral("WAV文件 (*.wav)"));
        // The export runs on its own thread; the event loop is polled for up to a minute until it
        // ends.
        QTRY_VERIFY_WITH_TIMEOUT(!window->wavExportRunning(), 60000);
        QVERIFY(services->messages.empty());
        QCOMPARE(folder(), QStringList{QStringLiteral("song.wav")});

        const QByteArray wav = fileBytes(path("song.wav"));
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The RIFF size excludes the first 8 bytes; the fields below follow the 44-byte PCM
        // header: format at 20, channels at 22, rate at 24, bits at 34, data size at 40.
        QCOMPARE(le32(wav, 4), quint32(wav.size() - 8));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le16(wav, 20), quint16(1));  // PCM
        QCOMPARE(le16(wav, 22), quint16(2));  // stereo
        QCOMPARE(le32(wav, 24), quint32(44100));
        QCOMPARE(le16(wav, 34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(le32(wav, 40), quint32(wav.size() - 44));
        // Two measures of 2 s, then the release of their last note, at most 2 s.
        const qsizetype frames = (wav.size() - 44) / 4;
        QVERIFY2(frames >= 44100 * 4 && frames <= 44100 * 6, qPrintable(QString::number(frames)));
        // The largest absolute 16-bit sample must exceed 300, so the file holds sound and not
        // silence.
        int peak = 0;
        for (qsizetype at = 44; at + 1 < wav.size(); at += 2) {
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(wav.constData() + at))));
        }
        QVERIFY(peak > 300);
    }

    // The missing folder makes writing fail; this test needs no SoundFont, and it expects one
    // message, no file and no progress dialog left.
    void aFailureIsToldInAMessageAndLeavesNothing() {
        writeMeasures(1);
        services->paths = {path("missing/song.wav")};
        window->action(QStringLiteral("存为 WAV 文件..."))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window->wavExportRunning(), 60000);
        QCOMPARE(services->messages.size(), std::size_t{1});
        QCOMPARE(services->messages[0].title, QStringLiteral("Lumora"));
        QVERIFY(!services->messages[0].text.isEmpty());
        QCOMPARE(folder(), QStringList{});
        QVERIFY(window->findChild<QProgressDialog*>() == nullptr);
    }

    void cancelLeavesNoFileAndTheOldOneAlone_data() {
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("no file before") << false;
        QTest::newRow("an old file") << true;
    }
    void cancelLeavesNoFileAndTheOldOneAlone() {
        if (!haveSoundFont()) {
            QSKIP("no General MIDI SoundFont installed");
        }
        QFETCH(bool, oldFile);
        // A file holding "old" lets the test check that a cancelled export leaves it untouched.
        if (oldFile) {
            QFile old(path("song.wav"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        writeMeasures(300);  // ten minutes of sound: seconds to render
        services->paths = {path("song.wav")};
        window->action(QStringLiteral("存为 WAV 文件..."))->trigger();
        auto* dialog = window->findChild<QProgressDialog*>();
        QVERIFY(dialog);
        // The window goes on answering while the render advances.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible() && dialog->value() > 0, 60000);
        QVERIFY(window->wavExportRunning());
        // The dialog's only push button is taken as its cancel button, and its text confirms it.
        auto* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->wavExportRunning(), 30000);
        QVERIFY(services->messages.empty());
        // Only the old file may remain: neither the new file nor any staging file is left.
        QCOMPARE(folder(), oldFile ? QStringList{QStringLiteral("song.wav")} : QStringList{});
        if (oldFile) {
            QCOMPARE(fileBytes(path("song.wav")), QByteArray("old"));
        }
    }
};

QTEST_MAIN(WavExportTest)
#include "WavExportTest.moc"

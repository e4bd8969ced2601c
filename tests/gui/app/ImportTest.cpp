// 导入 MusicXML 文件... and 导入 MIDI 文件...: a score of another program
// becomes a new, unsaved, untitled song; a file that cannot be read changes nothing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <algorithm>

#include "WindowFixture.h"
#include "editing/EditContext.h"
#include "files/MidiExport.h"
#include "files/MusicXmlExport.h"
#include "files/SongFile.h"
#include "gui/app/ImportDialog.h"
#include "gui/app/MainWindow.h"
#include "harmony/KeyChordCodes.h"
#include "interchange/SmfWriter.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"

// Builds one two-measure song, writes it out as MIDI or MusicXML in a temporary folder, imports it
// through the menus, and compares the melodies. Hand-built MIDI files cover key detection and the
// choice of parts.
class ImportTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    // Holds every file the tests write. QTemporaryDir removes it by default when the test object
    // is destroyed.
    QTemporaryDir dir;
    // Built once in initTestCase. Later tests only read it or copy it.
    lumora::Song source;

    // The notes of the main melody, in order.
    static std::vector<int> melody(const lumora::Song& song) {
        // Only columns before EndColumn are read, and only codes 2 to 8 are kept. Every other code
        // is skipped, so two songs compare equal when the notes they strike match in order,
        // whatever the columns between them hold.
        std::vector<int> notes;
        for (int col = 0; col < song.SongHeader.EndColumn; ++col) {
            const int code = lumora::cellCode(song.ScoreGrid.note(col, lumora::kMainMelodyLine));
            if (code >= 2 && code <= 8) {
                notes.push_back(code);
            }
        }
        return notes;
    }
    QString writeFile(const char* name, const std::vector<std::uint8_t>& bytes) {
        // Returns an empty path when the file cannot be opened for writing.
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return {};
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    QString midiFile() {
        lumora::RecordingUiHost ui;
        lumora::PlaybackState playback;
        lumora::NullOut out;
        // The export is given a copy, so source stays as initTestCase built it.
        lumora::Song copy = source;
        lumora::MidiExportBuffer buffer = lumora::ExportMidi(copy, playback, out, ui);
        std::string error;
        return writeFile("song.mid", lumora::midiFileImage(buffer, error));
    }
    QString musicXmlFile() {
        // The MusicXML document's text is written as its raw bytes.
        const std::string text = lumora::musicXmlDocument(source);
        return writeFile("song.musicxml", std::vector<std::uint8_t>(text.begin(), text.end()));
    }

  private slots:
    void initTestCase() {
        // Runs once before all the tests. Without a temporary folder, no file could be written.
        QVERIFY(dir.isValid());
        // Two measures: 1 2 3 5 | 6 - 5 3, written through the note writer.
        lumora::RecordingUiHost ui;
        // The song is filled by writing cells through the same note writer the editor uses, not by
        // reading a file.
        lumora::PlaybackState playback;
        lumora::InitSong(source, ui);
        lumora::EditContext ctx{source, playback, ui};
        // Codes are one above the degrees written in the comment above. The 14 on the second beat
        // of the second measure lies outside 2 to 8, so melody() skips it. That is why seven codes
        // are expected from the eight written.
        const int notes[2][4] = {{2, 3, 4, 6}, {7, 14, 6, 4}};
        for (const auto& measure : notes) {
            // The first write at the end adds the measure; a quarter per two columns.
            const int start = source.SongHeader.EndColumn;
            // EndColumn is read again for each measure because the first write of the previous
            // measure extended it. If a measure starts at column s, its four beats go to columns
            // s, s + 2, s + 4 and s + 6.
            for (int beat = 0; beat < 4; ++beat) {
                source.Tracks[lumora::kMainMelodyLine].writeYin(
                    ctx, static_cast<std::int16_t>(start + 2 * beat),
                    static_cast<std::uint8_t>(measure[beat]), 0);
            }
        }
        QCOMPARE(melody(source), (std::vector<int>{2, 3, 4, 6, 7, 6, 4}));
    }
    void init() { openWindow(); }
    void cleanup() { window.reset(); }

    void bothFormatsBecomeANewUnsavedSong_data() {
        // Each row gives the menu entry to trigger and whether a MIDI file must be written for it.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("midi");
        QTest::newRow("MusicXML") << "导入 MusicXML 文件..." << false;
        QTest::newRow("MIDI") << "导入 MIDI 文件..." << true;
    }
    void bothFormatsBecomeANewUnsavedSong() {
        QFETCH(QString, entry);
        QFETCH(bool, midi);
        // One path is queued, and the scripted file dialog answers with it.
        services->paths.push_back(midi ? midiFile() : musicXmlFile());
        window->action(entry)->trigger();
        // The file dialog's title is the entry's text without the trailing dots.
        QCOMPARE(services->fileRequests.back().title,
                 midi ? QStringLiteral("导入 MIDI 文件") : QStringLiteral("导入 MusicXML 文件"));
        QCOMPARE(melody(song()), melody(source));
        // The import leaves the song untitled, marked changed by the asterisk, and with no undo
        // step to return to the song before it.
        QCOMPARE(song().CurrentFileName, std::string(lumora::kUntitledFileName));
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS*"));
        QVERIFY(window->isModified());
        QVERIFY(!window->action(QStringLiteral("撤销"))->isEnabled());
        QVERIFY(services->messages.empty());
    }

    void aFileThatCannotBeReadChangesNothing() {
        // The song's bytes before the import, compared afterwards to show that the failed import
        // changed nothing.
        const std::vector<std::uint8_t> before =
            lumora::encodeSongFile(song(), song().SongHeader.Title).bytes;
        // Six bytes that begin with the MIDI header identifier and then stop short.
        services->paths.push_back(writeFile("broken.mid", {'M', 'T', 'h', 'd', 0, 0}));
        window->action(QStringLiteral("导入 MIDI 文件..."))->trigger();
        QCOMPARE(services->messages.size(), std::size_t{1});
        QVERIFY(services->messages[0].text.startsWith(QStringLiteral("不能读取 MIDI 文件")));
        QVERIFY(lumora::encodeSongFile(song(), song().SongHeader.Title).bytes == before);
    }

    // A scale of D major in a file without a key signature: the reader finds the key.
    QString fileInD() {
        // Fifteen notes, each 96 ticks long and each starting where the last one ended, going up
        // the scale and back down.
        lumora::test::Track t;
        int tick = 0;
        for (const int key : {62, 64, 66, 67, 69, 71, 73, 74, 73, 71, 69, 67, 66, 64, 62}) {
            t.note(tick, 96, key);
            tick += 96;
        }
        return writeFile("d.mid", lumora::test::oneTrack(t));
    }

    void theKeyFoundFromTheNotesIsOfferedBeforeTheImport_data() {
        // Rows give whether the key offer is cancelled, the key to answer with, and the fifths of
        // the song's key expected afterwards.
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("answer");  // fifths; 99 keeps the key offered
        QTest::addColumn<int>("written");
        // With no answer set, the song takes the offered 2 fifths. A cancelled import leaves the
        // default song with 0 fifths.
        QTest::newRow("kept") << false << 99 << 2;
        QTest::newRow("changed to bE") << false << -3 << -3;
        QTest::newRow("cancelled") << true << 99 << 0;
    }
    void theKeyFoundFromTheNotesIsOfferedBeforeTheImport() {
        QFETCH(bool, cancel);
        QFETCH(int, answer);
        QFETCH(int, written);
        const std::vector<std::uint8_t> before =
            lumora::encodeSongFile(song(), song().SongHeader.Title).bytes;
        services->cancelImportKey = cancel;
        // 99 leaves importKey unset, so the scripted offer keeps the key it was given.
        if (answer != 99) {
            services->importKey = answer;
        }
        services->paths.push_back(fileInD());
        window->action(QStringLiteral("导入 MIDI 文件..."))->trigger();
        QCOMPARE(services->keyOffers.size(), std::size_t{1});
        // The offer states the key the notes suggest and carries its 2 fifths, whatever answer
        // follows.
        QCOMPARE(services->keyOffers[0].found, QStringLiteral("文件没有调号，按音符判断为 1=D。"));
        QCOMPARE(services->keyOffers[0].fifths, 2);
        QCOMPARE(lumora::keyFifthsOfDiao(static_cast<std::uint8_t>(song().SongHeader.Diao)),
                 written);
        // The answer was the user's own: no box repeats what the dialog said.
        QVERIFY(services->messages.empty());
        if (cancel) {
            QVERIFY(lumora::encodeSongFile(song(), song().SongHeader.Title).bytes == before);
        } else {
            QVERIFY(window->isModified());
        }
    }

    // A piano of block chords in G, then a track named Vocal (program 54) of a tune, with the
    // key signature of G and a 4/4 time signature: the key stands, the parts are to choose from.
    QString pianoAndVocal() {
        // Sixteen chords, each 192 ticks long. Odd-numbered chords are moved down 5, so keys range
        // from 50 (55 - 5) to 62, and there are 16 × 3 = 48 notes. The dialog is expected to show
        // exactly this range and count.
        lumora::test::Track piano;
        piano.name("Piano").program(0, 0).key(0, 1, false).time(0, 4, 2);
        for (int h = 0; h < 16; ++h) {
            for (const int key : {55, 59, 62}) {
                piano.note(h * 192, 192, key - (h % 2) * 5);
            }
        }
        lumora::test::Track vocal;
        vocal.name("Vocal").program(1, 53);
        // The eight-note tune is repeated four times, giving 32 quarters with keys from 67 to 74.
        for (int q = 0; q < 32; ++q) {
            const int tune[] = {67, 69, 71, 72, 74, 72, 71, 69};
            vocal.note(q * 96, 96, tune[q % 8], 1);
        }
        return writeFile("band.mid", lumora::test::smf(1, 96, {piano.data(), vocal.data()}));
    }
    // The degrees struck on a line, in order.
    std::vector<int> notesOn(int line) {
        // Like melody(), but on any line, and it turns each code into a degree by subtracting 1:
        // code 2 becomes degree 1.
        std::vector<int> notes;
        for (int col = 0; col < song().SongHeader.EndColumn; ++col) {
            const int code = lumora::cellCode(song().ScoreGrid.note(col, line));
            if (code >= 2 && code <= 8) {
                notes.push_back(code - 1);
            }
        }
        return notes;
    }

    void theDialogListsThePartsAndTheKey() {
        services->paths.push_back(pianoAndVocal());
        window->action(QStringLiteral("导入 MIDI 文件..."))->trigger();
        QCOMPARE(services->importQuestions.size(), std::size_t{1});
        const lumora::gui::ImportQuestion& q = services->importQuestions[0];
        // No found text is shown, because the file's own key fits its notes.
        QVERIFY(q.found.isEmpty());  // the file's key fits its notes
        QCOMPARE(q.fifths, 1);
        QCOMPARE(q.parts.size(), std::size_t{2});
        QCOMPARE(q.parts[0].name, QStringLiteral("Piano"));
        // Programs are listed counting from one: program 0 shows as 1, and program 53 shows as 54.
        QCOMPARE(q.parts[0].instrument, QStringLiteral("1 钢琴(壮丽的)"));
        QCOMPARE(q.parts[0].range, QStringLiteral("D3～D4"));
        QCOMPARE(q.parts[0].notes, 48);
        QCOMPARE(q.parts[1].name, QStringLiteral("Vocal"));
        QCOMPARE(q.parts[1].instrument, QStringLiteral("54 哆 (人声)"));
        QCOMPARE(q.parts[1].range, QStringLiteral("G4～D5"));
        QCOMPARE(q.parts[1].notes, 32);
        // The vocal part, index 1, is offered as the melody.
        QCOMPARE(q.melody, 1);
        // The tune in G: 1 2 3 4 5 4 3 2; the piano is left out, and the dialog said so.
        QCOMPARE(lumora::keyFifthsOfDiao(static_cast<std::uint8_t>(song().SongHeader.Diao)), 1);
        const std::vector<int> tune = notesOn(lumora::kMainMelodyLine);
        QCOMPARE(std::vector<int>(tune.begin(), tune.begin() + 8),
                 (std::vector<int>{1, 2, 3, 4, 5, 4, 3, 2}));
        // The piano is not written to the next line, because all parts were not asked for.
        QVERIFY(notesOn(lumora::kMainMelodyLine + 1).empty());
        // On failure, the message shows the first message box's text.
        QVERIFY2(services->messages.empty(),
                 qPrintable(services->messages.empty() ? QString() : services->messages[0].text));
    }

    void thePickChangesTheMelody_data() {
        // Each row gives the index of the part chosen as melody, whether all parts are taken, the
        // name expected on the main line, and the name expected on the line after it.
        QTest::addColumn<int>("melody");
        QTest::addColumn<bool>("allParts");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("second");  // the name on the next line, empty when none
        QTest::newRow("vocal alone") << 1 << false << "Vocal"
                                     << "";
        QTest::newRow("piano alone") << 0 << false << "Piano"
                                     << "";
        QTest::newRow("vocal and all") << 1 << true << "Vocal"
                                       << "Piano";
        QTest::newRow("piano and all") << 0 << true << "Piano"
                                       << "Vocal";
    }
    void thePickChangesTheMelody() {
        QFETCH(int, melody);
        QFETCH(bool, allParts);
        QFETCH(QString, main);
        QFETCH(QString, second);
        // The scripted dialog answers with this melody and this choice of parts.
        services->importMelody = melody;
        services->importAllParts = allParts;
        services->paths.push_back(pianoAndVocal());
        window->action(QStringLiteral("导入 MIDI 文件..."))->trigger();
        const auto& tracks = song().Tracks;
        QCOMPARE(QString::fromStdString(tracks[lumora::kMainMelodyLine].name), main);
        // The piano's top notes are D and B of G: 5 and 3.
        QCOMPARE(notesOn(lumora::kMainMelodyLine).front(), main == "Piano" ? 5 : 1);
        // The next line holds notes exactly when all parts were taken.
        QCOMPARE(notesOn(lumora::kMainMelodyLine + 1).empty(), second.isEmpty());
        if (!second.isEmpty()) {
            QCOMPARE(QString::fromStdString(tracks[lumora::kMainMelodyLine + 1].name), second);
        }
        QVERIFY(services->messages.empty());
    }

    // Seven sharps are beyond the dialog's keys: confirmed as it opens, the dialog keeps the
    // file's key, as the import of a file of one part (no dialog) does.
    void aKeyBeyondTheDialogsStaysWhenConfirmed() {
        // Writes the same seven-sharp tune, either alone or with a second track of chords. Only
        // the two-track file gets a dialog.
        auto file = [&](bool withPiano) {
            lumora::test::Track melody;
            melody.key(0, 7, false).time(0, 4, 2);
            for (int q = 0; q < 32; ++q) {
                const int tune[] = {61, 63, 65, 66, 68, 66, 65, 63};
                melody.note(q * 96, 96, tune[q % 8]);
            }
            lumora::test::Track piano;
            for (int h = 0; h < 16; ++h) {
                for (const int key : {49, 53, 56}) {
                    piano.note(h * 192, 192, key, 1);
                }
            }
            return writeFile(withPiano ? "cs2.mid" : "cs1.mid",
                             withPiano ? lumora::test::smf(1, 96, {melody.data(), piano.data()})
                                       : lumora::test::oneTrack(melody));
        };
        // The one-part import runs without a dialog. The key it gives the song is the one the
        // confirmed dialog must match.
        services->paths.push_back(file(false));
        window->action(QStringLiteral("导入 MIDI 文件..."))->trigger();
        QVERIFY(services->importQuestions.empty());
        const auto alone = song().SongHeader.Diao;
        services->confirmImportDialog = true;
        // The first import left the song changed, so the second import asks about saving first.
        // Discard answers that question.
        services->saveAnswer = lumora::gui::SaveChangesAnswer::Discard;
        services->paths.push_back(file(true));
        window->action(QStringLiteral("导入 MIDI 文件..."))->trigger();
        QCOMPARE(services->importQuestions.size(), std::size_t{1});
        QCOMPARE(services->importQuestions[0].fifths, 7);
        QCOMPARE(song().SongHeader.Diao, alone);
        // All 32 tune notes reach the main line, so the tune is the part taken as melody.
        QCOMPARE(notesOn(lumora::kMainMelodyLine).size(), std::size_t{32});
    }

    void theDialogAnswersWhatIsPicked() {
        // The dialog is built straight from a hand-made question, with no file behind it.
        lumora::gui::ImportQuestion q;
        q.found = QStringLiteral("文件没有调号，按音符判断为 1=D。");
        q.fifths = 2;
        q.parts = {{"Piano", "1 钢琴(壮丽的)", "D3～D4", 48},
                   {"", "33 贝司", "E1～E2", 30},
                   {"Vocal", "54 哆 (人声)", "G4～D5", 32}};
        q.melody = 2;
        lumora::gui::ImportDialog dialog(q);
        QVERIFY(dialog.findChildren<QLabel*>().size() >= 1);
        QVERIFY(std::ranges::any_of(dialog.findChildren<QLabel*>(),
                                    [&](const QLabel* l) { return l->text() == q.found; }));
        // The key box shows the question's 2 fifths as 1=D.
        QCOMPARE(dialog.keys->currentText(), QStringLiteral("1=D"));
        QCOMPARE(dialog.parts->rowCount(), 3);
        // The table's columns are name, instrument, range and note count. An empty name still gets
        // its own row.
        QCOMPARE(dialog.parts->item(1, 1)->text(), QStringLiteral("33 贝司"));
        QCOMPARE(dialog.parts->item(2, 2)->text(), QStringLiteral("G4～D5"));
        QCOMPARE(dialog.parts->item(0, 3)->text(), QStringLiteral("48"));
        QVERIFY(!dialog.allParts->isChecked());
        // An untouched dialog answers with the question's own key and melody.
        lumora::gui::ImportAnswer a = dialog.answer();
        QCOMPARE(a.fifths, 2);
        QCOMPARE(a.melody, 2);
        QVERIFY(!a.allParts);

        dialog.parts->selectRow(0);
        dialog.allParts->setChecked(true);
        // Choosing row 0 makes it the melody, and 1=bE gives -3 fifths.
        dialog.keys->setCurrentIndex(dialog.keys->findText(QStringLiteral("1=bE")));
        a = dialog.answer();
        QCOMPARE(a.fifths, -3);
        QCOMPARE(a.melody, 0);
        QVERIFY(a.allParts);

        // A file of one part: only the key is asked.
        q.parts.clear();
        // With no parts, the dialog creates neither the table nor the check box, and the melody it
        // answers is 0.
        const lumora::gui::ImportDialog keyOnly(q);
        QVERIFY(keyOnly.parts == nullptr && keyOnly.allParts == nullptr);
        QCOMPARE(keyOnly.answer().melody, 0);
    }

    void aDroppedScoreIsImported() {
        QMimeData data;
        // The same MIDI file the menu tests use, given as a local file URL in the dropped data.
        data.setUrls({QUrl::fromLocalFile(midiFile())});
        // A drop arrives after the drag has entered the window.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // The drop arrives without any file dialog, and the file is imported just as the menu
        // would import it.
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        QCOMPARE(melody(song()), melody(source));
        QVERIFY(services->messages.empty());
    }
};

QTEST_MAIN(ImportTest)
#include "ImportTest.moc"

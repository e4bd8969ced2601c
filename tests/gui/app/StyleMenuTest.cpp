// The 配器风格 menu: every style can be applied, shows itself checked, and
// is one step of the song's history.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "WindowFixture.h"
#include "arrangement/ArrangementStyle.h"
#include "files/SongFile.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NewGequ.h"
#include "harmony/DialogDriver.h"
#include "model/LineKinds.h"

class StyleMenuTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    // The menu is looked up by object name; an empty list when it is missing makes the count check
    // fail instead of dereferencing null.
    QList<QAction*> entries() {
        QMenu* menu = window->findChild<QMenu*>(QStringLiteral("配器风格"));
        return menu ? menu->actions() : QList<QAction*>{};
    }
    // Returns the texts of the checked entries in menu order, so a list of exactly one name proves
    // a single check.
    QStringList checked() {
        QStringList names;
        for (QAction* entry : entries()) {
            if (entry->isChecked()) {
                names << entry->text();
            }
        }
        return names;
    }
    // The encoded file bytes allow a whole-song comparison, so undo can be checked as restoring
    // the song exactly.
    std::vector<std::uint8_t> songBytes() {
        return lumora::encodeSongFile(song(), song().SongHeader.Title).bytes;
    }
    // Two measures of quarter notes on the main melody: the digit key, then a
    // click past the end adds a measure and clicks write the notes.
    void writeMelody() {
        for (int measure = 0; measure < 2; ++measure) {
            const int first = song().SongHeader.EndColumn;
            QTest::keyClick(window->EDITWINDOW, Qt::Key_1 + measure);
            clickCell(60, 1);
            for (int beat = 0; beat < 4; ++beat) {
                // Beats are two columns apart: with EndColumn at 10 before the measure is added,
                // the clicks land on columns 10, 12, 14 and 16.
                clickCell(first + 2 * beat, 1);
            }
            QTest::keyClick(window->EDITWINDOW, Qt::Key_Escape);
        }
    }

  private slots:
    void init() { openWindow(); }
    void cleanup() { window.reset(); }

    void everyStyleIsThereInMenuOrder() {
        const QList<QAction*> shown = entries();
        // There is one entry per style, in the same order as arrangementStyles.
        QCOMPARE(shown.size(), lumora::kStyleCount);
        for (int i = 0; i < lumora::kStyleCount; ++i) {
            const std::string_view text =
                lumora::arrangementStyles()[static_cast<std::size_t>(i)].menuText;
            QCOMPARE(shown[i]->text(), QString::fromUtf8(text.data(), text.size()));
            QVERIFY(shown[i]->isEnabled());
        }
    }

    void aStyleIsCheckedOnceAppliedAndUndoneInOneStep() {
        writeMelody();
        const std::vector<std::uint8_t> before = songBytes();
        const QList<QAction*> shown = entries();
        shown[0]->trigger();
        QCOMPARE(checked(), QStringList{shown[0]->text()});
        QVERIFY(songBytes() != before);
        // A chord-line code counts as a chord when it is neither empty, a rest nor a bar line.
        const auto isChord = [](std::uint8_t code) {
            return code != 0 && code != lumora::kCodeRest && code != lumora::kCodeBar;
        };
        bool chords = false;
        for (int col = 1; col < song().SongHeader.EndColumn; ++col) {
            chords = chords || isChord(song().ScoreGrid.note(col, lumora::kChordLine));
        }
        QVERIFY(chords);
        QVERIFY(std::any_of(song().Tracks.begin(), song().Tracks.end(),
                            [](const auto& t) { return t.shuxing == lumora::kKindDrums; }));

        window->action(QStringLiteral("撤销"))->trigger();
        // Byte equality after one 撤销 shows that the chords, drums and all other changes were a
        // single step.
        QVERIFY(songBytes() == before);
        window->action(QStringLiteral("重做"))->trigger();
        QVERIFY(songBytes() != before);

        // Another style takes the check; a new song clears it.
        shown[5]->trigger();
        QCOMPARE(checked(), QStringList{shown[5]->text()});
        // Discard answers the save prompt for the modified song, and Command2 then confirms the
        // new-song dialog.
        services->saveAnswer = lumora::gui::SaveChangesAnswer::Discard;
        ModalSteps steps(*window->newGequ, [&] { window->newGequ->Command2->click(); });
        window->newSongCommand();
        QVERIFY(steps.closedByTheSteps());
        QVERIFY(checked().isEmpty());
    }

    void aSongWithoutNotesIsRefusedAndNothingIsChecked() {
        const std::vector<std::uint8_t> before = songBytes();
        // The fresh song has no notes, so applying a style must give one message, no check and an
        // unchanged song.
        entries()[2]->trigger();
        QCOMPARE(services->messages.size(), std::size_t{1});
        QVERIFY(checked().isEmpty());
        QVERIFY(songBytes() == before);
    }
};

QTEST_MAIN(StyleMenuTest)
#include "StyleMenuTest.moc"

// Typing on the main window: the jianpu entry bar, text pasted from the
// clipboard, the dot, dash and triplet keys, 保持时值 and the tempo box.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include "ScriptedServices.h"
#include "WindowFixture.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "gui/app/MainWindow.h"
#include "gui/editing/NoteToolBars.h"
#include "gui/editing/TextEntryBar.h"
#include "gui/view/DrawingSurface.h"

// Each test slot gets a fresh window from init() and loses it in cleanup(), so every test starts
// from an empty song with no undo history.
class TextEntryTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    // Looks up a window action by its UTF-8 menu text, so the tests can name actions such as 撤销 or
    // 粘贴 as they appear.
    QAction* action(const char* name) { return window->action(QString::fromUtf8(name)); }
    lumora::gui::TextEntryBar& bar() { return *window->textEntry; }
    QString preview() { return bar().preview->text(); }
    // Copies every measure from 1 through the current count and renders it as jianpu text; when
    // copyMeasures yields nothing the result is an empty string, so the comparisons never
    // dereference an empty block.
    std::string melodyText() {
        const int count = lumora::measureCount(song());
        const auto block = lumora::copyMeasures(song(), {1, count});
        return block ? lumora::jianpuText(*block) : std::string();
    }
    // Columns of the picture that hold a dark pixel.
    static int inkColumns(const QImage& image) {
        // A column counts once: the break stops at its first pixel whose gray level is below 100,
        // so a digit six pixels wide adds 6 however tall it is.
        int columns = 0;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qGray(image.pixel(x, y)) < 100) {
                    ++columns;
                    break;
                }
            }
        }
        return columns;
    }
    // Clearing first makes each call replace the bar's text rather than append to it; keyClicks
    // sends one key per character, so the preview updates as if typed.
    void typeInBar(const QString& text) {
        bar().line->clear();
        QTest::keyClicks(bar().line, text);
    }

  private slots:
    // The clipboard is cleared before the window opens so that 粘贴 starts disabled, which
    // pastedTextIsWrittenAsTyped checks.
    void init() {
        QGuiApplication::clipboard()->clear();
        openWindow();
    }
    void cleanup() { window.reset(); }

    void theBarShowsWhatWillBeWrittenAndEnterWritesOneStep() {
        QVERIFY(!bar().isVisible());
        QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(bar().isVisible());
        QVERIFY(bar().line->hasFocus());

        // Digits run together are separate notes: 1234 fills four beats in measure 1, and the lone
        // 5 leaves measure 2 three beats short.
        typeInBar(QStringLiteral("1234 5"));
        QCOMPARE(preview(), QStringLiteral("第 2 小节少了三拍"));
        QTest::keyClicks(bar().line, QStringLiteral("---"));
        QCOMPARE(preview(), QStringLiteral("第 1–2 小节：1 2 3 4 | 5 - - - |"));
        // The preview writes nothing; only Return or Enter changes the song.
        QCOMPARE(lumora::measureCount(song()), 0);
        // Beside it the measures as the score will draw them: digits and bar lines in ink.
        QVERIFY(bar().picture->isVisible());
        QVERIFY(inkColumns(bar().picture->pixmap().toImage()) > 20);
        // A fourth dash makes measure 2 too long, which hides the picture; Backspace restores the
        // valid text before it is written.
        QTest::keyClicks(bar().line, QStringLiteral("-"));
        QVERIFY(!bar().picture->isVisible());
        QTest::keyClick(bar().line, Qt::Key_Backspace);

        QTest::keyClick(bar().line, Qt::Key_Return);
        QCOMPARE(melodyText(), std::string("1 2 3 4 | 5 - - - |"));
        QVERIFY(bar().line->text().isEmpty());
        // The cursor waits after the text for the next phrase.
        QCOMPARE(window->HSCROLL->value() + window->editState().CursorColumn,
                 song().SongHeader.EndColumn);
        // The preview numbers this phrase as measure 3 because the cursor now stands after the two
        // written measures.
        typeInBar(QStringLiteral("3 3 5 6"));
        QCOMPARE(preview(), QStringLiteral("第 3 小节：3 3 5 6 |"));
        // The keypad Enter key writes just as Return does.
        QTest::keyClick(bar().line, Qt::Key_Enter);
        QCOMPARE(melodyText(), std::string("1 2 3 4 | 5 - - - | 3 3 5 6 |"));

        // Each text is one step.
        action("撤销")->trigger();
        QCOMPARE(melodyText(), std::string("1 2 3 4 | 5 - - - |"));
        action("撤销")->trigger();
        QCOMPARE(lumora::measureCount(song()), 0);
    }

    void aFaultStaysInTheBarAndWritesNothing() {
        action("简谱输入栏")->trigger();
        // The second measure holds five one-beat notes, one beat more than it has room for.
        typeInBar(QStringLiteral("1 2 3 4 | 5 6 7 1' 2' |"));
        QCOMPARE(preview(), QStringLiteral("第 2 小节多了一拍"));
        // Return on faulty text keeps the text and the fault, writes nothing, leaves undo disabled
        // and raises no message box.
        QTest::keyClick(bar().line, Qt::Key_Return);
        QCOMPARE(lumora::measureCount(song()), 0);
        QVERIFY(!action("撤销")->isEnabled());
        QCOMPARE(bar().line->text(), QStringLiteral("1 2 3 4 | 5 6 7 1' 2' |"));
        QCOMPARE(preview(), QStringLiteral("第 2 小节多了一拍"));
        QVERIFY(services->messages.empty());

        // Esc hands the keys back to the score.
        QTest::keyClick(bar().line, Qt::Key_Escape);
        QVERIFY(!bar().isVisible());
        QVERIFY(window->EDITWINDOW->hasFocus());
    }

    void theBarFollowsTheCursorsMeasure() {
        action("简谱输入栏")->trigger();
        // These eight notes make two full measures, so the next phrase is previewed as measure 3.
        typeInBar(QStringLiteral("1234 5671'"));
        QTest::keyClick(bar().line, Qt::Key_Return);
        typeInBar(QStringLiteral("3356"));
        QCOMPARE(preview(), QStringLiteral("第 3 小节：3 3 5 6 |"));
        // Clicking a cell in measure 2 retargets the preview there without retyping.
        clickCell(12, 1);
        QCOMPARE(preview(), QStringLiteral("第 2 小节：3 3 5 6 |"));
    }

    void pastedTextIsWrittenAsTyped() {
        QVERIFY(!action("粘贴")->isEnabled());
        QGuiApplication::clipboard()->setText(QStringLiteral("5 3 2 1\n| 1 - - - |"));
        QVERIFY(action("粘贴")->isEnabled());
        window->EDITWINDOW->setFocus();
        // The newline in the clipboard text is read like a space, and the leading bar does not
        // produce an empty measure.
        QTest::keyClick(window->EDITWINDOW, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(melodyText(), std::string("5 3 2 1 | 1 - - - |"));
        QVERIFY(!bar().isVisible());

        // Text that does not fit opens the bar on it, with the fault.
        QGuiApplication::clipboard()->setText(QStringLiteral("5 3 2"));
        // Three beats leave measure 3 one beat short, so nothing is written and the bar opens on
        // the text with its fault.
        action("粘贴")->trigger();
        QCOMPARE(melodyText(), std::string("5 3 2 1 | 1 - - - |"));
        QVERIFY(bar().isVisible());
        QCOMPARE(bar().line->text(), QStringLiteral("5 3 2"));
        QCOMPARE(preview(), QStringLiteral("第 3 小节少了一拍"));
    }

    void dotDashTripletKeysAndKeepTimeValue() {
        addMeasureByClick(5, 1);  // the first measure
        clickCell(1, 1);
        // Sends each key to the score widget, as typing on the score does.
        const auto press = [this](std::initializer_list<Qt::Key> keys) {
            for (Qt::Key key : keys) {
                QTest::keyClick(window->EDITWINDOW, key);
            }
        };
        // The period dots the 5, and the following rest shortens to an underlined half beat,
        // keeping four beats: 1.5 + 0.5 + 1 + 1.
        press({Qt::Key_5, Qt::Key_Space, Qt::Key_Period});
        QCOMPARE(melodyText(), std::string("5. 0_ 0 0 |"));
        clickCell(1, 1);
        press({Qt::Key_5, Qt::Key_Space, Qt::Key_Minus});
        QCOMPARE(melodyText(), std::string("5 - 0 0 |"));
        // T sets TripletMode to -1 and checks the Y3LianYin toolbar button; the second T turns it
        // back to 0.
        press({Qt::Key_T});
        QCOMPARE(window->editState().TripletMode, -1);
        QVERIFY(window->noteToolBars().button(QStringLiteral("Y3LianYin"))->isChecked());
        press({Qt::Key_T});
        QCOMPARE(window->editState().TripletMode, 0);

        // Without 保持时值 the next digit starts from no underline and no dot.
        clickCell(1, 1);
        // Typing the digit 3 after E and F resets TimeCode and OctaveShift to 0 while 保持时值 is off.
        press({Qt::Key_5, Qt::Key_E, Qt::Key_F, Qt::Key_3});
        QCOMPARE(window->editState().TimeCode, 0);
        QCOMPARE(window->editState().OctaveShift, 0);
        QVERIFY(!action("保持时值")->isChecked());
        action("保持时值")->trigger();
        // With 保持时值 on, the values set by E and F survive the digit; 0 and 2 keep OctaveShift at
        // 1, and once it is off again the digit 4 resets TimeCode.
        press({Qt::Key_5, Qt::Key_E, Qt::Key_F, Qt::Key_3});
        QCOMPARE(window->editState().TimeCode, 1);
        QCOMPARE(window->editState().OctaveShift, 1);
        press({Qt::Key_0, Qt::Key_2});
        QCOMPARE(window->editState().OctaveShift, 1);
        action("保持时值")->trigger();
        press({Qt::Key_4});
        QCOMPARE(window->editState().TimeCode, 0);
    }

    // Clicking the tempo label opens a spin box limited to 60 through 200; Return commits and
    // hides it, updating the song, the slider and the label together.
    void theTempoIsTypedInItsBox() {
        const int before = song().SongHeader.Tempo;
        QTest::mouseClick(window->SuDu_Text, Qt::LeftButton);
        QVERIFY(window->SuDu_Box->isVisible());
        QCOMPARE(window->SuDu_Box->value(), before);
        QCOMPARE(window->SuDu_Box->minimum(), 60);
        QCOMPARE(window->SuDu_Box->maximum(), 200);
        QTest::keyClicks(window->SuDu_Box, QStringLiteral("88"));
        QTest::keyClick(window->SuDu_Box, Qt::Key_Return);
        QVERIFY(!window->SuDu_Box->isVisible());
        QCOMPARE(song().SongHeader.Tempo, 88);
        QCOMPARE(window->SUDU_SLIDE->value(), 88);
        QVERIFY(window->SuDu_Text->text().contains(QStringLiteral("88")));

        QTest::mouseClick(window->SuDu_Text, Qt::LeftButton);
        QTest::keyClicks(window->SuDu_Box, QStringLiteral("150"));
        // Escape drops the typed 150, so the tempo stays 88.
        QTest::keyClick(window->SuDu_Box, Qt::Key_Escape);
        QCOMPARE(song().SongHeader.Tempo, 88);

        // One undo returns to the first tempo, so the Return commit was a single step and Escape
        // added none.
        action("撤销")->trigger();
        QCOMPARE(song().SongHeader.Tempo, before);
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TextEntryTest)
#include "TextEntryTest.moc"

// 记号 on the main window: its entries, each toggling its mark on the edit
// cursor's measure or the selection as one step of the history, the status
// bar's names and numbers, the bar line's menu on a right click, and the
// pickup from the new-song dialog and from 弱起小节....
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "WindowFixture.h"
#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/MarkCommands.h"
#include "editing/MeasureEdit.h"
#include "files/SongFile.h"
#include "gui/app/LyricsFlowDialog.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NewGequ.h"
#include "gui/app/PickupDialog.h"
#include "harmony/DialogDriver.h"
#include "model/UiHost.h"

using lumora::MarkEntry;

class MarkMenuTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    void key(Qt::Key k) { QTest::keyClick(window->EDITWINDOW, k); }
    QAction* action(const QString& name) { return window->action(name); }
    QAction* entry(MarkEntry e) {
        const std::string_view text = lumora::markEntryInfo(e).text;
        return action(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    bool marked(int first, int last, MarkEntry e) {
        return lumora::hasMark(song(), first, last, e);
    }
    std::vector<std::uint8_t> file() { return lumora::encodeSongFile(song(), "").bytes; }
    QString status() {
        QCoreApplication::processEvents();
        return window->findChild<QLabel*>(QStringLiteral("statusPlace"))->text();
    }
    // A measure past the end, opening with the note of the digit key; the
    // bars of four stand at columns 0, 9, 18, 27 and 36.
    void appendMeasure(Qt::Key digit) {
        const int first = song().SongHeader.EndColumn;
        key(digit);
        clickCell(60, 1);
        clickCell(first, 1);
        key(Qt::Key_Escape);
    }
    // Row 4 (a line of no kind): the click only places the cursor.
    void cursorTo(int column) { clickCell(column, 4); }
    QStringList texts(const QList<QAction*>& actions) {
        QStringList list;
        for (QAction* a : actions) {
            list << (a->isSeparator() ? QString() : a->text());
        }
        return list;
    }
    // Text committed by an input method, as Chinese is typed.
    static void commit(QWidget* box, const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(box, &event);
    }
    // Chooses the entry of the list whose text is given, as a user does.
    static void choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
    }

  private slots:
    void init() {
        openWindow();
        for (const Qt::Key digit : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_5}) {
            appendMeasure(digit);
        }
        QCOMPARE(lumora::barColumns(song()), (std::vector<std::int16_t>{0, 9, 18, 27, 36}));
    }
    void cleanup() { window.reset(); }

    // 输入歌词...: the preview says where the verse goes or why it cannot, and
    // 确认 flows it from the cursor's note as one step of the history.
    void lyricsDialogPreviewsAndFlowsAVerseInOneStep() {
        lumora::RecordingUiHost quiet;
        lumora::EditContext ctx{song(), window->playback(), quiet};
        QVERIFY(lumora::setLineKind(ctx, 2, "歌词"));
        lumora::LyricsFlowDialog& dialog = *window->lyricsFlowDialog;
        cursorTo(10);  // the first note of measure 2
        {
            ModalSteps steps(dialog, [&] {
                QCOMPARE(dialog.lines->currentData().toInt(), 2);
                QCOMPARE(dialog.previewText(), QString());
                QVERIFY(!dialog.confirm->isEnabled());
                // Each character the input method commits moves the last note named.
                commit(dialog.text, QStringLiteral("春"));
                QCOMPARE(dialog.previewText(), QStringLiteral("1 个音符：第 2 小节第 1 个音"));
                commit(dialog.text, QStringLiteral("夏"));
                QCOMPARE(dialog.previewText(),
                         QStringLiteral("2 个音符：第 2 小节第 1 个音到第 3 小节第 1 个音"));
                QVERIFY(dialog.confirm->isEnabled());
                dialog.text->setPlainText(QStringLiteral("一二三四"));
                QCOMPARE(dialog.previewText(),
                         QStringLiteral("3 个音符：第 2 小节第 1 个音到第 4 小节第 1 个音\n") +
                             QString::fromStdString(lumora::tooManySyllablesMessage(1)));
                QVERIFY(!dialog.confirm->isEnabled());
                dialog.text->setPlainText(QStringLiteral("春 花"));
                QCOMPARE(dialog.previewText(),
                         QStringLiteral("3 个音符：第 2 小节第 1 个音到第 4 小节第 1 个音"));
                QVERIFY(dialog.confirm->isEnabled());
                // From the keyboard: Tab leaves the verse for 确认, and Return presses it.
                QTest::keyClick(dialog.text, Qt::Key_Tab);
                QCOMPARE(dialog.focusWidget(), dialog.confirm);
                QCOMPARE(dialog.text->toPlainText(), QStringLiteral("春 花"));
                QTest::keyClick(dialog.confirm, Qt::Key_Return);
            });
            action(QStringLiteral("输入歌词..."))->trigger();
            QVERIFY(steps.closedByTheSteps());
        }
        const auto& words = song().Extras.syllables[2];
        QCOMPARE(words.size(), std::size_t{2});
        QCOMPARE(words.begin()->first, 10);
        QCOMPARE(QString::fromStdString(words.rbegin()->second.text), QStringLiteral("花"));
        action(QStringLiteral("撤销"))->trigger();
        QVERIFY(song().Extras.syllables[2].empty());
    }

    void menuFollowsEditWithEveryEntryGrouped() {
        QStringList titles;
        for (QAction* menu : window->menuBar()->actions()) {
            titles << menu->text();
        }
        QCOMPARE(titles.mid(0, 3), (QStringList{"文件", "编辑", "记号"}));

        auto* menu = window->menuBar()->findChild<QMenu*>(QStringLiteral("记号"));
        QVERIFY(menu);
        QCOMPARE(texts(menu->actions()), (QStringList{"反复开始 ‖:",
                                                      "反复结束 :‖",
                                                      "反复结束并开始 :‖:",
                                                      "反复三遍 :‖ ×3",
                                                      "",
                                                      "第一结尾 1.",
                                                      "第二结尾 2.",
                                                      "第三结尾 3.",
                                                      "",
                                                      "Segno 记号",
                                                      "Coda 记号",
                                                      "To Coda",
                                                      "Fine",
                                                      "D.C.",
                                                      "D.C. al Fine",
                                                      "D.C. al Coda",
                                                      "D.S.",
                                                      "D.S. al Fine",
                                                      "D.S. al Coda",
                                                      "",
                                                      "双纵线 ‖",
                                                      "终止线",
                                                      "",
                                                      "弱起小节...",
                                                      "",
                                                      "延长记号 ⌒",
                                                      "换气记号 V",
                                                      "跳音 ▼",
                                                      "重音 >",
                                                      "保持音 –",
                                                      "颤音 tr",
                                                      "连线",
                                                      "倚音...",
                                                      "力度"}));
        for (const lumora::MarkEntryInfo& info : lumora::markEntries()) {
            QVERIFY(entry(info.entry)->isCheckable());
        }
    }

    // Each entry toggles its mark, is one step of the history, and shows
    // whether the measures it acts on carry it.
    void entriesToggleOnTheCursorsMeasureOneStepEach() {
        cursorTo(12);  // measure 2
        QCOMPARE(status(), QStringLiteral("第 5 行  第 2 小节 第 2 拍"));
        const struct {
            MarkEntry entry;
            int measure;  // 0-based index the mark lands on
            const char* names;
        } cases[] = {
            {MarkEntry::RepeatStart, 1, "反复开始"},
            {MarkEntry::RepeatThrice, 1, "反复结束 ×3"},
            {MarkEntry::Ending2, 1, "2."},
            {MarkEntry::Segno, 1, "Segno"},
            {MarkEntry::DalSegnoAlCoda, 1, "D.S. al Coda"},
            {MarkEntry::FinalBar, 1, "终止线"},
        };
        for (const auto& c : cases) {
            const auto before = file();
            entry(c.entry)->trigger();
            QVERIFY(marked(c.measure, c.measure, c.entry));
            QVERIFY(entry(c.entry)->isChecked());
            QCOMPARE(status(), QStringLiteral("第 5 行  第 2 小节 第 2 拍  记号：") +
                                   QString::fromUtf8(c.names));
            const auto after = file();
            action(QStringLiteral("撤销"))->trigger();
            QCOMPARE(file(), before);
            action(QStringLiteral("重做"))->trigger();
            QCOMPARE(file(), after);
            entry(c.entry)->trigger();  // off again
            QVERIFY(!marked(c.measure, c.measure, c.entry));
            QVERIFY(!entry(c.entry)->isChecked());
            QCOMPARE(file(), before);
        }
        QVERIFY(services->messages.empty());

        // :‖: ends measure 2 and starts measure 3; the menu shows it on the
        // cursor's measure when the menu opens.
        entry(MarkEntry::RepeatBoth)->trigger();
        QVERIFY(lumora::marksOfMeasure(song(), 1)->repeatEnd);
        QVERIFY(lumora::marksOfMeasure(song(), 2)->repeatStart);
        cursorTo(20);
        auto* menu = window->menuBar()->findChild<QMenu*>(QStringLiteral("记号"));
        emit menu->aboutToShow();
        QVERIFY(entry(MarkEntry::RepeatStart)->isChecked());
        QVERIFY(!entry(MarkEntry::RepeatBoth)->isChecked());
        QCOMPARE(status(), QStringLiteral("第 5 行  第 3 小节 第 1 拍  记号：反复开始"));
    }

    void endingsGoOnEverySelectedMeasure() {
        cursorTo(12);
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::ShiftModifier, cellCentre(30, 4));
        QCOMPARE(window->selection(), (lumora::MeasureRange{2, 4}));
        entry(MarkEntry::Ending1)->trigger();
        QVERIFY(marked(1, 3, MarkEntry::Ending1));
        QVERIFY(!marked(0, 0, MarkEntry::Ending1));
        QVERIFY(entry(MarkEntry::Ending1)->isChecked());
        // The jump goes at the end of the last, the repeat's start at the first.
        entry(MarkEntry::DaCapo)->trigger();
        entry(MarkEntry::RepeatStart)->trigger();
        QCOMPARE(lumora::marksOfMeasure(song(), 3)->jump, lumora::JumpKind::DaCapo);
        QVERIFY(lumora::marksOfMeasure(song(), 1)->repeatStart);
        QVERIFY(!lumora::marksOfMeasure(song(), 3)->repeatStart);
        QVERIFY(status().endsWith(QStringLiteral("已选第 2–4 小节")));

        // Three steps back, one by one.
        for (int step = 0; step < 3; ++step) {
            action(QStringLiteral("撤销"))->trigger();
        }
        for (int m = 0; m < 4; ++m) {
            QVERIFY(lumora::marksOfMeasure(song(), m)->empty());
        }
    }

    // The bar line between measures 2 and 3: the repeat's start, Segno and
    // Coda for the measure it opens, the rest for the one it closes.
    void barLineOffersItsMarks() {
        QVERIFY(!window->barLineMenu(12));
        std::unique_ptr<QMenu> menu = window->barLineMenu(18);
        QVERIFY(menu);
        QCOMPARE(texts(menu->actions()),
                 (QStringList{"反复开始 ‖:", "反复结束 :‖", "反复结束并开始 :‖:", "反复三遍 :‖ ×3",
                              "", "Segno 记号", "Coda 记号", "To Coda", "Fine", "D.C.",
                              "D.C. al Fine", "D.C. al Coda", "D.S.", "D.S. al Fine",
                              "D.S. al Coda", "", "双纵线 ‖", "终止线"}));
        const auto pick = [&](QMenu& m, const char* text) {
            for (QAction* a : m.actions()) {
                if (a->text() == QString::fromUtf8(text)) {
                    a->trigger();
                    return;
                }
            }
            QFAIL(text);
        };
        pick(*menu, "反复结束 :‖");
        pick(*menu, "反复开始 ‖:");
        pick(*menu, "Coda 记号");
        QVERIFY(marked(1, 1, MarkEntry::RepeatEnd));
        QVERIFY(marked(2, 2, MarkEntry::RepeatStart));
        QVERIFY(marked(2, 2, MarkEntry::Coda));
        action(QStringLiteral("撤销"))->trigger();
        QVERIFY(!marked(2, 2, MarkEntry::Coda));
        QVERIFY(marked(2, 2, MarkEntry::RepeatStart));

        // A fresh menu shows what the measures carry: an end and a start
        // around one bar make :‖: too.
        menu = window->barLineMenu(18);
        QStringList checked;
        for (QAction* a : menu->actions()) {
            if (a->isChecked()) {
                checked << a->text();
            }
        }
        QCOMPARE(checked, (QStringList{"反复开始 ‖:", "反复结束 :‖", "反复结束并开始 :‖:"}));
        // The song's first bar opens a measure and closes none; its last bar
        // opens none.
        QCOMPARE(texts(window->barLineMenu(0)->actions()),
                 (QStringList{"反复开始 ‖:", "", "Segno 记号", "Coda 记号"}));
        QVERIFY(!texts(window->barLineMenu(36)->actions()).contains(QStringLiteral("反复开始 ‖:")));

        // A right click on the bar opens the menu and writes nothing, whatever the tool.
        key(Qt::Key_5);
        const auto before = file();
        QStringList shown;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = texts(popup->actions());
                popup->close();
                closer.stop();
            }
        });
        closer.start();
        QTest::mouseClick(window->EDITWINDOW, Qt::RightButton, Qt::NoModifier, cellCentre(27, 1));
        QCOMPARE(shown, texts(window->barLineMenu(27)->actions()));
        QCoreApplication::processEvents();
        QCOMPARE(file(), before);
    }

    void newSongWithAPickup() {
        services->saveAnswer = lumora::gui::SaveChangesAnswer::Discard;
        lumora::NewGequ& dialog = *window->newGequ;
        ModalSteps steps(dialog, [&] {
            QCOMPARE(dialog.RuoQi_Comb->currentText(), QStringLiteral("无"));
            choose(dialog.RuoQi_Comb, QStringLiteral("3拍半"));
            // Lengths below a 3/4 measure; 3拍半 does not fit and gives way.
            choose(dialog.JiePai_Comb, QStringLiteral("3/4"));
            QStringList offered;
            for (int i = 0; i < dialog.RuoQi_Comb->count(); ++i) {
                offered << dialog.RuoQi_Comb->itemText(i);
            }
            QCOMPARE(offered, (QStringList{"无", "十六分音符 (1/4拍)", "八分音符 (半拍)", "1拍",
                                           "1拍半", "2拍", "2拍半"}));
            QCOMPARE(dialog.RuoQi_Comb->currentText(), QStringLiteral("无"));
            choose(dialog.RuoQi_Comb, QStringLiteral("1拍"));
            dialog.Command2->click();
        });
        window->newSongCommand();
        QVERIFY(steps.closedByTheSteps());
        QCOMPARE(song().SongHeader.TimeSignature, lumora::kTime34);
        QCOMPARE(lumora::pickupUnits(song()), 96);
        QVERIFY(!window->isModified());
        QVERIFY(!action(QStringLiteral("撤销"))->isEnabled());
        cursorTo(1);
        QCOMPARE(status(), QStringLiteral("第 5 行  第 0 小节 第 1 拍"));

        // The next opening starts from no pickup again.
        ModalSteps again(dialog, [&] {
            QCOMPARE(dialog.RuoQi_Comb->currentText(), QStringLiteral("无"));
            dialog.Command2->click();
        });
        window->newSongCommand();
        QCOMPARE(lumora::pickupUnits(song()), 0);
    }

    // 弱起小节... on the open song: one step; a pickup that would cut the
    // first measure's notes is refused with its message and changes nothing.
    void pickupCommandAndItsRefusal() {
        lumora::PickupDialog& dialog = *window->pickupDialog;
        const auto before = file();
        {
            ModalSteps steps(dialog, [&] {
                QCOMPARE(dialog.RuoQi_Comb->currentText(), QStringLiteral("无"));
                choose(dialog.RuoQi_Comb, QStringLiteral("1拍"));
                dialog.Command2->click();
            });
            action(QStringLiteral("弱起小节..."))->trigger();
            QVERIFY(steps.closedByTheSteps());
        }
        QCOMPARE(services->messages.size(), std::size_t{1});
        QCOMPARE(services->messages[0].text, QString::fromUtf8(lumora::kPickupNotesMessage));
        QCOMPARE(services->messages[0].title, QStringLiteral("简谱音乐"));
        QCOMPARE(file(), before);

        // Measure 1 without its note: the rest before it makes room.
        clickCell(1, 1);  // no tool: the click only lays the measure out
        key(Qt::Key_0);
        clickCell(1, 1);
        const auto rested = file();
        {
            ModalSteps steps(dialog, [&] {
                choose(dialog.RuoQi_Comb, QStringLiteral("2拍"));
                dialog.Command2->click();
            });
            action(QStringLiteral("弱起小节..."))->trigger();
        }
        QCOMPARE(services->messages.size(), std::size_t{1});
        QCOMPARE(lumora::pickupUnits(song()), 192);
        cursorTo(1);
        QCOMPARE(status(), QStringLiteral("第 5 行  第 0 小节 第 1 拍"));
        {
            ModalSteps steps(dialog, [&] {
                QCOMPARE(dialog.RuoQi_Comb->currentText(), QStringLiteral("2拍"));
                dialog.Command1->click();  // 取消
            });
            action(QStringLiteral("弱起小节..."))->trigger();
        }
        QCOMPARE(lumora::pickupUnits(song()), 192);
        action(QStringLiteral("撤销"))->trigger();
        QCOMPARE(file(), rested);
        QCOMPARE(lumora::pickupUnits(song()), 0);
    }
};

QTEST_MAIN(MarkMenuTest)
#include "MarkMenuTest.moc"

// 记号's entries for notes: the marks over a note, 力度 and 连线 on the note at
// the edit cursor or on the selected notes, one step of the history each,
// their refusals, and the status bar's 音符记号：.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "WindowFixture.h"
#include "editing/MeasureEdit.h"
#include "editing/NoteMarkCommands.h"
#include "files/SongFile.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NoteMarkEntries.h"

class NoteMarkMenuTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(window->EDITWINDOW, k, m);
    }
    QAction* action(const char* name) { return window->action(QString::fromUtf8(name)); }
    std::vector<std::uint8_t> file() { return lumora::encodeSongFile(song(), "").bytes; }
    lumora::NoteMarks marksAt(int col) { return lumora::readNoteMarks(song().ScoreGrid, col, 1); }
    QString status() {
        QCoreApplication::processEvents();
        return window->findChild<QLabel*>(QStringLiteral("statusPlace"))->text();
    }
    QStringList texts(const QList<QAction*>& actions) {
        QStringList list;
        for (QAction* a : actions) {
            list << (a->isSeparator() ? QString() : a->text());
        }
        return list;
    }
    // The edit cursor on a cell, set as the cursor keys leave it; a click
    // with no tool would lay the measure out first.
    void cursorTo(int column, int row = 1) {
        window->editState().CursorRow = static_cast<std::int16_t>(row);
        window->editState().CursorColumn = static_cast<std::int16_t>(column);
        QCoreApplication::processEvents();
    }
    // Before the checks of a menu entry: the menu is opened.
    QAction* shown(const char* name) {
        auto* menu = window->menuBar()->findChild<QMenu*>(QStringLiteral("记号"));
        emit menu->aboutToShow();
        return action(name);
    }
    // The refusal shown once, and the song and its history as they were.
    void refused(const char* entry, const char* message) {
        const auto before = file();
        const bool undo = action("撤销")->isEnabled();
        services->messages.clear();
        action(entry)->trigger();
        QCOMPARE(services->messages.size(), std::size_t{1});
        QCOMPARE(services->messages[0].text, QString::fromUtf8(message));
        QCOMPARE(services->messages[0].title, QStringLiteral("简谱音乐"));
        QCOMPARE(file(), before);
        QCOMPARE(action("撤销")->isEnabled(), undo);
    }

  private slots:
    // Four measures of 4/4 on the main melody with a quarter note 1, 2, 3, 5
    // on each first beat (columns 1, 10, 19, 28) and rests after it.
    void init() {
        openWindow();
        for (const Qt::Key digit : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_5}) {
            const int first = song().SongHeader.EndColumn;
            key(digit);
            clickCell(60, 1);
            clickCell(first, 1);
            key(Qt::Key_Escape);
        }
        QCOMPARE(lumora::barColumns(song()), (std::vector<std::int16_t>{0, 9, 18, 27, 36}));
        QCOMPARE(lumora::noteColumns(song(), 1, 0, 36), (std::vector<int>{1, 10, 19, 28}));
    }
    void cleanup() { window.reset(); }

    void menuListsTheNoteMarksAfterTheStructureMarks() {
        auto* menu = window->menuBar()->findChild<QMenu*>(QStringLiteral("记号"));
        const QStringList all = texts(menu->actions());
        const qsizetype pickup = all.indexOf(QStringLiteral("弱起小节..."));
        QVERIFY(pickup > 0);
        QCOMPARE(all.mid(pickup + 1),
                 (QStringList{"", "延长记号 ⌒", "换气记号 V", "跳音 ▼", "重音 >", "保持音 –",
                              "颤音 tr", "连线", "倚音...", "力度"}));
        auto* dynamics = menu->findChild<QMenu*>(QStringLiteral("力度"));
        QVERIFY(dynamics);
        QCOMPARE(texts(dynamics->actions()),
                 (QStringList{"pp 很弱", "p 弱", "mp 中弱", "mf 中强", "f 强", "ff 很强", "sf 突强",
                              "", "渐强 cresc.", "渐弱 dim.", "渐强、渐弱结束"}));
        for (const lumora::gui::NoteEntry& entry : lumora::gui::noteEntries()) {
            QVERIFY(action(entry.text)->isCheckable());
        }
        QCOMPARE(action("延长记号 ⌒")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
        // No shortcut of the window is taken twice.
        QSet<QKeySequence> taken;
        for (QAction* a : window->findChildren<QAction*>()) {
            for (const QKeySequence& k : a->shortcuts()) {
                QVERIFY2(!taken.contains(k), qPrintable(k.toString() + " " + a->text()));
                taken.insert(k);
            }
        }
    }

    // Each entry toggles what it writes on the cursor's note, one step of
    // the history each way, and the status bar and the menu show it.
    void entriesToggleOnTheCursorsNoteOneStepEach() {
        using lumora::Dynamic;
        using lumora::Hairpin;
        using lumora::NoteMark;
        const auto marked = [](NoteMark m) {
            lumora::NoteMarks n;
            n.set(m, true);
            return n;
        };
        const auto dynamic = [](Dynamic d) { return lumora::NoteMarks{0, d, Hairpin::None}; };
        const auto hairpin = [](Hairpin h) { return lumora::NoteMarks{0, Dynamic::None, h}; };
        const struct {
            const char* entry;
            lumora::NoteMarks marks;
            const char* status;
        } cases[] = {
            {"延长记号 ⌒", marked(NoteMark::Fermata), "延长记号"},
            {"换气记号 V", marked(NoteMark::Breath), "换气记号"},
            {"跳音 ▼", marked(NoteMark::Staccato), "跳音"},
            {"重音 >", marked(NoteMark::Accent), "重音"},
            {"保持音 –", marked(NoteMark::Tenuto), "保持音"},
            {"颤音 tr", marked(NoteMark::Trill), "颤音"},
            {"pp 很弱", dynamic(Dynamic::pp), "pp"},
            {"sf 突强", dynamic(Dynamic::sf), "sf"},
            {"渐弱 dim.", hairpin(Hairpin::Diminuendo), "渐弱"},
            {"渐强、渐弱结束", hairpin(Hairpin::End), "渐强、渐弱结束"},
        };
        cursorTo(10);
        const QString place = QStringLiteral("第 2 行  第 2 小节 第 1 拍");
        QCOMPARE(status(), place);
        for (const auto& c : cases) {
            const auto before = file();
            action(c.entry)->trigger();
            QCOMPARE(marksAt(10), c.marks);
            QVERIFY(marksAt(1).empty());
            QCOMPARE(status(),
                     place + QStringLiteral("  音符记号：") + QString::fromUtf8(c.status));
            QVERIFY(shown(c.entry)->isChecked());
            const auto after = file();
            action("撤销")->trigger();
            QCOMPARE(file(), before);
            QCOMPARE(status(), place);
            QVERIFY(!shown(c.entry)->isChecked());
            action("重做")->trigger();
            QCOMPARE(file(), after);
            action(c.entry)->trigger();  // off again
            QCOMPARE(file(), before);
            QVERIFY(!shown(c.entry)->isChecked());
        }
        QVERIFY(services->messages.empty());

        // Marks add up; a dynamic replaces the one the note had. The shortcut
        // works from the score.
        key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        action("mf 中强")->trigger();
        action("p 弱")->trigger();
        QCOMPARE(marksAt(10), (lumora::NoteMarks{0x01, Dynamic::p, Hairpin::None}));
        QCOMPARE(status(), place + QStringLiteral("  音符记号：延长记号 p"));
        QVERIFY(!shown("mf 中强")->isChecked());
        QVERIFY(shown("p 弱")->isChecked());
        action("撤销")->trigger();
        QCOMPARE(marksAt(10).dynamic, Dynamic::mf);
    }

    void refusalsShowWhyAndChangeNothing() {
        const struct {
            int column;
            int row;
            const char* entry;
            const char* message;
        } cases[] = {
            {12, 1, "延长记号 ⌒", lumora::gui::kMarksOnRestMessage},
            {12, 1, "mf 中强", lumora::gui::kMarksOnRestMessage},
            {9, 1, "重音 >", lumora::gui::kMarksNeedNoteMessage},         // a bar line
            {11, 1, "连线", lumora::gui::kMarksNeedNoteMessage},          // an empty cell
            {40, 1, "颤音 tr", lumora::gui::kMarksNeedNoteMessage},       // past the end
            {10, 4, "换气记号 V", lumora::gui::kMarksNeedMelodyMessage},  // a line of no kind
            {28, 1, "连线", lumora::gui::kSlurNeedsTwoNotesMessage},      // the last note
            {1, 1, "连线", lumora::gui::kSlurOverRestMessage},            // rests up to the next
        };
        for (const auto& c : cases) {
            cursorTo(c.column, c.row);
            refused(c.entry, c.message);
        }
    }

    // 倚音... asks for the cursor note's grace notes as typed jianpu, offering
    // those it has: one step of the history; cancel, the same text or a refusal change nothing.
    void graceNotesAreTypedForTheCursorsNote() {
        const auto gracesAt = [this](int col) {
            const lumora::LineGraces& line = song().Extras.graces[1];
            const auto found = line.find(col);
            return found == line.end() ? lumora::GraceNotes{} : found->second;
        };
        cursorTo(10);
        const auto plain = file();
        services->textAnswers = {{QStringLiteral(" /6,5' ")}};
        key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(services->textQuestions.size(), std::size_t{1});
        QCOMPARE(services->textQuestions[0].title, QStringLiteral("倚音"));
        QCOMPARE(services->textQuestions[0].offered, QString());
        QCOMPARE(gracesAt(10), (lumora::GraceNotes{{{6, -1, 0}, {5, 1, 0}}, true}));
        QVERIFY(marksAt(10).graces);
        QVERIFY(gracesAt(1).notes.empty());
        const auto graced = file();
        action("撤销")->trigger();
        QCOMPARE(file(), plain);
        action("重做")->trigger();
        QCOMPARE(file(), graced);

        // Offered again as typed; a cancel, the same notes and wrong text leave song and history.
        const struct {
            ScriptedServices::TextAnswer answer;
            const char* message;  // nullptr: none
        } unchanged[] = {
            {{QString(), true}, nullptr},
            {{QStringLiteral("/6,5'")}, nullptr},
            {{QStringLiteral("8")}, lumora::gui::kGraceNotesWrongMessage},
            {{QStringLiteral("12345")}, lumora::gui::kGraceNotesWrongMessage},
        };
        for (const auto& c : unchanged) {
            action("撤销")->trigger();
            action("重做")->trigger();  // the last step is the grace notes' again
            services->textQuestions.clear();
            services->messages.clear();
            services->textAnswers = {c.answer};
            action("倚音...")->trigger();
            QCOMPARE(services->textQuestions.at(0).offered, QStringLiteral("/6,5'"));
            QCOMPARE(file(), graced);
            QCOMPARE(services->messages.size(), c.message ? std::size_t{1} : std::size_t{0});
            if (c.message) {
                QCOMPARE(services->messages[0].text, QString::fromUtf8(c.message));
            }
            action("撤销")->trigger();
            QCOMPARE(file(), plain);
            action("重做")->trigger();
        }

        // Other grace notes replace them; an empty answer takes them away.
        services->textAnswers = {{QStringLiteral("#4")}};
        action("倚音...")->trigger();
        QCOMPARE(gracesAt(10), (lumora::GraceNotes{{{4, 0, 1}}, false}));
        services->textAnswers = {{QString()}};
        action("倚音...")->trigger();
        QCOMPARE(file(), plain);
        action("撤销")->trigger();
        QCOMPARE(gracesAt(10), (lumora::GraceNotes{{{4, 0, 1}}, false}));

        // The note entries' refusals, before anything is asked.
        services->textQuestions.clear();
        cursorTo(12);
        refused("倚音...", lumora::gui::kMarksOnRestMessage);
        cursorTo(9);
        refused("倚音...", lumora::gui::kMarksNeedNoteMessage);
        QVERIFY(services->textQuestions.empty());
    }

    // With measures selected, every note of the cursor's line in them.
    void selectionAppliesToEveryNote() {
        key(Qt::Key_6);
        clickCell(12, 1);
        clickCell(14, 1);
        key(Qt::Key_Escape);
        QCOMPARE(lumora::noteColumns(song(), 1, 0, 36), (std::vector<int>{1, 10, 12, 14, 19, 28}));
        cursorTo(10);
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::ShiftModifier, cellCentre(20, 1));
        QCOMPARE(window->selection(), (lumora::MeasureRange{2, 3}));
        const auto accented = [&] {
            std::vector<int> columns;
            for (const int col : lumora::noteColumns(song(), 1, 0, 36)) {
                if (marksAt(col).has(lumora::NoteMark::Accent)) {
                    columns.push_back(col);
                }
            }
            return columns;
        };
        const auto before = file();
        action("重音 >")->trigger();
        QCOMPARE(accented(), (std::vector<int>{10, 12, 14, 19}));
        QVERIFY(shown("重音 >")->isChecked());
        action("撤销")->trigger();  // one step for them all
        QCOMPARE(file(), before);

        // A note that has it already does not make the entry take it off the others.
        key(Qt::Key_Escape);  // the selection goes
        QVERIFY(!window->selection());
        cursorTo(12);
        action("重音 >")->trigger();
        cursorTo(20);
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::ShiftModifier, cellCentre(10, 1));
        QVERIFY(!shown("重音 >")->isChecked());
        action("重音 >")->trigger();
        QCOMPARE(accented(), (std::vector<int>{10, 12, 14, 19}));
        action("重音 >")->trigger();
        QVERIFY(accented().empty());

        // A hairpin from the first selected note to the last; a dynamic on the first.
        action("渐强 cresc.")->trigger();
        action("f 强")->trigger();
        QCOMPARE(marksAt(10),
                 (lumora::NoteMarks{0, lumora::Dynamic::f, lumora::Hairpin::Crescendo}));
        QCOMPARE(marksAt(19).hairpin, lumora::Hairpin::End);
        QVERIFY(marksAt(12).empty() && marksAt(14).empty());
        action("渐强 cresc.")->trigger();
        QCOMPARE(marksAt(10).hairpin, lumora::Hairpin::None);
        QCOMPARE(marksAt(19).hairpin, lumora::Hairpin::None);

        // A rest stands between the selected notes of measures 2 and 3; those
        // of measure 2 alone are slurred, and unslurred again.
        refused("连线", lumora::gui::kSlurOverRestMessage);
        key(Qt::Key_Escape);
        cursorTo(12);
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::ShiftModifier, cellCentre(14, 1));
        QCOMPARE(window->selection(), (lumora::MeasureRange{2, 2}));
        const auto unslurred = file();
        action("连线")->trigger();
        QVERIFY(lumora::isSlurred(song(), 1, 10, 14));
        QVERIFY((song().ScoreGrid.note(14, 1) & lumora::kFlagTie) == 0);
        QVERIFY(shown("连线")->isChecked());
        action("连线")->trigger();
        QCOMPARE(file(), unslurred);
        QCOMPARE(services->messages.size(), std::size_t{1});
    }
};

QTEST_MAIN(NoteMarkMenuTest)
#include "NoteMarkMenuTest.moc"

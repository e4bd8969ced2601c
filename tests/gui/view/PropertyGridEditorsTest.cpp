#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QtTest>
#include <memory>

#include "editing/EditContext.h"
#include "editing/MeasureLayout.h"
#include "gui/view/ChannelDialog.h"
#include "gui/view/InstrumentDialog.h"
#include "gui/view/PropertyGrid.h"
#include "gui/view/PropertyGridEditors.h"
#include "harmony/DialogDriver.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"
#include "playback/RecordingOut.h"

namespace lumora::gui {

namespace {

// This is the row height handed to the grid. The slider and the combo are expected one such row
// below the cell that was clicked.
constexpr int kRowHeight = 20;

// A window with the grid, its editors and both dialogs over a start-up song.
// Every change goes through changeSong, as it does under the main window's lock.
struct GridFixture {
    GridFixture() {
        InitSong(song, ui);
        window.resize(440, 1000);
        grid = new PropertyGrid(kRowHeight, &window);
        grid->setGeometry(10, 20, 400, 970);
        grid->fill(FillTrackGrid(song));
        // The instrument dialog's playing check always answers false, so previews follow the idle
        // path and the device is left closed when the dialog ends.
        instrumentDialog = new select_yueqi_form(
            out, [this] { return false; }, &window);
        channelDialog = new tongdaoSelect(&window);
        PropertyGridEditors::Hooks hooks;
        hooks.song = [this]() -> const Song& { return song; };
        // Each edit increments changes and runs on an EditContext over song, playback and ui, so a
        // test can tell opening an editor (no call) apart from editing (a call).
        hooks.changeSong = [this](const std::function<void(EditContext&)>& edit) {
            ++changes;
            EditContext ctx{song, playback, ui};
            edit(ctx);
        };
        hooks.instrumentDialog = instrumentDialog;
        hooks.channelDialog = channelDialog;
        // editors is declared after window, so it is destroyed before the window deletes the grid
        // and dialogs it refers to. song, ui, playback and out are declared first, so they outlive
        // all of these.
        editors = std::make_unique<PropertyGridEditors>(*grid, &window, std::move(hooks));
        window.show();
        window.activateWindow();
        // Focus checks need an active window, so each test fails early through ready if the window
        // is never activated.
        ready = QTest::qWaitForWindowActive(&window);
    }

    QRect viewportRect(int gridRow, int column) const {
        // Model rows start below the header, so grid row r is model row r - 1; the rect is in
        // viewport coordinates.
        return grid->visualRect(grid->model()->index(gridRow - 1, column));
    }
    // Where a cell lies in the window, which holds the editors.
    QRect windowRect(int gridRow, int column) const {
        const QRect cell = viewportRect(gridRow, column);
        return QRect(grid->viewport()->mapTo(&window, cell.topLeft()), cell.size());
    }
    void click(int gridRow, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          viewportRect(gridRow, column).center());
    }
    // Takes a row-major snapshot of every cell's text for comparing before and after.
    QStringList cellTexts() const {
        QStringList texts;
        for (int r = 0; r < PropertyGrid::kGridRows; ++r) {
            for (int c = 0; c < PropertyGrid::kColumns; ++c) {
                texts << grid->cellText(r, c);
            }
        }
        return texts;
    }
    // Covers the three in-place editors only; DialogWatch watches the dialogs.
    bool anyEditorShown() const {
        return editors->name_text->isVisible() || editors->Slider->isVisible() ||
               editors->shuxing_combo->isVisible();
    }

    Song song;
    RecordingUiHost ui;
    PlaybackState playback;
    RecordingOut out;
    // Counts the calls to changeSong.
    int changes = 0;
    QWidget window;
    PropertyGrid* grid = nullptr;
    select_yueqi_form* instrumentDialog = nullptr;
    tongdaoSelect* channelDialog = nullptr;
    std::unique_ptr<PropertyGridEditors> editors;
    bool ready = false;
};

// Cancels whatever dialog opens while it lives, so that a click that should
// open none fails instead of waiting for the user.
class DialogWatch {
  public:
    // The list is copied into the lambda because the initializer_list's array lives only until the
    // declaration that creates the watch ends.
    explicit DialogWatch(std::initializer_list<QDialog*> dialogs) {
        QObject::connect(&timer_, &QTimer::timeout, [this, list = std::vector(dialogs)] {
            for (QDialog* dialog : list) {
                if (dialog->isVisible()) {
                    opened = true;
                    dialog->done(QDialog::Rejected);
                }
            }
        });
        // A zero-interval timer fires whenever the event loop is idle, including the local loop of
        // a modal dialog, so any watched dialog is rejected soon after it shows.
        timer_.start(0);
    }
    // Set once any watched dialog has been seen open.
    bool opened = false;

  private:
    // The timer stops when the watch is destroyed at the end of the test.
    QTimer timer_;
};

}  // namespace

// Each slot builds a fresh GridFixture, and each _data slot feeds rows to its namesake.
class PropertyGridEditorsTest : public QObject {
    Q_OBJECT

  private slots:
    void clicksOnNoPropertyDoNothing_data();
    void clicksOnNoPropertyDoNothing();
    void nameChangesWithEveryKeystroke();
    void volumeSliderToTheTop();
    void kindStartsTheLineOver_data();
    void kindStartsTheLineOver();
    void instrumentFromTheDialog_data();
    void instrumentFromTheDialog();
    void channelFromTheDialog_data();
    void channelFromTheDialog();
};

void PropertyGridEditorsTest::clicksOnNoPropertyDoNothing_data() {
    QTest::addColumn<int>("gridRow");  // 0: the header
    QTest::addColumn<int>("column");
    // Header clicks land 10 pixels into the section.
    QTest::newRow("header, 名称/音量") << 0 << 1;
    QTest::newRow("header, 乐器/属性") << 0 << 2;
    QTest::newRow("number of line 3") << 7 << 0;
    QTest::newRow("below the channel") << 8 << 3;
    QTest::newRow("kind of line 0 (和声)") << 2 << 2;
    QTest::newRow("kind of line 1 (主旋律)") << 4 << 2;
    QTest::newRow("row 43, name") << 43 << 1;
    QTest::newRow("row 43, instrument") << 43 << 2;
    QTest::newRow("row 43, channel") << 43 << 3;
    QTest::newRow("row 44, volume") << 44 << 1;
    QTest::newRow("row 44, kind") << 44 << 2;
}

void PropertyGridEditorsTest::clicksOnNoPropertyDoNothing() {
    QFETCH(int, gridRow);
    QFETCH(int, column);

    GridFixture f;
    QVERIFY(f.ready);
    // Copies of the tracks, the score grid and the texts prove that the click changed none of
    // them.
    const std::array<track, kLines> tracks = f.song.Tracks;
    const CellGrid cells = f.song.ScoreGrid;
    const QStringList texts = f.cellTexts();
    DialogWatch watch({f.instrumentDialog, f.channelDialog});
    if (gridRow == 0) {
        QHeaderView* header = f.grid->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    } else {
        f.click(gridRow, column);
    }
    // Waiting lets the watch's timer and any deferred editor run before the checks.
    QTest::qWait(20);
    QVERIFY(!watch.opened);
    QVERIFY(!f.anyEditorShown());
    QCOMPARE(f.changes, 0);
    QVERIFY(f.song.Tracks == tracks);
    QVERIFY(f.song.ScoreGrid == cells);
    QCOMPARE(f.cellTexts(), texts);
    QVERIFY(f.out.events().empty());
}

void PropertyGridEditorsTest::nameChangesWithEveryKeystroke() {
    GridFixture f;
    QVERIFY(f.ready);
    QLineEdit* box = f.editors->name_text;
    // A frameless box that stays hidden until a name cell is clicked.
    QVERIFY(!box->hasFrame());
    QVERIFY(box->isHidden());

    f.click(3, 1);  // line 1
    QVERIFY(box->isVisible());
    QVERIFY(box->hasFocus());
    QCOMPARE(box->text(), QStringLiteral("主旋律"));
    const QRect cell = f.windowRect(3, 1);
    // The box covers the cell, less 2 pixels in width and 2 in height.
    QCOMPARE(box->geometry(), QRect(cell.topLeft(), cell.size() - QSize(2, 2)));

    // End puts the cursor after the name, so typing appends to it.
    QTest::keyClick(box, Qt::Key_End);
    typeText(box, QStringLiteral("歌"));
    // Each keystroke reaches the song and the cell at once, with no confirm step.
    QCOMPARE(f.song.Tracks[1].name, "主旋律歌");
    QCOMPARE(f.grid->cellText(3, 1), QStringLiteral("主旋律歌"));
    typeText(box, QStringLiteral("2"));
    QCOMPARE(f.song.Tracks[1].name, "主旋律歌2");
    // GBK has no emoji: the song file could not store it.
    typeText(box, QString::fromUtf8("\xF0\x9F\x98\x80"));
    // The emoji is refused: neither the box nor the name changes.
    QCOMPARE(box->text(), QStringLiteral("主旋律歌2"));
    QCOMPARE(f.song.Tracks[1].name, "主旋律歌2");
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(f.song.Tracks[1].name, "主旋律歌");
    QCOMPARE(f.grid->cellText(3, 1), QStringLiteral("主旋律歌"));
    QCOMPARE(f.song.Tracks[2].name, "");
    // The selection stays on the clicked cell: item(2, 1) is model row 2, which is grid row 3.
    QCOMPARE(f.grid->selectedItems(), QList{f.grid->item(2, 1)});

    // There is no cancel: leaving the box keeps the name.
    f.grid->setFocus();
    QVERIFY(box->isHidden());
    QCOMPARE(f.song.Tracks[1].name, "主旋律歌");
}

void PropertyGridEditorsTest::volumeSliderToTheTop() {
    GridFixture f;
    QVERIFY(f.ready);
    QSlider* slider = f.editors->Slider;
    QVERIFY(slider->isHidden());
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 127);
    // The volume is set straight on the song rather than through changeSong, so the slider must
    // read the song when it opens.
    f.song.Tracks[4].Volume = 90;

    f.click(10, 1);  // line 4, lower row
    QVERIFY(slider->isVisible());
    QVERIFY(slider->hasFocus());
    QCOMPARE(slider->value(), 90);
    QCOMPARE(f.changes, 0);  // opening it changes nothing
    const QRect cell = f.windowRect(10, 1);
    // The slider lies over the row below the clicked cell.
    QCOMPARE(slider->geometry(), cell.translated(0, kRowHeight));

    // PageDown from 90 gives 58, a page step of 32.
    QTest::keyClick(slider, Qt::Key_PageDown);
    QCOMPARE(f.song.Tracks[4].Volume, 58);
    QCOMPARE(f.grid->cellText(10, 1), QStringLiteral("音量=58"));
    QTest::keyClick(slider, Qt::Key_End);
    // End reaches 127, and Right at the maximum keeps it there; the tooltip shows the value.
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), 127);
    QCOMPARE(slider->toolTip(), QStringLiteral("127"));
    QCOMPARE(f.grid->cellText(10, 1), QStringLiteral("音量=127"));
    QCOMPARE(f.song.Tracks[4].Volume, 127);
    QCOMPARE(f.song.Tracks[5].Volume, 100);
    QCOMPARE(f.grid->cellText(12, 1), QStringLiteral("音量=100"));

    f.grid->setFocus();
    // Moving focus away hides the slider and keeps the volume at 127.
    QVERIFY(slider->isHidden());
}

void PropertyGridEditorsTest::kindStartsTheLineOver_data() {
    // entry is the combo's row. kind is that row's text and the kind the line should end with.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("kind");
    QTest::newRow("旋律") << 0 << "旋律";
    QTest::newRow("打击乐器") << 1 << "打击乐器";
    QTest::newRow("歌词") << 2 << "歌词";
}

void PropertyGridEditorsTest::kindStartsTheLineOver() {
    QFETCH(int, entry);
    QFETCH(QString, kind);

    GridFixture f;
    QVERIFY(f.ready);
    // Chord line: a chord on column 1, a plain rest on 3, the closing bar on 9.
    CellGrid& cells = f.song.ScoreGrid;
    // EndColumn 9 matches the columns checked below, 0 to 9.
    f.song.SongHeader.EndColumn = 9;
    cells.setCell(1, 0, Cell{96, 3});
    cells.setCell(3, 0, Cell{kCodeRest, 0});
    cells.setCell(9, 0, Cell{kCodeBar, 0});
    for (int col = 1; col <= 9; ++col) {
        cells.setCell(col, 5, Cell{3, 4});
    }
    const std::u32string lyrics = f.song.Tracks[5].geci;
    QComboBox* combo = f.editors->shuxing_combo;
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("旋律"));
    QCOMPARE(combo->itemText(1), QStringLiteral("打击乐器"));
    QCOMPARE(combo->itemText(2), QStringLiteral("歌词"));
    // The combo is not editable, so only the three kinds can be chosen.
    QVERIFY(!combo->isEditable());

    f.click(12, 2);  // line 5, lower row
    QVERIFY(combo->isVisible());
    QVERIFY(combo->hasFocus());
    const QRect cell = f.windowRect(12, 2);
    // Like the slider, the combo sits one row below the clicked cell and is as wide as that cell.
    QCOMPARE(combo->pos(), cell.topLeft() + QPoint(0, kRowHeight));
    QCOMPARE(combo->width(), cell.width());

    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // The popup opens and closes asynchronously, hence QTRY_VERIFY.
    QTRY_VERIFY(list->isVisible());
    // Home followed by entry presses of Down selects row entry, whatever row was current before.
    QTest::keyClick(list, Qt::Key_Home);
    for (int k = 0; k < entry; ++k) {
        QTest::keyClick(list, Qt::Key_Down);
    }
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QVERIFY(combo->isVisible());  // the list closing is no loss of focus

    // Every entry, 旋律 included, rewrites the kind and the cell and redraws exactly once.
    QCOMPARE(QString::fromStdString(f.song.Tracks[5].shuxing), kind);
    QCOMPARE(f.grid->cellText(12, 2), kind);
    QCOMPARE(f.ui.redraws, 1);
    const std::vector<Cell> expected = {
        {kCodeBar, 0}, {kCodeRest, 0}, {}, {kCodeRest, 0}, {}, {}, {}, {}, {}, {kCodeBar, 0}};
    for (int col = 0; col <= 9; ++col) {
        QCOMPARE(cells.cell(col, 5), expected[static_cast<std::size_t>(col)]);
    }
    // Choosing 歌词 resets the lyrics to ten full-width spaces, one for each of columns 0 to 9. The
    // other kinds keep the lyrics as they were.
    QVERIFY(f.song.Tracks[5].geci == (kind == "歌词" ? FullWidthSpaces(10) : lyrics));

    f.grid->setFocus();
    QVERIFY(combo->isHidden());
}

void PropertyGridEditorsTest::instrumentFromTheDialog_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("program");
    QTest::addColumn<QString>("cellText");
    QTest::newRow("确认") << true << 40 << "41 小提琴";
    QTest::newRow("取消") << false << 0 << "1 钢琴(壮丽的)";
}

void PropertyGridEditorsTest::instrumentFromTheDialog() {
    QFETCH(bool, confirm);
    QFETCH(int, program);
    QFETCH(QString, cellText);

    GridFixture f;
    QVERIFY(f.ready);
    select_yueqi_form& dialog = *f.instrumentDialog;
    // The steps are set up before the click, because the click opens the dialog modally and the
    // steps must run inside it.
    ModalSteps steps(dialog, [&] {
        QCOMPARE(dialog.Label1->text(), QStringLiteral("1 钢琴(壮丽的)"));
        // This is the same row-40 click that clickInstrument performs in the dialog tests.
        QListWidgetItem* item = dialog.YueQiList->item(40);
        dialog.YueQiList->scrollToItem(item);
        QTest::mouseClick(dialog.YueQiList->viewport(), Qt::LeftButton, {},
                          dialog.YueQiList->visualItemRect(item).center());
        QTest::mouseClick(confirm ? dialog.Command2 : dialog.Command1, Qt::LeftButton);
    });
    f.click(11, 2);  // line 5, whose channel is 5
    QVERIFY(steps.closedByTheSteps());

    // 确认 stores program 40, while 取消 keeps 0.
    QCOMPARE(f.song.Tracks[5].yueqi_bianhao, program);
    QCOMPARE(f.grid->cellText(11, 2), cellText);
    // Either way, exactly the two messages from choosing row 40 were sent and the device ended
    // closed; a cancel while idle sends no program change back.
    QCOMPARE(f.out.events().size(), std::size_t{2});
    QCOMPARE(f.out.events()[0].message, 0x2828C5u);  // program 40 on channel 5
    QCOMPARE(f.out.events()[1].message, 0x643C95u);  // middle C
    QVERIFY(!f.out.isOpen());
}

void PropertyGridEditorsTest::channelFromTheDialog_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("channel");
    QTest::newRow("确认") << true << 7;
    QTest::newRow("取消") << false << 5;
}

void PropertyGridEditorsTest::channelFromTheDialog() {
    QFETCH(bool, confirm);
    QFETCH(int, channel);

    GridFixture f;
    QVERIFY(f.ready);
    tongdaoSelect& dialog = *f.channelDialog;
    ModalSteps steps(dialog, [&] {
        QCOMPARE(dialog.UPDOWN->value(), 5);
        QTest::keyClick(dialog.UPDOWN, Qt::Key_Up);
        QTest::keyClick(dialog.UPDOWN, Qt::Key_Up);
        QTest::mouseClick(confirm ? dialog.OK_BUTTON : dialog.Command1, Qt::LeftButton);
    });
    f.click(11, 3);  // line 5
    QVERIFY(steps.closedByTheSteps());

    // Two Ups make 7, while 取消 leaves 5.
    QCOMPARE(f.song.Tracks[5].Chanel, channel);
    QCOMPARE(f.grid->cellText(11, 3), QString::number(channel));
    QCOMPARE(f.song.Tracks[6].Chanel, 6);
}

}  // namespace lumora::gui

// Creates the application object the widgets need and runs the slots.
QTEST_MAIN(lumora::gui::PropertyGridEditorsTest)
#include "PropertyGridEditorsTest.moc"

/*
 * Edits line properties from clicks on the property grid. A click on a line row picks, by column
 * and by upper or lower row, either an in-place editor placed over the cell (name box, volume
 * slider, kind list) or a modal instrument or channel dialog. Each editor change writes the text
 * into the grid and the value into the song through hooks_.changeSong, finding the line from the
 * grid's current cell. The three in-place editors start hidden and hide again when focus leaves
 * them for anything but a popup or another window.
 */
#include "gui/view/PropertyGridEditors.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <string>
#include <utility>

#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "gui/app/GbkText.h"
#include "gui/view/ChannelDialog.h"
#include "gui/view/InstrumentDialog.h"
#include "gui/view/PropertyGrid.h"
#include "gui/view/ScoreFont.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"
#include "model/Song.h"

namespace lumora::gui {

namespace {

constexpr double kEditorFontPoints = 10.5;
constexpr int kMaxVolume = 127;
// One page step of the slider moves the volume by 32.
constexpr int kVolumePageStep = 32;
// The name box leaves 30 twips of the cell free on the right and at the bottom.
constexpr int kNameBoxInset = 2;

constexpr int kNameColumn = 1;
constexpr int kInstrumentColumn = 2;
// Column numbers match PropertyGrid's header order.
constexpr int kChannelColumn = 3;
constexpr int kFirstKindRow = 5;
constexpr int kLastLineRow = 2 * kLines;

// The line a grid row belongs to, for rows 1..42.
int lineOfRow(int gridRow) {
    return (gridRow - 1) / 2;
}

bool isLineRow(int gridRow) {
    // Excludes the header (row 0) and the rows past the last line.
    return gridRow >= 1 && gridRow <= kLastLineRow;
}

void showEditor(QWidget* editor) {
    editor->show();
    // Raising puts the editor above the grid, which is a sibling or ancestor in editorParent's
    // tree, and focus sends keys to it.
    editor->raise();
    editor->setFocus(Qt::MouseFocusReason);
}

}  // namespace

// The editors are children of editorParent, not of the grid, so they overlay the grid and are
// deleted with that parent.
PropertyGridEditors::PropertyGridEditors(PropertyGrid& grid, QWidget* editorParent, Hooks hooks)
    : QObject(editorParent),
      name_text(new QLineEdit(editorParent)),
      Slider(new QSlider(Qt::Horizontal, editorParent)),
      shuxing_combo(new QComboBox(editorParent)),
      grid_(grid),
      editorParent_(editorParent),
      hooks_(std::move(hooks)) {
    name_text->setObjectName(QStringLiteral("name_text"));
    name_text->setFrame(false);
    name_text->setFont(scoreFont(kEditorFontPoints));
    acceptOnlyGbk(name_text);

    Slider->setObjectName(QStringLiteral("Slider"));
    Slider->setRange(0, kMaxVolume);
    Slider->setPageStep(kVolumePageStep);

    shuxing_combo->setObjectName(QStringLiteral("shuxing_combo"));
    shuxing_combo->setEditable(false);
    shuxing_combo->setFont(scoreFont(kEditorFontPoints));
    for (std::string_view kind : {kKindMelody, kKindDrums, kKindLyrics}) {
        shuxing_combo->addItem(QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())));
    }

    // Every editor stays hidden until a click opens it. The filter watches each one for loss of
    // focus.
    for (QWidget* editor : {static_cast<QWidget*>(name_text), static_cast<QWidget*>(Slider),
                            static_cast<QWidget*>(shuxing_combo)}) {
        editor->hide();
        editor->installEventFilter(this);
    }

    connect(&grid_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { grid_Click(row + 1, column); });
    // textEdited fires only on typing, not on the setText in editName, so opening the box writes
    // nothing to the song.
    connect(name_text, &QLineEdit::textEdited, this, &PropertyGridEditors::name_text_Change);
    connect(Slider, &QSlider::valueChanged, this, &PropertyGridEditors::Slider_Change);
    // activated fires on a user choice, even one equal to the current item, but not on
    // setCurrentIndex in editKind.
    connect(shuxing_combo, &QComboBox::activated, this, &PropertyGridEditors::shuxing_combo_Click);
}

void PropertyGridEditors::grid_Click(int gridRow, int column) {
    // The header and rows 43 and 44 belong to no line.
    if (!isLineRow(gridRow)) {
        return;
    }
    // The handlers below find the line again from the current cell, so it has to be set before an
    // editor opens.
    grid_.setCurrentCell(gridRow - 1, column);
    // Odd grid rows are a line's upper row.
    const bool upper = gridRow % 2 == 1;
    switch (column) {
        case kNameColumn:
            upper ? editName(gridRow) : editVolume(gridRow);
            break;
        case kInstrumentColumn:
            // Lines 0 and 1 keep their kinds.
            if (upper) {
                editInstrument(gridRow);
            } else if (gridRow >= kFirstKindRow) {
                editKind(gridRow);
            }
            break;
        case kChannelColumn:
            if (upper) {
                editChannel(gridRow);
            }
            break;
        default:
            break;
    }
}

void PropertyGridEditors::name_text_Change(const QString& text) {
    // With no current cell, currentRow is -1, so gridRow becomes 0 and the check below returns.
    const int gridRow = selectCurrentCellAlone();
    if (!isLineRow(gridRow)) {
        return;
    }
    grid_.setCellText(gridRow, grid_.currentColumn(), text);
    const int line = lineOfRow(gridRow);
    // The name is stored as UTF-8 text from QString::toStdString.
    const std::string name = text.toStdString();
    hooks_.changeSong(
        [&](EditContext& ctx) { ctx.song.Tracks[static_cast<std::size_t>(line)].name = name; });
}

void PropertyGridEditors::Slider_Change(int volume) {
    Slider->setToolTip(QString::number(volume));
    const int gridRow = selectCurrentCellAlone();
    if (!isLineRow(gridRow)) {
        return;
    }
    // The cell shows the volume as 音量= followed by the number, for example 音量=100.
    grid_.setCellText(gridRow, grid_.currentColumn(),
                      QStringLiteral("音量=") + QString::number(volume));
    const int line = lineOfRow(gridRow);
    hooks_.changeSong([&](EditContext& ctx) {
        ctx.song.Tracks[static_cast<std::size_t>(line)].Volume = static_cast<std::int16_t>(volume);
    });
}

void PropertyGridEditors::shuxing_combo_Click(int index) {
    const int gridRow = selectCurrentCellAlone();
    const std::string kind = shuxing_combo->itemText(index).toStdString();
    // A kind that isSelectableKind rejects for this line leaves both the cell and the song
    // unchanged.
    if (!isLineRow(gridRow) || !isSelectableKind(lineOfRow(gridRow), kind)) {
        return;
    }
    grid_.setCellText(gridRow, grid_.currentColumn(), shuxing_combo->itemText(index));
    const int line = lineOfRow(gridRow);
    hooks_.changeSong([&](EditContext& ctx) { setLineKind(ctx, line, kind); });
}

void PropertyGridEditors::hideEditors() {
    for (QWidget* editor : {static_cast<QWidget*>(name_text), static_cast<QWidget*>(Slider),
                            static_cast<QWidget*>(shuxing_combo)}) {
        editor->hide();
    }
}

bool PropertyGridEditors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        (watched == name_text || watched == Slider || watched == shuxing_combo)) {
        // ActiveWindowFocusReason means another window took focus and will give it back.
        // PopupFocusReason and the open drop-down list both belong to the kind list itself.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window taking over gives the focus back when it returns, and
        // the kind list's open entries are part of the list itself.
        const bool leaving = reason != Qt::ActiveWindowFocusReason &&
                             reason != Qt::PopupFocusReason &&
                             !(watched == shuxing_combo && shuxing_combo->view()->isVisible());
        if (leaving) {
            // Hiding commits nothing, since each change was already written when it was made.
            static_cast<QWidget*>(watched)->hide();
        }
    }
    // The event is passed on, so the editor still gets its own focus-out handling.
    return QObject::eventFilter(watched, event);
}

QRect PropertyGridEditors::cellRect(int gridRow, int column) const {
    // visualRect is in viewport coordinates. Mapping through global coordinates places the
    // rectangle in editorParent's coordinates, where the editors live.
    const QRect inViewport = grid_.visualRect(grid_.model()->index(gridRow - 1, column));
    const QPoint topLeft =
        editorParent_->mapFromGlobal(grid_.viewport()->mapToGlobal(inViewport.topLeft()));
    return QRect(topLeft, inViewport.size());
}

int PropertyGridEditors::selectCurrentCellAlone() {
    const int row = grid_.currentRow();
    // ClearAndSelect leaves this cell as the only one selected.
    grid_.setCurrentCell(row, grid_.currentColumn(), QItemSelectionModel::ClearAndSelect);
    return row + 1;
}

void PropertyGridEditors::editName(int gridRow) {
    const QRect cell = cellRect(gridRow, kNameColumn);
    name_text->setText(grid_.cellText(gridRow, kNameColumn));
    // kNameBoxInset pixels are left free on the right and at the bottom of the cell.
    name_text->setGeometry(cell.x(), cell.y(), cell.width() - kNameBoxInset,
                           cell.height() - kNameBoxInset);
    showEditor(name_text);
}

// The slider and the kind list open one grid row below their cell, where they
// leave the cell's own text in view.
void PropertyGridEditors::editVolume(int gridRow) {
    const QRect cell = cellRect(gridRow, kNameColumn);
    {
        // Opening the slider is no change of the volume.
        const QSignalBlocker quiet(Slider);
        // The starting value comes from the song's Volume, not from the cell's text.
        Slider->setValue(hooks_.song().Tracks[static_cast<std::size_t>(lineOfRow(gridRow))].Volume);
    }
    // The top is moved down by the height of the clicked row, which puts the slider on the row
    // below.
    Slider->setGeometry(cell.x(), cell.y() + grid_.rowHeight(gridRow - 1), cell.width(),
                        cell.height());
    showEditor(Slider);
}

void PropertyGridEditors::editKind(int gridRow) {
    const QRect cell = cellRect(gridRow, kInstrumentColumn);
    const std::string& kind =
        hooks_.song().Tracks[static_cast<std::size_t>(lineOfRow(gridRow))].shuxing;
    // If the stored kind is not one of the three items, findText gives -1 and the list shows no
    // current item.
    shuxing_combo->setCurrentIndex(shuxing_combo->findText(QString::fromStdString(kind)));
    shuxing_combo->setGeometry(cell.x(), cell.y() + grid_.rowHeight(gridRow - 1), cell.width(),
                               shuxing_combo->sizeHint().height());
    showEditor(shuxing_combo);
}

void PropertyGridEditors::editInstrument(int gridRow) {
    // Without a dialog, a click on the instrument cell does nothing.
    if (hooks_.instrumentDialog == nullptr) {
        return;
    }
    const int line = lineOfRow(gridRow);
    const track& t = hooks_.song().Tracks[static_cast<std::size_t>(line)];
    // display returning false means no choice was made, so neither the song nor the grid changes.
    if (!hooks_.instrumentDialog->display(t.yueqi_bianhao, t.Chanel)) {
        return;
    }
    // The chosen program is read from the dialog after it closes and also indexes InstrumentNames
    // for the cell text.
    const std::uint8_t program = hooks_.instrumentDialog->value;
    hooks_.changeSong([&](EditContext& ctx) {
        ctx.song.Tracks[static_cast<std::size_t>(line)].yueqi_bianhao = program;
    });
    grid_.setCellText(gridRow, kInstrumentColumn,
                      QString::fromStdString(tables().InstrumentNames[program]));
}

void PropertyGridEditors::editChannel(int gridRow) {
    if (hooks_.channelDialog == nullptr) {
        return;
    }
    const int line = lineOfRow(gridRow);
    const int chosen =
        hooks_.channelDialog->display(hooks_.song().Tracks[static_cast<std::size_t>(line)].Chanel);
    // -1 from the dialog means no channel was chosen.
    if (chosen == -1) {
        return;
    }
    grid_.setCellText(gridRow, kChannelColumn, QString::number(chosen));
    hooks_.changeSong([&](EditContext& ctx) {
        ctx.song.Tracks[static_cast<std::size_t>(line)].Chanel = static_cast<std::uint8_t>(chosen);
    });
}

}  // namespace lumora::gui

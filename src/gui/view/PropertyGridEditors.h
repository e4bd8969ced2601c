#pragma once

#include <QObject>
#include <QRect>
#include <functional>

class QComboBox;
class QLineEdit;
class QSlider;

namespace lumora {
struct EditContext;
struct Song;
class select_yueqi_form;
class tongdaoSelect;
}  // namespace lumora

namespace lumora::gui {

class PropertyGrid;

// The in-place editing of the property grid: a click on a cell edits that
// property of its line, through a text box, a slider, a drop-down list or one
// of the two dialogs. The editors stay visible until they lose the focus.
class PropertyGridEditors : public QObject {
    Q_OBJECT

  public:
    struct Hooks {
        // The open song, read only: playback reads it at the same time.
        std::function<const Song&()> song;
        // Runs an edit of the song under the song's lock, with an
        // EditContext whose UiHost redraws the score.
        std::function<void(const std::function<void(EditContext&)>&)> changeSong;
        select_yueqi_form* instrumentDialog = nullptr;
        tongdaoSelect* channelDialog = nullptr;
    };

    // The editors become children of editorParent (the main window), placed
    // over the grid's cells; this object is editorParent's child too.
    PropertyGridEditors(PropertyGrid& grid, QWidget* editorParent, Hooks hooks);

    QLineEdit* name_text;
    QSlider* Slider;
    QComboBox* shuxing_combo;

    // A click on grid row gridRow (1..44) and column: the action of that cell.
    void grid_Click(int gridRow, int column);
    void name_text_Change(const QString& text);
    void Slider_Change(int volume);
    void shuxing_combo_Click(int index);
    // Closes whatever editor is open: the grid is about to show the lines anew.
    void hideEditors();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The cell of grid row gridRow and column in editorParent's coordinates.
    QRect cellRect(int gridRow, int column) const;
    // The grid row of the current cell, made the only selected cell.
    int selectCurrentCellAlone();

    void editName(int gridRow);
    void editVolume(int gridRow);
    void editInstrument(int gridRow);
    void editKind(int gridRow);
    void editChannel(int gridRow);

    PropertyGrid& grid_;
    QWidget* editorParent_;
    Hooks hooks_;
};

}  // namespace lumora::gui

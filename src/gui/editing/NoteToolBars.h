#pragma once

#include <QObject>
#include <vector>

#include "editing/ToolState.h"

class QAction;
class QToolBar;

namespace lumora::gui {

// The buttons of the three note toolbars (Tool, Tool_dian, Tool_Time): what
// to write, its octave dots and its underlines. A click changes the editing
// state through the core's rules; the buttons then show that state: the
// current tool, octave dots and underlines look pressed, and so does the
// triplet button while triplets are entered.
class NoteToolBars : public QObject {
    Q_OBJECT
  public:
    NoteToolBars(EditState& state, QToolBar& tool, QToolBar& toolDian, QToolBar& toolTime,
                 QObject* parent = nullptr);

    // The button with a key ("Y5", "S1Dian", ...); Tool_Time's buttons are
    // "Time0".."Time3". Nothing for an unknown key.
    QAction* button(const QString& key) const;
    // Button n (1-based, separators counted) of a toolbar.
    static QAction* buttonAt(QToolBar& bar, int number);

    // Sets every button's pressed look, and the three-underline button's
    // enabled state, from the editing state. The keys change the state
    // without the toolbars, so the window calls this after each key.
    void showToolState();

  signals:
    // After every click: the pointer shows the new tool.
    void toolChanged();

  private:
    void clickedTool(QAction* action);
    void clickedDian(QAction* action);
    void clickedTime(QAction* action);

    EditState& state_;
    QToolBar& tool_;
    QToolBar& toolDian_;
    QToolBar& toolTime_;
};

}  // namespace lumora::gui

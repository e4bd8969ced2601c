#pragma once

#include <QWidget>
#include <functional>

namespace lumora::gui {

// The main window's area below the toolbars: the property grid, the drawing
// surface and the scroll bars, placed by the window whenever it changes size.
class ScoreArea : public QWidget {
  public:
    using QWidget::QWidget;
    std::function<void()> onResize;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize) {
            onResize();
        }
    }
};

}  // namespace lumora::gui

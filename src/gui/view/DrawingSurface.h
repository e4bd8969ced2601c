#pragma once

#include <QImage>
#include <QWidget>

namespace lumora::gui {

// EDITWINDOW: shows the last composed score and repaints itself from it
// whenever it is uncovered.
class DrawingSurface : public QWidget {
    Q_OBJECT
  public:
    explicit DrawingSurface(QWidget* parent = nullptr);

    // Keeps a copy of the picture and shows it at (0, 0).
    void showPicture(const QImage& picture);
    const QImage& keptPicture() const { return kept_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage kept_;
};

}  // namespace lumora::gui

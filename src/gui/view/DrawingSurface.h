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
    // Inverts a box of the kept picture, in pixels, and repaints it; inverting
    // the same box again restores the picture exactly.
    void invertBox(const QRect& box);
    // Counts the pictures shown, so a drawer can tell whether what it drew on
    // the kept picture is still there.
    int pictureSerial() const { return pictureSerial_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage kept_;
    int pictureSerial_ = 0;
};

}  // namespace lumora::gui

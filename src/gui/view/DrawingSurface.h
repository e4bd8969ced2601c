#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>
#include <optional>

namespace lumora::gui {

// EDITWINDOW: shows the last composed score and repaints itself from it
// whenever it is uncovered.
class DrawingSurface : public QWidget {
    Q_OBJECT
  public:
    explicit DrawingSurface(QWidget* parent = nullptr);

    // Keeps a copy of the picture and shows it at (0, 0); a picture made at the screen's
    // pixel ratio is shown pixel for pixel.
    void showPicture(const QImage& picture);
    const QImage& keptPicture() const { return kept_; }
    // The kept picture's size in the surface's own (logical) pixels.
    QSize keptSize() const { return kept_.deviceIndependentSize().toSize(); }
    // Inverts a box of the kept picture, in logical pixels, and repaints it; inverting
    // the same box again restores the picture exactly.
    void invertBox(const QRect& box);
    // Counts the pictures shown, so a drawer can tell whether what it drew on
    // the kept picture is still there.
    int pictureSerial() const { return pictureSerial_; }
    // A thin frame drawn over the picture (the edit cursor), or none. The kept
    // picture does not change.
    void setCursorFrame(std::optional<QRect> frame);
    std::optional<QRect> cursorFrame() const { return frame_; }
    // A translucent band over the selected measures, drawn over the picture
    // like the frame; the kept picture does not change.
    void setSelectionBand(std::optional<QRect> band);
    std::optional<QRect> selectionBand() const { return band_; }
    // Light amber bands over the rows of the verse being sung during playback,
    // drawn over the picture like the frame; the kept picture does not change.
    void setVerseBands(const QList<QRect>& bands);
    const QList<QRect>& verseBands() const { return verseBands_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage kept_;
    int pictureSerial_ = 0;
    std::optional<QRect> frame_;
    std::optional<QRect> band_;
    QList<QRect> verseBands_;
};

}  // namespace lumora::gui

#pragma once

#include <QObject>
#include <memory>

class QSettings;

namespace lumora::gui {

class MainWindow;

// What the main window keeps between runs: its place and size, and the zoom
// level of the score. The program keeps them in the user's own settings; a
// test gives a store of its own. It must not outlive the window.
class WindowSettings : public QObject {
  public:
    WindowSettings(MainWindow& window, std::unique_ptr<QSettings> settings);
    ~WindowSettings() override;

    // Puts the stored level and geometry on the window; call it before the
    // window is shown. False when no geometry was kept (the first run), and
    // the window is then left as it was.
    bool restore();
    // The geometry is kept when the window is closed, the level whenever it changes.
    void saveGeometry();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void saveZoom(int percent);

    MainWindow& window_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace lumora::gui

#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

class QSettings;

namespace lumora::gui {

class MainWindow;

// What the main window keeps between runs: its place and size, and the zoom
// level of the score. The program keeps them in the user's own settings; a
// test gives a store of its own. It must not outlive the window.
class WindowSettings : public QObject {
  public:
    // The zoom level of a run with none kept; by default the one that suits
    // the screen the window stands on.
    using FirstRunZoom = std::function<std::int16_t()>;

    WindowSettings(MainWindow& window, std::unique_ptr<QSettings> settings,
                   FirstRunZoom firstRunZoom = {});
    ~WindowSettings() override;

    // Puts the stored level and geometry on the window; call it before the
    // window is shown. Without a stored level the window gets the first-run
    // level. False when no geometry was kept (the first run), and the
    // window's place is then left as it was.
    bool restore();
    // The geometry is kept when the window is closed, the level whenever it changes.
    void saveGeometry();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void saveZoom(int percent);

    MainWindow& window_;
    std::unique_ptr<QSettings> settings_;
    FirstRunZoom firstRunZoom_;
};

}  // namespace lumora::gui

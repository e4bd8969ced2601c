#pragma once

#include <QDialog>
#include <chrono>

class QTimer;

namespace lumora {

// The start-up window: the program's name and version, gone after a moment,
// or at once on a click or a key.
class SplashWindow : public QDialog {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kShowTime{2500};

    explicit SplashWindow(QWidget* parent = nullptr);

    // Shows a splash window modally; returns when it has closed.
    static void showModal(QWidget* parent);

  protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer* closeTimer_;
};

}  // namespace lumora

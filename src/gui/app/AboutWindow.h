#pragma once

#include <QDialog>

class QPushButton;

namespace lumora {

// "关于": the program's name, version and licence.
class AboutWindow : public QDialog {
    Q_OBJECT

  public:
    explicit AboutWindow(QWidget* parent = nullptr);

    // Shows the window modally until OK closes it.
    void display();

    QPushButton* OKButton;
};

}  // namespace lumora

#pragma once

#include <QDialog>
#include <QSpinBox>
#include <cstdint>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumora {

// The up-down control of the channel dialog; its text box is Text1.
class ChannelUpDown : public QSpinBox {
    Q_OBJECT

  public:
    using QSpinBox::lineEdit;
    using QSpinBox::QSpinBox;
};

// The channel dialog: a MIDI channel 0..15 for one line. Created once and
// hidden after each use.
class tongdaoSelect : public QDialog {
    Q_OBJECT

  public:
    explicit tongdaoSelect(QWidget* parent = nullptr);

    // Shows the dialog modally, centred on the main window, with this channel;
    // returns the channel chosen, or -1 when the user cancelled.
    int display(int channel);

    std::int16_t Tongdao_zhi = 0;

    ChannelUpDown* UPDOWN;
    QLineEdit* Text1;  // the number inside UPDOWN, read-only
    QPlainTextEdit* Text2;
    QPushButton* OK_BUTTON;  // 确认
    QPushButton* Command1;   // 取消

    void UPDOWN_Change(int channel);
    void OK_BUTTON_Click();
    void Command1_Click();

    // Escape and the window's close box cancel, as "取消" does.
    void reject() override;
};

}  // namespace lumora

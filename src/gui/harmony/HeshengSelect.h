#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace lumora {

class MidiOut;

// The chord dialog: names the chord of one chord-line cell and picks the
// playing pattern that goes with it. Created once and hidden after each use;
// the option buttons, the list selection, hexian, JieZou and the test sound
// carry over to the next display. out and isPlaying must outlive the dialog.
class HeshengSelect : public QDialog {
    Q_OBJECT

  public:
    HeshengSelect(MidiOut& out, std::function<bool()> isPlaying,
                  std::function<void()> openCustomChordHelp, QWidget* parent = nullptr);
    ~HeshengSelect() override;

    // Shows the dialog modally on the chord Hexian_zhi and the pattern
    // Jiezou_zhi; afterwards hexian and JieZou hold the choice. Returns whether
    // the user confirmed. The option buttons show the chord given; for the
    // continue mark they keep the last choice.
    bool display(std::uint8_t Hexian_zhi, std::uint8_t Jiezou_zhi);

    // Builds hexian and the flags below from the option buttons; returns the chord's text.
    QString buildHexian();

    std::uint8_t hexian = 0;
    std::uint8_t JieZou = 0;
    std::int16_t HeXianBianHao = 0;  // root of the last built chord: 1 A .. 7 G
    bool IsDa = false;
    bool Is7 = false;
    bool HaveSheng = false;
    bool haveJiang = false;

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command3;  // 继续前一和弦
    QButtonGroup* A;        // ids 0 (A) .. 6 (G): the root
    QRadioButton* Option1;  // b
    QRadioButton* Option2;  // #
    QRadioButton* Option3;  // 无
    QButtonGroup* Daxiao;   // ids 0 大和弦, 1 小和弦
    QRadioButton* Option4;  // 是
    QRadioButton* Option5;  // 不是
    QLabel* Label2;
    QLineEdit* JieZouXingText;
    QListWidget* HeshengJiezhouList;
    QPushButton* Test;      // 试听
    QPushButton* Command1;  // 取消
    QPushButton* Command2;  // 确认
    QPushButton* Command4;  // 自定义和弦

    // Escape and the window's close box cancel, as "取消" does.
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showChordOptions();
    void optionClicked();
    void choosePattern();
    void showPattern();
    void Command3_Click();
    void Test_Click();

    MidiOut& out_;
    std::function<bool()> isPlaying_;
    std::function<void()> openCustomChordHelp_;
    bool Confirmed = false;
    bool IsTesting = false;
};

}  // namespace lumora

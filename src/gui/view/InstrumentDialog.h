#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace lumora {

class MidiOut;

// The instrument dialog: the 128 General MIDI programs, each heard on the
// line's channel as it is chosen. Created once and hidden after each use, so
// the list keeps its selection between uses.
class select_yueqi_form : public QDialog {
    Q_OBJECT

  public:
    // out is the output that playback also uses; isPlaying tells whether
    // playback owns it right now, in which case the dialog neither opens nor
    // closes it.
    select_yueqi_form(MidiOut& out, std::function<bool()> isPlaying, QWidget* parent = nullptr);

    // Shows the dialog modally for a line with this program and channel.
    // Returns Confirmed; afterwards value holds the chosen program.
    bool display(int program, int channel);

    std::uint8_t value = 0;
    std::uint8_t OldYueqi = 0;
    std::uint8_t PreviewChanel = 0;
    bool Confirmed = false;

    QListWidget* YueQiList;
    QLabel* Label2;
    QLabel* Label1;
    QPushButton* Command2;  // 确认
    QPushButton* Command1;  // 取消

    // A click on an item, or a key released in the list: the selected item
    // becomes value and is heard at once.
    void YueQiList_Click();
    void Command2_Click();
    void Command1_Click();

    // Escape and the window's close box cancel, as "取消" does, so the output
    // is put back in either case.
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MidiOut& out_;
    std::function<bool()> isPlaying_;
};

}  // namespace lumora

#pragma once

#include <QDialog>
#include <cstdint>

#include "model/SongHeader.h"
#include "model/SongLifecycle.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumora {

class Select_Diao;

// The new-song dialog: title, time signature, pickup and key of the song
// about to be created. Created once and hidden after each use; the title and
// the time signature list keep their choice for the next opening, the pickup
// starts from "无" each time.
class NewGequ : public QDialog {
    Q_OBJECT

  public:
    // keyDialog is the program's one key dialog; it must outlive this dialog.
    explicit NewGequ(Select_Diao& keyDialog, QWidget* parent = nullptr);

    // Starts from the key C, shows the dialog modally and returns Confirmed.
    bool display();

    // What a confirmed dialog chose: the title box as UTF-8, JiePai and Diao.
    NewSongChoice choice() const;

    std::uint8_t Diao = static_cast<std::uint8_t>(kDefaultDiao);
    std::int16_t JiePai = kTime44;
    int RuoQi = 0;  // the pickup's length in units, 0 for none
    bool Confirmed = false;

    QLineEdit* GequMingCheng;
    QComboBox* JiePai_Comb;  // "4/4", "3/4", "2/4"; nothing else can be chosen
    QComboBox* RuoQi_Comb;   // 弱起小节: "无" or a length below the time signature's measure
    QLineEdit* Text2;        // the key, "1=C"; a click opens the key dialog
    QPushButton* Command2;   // 确认
    QPushButton* Command1;   // 取消, the default button

    void Text2_Click();
    void Command2_Click();
    void Command1_Click();

    // Escape and the window's close box cancel, as "取消" does.
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Select_Diao& keyDialog_;
};

}  // namespace lumora

#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace lumora {

// The song information dialog. It neither reads nor writes the song header;
// its boxes keep what the user left in them between openings.
class music_info_form : public QDialog {
    Q_OBJECT

  public:
    explicit music_info_form(QWidget* parent = nullptr);

    // Shows the dialog modally and returns Confirmed.
    bool display();

    bool Confirmed = false;

    QLineEdit* GequMingCheng;  // 歌曲名称
    QLineEdit* CiZuoZhe;       // 词作者
    QLineEdit* QuZuoZhe;       // 曲作者
    QLineEdit* Diao_Text;      // 调
    QComboBox* JiePai_Comb;
    QSlider* SuDu_Slider;
    QPushButton* Command2;  // 确认
    QPushButton* Command1;  // 取消, the default button

    void Command2_Click();
    void Command1_Click();

    // Escape and the window's close box cancel, as "取消" does.
    void reject() override;
};

}  // namespace lumora

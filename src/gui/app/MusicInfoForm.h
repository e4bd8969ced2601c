#pragma once

#include <QDialog>

#include "model/SongExtras.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace lumora {

// The song information dialog: the title, the subtitle and the credits of the song, with its
// key, time and tempo shown beside them (those have controls of their own in the window).
class music_info_form : public QDialog {
    Q_OBJECT

  public:
    explicit music_info_form(QWidget* parent = nullptr);

    // Shows the dialog modally and returns Confirmed.
    bool display();

    bool Confirmed = false;

    // Fills the boxes from the song: its title as the title box has it, its information, and
    // its key, time and tempo as the window shows them.
    void showSong(const QString& title, const SongInfo& info, const QString& key,
                  const QString& time, int tempo);
    // The subtitle and credits as the boxes hold them, trimmed.
    SongInfo songInfo() const;

    QLineEdit* GequMingCheng;  // 歌曲名称
    QLineEdit* FuBiaoTi;       // 副标题
    QLineEdit* CiZuoZhe;       // 词作者
    QLineEdit* QuZuoZhe;       // 曲作者
    QLineEdit* BianQuZhe;      // 编曲者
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

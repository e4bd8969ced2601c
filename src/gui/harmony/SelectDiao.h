#pragma once

#include <QDialog>
#include <cstdint>

#include "model/SongHeader.h"

class QButtonGroup;
class QLabel;
class QPushButton;

namespace lumora {

// The key dialog: a letter and an accidental combined into a key code.
// Created once and hidden after each use; it keeps Diao and its selections.
class Select_Diao : public QDialog {
    Q_OBJECT

  public:
    explicit Select_Diao(QWidget* parent = nullptr);

    // Shows the dialog modally with the key code Diaozhi selected; afterwards
    // Diao holds the chosen key. Returns Confirmed.
    bool display(std::uint8_t Diaozhi);

    std::uint8_t Diao = static_cast<std::uint8_t>(kDefaultDiao);
    bool Confirmed = false;

    QButtonGroup* Diao_option;    // ids 1 (A) .. 7 (G): the letter
    QButtonGroup* ShengJiangHao;  // ids 0 none, 1 sharp, 2 flat: the accidental
    QLabel* Label1;
    QLabel* DIao_lable;
    QPushButton* Command1;  // 取消
    QPushButton* Command2;  // 确认

    void Diao_option_Click(int index);
    void ShengJiangHao_Click(int index);
    void Command1_Click();
    void Command2_Click();

    // Escape and the window's close box cancel, as "取消" does.
    void reject() override;

  private:
    void showDiao();
};

}  // namespace lumora

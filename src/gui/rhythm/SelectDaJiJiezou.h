#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace lumora {

// The drum-pattern dialog: picks the pattern of one drum-line cell. Created
// once and hidden after each use; the list keeps its selection, but each
// display starts from the cell's own number.
class Select_DaJi_jiezou : public QDialog {
    Q_OBJECT

  public:
    explicit Select_DaJi_jiezou(std::function<void()> openCustomDrumHelp,
                                QWidget* parent = nullptr);

    // Shows the dialog modally on the pattern n; afterwards JieZou holds the
    // choice. Returns whether the user confirmed.
    bool display(std::int16_t n);

    std::int16_t JieZou = 0;

    QListWidget* DaJiJiezouList;
    QLabel* Label1;
    QLabel* Lable1;         // the name of the pattern JieZou
    QPushButton* Command2;  // 取消
    QPushButton* Command1;  // 确认
    QPushButton* Command3;  // 自定义鼓点

    // Escape and the window's close box cancel, as "取消" does.
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void choosePattern();
    void showPattern();

    std::function<void()> openCustomDrumHelp_;
    bool Confirmed = false;
};

}  // namespace lumora

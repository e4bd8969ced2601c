#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;
class QPushButton;

namespace lumora {

// Fills a list with the pickup lengths a song of the time signature can
// start with: "无" (a whole first measure), a sixteenth, an eighth, then
// beat by beat in half beats below a whole measure. Each entry's data is the
// length in units. The entry of `units` is chosen, else "无".
void fillPickupChoices(QComboBox& box, std::int16_t timeSignature, int units);

// "弱起小节...": the pickup of the open song.
class PickupDialog : public QDialog {
    Q_OBJECT

  public:
    explicit PickupDialog(QWidget* parent = nullptr);

    // Offers the lengths of the time signature with the song's own chosen,
    // shows the dialog modally and returns Confirmed.
    bool display(std::int16_t timeSignature, int units);

    int RuoQi = 0;  // the chosen length in units, 0 for none
    bool Confirmed = false;

    QComboBox* RuoQi_Comb;
    QPushButton* Command2;  // 确认, the default button
    QPushButton* Command1;  // 取消

    void Command2_Click();
    void reject() override;
};

}  // namespace lumora

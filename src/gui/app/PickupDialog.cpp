/*
 * Lets the user choose the length of a song's pickup from a combo box whose entries carry lengths
 * in units, 96 to a beat. display fills the box for the time signature, clears Confirmed and
 * blocks in exec(). Command2_Click copies the selected entry's data into RuoQi and sets Confirmed
 * before accepting, while reject clears Confirmed, so RuoQi holds a new choice only when display
 * returns true.
 */
#include "gui/app/PickupDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <algorithm>

#include "gui/app/FormDialog.h"
#include "model/SongHeader.h"

namespace lumora {

namespace {

constexpr int kBeat = 96;
constexpr int kSixteenth = 24;
constexpr int kEighth = 48;

QString pickupText(int units) {
    if (units == kSixteenth) {
        return QStringLiteral("十六分音符 (1/4拍)");
    }
    if (units == kEighth) {
        return QStringLiteral("八分音符 (半拍)");
    }
    // Other lengths count whole beats by integer division and add the half suffix when there is a
    // remainder: 144 units gives 1 and remainder 48, so "1拍半".
    const QString beats = QStringLiteral("%1拍").arg(units / kBeat);
    return units % kBeat == 0 ? beats : beats + QStringLiteral("半");
}

}  // namespace

void fillPickupChoices(QComboBox& box, std::int16_t timeSignature, int units) {
    box.clear();
    box.addItem(QStringLiteral("无"), 0);
    const int full = measureUnits(timeSignature);
    for (const int length : {kSixteenth, kEighth}) {
        if (length < full) {
            box.addItem(pickupText(length), length);
        }
    }
    // Half-beat steps from one beat while still shorter than the measure: with full at 288 this
    // adds 96, 144, 192 and 240.
    for (int length = kBeat; length < full; length += kEighth) {
        box.addItem(pickupText(length), length);
    }
    // findData gives -1 for a length not in the list, and std::max turns that into index 0, the 无
    // entry.
    box.setCurrentIndex(std::max(0, box.findData(units)));
}

PickupDialog::PickupDialog(QWidget* parent)
    : QDialog(parent),
      RuoQi_Comb(new QComboBox(this)),
      Command2(new QPushButton(QStringLiteral("确认"), this)),
      Command1(new QPushButton(QStringLiteral("取消"), this)) {
    setWindowTitle(QStringLiteral("弱起小节"));
    Command2->setDefault(true);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("弱起小节："), RuoQi_Comb);
    layOutFormDialog(*this, fields, Command2, Command1);
    connect(Command2, &QPushButton::clicked, this, &PickupDialog::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &PickupDialog::reject);
}

bool PickupDialog::display(std::int16_t timeSignature, int units) {
    fillPickupChoices(*RuoQi_Comb, timeSignature, units);
    Confirmed = false;
    exec();
    return Confirmed;
}

void PickupDialog::Command2_Click() {
    RuoQi = RuoQi_Comb->currentData().toInt();
    Confirmed = true;
    accept();
}

void PickupDialog::reject() {
    Confirmed = false;
    QDialog::reject();
}

}  // namespace lumora

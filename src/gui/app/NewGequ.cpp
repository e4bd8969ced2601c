/*
 * Builds the new-song dialog and collects its choices. display resets the key to kDefaultDiao and
 * the pickup to its first entry, then runs the dialog modally. 确认 copies the time code and the
 * pickup length from the combos' item data into JiePai and RuoQi. Diao is kept current by the key
 * dialog, which opens when Text2 is clicked. choice packs the title, JiePai and Diao, and RuoQi is
 * read from its own field.
 */
#include "gui/app/NewGequ.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <array>

#include "gui/app/FormDialog.h"
#include "gui/app/GbkText.h"
#include "gui/app/PickupDialog.h"
#include "gui/harmony/SelectDiao.h"
#include "harmony/KeyChordCodes.h"

namespace lumora {

namespace {

// The time codes offered, in list order; index 0, kTime44, is the starting choice and matches the
// 4/4 pickup list filled below.
constexpr std::array<std::int16_t, 3> kJiePaiCodes = {kTime44, kTime34, kTime24};

QString jiePaiText(std::int16_t code) {
    return QString::fromStdString(timeSignatureText(code));
}

QString keyText(std::uint8_t diao) {
    return QStringLiteral("1=") + QString::fromStdString(getDiaoName(diao));
}

}  // namespace

NewGequ::NewGequ(Select_Diao& keyDialog, QWidget* parent)
    : QDialog(parent),
      GequMingCheng(new QLineEdit(this)),
      JiePai_Comb(new QComboBox(this)),
      RuoQi_Comb(new QComboBox(this)),
      Text2(new QLineEdit(this)),
      Command2(new QPushButton(QStringLiteral("确认"), this)),
      Command1(new QPushButton(QStringLiteral("取消"), this)),
      keyDialog_(keyDialog) {
    setWindowTitle(QStringLiteral("新建歌曲"));

    acceptOnlyGbk(GequMingCheng);

    // Only the listed time signatures can be chosen; a typed one such as
    // "6/8" would have made a 4/4 song without a word.
    for (std::int16_t code : kJiePaiCodes) {
        // Each item carries its code as data, and Command2_Click reads that data back.
        JiePai_Comb->addItem(jiePaiText(code), code);
    }
    JiePai_Comb->setCurrentIndex(0);
    // The pickup list is filled once for 4/4 before the time list's signal is connected.
    fillPickupChoices(*RuoQi_Comb, kTime44, 0);
    // The lengths offered follow the time signature; one that still fits stays chosen.
    connect(JiePai_Comb, &QComboBox::currentIndexChanged, this, [this] {
        fillPickupChoices(*RuoQi_Comb,
                          static_cast<std::int16_t>(JiePai_Comb->currentData().toInt()),
                          RuoQi_Comb->currentData().toInt());
    });

    Text2->setReadOnly(true);
    Text2->setText(keyText(Diao));
    Text2->setCursor(Qt::PointingHandCursor);
    // A read-only line edit gives no click signal, so an event filter turns a left-button release
    // on it into Text2_Click.
    Text2->installEventFilter(this);

    Command1->setDefault(true);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("歌曲名称："), GequMingCheng);
    fields->addRow(QStringLiteral("节拍:"), JiePai_Comb);
    fields->addRow(QStringLiteral("弱起小节："), RuoQi_Comb);
    fields->addRow(QStringLiteral("调："), Text2);
    layOutFormDialog(*this, fields, Command2, Command1);
    GequMingCheng->setMinimumWidth(240);

    connect(Command2, &QPushButton::clicked, this, &NewGequ::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &NewGequ::Command1_Click);
}

bool NewGequ::display() {
    Diao = static_cast<std::uint8_t>(kDefaultDiao);
    // Text2 must be refreshed here because it still shows the key chosen at the last opening.
    Text2->setText(keyText(Diao));
    RuoQi_Comb->setCurrentIndex(0);
    Confirmed = false;
    exec();
    return Confirmed;
}

NewSongChoice NewGequ::choice() const {
    return NewSongChoice{
        .title = GequMingCheng->text().toStdString(), .JiePai = JiePai, .Diao = Diao};
}

void NewGequ::Text2_Click() {
    // Diao changes only when the key dialog is confirmed; the chosen key is then read from that
    // dialog's Diao.
    if (keyDialog_.display(Diao)) {
        Diao = keyDialog_.Diao;
        Text2->setText(keyText(Diao));
    }
}

void NewGequ::Command2_Click() {
    Confirmed = true;
    // JiePai and RuoQi are written only on confirm, so after a cancel they keep their values from
    // the last confirmed opening.
    JiePai = static_cast<std::int16_t>(JiePai_Comb->currentData().toInt());
    RuoQi = RuoQi_Comb->currentData().toInt();
    accept();
}

void NewGequ::Command1_Click() {
    reject();
}

void NewGequ::reject() {
    Confirmed = false;
    QDialog::reject();
}

bool NewGequ::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text2 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The release must fall inside Text2, so pressing on it and dragging away does not open
        // the key dialog.
        if (mouse->button() == Qt::LeftButton &&
            Text2->rect().contains(mouse->position().toPoint())) {
            Text2_Click();
            // Returning true consumes the release so it goes no further.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lumora

/*
 * The key dialog packs a letter and an accidental into one key code: the low four bits hold the
 * letter id 1..7, and the code divided by 16 holds the accidental id 0..2. display splits the
 * incoming code over the two button groups, runs both click handlers by hand so Diao is rebuilt
 * from what is selected, shows its name and runs modally. Each later click rewrites only its own
 * part of Diao and refreshes the red label through getDiaoName. Confirmed is set only by 确认 and
 * cleared on every cancel path, so display's result tells the caller whether to take Diao.
 */
#include "gui/harmony/SelectDiao.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "gui/view/Twips.h"
#include "harmony/KeyChordCodes.h"

namespace lumora {

namespace {

// Checks the button with this id, or, when the group has no such id, leaves no button checked.
void checkOnly(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // A key code from a damaged song can name no option: none is selected then.
    if (QAbstractButton* checked = group->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted just
        // for that step.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

}  // namespace

Select_Diao::Select_Diao(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Diao_option(new QButtonGroup(this)),
      ShengJiangHao(new QButtonGroup(this)),
      Label1(new QLabel(QStringLiteral("您选中的调："), this)),
      DIao_lable(new QLabel(this)),
      Command1(new QPushButton(QStringLiteral("取消"), this)),
      Command2(new QPushButton(QStringLiteral("确认"), this)) {
    setWindowTitle(QStringLiteral("调"));
    setFixedSize(px(4680), px(2460));
    move(px(4185), px(4215));

    auto* letters = new QGroupBox(this);
    letters->setGeometry(twipRect(150, -30, 4455, 855));
    // The left edges of the seven letters; letter k gets id k, so the id equals the letter part of
    // the key code (1 = A).
    constexpr std::array<int, 7> kLetterX = {60, 630, 1230, 1860, 2550, 3180, 3720};
    for (int k = 1; k <= 7; ++k) {
        auto* option = new QRadioButton(QString(QChar('A' + k - 1)), letters);
        option->setGeometry(twipRect(kLetterX[k - 1], 330, 435, 345));
        Diao_option->addButton(option, k);
    }

    auto* accidentals = new QGroupBox(this);
    accidentals->setGeometry(twipRect(150, 840, 4455, 735));
    const std::array<QString, 3> kAccidentalText = {QStringLiteral("无"), QStringLiteral("升号(#)"),
                                                    QStringLiteral("降号(b)")};
    constexpr std::array<int, 3> kAccidentalX = {300, 1335, 2940};
    for (int k = 0; k < 3; ++k) {
        auto* option = new QRadioButton(kAccidentalText[k], accidentals);
        option->adjustSize();
        option->move(px(kAccidentalX[k]), px(300));
        // Ids 0 none, 1 sharp, 2 flat match the value Diao / 16.
        ShengJiangHao->addButton(option, k);
    }

    Label1->setGeometry(twipRect(120, 1710, 1155, 285));
    DIao_lable->setGeometry(twipRect(1260, 1710, 1965, 255));
    QPalette red = DIao_lable->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    DIao_lable->setPalette(red);

    Command1->setGeometry(twipRect(780, 1980, 1155, 405));
    Command2->setGeometry(twipRect(3030, 1980, 1155, 405));
    // Enter confirms.
    Command2->setDefault(true);

    connect(Diao_option, &QButtonGroup::idClicked, this, &Select_Diao::Diao_option_Click);
    connect(ShengJiangHao, &QButtonGroup::idClicked, this, &Select_Diao::ShengJiangHao_Click);
    connect(Command1, &QPushButton::clicked, this, &Select_Diao::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Select_Diao::Command2_Click);
}

bool Select_Diao::display(std::uint8_t Diaozhi) {
    Diao = Diaozhi;
    // Selecting an option by program emits no click, so the handlers are run
    // here; they compute the same Diao again.
    checkOnly(Diao_option, Diao % 16);
    // checkedId is -1 when nothing is checked; letter ids start at 1, so only a matched letter
    // rebuilds Diao, and an unmatched code is kept as given.
    if (Diao_option->checkedId() > 0) {
        Diao_option_Click(Diao % 16);
    }
    checkOnly(ShengJiangHao, Diao / 16);
    // Accidental ids start at 0, so >= 0 means one was matched.
    if (ShengJiangHao->checkedId() >= 0) {
        ShengJiangHao_Click(Diao / 16);
    }
    showDiao();
    // Blocks until 确认, 取消, Escape or the close box ends the dialog.
    exec();
    return Confirmed;
}

void Select_Diao::Diao_option_Click(int index) {
    // Keeps the accidental and replaces the letter: Diao 0x23 (letter 3, accidental 2) with letter
    // 5 clicked gives 0x20 + 5 = 0x25.
    Diao = static_cast<std::uint8_t>((Diao & 0xF0) + index);
    showDiao();
}

void Select_Diao::ShengJiangHao_Click(int index) {
    // Keeps the letter and replaces the accidental: Diao 0x25 with accidental 1 clicked gives 5 +
    // 16 = 0x15.
    Diao = static_cast<std::uint8_t>(Diao % 16 + 16 * index);
    showDiao();
}

void Select_Diao::Command1_Click() {
    reject();
}

void Select_Diao::Command2_Click() {
    // Set before accept, so display reads true once exec returns.
    Confirmed = true;
    accept();
}

void Select_Diao::reject() {
    // Every way of cancelling comes through here, so a cancelled display returns false even after
    // an earlier confirm.
    Confirmed = false;
    QDialog::reject();
}

void Select_Diao::showDiao() {
    DIao_lable->setText(QString::fromStdString(getDiaoName(Diao)));
}

}  // namespace lumora

/*
 * The channel dialog lets one line's MIDI channel be stepped from 0 to 15 in an up-down box whose
 * text cannot be typed into, beside a blue hint that channel 9 plays percussion. Tongdao_zhi
 * follows every change of the box, is read again on 确认, and is set to -1 on every cancel path, so
 * display returns either the chosen channel or -1. Before running modally, display centres the
 * dialog on its owner's top-level window.
 */
#include "gui/view/ChannelDialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/view/ScoreFont.h"
#include "gui/view/Twips.h"

namespace lumora {

namespace {

// The highest of the sixteen MIDI channels, numbered from 0.
constexpr int kLastChannel = 15;
constexpr double kChannelFontPoints = 21.75;
constexpr double kHintFontPoints = 9.0;

// Kept with the line breaks it was written with; the box shows them as plain new lines.
constexpr char kChannelHint[] =
    "如果你要使一个以上的声部用不\r\n同的乐器演奏，那么请您为他们\r\n分配不同的通道。如果你将某声\r"
    "\n"
    "部的通道设为9，那么该声部将\r\n演奏打击乐器\r\n";

}  // namespace

tongdaoSelect::tongdaoSelect(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      UPDOWN(new ChannelUpDown(this)),
      Text1(UPDOWN->lineEdit()),
      Text2(new QPlainTextEdit(this)),
      OK_BUTTON(new QPushButton(QStringLiteral("确认"), this)),
      Command1(new QPushButton(QStringLiteral("取消"), this)) {
    setWindowTitle(QStringLiteral("通道选择"));
    setFixedSize(px(3060), px(2460));

    // The number is only stepped, never typed.
    UPDOWN->setRange(0, kLastChannel);
    UPDOWN->setSingleStep(1);
    UPDOWN->setFont(scoreFont(kChannelFontPoints));
    UPDOWN->setGeometry(twipRect(240, 180, 1095, 600));
    // Typing is blocked, so only the arrows and keys of the box change the value and it stays
    // inside 0..15.
    Text1->setReadOnly(true);

    Text2->setPlainText(QString::fromUtf8(kChannelHint).replace(QStringLiteral("\r\n"), "\n"));
    Text2->setReadOnly(true);
    Text2->setFrameShape(QFrame::NoFrame);
    // No wrapping and no scroll bars: the hint's own line breaks lay it out, and the box is sized
    // to hold it.
    Text2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text2->setFont(scoreFont(kHintFontPoints));
    // The viewport is not filled, so the hint sits on the dialog's own background.
    Text2->viewport()->setAutoFillBackground(false);
    QPalette blue = Text2->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    Text2->setPalette(blue);
    Text2->setGeometry(twipRect(120, 960, 2820, 1440));

    OK_BUTTON->setGeometry(twipRect(1560, 120, 1215, 345));
    OK_BUTTON->setDefault(true);
    Command1->setGeometry(twipRect(1560, 540, 1215, 345));

    connect(UPDOWN, &QSpinBox::valueChanged, this, &tongdaoSelect::UPDOWN_Change);
    connect(OK_BUTTON, &QPushButton::clicked, this, &tongdaoSelect::OK_BUTTON_Click);
    connect(Command1, &QPushButton::clicked, this, &tongdaoSelect::Command1_Click);
}

int tongdaoSelect::display(int channel) {
    // Set directly because setValue emits valueChanged only when the value differs from the one
    // already in the box.
    Tongdao_zhi = static_cast<std::int16_t>(channel);
    // A channel outside 0..15 is clamped by the box; 确认 then returns the clamped value, since it
    // rereads the box.
    UPDOWN->setValue(channel);
    UPDOWN->setFocus();
    if (const QWidget* owner = parentWidget()) {
        const QRect frame = frameGeometry();  // the frame is known after the first use
        // The owner's frame centre minus half the dialog's frame puts the two centres together.
        move(owner->window()->frameGeometry().center() -
             QPoint(frame.width() / 2, frame.height() / 2));
    }
    exec();
    return Tongdao_zhi;
}

void tongdaoSelect::UPDOWN_Change(int channel) {
    Tongdao_zhi = static_cast<std::int16_t>(channel);
}

void tongdaoSelect::OK_BUTTON_Click() {
    // Rereads the box, so the value returned is the one showing.
    Tongdao_zhi = static_cast<std::int16_t>(UPDOWN->value());
    accept();
}

void tongdaoSelect::Command1_Click() {
    reject();
}

void tongdaoSelect::reject() {
    // -1 tells display's caller that nothing was chosen.
    Tongdao_zhi = -1;
    QDialog::reject();
}

}  // namespace lumora

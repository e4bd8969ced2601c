/*
 * The instrument dialog lists the 128 General MIDI program names and previews each choice by
 * sending a program change, and a note when playback is idle, on the line's channel through the
 * shared MIDI output. display records the line's program as both value and OldYueqi and the
 * channel as PreviewChanel, centres the dialog on its screen and runs modally. While playback is
 * idle the dialog owns the output: it reopens it before each preview and closes it when the dialog
 * ends. While playback runs it neither opens nor closes the output, and a cancel sends OldYueqi
 * back so the song keeps its instrument.
 */
#include "gui/view/InstrumentDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <utility>

#include "gui/view/Twips.h"
#include "harmony/Tables.h"
#include "playback/MidiOut.h"
#include "playback/PlayContext.h"

namespace lumora {

namespace {

// Program-change status on channel 0; adding a channel 0..15 gives 0xC0..0xCF.
constexpr std::uint8_t kProgramChange = 0xC0;

QString instrumentName(int program) {
    const InstrumentNameTable& names = tables().InstrumentNames;
    // Entry 128 and beyond name no program.
    if (program < 0 || program >= static_cast<int>(kProgramCount)) {
        return QString();
    }
    return QString::fromStdString(names[static_cast<std::size_t>(program)]);
}

}  // namespace

select_yueqi_form::select_yueqi_form(MidiOut& out, std::function<bool()> isPlaying, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      YueQiList(new QListWidget(this)),
      Label2(new QLabel(QStringLiteral("您选中的乐器是："), this)),
      Label1(new QLabel(this)),
      Command2(new QPushButton(QStringLiteral("确认"), this)),
      Command1(new QPushButton(QStringLiteral("取消"), this)),
      out_(out),
      isPlaying_(std::move(isPlaying)) {
    setWindowTitle(QStringLiteral("乐器选择"));
    setFixedSize(px(4440), px(3645));

    YueQiList->setGeometry(twipRect(0, 0, 4425, 2895));
    YueQiList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row k names program k, so a selected row number is the program number.
    for (std::size_t k = 0; k < kProgramCount; ++k) {
        YueQiList->addItem(instrumentName(static_cast<int>(k)));
    }
    YueQiList->installEventFilter(this);

    Label2->setGeometry(twipRect(120, 2970, 1500, 255));
    Label1->setGeometry(twipRect(1620, 2970, 2700, 255));
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);

    Command1->setGeometry(twipRect(600, 3240, 1155, 345));
    Command2->setGeometry(twipRect(2640, 3240, 1155, 345));
    Command2->setDefault(true);

    connect(YueQiList, &QListWidget::itemClicked, this, &select_yueqi_form::YueQiList_Click);
    connect(Command2, &QPushButton::clicked, this, &select_yueqi_form::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &select_yueqi_form::Command1_Click);
}

bool select_yueqi_form::display(int program, int channel) {
    value = static_cast<std::uint8_t>(program);
    // Remembered so a cancel during playback can put the channel's instrument back.
    OldYueqi = value;
    PreviewChanel = static_cast<std::uint8_t>(channel);
    Label1->setText(instrumentName(program));
    if (const QScreen* where = screen()) {
        const QRect frame = frameGeometry();  // the frame is known after the first use
        // The screen's centre minus half the frame centres the dialog there.
        move(where->availableGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    exec();
    return Confirmed;
}

void select_yueqi_form::YueQiList_Click() {
    const QListWidgetItem* item = YueQiList->currentItem();
    // A click or key with nothing selected chooses nothing.
    if (item == nullptr || !item->isSelected()) {
        return;
    }
    // The row number becomes the program sent and shown.
    value = static_cast<std::uint8_t>(YueQiList->row(item));
    Label1->setText(instrumentName(value));
    // Read once, so the reopening, the program change and the note all follow the same state.
    const bool playing = isPlaying_();
    if (!playing) {
        // Closing silences the previous preview note, which has no note-off.
        out_.close();
        out_.open();
    }
    out_.send(
        shortMessage(static_cast<std::uint8_t>(kProgramChange + PreviewChanel), value, value));
    if (!playing) {
        // The preview note is sounded only while playback is idle, so it never plays over the
        // song.
        sendPreviewNote(out_, PreviewChanel);
    }
}

void select_yueqi_form::Command2_Click() {
    Confirmed = true;
    // During playback the output is left open for the song, and the new program stays on the
    // channel.
    if (!isPlaying_()) {
        out_.close();
    }
    accept();
}

void select_yueqi_form::Command1_Click() {
    reject();
}

void select_yueqi_form::reject() {
    Confirmed = false;
    if (isPlaying_()) {
        // The preview changed the channel's instrument under the running song.
        out_.send(shortMessage(static_cast<std::uint8_t>(kProgramChange + PreviewChanel), OldYueqi,
                               value));
    } else {
        out_.close();
    }
    QDialog::reject();
}

bool select_yueqi_form::eventFilter(QObject* watched, QEvent* event) {
    // A held key repeats its press, not its release; only the real release chooses.
    if (watched == YueQiList && event->type() == QEvent::KeyRelease &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        YueQiList_Click();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lumora

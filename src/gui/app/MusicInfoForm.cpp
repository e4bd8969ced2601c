/*
 * Builds the song information dialog and moves data in and out of it. The caller fills the boxes
 * with showSong, runs display, which blocks in exec and returns Confirmed, and then reads the
 * trimmed subtitle and credits back with songInfo; the title is read straight from GequMingCheng.
 * Confirmed is set true by 确认 and set false in the reject override, so Escape, the close box and
 * 取消 all report a cancel. The key, time and tempo controls are filled for show, but they are
 * read-only or disabled here.
 */
#include "gui/app/MusicInfoForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "files/SongInfoSection.h"
#include "gui/app/FormDialog.h"
#include "gui/app/GbkText.h"
#include "model/SongHeader.h"

namespace lumora {

namespace {

// The same range and steps as the main window's tempo slider.
constexpr int kMinTempo = 60;
constexpr int kMaxTempo = 200;
constexpr int kTempoPageStep = 5;

}  // namespace

music_info_form::music_info_form(QWidget* parent)
    : QDialog(parent),
      GequMingCheng(new QLineEdit(QString::fromUtf8(kUntitledTitle), this)),
      FuBiaoTi(new QLineEdit(this)),
      CiZuoZhe(new QLineEdit(this)),
      QuZuoZhe(new QLineEdit(this)),
      BianQuZhe(new QLineEdit(this)),
      Diao_Text(new QLineEdit(this)),
      JiePai_Comb(new QComboBox(this)),
      SuDu_Slider(new QSlider(Qt::Horizontal, this)),
      Command2(new QPushButton(QStringLiteral("确认"), this)),
      Command1(new QPushButton(QStringLiteral("取消"), this)) {
    setWindowTitle(QStringLiteral("歌曲信息"));

    // acceptOnlyGbk is applied to all six boxes, including the title and the read-only key box.
    for (QLineEdit* box : {GequMingCheng, FuBiaoTi, CiZuoZhe, QuZuoZhe, BianQuZhe, Diao_Text}) {
        acceptOnlyGbk(box);
    }
    // Only the four credit boxes are capped at kSongInfoMaxChars; this code puts no length cap on
    // the title box.
    for (QLineEdit* box : {FuBiaoTi, CiZuoZhe, QuZuoZhe, BianQuZhe}) {
        box->setMaxLength(static_cast<int>(kSongInfoMaxChars));
    }
    // The key, time and tempo are changed with the window's own controls.
    Diao_Text->setReadOnly(true);
    JiePai_Comb->setEnabled(false);
    SuDu_Slider->setEnabled(false);

    // Editable with NoInsert, so setEditText can show a time that is not among the five items
    // without adding it to the list.
    JiePai_Comb->setEditable(true);
    JiePai_Comb->setInsertPolicy(QComboBox::NoInsert);
    JiePai_Comb->addItems({QStringLiteral("4/4"), QStringLiteral("3/4"), QStringLiteral("2/4"),
                           QStringLiteral("6/8"), QStringLiteral("3/8")});
    JiePai_Comb->setEditText(QStringLiteral("4/4"));

    // QSlider clamps setValue to this range, so a tempo outside 60 to 200 passed to showSong shows
    // as the nearer end.
    SuDu_Slider->setRange(kMinTempo, kMaxTempo);
    SuDu_Slider->setSingleStep(1);
    SuDu_Slider->setPageStep(kTempoPageStep);
    SuDu_Slider->setValue(kDefaultTempo);

    // 取消 is the default button, so Enter in a box cancels instead of confirming.
    Command1->setDefault(true);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("歌曲名称："), GequMingCheng);
    fields->addRow(QStringLiteral("副标题："), FuBiaoTi);
    fields->addRow(QStringLiteral("词作者："), CiZuoZhe);
    fields->addRow(QStringLiteral("曲作者："), QuZuoZhe);
    fields->addRow(QStringLiteral("编曲者："), BianQuZhe);
    fields->addRow(QStringLiteral("调："), Diao_Text);
    fields->addRow(QStringLiteral("节拍："), JiePai_Comb);
    fields->addRow(QStringLiteral("速度："), SuDu_Slider);
    layOutFormDialog(*this, fields, Command2, Command1);
    GequMingCheng->setMinimumWidth(240);

    connect(Command2, &QPushButton::clicked, this, &music_info_form::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &music_info_form::Command1_Click);
}

void music_info_form::showSong(const QString& title, const SongInfo& info, const QString& key,
                               const QString& time, int tempo) {
    GequMingCheng->setText(title);
    FuBiaoTi->setText(QString::fromStdString(info.subtitle));
    CiZuoZhe->setText(QString::fromStdString(info.words));
    QuZuoZhe->setText(QString::fromStdString(info.music));
    BianQuZhe->setText(QString::fromStdString(info.arranger));
    Diao_Text->setText(key);
    JiePai_Comb->setEditText(time);
    SuDu_Slider->setValue(tempo);
}

SongInfo music_info_form::songInfo() const {
    // The four values go into SongInfo in the order subtitle, words, music, arranger, which must
    // match the order of the struct's fields.
    const auto text = [](const QLineEdit* box) { return box->text().trimmed().toStdString(); };
    return {text(FuBiaoTi), text(CiZuoZhe), text(QuZuoZhe), text(BianQuZhe)};
}

bool music_info_form::display() {
    // The result of exec is ignored; Confirmed tells which button closed the dialog.
    exec();
    return Confirmed;
}

void music_info_form::Command2_Click() {
    Confirmed = true;
    accept();
}

void music_info_form::Command1_Click() {
    reject();
}

void music_info_form::reject() {
    // Every cancel path ends here, so a dialog that was confirmed on an earlier opening reports
    // false after a cancel.
    Confirmed = false;
    QDialog::reject();
}

}  // namespace lumora

/*
 * Asks for a verse and shows, while the user types, where it would land. display() fills the combo
 * with the song's lyrics lines and keeps the song and start column only while the modal exec()
 * runs. updatePreview() uses them on every change of text or line to compute the reach with
 * previewVerse. 确认 is enabled only when the verse reaches at least one note and leaves nothing
 * over. After exec() the song pointer is cleared, so later signals make updatePreview return at
 * once.
 */
#include "gui/app/LyricsFlowDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/LyricsFlowPreview.h"
#include "model/LineKinds.h"
#include "model/Song.h"

namespace lumora {

namespace {

QString lineEntry(const Song& song, int line) {
    const std::string& name = song.Tracks[static_cast<std::size_t>(line)].name;
    QString text = QStringLiteral("第 %1 行").arg(line);
    if (!name.empty()) {
        text += QStringLiteral("  ") + QString::fromStdString(name);
    }
    return text;
}

}  // namespace

LyricsFlowDialog::LyricsFlowDialog(QWidget* parent)
    : QDialog(parent),
      lines(new QComboBox(this)),
      text(new QPlainTextEdit(this)),
      preview(new QLabel(this)),
      confirm(new QPushButton(QStringLiteral("确认"), this)),
      cancel(new QPushButton(QStringLiteral("取消"), this)) {
    setWindowTitle(QStringLiteral("输入歌词"));
    setObjectName(QStringLiteral("LyricsFlowDialog"));
    lines->setObjectName(QStringLiteral("lyricsLines"));
    text->setObjectName(QStringLiteral("verse"));
    preview->setObjectName(QStringLiteral("preview"));
    preview->setWordWrap(true);
    // A tab in a verse only separates words; Tab goes on to 确认, where Return confirms.
    text->setTabChangesFocus(true);
    text->setPlaceholderText(
        QStringLiteral("一个汉字或一个音节对一个音符；音节之间用空格或 - 分开，_ 延长上一个字，"
                       "全角空格空过一个音符"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("歌词行："), lines);
    form->addRow(QStringLiteral("歌词："), text);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(confirm, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    confirm->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(preview);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(text, &QPlainTextEdit::textChanged, this, &LyricsFlowDialog::updatePreview);
    // Changing either the verse or the chosen line recomputes the preview.
    connect(lines, &QComboBox::currentIndexChanged, this, &LyricsFlowDialog::updatePreview);
    resize(480, 260);
}

bool LyricsFlowDialog::display(const Song& song, int line, int fromColumn) {
    // song_ and from_ are set before the combo is refilled, because adding the first item changes
    // the current index, which runs updatePreview.
    song_ = &song;
    from_ = fromColumn;
    lines->clear();
    // Only lines whose role is Lyrics are offered. The requested line becomes current only if it
    // is one of them; otherwise the first lyrics line stays current.
    for (int l = 0; l < kLines; ++l) {
        if (lineRole(song.Tracks[static_cast<std::size_t>(l)].shuxing) == LineRole::Lyrics) {
            lines->addItem(lineEntry(song, l), l);
            if (l == line) {
                lines->setCurrentIndex(lines->count() - 1);
            }
        }
    }
    text->clear();
    // Called directly so the preview and 确认 match this song before the dialog shows, whether or
    // not clearing the text emitted a change.
    updatePreview();
    text->setFocus();
    const bool confirmed = exec() == QDialog::Accepted;
    song_ = nullptr;
    // With no lyrics lines the verse is never written, even if the dialog was accepted.
    return confirmed && lines->count() > 0;
}

int LyricsFlowDialog::chosenLine() const {
    return lines->currentData().toInt();
}

std::u32string LyricsFlowDialog::verse() const {
    // Converting to UCS-4 makes each character one element, including those outside the Basic
    // Multilingual Plane.
    const QList<uint> codes = text->toPlainText().toUcs4();
    return {codes.begin(), codes.end()};
}

QString LyricsFlowDialog::previewText() const {
    return preview->text();
}

// The notes the verse would reach, by measure and place in it, and the refusal
// it would meet when it runs past the last note.
void LyricsFlowDialog::updatePreview() {
    if (song_ == nullptr) {
        return;
    }
    if (lines->count() == 0) {
        preview->setText(QStringLiteral("歌曲里没有歌词行：先把一行的属性设为“歌词”。"));
        confirm->setEnabled(false);
        return;
    }
    const VersePreview reach = previewVerse(*song_, chosenLine(), from_, verse());
    preview->setText(QString::fromStdString(versePreviewText(reach)));
    // The preview turns red when words are left over past the last note.
    preview->setStyleSheet(reach.leftOver > 0 ? QStringLiteral("color: #c00000") : QString());
    confirm->setEnabled(reach.notes > 0 && reach.leftOver == 0);
}

}  // namespace lumora

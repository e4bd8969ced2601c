#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lumora {

struct Song;

// "输入歌词...": a whole verse typed at once, flowed onto the notes of a lyrics
// line's melody from the edit cursor's note on. While the user types, it shows
// which notes the words will reach, and why they cannot be written when
// they run past the last note.
class LyricsFlowDialog : public QDialog {
    Q_OBJECT

  public:
    explicit LyricsFlowDialog(QWidget* parent = nullptr);

    // Offers the song's lyrics lines (`line` chosen when it is one), shows the
    // dialog modally and returns whether the verse is to be written.
    bool display(const Song& song, int line, int fromColumn);

    int chosenLine() const;
    std::u32string verse() const;
    // What the preview says now.
    QString previewText() const;

    QComboBox* lines;
    QPlainTextEdit* text;
    QLabel* preview;
    QPushButton* confirm;  // 确认, the default button
    QPushButton* cancel;   // 取消

  private:
    void updatePreview();

    const Song* song_ = nullptr;
    int from_ = 0;
};

}  // namespace lumora

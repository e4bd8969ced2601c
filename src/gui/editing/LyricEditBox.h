#pragma once

#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "files/GbkCodec.h"

namespace lumora {
struct LyricBoxPreview;
}

namespace lumora::gui {

// The preview as the note under the box shows it: the measure's notes with the
// syllable each one gets under it, the notes the text reaches in bold, and the
// refusal closing would meet when syllables are left over.
QString lyricBoxPreviewHtml(const LyricBoxPreview& preview);

// GeCiEdit: the borderless box in which the words of one measure are typed,
// white on black over the lyrics line. Over a measure with notes the text is a
// verse, kept as typed, and the note under the box previews which notes it
// reaches. Over one without, everything typed turns full-width, so that every
// character fills one column, characters GBK cannot store are dropped, and
// the note tells how many characters still fit. Enter closes the box keeping
// the words, Esc closes it with the words it opened with.
class LyricEditBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit LyricEditBox(QWidget* parent = nullptr);

    // What the note under the box shows for the text typed so far.
    using Preview = std::function<QString(const QString& typed)>;

    // Opens over the given place (pixels of the parent) with the measure's
    // words and room for `room` characters, one per column.
    void open(const QRect& place, const QString& words, int room);
    // Opens with a verse of the measure's words, of any length, previewed as typed.
    void openVerse(const QRect& place, const QString& words, Preview preview);
    // The note under the box: "还可输入 N 个字", or the verse's preview.
    QLabel* roomNote() const { return roomNote_; }

  signals:
    // The box is done: the focus went elsewhere, or Enter or Esc was pressed.
    void focusLost();

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void showOver(const QRect& place, const QString& words);
    void widen(const QString& typed);
    void showRoom();

    GbkEncoder encoder_;
    QLabel* roomNote_;
    QString opened_;
    Preview preview_;  // set while a verse is typed
};

}  // namespace lumora::gui

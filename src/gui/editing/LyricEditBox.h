#pragma once

#include <QLabel>
#include <QLineEdit>

#include "files/GbkCodec.h"

namespace lumora::gui {

// GeCiEdit: the borderless box in which the words of one measure are typed,
// white on black over the lyrics line. Everything typed turns full-width, so
// that every character fills one column; characters GBK cannot store are
// dropped.
//
// Under the box a note tells how many characters still fit. Enter closes the
// box keeping the words, Esc closes it with the words it opened with.
class LyricEditBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit LyricEditBox(QWidget* parent = nullptr);

    // Opens over the given place (pixels of the parent) with the measure's
    // words and room for `room` characters.
    void open(const QRect& place, const QString& words, int room);
    // The note under the box: "还可输入 N 个字".
    QLabel* roomNote() const { return roomNote_; }

  signals:
    // The box is done: the focus went elsewhere, or Enter or Esc was pressed.
    void focusLost();

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void widen(const QString& typed);
    void showRoom();

    GbkEncoder encoder_;
    QLabel* roomNote_;
    QString opened_;
};

}  // namespace lumora::gui

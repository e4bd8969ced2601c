#pragma once

#include <QLineEdit>

#include "files/GbkCodec.h"

namespace lumora::gui {

// GeCiEdit: the borderless box in which the words of one measure are typed,
// white on black over the lyrics line. Everything typed turns full-width, so
// that every character fills one column; characters GBK cannot store are
// dropped.
class LyricEditBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit LyricEditBox(QWidget* parent = nullptr);

  signals:
    void focusLost();

  protected:
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void widen(const QString& typed);

    GbkEncoder encoder_;
};

}  // namespace lumora::gui

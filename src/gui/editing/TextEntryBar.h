#pragma once

#include <QImage>
#include <QString>
#include <QToolBar>

class QLabel;
class QLineEdit;

namespace lumora::gui {

// The bar under the toolbars where jianpu is typed as text. It shows, as the
// user types, what will be written (or why it cannot be); Enter asks for the
// write, Esc closes the bar and hands the keys back to the score.
class TextEntryBar : public QToolBar {
    Q_OBJECT
  public:
    explicit TextEntryBar(QWidget* parent);

    // Shows the bar with the text to type on and the keys in its line.
    void open(const QString& text);
    // What the text will write: "第 3–4 小节：1 2 3 4 | 5 - - - |" and the
    // measures drawn as the score will show them; or the fault in red.
    void showWrite(int firstNumber, int lastNumber, const QString& text, const QImage& measures);
    void showFault(const QString& fault);

    QLineEdit* line = nullptr;
    QLabel* preview = nullptr;
    QLabel* picture = nullptr;

  signals:
    void edited(const QString& text);
    void writeRequested(const QString& text);
    void closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lumora::gui

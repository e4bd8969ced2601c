#pragma once

#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <utility>

// A dialog's display() blocks in its modal loop, so a test hands over the
// steps to run inside that loop before calling it. Steps that leave the dialog
// open (a failed check returns early) get it cancelled, so the test cannot
// hang, and closedByTheSteps() reports it.
class ModalSteps {
  public:
    ModalSteps(QDialog& dialog, std::function<void()> steps) {
        QTimer::singleShot(0, &dialog, [this, &dialog, steps = std::move(steps)] {
            steps();
            ran_ = true;
            if (dialog.isVisible()) {
                leftOpen_ = true;
                dialog.done(QDialog::Rejected);
            }
        });
    }

    bool closedByTheSteps() const { return ran_ && !leftOpen_; }

  private:
    bool ran_ = false;
    bool leftOpen_ = false;
};

// Types text as key presses carrying it, one character (or surrogate pair) at a
// time; QTest::keyClicks takes only Latin-1.
inline void typeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                            Qt::NoModifier);
        i += length;
    }
}

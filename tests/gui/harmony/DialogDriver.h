#pragma once

#include <QAbstractButton>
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

// The ways a dialog with an OK and a cancel button (OK the default) can be
// closed, and whether each confirms: the rows of a closing test.
inline void addClosingRows() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("确认") << "confirm" << true;
    QTest::newRow("Enter presses 确认") << "enter" << true;
    QTest::newRow("取消") << "cancel" << false;
    QTest::newRow("Esc") << "escape" << false;
    QTest::newRow("close box") << "close" << false;
}

// Closes the dialog the way a closing row names: a click on its OK or cancel
// button, Enter or Esc on keyTarget (the dialog itself when null), or the
// window's close box.
inline void closeDialogBy(const QString& how, QDialog& dialog, QAbstractButton* ok,
                          QAbstractButton* cancel, QWidget* keyTarget = nullptr) {
    QWidget* keys = keyTarget != nullptr ? keyTarget : &dialog;
    if (how == QLatin1String("confirm")) {
        QTest::mouseClick(ok, Qt::LeftButton);
    } else if (how == QLatin1String("enter")) {
        QTest::keyClick(keys, Qt::Key_Return);
    } else if (how == QLatin1String("cancel")) {
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(keys, Qt::Key_Escape);
    } else {
        dialog.close();
    }
}

/*
 * A toolbar holding a label, a line edit, a plain-text preview and a picture, hidden until open is
 * called. Changes to the line are re-emitted as edited and Enter emits writeRequested with the
 * line's text; an event filter on the line turns Esc into hiding the bar and emitting closed.
 * Whatever handles edited answers with showWrite or showFault, which fill the preview and show or
 * hide the picture.
 */
#include "gui/editing/TextEntryBar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace lumora::gui {

namespace {

// The line is 420 pixels wide at least and 630 at most.
constexpr int kLineWidth = 420;

}  // namespace

TextEntryBar::TextEntryBar(QWidget* parent) : QToolBar(QStringLiteral("TextEntry"), parent) {
    setObjectName(QStringLiteral("TextEntry"));
    setMovable(false);
    addWidget(new QLabel(QStringLiteral("简谱："), this));
    line = new QLineEdit(this);
    line->setObjectName(QStringLiteral("TextEntryLine"));
    line->setMinimumWidth(kLineWidth);
    line->setMaximumWidth(kLineWidth * 3 / 2);
    line->setClearButtonEnabled(true);
    line->setPlaceholderText(QStringLiteral("例如 3356 1'1'65 | 5 6 5 -，按 Enter 写入"));
    // The filter sees the line's keys before the line does, so Esc can be taken here.
    line->installEventFilter(this);
    addWidget(line);
    preview = new QLabel(this);
    preview->setObjectName(QStringLiteral("TextEntryPreview"));
    preview->setTextFormat(Qt::PlainText);
    addWidget(preview);
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("TextEntryPicture"));
    picture->setFrameShape(QFrame::StyledPanel);
    addWidget(picture);
    picture->hide();
    // textChanged is passed straight on as edited.
    connect(line, &QLineEdit::textChanged, this, &TextEntryBar::edited);
    connect(line, &QLineEdit::returnPressed, this, [this] { emit writeRequested(line->text()); });
    hide();
}

void TextEntryBar::open(const QString& text) {
    show();
    // setText with the same text emits no textChanged, so edited is emitted by hand for a preview
    // of the new place.
    if (line->text() == text) {
        emit edited(text);  // the place may have moved: show it again
    } else {
        line->setText(text);
    }
    line->setFocus(Qt::ShortcutFocusReason);
}

void TextEntryBar::showWrite(int firstNumber, int lastNumber, const QString& text,
                             const QImage& measures) {
    // Measure 3 alone gives "第 3 小节："; measures 3 to 4 give "第 3–4 小节：".
    const QString numbers =
        firstNumber == lastNumber
            ? QStringLiteral("第 %1 小节：").arg(firstNumber)
            : QStringLiteral("第 %1–%2 小节：").arg(firstNumber).arg(lastNumber);
    // Removes the red left by an earlier showFault.
    preview->setStyleSheet(QString());
    preview->setText(numbers + text);
    picture->setPixmap(QPixmap::fromImage(measures));
    // A null image hides the picture instead of leaving an empty frame.
    picture->setVisible(!measures.isNull());
}

void TextEntryBar::showFault(const QString& fault) {
    preview->setStyleSheet(QStringLiteral("color: #c00000;"));
    preview->setText(fault);
    picture->clear();
    picture->hide();
}

bool TextEntryBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == line && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        emit closed();
        // Returning true keeps Esc from the line edit.
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}

}  // namespace lumora::gui

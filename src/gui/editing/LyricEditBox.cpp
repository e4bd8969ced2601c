#include "gui/editing/LyricEditBox.h"

#include <QFocusEvent>
#include <QSignalBlocker>

#include "editing/LyricsLine.h"
#include "gui/app/GbkText.h"

namespace lumora::gui {

LyricEditBox::LyricEditBox(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("GeCiEdit"));
    setFrame(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);
    hide();
    connect(this, &QLineEdit::textEdited, this, &LyricEditBox::widen);
}

// The caret and the selection stay where they were: the conversion changes
// characters, never their number, except for characters that are dropped.
void LyricEditBox::widen(const QString& typed) {
    int caret = cursorPosition();
    const int from = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    const QString storable = keepGbkText(typed, encoder_, &caret);
    const std::u32string wide = toFullWidth(storable.toStdU32String());
    const QString shown = QString::fromStdU32String(wide);
    if (shown == typed) {
        return;
    }
    const QSignalBlocker blocker(this);
    setText(shown);
    if (from >= 0 && length > 0 && storable.size() == typed.size()) {
        setSelection(from, length);
    } else {
        setCursorPosition(caret);
    }
}

void LyricEditBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (isVisible()) {
        emit focusLost();
    }
}

}  // namespace lumora::gui
